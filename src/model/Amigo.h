#pragma once
// One row of the friend and user lists: a node so that the list screens can keep the
// rows they show by retaining them. Not a bean.
#include <cstdint>
#include <string>

#include "eng/node.h"

class Amigo : public eng::Node {
public:
    Amigo(int idUsuario, const std::string& nombre, const std::string& idFB);

    std::int32_t idUsuario;
    std::string idFB;  // empty when the list gives none
    std::string nombre;
};
