/*
 * Builds the statistics display out of Elemento rows. ponerMarco passes the frame's rows to the
 * screen's ponerElementos, while ponerCifras reads the counts from the bean, sums them into
 * totals, and adds its own rows through poner: first the labels and figures, then the shares that
 * porcentaje works out from those totals.
 */
#include "ui/CifrasEstadis.h"

#include <algorithm>

#include "model/Estadis.h"
#include "eng/sprite.h"
#include "ui/Alertas.h"
#include "ui/Elemento.h"

namespace estadis {

std::string porcentaje(std::int64_t parte, std::int64_t total) {
    if (total < 1) return "0%";
    // Multiplying before dividing keeps the integer division useful: 2 of 3 gives 200 / 3 = 66.
    // With 5 won and -2 lost the total is 3, so 166 is held to 100 and -66 to 0.
    const std::int64_t p = std::clamp<std::int64_t>(100 * parte / total, 0, 100);
    return std::to_string(p) + "%";
}

namespace {

// Only builds and adds the node: a pointer given with en() is not filled and tap settings are not
// wired here. A row whose node could not be made is skipped.
void poner(eng::Node* capa, const Elemento& e) {
    if (eng::Node* n = e.crear()) capa->addChild(n, e.zOrden());
}

}  // namespace

void ponerMarco(Alertas& pantalla, eng::Node* capa, eng::Sprite** volver, eng::Sprite** compartir) {
    pantalla.ponerElementos(capa, {
        Elemento::imagen("fondo_estadis.jpg", 240, 400),
        Elemento::imagen("ico_estadisticas.png", 85, 730),
        Elemento::texto("estadisticas", 250, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 80, 150).en(volver),
        Elemento::imagen("bt_share.png", 400, 150).en(compartir),
    });
}

void ponerCifras(eng::Node* capa, const Estadis& bean) {
    if (!capa) return;
    const std::int64_t ganados = bean.getDuelosGanados();
    const std::int64_t perdidos = bean.getDuelosPerdidos();
    const std::int64_t acertadas = bean.getPreguntasAcertadas();
    const std::int64_t falladas = bean.getPreguntasFalladas();
    const std::int64_t duelos = ganados + perdidos;
    const std::int64_t preguntas = acertadas + falladas;

    struct Cifra {
        const char* clave;
        std::int64_t numero;
        float y;
    };
    const Cifra cifras[] = {
        {"partidas_jugadas", duelos, 585},     {"duelos_ganados", ganados, 530},
        {"duelos_perdidos", perdidos, 470},    {"paneles_resueltos", acertadas, 415},
        {"preguntas_falladas", falladas, 355}, {"puntos", bean.getPuntos(), 295},
        {"partidas_10", bean.getPartidas10(), 235},
    };
    for (const Cifra& c : cifras) {
        poner(capa, Elemento::texto(c.clave, 240, c.y, 28).caja(300, 100).color(colores::blanco));
        poner(capa, Elemento::literal(std::to_string(c.numero), 400, c.y, 30).caja(200, 100).color(colores::blanco));
    }

    struct Parte {
        std::int64_t parte;
        std::int64_t total;
        float y;
        eng::Color3B color;
    };
    // Each y repeats that of the matching figure above, so moving a figure means moving its share
    // too.
    const Parte partes[] = {
        {ganados, duelos, 530, colores::verde},
        {perdidos, duelos, 470, colores::rojo},
        {acertadas, preguntas, 415, colores::verde},
        {falladas, preguntas, 355, colores::rojo},
    };
    for (const Parte& p : partes) {
        poner(capa, Elemento::literal(porcentaje(p.parte, p.total), 370, p.y, 30)
                        .caja(150, 100)
                        .alineado(eng::TextHAlignment::RIGHT, eng::TextVAlignment::TOP)
                        .color(p.color)
                        .sombra());
    }
}

}  // namespace estadis
