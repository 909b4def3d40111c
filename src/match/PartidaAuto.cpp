// A duel against the built-in bot: its identity, its question request and its record.
#include "match/PartidaAuto.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <vector>

#include "app/Pantallas.h"
#include "eng/device.h"
#include "eng/log.h"
#include "match/PantallaJuegoBase.h"
#include "model/Constantes.h"
#include "model/MensajeError.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "realtime/LoadBalancingListener.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"

namespace {

// The request's vidas1 and the record's vidas2 both come from here, so the two sides of a bot duel
// change together: 1 life each under PRUEBAS, 3 otherwise.
int vidasCompletas() { return Constantes::PRUEBAS ? 1 : 3; }

// A duel starts with at most three lives a player.
constexpr int VIDAS_MAXIMAS = 3;

}  // namespace

// Rows count from 0 and ids from 1: row 0 is id 1 and row 16 is id 17. The functions below pass
// rows around, while the ladder's lists hold ids, so the two must not be mixed.
const ContrarioAuto PartidaAuto::tablaContrariosAuto[NUM_CONTRARIOS] = {
    {1, "Chispa"}, {2, "Trueno"},  {3, "Lince"},   {4, "Cometa"}, {5, "Rayo"},   {6, "Pixel"},
    {7, "Bruma"},  {8, "Tornado"}, {9, "Neblina"}, {10, "Faro"},  {11, "Brasa"}, {12, "Sable"},
    {13, "Ciclon"}, {14, "Duende"}, {15, "Halcon"}, {16, "Nube"},  {17, "Zafiro"},
};

// Returns a row, not an id. It draws rows until one's id is missing from the list, so a bot
// already met can be drawn but is not returned while another is free.
int PartidaAuto::elegirContrario(const std::string& contrarios) {
    const std::vector<int> vistos = Utilidades::stringToVectorInt(contrarios, ',');
    for (int id : vistos) eng::log("id contrario %d", id);
    const auto visto = [&vistos](int fila) {
        return std::find(vistos.begin(), vistos.end(), tablaContrariosAuto[fila].idUsuario) != vistos.end();
    };
    // This must be known before the loop below: with all 17 ids in the list, no draw could ever
    // end it.
    const bool hayLibre = std::any_of(tablaContrariosAuto, tablaContrariosAuto + NUM_CONTRARIOS,
                                      [&vistos](const ContrarioAuto& c) {
                                          return std::find(vistos.begin(), vistos.end(), c.idUsuario) == vistos.end();
                                      });
    int fila = static_cast<int>(eng::Random::draw(eng::Random::Stream::Game) % NUM_CONTRARIOS);
    eng::log("Contrario %d contrarios %s", tablaContrariosAuto[fila].idUsuario, contrarios.c_str());
    if (!hayLibre) {
        eng::log("todos los contrarios auto ya jugados: se repite %d", tablaContrariosAuto[fila].idUsuario);
        return fila;
    }
    // With "15,2," rows 14 and 1 are taken: a draw of 14 gives id 15 and is repeated, while a draw
    // of 3 gives id 4 and is kept.
    while (visto(fila)) {
        eng::log("contrario ya jugado");
        eng::log("usuario %d", -1);
        fila = static_cast<int>(eng::Random::draw(eng::Random::Stream::Game) % NUM_CONTRARIOS);
    }
    eng::log("usuario %d", fila);
    return fila;
}

std::string PartidaAuto::peticionPreguntas(int fila) {
    const ContrarioAuto& bot = tablaContrariosAuto[fila];
    Usuario pide;
    // The opponent goes in idUsuario and the local player in idJugador2, the same layout
    // PreparacionDuelo::peticion uses for a human opponent.
    pide.setInt("idJugador2", BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    pide.setInt("idUsuario", bot.idUsuario);
    pide.setNombre(bot.nombre);
    pide.setString("idioma", BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    pide.setString("accion", Constantes::ACCION_PREGUNTAS);
    pide.setInt("peticion", 0);
    pide.setVidas1(vidasCompletas());
    return pide.serialize();
}

bool PartidaAuto::puedeEmpezar(const PartidaLive& duelo, std::string* motivo) {
    const rapidjson::Value* vidas = duelo.miembro("vidas1");
    if (!vidas || !vidas->IsInt() || vidas->GetInt() < 1 || vidas->GetInt() > VIDAS_MAXIMAS) {
        *motivo = vidas ? "vidas1 no valido" : "sin vidas1";
        return false;
    }
    if (duelo.hayPreguntaJugable()) return true;
    *motivo = "ninguna pregunta jugable";
    return false;
}

// The record must already hold the server's answer, because the bot's id and name are read from it
// and not from the table.
void PartidaAuto::prepararDuelo(PartidaLive& duelo, const PartidaLive* escalera, int tachado) {
    // An empty record stands in for a missing ladder, so the code below needs no null checks. It
    // is a named local because the reference e may point to it until the end.
    const PartidaLive vacia;
    const PartidaLive& e = escalera ? *escalera : vacia;
    eng::log("Soy master");
    duelo.setBool("aleatoria", true);
    duelo.setString("idioma", BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    duelo.setMiTurno(1);
    duelo.setVidas2(vidasCompletas());
    duelo.setMaster(0);
    duelo.setString("idFB", "");
    duelo.setRonda(0);
    duelo.numGanados = e.numGanados;

    const int idBot = duelo.getInt("idUsuario");
    // Each entry ends in a comma, so the next can be appended directly: a ladder with "15,2," that
    // meets bot 7 becomes "15,2,7,". The tachados and nombres lists grow the same way, one entry
    // per duel.
    duelo.contrarios += e.contrarios + std::to_string(idBot) + ",";
    eng::log("CONTRARIO %d-%s lista %s", idBot, duelo.getNombre(), duelo.contrarios.c_str());
    duelo.tachados += e.tachados + std::to_string(tachado) + ",";
    eng::log("TACHADO %d-%s lista %s", tachado, duelo.getNombre(), duelo.tachados.c_str());
    duelo.nombres += e.nombres + duelo.getNombre() + ",";
    eng::log("NOMBRES %s lista %s", duelo.getNombre(), duelo.nombres.c_str());
    duelo.puntos_tachados = e.puntos_tachados;
}

// ------------------------------------------------------------------ the screen's part

void PantallaJuegoBase::crearPartidaAuto() {
    // One set-up an attempt: the bot duel takes it, or finds it taken.
    if (!Preparacion::admitir(preparacion.pedirAutomata(), "partida contra el automata")) return;
    // The ladder's own leave handler must not open another search room for this.
    noCrearSala = true;
    if (LoadBalancingListener* lbl = sesion()) lbl->abandonRoom();
    Utilidades::trackGoogleAnalytics("PARTIDA AUTO");
    eng::log("empezamos partida auto");

    const int fila = PartidaAuto::elegirContrario(datosPartidaLive ? datosPartidaLive->contrarios : std::string());
    const std::string cuerpo = PartidaAuto::peticionPreguntas(fila);
    BDLocal::setStringForKey(BDLocal::HAY_PETICION, cuerpo);
    HacerPeticion::peticion(cuerpo, preparacion.respuestaDe(this, &PantallaJuegoBase::recibirPreguntasAuto));
}

void PantallaJuegoBase::recibirPreguntasAuto(eng::HttpClient*, eng::HttpResponse* response) {
    // Only the answer of the set-up still under way reaches here (respuestaDe).
    auto* duelo = new PartidaLive();
    std::string fallo;
    try {
        Utilidades::recibirDatos(response, duelo, true);
        // An answer that cannot start a duel is a failed one.
        if (!PartidaAuto::puedeEmpezar(*duelo, &fallo)) eng::log("recibirPreguntasAuto: %s", fallo.c_str());
    } catch (const MensajeError& e) {
        fallo = e.texto();
    }
    if (!fallo.empty()) {
        // The half-built record goes; the alert shows the server's own message.
        const std::string mensaje = duelo->getMensaje();
        duelo->release();
        if (HacerPeticion::reenviar(response, HacerPeticion::Familia::GUARDADA_10,
                                    preparacion.respuestaDe(this, &PantallaJuegoBase::recibirPreguntasAuto))) {
            return;
        }
        eng::log("recibirPreguntasAuto: %s", fallo.c_str());
        preparacion.terminar();
        mostrarAlerta(mensaje, "", "");
        return;
    }
    PartidaAuto::prepararDuelo(*duelo, datosPartidaLive, tachado);
    if (haSeguido_ || !preparacion.abrir()) {
        // A second answer for a duel already opened.
        duelo->release();
        return;
    }
    haSeguido_ = true;
    irA(Pantallas::tableroAuto(duelo));
}
