#include "screens/PantallaAjustes.h"

#include "app/Pantallas.h"
#include "eng/log.h"
#include "platform/java_bridge.h"
#include "realtime/ObjPhoton.h"
#include "screens/PantallaAjustesJuego.h"
#include "screens/PantallaAjustesUsuario.h"
#include "screens/PantallaMenu.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"

bool PantallaAjustes::init() {
    if (!Alertas::init()) return false;
    registrarTeclaAtras([] { return PantallaMenu::createScene(); });
    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_ajustes_juego.png", 85, 730),
        Elemento::texto("ajustes", 250, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 80, 160).boton([] { volverA(PantallaMenu::createScene()); }),

        Elemento::imagen("bt_menus.png", 240, 605).boton([] { irA(PantallaAjustesUsuario::createScene()); }),
        Elemento::imagen("ico_ajustes_user.png", 85, 610),
        Elemento::texto("usuario", 300, 600, 28).caja(300, 50),

        Elemento::imagen("bt_menus.png", 240, 490).boton([] { irA(PantallaAjustesJuego::createScene()); }),
        Elemento::imagen("ico_ajustes_juego.png", 85, 495),
        Elemento::texto("juego", 300, 485, 28).caja(300, 50),

        Elemento::imagen("bt_menus.png", 240, 375).boton([this] { pedirSalida(); }),
        Elemento::imagen("ico_ajustes_logout.png", 85, 380),
        Elemento::texto("salir_de_la_cuenta", 300, 370, 28).caja(300, 50),
    });
    return true;
}

void PantallaAjustes::pedirSalida() {
    if (!BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO)) {
        salirDeLaCuenta();
        return;
    }
    mostrarAlertaConfirmacion("salir_invitado", IMAGEN_PREGUNTA, ICONO_PREGUNTA);
}

void PantallaAjustes::salirDeLaCuenta() {
    eng::log("salir de la cuenta");
    // The id is read before the store is cleared; after that the message could no longer carry the
    // account's own id.
    MensajesJava::logoutFB(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    // Deleting the store's file alone would leave every value in the store's memory for
    // the rest of the run, and a failed deletion would go unseen: the store forgets them.
    if (!BDLocal::borrarTodoSalvo({BDLocal::BD_LOCAL_UID, BDLocal::BD_LOCAL_PAIS})) {
        eng::log("ERROR: the settings file could not be cleared; this run has forgotten the account all the same");
    }
    // Both writes have to follow the clearing, which would wipe them. An id of -1 is below 1, the
    // lowest that Cuenta accepts as an account.
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_VALORES_INICIALES);
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, -1);
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_REFRESCAR);
    // Without an instance or a client the log-out simply goes on.
    if (ObjPhoton* photon = ObjPhoton::getInstance()) {
        if (platform::rt::Client* cliente = photon->lbl->getClient()) cliente->disconnect();
    }
    volverA(Pantallas::entrada());
}
