#include "model/Usuario.h"

#include "eng/log.h"

int Usuario::getCountOtrosJuegos() const {
    int n = countArray("otrosJuegos");
    eng::log("num otros %d", n);
    return n;
}

OtrosJuegos* Usuario::getOtrosJuegos(int i) const {
    const rapidjson::Value* e = elemento("otrosJuegos", i);
    // Tested before the allocation, so a bad index leaves nothing to release.
    if (!e) return nullptr;
    auto* juego = new OtrosJuegos();
    juego->nombre = textoDe(miembroDe(e, "nombre"));
    // Without an "icono" member the field keeps what the constructor of OtrosJuegos gave it.
    if (const rapidjson::Value* icono = miembroDe(e, "icono")) {
        eng::log("tiene icono");
        juego->icono = textoDe(icono);
    }
    juego->imagen = textoDe(miembroDe(e, "imagen"));
    juego->urlAndroid = textoDe(miembroDe(e, "urlAndroid"));
    juego->urliOS = textoDe(miembroDe(e, "urliOS"));
    juego->texto_es = textoDe(miembroDe(e, "texto_es"));
    juego->texto_en = textoDe(miembroDe(e, "texto_en"));
    juego->texto_de = textoDe(miembroDe(e, "texto_de"));
    juego->texto_fr = textoDe(miembroDe(e, "texto_fr"));
    juego->key = enteroDe(miembroDe(e, "key"));
    juego->popUP = enteroDe(miembroDe(e, "popUP"));
    return juego;
}

Amigo* Usuario::fila(const rapidjson::Value* e, bool conIdFB) {
    if (!e) return nullptr;
    const char* nombre = textoDe(miembroDe(e, "nombre"));
    if (!*nombre) {
        eng::log("fila sin nombre: se deja fuera");
        return nullptr;
    }
    return new Amigo(enteroDe(miembroDe(e, "idUsuario")), nombre, conIdFB ? textoDe(miembroDe(e, "idFB")) : "");
}

Amigo* Usuario::getListaAmigosEncontrados(int i) const { return fila(elemento("listaAmigosEncontrados", i), true); }

Amigo* Usuario::getListaUsuariosEncontrados(int i) const {
    return fila(elemento("listaUsuariosEncontrados", i), false);
}

std::string Usuario::fueraDeRango() const {
    std::string clave = claveFueraDeRango({"idUsuario"});
    if (clave.empty()) clave = filaFueraDeRango("listaAmigosEncontrados", "idUsuario");
    if (clave.empty()) clave = filaFueraDeRango("listaUsuariosEncontrados", "idUsuario");
    if (clave.empty()) clave = filaFueraDeRango("otrosJuegos", "key");
    return clave;
}
