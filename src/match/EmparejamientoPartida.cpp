// The live half of the ladder: its realtime handlers, the connection step, the search for
// an opponent (a random room in the question language, or a room of its own with the bot
// timer), the exclusion of opponents already met, and the duel set-up on both sides.
#include <algorithm>
#include <memory>

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/device.h"
#include "eng/log.h"
#include "match/PantallaPartida.h"
#include "match/PreparacionDuelo.h"
#include "model/Constantes.h"
#include "model/MensajeError.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "platform/realtime/client.h"
#include "realtime/EventosPartida.h"
#include "realtime/ListenerPartidas.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/MensajesJava.h"
#include "services/Sonidos.h"
#include "services/Utilidades.h"

namespace rt = platform::rt;

namespace {

int idPropio() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }
std::string nombrePropio() { return BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO); }

bool contiene(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The ladder's list with one more entry, never more than the ladder's ten.
std::string conEntrada(const std::string& lista, const std::string& nueva) {
    std::vector<std::string> v = Utilidades::stringToVectorString(lista, ',');
    if (v.size() >= PantallaPartida::MAX_ENTRADAS) v.resize(PantallaPartida::MAX_ENTRADAS - 1);
    std::string out;
    for (const std::string& s : v) out += s + ",";
    return out + nueva + ",";
}

PantallaPartida::Busqueda nuevaBusqueda(std::string idioma) {
    PantallaPartida::Busqueda b;
    b.idioma = std::move(idioma);
    return b;
}

using Rol = Preparacion::Rol;
using Fase = Preparacion::Fase;

}  // namespace

// ------------------------------------------------------------------ handlers

void PantallaPartida::gestionPartidasReales() {
    ObjPhoton* photon = ObjPhoton::crearSesion();
    if (!photon || !photon->lbl) return;
    LoadBalancingListener* lbl = photon->lbl;
    lbl->onConectado.set(this, [](bool enLobby, bool enSala) {
        eng::log("PANTALLA PRINCIPAL CONECTADO PHOTON %d %d", enLobby ? 1 : 0, enSala ? 1 : 0);
    });
    lbl->onDesconectado.set(this, [this]() {
        // The other player of the room dropped: the room is left for good, and a search
        // under way goes on in a room of its own.
        if (preparacion.activa()) return seguirBuscando("el contrario perdio la conexion");
        busqueda_.salirYBuscar = false;
        if (LoadBalancingListener* s = sesion()) s->abandonRoom();
    });
    lbl->onUnido.set(this, [this](int idUsuario, const std::string& nombre, const std::string& idFb) {
        onUnidoEscalera(idUsuario, nombre, idFb);
    });
    lbl->onEmpezar.set(this, [this](const std::string& json, int idPartida) { onEmpezarEscalera(json, idPartida); });
    lbl->onAbandonado.set(this, [this]() { onAbandonadoEscalera(); });
    lbl->onAbandonadoYo.set(this, [this]() { onAbandonadoYoEscalera(); });
    lbl->onPerdidoConexion.set(this, [this](int codigo) {
        eng::log("Pantalla partida onPerdidoConexion ");
        MensajesJava::quitarNotificaciones();
        if (codigo != rt::code::ConnectFailed) conectarPhoton();
    });
    lbl->onMovimiento.set(this, [](bool, bool) { eng::log("ignoramos movimiento"); });
    lbl->onPreguntas.set(this, [](const std::string&) { eng::log("ignoramos preguntas"); });
    lbl->onLetra.set(this, [](const std::string&) { eng::log("ignoramos letra"); });
    // A rejoin event in a search room is no business of the ladder.
    lbl->onRejoin.set(this, [](bool) { eng::log("ignoramos rejoin"); });
}

void PantallaPartida::conectarPhoton() {
    LoadBalancingListener* lbl = sesion();
    const int estado = estadoCliente();
    eng::log("ESTADO %d", estado);
    if (!lbl) return;
    switch (estado) {
        case rt::Joined:
            // The ladder's own leave: it opens no search room.
            busqueda_.salirYBuscar = false;
            lbl->abandonRoom();
            break;
        case rt::Disconnected:
        case rt::Uninitialized:
        case rt::PeerCreated:
        case rt::Disconnecting:
            lbl->connect(nombrePropio().c_str());
            break;
        default:
            break;  // connecting, or usable already
    }
}

// ------------------------------------------------------------------ the search

bool PantallaPartida::toqueTrampilla(int n, const std::vector<int>& jugadas) {
    Sonidos::sonarItemOpoJugar();
    if (perdida()) return false;
    eng::log("tag 2 %d", n);
    if (contiene(jugadas, n)) {
        eng::log("SALE");
        return false;
    }
    tachado = n;
    const int estado = estadoCliente();
    eng::log("crea partida estado %d", estado);
    // A new search: its marker and language are fixed now.
    busqueda_ = nuevaBusqueda(BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    preparacion.empezar(Rol::INVITADO);
    listenersPartidaAleatoria(ObjPhoton::getInstance(), busqueda_.idioma);
    if (estado == rt::Connected || estado == rt::JoinedLobby) {
        eng::log("estado crear %d", estado);
        mostrarAlertaLobby("");
        sesion()->joinRandomRoom(true, "", busqueda_.idioma);
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR);
        return true;
    }
    terminarBusqueda();
    mostrarAlerta("error_conexion_appwrap", "alerta_error_generico.png", "");
    if (estado == rt::Joined)
        sesion()->abandonRoom();
    else
        conectarPhoton();
    return true;
}

void PantallaPartida::listenersPartidaAleatoria(ObjPhoton* holder, std::string idioma) {
    if (!holder || !holder->lbl) return;
    const int numero = preparacion.numero();
    auto lp = std::make_unique<ListenerPartidas>();
    // Each callback acts for its own search only.
    auto deEsta = [this, numero]() { return preparacion.deEsta(numero); };
    lp->onGameStart = [this, deEsta](const std::string& nombre, int idUsuario) {
        eng::log("empezar partida aleatoria");
        if (!deEsta()) {
            // A room reached after its search ended: leave it, opening nothing.
            busqueda_.salirYBuscar = false;
            if (LoadBalancingListener* s = sesion()) s->abandonRoom();
            return;
        }
        onGameStartEscalera(nombre, idUsuario);
    };
    lp->onNoRandom = [this, deEsta]() {
        eng::log("no ramdom aleatoria");
        if (deEsta() && preparacion.fase() == Fase::ESPERANDO) crearSalaPropia();
    };
    lp->onEsperando = [this, deEsta]() {
        eng::log("Esperando aleatoria...");
        if (deEsta() && preparacion.fase() == Fase::ESPERANDO) return onEsperandoEscalera();
        // A room made for a search that has ended (cancelled while it was being made) or
        // whose set-up is under way: nobody must find this player in it.
        busqueda_.salirYBuscar = false;
        PreparacionDuelo::dejarSalaPropia(sesion());
    };
    lp->onEventoRehusado = [this, deEsta](std::uint8_t codigo) {
        if (deEsta()) onEventoRehusado(codigo);
    };
    eng::log("busqueda %d en %s", numero, idioma.c_str());
    holder->lbl->ponerListenerPartidas(this, std::move(lp));
}

void PantallaPartida::crearSalaPropia() {
    LoadBalancingListener* lbl = sesion();
    if (!lbl) return;
    preparacion.ponerRol(Rol::DUENO);
    lbl->createRoom(nombrePropio().c_str(), true, false, busqueda_.idioma, idPropio(), datosPartidaLive->contrarios);
    armarAutomata();
}

void PantallaPartida::onEsperandoEscalera() {
    const LoadBalancingListener* lbl = sesion();
    if (lbl && lbl->getClient()->inRoom()) return;
    // The own room could not be made: nothing will come to this search.
    eng::log("sala propia no creada: fin de la busqueda");
    terminarBusqueda();
    quitarPopup333();
    mostrarAlerta("error_conexion_appwrap", "alerta_error_generico.png", "");
    conectarPhoton();
}

void PantallaPartida::armarAutomata() {
    stopAllActionsByTag(TAG_AUTOMATA);
    float segundos = 0;
    if (Constantes::PRUEBAS) {
        segundos = 5;
    } else if (Constantes::USAR_AUTOMATA) {
        segundos = static_cast<float>(eng::Random::draw(eng::Random::Stream::Game) % 10 + Constantes::TIEMPO_AUTOMATA);
    } else {
        return;
    }
    const int numero = preparacion.numero();
    eng::Action* a = eng::Sequence::create(eng::DelayTime::create(segundos), eng::CallFunc::create([this, numero]() {
                                               if (preparacion.deEsta(numero)) empezarAutomata();
                                           }));
    a->setTag(TAG_AUTOMATA);
    runAction(a);
}

void PantallaPartida::empezarAutomata() {
    // One set-up per search: a rival's event 1 may have taken it in the same frame.
    if (preparacion.fase() != Fase::ESPERANDO) return;
    busqueda_.salirYBuscar = false;
    eng::log("nadie viene: partida contra el automata");
    crearPartidaAuto();
}

void PantallaPartida::onCancelPartidaTR() {
    eng::log("PantallaPartida::onCancelPartidaTR");
    terminarBusqueda();
    noCrearSala = true;
    if (LoadBalancingListener* lbl = sesion()) {
        if (lbl->getClient()->inRoom()) {
            lbl->getClient()->joinedRoom().setIsOpen(false);
            lbl->getClient()->joinedRoom().setIsVisible(false);
        }
        mostrarCargando();
        lbl->abandonRoom();
    }
    stopAllActionsByTag(TAG_AUTOMATA);
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR);
}

void PantallaPartida::terminarBusqueda() {
    preparacion.terminar();
    busqueda_.salirYBuscar = false;
    stopAllActionsByTag(TAG_AUTOMATA);
}

void PantallaPartida::seguirBuscando(const char* motivo) {
    eng::log("seguimos buscando: %s", motivo);
    LoadBalancingListener* lbl = sesion();
    stopAllActionsByTag(TAG_AUTOMATA);
    // A new number: whatever the dropped set-up still has on its way does nothing.
    busqueda_ = nuevaBusqueda(busqueda_.idioma);
    preparacion.empezar(Rol::INVITADO);
    listenersPartidaAleatoria(ObjPhoton::getInstance(), busqueda_.idioma);
    if (!lbl) return;
    busqueda_.salirYBuscar = true;
    if (lbl->getClient()->inRoom()) {
        lbl->getClient()->joinedRoom().setIsOpen(false);
        lbl->getClient()->joinedRoom().setIsVisible(false);
    }
    lbl->abandonRoom();
}

// ------------------------------------------------------------------ leaving rooms

void PantallaPartida::onAbandonadoYoEscalera() {
    ocultarCargando();
    eng::log("PantallaPartida::onAbandonadoYo");
    const bool buscar = preparacion.activa() && busqueda_.salirYBuscar && !noCrearSala;
    busqueda_.salirYBuscar = false;
    noCrearSala = false;
    if (buscar) crearSalaPropia();
}

void PantallaPartida::onAbandonadoEscalera() {
    eng::log("PantallaPartida::onAbandonado");
    if (!preparacion.activa()) return;
    if (preparacion.esDueno()) {
        // The joiner left this player's room: it opens for the next one, and a set-up
        // with him is dropped while the room waits (with the bot timer again).
        if (LoadBalancingListener* lbl = sesion(); lbl && lbl->getClient()->inRoom()) {
            lbl->getClient()->joinedRoom().setIsOpen(true);
            lbl->getClient()->joinedRoom().setIsVisible(true);
        }
        if (preparacion.fase() == Fase::PIDIENDO) {
            eng::log("el contrario se fue durante la preparacion");
            preparacion.esperarOtro();
            listenersPartidaAleatoria(ObjPhoton::getInstance(), busqueda_.idioma);
            armarAutomata();
        }
        return;
    }
    // The owner left the room this player joined: search on in a room of its own.
    seguirBuscando("el creador de la sala se fue");
}

void PantallaPartida::onEventoRehusado(std::uint8_t codigo) {
    eng::log("evento de preparacion %d rehusado", codigo);
    seguirBuscando("evento de preparacion rehusado");
}

// ------------------------------------------------------------------ the joiner

void PantallaPartida::onGameStartEscalera(const std::string& nombre, int idUsuario) {
    LoadBalancingListener* lbl = sesion();
    if (!lbl || !Preparacion::admitir(preparacion.fase() == Fase::ESPERANDO, "sala encontrada")) return;
    eng::log("rival %s creador %d", nombre.c_str(), idUsuario);
    auto& sala = lbl->getClient()->joinedRoom();
    auto excluir = [&](const char* motivo) {
        eng::log("%s", motivo);
        sala.setIsOpen(true);
        sala.setIsVisible(true);
        busqueda_.salirYBuscar = true;
        lbl->abandonRoom();
    };
    if (const std::string* c = sala.customProperties().getText("contrarios")) {
        eng::log("hay contrarios");
        for (int id : Utilidades::stringToVectorInt(*c, ',')) {
            eng::log("id contrario %d", id);
            if (id == idPropio()) return excluir("EN ESTA PARTIDA YA JE JUGADO");
        }
    }
    for (int id : Utilidades::stringToVectorInt(datosPartidaLive->contrarios, ',')) {
        eng::log("id contrario %d", id);
        if (id == idUsuario) return excluir("CONTRA ESTE CONTRARIO YA JE JUGADO");
    }
    preparacion.unido();
    lbl->mandarUnido(idPropio(), nombrePropio(), BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB));
}

void PantallaPartida::onEmpezarEscalera(const std::string& json, int idPartida) {
    eng::log("me llega empezar %d", idPartida);
    if (!Preparacion::admitir(preparacion.tomaEmpezar(), "evento 2")) return;
    // A ladder duel, whatever the owner wrote.
    PartidaLive* p = PreparacionDuelo::partidaDelInicio(json, idPartida, true);
    p->numGanados = datosPartidaLive->numGanados;
    const int idContrario = p->getInt("idUsuario");
    const std::string nombre = EventosPartida::limpiarNombre(p->getNombre());
    abrirTablero(p, idContrario, nombre);
}

// ------------------------------------------------------------------ the owner

void PantallaPartida::onUnidoEscalera(int idUsuario, const std::string& nombre, const std::string& idFb) {
    eng::log("me llega unido %d %s %s", idUsuario, nombre.c_str(), idFb.c_str());
    if (!Preparacion::admitir(preparacion.tomaUnido(), "evento 1")) return;
    stopAllActionsByTag(TAG_AUTOMATA);
    preparacion.pedir();
    busqueda_.idContrario = idUsuario;
    busqueda_.nombreContrario = nombre;
    crearPartida(idUsuario, nombre.c_str(), idFb.c_str(), ObjPhoton::getInstance());
}

void PantallaPartida::crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* holder) {
    if (preparacion.fase() != Fase::PIDIENDO || !holder || !holder->lbl) return;
    // The language of the search, the one its rooms were looked for and made in.
    const std::string cuerpo = PreparacionDuelo::peticion(idUsuario, nombre, idFB, busqueda_.idioma);
    holder->lbl->addContrario(idUsuario, false);
    // An answer for a set-up that has ended (cancelled, its rival gone) opens nothing.
    HacerPeticion::peticion(cuerpo, preparacion.respuestaDe(this, &PantallaPartida::recibirPreguntas));
}

void PantallaPartida::recibirPreguntas(eng::HttpClient*, eng::HttpResponse* response) {
    auto* p = new PartidaLive();
    try {
        Utilidades::recibirDatos(response, p, true);
    } catch (const MensajeError& e) {
        const std::string mensaje = p->getMensaje();
        p->release();
        if (HacerPeticion::reenviar(response, HacerPeticion::Familia::GUARDADA_10,
                                    preparacion.respuestaDe(this, &PantallaPartida::recibirPreguntas)))
            return;
        eng::log("preparacion fallida: %s", e.texto().c_str());
        mostrarAlerta(mensaje.empty() ? e.texto() : mensaje, "pop_ventana.png", "");
        // The joiner waits for a start that cannot come: both search on.
        seguirBuscando("preparacion fallida");
        return;
    }
    LoadBalancingListener* lbl = sesion();
    if (!PreparacionDuelo::salaConDos(lbl)) {
        p->release();
        seguirBuscando("el contrario ya no esta en la sala");
        return;
    }
    // Ladder searches are random duels.
    eng::log("Tipo partida %d", 1);
    PreparacionDuelo::completarYEmpezar(*p, true, datosPartidaLive->numGanados, *lbl);
    // The opponent is the one who joined, as his event 1 gave him.
    abrirTablero(p, busqueda_.idContrario, busqueda_.nombreContrario);
}

// ------------------------------------------------------------------ the board

void PantallaPartida::abrirTablero(PartidaLive* p, int idContrario, const std::string& nombre) {
    // Both sides write the duel's lists from their own ladder: whatever lists came with
    // the record (the server's answer, the other player's copy) are not this ladder's.
    const PartidaLive* e = datosPartidaLive;
    p->contrarios = conEntrada(e->contrarios, std::to_string(idContrario));
    eng::log("CONTRARIO %d-%s lista %s", idContrario, e->contrarios.c_str(), p->contrarios.c_str());
    p->tachados = conEntrada(e->tachados, std::to_string(tachado));
    eng::log("TACHADO %d-%s lista %s", tachado, e->tachados.c_str(), p->tachados.c_str());
    p->nombres = conEntrada(e->nombres, nombre);
    eng::log("NOMBRES %s lista %s", nombre.c_str(), p->nombres.c_str());
    p->puntos_tachados = e->puntos_tachados;
    // The search is over: its room-leaves and late answers do nothing more.
    busqueda_.salirYBuscar = false;
    stopAllActionsByTag(TAG_AUTOMATA);
    if (!preparacion.abrir()) {
        p->release();
        return;
    }
    irA(Pantallas::tablero(p));
}
