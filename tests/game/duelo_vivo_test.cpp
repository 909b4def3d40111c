// The live duel board against the other device, played by the Rival over the realtime
// service: each device decides its own player's results and tells the other with event
// 4; the bot takes a deserted ladder duel over; the end of a ladder duel and of a friend
// duel; the back key before and after the end.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "eng/device.h"
#include "juego_fixture.h"
#include "match/PantallaTablero.h"
#include "platform/realtime/value.h"
#include "support/board_kit.h"

namespace rt = platform::rt;

namespace {

const char* const kRespuestas[] = {"uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez"};

}  // namespace

class DueloVivoTest : public JuegoTest, public BoardKit {
protected:
    DueloVivoTest() : BoardKit(static_cast<JuegoTest&>(*this)) {}

    void SetUp() override {
        JuegoTest::SetUp();
        app = &delegado;
    }

    // A duel of ten questions with the rival in the room; the player moves first.
    PantallaTablero* abrirDuelo(bool aleatoria, int vidas1 = 3, int vidas2 = 3, int miTurno = 1) {
        enSalaConRival(aleatoria);
        PartidaLive* p = duelo(aleatoria, vidas1, vidas2);
        p->quitar("preguntas");
        for (const char* r : kRespuestas)
            p->addPreguntas((std::string("pregunta ") + r).c_str(), r, std::string(std::strlen(r), '_').c_str());
        p->setMiTurno(miTurno);
        p->setInt("peticion", 0);
        t = PantallaTablero::create(p);
        EXPECT_NE(t, nullptr);
        eng::Director::instance().runWithScene(Alertas::escenaCon(t));
        frame();
        advance(3.2);  // "alerta_preparado.png", then the first question
        return t;
    }

    // The results the rival heard (event 4), as "1" right and "0" missed, then forgotten.
    std::string oidos4() {
        std::string s;
        for (const auto& c : elRival().oidos(Rival::MOVIMIENTO)) {
            const rt::Table* tabla = c.payload.asTable();
            const bool* acertado = tabla ? tabla->getBool(rt::Key(8)) : nullptr;
            s += acertado ? (*acertado ? "1" : "0") : "?";
        }
        elRival().olvidar();
        return s;
    }

    struct Estado {
        int ronda, miTurno;
        bool rebote;
        int vidas1, vidas2;
    };
    void verEstado(const Estado& e) {
        PartidaLive* p = t->datosPartidaLive;
        EXPECT_EQ(p->getRonda(), e.ronda) << "ronda";
        EXPECT_EQ(p->getMiTurno(), e.miTurno) << "turn";
        EXPECT_EQ(t->rebote, e.rebote) << "rebound";
        EXPECT_EQ(p->getVidas1(), e.vidas1) << "own lives";
        EXPECT_EQ(p->getVidas2(), e.vidas2) << "opponent's lives";
    }
    std::string respuestaEnTablero() const { return t->respuesta; }

    AppDelegate delegado;
    PantallaTablero* t = nullptr;
};

TEST_F(DueloVivoTest, BothDevicesPlayOneDuelByTheSameRules) {
    struct Paso {
        const char* nombre;
        std::function<void()> jugar;
        const char* oido;  // what the rival hears from the game
        const char* presentador;
        Estado despues;
    } pasos[] = {
        {"own first try right", [this] { tapKeys(respuestaEnTablero()); }, "1",
         "alerta_acierto.png", {1, 0, false, 3, 2}},
        {"opponent's first try missed", [this] { elRival().movimiento(false); }, "",
         "alerta_acierto_rebote.png", {1, 1, true, 3, 2}},
        {"own rebound right", [this] { tapKeys(respuestaEnTablero()); }, "1",
         "alerta_ganar_rebote.png", {2, 0, false, 3, 1}},
        {"opponent's first try right", [this] { elRival().movimiento(true); }, "",
         "alerta_acierto_contrario.png", {3, 1, false, 3, 1}},
        {"own first try missed", [this] { tapPass(); }, "0", "alerta_fallo_rebote.png",
         {3, 0, true, 3, 1}},
        {"opponent's rebound right", [this] { elRival().movimiento(true); }, "",
         "alerta_perder_vida.png", {4, 1, false, 2, 1}},
        {"own time-out", [this] { advance(30.0); }, "0", "alerta_fallo_rebote.png",
         {4, 0, true, 2, 1}},
        {"opponent's rebound missed", [this] { elRival().movimiento(false); }, "",
         "alerta_nadie_acierta.png", {5, 1, false, 2, 1}},
        {"own first try right again", [this] { tapKeys(respuestaEnTablero()); }, "1",
         "alerta_acierto.png", {6, 0, false, 2, 1}},
        {"away during the opponent's try: the rebound is forfeited",
         [this] {
             goBackground();
             eng::Device::setUnixTime(testkit::kStartUnixTime + 60);
             goForeground();
             advance(0.3);
             elRival().movimiento(false);
             advance(0.3);
             EXPECT_EQ(popup().image(), "alerta_trampas.png");
             advance(3.1);
         },
         "0", "alerta_nadie_acierta.png", {7, 0, false, 2, 1}},
        {"opponent's first try missed", [this] { elRival().movimiento(false); }, "",
         "alerta_acierto_rebote.png", {7, 1, true, 2, 1}},
        {"own rebound right decides the duel", [this] { tapKeys(respuestaEnTablero()); }, "1",
         "alerta_ganar_partida.png", {8, 0, true, 2, 0}},
    };
    abrirDuelo(true, 3, 2);
    ASSERT_EQ(question(), "pregunta uno");
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.jugar();
        advance(0.1);
        EXPECT_EQ(oidos4(), p.oido);
        EXPECT_EQ(popup().image(), p.presentador);
        verEstado(p.despues);
        advance(3.1);
    }
    EXPECT_EQ(t->datosPartidaLive->getGanador(), kMiId);
}
