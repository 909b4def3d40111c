// The answer board as a layout and an input: where everything stands, a question on the
// board, the keys, typing and deleting, the check of a complete answer, the clock, the
// keyboard's message, the sound toggle, and when the keys refuse a touch.
#include <string>
#include <vector>

#include "eng/audio.h"
#include "eng/engine.h"
#include "match/Teclado.h"
#include "model/Estadis.h"
#include "services/BDLocal.h"
#include "tablero_fixture.h"

namespace {

const eng::Color3B kBlanco{255, 255, 255};
const eng::Color3B kCursor{255, 204, 0};
const eng::Color3B kRojo{255, 51, 51};

bool mismo(const eng::Color3B& a, const eng::Color3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::string rgb(const eng::Color3B& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

}  // namespace

class TableroEntradaTest : public TableroTest {
protected:
    void SetUp() override {
        TableroTest::SetUp();
        // The sound setting is stored and one test switches it off, so it is set before each test.
        // The layout test also relies on it to find "sonido_on.png".
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    }

    // The box of the cursor: the one tinted cursor yellow (-1 when none is).
    int cursor() const {
        // Hidden boxes are skipped, as a tint on them is not seen. If several visible boxes were
        // yellow, the last one would be returned.
        int en = -1;
        for (int i = 0; i < 20; ++i)
            if (board_->obtenerCasilla(i)->isVisible() && mismo(boxColor(i), kCursor)) en = i;
        return en;
    }
};

// ---------------------------------------------------------------- layout

TEST_F(TableroEntradaTest, TheBoardStandsWhereItsLayoutPutsIt) {
    // The board is opened but no question is put, which is why the time bar and the keys are
    // expected to be hidden.
    abrirTablero(partida({{"capital de francia", "paris", "p_r_s"}}));
    struct Caso {
        const char* imagen;
        float x, y;
        bool visible;
    };
    const Caso casos[] = {
        {"tablero.jpg", 240, 400, true},       {"sonido_on.png", 50, 50, true},
        {"barra_tiempo.png", 240, 410, false}, {"bt_rojo.png", 240, 60, false},
        {"letra_borrar.png", 415, 130, false},  {"letra_teclado_1.png", 33, 321, false},
        {"letra_teclado_0.png", 447, 321, false}, {"letra_teclado_q.png", 33, 258, false},
        {"letra_teclado_a.png", 55, 195, false}, {"letra_teclado_m.png", 341, 130, false},
    };  // the keys show once a question is the player's
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.imagen);
        // The second argument lets the search find hidden sprites too; without it the keys and the
        // time bar would not turn up at this stage.
        eng::Sprite* s = findByImage(c.imagen, true);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(centreOf(s), eng::Vec2(c.x, c.y));
        EXPECT_EQ(s->isVisibleInTree(), c.visible);
    }
    EXPECT_FLOAT_EQ(findByImage("sonido_on.png")->getScale(), 0.8f);
    for (const Teclado::Tecla& t : Teclado::teclas()) {
        SCOPED_TRACE(t.imagen);
        eng::Sprite* s = findByImage(t.imagen, true);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(centreOf(s), eng::Vec2(t.x, t.y));
        // The pass button is left out because its image is not a frame of the keyboard's sheet.
        if (t.tipo != Teclado::Tipo::PASAR) {
            EXPECT_EQ(s->getFrameName(), t.imagen) << "a frame of the keyboard's sheet";
        }
        EXPECT_EQ(s->getParent(), board_->teclado) << "every key is on the keyboard layer";
    }
    // The answer boxes: two rows of ten, 46 points apart.
    const std::vector<eng::Sprite*> cajas = findAllByImage("espacio_respuesta.png", true);
    ASSERT_EQ(cajas.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // Box 13, for example, is column 3 of the second row: x = 33 + 46 * 3 = 171 and y = 495.
        // The last column ends at 33 + 46 * 9 = 447.
        EXPECT_EQ(centreOf(board_->obtenerCasilla(i)), eng::Vec2(33.0f + 46.0f * static_cast<float>(i % 10), i < 10 ? 560 : 495));
    }
    // Indexes outside 0 to 19 give null, so code that walks the boxes can detect the end.
    EXPECT_EQ(board_->obtenerCasilla(20), nullptr);
    EXPECT_EQ(board_->obtenerCasilla(-1), nullptr);
    // The texts.
    eng::Label* pasar = findByText(texto("pasar"), true);
    ASSERT_NE(pasar, nullptr);
    EXPECT_EQ(centreOf(pasar), eng::Vec2(240, 65));
    EXPECT_TRUE(pasar->hasShadow());
    EXPECT_FLOAT_EQ(pasar->getFontSize(), 32);
    eng::Label* tu = findByText(texto("tu"));
    ASSERT_NE(tu, nullptr);
    EXPECT_EQ(centreOf(tu), eng::Vec2(30, 445));
    eng::Label* rival = findByText("rival");
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(centreOf(rival), eng::Vec2(360, 435));
    EXPECT_EQ(rival->getDimensions(), eng::Size(200, 50));
    EXPECT_EQ(rival->getHorizontalAlignment(), eng::TextHAlignment::RIGHT);
    eng::Label* reloj = board_->lblTiempo;
    EXPECT_EQ(reloj->getString(), "30.00");
    // The clock is a child of the time bar, so its position is relative to the bar, and it shows
    // and hides together with it.
    EXPECT_EQ(reloj->getParent(), findByImage("barra_tiempo.png", true));
    EXPECT_EQ(reloj->getPosition(), eng::Vec2(95, 37));
    EXPECT_EQ(board_->lblPregunta->getPosition(), eng::Vec2(240, 700));
    EXPECT_EQ(board_->lblPregunta->getDimensions(), eng::Size(400, 200));
    EXPECT_EQ(board_->estadisticas->getInt("idContrario"), kRivalId) << "the opponent's id goes with the statistics";
    // Touches are allowed from the start. The refusal test below turns this flag off to hold them.
    EXPECT_TRUE(board_->dejamosPulsarPartida);
}

TEST_F(TableroEntradaTest, TheLifeMarksShowTheLivesFromTheInnerEdgeOut) {
    struct Caso {
        int vidas1, vidas2;
        std::vector<float> encendidas;  // x of the lit marks, the player's then the opponent's
    };
    // The player's marks stand at 30, 75 and 120, the opponent's at 450, 405 and 360. Lives light
    // from the middle of the board outwards, so 2 lives light 75 and 120, and 1 opponent life
    // lights 360. A count outside 0 to 3, such as 4 or -1, lights none.
    const Caso casos[] = {
        {3, 3, {30, 75, 120, 450, 405, 360}},
        {2, 1, {75, 120, 360}},
        {1, 2, {120, 405, 360}},
        {0, 3, {450, 405, 360}},
        {4, -1, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.vidas1) + " and " + std::to_string(c.vidas2));
        abrirTablero(partida({{"p", "paris", "p_r_s"}}, c.vidas1, c.vidas2));
        std::vector<float> lit;
        // The lit positions are compared in order, so vidasOn must keep the player's marks first
        // and both groups from the outer edge inwards.
        for (eng::Sprite* marca : board_->vidasOn) {
            EXPECT_EQ(marca->getPositionY(), 405);
            // A mark counts as lit by its image, not by its visibility.
            if (marca->getImageName() == "vida_on.png") lit.push_back(marca->getPositionX());
        }
        EXPECT_EQ(lit, c.encendidas);
        // Starting with 2 lives is not the same as losing one: the lost marks belong to misses
        // made on this board.
        for (eng::Sprite* off : board_->vidasOff) EXPECT_FALSE(off->isVisible()) << "no life lost yet";
    }
}

// ---------------------------------------------------------------- a question on the board

TEST_F(TableroEntradaTest, AQuestionFillsItsBoxesPutsTheCursorAndStartsTheClock) {
    struct Caso {
        const char* que;
        Q pregunta;
        std::string cajas;
        int cursor;
    };
    // In the box strings '_' is a letter to type, '.' a position with no visible box, '|' the
    // break between rows and "[]" a visible box without text. Positions count bytes: the two-byte
    // letter takes boxes 0 and 1, so the cursor after it is at 2. A space also uses up a position,
    // which puts the cursor of "la _az" at 3.
    const Caso casos[] = {
        {"letters shown in capitals", {"capital de francia", "paris", "p_r_s"}, "P_R_S.....|..........", 1},
        {"twenty bytes fill both rows", {"p", "abcdefghijklmnopqrst", "abcdefghij_lmnopqrst"}, "ABCDEFGHIJ|_LMNOPQRST", 10},
        {"a space has no box", {"p", "la paz", "la _az"}, "LA._AZ....|..........", 3},
        {"a shorter answer hides the boxes the longer one used", {"p", "po", "_o"}, "_O........|..........", 0},
        {"a letter beyond ASCII stays whole and as it is", {"p", "\xc3\xb1u", "\xc3\xb1_"}, "\xc3\xb1[]_.......|..........", 2},
    };
    // The questions share one board, so their order matters: the two-letter answer follows longer
    // ones and shows that their boxes are hidden again.
    std::vector<Q> preguntas;
    for (const Caso& c : casos) preguntas.push_back(c.pregunta);
    abrirTablero(partida(preguntas));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.que);
        // The round and the turn are set by hand, so a question can be put without answering the
        // one before it.
        board_->datosPartidaLive->setRonda(static_cast<int>(i));
        board_->datosPartidaLive->setMiTurno(1);
        // The play counter adds up over the whole test, so the start sound is checked as a
        // difference.
        const std::size_t sonidos = eng::AudioEngine::timesPlayed("sonido/firework_rocket_launch.mp3");
        board_->ponerNuevaPregunta();
        frame();
        EXPECT_EQ(question(), c.pregunta.pregunta);
        EXPECT_EQ(boxes(), c.cajas);
        EXPECT_FALSE(timeBarShown()) << "the time bar waits 0.28 s";
        EXPECT_TRUE(keyboardShown());
        EXPECT_EQ(keyboardMessage(), "");
        EXPECT_EQ(ownTagColour(), "green");
        EXPECT_EQ(opponentTagColour(), "white");
        EXPECT_EQ(eng::AudioEngine::timesPlayed("sonido/firework_rocket_launch.mp3"), sonidos + 1);
        eng::Sprite* anim = findByImage("tiempo_anim_1.png");
        ASSERT_NE(anim, nullptr) << "the clock's start animation";
        EXPECT_EQ(centreOf(anim), eng::Vec2(240, 410));
        advance(0.28);
        EXPECT_TRUE(timeBarShown());
        EXPECT_EQ(cursor(), c.cursor);
        // A box used by an earlier question must not keep the cursor's tint.
        for (int b = 0; b < 20; ++b) {
            if (b != c.cursor && board_->obtenerCasilla(b)->isVisible()) {
                EXPECT_TRUE(mismo(boxColor(b), kBlanco)) << b << " " << rgb(boxColor(b));
            }
        }
        EXPECT_TRUE(board_->relojEnMarcha());
        // The time runs from the moment the question is put, not from when the bar appears: 0.28 s
        // later 29.72 s are left.
        EXPECT_NEAR(board_->tiempo, 30.0f - 0.28f, 1e-3) << "30 s from the question";
        // Stopped so that this question's clock does not run on into the next case.
        board_->pararTiempo();
    }
}

TEST_F(TableroEntradaTest, QuestionsThatCannotBePlayedAreSkippedARoundEach) {
    // The first four fail for different reasons: no half answer, a half answer of spaces, 21
    // letters for 20 boxes, and nothing left to type. The fifth can be played, at round index 4.
    abrirTablero(partida({
        {"vacia", "paris", ""},
        {"de espacios", "paris", "     "},
        {"larga", "abcdefghijklmnopqrstu", "_____________________"},
        {"sin nada que escribir", "paris", "pares"},
        {"la buena", "roma", "r__a"},
    }));
    clearLog();
    board_->ponerNuevaPregunta();
    frame();
    EXPECT_EQ(board_->datosPartidaLive->getRonda(), 4);
    EXPECT_EQ(question(), "la buena");
    EXPECT_EQ(boxes(), "R__A......|..........");
    // The number in the message is the zero-based round, so 2 is the third question of the list.
    EXPECT_TRUE(logged("ERROR: la pregunta 2 no se puede jugar y se salta: the answer is longer than the 20 answer boxes"));
    EXPECT_EQ(loggedCount("no se puede jugar y se salta"), 4u);
    EXPECT_TRUE(logged("correcto"));
}

// ---------------------------------------------------------------- the keys

TEST_F(TableroEntradaTest, EveryKeyTypesItsOwnCharacter) {
    struct Caso {
        std::string respuesta;
        std::string cajas;
    };
    // Twenty letters and then the last six with the ten digits: the two answers together use each
    // of the 36 character keys once.
    const Caso casos[] = {
        {"abcdefghijklmnopqrst", "ABCDEFGHIJ|KLMNOPQRST"},
        {"uvwxyz1234567890", "UVWXYZ1234|567890...."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta);
        // A half answer made of '_' throughout leaves every character to be typed.
        abrirYEmpezar(partida({{"p", c.respuesta, std::string(c.respuesta.size(), '_')}}));
        clearLog();
        // Stops before the last character, because the one that fills the final gap also triggers
        // the check and ends the question.
        for (std::size_t i = 0; i + 1 < c.respuesta.size(); ++i) {
            tapKey(c.respuesta[i]);
            // The boxes show capitals while respuestaMedia keeps lower case, the form in which it
            // is compared with the answer.
            EXPECT_EQ(board_->respuestaMedia[i], c.respuesta[i]) << "the typed letter, lower case";
        }
        EXPECT_FALSE(logged("acertamos"));
        tapKey(c.respuesta.back());
        EXPECT_EQ(boxes(), c.cajas);
        EXPECT_EQ(board_->respuestaMedia, c.respuesta);
        EXPECT_TRUE(logged("acertamos"));
        EXPECT_FALSE(keyboardShown());
        EXPECT_EQ(presentadores(), std::vector<std::string>{"alerta_acierto.png"});
    }
}

TEST_F(TableroEntradaTest, TypingAndDeletingMoveTheCursorThroughTheLettersToType) {
    // The gaps are at positions 1 and 4, with a space at 2 that the cursor has to jump over.
    abrirYEmpezar(partida({{"p", "la paz", "l_ p_z"}}));
    struct Paso {
        const char* que;
        char tecla;  // '<' deletes
        std::string cajas;
        std::string media;
        int cursor;
    };
    // Deleting takes back typed letters and leaves the given ones: after 'a' at position 1 it
    // restores "l_ p_z", and a second delete finds nothing to take. With the last gap filled the
    // cursor stays at 4, so the next delete opens that box again.
    const Paso pasos[] = {
        {"a letter in the first free box", 'a', "LA.P_Z....|..........", "la p_z", 4},
        {"deleting takes the last typed one", '<', "L_.P_Z....|..........", "l_ p_z", 1},
        {"deleting with nothing typed does nothing", '<', "L_.P_Z....|..........", "l_ p_z", 1},
        {"again", 'a', "LA.P_Z....|..........", "la p_z", 4},
        {"a wrong letter completes a wrong answer", 'e', "LA.PEZ....|..........", "la pez", 4},
        {"a letter with every box full changes nothing", 'x', "LA.PEZ....|..........", "la pez", 4},
        {"the wrong one deleted", '<', "LA.P_Z....|..........", "la p_z", 4},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.que);
        if (p.tecla == '<')
            tapDelete();
        else
            tapKey(p.tecla);
        // A wrong answer tints the boxes red for a while and the cursor's yellow returns after 0.8
        // s, so the colours are read after a full second.
        advance(1.0);
        EXPECT_EQ(boxes(), p.cajas);
        EXPECT_EQ(board_->respuestaMedia, p.media);
        EXPECT_EQ(cursor(), p.cursor);
    }
    clearLog();
    tapKey('a');
    EXPECT_TRUE(logged("acertamos"));
    // The wrong attempts on the way leave the count alone; the question scores once, when it is
    // right.
    EXPECT_EQ(board_->estadisticas->getPreguntasAcertadas(), 1);
}

TEST_F(TableroEntradaTest, AWrongCompleteAnswerShakesFlashesRedAndLeavesTheQuestionOpen) {
    abrirYEmpezar(partida({{"p", "sol", "s__"}}));
    advance(1.0);
    clearLog();
    // The second letter fills the last gap, so the check runs once, not once per letter.
    tapKeys("ex");
    EXPECT_TRUE(logged("fallamos"));
    EXPECT_EQ(loggedCount("fallamos"), 1u);
    // Times from the wrong answer: at 0.1 s the board is off its place, at 0.25 s it is back, at
    // 0.5 s the boxes are red, at 0.75 s they are white, and at 0.81 s the cursor is yellow again.
    advance(0.1);
    EXPECT_NE(board_->getPosition(), eng::Vec2(0, 0)) << "the board shakes";
    advance(0.15);
    EXPECT_EQ(board_->getPosition(), eng::Vec2(0, 0)) << "for 0.2 s, then back in place";
    advance(0.25);
    // The red covers the 20 boxes, including those this short answer leaves hidden.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(mismo(boxColor(i), kRojo)) << i << " " << rgb(boxColor(i));
    advance(0.25);
    EXPECT_TRUE(mismo(boxColor(0), kBlanco));
    EXPECT_FALSE(mismo(boxColor(2), kCursor));
    advance(0.06);
    EXPECT_TRUE(mismo(boxColor(2), kCursor)) << "the last letter to type is the cursor again after 0.8 s";
    EXPECT_TRUE(board_->relojEnMarcha()) << "the clock goes on";
    EXPECT_TRUE(keyboardShown());
    // One more letter on the full boxes checks again.
    tapKey('o');
    // With the boxes full the extra letter is not written, but it does start the check again.
    EXPECT_EQ(loggedCount("fallamos"), 2u);
    // Two deletes reopen both gaps, and the right letters then complete the same question, which
    // the wrong answers had left open.
    tapDelete();
    tapDelete();
    tapKeys("ol");
    EXPECT_TRUE(logged("acertamos"));
}

// ---------------------------------------------------------------- the clock

TEST_F(TableroEntradaTest, TheClockCountsDownPulsesOnceUnderTenSecondsAndMissesOnceAtZero) {
    abrirYEmpezar(partida({{"p", "paris", "p_r_s"}}));
    clearLog();
    // The steps add up to 19.9 s at "10.10", 20.1 s when the pulse starts, 29.95 s just before the
    // end and 30.05 s after it.
    advance(0.5);
    EXPECT_EQ(clock(), "29.50");
    advance(19.4);
    EXPECT_EQ(clock(), "10.10");
    EXPECT_FALSE(clockPulsing());
    advance(0.2);
    EXPECT_TRUE(clockPulsing()) << "below 10 s the clock pulses";
    EXPECT_EQ(loggedCount("parpadea el tiempo"), 1u);
    advance(0.15);
    // Read in the middle of a pulse, when the text is larger than its normal size.
    EXPECT_GT(board_->lblTiempo->getScale(), 1.0f);
    advance(9.7);
    EXPECT_EQ(loggedCount("parpadea el tiempo"), 1u) << "once a question";
    EXPECT_EQ(loggedCount("PantallaTableroBase::pasar()"), 0u);
    advance(0.1);
    // The step goes 0.05 s beyond the limit, so the time shown must stop at zero and not turn
    // negative.
    EXPECT_EQ(clock(), "0.00");
    EXPECT_EQ(loggedCount("PantallaTablero::bajarTiempo"), 1u);
    EXPECT_EQ(loggedCount("PantallaTableroBase::pasar()"), 1u);
    EXPECT_FALSE(clockPulsing());
    // The pulse has to be undone at the end, or the next question would start with an enlarged
    // clock.
    EXPECT_EQ(board_->lblTiempo->getScale(), 1.0f);
    EXPECT_FALSE(board_->relojEnMarcha());
    // Running out of time counts as a missed question, like the pass button.
    EXPECT_EQ(board_->estadisticas->getPreguntasFalladas(), 1);
    EXPECT_EQ(presentadores(), std::vector<std::string>{"alerta_fallo_rebote.png"});
    advance(3.0);
    EXPECT_EQ(loggedCount("PantallaTableroBase::pasar()"), 1u) << "one miss for one time-out";
    EXPECT_EQ(clock(), "0.00") << "until the next question's first step";
}

TEST_F(TableroEntradaTest, APauseKeepsTheTimeLeftAndOnlyARunningQuestionResumes) {
    abrirYEmpezar(partida({{"p", "paris", "p_r_s"}, {"q", "roma", "r__a"}}));
    advance(5.0);
    board_->desconectado();
    EXPECT_FALSE(board_->relojEnMarcha());
    const std::string parado = clock();
    // Longer than the 30 s of a question: a clock still running would have reached zero and caused
    // a miss.
    advance(40.0);
    EXPECT_EQ(clock(), parado) << "the time left does not change";
    board_->reconectado();
    EXPECT_TRUE(board_->relojEnMarcha());
    advance(1.0);
    EXPECT_NE(clock(), parado);
    // Between two questions there is no clock to resume.
    tapPass();
    clearLog();
    // The pass has ended the question, so the reconnection must not start a clock; it could run
    // out and cost a life with no question on the board.
    board_->desconectado();
    board_->reconectado();
    EXPECT_FALSE(board_->relojEnMarcha());
    advance(3.0);
    // The log was cleared after the tap on pass, so a call counted here could only come from the
    // clock.
    EXPECT_EQ(loggedCount("PantallaTableroBase::pasar()"), 0u) << "no miss that nobody made";
}

// ---------------------------------------------------------------- the opponent's turn

TEST_F(TableroEntradaTest, KeysTappedWhileTheBoardGetsReadyAnswerNothing) {
    // Before the first question there is no answer to judge a key against: the keys stay
    // hidden, so neither a letter nor the pass button counts for anything.
    const struct {
        const char* que;
        // The positions depend on the order of the keyboard's table: 20 is the "a" and 37 the pass
        // button. Adding or moving a key there means changing them here and in the refusal test.
        int tecla;  // index in the keyboard's table
    } casos[] = {{"a letter", 20}, {"the pass button", 37}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Opened with automataQuieto(), the board puts no question until the test calls
        // ponerPregunta below.
        abrirTablero(partida({{"p", "paris", "p_r_s"}}), automataQuieto());
        EXPECT_FALSE(keyboardShown());
        clearLog();
        // The tap goes to the place where the key stands, although it is hidden, to show that a
        // hidden key takes no touch.
        tap(centreOf(board_->teclas[c.tecla]));
        EXPECT_FALSE(logged("ponerLetra"));
        EXPECT_FALSE(logged("acertamos"));
        EXPECT_FALSE(board_->preguntaEnCurso());
        EXPECT_EQ(board_->estadisticas->getInt("preguntasAcertadas"), 0);
        EXPECT_EQ(board_->estadisticas->getInt("preguntasFalladas"), 0);
        board_->ponerPregunta();
        frame();
        EXPECT_TRUE(keyboardShown()) << "the player's question shows the keys";
        // The half answer is untouched, so the earlier tap was not kept and applied to the
        // question once it appeared.
        EXPECT_EQ(board_->respuestaMedia, "p_r_s");
    }
}

TEST_F(TableroEntradaTest, OnTheOpponentsTurnTheKeyboardMakesWayForTheWaitingMessage) {
    PartidaLive* p = partida({{"p", "paris", "p_r_s"}});
    // The turn has to be set before the board opens, since it decides between the keys and the
    // waiting message when the question is put.
    p->setMiTurno(0);
    abrirYEmpezar(p);
    EXPECT_FALSE(keyboardShown());
    EXPECT_EQ(keyboardMessage(), "alerta_esperando.png");
    EXPECT_EQ(ownTagColour(), "white");
    EXPECT_EQ(opponentTagColour(), "green");
    EXPECT_EQ(eng::AudioEngine::timesPlayed("sonido/firework_rocket_launch.mp3"), 0u) << "no start sound";
    auto* mensaje = dynamic_cast<eng::Sprite*>(board_->mensajeTeclado);
    ASSERT_NE(mensaje, nullptr);
    // A centre at half the image's height places its lower edge at y = 0, whatever the size of the
    // image.
    EXPECT_EQ(centreOf(mensaje), eng::Vec2(240, mensaje->getContentSize().height / 2)) << "standing on the bottom edge";
    // The message starts transparent and has faded in completely 0.3 s later.
    EXPECT_EQ(mensaje->getOpacity(), 0);
    advance(0.3);
    EXPECT_EQ(mensaje->getOpacity(), 255);
    tap(eng::Vec2(55, 195));  // where the "a" is
    EXPECT_EQ(boxes(), "P_R_S.....|..........");
    // The next message replaces it; the player's turn removes it.
    board_->mostrarMensajeTeclado("alerta_esperando.png");
    // Showing the same message again must leave one sprite, not two on top of each other.
    EXPECT_EQ(findAllByImage("alerta_esperando.png").size(), 1u);
    board_->mostrarMensajeTeclado("no_existe.png");
    // The old message goes even when its replacement cannot be made, so the pointer must be null
    // and not refer to a removed sprite.
    EXPECT_EQ(board_->mensajeTeclado, nullptr) << "an image that cannot be made leaves no message";
}

// ---------------------------------------------------------------- refusals and the sound

TEST_F(TableroEntradaTest, KeysAndTheSoundToggleRefuseTouchesWhileSomethingStandsOverTheBoard) {
    struct Caso {
        const char* que;
        // Run once the question is in play, so the keys would answer if nothing covered them.
        std::function<void(TableroDuelo&)> cubrir;
    };
    const Caso casos[] = {
        {"an alert", [](TableroDuelo& b) { b.mostrarAlerta("ERROR_CONEXION", "", ""); }},
        {"the spinner", [](TableroDuelo& b) { b.mostrarCargando(); }},
        {"the opponent search", [](TableroDuelo& b) { b.mostrarAlertaLobby("rival"); }},
        {"touches held", [](TableroDuelo& b) { b.dejamosPulsarPartida = false; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // A new board for each case keeps one cover from hiding the effect of the next.
        abrirYEmpezar(partida({{"p", "paris", "p_r_s"}}));
        c.cubrir(*board_);
        advance(0.5);
        // Each of the three taps would leave its own trace: a letter in the half answer, a
        // question ended by the pass, or the stored sound setting switched off.
        tap(centreOf(board_->teclas[20]));  // the "a"
        tap(centreOf(board_->teclas[37]));  // pass
        tap(50, 50);                        // the sound toggle
        EXPECT_EQ(board_->respuestaMedia, "p_r_s");
        EXPECT_TRUE(board_->preguntaEnCurso());
        EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
    }
}

TEST_F(TableroEntradaTest, TheSoundToggleTurnsTheSoundOffAndOnAgain) {
    abrirYEmpezar(partida({{"p", "paris", "p_r_s"}}));
    tapSound();
    EXPECT_EQ(soundToggle(), "sonido_off.png");
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
    // Two letters fill the two gaps of "p_r_s", so this makes a complete wrong answer and not just
    // typing.
    tapKeys("ex");  // a wrong answer, then a pass: no sound now
    tapPass();
    // The counter covers the test from its start, so zero means that neither the wrong answer nor
    // the pass played the sound.
    EXPECT_EQ(eng::AudioEngine::timesPlayed("sonido/fallo.mp3"), 0u);
    advance(0.2);
    tapSound();
    EXPECT_EQ(soundToggle(), "sonido_on.png");
    // The toggle changes the image and the stored setting together, so both are checked after each
    // tap.
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
}
