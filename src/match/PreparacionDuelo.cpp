#include "match/PreparacionDuelo.h"

#include "eng/log.h"
#include "model/Constantes.h"
#include "model/MensajeError.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "platform/realtime/client.h"
#include "realtime/LoadBalancingListener.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"

int PreparacionDuelo::vidasIniciales() { return Constantes::PRUEBAS ? 1 : 3; }

std::string PreparacionDuelo::peticion(int idUsuario, const char* nombre, const char* idFB,
                                       const std::string& idioma) {
    Usuario pide;
    pide.setInt("idUsuario", idUsuario);
    pide.setInt("idJugador2", BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    pide.setString("nombre", nombre ? nombre : "");
    pide.setString("idFB", idFB ? idFB : "");
    pide.setInt("peticion", 0);
    pide.setInt("vidas1", vidasIniciales());
    pide.setString("idioma", idioma);
    pide.setString("accion", Constantes::ACCION_PREGUNTAS);
    const std::string cuerpo = pide.serialize();
    BDLocal::setStringForKey(BDLocal::HAY_PETICION, cuerpo);
    return cuerpo;
}

PreparacionDuelo::Preguntas PreparacionDuelo::leerPreguntas(eng::HttpResponse* respuesta,
                                                           const HacerPeticion::Manejador& manejador) {
    Preguntas leidas;
    auto* partida = new PartidaLive();
    try {
        if (Utilidades::recibirDatos(respuesta, partida, false)) {
            leidas.partida = partida;
            return leidas;
        }
        leidas.mensaje = partida->getMensaje();
    } catch (const MensajeError& e) {
        // A failed exchange, an empty answer or one past the size limit.
        leidas.mensaje = e.texto();
    }
    partida->release();
    leidas.reenviada = HacerPeticion::reenviar(respuesta, HacerPeticion::Familia::GUARDADA_10, manejador);
    return leidas;
}

PartidaLive* PreparacionDuelo::partidaDelInicio(const std::string& json, int idPartida, bool aleatoria) {
    eng::log("Soy segundo JSON = %s", Utilidades::textoSinSecretos(json).c_str());
    auto* partida = new PartidaLive();
    partida->deserialize(json.c_str());
    partida->setMiTurno(0);
    partida->setInt("idPartida", idPartida);
    partida->setBool("aleatoria", aleatoria);
    partida->setVidas1(vidasIniciales());
    partida->setVidas2(vidasIniciales());
    return partida;
}

bool PreparacionDuelo::salaConDos(LoadBalancingListener* lbl) {
    return lbl && lbl->getClient() && lbl->getClient()->inRoom() && lbl->getClient()->joinedRoom().playerCount() == 2;
}

void PreparacionDuelo::dejarSalaPropia(LoadBalancingListener* lbl) {
    if (!lbl || !lbl->getClient() || !lbl->getClient()->inRoom()) return;
    eng::log("sala de una preparacion terminada: se deja");
    lbl->getClient()->joinedRoom().setIsOpen(false);
    lbl->getClient()->joinedRoom().setIsVisible(false);
    lbl->abandonRoom();
}

// ------------------------------------------------------------------ one attempt

void Preparacion::empezar(Rol rol) {
    ++numero_;
    rol_ = rol;
    fase_ = Fase::ESPERANDO;
}

bool Preparacion::unido() {
    if (fase_ != Fase::ESPERANDO || rol_ != Rol::INVITADO) return false;
    fase_ = Fase::UNIDO;
    return true;
}

bool Preparacion::pedir() {
    if (!tomaUnido()) return false;
    fase_ = Fase::PIDIENDO;
    return true;
}

bool Preparacion::pedirAutomata() {
    if (fase_ == Fase::NINGUNA) empezar(Rol::DUENO);
    if (fase_ != Fase::ESPERANDO) return false;
    rol_ = Rol::DUENO;
    fase_ = Fase::PIDIENDO;
    return true;
}

void Preparacion::esperarOtro() {
    if (!activa()) return;
    empezar(Rol::DUENO);
}

bool Preparacion::abrir() {
    if (!(tomaEmpezar() || (fase_ == Fase::PIDIENDO && rol_ == Rol::DUENO))) return false;
    fase_ = Fase::ABIERTA;
    return true;
}

void PreparacionDuelo::completarYEmpezar(PartidaLive& partida, bool aleatoria, int numGanados,
                                         LoadBalancingListener& lbl) {
    partida.setRonda(0);
    partida.setVidas2(vidasIniciales());
    partida.setPeticion(0);
    partida.setBool("aleatoria", aleatoria);
    Utilidades::trackGoogleAnalytics(aleatoria ? "PARTIDA REAL ALEATORIA" : "PARTIDA REAL AMIGO");
    partida.numGanados = numGanados;

    // The copy is made through the serialized text once the round, lives and duel type are set, so
    // it carries them too. Only what differs for the joiner is then replaced: the opponent it sees
    // is this player, and its vidas2 is the owner's vidas1.
    PartidaLive copia;
    copia.deserialize(partida.serialize().c_str());
    copia.setNombre(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO).c_str());
    copia.setInt("idUsuario", BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    copia.setVidas1(vidasIniciales());
    copia.setVidas2(partida.getVidas1());
    copia.setMaster(0);
    lbl.mandarEmpezar(copia.serialize(), partida.getIdPartida());

    partida.setMaster(1);
    partida.setMiTurno(1);
}
