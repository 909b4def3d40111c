// The rules of a duel on one device: what every result shows and changes, the pause
// before the next question, lives and the end of a duel, and the cheat rule. The bot is
// held: the test plays the opponent's results as the bot ends its turns (onAcertado()
// after its right answer, pasar() for its pass).
#include <functional>
#include <string>
#include <vector>

#include "eng/audio.h"
#include "model/Estadis.h"
#include "services/BDLocal.h"
#include "tablero_fixture.h"

namespace {

// These names are matched as text against the list presentadores() returns, in the order the
// presenters were shown, so a renamed image has to be changed here as well.
const char* const kAcierto = "alerta_acierto.png";
const char* const kAciertoContrario = "alerta_acierto_contrario.png";
const char* const kFalloRebote = "alerta_fallo_rebote.png";
const char* const kAciertoRebote = "alerta_acierto_rebote.png";
const char* const kGanarRebote = "alerta_ganar_rebote.png";
const char* const kPerderVida = "alerta_perder_vida.png";
const char* const kNadie = "alerta_nadie_acierta.png";
const char* const kGanarPartida = "alerta_ganar_partida.png";
const char* const kPerderPartida = "alerta_perder_partida.png";
const char* const kTrampas = "alerta_trampas.png";

}  // namespace

class TableroReglasTest : public TableroTest {
protected:
    // All ten questions are the same, so the keys "ai" fill the gaps of p_r_s whichever question
    // is on the board. Ten also keeps the duel clear of the refill, which is due at round 8 of 10;
    // the tests here get no further than round 3.
    static std::vector<Q> diez() { return std::vector<Q>(10, Q{"capital de francia", "paris", "p_r_s"}); }

    // A counter of the duel: what the record still holds plus what went up with uploads.
    int contador(const char* clave) {
        // A result may still sit in the record or may already have gone up, depending on the case,
        // so both places are added up. Call it after settleHttp(), and remember that it sees only
        // the uploads since the last clearReceived(). HasMember() comes before the lookup because
        // rapidjson asserts on a missing key.
        int n = board_->estadisticas->getInt(clave);
        for (const std::string& body : subidas()) {
            rapidjson::Document d = parse(body);
            if (d.IsObject() && d.HasMember(clave) && d[clave].IsInt()) n += d[clave].GetInt();
        }
        return n;
    }
    // Counts a log line, so it is relative to the last clearLog(): the question put while the
    // board opens is not included once the log has been cleared.
    int preguntasPuestas() const { return static_cast<int>(loggedCount("ronda antes pregunta")); }
};

TEST_F(TableroReglasTest, EachResultShowsItsPresenterMovesTheTurnAndPutsTheNextQuestionAfterThePause) {
    using Accion = std::function<void()>;
    const Accion aciertoJugador = [this]() { tapKeys("ai"); };
    const Accion paseJugador = [this]() { tapPass(); };
    // By 30.05 s the clock has run out and about 0.05 s of the pause is already spent, which is
    // why this row expects the next question after 3.05 s and not 3.1 s.
    const Accion tiempoFuera = [this]() { advance(30.05); };
    const Accion aciertoContrario = [this]() { board_->onAcertado(); };
    const Accion falloContrario = [this]() { board_->pasar(); };
    const Accion fuera6 = [this]() {
        fuera(6);
        advance(0.2);
    };
    // The absence has to come before the opponent's result: pasar() must find the cheat already
    // marked to skip the player's rebound.
    const Accion fuera6YFalla = [this]() {
        fuera(6);
        advance(0.2);
        board_->pasar();
    };
    const Accion fuera6YAcierta = [this]() {
        fuera(6);
        advance(0.2);
        board_->onAcertado();
    };
    const Accion fuera5 = [this]() {
        fuera(5);
        advance(0.3);
    };
    // One row sets up a question in mid-duel, performs one action and lists all that must hold
    // afterwards. Turn 1 is the player's and 0 the opponent's; vidas1 are the player's lives and
    // vidas2 the opponent's.
    struct Caso {
        // Not only a label: the check of the end-of-cheat flag looks for the words "away during"
        // at its start.
        const char* que;
        int miTurno;
        bool rebote;
        int vidas1, vidas2;
        Accion accion;
        std::vector<std::string> presentadores;
        int vidas1Tras, vidas2Tras, miTurnoTras;
        bool reboteTras;
        // Compared with getRonda() itself, which works because each row starts with a new record
        // at round 0.
        int rondaMas;
        // Only the player's own answers count here; a right answer or a miss of the opponent
        // leaves both at 0.
        int acertadas, falladas, ganados, perdidos;
        int subidas;       // uploads at once
        // Measured from the end of the action, so time that the action itself lets pass after the
        // result is already taken off.
        double siguiente;  // seconds to the next question; -1: none comes
        bool decidido;
    };
    // Each result hands the turn over. A first-try miss keeps the round and opens the rebound; a
    // right first try or any end of a rebound adds one round. Winning the rebound takes a life
    // from the other side: with 3 and 3, the player's win leaves 3 and 2. A cheat during the
    // opponent's first try hands the turn over twice, 0 to 1 to 0, as his miss and the skipped
    // rebound follow each other; the wait is then 3.1 + 3.3 = 6.4 s, and the skipped rebound is
    // not counted as a miss.
    const Caso casos[] = {
        {"the player's first try right", 1, false, 3, 3, aciertoJugador, {kAcierto}, 3, 3, 0, false, 1, 1, 0, 0, 0, 0, 3.1, false},
        {"the player passes his first try", 1, false, 3, 3, paseJugador, {kFalloRebote}, 3, 3, 0, true, 0, 0, 1, 0, 0, 0, 3.1, false},
        {"the player's clock runs out", 1, false, 3, 3, tiempoFuera, {kFalloRebote}, 3, 3, 0, true, 0, 0, 1, 0, 0, 0, 3.05, false},
        {"the opponent's first try right", 0, false, 3, 3, aciertoContrario, {kAciertoContrario}, 3, 3, 1, false, 1, 0, 0, 0, 0, 0, 3.1, false},
        {"the opponent misses his first try", 0, false, 3, 3, falloContrario, {kAciertoRebote}, 3, 3, 1, true, 0, 0, 0, 0, 0, 0, 3.1, false},
        {"the player wins the rebound", 1, true, 3, 3, aciertoJugador, {kGanarRebote}, 3, 2, 0, false, 1, 1, 0, 0, 0, 1, 3.1, false},
        {"the opponent wins the rebound", 0, true, 3, 3, aciertoContrario, {kPerderVida}, 2, 3, 1, false, 1, 0, 0, 0, 0, 1, 3.1, false},
        {"the player misses the rebound", 1, true, 3, 3, paseJugador, {kNadie}, 3, 3, 0, false, 1, 0, 1, 0, 0, 0, 3.1, false},
        {"the opponent misses the rebound", 0, true, 3, 3, falloContrario, {kNadie}, 3, 3, 1, false, 1, 0, 0, 0, 0, 0, 3.1, false},
        {"the player wins the rebound of the opponent's last life", 1, true, 3, 1, aciertoJugador, {kGanarPartida}, 3, 0, 0, true, 1, 1, 0, 1, 0, 0, -1, true},
        {"the opponent wins the rebound of the player's last life", 0, true, 1, 3, aciertoContrario, {kPerderPartida}, 0, 3, 1, true, 1, 0, 0, 0, 1, 0, -1, true},
        {"a life lost with lives to spare is uploaded at once", 0, true, 2, 1, aciertoContrario, {kPerderVida}, 1, 1, 1, false, 1, 0, 0, 0, 0, 1, 3.1, false},
        // The cheat rule: away more than 5 s.
        {"away during the player's first try: the question is lost", 1, false, 3, 3, fuera6, {kTrampas}, 3, 3, 0, true, 0, 0, 1, 0, 0, 0, 3.3, false},
        {"away during the player's rebound: the rebound is lost", 1, true, 3, 3, fuera6, {kTrampas}, 3, 3, 0, false, 1, 0, 1, 0, 0, 0, 3.3, false},
        {"away during the opponent's first try: his miss skips the player's rebound", 0, false, 3, 3, fuera6YFalla, {kAciertoRebote, kTrampas}, 3, 3, 0, false, 1, 0, 0, 0, 0, 0, 6.4, false},
        {"away during the opponent's first try: his right answer clears it", 0, false, 3, 3, fuera6YAcierta, {kAciertoContrario}, 3, 3, 1, false, 1, 0, 0, 0, 0, 0, 3.1, false},
        {"away during the opponent's rebound changes nothing", 0, true, 3, 3, fuera6YFalla, {kNadie}, 3, 3, 1, false, 1, 0, 0, 0, 0, 0, 3.1, false},
        {"away 5 s is no cheat", 1, false, 3, 3, fuera5, {}, 3, 3, 1, false, 0, 0, 0, 0, 0, 0, -1, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        PartidaLive* p = partida(diez(), c.vidas1, c.vidas2);
        p->setMiTurno(c.miTurno);
        abrirYEmpezar(p);
        // The rebound is forced on the open board, so a row can start there without playing the
        // first-try miss that normally leads to it.
        board_->rebote = c.rebote;
        // Raised beforehand so that a cleared flag can only come from the action under test.
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_FIN_TRAMPAS);
        // Uploads and log are emptied after the board has opened, so that the checks below see
        // only what the action causes.
        server->clearReceived();
        clearLog();

        c.accion();
        EXPECT_EQ(p->getVidas1(), c.vidas1Tras);
        EXPECT_EQ(p->getVidas2(), c.vidas2Tras);
        EXPECT_EQ(p->getMiTurno(), c.miTurnoTras);
        EXPECT_EQ(board_->rebote, c.reboteTras);
        EXPECT_EQ(p->getRonda(), c.rondaMas);
        EXPECT_EQ(board_->abandonadoYo, c.decidido);
        // Rows without a next question are exempt: after 5 s away the question is rightly still
        // running.
        EXPECT_FALSE(board_->preguntaEnCurso() && c.siguiente >= 0) << "a result ends the question";
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(subidas().size(), static_cast<std::size_t>(c.subidas));
        // The flag must survive in rows whose text does not start with "away during". A new cheat
        // row needs that wording, and a row without a cheat must avoid it. The flag goes even
        // where no cheat presenter is shown, as when the opponent answers right.
        EXPECT_EQ(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_FIN_TRAMPAS), std::string(c.que).find("away during") != 0)
            << "a cheat clears the end-of-cheat flag";

        if (c.decidido) {
            advance(2.9);
            EXPECT_EQ(preguntasPuestas(), 0) << "a decided duel puts no next question";
            EXPECT_EQ(subidas().size(), 0u) << "nothing goes up before the presenter ends";
            EXPECT_EQ(board_->accionAlerta, PantallaJuegoBase::NUEVO_CONTRARIO);
            EXPECT_FALSE(keyboardShown());
        } else if (c.siguiente < 0) {
            // Longer than the longest pause in the table, 6.4 s, so a question that was merely
            // late would be noticed.
            advance(7.0);
            EXPECT_EQ(preguntasPuestas(), 0);
        } else {
            // Brackets the moment: for 3.1 s there must be no question at 3.0 s and exactly one at
            // 3.15 s.
            advance(c.siguiente - 0.1);
            EXPECT_EQ(preguntasPuestas(), 0) << "the pause before the next question";
            advance(0.15);
            EXPECT_EQ(preguntasPuestas(), 1) << "the next question after " << c.siguiente << " s";
            EXPECT_EQ(keyboardShown(), c.miTurnoTras == 1);
        }
        // Checked only after the wait, because a second presenter, such as the cheat one after the
        // opponent's miss, appears when the first pause is over.
        EXPECT_EQ(presentadores(), c.presentadores);
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(contador("preguntasAcertadas"), c.acertadas);
        EXPECT_EQ(contador("preguntasFalladas"), c.falladas);
        EXPECT_EQ(contador("duelosGanados"), c.ganados);
        EXPECT_EQ(contador("duelosPerdidos"), c.perdidos);
    }
}

TEST_F(TableroReglasTest, ALostLifeBlinksThreeTimesAndTheLifeAtStakePulsesDuringTheRebound) {
    PartidaLive* p = partida(diez());
    abrirYEmpezar(p);
    tapPass();
    // The opponent answers the rebound: the player's outer life is at stake.
    EXPECT_EQ(lives(), (Vidas{3, 3}));
    eng::Sprite* enJuego = board_->vidasOn[0];
    advance(0.1);
    EXPECT_GT(enJuego->getScale(), 1.0f) << "the life at stake pulses";
    advance(0.9);
    EXPECT_GT(enJuego->getScale(), 1.0f) << "again, 0.9 s later";
    // With the 0.1 and 0.9 s above this makes 3.2 s, just past the 3.1 s pause, so the rebound
    // question is on the board when the opponent answers.
    advance(2.2);
    EXPECT_TRUE(board_->preguntaEnCurso());
    board_->onAcertado();
    EXPECT_EQ(enJuego->getScale(), 1.0f);
    // The life is marked as lost at once, while its blinking has yet to run.
    EXPECT_EQ(lostMarks(), (Vidas{1, 0}));
    advance(0.3);
    EXPECT_LT(enJuego->getOpacity(), 255) << "the first blink";
    advance(2.6);
    EXPECT_EQ(enJuego->getOpacity(), 0) << "three blinks in 2.8 s, ending faded out";
    EXPECT_EQ(lives(), (Vidas{2, 3}));
    for (eng::Sprite* marca : board_->vidasOn) EXPECT_EQ(marca->getScale(), 1.0f);
}

TEST_F(TableroReglasTest, ThreeFirstTryMissesCostNoLifeWhenEveryReboundIsMissedToo) {
    PartidaLive* p = partida(diez());
    abrirYEmpezar(p);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The player misses, the opponent misses the rebound: the player, the mover of
        // the missed question, has the next one, and no life goes.
        tapPass();
        // 3.2 s clears the 3.1 s pause, so the next call finds a question in play. Each pass of
        // the loop takes the turn from 1 to 0 and back to 1 and adds one round.
        advance(3.2);
        EXPECT_EQ(p->getMiTurno(), 0);
        board_->pasar();
        advance(3.2);
    }
    EXPECT_EQ(p->getRonda(), 3);
    EXPECT_EQ(lives(), (Vidas{3, 3}));
    EXPECT_EQ(p->getVidas1(), 3);
    EXPECT_EQ(p->getVidas2(), 3);
    EXPECT_EQ(p->getMiTurno(), 1) << "the player's question again";
    EXPECT_TRUE(board_->preguntaEnCurso());
}

TEST_F(TableroReglasTest, ADecidedDuelUploadsWhenItsPresenterEndsAndGoesBackToTheLadder) {
    struct Caso {
        const char* que;
        int vidas1, vidas2;
        bool gana;
    };
    const Caso casos[] = {{"won", 3, 1, true}, {"lost", 1, 3, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // A static count that outlives the case; without the reset the second case would see the
        // first one's ladder too.
        EscaleraPrueba::creadas = 0;
        server->clearReceived();
        PartidaLive* p = partida(diez(), c.vidas1, c.vidas2);
        p->setMiTurno(c.gana ? 1 : 0);
        abrirYEmpezar(p);
        // With one life left on the losing side, the next right answer on the rebound decides the
        // duel.
        board_->rebote = true;
        if (c.gana)
            tapKeys("ai");
        else
            board_->onAcertado();
        EXPECT_EQ(p->getGanador(), c.gana ? kMiId : kRivalId);
        EXPECT_EQ(p->numGanados, c.gana ? 2 : 1);
        EXPECT_EQ(p->puntos_tachados.size(), c.gana ? 4u : 2u) << "a won duel draws a prize: " << p->puntos_tachados;
        // The expected count follows the sound setting, and each case looks at its own file, so
        // the plays of one case do not add to the other's.
        EXPECT_EQ(eng::AudioEngine::timesPlayed(c.gana ? "sonido/panel_ganado.mp3" : "sonido/panel_perdido.mp3"),
                  BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO) ? 1u : 0u);
        advance(2.9);
        ASSERT_TRUE(settleHttp());
        EXPECT_TRUE(subidas().empty());
        // Together with the 2.9 s this reaches 3.1 s, when the presenter has ended and the upload
        // may go out.
        advance(0.2);
        ASSERT_TRUE(settleHttp());
        ASSERT_EQ(subidas().size(), 1u);
        rapidjson::Document d = parse(subidas()[0]);
        EXPECT_EQ(d[c.gana ? "duelosGanados" : "duelosPerdidos"].GetInt(), 1);
        if (c.gana) {
            EXPECT_GT(d["puntos"].GetInt(), 0);
        }
        advance(0.3);
        EXPECT_NE(showing<EscaleraPrueba>(), nullptr) << "back to the ladder";
        EXPECT_EQ(EscaleraPrueba::creadas, 1);
    }
}

TEST_F(TableroReglasTest, ACheatOnThePlayersTurnWhileHisRejoinRunsMarksTheQuestionWithoutLosingItYet) {
    PartidaLive* p = partida(diez());
    abrirYEmpezar(p);
    // Stands for a rejoin in progress. The absence is then only noted in haceTrampas, and the
    // question stays open until the player's result.
    board_->esperandoReconexion = true;
    clearLog();
    fuera(6);
    advance(0.2);
    EXPECT_TRUE(board_->haceTrampas);
    EXPECT_TRUE(board_->preguntaEnCurso());
    board_->esperandoReconexion = false;
    tapPass();
    // A plain miss would show its presenter at once; the cheat presenter follows with a short
    // delay, hence the second look 0.25 s later.
    EXPECT_EQ(presentadores(), std::vector<std::string>{}) << "the cheat presenter in place of the miss's";
    advance(0.25);
    EXPECT_EQ(presentadores(), std::vector<std::string>{kTrampas});
    // Once the duel is decided the cheat rule no longer acts.
    board_->abandonadoYo = true;
    clearLog();
    fuera(60);
    advance(0.3);
    // The rule is still entered, as the log shows, but even 60 s away must leave no mark on a
    // decided duel.
    EXPECT_TRUE(logged("PantallaTableroBase::trampas"));
    EXPECT_FALSE(board_->haceTrampas);
}
