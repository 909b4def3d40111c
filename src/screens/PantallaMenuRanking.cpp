/*
 * Turns a fixed table of ranking types into a column of buttons. init picks the number of rows and
 * the starting height for the build, then walks the table from the top, and a tap opens
 * PantallaRanking with the type of its row.
 */
#include "screens/PantallaMenuRanking.h"

#include "eng/director.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "screens/PantallaMenu.h"
#include "screens/PantallaRanking.h"

namespace {

// One row: its picture, the text key of its label and the type handed to
// PantallaRanking::createScene.
struct FilaMenu {
    const char* icono;
    const char* clave;
    int tipo;
};

// From the top. The solo ranking is only in the Amazon-store build.
constexpr FilaMenu kFilas[] = {
    {"top_duelos.png", "top_duelos", PantallaRanking::TOP_DUELOS},
    {"top_partidas.png", "top_ganadas", PantallaRanking::TOP_GANADAS},
    {"top_puntos.png", "top_puntos", PantallaRanking::TOP_PUNTOS},
    {"top_preguntas.png", "top_paneles", PantallaRanking::TOP_PANELES},
    {"top_porciento.png", "top_porcentaje", PantallaRanking::TOP_PORCENTAJE},
    {"top_amigos.png", "ranking_top_10_partidas_amigos", PantallaRanking::AMIGOS},
    {"top_solo.png", "ranking_top_10_partidas_solo", PantallaRanking::TOP_SOLO},
};

// The top row's height, and the gap between rows; the Amazon-store build's seven rows
// stand higher.
constexpr float Y_PRIMERA = 600;
constexpr float Y_PRIMERA_AMAZON = 635;
constexpr float SEPARACION = 80;

}  // namespace

bool PantallaMenuRanking::init() {
    if (!Alertas::init()) return false;
    tamanoVisible = eng::Director::instance().getVisibleSize();
    registrarTeclaAtras([] { return PantallaMenu::createScene(); });

    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_ranking.png", 85, 730),
        Elemento::texto("ranking", 240, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 400, 722).boton([] { volverA(PantallaMenu::createScene()); }),
    });

    // The ordinary build reads just the first six entries, so the solo ranking must stay last in
    // kFilas, and these counts must follow any change to the table. The rows run from 600 down to
    // 200, or from 635 down to 155 with seven.
    const int filas = Constantes::SOY_AMAZON ? 7 : 6;
    float y = Constantes::SOY_AMAZON ? Y_PRIMERA_AMAZON : Y_PRIMERA;
    for (int i = 0; i < filas; ++i, y -= SEPARACION) {
        const FilaMenu& f = kFilas[i];
        // The tap comes long after the loop has ended, so the button keeps its own copy of the
        // type.
        const int tipo = f.tipo;
        ponerElementos(this, {
            Elemento::imagen("bt_menus.png", 240, y).boton([tipo] { irA(PantallaRanking::createScene(tipo)); }),
            Elemento::imagen(f.icono, 85, y).escala(0.8f),
            Elemento::texto(f.clave, 300, y - 5, 28).caja(300, 50),
        });
    }
    return true;
}
