// The match screen base: the prize draw, the statistics upload and its answer, the way on
// after a duel, the opponent-gone ending, the abandon, and the popup actions.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "eng/engine.h"
#include "juego_fixture.h"
#include "model/BaseBean.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"

namespace {

using Base = PantallaJuegoBase;

// A stored solo game. Tests put it under the solo keys and read them back afterwards: the same
// text means the game was kept, an empty one that it was cleared.
const char* const kSoloGuardada = R"({"numAciertos":4})";

// Where a duel's ending can lead. FIN and NINGUNO both stay on the board; they differ in that FIN
// has run the board's "fin" hook.
enum class Destino { ESCALERA, PRINCIPAL, SOLO, FIN, NINGUNO };

const char* nombreDe(Destino d) {
    switch (d) {
        case Destino::ESCALERA: return "the ladder";
        case Destino::PRINCIPAL: return "the main screen";
        case Destino::SOLO: return "the solo entry screen";
        case Destino::FIN: return "the friend duel's end screen";
        case Destino::NINGUNO: return "nowhere";
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return "?";
}

}  // namespace

// Works on the fixture's board, whose hooks record what the base class asks of it, and on a
// scripted server that keeps the bodies it receives. Most tests set up a duel, end it in some way,
// let the pending requests finish with settleHttp(), and then check the upload, the stored keys
// and the screen that followed.
class JuegoBaseTest : public JuegoTest {
protected:
    // Where the screen went, after the 0.2 s slide when there is one.
    void esperarDestino(Destino d, bool conTransicion, PartidaLive* partida) {
        SCOPED_TRACE(nombreDe(d));
        // Looks halfway through the 0.2 s slide and then at its end. FIN and NINGUNO change no
        // screen, so there is no slide to catch.
        if (conTransicion && d != Destino::NINGUNO && d != Destino::FIN) {
            advance(0.1);
            EXPECT_TRUE(eng::Director::instance().isInTransition()) << "the screen slides in over 0.2 s";
            advance(0.1);
        }
        frame();
        switch (d) {
            case Destino::ESCALERA: {
                auto* e = showing<EscaleraPrueba>();
                ASSERT_NE(e, nullptr);
                // Compares pointers, not contents: the ladder must be given the very record that
                // was played.
                EXPECT_EQ(e->partida, partida) << "the ladder gets this duel's record";
                // The counter is static and adds up over the rows of a test, so a loop that ends
                // on the ladder sets it to 0 before each row.
                EXPECT_EQ(EscaleraPrueba::creadas, 1);
                break;
            }
            case Destino::PRINCIPAL:
                EXPECT_NE(showing<PrincipalPrueba>(), nullptr);
                break;
            case Destino::SOLO:
                EXPECT_NE(showing<JugarSoloPrueba>(), nullptr);
                break;
            case Destino::FIN:
                EXPECT_EQ(showing<TableroPrueba>(), tablero);
                // Exactly once: a second "fin" would mean the end screen had been opened twice.
                EXPECT_EQ(std::count(tablero->hooks.begin(), tablero->hooks.end(), "fin"), 1);
                EXPECT_FALSE(spinnerShowing());
                break;
            case Destino::NINGUNO:
                // Longer than the 0.2 s slide, so a screen change that began late would be
                // finished and seen.
                advance(0.3);
                EXPECT_EQ(showing<TableroPrueba>(), tablero);
                EXPECT_EQ(EscaleraPrueba::creadas, 0);
                break;
        }
    }

    // The duel decided on the board: the presenter ends on "NUEVO_CONTRARIO".
    void decidir(const char* imagen = "alerta_perder_partida.png") {
        // Marks the duel as decided, which also makes a later abandon do nothing. The presenter
        // then stays for 3 s, and its end runs the pending action: the final upload, whose answer
        // moves the player on.
        tablero->abandonadoYo = true;
        tablero->mostrarAlertaPresentador(imagen, "", true, 3.0f);
        tablero->accionAlerta = Base::NUEVO_CONTRARIO;
    }

    // The board's leave confirmation, with its action, on show.
    void confirmacionCon(const char* accion) {
        tablero->accionAlerta = accion;
        tablero->mostrarAlertaConfirmacion("abandonar", "pop_ventana.png", "delete_ico.png");
        // Gives the popup time to come in before a test taps it. These 0.3 s also count towards
        // any step scheduled earlier.
        advance(0.3);
    }

    // Reads an integer field, or -1 when the key is absent or holds something else. The tables use
    // -1 in the same sense, so one comparison covers both "has this value" and "was not sent".
    static int entero(const rapidjson::Document& d, const char* clave) {
        auto it = d.FindMember(clave);
        return it != d.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : -1;
    }
};

// ---------------------------------------------------------------- the prize draw

TEST_F(JuegoBaseTest, ThePrizeDrawTakesAPrizeNotYetWonAndNothingOnceTenAreListed) {
    struct Caso {
        const char* nombre;
        const char* ganados;
        int numGanados;
        int premio;  // -1: none
        int partidas10;
    };
    // Rows one to three leave a single prize free, which makes the random draw certain: with
    // "0,2,4,6,8,1,3,5,9," only 7 is left. The last two rows already list ten entries, so nothing
    // is drawn. The row of ten ones shows that the number of entries decides this, not which
    // prizes they name.
    const Caso casos[] = {
        {"the tenth win takes the last free prize", "0,1,2,3,4,5,6,7,8,", 10, 9, 1},
        {"the last free prize wherever it lies", "9,8,7,6,4,3,2,1,0,", 10, 5, 1},
        {"a ladder of ten counts only at its tenth win", "0,2,4,6,8,1,3,5,9,", 9, 7, 0},
        {"all ten prizes won", "0,1,2,3,4,5,6,7,8,9,", 10, -1, 0},
        {"ten entries, whatever they hold", "1,1,1,1,1,1,1,1,1,1,", 10, -1, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PartidaLive* p = duelo(true);
        p->puntos_tachados = c.ganados;
        p->numGanados = c.numGanados;
        abrir(p);
        tablero->obtenerPuntos();
        // A drawn prize is added at the end with its comma, so "9,8,7,6,4,3,2,1,0," becomes
        // "9,8,7,6,4,3,2,1,0,5,". With no draw the list stays as it was.
        const std::string esperado = std::string(c.ganados) + (c.premio >= 0 ? std::to_string(c.premio) + "," : "");
        EXPECT_EQ(p->puntos_tachados, esperado);
        EXPECT_EQ(tablero->estadisticas->getPuntos(), c.premio >= 0 ? Base::tablaPuntos[c.premio] : 0);
        // Needs both a tenth win and a prize drawn for it. Nine wins with a draw give 0, and so do
        // ten wins with a full list.
        EXPECT_EQ(tablero->estadisticas->getPartidas10(), c.partidas10);
    }
}

TEST_F(JuegoBaseTest, TenWinsOnASeededSourceDrawEachPrizeOnceTheSameWayEveryTime) {
    auto diezVictorias = [this](std::uint32_t semilla) {
        // Seeded inside the lambda, so the second call starts from the same point of the random
        // sequence as the first.
        eng::Random::seed(semilla);
        PartidaLive* p = duelo(true);
        p->puntos_tachados = "";
        p->numGanados = 0;
        abrir(p);
        for (int i = 0; i < 10; ++i) {
            // The win is counted before its draw, so the tenth draw sees ten wins and counts the
            // finished ladder.
            ++p->numGanados;
            tablero->obtenerPuntos();
        }
        // The points of the ten draws add up in the same statistics: 1 + 500 + 1000 + 2000 + 5000
        // is 8501, and twice that is 17002.
        EXPECT_EQ(tablero->estadisticas->getPuntos(), 17002) << "two each of 1, 500, 1000, 2000 and 5000";
        EXPECT_EQ(tablero->estadisticas->getPartidas10(), 1);
        return p->puntos_tachados;
    };
    const std::string una = diezVictorias(7);
    const std::vector<int> premios = Utilidades::stringToVectorInt(una, ',');
    EXPECT_EQ(std::set<int>(premios.begin(), premios.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The set above shows that no prize is missing but would hide a repeat; ten entries for ten
    // different prizes rule that out.
    EXPECT_EQ(premios.size(), 10u) << una;
    EXPECT_EQ(diezVictorias(7), una) << "the same seed draws the same prizes";
}

// ---------------------------------------------------------------- the upload

TEST_F(JuegoBaseTest, AnUploadCarriesTheCountersSinceTheLastOneAndPutsNewAchievementsFirst) {
    struct Caso {
        const char* esperando;
        const char* respuesta;
        const char* quedan;
    };
    // New achievements go in front of those still waiting: "7,9," before "5," gives "7,9,5,". An
    // empty list and an answer without the key both leave the waiting ones untouched.
    const Caso casos[] = {
        {"5,", R"({"correcto":"true","logros":"7,9,"})", "7,9,5,"},
        {"", R"({"correcto":"true","logros":"3,"})", "3,"},
        {"5,", R"({"correcto":"true","logros":""})", "5,"},
        {"5,", R"({"correcto":"true"})", "5,"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta);
        server->clearReceived();
        server->on(kEstadis, c.respuesta);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS, c.esperando);
        abrir(duelo(true));
        Estadis* e = tablero->estadisticas;
        e->setIdContrario(kRivalId);
        e->setPreguntasAcertadasSolo(3);
        e->setDuelosGanados(1);
        e->setDuelosPerdidos(0);
        e->setPartidas10(1);
        e->setPuntos(500);
        e->setPreguntasAcertadas(4);
        e->setPreguntasFalladas(2);
        tablero->mandarEstadisticas();
        // The check comes before the answer does. The counters are taken out at the moment of
        // sending, so whatever is counted while the request is under way belongs to the next
        // upload and is not sent twice.
        for (const char* k : {"duelosGanados", "duelosPerdidos", "partidas10", "puntos", "preguntasAcertadas",
                              "preguntasFalladas"})
            EXPECT_FALSE(e->has(k)) << k << " is reset as soon as the upload goes";
        // These say who is playing and against whom, or are not counted per upload, so they stay
        // for the next one.
        for (const char* k : {"accion", "idUsuario", "idContrario", "preguntasAcertadasSolo"}) EXPECT_TRUE(e->has(k)) << k;
        ASSERT_TRUE(settleHttp());

        ASSERT_EQ(subidas().size(), 1u);
        rapidjson::Document d = parse(subidas()[0]);
        EXPECT_STREQ(d["accion"].GetString(), "mandar_estaditicas");
        EXPECT_EQ(entero(d, "idUsuario"), kMiId);
        EXPECT_EQ(entero(d, "idContrario"), kRivalId);
        EXPECT_EQ(entero(d, "duelosGanados"), 1);
        EXPECT_EQ(entero(d, "puntos"), 500);
        EXPECT_EQ(entero(d, "preguntasAcertadas"), 4);
        EXPECT_EQ(entero(d, "preguntasFalladas"), 2);
        EXPECT_TRUE(d.HasMember("token"));
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS), c.quedan);
        EXPECT_EQ(BDLocal::getStringForKey("HAY_PETICION"), "") << "the stored body holds the token: it goes";

        // The next upload carries what changed since.
        e->setPreguntasFalladas(1);
        tablero->mandarEstadisticas();
        ASSERT_TRUE(settleHttp());
        ASSERT_EQ(subidas().size(), 2u);
        rapidjson::Document d2 = parse(subidas()[1]);
        EXPECT_EQ(entero(d2, "preguntasFalladas"), 1);
        for (const char* k : {"duelosGanados", "puntos", "preguntasAcertadas", "partidas10"}) EXPECT_FALSE(d2.HasMember(k)) << k;
        EXPECT_EQ(entero(d2, "idContrario"), kRivalId);
        // A life lost only uploads.
        esperarDestino(Destino::NINGUNO, false, nullptr);
        EXPECT_FALSE(popupShowing());
    }
}

TEST_F(JuegoBaseTest, AFailedUploadGoesAgainTwentyTimesWithItsOwnBodyThenIsDropped) {
    struct Caso {
        const char* nombre;
        bool final;
    };
    const Caso casos[] = {
        {"an upload after a life lost", false},
        {"the upload of the decided duel", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        server->clearReceived();
        server->on(kEstadis, R"({"correcto":"false"})");
        EscaleraPrueba::creadas = 0;
        PartidaLive* p = duelo(true);
        abrir(p);
        tablero->estadisticas->setPreguntasFalladas(1);
        if (c.final)
            decidir();
        else
            tablero->mandarEstadisticas();
        advance(3.0);
        ASSERT_TRUE(settleResends());

        const std::vector<std::string> cuerpos = subidas();
        ASSERT_EQ(cuerpos.size(), 21u) << "the first send and twenty more";
        for (const std::string& b : cuerpos) EXPECT_EQ(b, cuerpos[0]) << "always its own body";
        EXPECT_EQ(BDLocal::getStringForKey("HAY_PETICION"), "");
        EXPECT_FALSE(spinnerShowing());
        if (!c.final) {
            EXPECT_FALSE(popupShowing()) << "nobody waits for it: nothing is shown";
            esperarDestino(Destino::NINGUNO, false, nullptr);
            continue;
        }
        // The player waited for it: an alert, and the way on without the statistics.
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().text(), texto("ERROR_CONEXION"));
        acceptPopup();
        esperarDestino(Destino::ESCALERA, true, p);
    }
}

TEST_F(JuegoBaseTest, TheFinalUploadsAnswerLeadsWhereTheDuelEnded) {
    struct Caso {
        const char* nombre;
        bool aleatoria;
        bool tiempoReal;
        bool salir;
        bool decidido;
        Destino destino;
        bool transicion;
        const char* soloQueda;  // BD_LOCAL_PARTIDA_SOLO afterwards
    };
    // A ladder duel has aleatoria set; a friend duel is in real time without it; a solo game has
    // neither. An upload moves the player on if the duel was decided or if a solo player leaves.
    // The last row sets salir in a friend duel to show that the flag has no such effect there.
    const Caso casos[] = {
        {"a ladder duel against a player", true, true, false, true, Destino::ESCALERA, true, kSoloGuardada},
        {"a ladder duel against the bot", true, false, false, true, Destino::ESCALERA, true, kSoloGuardada},
        {"a friend duel", false, true, false, true, Destino::FIN, false, kSoloGuardada},
        {"a solo game over", false, false, false, true, Destino::SOLO, false, ""},
        {"a solo player who leaves", false, false, true, false, Destino::SOLO, true, kSoloGuardada},
        {"a life lost in a ladder duel", true, true, false, false, Destino::NINGUNO, false, kSoloGuardada},
        {"a life lost in a friend duel", false, true, true, false, Destino::NINGUNO, false, kSoloGuardada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EscaleraPrueba::creadas = 0;
        // Both solo keys are filled first, so each row shows what it clears. A solo game over
        // empties the saved game, while leaving keeps it to be taken up again.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, kSoloGuardada);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, kSoloGuardada);
        PartidaLive* p = duelo(c.aleatoria);
        abrir(p, c.tiempoReal);
        tablero->salir = c.salir;
        if (c.decidido) {
            decidir();
            // 2.9 s is just short of the presenter's 3 s, so no spinner may show yet; the 0.1 s
            // after it reaches the end.
            advance(2.9);
            EXPECT_FALSE(spinnerShowing());
            advance(0.1);
            EXPECT_TRUE(spinnerShowing()) << "the presenter's end uploads behind the spinner";
        } else {
            tablero->mandarEstadisticas();
        }
        ASSERT_TRUE(settleHttp());
        ASSERT_EQ(server->count(kEstadis), 1u);
        server->clearReceived();
        esperarDestino(c.destino, c.transicion, p);
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO), c.soloQueda);
        // Either way out of a solo game empties the temporary copy, even when the saved game
        // stays. The other duels do not touch it.
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP),
                  c.destino == Destino::SOLO ? "" : kSoloGuardada);
    }
}

TEST_F(JuegoBaseTest, ALateAnswerOfALifeLostUploadNeverMovesThePlayerOn) {
    PartidaLive* p = duelo(true);
    abrir(p);
    // A life lost; its answer is still to come when the duel is decided.
    tablero->estadisticas->setPreguntasFalladas(1);
    // This upload must not lead anywhere, although the duel is decided by the time its answer is
    // read. What counts is which upload the answer belongs to; going by the board's state on
    // arrival would move the player on twice, once for each answer.
    tablero->mandarEstadisticas();
    decidir();
    advance(3.0);
    // Both answers come now, the life lost's first.
    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(subidas().size(), 2u);
    advance(0.5);
    ASSERT_NE(showing<EscaleraPrueba>(), nullptr);
    EXPECT_EQ(EscaleraPrueba::creadas, 1) << "one ladder for one record";
    EXPECT_EQ(showing<EscaleraPrueba>()->partida, p);
}

TEST_F(JuegoBaseTest, AnUploadAndAnotherRequestFailingTogetherEachResendTheirOwnBodyToTheirOwnHandler) {
    // The board's question refill in flight with the upload: both store their body under
    // the same local key, the refill last.
    const std::vector<std::string> fallos = {R"({"correcto":"false"})", R"({"correcto":"false"})",
                                             R"({"correcto":"false"})"};
    std::vector<std::string> estadis = fallos;
    estadis.push_back(R"({"correcto":"true","logros":"4,"})");
    std::vector<std::string> preguntas = fallos;
    preguntas.push_back(R"({"correcto":"true","preguntas":[{"pregunta":"q","respuesta":"r","respuestaMedia":"_"}]})");
    server->onSequence(kEstadis, estadis);
    server->onSequence("dame_pregunta", preguntas);
    PartidaLive* p = duelo(true);
    abrir(p);

    tablero->estadisticas->setPreguntasAcertadas(2);
    tablero->mandarEstadisticas();
    BaseBean refill;
    refill.setInt("peticion", 1);
    refill.setString("accion", "dame_pregunta");
    const std::string cuerpoRefill = refill.serialize();
    BDLocal::setStringForKey("HAY_PETICION", cuerpoRefill);
    int respuestasRefill = 0;
    std::function<void(eng::HttpClient*, eng::HttpResponse*)> alRefill;
    alRefill = [&](eng::HttpClient*, eng::HttpResponse* r) {
        PartidaLive llegada;
        if (!Utilidades::recibirDatos(r, &llegada, false)) {
            HacerPeticion::reenviar(r, HacerPeticion::Familia::GUARDADA_20, HacerPeticion::Manejador(alRefill));
            return;
        }
        respuestasRefill += llegada.countPreguntas();
    };
    HacerPeticion::peticion(cuerpoRefill, HacerPeticion::Manejador(alRefill));
    ASSERT_TRUE(settleResends());

    const std::vector<std::string> subidasHechas = subidas();
    ASSERT_EQ(subidasHechas.size(), 4u);
    for (const std::string& b : subidasHechas) {
        rapidjson::Document d = parse(b);
        EXPECT_STREQ(d["accion"].GetString(), "mandar_estaditicas");
        EXPECT_EQ(entero(d, "preguntasAcertadas"), 2) << "counted once, in every send of its own body";
    }
    const std::vector<std::string> refills = server->bodies("dame_pregunta");
    ASSERT_EQ(refills.size(), 4u);
    for (const std::string& b : refills) EXPECT_EQ(b, cuerpoRefill);
    EXPECT_EQ(respuestasRefill, 1) << "the refill's handler read the refill's answer";
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS), "4,") << "the upload's read its own";
    EXPECT_EQ(BDLocal::getStringForKey("HAY_PETICION"), cuerpoRefill)
        << "the upload leaves alone the body another request stored";
}

TEST_F(JuegoBaseTest, AWayOnToAScreenNotPluggedInYetShowsAPlaceholder) {
    // Takes the ladder screen off its route, so the end of the duel asks for a screen that nobody
    // provides.
    Pantallas::sustituirPartida(nullptr);
    abrir(duelo(true));
    decidir();
    advance(3.0);
    ASSERT_TRUE(settleHttp());
    advance(0.3);
    EXPECT_TRUE(logged("no ladder screen is plugged in yet"));
    eng::Scene* escena = runningScene();
    ASSERT_NE(escena, nullptr);
    EXPECT_EQ(escena->getChildrenCount(), 0u) << "an empty scene";
}

// ---------------------------------------------------------------- an opponent gone

TEST_F(JuegoBaseTest, AnOpponentGoneEndsTheDuelByItsKindAndTheLivesHeHadLeft) {
    struct Caso {
        const char* nombre;
        bool aleatoria;
        int vidas2;
        const char* accion;
        bool victoria;
        Destino destino;
    };
    // With one life left the opponent's going is a win, whatever the pending action. With more
    // lives it is not: a ladder duel is dropped without statistics, while a friend duel still
    // uploads them, without a win.
    const Caso casos[] = {
        {"a ladder duel, three lives left: dropped", true, 3, Base::RECUPERAR, false, Destino::ESCALERA},
        {"a ladder duel, two lives left: dropped", true, 2, Base::RECUPERAR, false, Destino::ESCALERA},
        {"a ladder duel, one life left: won", true, 1, Base::RECUPERAR, true, Destino::ESCALERA},
        {"a friend who left, three lives", false, 3, Base::SALIR, false, Destino::PRINCIPAL},
        {"a friend away, two lives", false, 2, Base::DESCONECTADO, false, Destino::PRINCIPAL},
        {"a friend who left, one life: won", false, 1, Base::SALIR, true, Destino::PRINCIPAL},
        {"a friend not back, one life: won", false, 1, Base::RECUPERAR, true, Destino::PRINCIPAL},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        server->clearReceived();
        EscaleraPrueba::creadas = 0;
        // A marker in place of a saved ladder. Only the dropped ladder duel may overwrite it; in
        // the other rows it must still read "antes".
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "antes");
        PartidaLive* p = duelo(c.aleatoria, 3, c.vidas2);
        abrir(p);
        tablero->programarPaso(1.0f);
        tablero->contrarioDesconectado = true;
        tablero->mostrarAlerta("usuario_desconexion");
        tablero->accionAlerta = c.accion;
        advance(0.3);
        acceptPopup();
        EXPECT_EQ(takeHooks(), Textos{"desconectado"}) << "the duel stops: the clock and its pending steps";
        EXPECT_TRUE(tablero->abandonadoYo);

        if (c.aleatoria && !c.victoria) {
            // Not a win: the ladder is saved without this duel and no statistics go.
            EXPECT_EQ(p->tachados, "4,");
            EXPECT_EQ(p->nombres, "luis,");
            EXPECT_EQ(p->contrarios, "15,42,") << "the opponent stays excluded";
            EXPECT_EQ(p->puntos_tachados, "3,");
            EXPECT_EQ(p->getGanador(), 0);
            PartidaLive guardada;
            // Reads the saved ladder back as the game would. The wins and crossed-out steps are
            // those from before this duel, and neither its questions nor its token are stored.
            guardada.deserialize(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10).c_str());
            EXPECT_EQ(guardada.tachados, "4,");
            EXPECT_EQ(guardada.nombres, "luis,");
            EXPECT_EQ(guardada.numGanados, 1);
            EXPECT_FALSE(guardada.has("preguntas"));
            EXPECT_FALSE(guardada.has("token"));
            ASSERT_TRUE(settleHttp());
            EXPECT_EQ(server->count(kEstadis), 0u);
            esperarDestino(c.destino, true, p);
            continue;
        }
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10), "antes");
        if (c.victoria) {
            EXPECT_EQ(p->getGanador(), kMiId);
            EXPECT_EQ(popup().image(), "alerta_ganar_partida.png");
            EXPECT_FALSE(tablero->teclado->isVisible());
            EXPECT_EQ(tablero->mensajeTeclado, nullptr);
            // The ladder starts with one win, so this one makes two; a friend duel does not count
            // towards a ladder and stays at 0.
            EXPECT_EQ(p->numGanados, c.aleatoria ? 2 : 0);
            // The list starts as "3,", two characters, and a one-digit prize with its comma makes
            // four.
            EXPECT_EQ(p->puntos_tachados.size(), c.aleatoria ? 4u : 0u) << "a prize only in a ladder duel";
            // Lets any request finish while the presenter is still up, so an upload sent too early
            // would be seen here. The 3 s below then end the presenter.
            ASSERT_TRUE(settleHttp());
            EXPECT_EQ(server->count(kEstadis), 0u) << "nothing goes before the presenter ends";
            advance(3.0);
        }
        ASSERT_TRUE(settleHttp());
        ASSERT_EQ(server->count(kEstadis), 1u);
        rapidjson::Document d = server->lastBody(kEstadis);
        EXPECT_EQ(entero(d, "duelosGanados"), c.victoria ? 1 : -1);
        if (c.aleatoria) {
            const std::vector<int> premios = Utilidades::stringToVectorInt(p->puntos_tachados, ',');
            // The newest prize is the last entry, so its points must be the ones uploaded. Dropped
            // ladder duels have already left the loop, so only ladder wins get here.
            EXPECT_EQ(entero(d, "puntos"), Base::tablaPuntos[premios.back()]);
        } else {
            EXPECT_FALSE(d.HasMember("puntos"));
        }
        esperarDestino(c.destino, true, p);
    }
}

// ---------------------------------------------------------------- abandoning

TEST_F(JuegoBaseTest, AnAbandonStopsTheDuelFirstAndCountsALostDuelOnlyOnTheLastLife) {
    struct Caso {
        const char* nombre;
        const char* accion;
        bool aleatoria;
        bool tiempoReal;
        int vidas1;
        bool yaDecidido;
        // A duel counts as lost only if it is abandoned on the last life. With two or three lives
        // left the upload still goes, but without duelosPerdidos.
        int perdidos;  // -1: not in the upload
        Destino destino;
    };
    const Caso casos[] = {
        {"a ladder duel, three lives", Base::ABANDONAR, true, true, 3, false, -1, Destino::ESCALERA},
        {"a ladder duel, two lives", Base::ABANDONAR, true, true, 2, false, -1, Destino::ESCALERA},
        {"a friend duel, last life", Base::ABANDONAR, false, true, 1, false, 1, Destino::PRINCIPAL},
        {"a bot duel, three lives", Base::ABANDONAR_AUTO, true, false, 3, false, -1, Destino::ESCALERA},
        {"a bot duel, last life", Base::ABANDONAR_AUTO, true, false, 1, false, 1, Destino::ESCALERA},
        {"a bot duel already decided", Base::ABANDONAR_AUTO, true, false, 1, true, -1, Destino::NINGUNO},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        server->clearReceived();
        EscaleraPrueba::creadas = 0;
        PartidaLive* p = duelo(c.aleatoria, c.vidas1, 3);
        abrir(p, c.tiempoReal);
        // Set before the confirmation is accepted: an abandon that finds the duel already decided
        // must neither upload nor name a winner.
        tablero->abandonadoYo = c.yaDecidido;
        // This step is due at 1.0 s. The confirmation takes 0.3 s and 1.0 s follows the accept,
        // 1.3 s in all, so a step left running would show up as "paso" among the hooks.
        tablero->programarPaso(1.0f);
        tablero->estadisticas->setPreguntasAcertadas(2);
        confirmacionCon(c.accion);
        acceptPopup();
        advance(1.0);
        ASSERT_TRUE(settleHttp());
        if (c.yaDecidido) {
            EXPECT_EQ(server->count(kEstadis), 0u) << "the decided duel's own upload moves on";
            EXPECT_EQ(p->getGanador(), 0);
            esperarDestino(c.destino, false, p);
            continue;
        }
        EXPECT_EQ(takeHooks(), Textos{"desconectado"}) << "the clock and the duel's pending steps stop first";
        // The rival is named the winner on any abandon, even one with lives left that is not
        // uploaded as a lost duel.
        EXPECT_EQ(p->getGanador(), kRivalId);
        ASSERT_EQ(server->count(kEstadis), 1u);
        rapidjson::Document d = server->lastBody(kEstadis);
        EXPECT_EQ(entero(d, "duelosPerdidos"), c.perdidos);
        EXPECT_EQ(entero(d, "preguntasAcertadas"), 2);
        esperarDestino(c.destino, true, p);
    }
}

TEST_F(JuegoBaseTest, ACancelledAbandonChangesNothing) {
    for (const char* accion : {Base::ABANDONAR, Base::ABANDONAR_AUTO}) {
        SCOPED_TRACE(accion);
        abrir(duelo(true));
        tablero->programarPaso(1.0f);
        confirmacionCon(accion);
        // Cancelling clears the pending action and leaves the duel's timing alone, so the step due
        // at 1.0 s still runs and is the only hook recorded.
        cancelPopup();
        EXPECT_EQ(tablero->accionAlerta, "");
        advance(1.0);
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(takeHooks(), Textos{"paso"});
        EXPECT_EQ(server->count(kEstadis), 0u);
        EXPECT_FALSE(tablero->abandonadoYo);
    }
}

// ---------------------------------------------------------------- popup actions

TEST_F(JuegoBaseTest, APresenterNeverRunsAnAlertsEndingAndAnAlertNeverRunsAPresenters) {
    // An alert's ending under a presenter that ends first.
    abrir(duelo(false, 3, 3));
    tablero->mostrarAlertaPresentador("alerta_acierto.png", "", true, 1.0f);
    tablero->contrarioDesconectado = true;
    tablero->mostrarAlerta("", "alerta_opo_retirado.png", "");
    // Presenter and alert share this one field, so the screen has to know which popup the action
    // belongs to. Here it is the alert's, and the presenter that ends first, after 1 s, must not
    // run it.
    tablero->accionAlerta = Base::SALIR;
    advance(1.2);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count(kEstadis), 0u) << "the presenter's end leaves the alert's ending alone";
    EXPECT_EQ(tablero->accionAlerta, Base::SALIR);
    EXPECT_TRUE(tablero->hayPopup);
    acceptPopup();
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count(kEstadis), 1u) << "its own accept runs it, once";
    server->clearReceived();

    // A decided duel's presenter with an alert accepted before it ends.
    abrir(duelo(true));
    // The reverse case: the action belongs to the 3 s presenter, and an ordinary alert is opened
    // over it and accepted while the presenter is still up.
    decidir();
    tablero->mostrarAlerta("usuario_reconexion", "pop_ventana.png", "info_ico.png");
    advance(0.3);
    acceptPopup();
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count(kEstadis), 0u) << "the alert leaves the presenter's action alone";
    EXPECT_EQ(tablero->accionAlerta, Base::NUEVO_CONTRARIO);
    // Another presenter ending later finds nothing left to do.
    tablero->mostrarAlertaPresentador("alerta_acierto.png", "", true, 3.0f);
    advance(2.5);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count(kEstadis), 1u);
    // The second presenter has now had 2.5 + 1.0 = 3.5 s and is past its own 3 s. The action was
    // used up by the first, so no other upload may follow.
    advance(1.0);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count(kEstadis), 1u) << "one action, one upload";
}

TEST_F(JuegoBaseTest, ARejoinedDuelOrNoActionMakesThePopupsDoNothing) {
    for (const char* accion : {Base::PARTIDA_TR, ""}) {
        SCOPED_TRACE(accion);
        abrir(duelo(true));
        // The step falls due at 2.0 s and the waits below add up to 0.3 + 0.3 + 1.5 = 2.1 s.
        // Seeing "paso" at the end shows that none of the three popups stopped the duel.
        tablero->programarPaso(2.0f);
        confirmacionCon(accion);
        acceptPopup();
        tablero->mostrarAlerta("usuario_reconexion");
        advance(0.3);
        acceptPopup();
        // The third kind of popup, after a confirmation and an alert. It ends by itself after 0.5
        // s and must likewise neither upload nor leave the board.
        tablero->mostrarAlertaPresentador("alerta_acierto.png", "", true, 0.5f);
        advance(1.5);
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(takeHooks(), Textos{"paso"});
        EXPECT_EQ(server->count(kEstadis), 0u);
        EXPECT_FALSE(tablero->abandonadoYo);
        EXPECT_EQ(showing<TableroPrueba>(), tablero);
    }
}
