#pragma once
// A duel board on the answer board's rules and the fixture that opens it.
//
// TableroDuelo is a board of one device, as the bot duel's is: the player against the
// built-in bot, the whole rules on this device. With `tiempoReal` it is a live board of
// the other device's events instead (its opponent's results, from event 4, are recorded
// in `movimientos`). The bot can be held (`automataQuieto`: its turn comes and it does
// nothing, so a test plays the opponent's results itself) or given a scripted source of
// draws (usarSorteos). With `empezar` it opens as the bot board does: "alerta_preparado.png"
// for 3 s, the first question after 3.1 s.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "juego_fixture.h"
#include "match/PantallaTableroBase.h"
#include "support/board_kit.h"

class TableroDuelo : public PantallaTableroBase {
public:
    struct Opciones {
        bool tiempoReal = false;
        bool automataQuieto = false;
        bool empezar = false;
    };

    static TableroDuelo* create(PartidaLive* partida, Opciones o) {
        auto* t = new TableroDuelo();
        t->datosPartidaLive = partida;
        t->tiempoReal = o.tiempoReal;
        t->opciones_ = o;
        return Alertas::crearPantalla(t);
    }

    bool init() override {
        if (!PantallaTableroBase::init()) return false;
        contrarioDesconectado = false;
        ponerDatosPartida();
        if (opciones_.empezar) {
            mostrarAlertaPresentador("alerta_preparado.png", "", false, 3.0f);
            programar(3.1f, [this]() { ponerPregunta(); });
        }
        return true;
    }

    void bajarTiempo(float dt) override { pasoDelReloj(dt, "PantallaTablero::bajarTiempo"); }
    void onSalir() override {}
    void gestionarMovimiento(bool acertado, bool cambioTurno) override {
        movimientos.push_back(std::string(acertado ? "1" : "0") + (cambioTurno ? "1" : "0"));
    }
    void ponerRespuestaAuto() override {
        if (opciones_.automataQuieto) {
            ++turnosAutomata;
            return;
        }
        PantallaTableroBase::ponerRespuestaAuto();
    }

    // The bot's draws from this script, in order (a draw past its end is 0 and counted).
    void usarSorteos(std::vector<std::uint32_t> tiradas) {
        guion_.assign(tiradas.begin(), tiradas.end());
        automata = Automata([this]() {
            if (guion_.empty()) {
                ++sorteosDeMas;
                return std::uint32_t{0};
            }
            const std::uint32_t r = guion_.front();
            guion_.pop_front();
            return r;
        });
    }
    std::size_t sorteosPendientes() const { return guion_.size(); }

    std::vector<std::string> movimientos;
    int turnosAutomata = 0;
    int sorteosDeMas = 0;

private:
    Opciones opciones_;
    std::deque<std::uint32_t> guion_;
};

class TableroTest : public JuegoTest, public BoardKit {
protected:
    struct Q {
        std::string pregunta, respuesta, media;
    };
    static constexpr const char* kPreguntas = "dame_pregunta";

    TableroTest() : BoardKit(static_cast<JuegoTest&>(*this)) {}

    void SetUp() override {
        JuegoTest::SetUp();
        app = &delegado;
        server->on(kPreguntas, lote({{"rio de francia", "sena", "s__a"}, {"rio de italia", "po", "p_"}}));
    }

    // A ladder duel against the bot (opponent 42 "rival"), the player to move.
    static PartidaLive* partida(const std::vector<Q>& preguntas, int vidas1 = 3, int vidas2 = 3) {
        PartidaLive* p = duelo(true, vidas1, vidas2);
        p->quitar("preguntas");
        p->setInt("peticion", 0);
        p->setRonda(0);
        for (const Q& q : preguntas) p->addPreguntas(q.pregunta.c_str(), q.respuesta.c_str(), q.media.c_str());
        return p;
    }

    // The game server's answer to "dame_pregunta" with these questions.
    static std::string lote(const std::vector<Q>& preguntas) {
        PartidaLive p;
        p.setString("correcto", "true");
        p.setInt("idPartida", kIdPartida);
        for (const Q& q : preguntas) p.addPreguntas(q.pregunta.c_str(), q.respuesta.c_str(), q.media.c_str());
        return BaseBean::escribir(p.documento);
    }

    TableroDuelo* abrirTablero(PartidaLive* p, TableroDuelo::Opciones o = {}) {
        board_ = TableroDuelo::create(p, o);
        EXPECT_NE(board_, nullptr);
        eng::Director& d = eng::Director::instance();
        if (d.getRunningScene())
            d.replaceScene(Alertas::escenaCon(board_));
        else
            d.runWithScene(Alertas::escenaCon(board_));
        frame();
        return board_;
    }
    static TableroDuelo::Opciones automataQuieto() {
        TableroDuelo::Opciones o;
        o.automataQuieto = true;
        return o;
    }
    // Opens the board (by default with the bot held) and puts the first question.
    TableroDuelo* abrirYEmpezar(PartidaLive* p, TableroDuelo::Opciones o = automataQuieto()) {
        abrirTablero(p, o);
        board_->ponerPregunta();
        frame();
        return board_;
    }

    // The presenters shown since the log was last cleared, in order.
    std::vector<std::string> presentadores() const {
        std::vector<std::string> out;
        const std::string marca = "mostrarAlertaPresentador";
        for (const std::string& l : logLines()) {
            if (l.find(marca) == std::string::npos) continue;
            const std::size_t fin = l.find_last_of(' ');
            out.push_back(l.substr(fin + 1));
        }
        return out;
    }

    // Away from the application for that many seconds, and back (the cheat hook runs 0.2 s
    // after the return when it was more than 5 s).
    void fuera(std::int64_t segundos) {
        goBackground();
        eng::Device::advanceUnixTime(segundos);
        goForeground();
    }

    AppDelegate delegado;
    TableroDuelo* board_ = nullptr;
};
