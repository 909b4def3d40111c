/*
 * Lays out the menu in one pass from init: the title and back button, three rows made by a shared
 * helper, the social row and, in the ordinary build, the remove-advertising row. The build
 * constant picks the table of heights once, and the rows then take their places from it by index.
 */
#include "screens/PantallaMenu.h"

#include "app/Pantallas.h"
#include "eng/device.h"
#include "model/Constantes.h"
#include "screens/PantallaAjustes.h"
#include "screens/PantallasCuenta.h"

bool PantallaMenu::init() {
    if (!Alertas::init()) return false;
    registrarTeclaAtras([] { return Pantallas::principal(); });

    const bool amazon = Constantes::SOY_AMAZON;
    // Both tables are evenly spaced: 100 points from 625 down to 325, or 120 points from 605 down
    // to 245.
    const float* y = amazon ? Y_FILAS_AMAZON : Y_FILAS;
    // A row: its background (the button), its icon and its label, 5 points below.
    auto fila = [this](float yFila, const char* icono, const char* clave, std::function<void()> accion) {
        ponerElementos(this, {
            Elemento::imagen("bt_menus.png", 240, yFila).boton(std::move(accion)),
            Elemento::imagen(icono, 85, yFila),
            Elemento::texto(clave, 300, yFila - 5, 28).caja(300, 50),
        });
    };

    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_ajustes.png", 85, 730),
        Elemento::texto("menu", 250, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 80, 150).boton([] { volverA(Pantallas::principal()); }),
    });
    fila(y[0], "ico_ajustes_juego.png", "ajustes", [] { irA(PantallaAjustes::createScene()); });
    // Statistics and ranking are made by route through PantallasCuenta, so this code needs neither
    // screen's header.
    fila(y[1], "ico_estadisticas.png", "estadisticas",
         [] { irA(PantallasCuenta::crear(PantallasCuenta::Ruta::ESTADISTICAS)); });
    fila(y[2], "ico_ranking.png", "ranking", [] { irA(PantallasCuenta::crear(PantallasCuenta::Ruta::RANKING)); });
    // The social row's background takes no touch: only its two icons do.
    ponerElementos(this, {
        Elemento::imagen("bt_menus.png", 240, y[3]),
        Elemento::imagen("ico_amigos_face.png", 280, y[3])
            .boton([] { eng::Device::openURL(Constantes::URL_FACEBOOK()); }),
        Elemento::imagen("ico_twitter.png", 390, y[3]).boton([] { eng::Device::openURL(Constantes::URL_TWITTER()); }),
        Elemento::texto("siguenos_en", 220, y[3] - 5, 28).caja(300, 50),
    });
    // At 225 this row keeps the ordinary 100-point step below the social row at 325. In the
    // Amazon-store build it would lie only 20 points below that row, at 245.
    if (!amazon) {
        ponerElementos(this, {
            Elemento::imagen("bt_menus.png", 240, Y_QUITAR_PUBLICIDAD).boton([this] { mostrarAlertaAppAmazon(); }),
            Elemento::texto("quitar_publicidad", 240, Y_QUITAR_PUBLICIDAD - 5, 28)
                .caja(400, 50)
                .alineado(eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP),
        });
    }
    return true;
}
