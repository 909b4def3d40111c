#pragma once
// The ladder: ten trapdoor markers, each hiding one opponent, and ten prize panels. A tap
// on a marker looks for the next opponent; between duels the screen shows who has been
// beaten, the prize won for each and the points total; after a decided duel it shows the
// result (the win and its prize counted into the total, the elimination, the ten wins).
//
// One class in three files:
//   PantallaPartida.cpp        opening, layout, the played list and its repair, the start
//                              animation, the help, the ladder's buttons and back key
//   EmparejamientoPartida.cpp  the realtime handlers, the connection step, the search
//                              (join a random room or open one with the bot timer), the
//                              exclusion of opponents already met, the duel set-up
//   ResultadosPartida.cpp      the win animation and count-up, the elimination and
//                              ten-wins screens, their buttons, sharing, the full-screen ad
//
// The saved ladder (BD_LOCAL_PARTIDA_10) holds the ladder's JSON without its questions
// after a won duel and "" once the ladder has ended or is deleted.
//
// One search at a time. A marker tap starts a search (`Busqueda`, and an attempt of the
// screen's `preparacion`): its marker and question language are fixed then, and each
// attempt has a number of its own, so that a set-up answer, a room or a room-leave of a
// search that has ended (cancelled, refused, its rival gone) does nothing; a room made for
// an ended search is left at once. A room is opened after a leave only when the leave was the search's own
// (an opponent already met); the ladder's other leaves (the connection step) open none.
// Only one set-up runs per search: the first of event 1 and the bot timer takes it.
#include <cstdint>
#include <string>
#include <vector>

#include "match/PantallaJuegoBase.h"

namespace eng {
class Label;
class LayerColor;
class Sprite;
class Scene;
class Value;
}  // namespace eng

class PantallaPartida : public PantallaJuegoBase {
public:
    // --- layout ---
    static constexpr int NUM_TRAMPILLAS = 10;
    // Markers 1 to 10, by number - 1.
    static const float POS_TRAMPILLAS[NUM_TRAMPILLAS][2];
    static constexpr float X_PANEL_IZQ = 156, X_PANEL_DER = 325, Y_PANEL_INICIO = 850;
    // The row of each pair of prize panels (1, 500, 1000, 2000, 5000).
    static const float Y_FILAS[5];
    static constexpr int TAG_VOLVER = 100;
    static constexpr int TAG_BORRAR = 101;
    static constexpr int TAG_TUTO = 102;
    // Entries of a ladder list: never more than the markers.
    static constexpr std::size_t MAX_ENTRADAS = NUM_TRAMPILLAS;
    // The bot timer and the ladder's other timed steps of a search, as actions with this tag.
    static constexpr int TAG_AUTOMATA = 0x7110;

    // A scene with the ladder screen (the flag is not used); the screen takes the ladder over.
    static eng::Scene* createScene(PartidaLive* partida, bool = false);
    static PantallaPartida* create(PartidaLive* partida, bool = false);

    virtual bool init(PartidaLive* partida, bool);
    void ponerDatosPartida(bool);
    void purgarDatosPartida();
    void animacionInicio();
    void animacionTrampillas(bool primeraVez);
    void temporizadorTrampillas(float);
    // Prize index to points; marks its panel won. Any other index is left as it is.
    void ponerPuntos(int& indice);
    void quitarTuto(eng::Node*);

    // --- popup hooks ---
    void onCancel() override {}
    void onConfirmar() override;
    void onSalir() override {}
    void onCancelPartidaTR() override;
    void compartidoCorrecto(eng::Ref* nodo, const eng::Value& valor) override;
    void teclaAtras() override;

    // --- the board hooks do nothing here ---
    void gestionarMovimiento(bool, bool) override {}
    void empezarPalabra() override {}
    void llegaRevancha(bool) override {}
    void desconectado() override {}
    void reconectado() override {}

    // --- matchmaking (EmparejamientoPartida.cpp) ---
    void gestionPartidasReales();
    void conectarPhoton();
    void listenersPartidaAleatoria(ObjPhoton* holder, std::string idioma);
    void crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* holder) override;
    void recibirPreguntas(eng::HttpClient* client, eng::HttpResponse* response) override;

    // --- results (ResultadosPartida.cpp) ---
    void mostrarOponenteGanado(std::string nombre, int puntos, int = 0);
    void animacionEliminado(eng::LayerColor* capa, eng::Sprite* sprite);
    void iniciarSumarPuntos();
    void sumarPuntos(float);
    void mostrarEliminado();
    void ponerPublicidadCompleta(eng::Node*);
    void dejarPulsarPartida(eng::Node*);
    void resetearPubliCompleta(eng::Ref*, const eng::Value&);
    void publicidadNoCargada(eng::Ref*, const eng::Value&);
    // Whether a full-screen ad is due now.
    static bool publicidadDebida();

    // --- members ---
    eng::Size visibleSize;
    eng::Sprite* panelesPuntos[NUM_TRAMPILLAS] = {};
    eng::Sprite* trampillas[NUM_TRAMPILLAS] = {};
    eng::LayerColor* capaFin = nullptr;
    bool dejamosPulsarPartida = true;
    std::int32_t puntosPremio = -1;
    std::int32_t puntosTotal = 0;
    std::int32_t puntosContador = 0;
    eng::Label* lblPuntos = nullptr;
    eng::Sprite* btCompartir = nullptr;
    eng::Sprite* btNuevaPartida = nullptr;
    eng::Sprite* btSalir = nullptr;

    // The search of the last marker tap, besides its attempt (`preparacion`: whether it
    // is on, this player's part in its room, how far its set-up has got).
    struct Busqueda {
        std::string idioma;       // the question language, fixed at the tap
        bool salirYBuscar = false;  // the next leave of the room is the search's own
        int idContrario = 0;      // the joiner of the own room, from its event 1
        std::string nombreContrario;
    };
    const Busqueda& busqueda() const { return busqueda_; }

protected:
    PantallaPartida() = default;
    ~PantallaPartida() override;

private:
    // --- PantallaPartida.cpp ---
    void ponerTrampillas();
    void ponerJugadas(const std::vector<int>& tachados);
    void ponerListener(const std::vector<int>& jugadas);
    bool toqueBoton(eng::Touch* toque, eng::Event* evento, const std::vector<int>& jugadas);
    void irANuevaEscalera();
    bool perdida() const;
    // The ladder replaced by a new empty one in the given language.
    void nuevaEscalera();

    // --- EmparejamientoPartida.cpp ---
    bool toqueTrampilla(int n, const std::vector<int>& jugadas);
    void onUnidoEscalera(int idUsuario, const std::string& nombre, const std::string& idFb);
    void onEmpezarEscalera(const std::string& json, int idPartida);
    void onAbandonadoEscalera();
    void onAbandonadoYoEscalera();
    void onGameStartEscalera(const std::string& nombre, int idUsuario);
    void onEsperandoEscalera();
    void onEventoRehusado(std::uint8_t codigo);
    void crearSalaPropia();
    void armarAutomata();
    void empezarAutomata();
    // Ends the search's set-up on this side and goes on searching in a room of its own.
    void seguirBuscando(const char* motivo);
    // The search ends here: no set-up of it may open a board from now on.
    void terminarBusqueda();
    // The duel's lists from this ladder's own, with this opponent and marker; then the board.
    void abrirTablero(PartidaLive* duelo, int idContrario, const std::string& nombre);

    // --- ResultadosPartida.cpp ---
    void crearCapaFin();
    void crearBotonesFin(bool salirOculto);
    bool toqueBotonFin(eng::Touch* toque, eng::Event* evento);
    void finCuenta();
    void diezGanadas();
    void programarPublicidad(float retrasoAnuncio, float retrasoPulsar);
    void trasPublicidad(bool mostrada);

    Busqueda busqueda_;
};
