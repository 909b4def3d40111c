#include "screens/PantallaAjustesJuego.h"

#include "eng/actions.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "screens/PantallaAjustes.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"

namespace {

const char* imagenCheck(bool activo) { return activo ? "bt_check_on.png" : "bt_check_off.png"; }

// The tag of a dependent node's fade, so a new fade replaces one still running.
constexpr int TAG_FUNDIDO = 0x7a11;

}  // namespace

// Built once, on the first call, so the reference stays good for the rest of the run. The checks
// step down from 510 to 380 to leave room for the tone button, which is no switch and is placed by
// init at 450.
const std::vector<PantallaAjustesJuego::Interruptor>& PantallaAjustesJuego::interruptores() {
    static const std::vector<Interruptor> tabla = {
        {BDLocal::BD_LOCAL_VIBRACION_JUEGO, 65, 610, "vibracion_juego", 280, 600, nullptr, false},
        {BDLocal::BD_LOCAL_RECIBIR_NOTIS, 65, 560, "recibir_notificaciones", 280, 550, &MensajesJava::grabarPrefsNotis,
         false},
        {BDLocal::BD_LOCAL_NOTIS_SONIDO, 90, 510, "sonido_notificacion", 300, 500, &MensajesJava::grabarPrefsSonido,
         true},
        {BDLocal::BD_LOCAL_NOTIS_VIBRACION, 90, 380, "vibr_notificacion", 300, 370,
         &MensajesJava::grabarPrefsVibracion, true},
        {BDLocal::BD_LOCAL_NOTIS_LUMINOSO, 90, 330, "luz_notificacion", 300, 320, &MensajesJava::grabarPrefsLuminoso,
         true},
        {BDLocal::BD_LOCAL_NOTIS_AGRUPAR, 90, 280, "agru_notificacion", 300, 270, &MensajesJava::grabarPrefsAgrupar,
         true},
    };
    return tabla;
}

void PantallaAjustesJuego::avisarPreferencias() {
    for (const Interruptor& s : interruptores()) {
        if (s.mensaje) s.mensaje(BDLocal::getBoolForKey(s.clave));
    }
}

bool PantallaAjustesJuego::init() {
    if (!Alertas::init()) return false;
    registrarTeclaAtras([] { return PantallaAjustes::createScene(); });
    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_ajustes_juego.png", 85, 730),
        Elemento::texto("juego", 250, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 80, 160).boton([] { volverA(PantallaAjustes::createScene()); }),
    });

    const auto& tabla = interruptores();
    // Given its full size before the loop because the address of each element is handed out below;
    // growing the vector there could move the elements.
    checks_.assign(tabla.size(), nullptr);
    for (std::size_t i = 0; i < tabla.size(); ++i) {
        const Interruptor& s = tabla[i];
        eng::Label* etiqueta = nullptr;
        ponerElementos(this, {
            Elemento::imagen(imagenCheck(BDLocal::getBoolForKey(s.clave)), s.xCheck, s.yCheck)
                .boton([this, i] { cambiar(i); })
                .en(&checks_[i]),
            Elemento::texto(s.etiqueta, s.xEtiqueta, s.yEtiqueta, 28).caja(350, 50).en(&etiqueta),
        });
        if (s.dependiente) {
            dependientes_.push_back(checks_[i]);
            dependientes_.push_back(etiqueta);
        }
    }
    eng::Sprite* tono = nullptr;
    eng::Label* etiquetaTono = nullptr;
    ponerElementos(this, {
        Elemento::imagen("bt_verde.png", 230, 450).boton([this] { elegirTono(); }).en(&tono),
        Elemento::texto("tono_notificacion", 230, 455, 32).en(&etiquetaTono),
    });
    dependientes_.push_back(tono);
    dependientes_.push_back(etiquetaTono);

    // Set at once, with no fade, so the screen opens with these rows already hidden.
    if (!BDLocal::getBoolForKey(BDLocal::BD_LOCAL_RECIBIR_NOTIS)) {
        for (eng::Node* n : dependientes_) n->setOpacity(0);
    }
    return true;
}

void PantallaAjustesJuego::cambiar(std::size_t fila) {
    const Interruptor& s = interruptores()[fila];
    // A hidden row takes the tap and does nothing.
    if (s.dependiente && !BDLocal::getBoolForKey(BDLocal::BD_LOCAL_RECIBIR_NOTIS)) return;
    // The new state is the opposite of the stored one. A stored true gives false here: false is
    // stored, the off picture shows and the row's message, if it has one, gets false.
    const bool activo = !BDLocal::getBoolForKey(s.clave);
    if (activo) {
        BDLocal::setTrueForKey(s.clave);
    } else {
        BDLocal::setFalseForKey(s.clave);
    }
    checks_[fila]->setTexture(imagenCheck(activo));
    // The notifications row is not itself dependent, so it can still be tapped to bring the others
    // back.
    if (s.clave == BDLocal::BD_LOCAL_RECIBIR_NOTIS) fundirDependientes(activo);
    if (s.mensaje) s.mensaje(activo);
}

void PantallaAjustesJuego::elegirTono() {
    // The button still takes taps while faded out, so the stored switch decides.
    if (BDLocal::getBoolForKey(BDLocal::BD_LOCAL_RECIBIR_NOTIS)) MensajesJava::seleccionarTono();
}

void PantallaAjustesJuego::fundirDependientes(bool visibles) {
    for (eng::Node* n : dependientes_) {
        // Switching off and on again within 0.2 seconds would otherwise leave two fades on one
        // node, one heading for 0 and the other for 255.
        n->stopActionByTag(TAG_FUNDIDO);
        eng::Action* fundido = eng::FadeTo::create(TIEMPO_FUNDIDO, visibles ? 255 : 0);
        fundido->setTag(TAG_FUNDIDO);
        n->runAction(fundido);
    }
}
