// The built-in bot on the board: its delays, passes, typos, deletions and retyping from a
// scripted source of draws; a miss that cancels what it still had to type; a question it
// waits for; a seed that replays it exactly at any frame rate and whatever the effects
// draw; and a whole duel against it, from the first question to the end presenter.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "eng/device.h"
#include "model/Estadis.h"
#include "services/BDLocal.h"
#include "tablero_fixture.h"

namespace {

const char* const kPuesta = "ronda antes pregunta";

}  // namespace

class TableroAutomataTest : public TableroTest {
protected:
    // A board whose first question is the bot's, with these draws.
    void turnoDelAutomata(const std::vector<Q>& preguntas, std::vector<std::uint32_t> tiradas, int peticion = 0) {
        PartidaLive* p = partida(preguntas);
        p->setMiTurno(0);
        p->setPeticion(peticion);
        abrirTablero(p);
        board_->usarSorteos(std::move(tiradas));
        clearLog();
        board_->ponerPregunta();
    }

    // The letters the player types for the question on the board: the answer's bytes at
    // the boxes still to type.
    std::string laRespuesta() const {
        std::string letras;
        for (int pos : board_->posLetrasFaltan)
            if (board_->respuestaMedia[pos] == '_') letras += board_->respuesta[pos];
        return letras;
    }
};

TEST_F(TableroAutomataTest, TheBotTypesItsTypoDeletesBackToItAndTypesTheAnswerAgain) {
    // 7.1 s to decide; it types (95 is past the threshold but "sol" is too short to pass),
    // with a typo (odd) at the second letter (1 mod 3); letters after 0.5 s and 1.0 s; the
    // typo "A" + 7 = "H"; the deletions from 1.5 s after the check; the retyped letters.
    turnoDelAutomata({{"p", "sol", "___"}}, {1, 95, 1, 1, 30, 7, 80, 1, 0});
    struct Momento {
        double en;  // seconds from the question
        std::string cajas;
    };
    const Momento momentos[] = {
        {7.05, "___.......|.........."}, {7.15, "S__.......|.........."}, {7.65, "SH_.......|.........."},
        {8.65, "SHL.......|.........."}, {10.15, "SH_.......|.........."}, {10.45, "S__.......|.........."},
        {11.65, "S__.......|.........."}, {11.75, "SO_.......|.........."}, {11.95, "SOL.......|.........."},
    };
    double hasta = 0;
    for (const Momento& m : momentos) {
        SCOPED_TRACE(m.en);
        advance(m.en - hasta);
        hasta = m.en;
        EXPECT_EQ(boxes(), m.cajas);
        EXPECT_EQ(board_->getPosition(), eng::Vec2(0, 0)) << "the board does not shake for the bot";
    }
    EXPECT_TRUE(logged("acierto contrario auto 95 90"));
    EXPECT_TRUE(logged("pone letra mal H"));
    EXPECT_EQ(loggedCount("borra "), 2u);
    EXPECT_TRUE(logged("acertamos"));
    EXPECT_EQ(presentadores(), std::vector<std::string>{"alerta_acierto_contrario.png"});
    EXPECT_EQ(board_->sorteosPendientes(), 0u);
    EXPECT_EQ(board_->sorteosDeMas, 0) << "the draws in their order, one each";
    EXPECT_EQ(board_->datosPartidaLive->getMiTurno(), 1);
    EXPECT_EQ(board_->estadisticas->getPreguntasAcertadas(), 0) << "the bot's right answer is not the player's";
}

TEST_F(TableroAutomataTest, TheBotPassesALongAnswerOnlyAboveItsThreshold) {
    struct Caso {
        const char* que;
        Q pregunta;
        int peticion;
        std::uint32_t tirada;
        bool pasa;
        std::string cajas;  // 6.15 s after the question
    };
    const Caso casos[] = {
        {"batch 0 at 90 types", {"p", "madrid", "m____d"}, 0, 90, false, "MA___D....|.........."},
        {"batch 0 at 91 passes", {"p", "madrid", "m____d"}, 0, 91, true, "M____D....|.........."},
        {"batch 4 at 30 types", {"p", "madrid", "m____d"}, 4, 30, false, "MA___D....|.........."},
        {"batch 4 at 31 passes", {"p", "madrid", "m____d"}, 4, 31, true, "M____D....|.........."},
        {"five bytes are never passed", {"p", "paris", "_____"}, 4, 99, false, "P____.....|.........."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // 6.1 s; the decision; then 2 s to a pass, or no typo and a letter every 0.2 s.
        turnoDelAutomata({c.pregunta}, {0, c.tirada, 0, 0, 0, 0, 0}, c.peticion);
        advance(6.15);
        EXPECT_EQ(logged("fallo contrario auto"), c.pasa);
        EXPECT_EQ(boxes(), c.cajas);
        advance(2.0);
        EXPECT_EQ(presentadores(), std::vector<std::string>{c.pasa ? "alerta_acierto_rebote.png"
                                                                   : "alerta_acierto_contrario.png"});
        EXPECT_EQ(board_->datosPartidaLive->getMiTurno(), 1) << "the player's turn next";
        EXPECT_EQ(board_->rebote, c.pasa) << "a pass gives the player the rebound";
    }
}

TEST_F(TableroAutomataTest, AClockThatRunsOutCancelsTheLettersTheBotStillHadToType) {
    const std::string veinte = "abcdefghijklmnopqrst";
    std::vector<std::uint32_t> tiradas = {2, 0, 0};  // 8.1 s, types, no typo
    for (int i = 0; i < 19; ++i) tiradas.push_back(129);  // 1.49 s between letters
    turnoDelAutomata({{"p", veinte, std::string(20, '_')}, {"q", veinte, std::string(20, '_')}}, tiradas);
    advance(29.9);
    const std::size_t tecleadas = loggedCount("pone letra bin");
    EXPECT_EQ(tecleadas, 15u) << "one at 8.1 s, then one every 1.49 s";
    advance(0.2);
    EXPECT_TRUE(logged("PantallaTableroBase::pasar()"));
    EXPECT_EQ(presentadores(), std::vector<std::string>{"alerta_acierto_rebote.png"});
    advance(2.8);
    EXPECT_EQ(loggedCount("pone letra bin"), tecleadas) << "no letter after the miss";
    EXPECT_EQ(board_->sorteosPendientes(), 19u - 15u) << "and no draw: the last one was for the letter that never came";
    advance(0.3);
    EXPECT_EQ(boxes(), "__________|__________") << "the player's rebound starts from the template";
}

TEST_F(TableroAutomataTest, OutOfQuestionsOnTheBotsTurnTheBoardWaitsAndTheBotStartsOnTheNewQuestion) {
    server->on(kPreguntas, lote({{"rio de francia", "sena", "s__a"}}));
    PartidaLive* p = partida({{"p", "paris", "p_r_s"}});
    abrirYEmpezar(p, TableroDuelo::Opciones{});
    board_->usarSorteos({0, 0, 0, 0, 0, 0});
    tapKeys("ai");  // right: the refill goes out at once, and its answer is held
    clearLog();
    advance(3.2);
    EXPECT_EQ(loggedCount(kPuesta), 1u);
    EXPECT_FALSE(board_->preguntaEnCurso());
    EXPECT_TRUE(board_->esperandoPregunta());
    EXPECT_TRUE(spinnerShowing()) << "the board waits with the spinner";
    advance(10.0);
    EXPECT_FALSE(logged("PantallaTableroBase::ponerRespuestaAuto")) << "no bot without a question";
    EXPECT_EQ(boxes(), "PARIS.....|..........") << "the last question's boxes stay untouched";
    ASSERT_TRUE(settleHttp());
    EXPECT_FALSE(spinnerShowing());
    EXPECT_TRUE(board_->preguntaEnCurso());
    EXPECT_EQ(question(), "rio de francia");
    EXPECT_EQ(boxes(), "S__A......|..........");
    advance(6.05);
    EXPECT_FALSE(logged("PantallaTableroBase::ponerRespuestaAuto")) << "6.1 s from the new question";
    advance(0.1);
    EXPECT_TRUE(logged("PantallaTableroBase::ponerRespuestaAuto"));
    EXPECT_EQ(boxes(), "SE_A......|..........");
}

TEST_F(TableroAutomataTest, ASeedReplaysTheBotExactlyWhateverTheFrameRateAndTheEffects) {
    // The bot's decisions, letters and delays, as the log tells them.
    auto partidaSembrada = [this](double fotograma, bool efectos) {
        eng::Random::seed(777);
        PartidaLive* p = partida(std::vector<Q>(12, Q{"capital", "buenos aires", "b_e_o_ a_r_s"}));
        p->setPeticion(3);
        abrirYEmpezar(p, TableroDuelo::Opciones{});
        clearLog();
        // On each of his questions the player types a wrong answer (the board shakes on
        // the effects stream) and passes; the bot has the rebounds and its own questions.
        for (int paso = 0; paso < 480 && !board_->abandonadoYo; ++paso) {
            advance(0.25, fotograma);
            if (!board_->preguntaEnCurso() || p->getMiTurno() == 0) continue;
            tapKeys("xxxxxxxxxx");
            if (efectos)
                for (int i = 0; i < 50; ++i) eng::Random::draw(eng::Random::Stream::Effects);
            tapPass();
        }
        std::vector<std::string> automata;
        for (const std::string& l : logLines()) {
            for (const char* marca : {"acierto contrario auto", "fallo contrario auto", "pone letra", "retardo ", "borra "}) {
                if (l.find(marca) != std::string::npos) automata.push_back(l);
            }
        }
        return automata;
    };
    const std::vector<std::string> aSesenta = partidaSembrada(1.0 / 60, false);
    ASSERT_GT(aSesenta.size(), 30u);
    EXPECT_TRUE(std::find_if(aSesenta.begin(), aSesenta.end(), [](const std::string& l) {
                    return l.find("pone letra mal") != std::string::npos;
                }) != aSesenta.end())
        << "the bot made a typo in that duel";
    EXPECT_EQ(partidaSembrada(1.0 / 25, true), aSesenta);
    EXPECT_EQ(partidaSembrada(1.0 / 120, true), aSesenta);
}

TEST_F(TableroAutomataTest, AWholeDuelAgainstTheBotFromTheFirstQuestionToTheEndPresenter) {
    eng::Random::seed(20240611);
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
    std::vector<Q> largas = {
        {"capital de argentina", "buenos aires", "b_e_o_ _i_e_"}, {"capital de portugal", "lisboa", "l_s_o_"},
        {"capital de noruega", "oslo noruega", "o_l_ n_r_e_a"},   {"rio de egipto", "el nilo grande", "e_ n_l_ g_a_d_"},
        {"capital de australia", "canberra", "c_n_e_r_"},         {"capital de canada", "ottawa", "o_t_w_"},
    };
    server->on(kPreguntas, lote(largas));
    PartidaLive* p = partida(largas);
    p->setPeticion(4);  // a tired bot: it passes most long answers
    TableroDuelo::Opciones o;
    o.empezar = true;
    abrirTablero(p, o);
    EXPECT_EQ(popup().image(), "alerta_preparado.png");
    advance(3.05);
    EXPECT_FALSE(board_->preguntaEnCurso());
    advance(0.1);
    ASSERT_TRUE(board_->preguntaEnCurso()) << "the first question 3.1 s after the board opens";
    EXPECT_EQ(p->getMiTurno(), 1) << "the player answers first";

    int preguntasDelJugador = 0;
    for (int paso = 0; paso < 4000 && !board_->abandonadoYo; ++paso) {
        advance(0.25);
        ASSERT_TRUE(settleHttp());
        if (!board_->preguntaEnCurso() || p->getMiTurno() == 0 || !keyboardShown()) continue;
        // The player knows every answer.
        tapKeys(laRespuesta());
        ++preguntasDelJugador;
    }
    ASSERT_TRUE(board_->abandonadoYo) << "the duel ends";
    EXPECT_EQ(p->getVidas2(), 0);
    EXPECT_EQ(p->getGanador(), kMiId);
    EXPECT_EQ(presentadores().back(), "alerta_ganar_partida.png");
    EXPECT_GE(preguntasDelJugador, 3);
    EXPECT_GE(p->getPeticion(), 1) << "the duel ran on refilled questions";
    EXPECT_GE(java.sent("vibrar"), 1u) << "each of the player's questions vibrates";
    // The presenter ends, the duel's statistics go up, and the ladder comes back.
    advance(3.1);
    ASSERT_TRUE(settleHttp());
    advance(0.3);
    auto* escalera = showing<EscaleraPrueba>();
    ASSERT_NE(escalera, nullptr);
    EXPECT_EQ(escalera->partida->getGanador(), kMiId);
    const std::vector<std::string> arriba = subidas();
    ASSERT_FALSE(arriba.empty());
    rapidjson::Document fin = parse(arriba.back());
    EXPECT_EQ(fin["duelosGanados"].GetInt(), 1);
    int acertadas = 0;
    for (const std::string& b : arriba) {
        rapidjson::Document d = parse(b);
        if (d.HasMember("preguntasAcertadas")) acertadas += d["preguntasAcertadas"].GetInt();
    }
    EXPECT_EQ(acertadas, preguntasDelJugador) << "every question the player answered is counted once";
    for (const std::string& l : logLines()) {
        for (const Q& q : largas) EXPECT_EQ(l.find(q.respuesta), std::string::npos) << "an answer in the log: " << l;
    }
}
