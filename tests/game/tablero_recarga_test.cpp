// More questions for a running duel and what the other device sends: the refill's keys,
// its trigger, its re-sends and the one request out at a time; the board that waits for
// a batch; in a live duel the host that asks and the other device that takes each batch
// once and in order; and the phase in which each event of the other device is taken.
#include <string>
#include <vector>

#include "eng/engine.h"
#include "match/PantallaTableroBase.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "tablero_fixture.h"

namespace {

// The text of payload key 4 of an event the rival heard.
std::string clave4(const Rival::Llamada& l) {
    const platform::rt::Table* t = l.payload.asTable();
    const std::string* s = t ? t->getText(4) : nullptr;
    return s ? *s : "";
}

}  // namespace

class TableroRecargaTest : public TableroTest {
protected:
    static std::vector<Q> preguntas(int n) { return std::vector<Q>(n, Q{"capital de francia", "paris", "p_r_s"}); }

    // A batch as the other device sends it: numbered, with these answers.
    static std::string loteNumero(int numero, const std::vector<std::string>& respuestas) {
        PartidaLive p;
        p.setInt("peticion", numero);
        for (const std::string& r : respuestas) p.addPreguntas(("de " + r).c_str(), r.c_str(), std::string(r.size(), '_').c_str());
        return BaseBean::escribir(p.documento);
    }

    // A live duel in a friend's room, the board held for the bot (the opponent is a
    // person), its first question put; `host` for the device that set the duel up.
    void enVivo(int miTurno, bool host, int nPreguntas = 10) {
        ASSERT_NO_FATAL_FAILURE(enSalaConRival(false));
        PartidaLive* p = partida(preguntas(nPreguntas));
        p->setBool("aleatoria", false);
        p->setMiTurno(miTurno);
        p->setMaster(host ? 1 : 0);
        TableroDuelo::Opciones o;
        o.tiempoReal = true;
        o.automataQuieto = true;
        abrirTablero(p, o);
        board_->ponerNuevaPregunta();
        advance(0.1);
        elRival().olvidar();
        clearLog();
    }

    std::size_t pedidas() const { return server->count(kPreguntas); }
};

// ---------------------------------------------------------------- the request

TEST_F(TableroRecargaTest, TheRefillAsksForTheNextBatchWithItsKeysInOrderAndAppendsIt) {
    PartidaLive* p = partida(preguntas(4));
    abrirYEmpezar(p);
    tapKeys("ai");  // ronda 1 of 4: not yet
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 0u);
    advance(3.2);
    board_->onAcertado();  // the opponent's right answer: ronda 2, the count minus 2
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::HAY_PETICION).empty(), false) << "the body is kept for its re-sends";
    EXPECT_TRUE(board_->pidiendoPreguntas());
    // Another result before the answer has come: still due, but one request is out.
    advance(3.2);
    tapPass();
    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(pedidas(), 1u);
    const std::string body = server->bodies(kPreguntas)[0];
    EXPECT_EQ(ScriptedServer::keysOf(body), (std::vector<std::string>{"idUsuario", "idJugador2", "idioma", "peticion",
                                                                      "accion", "version", "deviceID", "token"}));
    rapidjson::Document d = parse(body);
    EXPECT_EQ(d["idUsuario"].GetInt(), kMiId);
    EXPECT_EQ(d["idJugador2"].GetInt(), kRivalId);
    EXPECT_STREQ(d["idioma"].GetString(), "es");
    EXPECT_EQ(d["peticion"].GetInt(), 1);
    EXPECT_STREQ(d["accion"].GetString(), "dame_pregunta");
    // The batch is the record's next one.
    EXPECT_EQ(p->getPeticion(), 1);
    EXPECT_EQ(p->countPreguntas(), 6);
    EXPECT_TRUE(logged("n preguntas 6"));
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::HAY_PETICION), "");
    for (const std::string& l : logLines()) EXPECT_EQ(l.find("sena"), std::string::npos) << "an answer in the log: " << l;
}

TEST_F(TableroRecargaTest, TheRefillIsDueOnceTheRoundReachesTheCountMinusTwo) {
    struct Caso {
        const char* que;
        int ronda;
        std::function<void()> resultado;
        std::size_t pedidas;
    };
    const auto acierto = [this]() { tapKeys("ai"); };
    const auto pase = [this]() { tapPass(); };
    const Caso casos[] = {
        {"a right answer to round 8 of 10", 7, acierto, 1},
        {"a right answer to round 7 of 10", 6, acierto, 0},
        {"a first-try miss at round 8 of 10", 8, pase, 1},
        {"a first-try miss at round 7 of 10", 7, pase, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        server->clearReceived();
        PartidaLive* p = partida(preguntas(10));
        p->setRonda(c.ronda);
        abrirYEmpezar(p);
        c.resultado();
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(pedidas(), c.pedidas);
        EXPECT_EQ(p->getPeticion(), static_cast<int>(c.pedidas));
    }
}

TEST_F(TableroRecargaTest, AFailedRefillIsSentAgainTwentyTimesThenDroppedUntilTheNextTrigger) {
    server->garbage(kPreguntas);
    PartidaLive* p = partida(preguntas(2));
    abrirYEmpezar(p);
    tapKeys("ai");
    ASSERT_TRUE(settleResends());
    EXPECT_EQ(pedidas(), 21u) << "the first send and 20 re-sends";
    EXPECT_EQ(p->getPeticion(), 0);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::HAY_PETICION), "");
    EXPECT_FALSE(board_->pidiendoPreguntas());
    for (const std::string& b : server->bodies(kPreguntas)) EXPECT_EQ(parse(b)["peticion"].GetInt(), 1);
    // The next result asks again, and this time the batch comes.
    server->on(kPreguntas, lote({{"rio de francia", "sena", "s__a"}}));
    advance(3.2);
    board_->pasar();
    ASSERT_TRUE(settleResends());
    EXPECT_EQ(pedidas(), 22u);
    EXPECT_EQ(p->getPeticion(), 1);
}

TEST_F(TableroRecargaTest, OutOfQuestionsOnThePlayersTurnTheSpinnerStaysUntilTheBatchPutsTheQuestion) {
    PartidaLive* p = partida(preguntas(1));
    p->setMiTurno(0);
    abrirYEmpezar(p);
    board_->onAcertado();  // the opponent's: the refill goes out; its answer is held
    advance(3.2);
    EXPECT_TRUE(board_->esperandoPregunta());
    EXPECT_TRUE(spinnerShowing());
    EXPECT_FALSE(keyboardShown());
    advance(5.0);
    EXPECT_TRUE(spinnerShowing());
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 1u) << "one request, however long the board waits";
    EXPECT_FALSE(spinnerShowing());
    EXPECT_TRUE(keyboardShown());
    EXPECT_EQ(question(), "rio de francia");
    EXPECT_TRUE(board_->relojEnMarcha());
    // The cheat rule finds no question to lose while a board waits.
    PartidaLive* q = partida(preguntas(1));
    q->setMiTurno(0);
    server->silent(kPreguntas);
    abrirYEmpezar(q);
    board_->onAcertado();
    advance(3.2);
    ASSERT_TRUE(board_->esperandoPregunta());
    clearLog();
    fuera(10);
    advance(0.3);
    EXPECT_FALSE(logged("PantallaTableroBase::pasar()"));
    EXPECT_TRUE(board_->esperandoPregunta());
}

// ---------------------------------------------------------------- a live duel's batches

TEST_F(TableroRecargaTest, InALiveDuelOnlyTheHostAsksAndItsBatchGoesToTheOtherDeviceNumbered) {
    ASSERT_NO_FATAL_FAILURE(enVivo(1, false, 3));
    PartidaLive* p = board_->datosPartidaLive;
    tapKeys("ai");  // round 1 of 3: due, but the other device is the host
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 0u);
    EXPECT_TRUE(logged("las pide el otro dispositivo"));
    // The same board as the host.
    p->setMaster(1);
    advance(3.2);
    board_->pasar();
    ASSERT_TRUE(settleHttp());
    advance(0.2);
    EXPECT_EQ(pedidas(), 1u);
    EXPECT_EQ(p->getPeticion(), 1);
    const std::vector<Rival::Llamada> lotes = elRival().oidos(Rival::PREGUNTAS);
    ASSERT_EQ(lotes.size(), 1u);
    PartidaLive enviado;
    enviado.deserialize(clave4(lotes[0]).c_str());
    EXPECT_EQ(enviado.getPeticion(), 1) << "numbered as the batch it is";
    EXPECT_EQ(enviado.countPreguntas(), 2);
    EXPECT_FALSE(enviado.has("token"));
    EXPECT_TRUE(elRival().oidos(Rival::PONER_PREGUNTA).empty()) << "nobody waited for it";
}

TEST_F(TableroRecargaTest, ABatchFromTheOtherDeviceIsAppendedOnlyAsTheNextOne) {
    ASSERT_NO_FATAL_FAILURE(enVivo(1, false, 3));
    PartidaLive* p = board_->datosPartidaLive;
    struct Paso {
        const char* que;
        int numero;
        std::vector<std::string> respuestas;
        int peticion;
        int cuenta;
    };
    const Paso pasos[] = {
        {"the first batch", 1, {"sena", "po"}, 1, 5},
        {"the same batch again (a replay of the room's cache)", 1, {"sena", "po"}, 1, 5},
        {"a batch that skips one", 3, {"ebro"}, 1, 5},
        {"an unnumbered one", 0, {"ebro"}, 1, 5},
        {"the next one", 2, {"tajo"}, 2, 6},
    };
    for (const Paso& s : pasos) {
        SCOPED_TRACE(s.que);
        elRival().preguntas(loteNumero(s.numero, s.respuestas));
        advance(0.1);
        EXPECT_EQ(p->getPeticion(), s.peticion);
        EXPECT_EQ(p->countPreguntas(), s.cuenta);
    }
    Pregunta* ultima = p->getPreguntas(5);
    ASSERT_NE(ultima, nullptr);
    EXPECT_STREQ(ultima->getRespuesta(), "tajo");
    ultima->release();
}

TEST_F(TableroRecargaTest, ABoardThatWaitsPutsTheQuestionFromTheOtherDevicesBatchAndEvent10OnlyThen) {
    ASSERT_NO_FATAL_FAILURE(enVivo(1, false, 1));
    tapKeys("ai");
    advance(3.2);
    // The opponent's question comes next: there is none.
    ASSERT_TRUE(board_->esperandoPregunta());
    EXPECT_TRUE(spinnerShowing());
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 0u) << "the host asks";
    elRival().ponerPregunta();  // no batch yet: still nothing to put
    advance(0.1);
    EXPECT_TRUE(board_->esperandoPregunta());
    elRival().preguntas(loteNumero(1, {"sena"}));
    advance(0.1);
    EXPECT_FALSE(board_->esperandoPregunta());
    EXPECT_FALSE(spinnerShowing());
    EXPECT_EQ(question(), "de sena");
    clearLog();
    elRival().ponerPregunta();  // the host's event 10 after its batch: nothing to do now
    advance(0.1);
    EXPECT_TRUE(logged("evento 10 sin pregunta esperada"));
    EXPECT_EQ(loggedCount("ronda antes pregunta"), 0u);
}

// ---------------------------------------------------------------- events in their phase

TEST_F(TableroRecargaTest, LettersOfTheOtherDeviceTypeOnlyDuringItsTryAtAQuestionOnTheBoard) {
    ASSERT_NO_FATAL_FAILURE(enVivo(1, true));
    struct Fase {
        const char* que;
        std::function<void()> antes;
        bool escribe;
    };
    const Fase fases[] = {
        {"the player's own try", [] {}, false},
        {"between two questions", [this] { tapKeys("ai"); }, false},
        {"the opponent's try", [this] { advance(3.2); }, true},
        {"after the bot took the opponent over", [this] { board_->contrarioAutomata = true; }, false},
    };
    for (const Fase& f : fases) {
        SCOPED_TRACE(f.que);
        f.antes();
        clearLog();
        const std::string antes = boxes();
        elRival().letra("a");
        advance(0.1);
        EXPECT_EQ(boxes() != antes, f.escribe) << boxes();
        if (f.escribe) {
            EXPECT_EQ(boxes(), "PAR_S.....|..........");
            elRival().letra("BORRAR");
            advance(0.1);
            EXPECT_EQ(boxes(), "P_R_S.....|..........");
        } else {
            EXPECT_TRUE(logged("letra del contrario fuera de su turno"));
        }
    }
    std::vector<std::string> devueltas;
    for (const Rival::Llamada& l : elRival().oidos(Rival::LETRA)) devueltas.push_back(clave4(l));
    EXPECT_EQ(devueltas, (std::vector<std::string>{"a", "i"})) << "only the player's own letters go out";
}

TEST_F(TableroRecargaTest, AResultOfTheOtherDeviceIsTakenOnlyOnItsTurnOfAnUndecidedDuel) {
    ASSERT_NO_FATAL_FAILURE(enVivo(1, true));
    PartidaLive* p = board_->datosPartidaLive;
    struct Fase {
        const char* que;
        int miTurno;
        bool decidido;
        bool acertado;
        std::vector<std::string> movimientos;
    };
    const Fase fases[] = {
        {"the player's own turn", 1, false, true, {}},
        {"the opponent's turn", 0, false, true, {"11"}},
        {"the opponent's turn, a miss", 0, false, false, {"11", "01"}},
        {"a decided duel", 0, true, true, {"11", "01"}},
    };
    for (const Fase& f : fases) {
        SCOPED_TRACE(f.que);
        p->setMiTurno(f.miTurno);
        board_->abandonadoYo = f.decidido;
        elRival().movimiento(f.acertado);
        advance(0.1);
        EXPECT_EQ(board_->movimientos, f.movimientos);
    }
}

TEST_F(TableroRecargaTest, OwnLettersAndDeletionsOnTheOwnLiveTurnGoToTheOtherDevice) {
    ASSERT_NO_FATAL_FAILURE(enVivo(1, true));
    tapKey('e');
    tapDelete();
    tapDelete();  // nothing typed: still sent
    tapKey('a');
    advance(0.2);
    std::vector<std::string> oidas;
    for (const Rival::Llamada& l : elRival().oidos(Rival::LETRA)) oidas.push_back(clave4(l));
    EXPECT_EQ(oidas, (std::vector<std::string>{"e", "BORRAR", "BORRAR", "a"}));
}

// ---------------------------------------------------------------- leaving the service

TEST_F(TableroRecargaTest, LeavingTheRealtimeServiceKeepsOneRetryChainAndEndsOnceDisconnected) {
    ASSERT_NO_FATAL_FAILURE(enSalaConRival(true));
    abrirYEmpezar(partida(preguntas(10)));  // off line, while the client is still in a room
    EXPECT_TRUE(logged("NO DESCONECTA"));
    for (int i = 0; i < 3; ++i) {
        tapPass();
        advance(3.2);
        board_->pasar();
        advance(3.2);  // a question each time: each asks to leave
    }
    clearLog();
    advance(5.0);
    EXPECT_LE(loggedCount("NO DESCONECTA"), 6u) << "one retry a second, not one chain per question";
    EXPECT_GE(loggedCount("NO DESCONECTA"), 4u);
    // Out of the room, the next retry leaves the service and the chain ends.
    sesion()->abandonRoom();
    advance(2.0);
    EXPECT_EQ(cliente().state(), platform::rt::Disconnected);
    clearLog();
    advance(3.0);
    EXPECT_FALSE(logged("NO DESCONECTA"));
    EXPECT_EQ(board_->getActionByTag(PantallaTableroBase::TAG_DESCONECTAR), nullptr);
    tapPass();
    advance(3.2);
    EXPECT_FALSE(logged("NO DESCONECTA")) << "a disconnected client has nothing to leave";
}
