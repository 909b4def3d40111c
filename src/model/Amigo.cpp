/*
 * Builds a list row from an id and two texts.
 */
#include "model/Amigo.h"

Amigo::Amigo(int idUsuario_, const std::string& nombre_, const std::string& idFB_)
    : eng::Node(), idUsuario(idUsuario_), idFB(idFB_), nombre(nombre_) {}
