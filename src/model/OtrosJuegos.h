#pragma once
// One promoted game, copied out of the "otrosJuegos" list of an answer by
// Usuario::getOtrosJuegos. Its document stays empty: the fields are members.
#include <cstdint>
#include <string>

#include "model/BaseBean.h"

class OtrosJuegos : public BaseBean {
public:
    std::string serialize() override { return BaseBean::serialize(); }

    std::string nombre;
    std::string icono;       // address of its icon picture
    std::string imagen;      // address of its promotion picture
    std::string urlAndroid;  // store pages
    std::string urliOS;
    std::string texto_es;
    std::string texto_en;
    std::string texto_de;
    std::string texto_fr;
    std::int32_t key = 0;    // "DESCARGAR_JUEGO_%d" is formatted with it
    std::int32_t popUP = 0;  // non-zero: offered once in a popup
};
