// The play-with-friends menu and the three friend lists: the game's friends (with delete,
// statistics and add-a-friend), the Facebook friends and the player-network friends.
//
// A pick in the friends list (or in the opponent-search results) or in the Facebook list
// starts a friend duel while the realtime client is connected or in the lobby: the popup
// closes, the engine event "partida_real_amigo" tells the main screen to open a room for
// the friend, and the server notifies the friend. A pick in the player-network list only
// sends that friend a notice through the network's own endpoint.
//
// Row icons (delete, statistics) hear a touch before the list does. They act only for a
// tap that ends on them where the list shows them; a touch that began on an icon never
// counts as a pick of its row, and one that turns into a scroll does nothing.
#include <algorithm>
#include <string>
#include <utility>

#include "eng/actions.h"
#include "eng/event.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/list_view.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "eng/value.h"
#include "model/Amigo.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "platform/java_bridge.h"
#include "platform/realtime/types.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/ImagenFB.h"
#include "services/MensajesJava.h"
#include "services/Utilidades.h"
#include "ui/Alertas.h"
#include "ui/ListasComunes.h"

using listas::idPropio;
using listas::nuevaFila;
using listas::textoFila;

namespace {

// Seconds between a pick that cannot start a duel and its alert (the list is closed by then).
constexpr float RETRASO_ERROR_CONEXION = 0.4f;

// The realtime client's state, -1 while there is no realtime session.
int estadoTiempoReal() {
    ObjPhoton* holder = ObjPhoton::getInstance();
    if (!holder || !holder->lbl || !holder->lbl->getClient()) return -1;
    return holder->lbl->getClient()->state();
}

// A friend duel needs the client connected or in the lobby.
bool puedeRetar(int estado) { return estado == platform::rt::Connected || estado == platform::rt::JoinedLobby; }

// The avatar of a friends-list or player-network row: the profile picture of a valid
// Facebook id, else the default avatar.
eng::Sprite* avatarFila(const std::string& idFB) {
    const std::string direccion = ImagenFB::direccionFotoPerfil(idFB);
    if (direccion.empty()) {
        if (!idFB.empty()) eng::log("idFB no valido: sin foto");
        eng::Sprite* s = eng::Sprite::create("avatar_default.png");
        s->setPosition(85, 38);
        return s;
    }
    ImagenFB* foto = ImagenFB::crear("fondo_avatar_fb_listado.png");
    foto->setPosition(85, 38);
    foto->setScale(0.55f);
    foto->cargar(direccion, true, "");
    return foto;
}

// The avatar of a Facebook friends row: the profile picture, anchored at its lower-left
// corner; the default picture for an id that is not a Facebook id (no address to ask).
eng::Sprite* avatarFacebook(const std::string& idFB) {
    ImagenFB* foto = ImagenFB::crear("user.jpg");
    foto->setAnchorPoint(eng::Vec2::ANCHOR_BOTTOM_LEFT);
    foto->setPosition(60, 7);
    foto->setScale(0.6f);
    const std::string direccion = ImagenFB::direccionFotoPerfil(idFB);
    if (direccion.empty()) {
        eng::log("idFB no valido: sin foto");
        foto->setVisible(true);
    } else {
        foto->cargar(direccion, true, "");
    }
    return foto;
}

}  // namespace

// ------------------------------------------------------------------ the menu

void Alertas::mostrarAlertaNuevaPartida() {
    eng::log("Alertas::mostrarAlertaNuevaPartida");
    eng::Layer* capa = abrirPopup(ALFA_PANEL, false);
    if (!capa) return;
    const bool conRed = BDLocal::getBoolForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
    ponerElementos(capa, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_jugar_amigos.png", 85, 730),
        Elemento::texto("jugar_amigos", 290, 730, 40).color(colores::blanco).sombra(),
        Elemento::imagen("ico_volver.png", 80, 160).cierra(CODIGO_CANCELAR).en(&btCancelar),
    });
    // One row: its button, the icon a little higher and the label a little lower.
    auto fila = [this, capa](const char* icono, const char* clave, float y, int codigo, eng::Sprite** boton) {
        ponerElementos(capa, {
            Elemento::imagen("bt_menus.png", 240, y).cierra(codigo).en(boton),
            Elemento::imagen(icono, 85, y + 5),
            Elemento::texto(clave, 300, y - 5, 28).caja(300, 50).color(colores::blanco),
        });
    };
    fila("ico_amigos.png", "amigos", 605, CODIGO_AMIGOS, &btAmigos);
    fila("ico_amigos_face.png", "amigos_fb", 490, CODIGO_AMIGOS_FB, &btAmigosFB);
    if (conRed) fila("ico_amigos_gloptia.png", "amigos_brenquidos", 375, CODIGO_AMIGOS_RED, &btAmigosRed);
    fila("ico_amigos_buscar.png", "buscar_opo", conRed ? 260 : 375, CODIGO_BUSCAR_OPONENTE, &btBuscarOponente);
}

// ------------------------------------------------------------------ the friends lists' requests

void Alertas::mostrarAlertaAmigosNuevaPartida() {
    eng::log("Alertas::mostrarAlertaAmigosNuevaPartida");
    pedirListaAmigos(TipoListaAmigos::AMIGOS);
}

void Alertas::mostrarAlertaAmigosBrenquidosNuevaPartida() {
    eng::log("Alertas::mostrarAlertaAmigosBrenquidosNuevaPartida");
    pedirListaAmigos(TipoListaAmigos::RED);
}

void Alertas::pedirListaAmigos(TipoListaAmigos tipo) {
    if (hayPopup) {
        eng::log("ya hay un popup: no se pide la lista de amigos");
        return;
    }
    Usuario pide;
    enviarPeticion(pide, accionListaAmigos(tipo), manejadorListaAmigos(tipo));
}

const char* Alertas::accionListaAmigos(TipoListaAmigos tipo) {
    return tipo == TipoListaAmigos::RED ? Constantes::ACCION_LISTAR_AMIGOS_BRENQUIDOS : Constantes::ACCION_LISTAR_AMIGOS;
}

HacerPeticion::Manejador Alertas::manejadorListaAmigos(TipoListaAmigos tipo) {
    return tipo == TipoListaAmigos::RED ? HacerPeticion::Manejador(this, &Alertas::recibirListaAmigosBrenquidosNuevaPartida)
                                        : HacerPeticion::Manejador(this, &Alertas::recibirListaAmigosNuevaPartida);
}

void Alertas::recibirListaAmigosNuevaPartida(eng::HttpClient*, eng::HttpResponse* response) {
    recibirListaAmigos(TipoListaAmigos::AMIGOS, response);
}

void Alertas::recibirListaAmigosBrenquidosNuevaPartida(eng::HttpClient*, eng::HttpResponse* response) {
    recibirListaAmigos(TipoListaAmigos::RED, response);
}

void Alertas::recibirListaAmigos(TipoListaAmigos tipo, eng::HttpResponse* response) {
    Usuario bean;
    std::string error;
    const bool correcto = recibirRespuesta(response, bean, error);
    // Another popup opened meanwhile (a lost connection, say): the list is not wanted over it.
    if (hayPopup) {
        eng::log("ya hay un popup: se descarta la lista de amigos");
        return;
    }
    if (!correcto) {
        Usuario pide;
        if (reenviarPeticion(response, HacerPeticion::Familia::RECONSTRUIR_21, pide, accionListaAmigos(tipo),
                             manejadorListaAmigos(tipo))) {
            eng::log("reintento %d de la lista de amigos", response->request()->attempts() + 1);
        } else {
            mostrarAlerta(bean.getMensaje(), "", "");
        }
        return;
    }
    std::vector<Amigo*> amigos;
    const int total = std::min(bean.countListaAmigosEncontrados(), MAX_FILAS_LISTA);
    if (bean.countListaAmigosEncontrados() > total) eng::log("lista de amigos recortada a %d", total);
    for (int i = 0; i < total; ++i) {
        if (Amigo* a = bean.getListaAmigosEncontrados(i)) amigos.push_back(a);
    }
    mostrarListaAmigos(tipo, std::move(amigos));
}

// ------------------------------------------------------------------ Facebook friends

void Alertas::mostrarAlertaAmigosFBNuevaPartida() {
    const std::string idFB = BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB);
    eng::log("id FB = %s", idFB.c_str());
    if (idFB.empty()) {
        // The log-in comes back here once it succeeds.
        fbAmigos = true;
        loginFB();
        return;
    }
    mostrarCargando();
    platform::JavaBridge::addCallback(
        MensajesJava::GRUPO_AMIGOS, MensajesJava::RESPUESTA_AMIGOS_FB, this,
        [this](eng::Ref* nodo, const eng::Value& valor) { recibirListaAmigosFBNuevaPartida(nodo, valor); });
    MensajesJava::amigosFB();
}

void Alertas::recibirListaAmigosFBNuevaPartida(eng::Ref*, const eng::Value& valor) {
    ocultarCargando();
    // One answer per request: a later one nobody asked for builds nothing.
    platform::JavaBridge::removeGroup(MensajesJava::GRUPO_AMIGOS);
    if (valor.isNull()) {
        // Not logged in to Facebook.
        fbAmigos = true;
        loginFB();
        return;
    }
    if (!valor.isMap()) {
        eng::log("amigosFB: respuesta que no es un mapa");
        return;
    }
    if (hayPopup) {
        eng::log("ya hay un popup: se descarta la lista de amigos de Facebook");
        return;
    }
    const eng::ValueVector& lista = valor.member("amigos").asVector();
    std::vector<Amigo*> amigos;
    int i = 0;
    for (const eng::Value& e : lista) {
        if (static_cast<int>(amigos.size()) >= MAX_FILAS_LISTA) {
            eng::log("lista de amigos de Facebook recortada a %d", MAX_FILAS_LISTA);
            break;
        }
        if (!e.isMap()) {
            eng::log("amigos value #%d no es un mapa", i++);
            continue;
        }
        const std::string id = e.member("id").asString();
        const std::string nombre = e.member("name").asString();
        const std::string foto = e.member("picture").asString();
        eng::log("amigos value #%d: %s nombre %s, picture %s", i++, id.c_str(), nombre.c_str(), foto.c_str());
        amigos.push_back(new Amigo(0, nombre, id));
    }
    mostrarListaAmigos(TipoListaAmigos::FACEBOOK, std::move(amigos));
}

// ------------------------------------------------------------------ building a list popup

void Alertas::olvidarFilas() {
    for (Amigo* a : listaAmigos) a->release();
    listaAmigos.clear();
    iconoPulsado = false;
    toqueIcono_ = nullptr;
}

eng::ListView* Alertas::crearListaPopup(eng::Node* capa, float alto, float y) {
    eng::ListView* lista = eng::ListView::create();
    lista->setDirection(eng::ListView::Direction::VERTICAL);
    lista->setBackGroundImageScale9Enabled(true);
    lista->setContentSize(eng::Size(480, alto));
    lista->setPosition(0, y);
    capa->addChild(lista);
    listaPopup = lista;
    return lista;
}

void Alertas::mostrarListaAmigos(TipoListaAmigos tipo, std::vector<Amigo*> amigos) {
    const bool amigosJuego = tipo == TipoListaAmigos::AMIGOS;
    const bool facebook = tipo == TipoListaAmigos::FACEBOOK;
    eng::Layer* capa = abrirPopupSinComprobar(ALFA_PANEL, false);
    const char* icono = facebook ? "ico_amigos_face.png" : amigosJuego ? "ico_amigos.png" : "ico_amigos_gloptia.png";
    ponerElementos(capa, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen(icono, 85, 730),
        Elemento::texto("amigos", tipo == TipoListaAmigos::RED ? 250 : 240, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 80, 160).cierra(CODIGO_CANCELAR).en(&btCancelar),
    });
    filaAniadirAmigo_ = nullptr;
    if (amigosJuego) {
        ponerElementos(capa, {
            Elemento::imagen("bt_menus.png", 240, 605).en(&filaAniadirAmigo_),
            Elemento::imagen("add_friend.png", 85, 610),
            Elemento::texto("aniadir_amigo", 300, 600, 28).caja(300, 50),
        });
    }
    eng::ListView* lista = amigosJuego ? crearListaPopup(capa, 350, 200) : crearListaPopup(capa, 440, 220);

    olvidarFilas();
    listaAmigos = std::move(amigos);

    // The row icons' listener: it hears a touch before the list and claims it without
    // swallowing, so the list still scrolls when the finger moves on.
    eng::EventListenerTouchOneByOne* listenerIconos = eng::EventListenerTouchOneByOne::create();
    listenerIconos->setSwallowTouches(false);
    listenerIconos->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return toqueIconoFila(t, e); };
    listenerIconos->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { finToqueIconoFila(t, e); };
    listenerIconos->onTouchCancelled = [this](eng::Touch* t, eng::Event*) {
        if (t == toqueIcono_.get()) toqueIcono_ = nullptr;
    };
    eng::EventDispatcher* despachador = getEventDispatcher();
    if (filaAniadirAmigo_) despachador->addEventListenerWithSceneGraphPriority(listenerIconos->clone(), filaAniadirAmigo_);

    if (listaAmigos.empty()) {
        eng::Button* fila = nuevaFila();
        fila->addChild(textoFila(Utilidades::obtenerCadenaIdioma("error_buscar_amigos"), 240, 20, 480,
                                 eng::TextHAlignment::CENTER));
        lista->pushBackCustomItem(fila);
        return;
    }

    lista->addEventListener([this, tipo](eng::Ref* sender, eng::ListView::EventType t) {
        if (tipo == TipoListaAmigos::AMIGOS) {
            selectedAmigoNuevaPartida(sender, t);
        } else if (tipo == TipoListaAmigos::FACEBOOK) {
            selectedAmigoFBNuevaPartida(sender, t);
        } else {
            selectedAmigoBrenquidosNuevaPartida(sender, t);
        }
    });
    for (Amigo* ami : listaAmigos) lista->pushBackCustomItem(filaAmigo(tipo, *ami, listenerIconos));
}

eng::Button* Alertas::filaAmigo(TipoListaAmigos tipo, const Amigo& ami, eng::EventListenerTouchOneByOne* listenerIconos) {
    const bool facebook = tipo == TipoListaAmigos::FACEBOOK;
    eng::Button* fila = nuevaFila();
    fila->addChild(textoFila(ami.nombre, facebook ? 275 : 280, 25, 300, eng::TextHAlignment::LEFT));
    eng::log("ami->idFB %s", ami.idFB.c_str());
    fila->addChild(facebook ? avatarFacebook(ami.idFB) : avatarFila(ami.idFB));
    if (tipo != TipoListaAmigos::AMIGOS) return fila;

    // The game's friends: delete and statistics icons, tagged with the friend's user id.
    eng::EventDispatcher* despachador = getEventDispatcher();
    eng::Sprite* borrar = eng::Sprite::create("user_delete.png");
    borrar->setPosition(400, 35);
    borrar->setTag(ami.idUsuario);
    eng::Sprite* estadis = eng::Sprite::create("bt_estadis.png");
    estadis->setPosition(350, 35);
    estadis->setTag(ami.idUsuario);
    fila->addChild(borrar);
    fila->addChild(estadis);
    despachador->addEventListenerWithSceneGraphPriority(listenerIconos->clone(), borrar);
    despachador->addEventListenerWithSceneGraphPriority(listenerIconos->clone(), estadis);
    borrar->retain();
    iconosBorrar.push_back(borrar);
    estadis->retain();
    iconosEstadis.push_back(estadis);
    return fila;
}

// ------------------------------------------------------------------ row icons

bool Alertas::toqueIconoFila(eng::Touch* toque, eng::Event* evento) {
    if (hayCargando) return false;
    eng::Node* nodo = evento->getCurrentTarget();
    if (!nodo || !tocaNodo(toque, nodo)) return false;
    if (nodo == filaAniadirAmigo_) {
        modoListaAmigos = 2;
        cerrarPopup(CODIGO_BUSCAR_AMIGOS_ENEMIGOS);
        return false;
    }
    // An icon counts only where the list shows it, once per list.
    if (iconoPulsado || !listaPopup || !listaPopup->isPointInView(toque->getLocation())) return false;
    toqueIcono_ = toque;
    return true;
}

void Alertas::finToqueIconoFila(eng::Touch* toque, eng::Event* evento) {
    eng::Node* nodo = evento->getCurrentTarget();
    if (!nodo || toque != toqueIcono_.get()) return;
    // A tap that ends on the icon, where the list shows it; a scroll or a finger lifted
    // elsewhere does nothing (the row is not picked either).
    if (hayCargando || iconoPulsado || !listaPopup || !listaPopup->isTap(toque) || !tocaNodo(toque, nodo) ||
        !listaPopup->isPointInView(toque->getLocation())) {
        return;
    }
    const bool esBorrar = std::find(iconosBorrar.begin(), iconosBorrar.end(), nodo) != iconosBorrar.end();
    const bool esEstadis = std::find(iconosEstadis.begin(), iconosEstadis.end(), nodo) != iconosEstadis.end();
    if (!esBorrar && !esEstadis) return;
    iconoPulsado = true;
    Utilidades::animacionBoton(nodo);
    const int id = nodo->getTag();
    if (esBorrar) {
        eng::log("borrar el amigo enemigo %d", id);
        Usuario pide;
        pide.setInt("idUsuario", idPropio());
        pide.setInt("idJugador2", id);
        enviarPeticion(pide, Constantes::ACCION_ELIMINAR_AMIGO, nullptr);
        cerrarPopup(CODIGO_AMIGO_BORRADO);
    } else {
        eng::log("estadis del amigo %d", id);
        idUsuarioEstadis = id;
        cerrarPopup(CODIGO_ESTADIS);
    }
}

long Alertas::filaElegida(eng::Ref* sender, eng::ListView::EventType type, eng::ListView*& lista) const {
    // Only the end of a selection picks, and nothing picks under the spinner.
    lista = nullptr;
    if (type != eng::ListView::EventType::ON_SELECTED_ITEM_END || hayCargando) return -1;
    lista = dynamic_cast<eng::ListView*>(sender);
    if (!lista) return -1;
    const long i = lista->getCurSelectedIndex();
    eng::log("select child end index = %ld", i);
    return i >= 0 && i < static_cast<long>(listaAmigos.size()) ? i : -1;
}

bool Alertas::eleccionDeIcono(const eng::ListView* lista) const {
    return iconoPulsado || (toqueIcono_ && lista && lista->getCurrentTouch() == toqueIcono_.get());
}

// ------------------------------------------------------------------ picks

void Alertas::selectedAmigoNuevaPartida(eng::Ref* sender, eng::ListView::EventType type) {
    if (type == eng::ListView::EventType::ON_SELECTED_ITEM_END && eleccionDeIcono(dynamic_cast<eng::ListView*>(sender))) {
        eng::log("seleccion ignorada: se ha tocado un icono");
        return;
    }
    eng::ListView* lista = nullptr;
    const long i = filaElegida(sender, type, lista);
    if (i < 0) return;
    hayPopup = false;
    // One pick per popup; the close takes 0.2 s, so the screen's onCancel() runs after the
    // duel has started.
    lista->setTouchEnabled(false);
    btBuscar = nullptr;
    cerrarPopup(CODIGO_CANCELAR);
    Amigo* amigo = listaAmigos[static_cast<std::size_t>(i)];
    if (puedeRetar(estadoTiempoReal())) {
        empezarDueloAmigo(amigo->nombre, amigo->idFB);
        avisarPartidaTiempoReal(amigo->idUsuario);
        Utilidades::trackGoogleAnalytics("PARTIDA REAL");
    } else {
        errorConexionLuego();
    }
}

void Alertas::selectedAmigoFBNuevaPartida(eng::Ref* sender, eng::ListView::EventType type) {
    eng::ListView* lista = nullptr;
    const long i = filaElegida(sender, type, lista);
    if (i < 0) return;
    hayPopup = false;
    lista->setTouchEnabled(false);
    cerrarPopup(CODIGO_CANCELAR);
    if (!puedeRetar(estadoTiempoReal())) {
        errorConexionLuego();
        return;
    }
    Usuario pide;
    pide.setInt("idUsuario", idPropio());
    pide.setString("idFB", listaAmigos[static_cast<std::size_t>(i)]->idFB);
    enviarPeticion(pide, Constantes::ACCION_PARTIDA_NOMBREFB, {this, &Alertas::recibirNombreFB});
    Utilidades::trackGoogleAnalytics("PARTIDA REAL");
}

void Alertas::recibirNombreFB(eng::HttpClient*, eng::HttpResponse* response) {
    Usuario bean;
    std::string error;
    if (!recibirRespuesta(response, bean, error)) {
        mostrarAlerta(bean.getMensaje(), "", "");
        return;
    }
    const int estado = estadoTiempoReal();
    eng::log("estado del cliente %d", estado);
    if (!puedeRetar(estado)) {
        errorConexionLuego();
        return;
    }
    const std::string nombre = bean.getString("nombre");
    if (nombre.empty()) {
        // No name, no room the friend could find.
        eng::log("partida_nombrefb sin nombre");
        mostrarAlerta("ERROR_CONEXION", "", "");
        return;
    }
    empezarDueloAmigo(nombre, bean.getString("idFB"));
    // Without the friend's user id there is nobody to notify (never the player himself).
    const int idAmigo = bean.has("idUsuario") ? bean.getInt("idUsuario") : 0;
    if (idAmigo > 0 && idAmigo != idPropio()) {
        avisarPartidaTiempoReal(idAmigo);
    } else {
        eng::log("partida_nombrefb sin idUsuario del amigo: no se le avisa");
    }
}

void Alertas::selectedAmigoBrenquidosNuevaPartida(eng::Ref* sender, eng::ListView::EventType type) {
    eng::ListView* lista = nullptr;
    const long i = filaElegida(sender, type, lista);
    if (i < 0) return;
    const int idAmigo = listaAmigos[static_cast<std::size_t>(i)]->idUsuario;
    lista->setTouchEnabled(false);
    // Closed at once: nothing on screen waits for the notice.
    ocultarAlerta(capaAlerta, CODIGO_CANCELAR);
    Usuario pide;
    pide.setInt("idUsuario", idPropio());
    pide.setInt("idJugador2", idAmigo);
    pide.setString("accion", Constantes::ACCION_AVISO_GLOPTERA);
    HacerPeticion::peticionGloptera(pide.serialize(), {this, &Alertas::recibirAvisoAmigoGloptera});
}

void Alertas::recibirAvisoAmigoGloptera(eng::HttpClient*, eng::HttpResponse*) {
    // The network's answer says nothing the player needs.
    mostrarAlerta("avisado_amigo", "", "");
}

// ------------------------------------------------------------------ the friend duel

void Alertas::empezarDueloAmigo(const std::string& nombre, const std::string& idFB) {
    Usuario* datos = new Usuario();
    datos->setString("nombre", nombre);
    datos->setString("idFB", idFB);
    datos->setString("idioma", BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    datos->autorelease();
    getEventDispatcher()->dispatchCustomEvent(EVENTO_PARTIDA_REAL_AMIGO, static_cast<void*>(datos));
}

void Alertas::avisarPartidaTiempoReal(int idJugador2) {
    Usuario pide;
    pide.setInt("idUsuario", idPropio());
    pide.setString("nombre", BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO));
    pide.setInt("idJugador2", idJugador2);
    pide.setString("idioma", BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    enviarPeticion(pide, Constantes::ACCION_NOTIFICACION_TR, nullptr);
}

void Alertas::errorConexionLuego() {
    runAction(eng::Sequence::create(eng::DelayTime::create(RETRASO_ERROR_CONEXION), eng::CallFunc::create([this]() {
                                        mostrarAlerta("error_conexion_appwrap", "", "");
                                    })));
}
