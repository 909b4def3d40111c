#include "match/PantallaJugarSolo.h"

#include <string>

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "eng/value.h"
#include "model/Constantes.h"
#include "model/DatosRanking.h"
#include "model/Estadis.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/MensajesJava.h"

namespace {

// Where the buttons and the two numbers come in from, and where they settle.
const eng::Vec2 kVolverFuera(-100, 50);
const eng::Vec2 kVolverDentro(60, 50);
const eng::Vec2 kCompartirFuera(600, 50);
const eng::Vec2 kCompartirDentro(420, 50);
constexpr float kYRecord = 525;
constexpr float kYUltimo = 425;
constexpr float kTiempoEntrar = 0.2f;

// A move in `segundos` with a back-out ease, after `retraso`.
eng::FiniteTimeAction* entrar(float retraso, const eng::Vec2& destino) {
    eng::FiniteTimeAction* mover = eng::EaseBackOut::create(eng::MoveTo::create(kTiempoEntrar, destino));
    // Without a delay the move is returned bare, so a zero or negative wait never reaches
    // DelayTime.
    if (retraso <= 0) return mover;
    return eng::Sequence::create(eng::DelayTime::create(retraso), mover);
}

// The stored body of a request that re-sends, kept as long as it runs; a newer request's
// body stays.
void guardarPeticion(const std::string& cuerpo) { BDLocal::setStringForKey(BDLocal::HAY_PETICION, cuerpo); }
void olvidarPeticion(const std::string& cuerpo) {
    // The whole body is compared: if pedirPartida has stored its own request while the report was
    // travelling, the texts differ and the newer one is left alone.
    if (BDLocal::getStringForKey(BDLocal::HAY_PETICION) == cuerpo) BDLocal::setStringForKey(BDLocal::HAY_PETICION, "");
}

}  // namespace

// The same number goes out as "vidas1" in the request and is written to vidas2 of the game that
// comes back, so both sides start level.
int PantallaJugarSolo::vidasIniciales() { return Constantes::PRUEBAS ? 1 : 3; }

bool PantallaJugarSolo::init() {
    if (!Alertas::init()) return false;
    visibleSize = eng::Director::instance().getVisibleSize();
    registrarTeclaAtras([] { return Pantallas::principal(); });

    // The button pointers are filled here, before either request below goes out, because the
    // answers run actions on them without a null check.
    ponerElementos(this, {
        Elemento::imagen("fondo_jugar_solo.jpg", 240, 400),
        Elemento::imagen("ico_volver.png", kVolverFuera.x, kVolverFuera.y)
            .boton([] { volverA(Pantallas::principal()); })
            .en(&btVolver),
        Elemento::imagen("bt_share.png", kCompartirFuera.x, kCompartirFuera.y)
            .boton([this] { compartir(); })
            .en(&btCompartir),
        Elemento::imagen("new_game_ico.png", 240, 165).escala(0).boton([this] { jugar(); }).en(&btJugar),
    });

    // Just one request is sent per opening, since the answer to a report is read as the results
    // too.
    if (BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP).empty())
        obtenerNumPregJugarSolo();
    else
        mandarPartidaTemp();
    return true;
}

// ------------------------------------------------------------------ the two results

void PantallaJugarSolo::mandarPartidaTemp() {
    const std::string guardada = BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP);
    PartidaLive partida;
    partida.deserialize(guardada.c_str());
    if (partida.parseFallido()) {
        // Nothing to report from an unreadable store: it goes, and the results come alone.
        eng::log("PantallaJugarSolo: partida sin informar ilegible, se descarta");
        // Cleared before asking for the results; otherwise each opening would stop at the same
        // unreadable text again.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, "");
        obtenerNumPregJugarSolo();
        return;
    }
    Estadis informe;
    informe.setInt("idUsuario", BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    informe.setPreguntasAcertadasSolo(partida.getNumAciertos());
    informe.setString("accion", Constantes::ACCION_MANDAR_ESTADIS);
    // Serialized once, so that the text stored, the text sent and the text compared in
    // olvidarPeticion are identical.
    const std::string cuerpo = informe.serialize();
    guardarPeticion(cuerpo);
    // No spinner: the screen is usable while the report travels. The stored game stays
    // until the server has taken it.
    HacerPeticion::peticion(cuerpo, HacerPeticion::Manejador(
                                        [this, guardada, cuerpo](eng::HttpClient*, eng::HttpResponse* r) {
                                            // The request body is forgotten whatever the answer
                                            // was; the game itself is cleared only inside
                                            // recibirResultados, after a good answer.
                                            olvidarPeticion(cuerpo);
                                            recibirResultados(r, guardada);
                                        },
                                        lifetime()));
}

void PantallaJugarSolo::obtenerNumPregJugarSolo() {
    DatosRanking pide;
    enviarPeticion(pide, Constantes::ACCION_OBTENER_ESTADIS, {this, &PantallaJugarSolo::recibirNumPregJugarSolo});
}

void PantallaJugarSolo::recibirNumPregJugarSolo(eng::HttpClient*, eng::HttpResponse* response) {
    recibirResultados(response, std::string());
}

void PantallaJugarSolo::recibirResultados(eng::HttpResponse* response, const std::string& informada) {
    DatosRanking datos;
    std::string error;
    // The failure path returns before the stored game is touched, and leaves resultadosMostrados_
    // false, so jugar keeps refusing.
    if (!recibirRespuesta(response, datos, error)) {
        // No re-send: the way back comes in and the message says why.
        entrarVolver(0.1f);
        mostrarAlerta(error, "", "");
        return;
    }
    // Only the very game that was reported is cleared: if the store has received another one while
    // the report travelled, the texts differ and that one waits for its own report.
    if (!informada.empty() && BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP) == informada) {
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, "");
    }
    mostrarResultados(datos);
}

void PantallaJugarSolo::mostrarResultados(const DatosRanking& datos) {
    // A second call would add another set of labels on top of the first and start the button
    // actions again.
    if (resultadosMostrados_) return;
    resultadosMostrados_ = true;
    eng::Label* record = nullptr;
    eng::Label* ultimo = nullptr;
    ponerElementos(this, {
        Elemento::texto("max_preguntas", 240, 580, 32).color(colores::blanco).sombra(),
        Elemento::literal(std::to_string(datos.getMaxPregJugSolo()), -100, kYRecord, 38)
            .color(colores::negro)
            .sombra()
            .en(&record),
        Elemento::texto("ultimo_resul", 240, 470, 32).color(colores::blanco).sombra(),
        Elemento::literal(std::to_string(datos.getUltimasPregJugSolo()), 600, kYUltimo, 38)
            .color(colores::blanco)
            .sombra()
            .en(&ultimo),
    });
    // The record slides in from x -100 and the last result from x 600; both stop at x 240, each on
    // its own row.
    if (record) record->runAction(entrar(0, eng::Vec2(240, kYRecord)));
    if (ultimo) ultimo->runAction(entrar(0, eng::Vec2(240, kYUltimo)));

    // The play button pops in, then pulses twice every two seconds for as long as it shows.
    btJugar->runAction(eng::Sequence::create(eng::DelayTime::create(0.4f), eng::ScaleTo::create(0.2f, 1.2f),
                                             eng::ScaleTo::create(0.1f, 1.0f)));
    // Each call builds new actions, because the sequence below needs two separate pulses. One
    // pulse takes 0.3 seconds and begins and ends at scale 1.0, so pulses can follow each other
    // without a jump.
    auto pulso = [] {
        return eng::Sequence::create(eng::DelayTime::create(0.1f), eng::ScaleTo::create(0.1f, 1.1f),
                                     eng::ScaleTo::create(0.1f, 1.0f));
    };
    // The 0.6 second delay and the pulse's own 0.1 second wait hold the first growth until 0.7,
    // when the pop-in above has ended (0.4 + 0.2 + 0.1). Both drive the same scale and must not
    // overlap.
    btJugar->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.6f),
        eng::RepeatForever::create(eng::Sequence::create(pulso(), pulso(), eng::DelayTime::create(1.5f)))));

    entrarVolver(0.2f);
    btCompartir->runAction(entrar(0.2f, kCompartirDentro));
}

void PantallaJugarSolo::entrarVolver(float retraso) {
    // A button that has already settled is left where it is.
    if (btVolver->getPosition() == kVolverDentro) return;
    // A move still under way is dropped first, so two entrances never drive the position together;
    // the new one starts from wherever the button stands.
    btVolver->stopAllActions();
    btVolver->runAction(entrar(retraso, kVolverDentro));
}

// ------------------------------------------------------------------ play

void PantallaJugarSolo::jugar() {
    if (!resultadosMostrados_ || tableroAbierto_) return;
    const std::string guardada = BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO);
    if (guardada.empty()) {
        pedirPartida();
        return;
    }
    auto* partida = new PartidaLive();
    partida->deserialize(guardada.c_str());
    if (partida->parseFallido()) {
        eng::log("PantallaJugarSolo: partida guardada ilegible, se empieza otra");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, "");
        partida->release();
        pedirPartida();
        return;
    }
    // From now on the game waits as one not yet reported (the board saves it there after
    // each question): an end at any point before it is over is reported at the next
    // opening, and the game is never resumed a second time from this older point. Stored
    // there before it leaves the resume slot, so that no moment holds it nowhere.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, guardada);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, "");
    abrirTablero(partida);
}

void PantallaJugarSolo::pedirPartida() {
    Usuario pide;
    pide.setInt("idUsuario", BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    pide.setInt("vidas1", vidasIniciales());
    pide.setString("idioma", BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    pide.setInt("peticion", 0);
    pide.setString("accion", Constantes::ACCION_PREGUNTAS_SOLO);
    const std::string cuerpo = pide.serialize();
    // Stored before sending and kept through the re-sends; recibirPreguntas clears it on the final
    // outcome, good or bad.
    guardarPeticion(cuerpo);
    mostrarCargando();
    HacerPeticion::peticion(cuerpo, {this, &PantallaJugarSolo::recibirPreguntas});
}

void PantallaJugarSolo::recibirPreguntas(eng::HttpClient*, eng::HttpResponse* response) {
    // Each answer, including that of a re-send, fills a game of its own.
    auto* partida = new PartidaLive();
    std::string error;
    // The spinner stays up through the re-sends, so play stays refused until the last.
    if (!recibirRespuesta(response, *partida, error, false)) {
        partida->release();
        // When another attempt goes out, the method leaves with the spinner up and the stored body
        // in place; the steps below run only after the last attempt has failed.
        if (HacerPeticion::reenviar(response, HacerPeticion::Familia::GUARDADA_10,
                                    {this, &PantallaJugarSolo::recibirPreguntas})) {
            return;
        }
        eng::log("PantallaJugarSolo: sin partida (%s)", error.c_str());
        BDLocal::setStringForKey(BDLocal::HAY_PETICION, "");
        ocultarCargando();
        mostrarAlerta(error, "pop_ventana.png", "");
        return;
    }
    BDLocal::setStringForKey(BDLocal::HAY_PETICION, "");
    ocultarCargando();
    // The starting values are set on this side, over whatever the answer carried in these fields.
    partida->setInt("ronda", 0);
    partida->setVidas2(vidasIniciales());
    partida->setInt("master", 1);
    partida->setInt("miTurno", 1);
    partida->setNumAciertos(0);
    abrirTablero(partida);
}

// Takes over the caller's reference in both cases: a game that comes too late is released, the
// other goes on to the board.
void PantallaJugarSolo::abrirTablero(PartidaLive* partida) {
    if (tableroAbierto_) {
        partida->release();
        return;
    }
    // Set before the screen change starts, so a tap made during the transition is already refused
    // by jugar.
    tableroAbierto_ = true;
    irA(Pantallas::tableroSolo(partida));
}

// ------------------------------------------------------------------ share

void PantallaJugarSolo::compartir() {
    // Without a stored id the tap only starts the login; no capture is taken on this path.
    if (BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB).empty()) {
        fbAmigos = false;
        loginFB();
        return;
    }
    // This screen's capture carries no header.
    quitarBanner();
    capturarPantalla(MensajesJava::FICHERO_CAPTURA);
}

void PantallaJugarSolo::compartidoCorrecto(eng::Ref* nodo, const eng::Value& valor) {
    // A null value leaves the banner as it is, while the base handler runs in either case.
    if (!valor.isNull()) ponerBanner();
    Alertas::compartidoCorrecto(nodo, valor);
}
