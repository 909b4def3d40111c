/*
 * Puts modal popups, a loading spinner, an opponent lobby and a timed presenter over a game
 * screen, and gives screens shared helpers for buttons, the back key, requests and scene changes.
 * A popup is a backdrop holding a content layer; a tap runs the button's action, then a delayed
 * close sequence removes the popup and turns a numeric code into a hook, another popup or a
 * request. The flags hayPopup, hayCargando and haylobby decide which input is refused, so they
 * must change together with the nodes they stand for.
 */
#include "ui/Alertas.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "eng/actions.h"
#include "eng/device.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/sprite.h"
#include "eng/transition.h"
#include "model/Amigo.h"
#include "model/BaseBean.h"
#include "model/Constantes.h"
#include "model/Estadis.h"
#include "model/MensajeError.h"
#include "services/BDLocal.h"
#include "services/Chistes.h"
#include "services/MensajesJava.h"
#include "services/PublicidadAdmob.h"
#include "services/Utilidades.h"

namespace {

// The tag of a running close sequence, so a popup closes once however often it is asked.
constexpr int TAG_CIERRE = 0x0c1e;
// Names that mark the nodes of the popup frame.
const char* const NOMBRE_FONDO = "fondoAlerta";
// ocultarAlerta compares these names to tell a popup's content layer from another node, so a popup
// frame built elsewhere without them is not recognised as its own popup.
const char* const NOMBRE_CAPA = "capaAlerta";

const char* siNo(bool b) { return b ? "SI" : "NO"; }

eng::Size tamanoPantalla() { return eng::Director::instance().getVisibleSize(); }

// The closing state lives on the node as a tagged action rather than in a member, so an old popup
// can still be closing while a newer one is open. A null node counts as not closing.
bool cerrando(eng::Node* capa) { return capa && capa->getActionByTag(TAG_CIERRE) != nullptr; }

// Keeps a node alive to the end of the frame, so removing it from inside one of its own
// actions (or its children's) never frees it under the running action.
void quitarSeguro(eng::Node* nodo) {
    if (!nodo) return;
    // This extra reference must be taken before the removal, which may drop the last one. The
    // autorelease gives it back later, so ownership stays balanced.
    nodo->retain();
    nodo->autorelease();
    nodo->removeFromParentAndCleanup(true);
}

// The caller places the layer at its starting point first. The easing carries it slightly past (0,
// 0) before it settles there.
void deslizarAReposo(eng::Node* capa) {
    capa->runAction(
        eng::EaseBackOut::create(eng::MoveTo::create(Alertas::TIEMPO_DESLIZAR_POPUP, eng::Vec2(0, 0))));
}

}  // namespace

const char* const Alertas::FUENTE = "RobotoCondensed-Regular.ttf";

Alertas::Alertas() : loginFB_(MensajesJava::GRUPO_ALERTAS_FB) {}

// Gives back one reference for each entry, so code that fills these lists must have retained each
// object once for each time it is listed.
Alertas::~Alertas() {
    for (Amigo* a : listaAmigos) a->release();
    listaAmigos.clear();
    for (eng::Sprite* s : iconosBorrar) s->release();
    iconosBorrar.clear();
    for (eng::Sprite* s : iconosEstadis) s->release();
    iconosEstadis.clear();
}

// ------------------------------------------------------------------ hooks

void Alertas::editBoxReturn(eng::EditBox*) {}

void Alertas::onCancelPartidaTR() {}

// By default a presenter that runs out ends like a cancelled popup. A screen that needs to tell
// the two apart overrides this hook.
void Alertas::terminaPresentador() { onCancel(); }

// ------------------------------------------------------------------ spinner

void Alertas::mostrarCargando() {
    // Requests share one spinner and nothing counts them: a second call changes nothing, and the
    // first ocultarCargando removes it for everyone.
    if (hayCargando) return;
    hayCargando = true;
    tamanoVisible = tamanoPantalla();
    eng::LayerColor* capa =
        eng::LayerColor::create(eng::Color4B(0, 0, 0, ALFA_PANEL), tamanoVisible.width, tamanoVisible.height);
    capaCargando = capa;
    // The sheet has to be loaded before the next line asks for its frames. The 16 frames at 0.1 s
    // make a loop of 1.6 s.
    Utilidades::crearFicheroPlist("cargando.plist");
    Utilidades::mostrarAnimacionInfinita(capa, "cargando", eng::Vec2(240, 500), 16, 0.1f, 10);
    addChild(capa, Z_POPUP);
}

// Can be called with no spinner on show; the flag is cleared and the null pointer skips the
// removal.
void Alertas::ocultarCargando() {
    eng::log("Alertas::ocultarCargando");
    hayCargando = false;
    if (capaCargando) {
        quitarSeguro(capaCargando);
        capaCargando = nullptr;
    }
}

// ------------------------------------------------------------------ the popup frame

eng::EventListenerTouchOneByOne* Alertas::nuevoListenerPopup(bool (Alertas::*manejador)(eng::Touch*, eng::Event*)) {
    // With swallowing on, a handler that returns true keeps the touch from listeners further down,
    // and one that returns false lets it go on. The lambda holds a bare this, so the listener must
    // not be called after the screen is gone.
    eng::EventListenerTouchOneByOne* l = eng::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this, manejador](eng::Touch* t, eng::Event* e) { return (this->*manejador)(t, e); };
    return l;
}

void Alertas::ponerEnBoton(eng::EventListenerTouchOneByOne* listener, eng::Node* boton) {
    if (!listener || !boton) return;
    // Each button gets its own clone, because a listener can be registered once. The clones share
    // one handler, which finds the tapped button through getCurrentTarget.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener->clone(), boton);
}

// The named pointers and the button table describe a single popup. They have to be cleared
// whenever that popup goes, or a later touch could be matched against buttons that no longer
// belong to the screen.
void Alertas::olvidarBotonesPopup() {
    btCancelar = btConfirmar = btBuscar = nullptr;
    campoBuscar = nullptr;
    btAmigos = btAmigosFB = btAmigosRed = btBuscarOponente = nullptr;
    listaPopup = nullptr;
    botonesPopup_.clear();
}

// Returns null when a popup is already flagged as open, so callers must check the result before
// adding elements to it.
eng::Layer* Alertas::abrirPopup(std::uint8_t alfa, bool desliza) {
    if (hayPopup) {
        eng::log("ya hay un popup: no se muestra otro");
        return nullptr;
    }
    return abrirPopupSinComprobar(alfa, desliza);
}

eng::Layer* Alertas::abrirPopupSinComprobar(std::uint8_t alfa, bool desliza) {
    // At most one modal popup: one still on show goes, unless it is already closing (its
    // close sequence then ends it, and dispatches its own code).
    if (fondoAlerta && !cerrando(capaAlerta)) {
        quitarListenersDeHijos(fondoAlerta);
        quitarSeguro(fondoAlerta);
    }
    // Must run before the new popup is filled, since ponerElementos then writes the new buttons
    // into these same members.
    olvidarBotonesPopup();
    hayPopup = true;
    tamanoVisible = tamanoPantalla();
    eng::LayerColor* fondo =
        eng::LayerColor::create(eng::Color4B(0, 0, 0, alfa), tamanoVisible.width, tamanoVisible.height);
    fondo->setName(NOMBRE_FONDO);
    eng::Layer* capa = eng::Layer::create();
    capa->setName(NOMBRE_CAPA);
    // A sliding popup starts one screen height up: on a screen 800 high it begins at y = 800 and
    // moves down to 0. One that does not slide is in place at once.
    capa->setPosition(0, desliza ? tamanoVisible.height : 0);
    fondo->addChild(capa);
    fondoAlerta = fondo;
    capaAlerta = capa;
    listenerAlerta = nuevoListenerPopup(&Alertas::toquePopup);
    addChild(fondo, Z_POPUP);
    if (desliza) deslizarAReposo(capa);
    return capa;
}

// antes runs on the tap, before the close sequence starts; codigo is dispatched after the popup
// has gone. The entry is stored before the listener is attached, because toquePopup needs it to
// know what the button does.
void Alertas::registrarBotonPopup(eng::Node* boton, int codigo, std::function<void()> antes) {
    if (!boton) return;
    if (!listenerAlerta) listenerAlerta = nuevoListenerPopup(&Alertas::toquePopup);
    botonesPopup_[boton] = BotonPopup{codigo, std::move(antes)};
    ponerEnBoton(listenerAlerta, boton);
}

void Alertas::secuenciaCierre(eng::Node* capa, int codigo) {
    // A layer that is already closing is left alone, so the first code wins and later ones are
    // dropped.
    if (!capa || cerrando(capa)) return;
    eng::Sequence* cierre = eng::Sequence::create(
        eng::DelayTime::create(RETRASO_CIERRE),
        eng::CallFuncN::create([this, codigo](eng::Node* n) { ocultarAlerta(n, codigo); }),
        eng::RemoveSelf::create());
    // The tag must be set before the action runs; it is what makes cerrando answer true during the
    // delay.
    cierre->setTag(TAG_CIERRE);
    capa->runAction(cierre);
}

void Alertas::cerrarPopup(int codigo) {
    // The connection overlay keeps capaAlerta null, so a close request does nothing to it.
    if (!fondoAlerta || !capaAlerta) return;
    secuenciaCierre(capaAlerta, codigo);
}

// One handler for the buttons of the popup, tried in order: the search button, the button table,
// then the named buttons. While the spinner shows, taps are refused before the button is even
// looked at.
bool Alertas::toquePopup(eng::Touch* toque, eng::Event* evento) {
    eng::log("hayPopup %s hayCargando %s", siNo(hayPopup), siNo(hayCargando));
    if (hayCargando) return false;
    eng::Node* boton = evento->getCurrentTarget();
    if (!boton || !tocaNodo(toque, boton)) return false;
    // Searching leaves the popup open, so this button is handled before the code that closes.
    if (boton == btBuscar) {
        buscarUsuarios();
        return false;
    }
    // A button of the popup's layout table: its own code, after its own action.
    auto it = botonesPopup_.find(boton);
    if (it != botonesPopup_.end()) {
        if (!it->second.antes) {
            // With no action and a negative code the button does nothing, and the popup stays
            // open.
            if (it->second.codigo >= 0) cerrarPopup(it->second.codigo);
            return false;
        }
        // A second tap while the popup closes changes nothing more.
        if (!capaAlerta || cerrando(capaAlerta)) return true;
        const BotonPopup accion = it->second;  // the action may change the popup's buttons
        accion.antes();
        cerrarPopup(accion.codigo);
        return true;
    }
    // The named buttons of a popup built without the table.
    int codigo = -1;
    // Reached just for buttons missing from the table. Those laid out with cierra are in it, so
    // btCancelar of a normal alert was already handled above.
    if (boton == btCancelar) {
        codigo = CODIGO_CANCELAR;
    } else if (boton == btConfirmar) {
        codigo = CODIGO_CONFIRMAR;
    } else if (boton == btAmigos) {
        codigo = CODIGO_AMIGOS;
    } else if (boton == btAmigosFB) {
        codigo = CODIGO_AMIGOS_FB;
    } else if (boton == btAmigosRed) {
        codigo = CODIGO_AMIGOS_RED;
    } else if (boton == btBuscarOponente) {
        codigo = CODIGO_BUSCAR_OPONENTE;
    }
    if (codigo >= 0) cerrarPopup(codigo);
    // Popup buttons neither pop nor claim the touch.
    return false;
}

// Starts from the direct children, so listeners on nodo itself stay. Removing them at closing time
// keeps buttons from answering touches while the nodes wait to be freed.
void Alertas::quitarListenersDeHijos(eng::Node* nodo) {
    if (!nodo) return;
    eng::EventDispatcher* d = getEventDispatcher();
    for (eng::Node* hijo : nodo->getChildren()) d->removeEventListenersForTarget(hijo, true);
}

// Last step of a close. It works out which popup the node belongs to, removes that one, and
// dispatches the code. A node that is not a popup content layer closes the current popup.
void Alertas::ocultarAlerta(eng::Node* nodo, std::int32_t tipo) {
    eng::log("Alertas::ocultarAlerta");
    // The popup the node closes: a popup content layer names its own backdrop. A popup
    // that finishes its close after another one opened closes only itself.
    eng::Node* fondoPropio = nullptr;
    if (nodo && nodo->getName() == NOMBRE_CAPA && nodo->getParent() &&
        nodo->getParent()->getName() == NOMBRE_FONDO) {
        fondoPropio = nodo->getParent();
    }
    // Example: popup A clears hayPopup on its tap and starts closing, and popup B opens during the
    // delay. When A's timer fires, fondoPropio is A and fondoAlerta is B, so just A is removed and
    // the flag and buttons of B stay as they are.
    if (fondoPropio && fondoPropio != fondoAlerta.get()) {
        quitarListenersDeHijos(nodo);
        quitarListenersDeHijos(fondoPropio);
        // The share header is a child of the layer about to go, so the pointer is dropped with it.
        if (cabeceraCompartir && cabeceraCompartir->getParent() == nodo) cabeceraCompartir = nullptr;
        quitarSeguro(fondoPropio);
        despacharCodigo(tipo);
        return;
    }
    hayPopup = false;
    if (fondoAlerta) {
        quitarListenersDeHijos(capaAlerta);
        quitarListenersDeHijos(fondoAlerta);
        if (cabeceraCompartir && capaAlerta && cabeceraCompartir->getParent() == capaAlerta.get()) {
            cabeceraCompartir = nullptr;
        }
        quitarSeguro(fondoAlerta);
    }
    fondoAlerta = nullptr;
    capaAlerta = nullptr;
    olvidarBotonesPopup();
    // Comes last on purpose of order: the code may open another popup, which needs hayPopup false
    // to be accepted and would lose its members if the clearing above ran after it.
    despacharCodigo(tipo);
}

// Turns the code of a closed popup into what follows. Some codes end in a hook that screens
// override, others lead to the next popup in a chain, and the statistics code sends a request.
void Alertas::despacharCodigo(std::int32_t tipo) {
    switch (tipo) {
        case CODIGO_CANCELAR:
            onCancel();
            break;
        case CODIGO_CONFIRMAR:
            onConfirmar();
            break;
        case CODIGO_SALIR:
            onSalir();
            break;
        case CODIGO_BUSCAR_AMIGOS_ENEMIGOS:
            mostrarAlertaBuscarUsuariosAmigosEnemigos();
            break;
        case CODIGO_AMIGOS:
            mostrarAlertaAmigosNuevaPartida();
            break;
        case CODIGO_AMIGOS_FB:
            mostrarAlertaAmigosFBNuevaPartida();
            break;
        case CODIGO_BUSCAR_OPONENTE:
            mostrarAlertaBuscarUsuariosNuevaPartida();
            break;
        case CODIGO_AMIGOS_RED:
            mostrarAlertaAmigosBrenquidosNuevaPartida();
            break;
        case CODIGO_ESTADIS: {
            // This request goes straight to HacerPeticion without prepararPeticion, so the spinner
            // has to be started by hand. idUsuarioEstadis must be set before the code is
            // dispatched.
            mostrarCargando();
            Estadis pide;
            pide.setIdUsuario(idUsuarioEstadis);
            pide.setString("accion", Constantes::ACCION_OBTENER_ESTADIS);
            HacerPeticion::peticion(pide.serialize(),
                                    HacerPeticion::Manejador(this, &Alertas::mostrarAlertaMenuPrincipalEstadis));
            break;
        }
        default:
            // 8 and any code without an entry: the closing was all.
            break;
    }
}

// The connection overlay and the lobby carry the same tag, so both can be present. The loop
// fetches one child at a time and ends because each pass removes the child it found.
void Alertas::quitarPopup333() {
    while (eng::Node* hijo = getChildByTag(TAG_POPUP_333)) {
        // This comparison tells the two apart: the overlay is stored in fondoAlerta and owns the
        // popup state, while another child with the tag resets the lobby flag.
        if (hijo == fondoAlerta.get()) {
            hayPopup = false;
            quitarListenersDeHijos(fondoAlerta);
            fondoAlerta = nullptr;
            capaAlerta = nullptr;
            olvidarBotonesPopup();
        } else {
            haylobby = false;
        }
        quitarSeguro(hijo);
    }
}

// Removes the popup at once, with no delay and no code, so onCancel and the other hooks do not
// run. It returns early when hayPopup is false, which leaves alone a popup whose action already
// cleared the flag and that is closing by itself.
void Alertas::cerrarPopupSinHook() {
    if (!hayPopup) return;
    hayPopup = false;
    if (cabeceraCompartir && capaAlerta && cabeceraCompartir->getParent() == capaAlerta.get()) {
        cabeceraCompartir = nullptr;
    }
    if (fondoAlerta) {
        quitarListenersDeHijos(capaAlerta);
        quitarListenersDeHijos(fondoAlerta);
        quitarSeguro(fondoAlerta);
    }
    fondoAlerta = nullptr;
    capaAlerta = nullptr;
    olvidarBotonesPopup();
}

// ------------------------------------------------------------------ alert and confirmation

void Alertas::mostrarAlerta(const char* clave, const char* imagen, const char* icono) {
    eng::log("Alertas::mostrarAlerta");
    if (hayPopup) {
        eng::log("ya hay un popup: la alerta %s no se muestra", clave ? clave : "");
        return;
    }
    eng::Layer* capa = abrirPopupSinComprobar(ALFA_ALERTA, true);
    // A null or empty image name falls back to the generic error panel.
    const std::string img = imagen && *imagen ? imagen : "alerta_error_generico.png";
    // The window panel has room for a centred text box of 400 by 300 with the button at y = 210.
    // Other panels get a narrow box of 200 by 300 around x = 140, with the button at y = 150.
    const bool ventana = img == "pop_ventana.png";
    const std::string texto = clave ? clave : "";
    eng::Sprite* panel = nullptr;
    ponerElementos(capa, {
        Elemento::imagen(img, 240, 400).en(&panel),
        Elemento::imagen("bt_verde.png", 240, ventana ? 210 : 150).cierra(CODIGO_CANCELAR).en(&btCancelar),
        Elemento::texto("aceptar", 240, ventana ? 215 : 155, 32).sombra(),
        ventana ? Elemento::texto(texto, 240, 400, 30).caja(400, 300).centrado().color(colores::negro)
                : Elemento::texto(texto, 140, 200, 26)
                      .caja(200, 300)
                      .alineado(eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP)
                      .color(colores::negro),
    });
    // Centres the icon on the top edge of the panel: a panel at y = 400 that is 300 high puts it
    // at 400 + 150 = 550. panel is filled in by ponerElementos and stays null if no node was made
    // for the image.
    if (icono && *icono && panel) {
        ponerElementos(capa, {Elemento::imagen(icono, 240,
                                               panel->getPositionY() + panel->getContentSize().height / 2)});
    }
}

void Alertas::mostrarAlertaConfirmacion(const char* clave, const char* imagen, const char* icono) {
    eng::log("Alertas::mostrarAlertaConfirmacion");
    if (hayPopup) {
        eng::log("ya hay un popup: la confirmacion %s no se muestra", clave ? clave : "");
        return;
    }
    eng::Layer* capa = abrirPopupSinComprobar(ALFA_ALERTA, true);
    // Unlike mostrarAlerta there is no default picture, so the caller has to name one.
    const std::string img = imagen ? imagen : "";
    const std::string texto = clave ? clave : "";
    const bool nuevaPartida = img == "alerta_nueva_partida.png";
    // The new-game panel needs its buttons lower, at 115 instead of 160. The labels sit 5 units
    // above the button centres in both cases, so change the two values together.
    const float yBoton = nuevaPartida ? 115 : 160;
    const float yLabel = nuevaPartida ? 120 : 165;
    eng::Sprite* panel = nullptr;
    ponerElementos(capa, {
        Elemento::imagen(img, 240, 400).en(&panel),
        Elemento::imagen("bt_verde.png", 135, yBoton).cierra(CODIGO_CONFIRMAR).en(&btConfirmar),
        Elemento::texto("aceptar", 135, yLabel, 32).sombra(),
        Elemento::imagen("bt_rojo.png", 340, yBoton).cierra(CODIGO_CANCELAR).en(&btCancelar),
        Elemento::texto("cancelar", 340, yLabel, 32).sombra(),
    });
    // The text is laid out for just these two panels, each with its own box; with another image
    // clave is not drawn.
    if (nuevaPartida) {
        ponerElementos(capa, {Elemento::texto(texto, 150, 215, 30).caja(220, 300).centrado().color(colores::negro)});
    } else if (img == "pop_ventana.png") {
        ponerElementos(capa, {Elemento::texto(texto, 240, 400, 30).caja(400, 300).centrado().color(colores::negro)});
    }
    if (icono && *icono && panel) {
        ponerElementos(capa, {Elemento::imagen(icono, 240,
                                               panel->getPositionY() + panel->getContentSize().height / 2)});
    }
}

// ------------------------------------------------------------------ presenter

void Alertas::mostrarAlertaPresentador(const char* imagen, const char* texto, bool superpuesto, float segundos) {
    mostrarAlertaPresentador(imagen, texto, superpuesto, segundos, nullptr);
}

// The presenter stays out of the popup state: it sets neither hayPopup nor fondoAlerta, so it does
// not make toqueRechazado refuse touches and it can run while a popup is open.
void Alertas::mostrarAlertaPresentador(const char* imagen, const char*, bool superpuesto, float segundos,
                                       std::function<void()> alTerminar) {
    eng::log("Alertas::mostrarAlertaPresentador %d   ---    %s", hayPopup ? 1 : 0, imagen ? imagen : "");
    if (!(segundos > 0)) segundos = 0;  // negative or not a number: at once
    tamanoVisible = tamanoPantalla();
    eng::LayerColor* fondo = eng::LayerColor::create(eng::Color4B(0, 0, 0, superpuesto ? 0 : ALFA_LOBBY),
                                                     tamanoVisible.width, tamanoVisible.height);
    eng::Layer* capa = eng::Layer::create();
    fondo->addChild(capa);
    eng::Sprite* figura = eng::Sprite::create(imagen ? imagen : "");
    // An overlaid figure stands on the bottom edge, so one 300 high is centred at y = 150.
    // Otherwise it is placed at y = 500 over a darkened backdrop.
    figura->setPosition(240, superpuesto ? figura->getContentSize().height / 2 : 500);
    capa->addChild(figura);
    addChild(fondo, Z_POPUP);
    figura->setOpacity(0);
    // The fades are part of the total: 2 s gives 0.2 in, 1.6 waiting and 0.2 out. Below 0.4 s the
    // wait is 0, and the backdrop's timer removes the figure before its fade-out is complete.
    figura->runAction(eng::Sequence::create(eng::FadeIn::create(0.2f),
                                            eng::DelayTime::create(std::max(0.0f, segundos - 0.4f)),
                                            eng::FadeOut::create(0.2f)));
    // One timer ends it: its end hook once, then the presenter goes. (Two timers, one on
    // the backdrop and one on its content, could remove the content before its call.)
    fondo->runAction(eng::Sequence::create(eng::DelayTime::create(segundos),
                                           eng::CallFunc::create([this, alTerminar = std::move(alTerminar)]() {
                                               // A given alTerminar takes the place of the
                                               // terminaPresentador hook, so onCancel is not
                                               // reached through it.
                                               if (alTerminar)
                                                   alTerminar();
                                               else
                                                   terminaPresentador();
                                           }),
                                           eng::RemoveSelf::create()));
}

// The timer does not run luego itself: it stays in pendiente_ until hacerPendiente is called. A
// second call before then replaces the first action.
void Alertas::mostrarPresentadorYLuego(const char* imagen, float segundos, std::function<void()> luego,
                                       bool superpuesto) {
    pendiente_ = std::move(luego);
    mostrarAlertaPresentador(imagen, "", superpuesto, segundos);
}

bool Alertas::hacerPendiente() {
    if (!pendiente_) return false;
    // The member is emptied before the action runs, so the action can store a new pending one
    // without it being wiped afterwards. The result tells the caller whether there was something
    // to do.
    std::function<void()> accion = std::move(pendiente_);
    pendiente_ = nullptr;
    accion();
    return true;
}

// ------------------------------------------------------------------ connection overlay

void Alertas::mostrarAlertaConexion(const char* clave) {
    eng::log("Alertas::mostrarAlertaConexion");
    if (hayPopup) {
        hayPopup = false;
        if (fondoAlerta) {
            quitarListenersDeHijos(fondoAlerta);
            quitarSeguro(fondoAlerta);
        }
    }
    olvidarBotonesPopup();
    hayPopup = true;
    tamanoVisible = tamanoPantalla();
    eng::LayerColor* fondo = eng::LayerColor::create(eng::Color4B(0, 0, 0, ALFA_ALERTA), tamanoVisible.width,
                                                     tamanoVisible.height);
    // quitarPopup333 finds the overlay by this tag, which is how it is taken down without a
    // button.
    fondo->setTag(TAG_POPUP_333);
    eng::Layer* capa = eng::Layer::create();
    capa->setPosition(0, tamanoVisible.height);
    fondo->addChild(capa);
    ponerElementos(capa, {
        Elemento::imagen("alerta_error_generico.png", 240, 400),
        Elemento::texto(clave ? clave : "", 140, 180, 26)
            .caja(200, 300)
            .alineado(eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP)
            .color(colores::negro),
    });
    // The overlay is the modal popup now; it has no content layer the back key or a close
    // sequence could close.
    fondoAlerta = fondo;
    capaAlerta = nullptr;
    addChild(fondo, Z_POPUP);
    deslizarAReposo(capa);
}

// ------------------------------------------------------------------ opponent search

void Alertas::mostrarAlertaLobby(std::string rival) {
    eng::log("mostrarAlertaLobby %d %s", hayPopup ? 1 : 0, rival.c_str());
    haylobby = true;
    tamanoVisible = tamanoPantalla();
    eng::LayerColor* fondo = eng::LayerColor::create(eng::Color4B(0, 0, 0, ALFA_LOBBY), tamanoVisible.width,
                                                     tamanoVisible.height);
    fondo->setTag(TAG_POPUP_333);
    eng::Layer* capa = eng::Layer::create();
    capa->setPosition(0, tamanoVisible.height);
    fondo->addChild(capa);

    // The longest name, such as buscando_pop_4.png, takes 18 characters and the closing zero, so
    // it fits in 32.
    char imagen[32];
    std::snprintf(imagen, sizeof imagen, "buscando_pop_%d.png",
                  eng::Random::intInRange(1, 4, eng::Random::Stream::Effects));
    // An empty rival means that nobody has been found yet. The result is already a finished
    // phrase, which is why it goes in below as a literal and not as a text key.
    const std::string estado = rival.empty() ? Utilidades::obtenerCadenaIdioma("esperando_contrincante")
                                             : Utilidades::obtenerCadenaIdioma("pensando", rival);
    eng::Sprite* cancelar = nullptr;
    ponerElementos(capa, {
        Elemento::imagen(imagen, 240, 400),
        Elemento::literal(Chistes::getInstance()->dameChiste(), 150, 530, 16)
            .caja(260, 400)
            .alineado(eng::TextHAlignment::LEFT, eng::TextVAlignment::CENTER)
            .color(colores::negro),
        Elemento::texto("nueva_partida", 240, 305, 30)
            .caja(420, 100)
            .alineado(eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP)
            .color(colores::negro),
        Elemento::literal(estado, 240, 270, 30)
            .caja(420, 100)
            .alineado(eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP)
            .color(colores::verde)
            .sombra(),
        Elemento::imagen("bt_verde.png", 240, 130).en(&cancelar),
        Elemento::texto("cancelar", 240, 135, 32).sombra(),
    });
    Utilidades::crearFicheroPlist("buscar_opo_anim.plist");
    // Six frames at 0.05 s repeat every 0.3 s. The sheet loaded on the line before must hold them.
    Utilidades::mostrarAnimacionInfinita(capa, "buscar_opp_anim", eng::Vec2(240, 225), 6, 0.05f, 10);

    addChild(fondo, Z_POPUP);
    // The button is wired to toqueLobby directly and never enters botonesPopup_, so clearing the
    // popup's buttons does not disable it.
    ponerEnBoton(nuevoListenerPopup(&Alertas::toqueLobby), cancelar);
    deslizarAReposo(capa);
}

bool Alertas::toqueLobby(eng::Touch* toque, eng::Event* evento) {
    eng::log("listenerLobby hayPopup %s hayCargando %s", siNo(hayPopup), siNo(hayCargando));
    if (hayCargando) return false;
    eng::Node* boton = evento->getCurrentTarget();
    if (!boton || !tocaNodo(toque, boton)) return false;
    // The cancel button's backdrop: button -> content layer -> backdrop.
    eng::Node* fondo = boton->getParent() ? boton->getParent()->getParent() : nullptr;
    // A second tap during the delay is claimed but starts nothing, so the cancel hook runs once.
    if (!fondo || cerrando(fondo)) return true;
    // Cleared on the tap, not after the delay, so the lobby stops blocking touches right away.
    haylobby = false;
    // The hook runs while the backdrop is still on the screen; the removal comes after it.
    eng::Sequence* cierre =
        eng::Sequence::create(eng::DelayTime::create(RETRASO_CIERRE),
                              eng::CallFunc::create([this]() { onCancelPartidaTR(); }), eng::RemoveSelf::create());
    cierre->setTag(TAG_CIERRE);
    fondo->runAction(cierre);
    return true;
}

// ------------------------------------------------------------------ rate and store prompts

void Alertas::mostrarAlertaPuntuar() {
    eng::log("Alertas::mostrarAlertaPuntuar");
    if (hayPopup) {
        eng::log("ya hay un popup: no se pide puntuar");
        return;
    }
    // The three answers differ in the action they run first. All of them close with the cancel
    // code, so onCancel follows whichever button was tapped.
    eng::Layer* capa = abrirPopupSinComprobar(ALFA_PANEL, false);
    ponerElementos(capa, {
        Elemento::imagen("pop_masgrande.png", 240, 400),
        Elemento::texto("puntuar_juego", 240, 450, 26)
            .caja(380, 300)
            .alineado(eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP)
            .color(colores::negro),
        Elemento::imagen("ico_estrella.png", 100, 400),
        Elemento::imagen("ico_estrella.png", 170, 400),
        Elemento::imagen("ico_estrella.png", 240, 400),
        Elemento::imagen("ico_estrella.png", 310, 400),
        Elemento::imagen("ico_estrella.png", 380, 400),
        Elemento::imagen("bt_verde.png", 240, 235)
            .cierra(CODIGO_CANCELAR, [this] { responderPuntuar("PUNTUAR APP SI", -1, true); }),
        Elemento::texto("puntuar", 240, 240, 32).sombra(),
        Elemento::imagen("bt_rojo.png", 135, 310)
            .cierra(CODIGO_CANCELAR, [this] { responderPuntuar("PUNTUAR APP NO", -1, false); }),
        Elemento::texto("no_quiero", 135, 315, 32).sombra(),
        Elemento::imagen("bt_azul.png", 340, 310)
            .cierra(CODIGO_CANCELAR, [this] { responderPuntuar("PUNTUAR APP MAS TARDE", 30, false); }),
        Elemento::texto("mas_tarde", 340, 315, 32).sombra(),
    });
}

// Runs on the tap, before the close sequence. toquePopup ignores further taps once the popup is
// closing, so an answer is stored and tracked once.
void Alertas::responderPuntuar(const char* analitica, int puntuar, bool abrirTienda) {
    Utilidades::trackGoogleAnalytics(analitica);
    // With the flag down, another popup may open before this one has finished closing;
    // ocultarAlerta then removes just the older one.
    hayPopup = false;
    BDLocal::setIntForKey(BDLocal::PUNTUAR_APP, puntuar);
    if (abrirTienda) eng::Device::openURL(Constantes::URL_MARKET_ANDROID());
}

void Alertas::mostrarAlertaAppAmazon() {
    eng::log("Alertas::mostrarAlertaAppAmazon");
    if (hayPopup) {
        eng::log("ya hay un popup: no se ofrece la descarga");
        return;
    }
    // Built like the rating prompt: the actions clear hayPopup themselves, and the popup then
    // closes with the cancel code through the usual sequence.
    eng::Layer* capa = abrirPopupSinComprobar(ALFA_PANEL, false);
    ponerElementos(capa, {
        Elemento::imagen("pop_masgrande.png", 240, 400),
        Elemento::imagen("cabecera_texto.png", 240, 720),
        Elemento::texto("descargar_juego_amazon_cab", 240, 585, 36).color(colores::negro),
        Elemento::texto("descargar_juego_amazon", 240, 400, 28)
            .caja(380, 300)
            .alineado(eng::TextHAlignment::CENTER, eng::TextVAlignment::TOP)
            .color(colores::negro),
        Elemento::imagen("bt_verde.png", 240, 230)
            .escala(1.2f)
            .cierra(CODIGO_CANCELAR,
                    [this] {
                        Utilidades::trackGoogleAnalytics("DESCARGAR APP AMAZON SI");
                        // The flag is cleared before the store opens, so the screen no longer
                        // counts a popup as open when the player comes back.
                        hayPopup = false;
                        eng::Device::openURL(Constantes::URL_MARKET_AMAZON());
                    }),
        Elemento::texto("descargar", 240, 230, 36).sombra(),
        Elemento::imagen("bt_azul.png", 240, 310).cierra(CODIGO_CANCELAR, [this] { hayPopup = false; }),
        Elemento::texto("mas_tarde", 240, 315, 32).sombra(),
    });
}

// ------------------------------------------------------------------ rockets

void Alertas::mostrarCohetes() {
    tamanoVisible = tamanoPantalla();
    // Fractions rather than decimals, so the points come out whole on whole sizes.
    const float w = tamanoVisible.width;
    const float h = tamanoVisible.height;
    // The points are copied into the call, since they are needed long after this method has
    // returned.
    auto cohete = [this](eng::Vec2 origen, eng::Vec2 destino) {
        return eng::CallFunc::create([this, origen, destino]() { Utilidades::cohete(this, origen, destino); });
    };
    // The launches come 0.2 s, 1.2 s and 2.2 s after the call. The sequence runs on the screen
    // itself, so it is not tied to a popup closing.
    runAction(eng::Sequence::create(eng::DelayTime::create(0.2f),
                                    cohete(eng::Vec2(w / 3, 0), eng::Vec2(w / 4, h * 17 / 20)),
                                    eng::DelayTime::create(1.0f),
                                    cohete(eng::Vec2(w * 3 / 5, 0), eng::Vec2(w * 7 / 10, h * 3 / 4)),
                                    eng::DelayTime::create(1.0f),
                                    cohete(eng::Vec2(w / 2, 0), eng::Vec2(w / 2, h * 3 / 5))));
}

// ------------------------------------------------------------------ conventions

eng::Scene* Alertas::escenaCon(eng::Layer* pantalla) {
    // A null screen still gives a scene, just an empty one, so the caller never receives null
    // because of it.
    eng::Scene* escena = eng::Scene::create();
    if (pantalla) escena->addChild(pantalla);
    return escena;
}

// caminoAtras is called on the key press, so the previous screen is not built until it is needed.
// Call this once for each screen: another call adds a second listener, and one press would then be
// handled twice.
void Alertas::registrarTeclaAtras(std::function<eng::Scene*()> caminoAtras) {
    caminoAtras_ = std::move(caminoAtras);
    eng::EventListenerKeyboard* l = eng::EventListenerKeyboard::create();
    l->onKeyReleased = [this](eng::KeyCode codigo, eng::Event*) {
        if (codigo == eng::KeyCode::BACK) teclaAtras();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, this);
}

// With neither popup nor spinner the key goes back a screen, if a path was registered and it
// returns a scene. Otherwise the spinner has priority and swallows the key, and a popup is closed
// as if cancelled.
void Alertas::teclaAtras() {
    eng::log("ESCAPE");
    if (!hayPopup && !hayCargando) {
        if (caminoAtras_) {
            if (eng::Scene* escena = caminoAtras_()) volverA(escena);
        }
        eng::log("ATRAS");
        return;
    }
    eng::log("CANCEL");
    if (hayCargando) return;
    // Only a popup with a content layer closes: the connection overlay has none, and a
    // flag set by a screen's own overlay (a help image) has no popup at all.
    if (!fondoAlerta || !capaAlerta) return;
    // The banner is asked for on the key press, ahead of the close delay.
    ponerBanner();
    cerrarPopup(CODIGO_CANCELAR);
}

// The common rule for ordinary buttons. The lobby counts just on screens that set
// rechazarConLobby.
bool Alertas::toqueRechazado() const { return hayCargando || hayPopup || (rechazarConLobby && haylobby); }

bool Alertas::tocaNodo(eng::Touch* toque, eng::Node* nodo) {
    if (!toque || !nodo) return false;
    // The touch is converted to the node's own space, so position, scale and rotation are already
    // accounted for and the unscaled content size is the right box to test against.
    const eng::Vec2 p = nodo->convertTouchToNodeSpace(toque);
    const eng::Size& s = nodo->getContentSize();
    return eng::Rect(0, 0, s.width, s.height).containsPoint(p);
}

void Alertas::registrarBoton(eng::Node* boton, std::function<void()> accion, bool pulsa) {
    registrarBoton(boton, std::move(accion), Rechazo::CONVENCION, pulsa);
}

// rechazo chooses the condition: the common rule, the spinner alone, or no refusal at all. The
// last one lets a button work while a popup is open.
void Alertas::registrarBoton(eng::Node* boton, std::function<void()> accion, Rechazo rechazo, bool pulsa) {
    if (!boton) return;
    eng::EventListenerTouchOneByOne* l = eng::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this, boton, accion = std::move(accion), rechazo, pulsa](eng::Touch* t, eng::Event*) {
        const bool rechazado = rechazo == Rechazo::CONVENCION      ? toqueRechazado()
                               : rechazo == Rechazo::SOLO_CARGANDO ? hayCargando
                                                                   : false;
        // Returning false leaves the touch to listeners further down; a hit returns true and is
        // swallowed, even when the button has no action.
        if (rechazado || !tocaNodo(t, boton)) return false;
        // The press animation starts before the action, which may change the scene or the button.
        if (pulsa) Utilidades::animacionBoton(boton);
        if (accion) accion();
        return true;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, boton);
}

void Alertas::enviarPeticion(BaseBean& bean, const char* accion, const HacerPeticion::Manejador& manejador) {
    enviarPeticion(bean, accion, manejador, OpcionesPeticion());
}

void Alertas::enviarPeticion(BaseBean& bean, const char* accion, const HacerPeticion::Manejador& manejador,
                             const OpcionesPeticion& opciones) {
    // The body is prepared first, so the spinner is already up when the request goes out.
    HacerPeticion::peticion(prepararPeticion(bean, accion, manejador, opciones), manejador);
}

bool Alertas::reenviarPeticion(eng::HttpResponse* fallida, HacerPeticion::Familia familia, BaseBean& bean,
                               const char* accion, const HacerPeticion::Manejador& manejador) {
    return reenviarPeticion(fallida, familia, bean, accion, manejador, OpcionesPeticion());
}

bool Alertas::reenviarPeticion(eng::HttpResponse* fallida, HacerPeticion::Familia familia, BaseBean& bean,
                               const char* accion, const HacerPeticion::Manejador& manejador,
                               const OpcionesPeticion& opciones) {
    // The body is built inside the lambda, so the spinner and the changes to the bean happen just
    // when HacerPeticion asks for it. The captures are references, so the lambda must not be kept
    // beyond this call.
    return HacerPeticion::reenviar(
        fallida, familia, [&]() { return prepararPeticion(bean, accion, manejador, opciones); }, manejador);
}

// Changes the caller's bean. On a resend the user id is already there and is not written again,
// while accion is set each time; a null accion becomes an empty string.
std::string Alertas::prepararPeticion(BaseBean& bean, const char* accion, const HacerPeticion::Manejador& manejador,
                                      const OpcionesPeticion& opciones) {
    // Nobody would hide a spinner for an answer that nobody reads.
    if (manejador) mostrarCargando();
    // A screen that put the user id in its own place among its keys keeps it there.
    if (opciones.conIdUsuario && !bean.has("idUsuario")) {
        bean.setInt("idUsuario", BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    }
    bean.setString("accion", accion ? accion : "");
    return bean.serialize();
}

bool Alertas::recibirRespuesta(eng::HttpResponse* response, BaseBean& bean, std::string& error,
                               bool ocultaCargando) {
    // Hidden before the answer is read, so the spinner goes on failure too. A caller that passes
    // false has to hide it itself.
    if (ocultaCargando) ocultarCargando();
    try {
        Utilidades::recibirDatos(response, &bean, true);
        return true;
    } catch (const MensajeError& e) {
        error = e.texto();
        return false;
    }
}

// Forward navigation slides in from the right and volverA from the left. In both a null scene
// leaves the current screen in place.
void Alertas::irA(eng::Scene* escena) {
    if (!escena) return;
    eng::Director::instance().replaceScene(eng::TransitionSlideInR::create(TIEMPO_TRANSICION, escena));
}

void Alertas::volverA(eng::Scene* escena) {
    if (!escena) return;
    eng::Director::instance().replaceScene(eng::TransitionSlideInL::create(TIEMPO_TRANSICION, escena));
}

void Alertas::ponerBanner() { PublicidadAdmob::ponerVisibleBanner(); }

void Alertas::quitarBanner() { PublicidadAdmob::quitarPublicidadBanner(); }

// Ends in one of two ways: without a stored Facebook id it starts the login and takes no picture,
// otherwise it adds the header and captures the screen.
void Alertas::compartirPantalla(eng::Node* padre, const eng::Vec2& posicion, float escala) {
    if (compartiendo_) {
        eng::log("ya se esta compartiendo");
        return;
    }
    // Set before either path, so a second tap while the login or the capture is under way is
    // turned away above.
    compartiendo_ = true;
    if (BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB).empty()) {
        fbAmigos = false;
        loginFB();
        return;
    }
    // The banner is taken away and the header added before the capture is asked for, so the order
    // of these steps decides what the picture holds.
    quitarBanner();
    eng::Sprite* cabecera = eng::Sprite::create("cabecera_texto.png");
    cabecera->setPosition(posicion);
    cabecera->setScale(escala);
    (padre ? padre : this)->addChild(cabecera);
    // Kept so that the header can be found again later. If its parent is a popup's content layer,
    // the closing code clears this pointer.
    cabeceraCompartir = cabecera;
    capturarPantalla("plovinca_screenshot.png");
}

// Builds the nodes in table order. A row that gives no node is skipped, so the result can be
// shorter than the table and its indexes need not match the rows.
std::vector<eng::Node*> Alertas::ponerElementos(eng::Node* padre, std::initializer_list<Elemento> tabla) {
    std::vector<eng::Node*> hechos;
    hechos.reserve(tabla.size());
    for (const Elemento& e : tabla) {
        eng::Node* n = e.crear();
        if (!n) continue;
        if (padre) padre->addChild(n, e.zOrden());
        // Writes the node to the pointer given with en, which is why callers can use panel or
        // cancelar right after this call.
        e.guardarNodo(n);
        if (e.toque() == Elemento::Toque::ACCION) registrarBoton(n, e.accion(), e.pulsa());
        // For a closing button the row's action becomes antes, run ahead of the close. A plain
        // action button goes through registrarBoton instead and is refused while a popup is open.
        if (e.toque() == Elemento::Toque::CIERRE) registrarBotonPopup(n, e.codigo(), e.accion());
        hechos.push_back(n);
    }
    return hechos;
}
