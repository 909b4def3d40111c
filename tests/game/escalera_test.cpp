// The ladder screen: its opening by the last duel's outcome, the played list and its
// repair, the help, the back and delete buttons.
#include <algorithm>
#include <set>

#include "escalera_fixture.h"

namespace rt = platform::rt;

TEST_F(EscaleraTest, OpeningActsOnTheLastDuelsOutcome) {
    struct Caso {
        const char* que;
        int ganador;
        bool guarda;        // the ladder is saved (else "" or left as it was)
        bool borra;         // "" is stored
        bool eliminacion;   // the elimination screen comes up
        bool conecta;       // the connection step runs
    };
    const Caso casos[] = {
        {"won", kMiId, true, false, false, true},
        {"lost", kRivalId, false, true, true, true},
        {"none decided", 0, false, false, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "previo");
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR);
        PartidaLive* p = ladder("4,9,", "luis,rival,", c.ganador == kRivalId ? "3," : "3,8,", c.ganador);
        p->addPreguntas("q", "a", "_");
        clearLog();
        abrirEscalera(p);
        ASSERT_NE(escalera(), nullptr);
        if (c.guarda) {
            const std::string g = guardada();
            EXPECT_NE(g.find("\"tachados\":\"4,9,\""), std::string::npos) << g;
            EXPECT_EQ(g.find("preguntas"), std::string::npos) << "saved without its questions";
        } else if (c.borra) {
            EXPECT_EQ(guardada(), "");
        } else {
            EXPECT_EQ(guardada(), "previo");
        }
        EXPECT_EQ(escalera()->accionAlerta, c.eliminacion ? "GANADO" : "");
        EXPECT_EQ(findByImage("eliminado_yo_15.png") != nullptr, c.eliminacion);
        EXPECT_EQ(logged("ESTADO "), c.conecta);
        // The marker of the duel just lost stays lit; every other played one is off.
        EXPECT_EQ(imagenTrampilla(4), "oponent_off.png");
        EXPECT_EQ(imagenTrampilla(9), c.ganador == kRivalId ? "oponent_on.png" : "oponent_off.png");
        EXPECT_EQ(imagenTrampilla(1), "oponent_on.png");
    }
}

TEST_F(EscaleraTest, AWonDuelPlaysItsAnimationOnceAndCountsThePrizeIn) {
    bringRealtimeTo(rt::JoinedLobby);
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR);
    // Prizes 500 (index 3) and then 5000 (index 8), the last one just won.
    PantallaPartida* e = abrirEscalera(ladder("4,9,", "luis,rival,", "3,8,", kMiId));
    ASSERT_NE(e, nullptr);
    // 2.5 s in: the total still lacks the new prize, the beaten opponent's name is up.
    EXPECT_EQ(e->lblPuntos->getString(), "500");
    EXPECT_NE(findByText("rival"), nullptr);
    EXPECT_TRUE(findByImage("marco.png"));
    // Taps are refused while the result is on.
    tapNode(e->trampillas[0]);
    EXPECT_FALSE(e->haylobby);
    advance(0.6);  // the count-up has started at 3 s
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR));
    frames(99);
    EXPECT_EQ(e->lblPuntos->getString(), "5500");
    EXPECT_TRUE(e->dejamosPulsarPartida);
    EXPECT_EQ(e->capaFin, nullptr) << "the layer goes 3 s after the animation began";
    // Reopened from the main screen, the same saved ladder plays nothing.
    PantallaPartida* otra = abrirEscalera(ladder("4,9,", "luis,rival,", "3,8,", 0));
    EXPECT_EQ(otra->lblPuntos->getString(), "5500");
    EXPECT_EQ(otra->capaFin, nullptr);
}

TEST_F(EscaleraTest, TheCountUpTakesItsFramesForEachPrize) {
    struct Caso {
        int indice, frames;
    };
    // 1 point on the first frame; 500 in 101; 1000 in 91; 2000 in 96; 5000 in 99.
    for (const Caso c : {Caso{0, 1}, Caso{2, 101}, Caso{4, 91}, Caso{6, 96}, Caso{8, 99}}) {
        SCOPED_TRACE(c.indice);
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR);
        PantallaPartida* e = abrirEscalera(ladder("2,", "x,", std::to_string(c.indice) + ",", kMiId));
        const int premio = PantallaJuegoBase::tablaPuntos[c.indice];
        // From the count-up's first frame (the total leaves 0) to its last (touches back).
        int espera = 0;
        while (e->lblPuntos->getString() == "0" && espera++ < 600) advance(testkit::kFrame);
        ASSERT_EQ(e->lblPuntos->getString() == "0", false);
        int n = 1;
        while (!e->dejamosPulsarPartida && n < 300) {
            advance(testkit::kFrame);
            ++n;
        }
        EXPECT_EQ(e->lblPuntos->getString(), std::to_string(premio));
        EXPECT_EQ(n, c.frames);
    }
}

TEST_F(EscaleraTest, PlayedMarkersShowTheirNamesPrizesAndTheTotal) {
    PantallaPartida* e = abrirEscalera(ladder("3,7,1,", "ana,bea,carla,", "9,2,", 0, 2));
    ASSERT_NE(e, nullptr);
    for (int n : {3, 7, 1}) EXPECT_EQ(imagenTrampilla(n), "oponent_off.png") << n;
    EXPECT_EQ(imagenTrampilla(2), "oponent_on.png");
    // Names above their markers, prizes below (0 for a duel without a prize).
    eng::Label* bea = findByText("bea");
    ASSERT_NE(bea, nullptr);
    EXPECT_EQ(bea->getPosition(), eng::Vec2(95, 147 + 43));
    EXPECT_TRUE(findByText("5000"));
    EXPECT_TRUE(findByText("500"));
    EXPECT_TRUE(findByText("0"));
    EXPECT_EQ(e->lblPuntos->getString(), "5500");
    // The won panels show their won state; the others stay available.
    EXPECT_EQ(e->panelesPuntos[9]->getFrameName(), "score_5k_off.png");
    EXPECT_EQ(e->panelesPuntos[2]->getFrameName(), "score_500_off.png");
    EXPECT_EQ(e->panelesPuntos[8]->getFrameName(), "score_5k_on.png");
    EXPECT_EQ(e->panelesPuntos[2]->getPositionY(), 622);
}

TEST_F(EscaleraTest, TheRepairGivesEachBadMarkerAFreeNumberAndEnds) {
    struct Caso {
        const char* que;
        std::string tachados;
        std::size_t entradas;
    };
    const Caso casos[] = {
        {"a zero", "0,3,", 2},
        {"eleven", "11,", 1},
        {"a repeat", "3,3,", 2},
        {"not a number", "x,5,", 2},
        {"one free number left", "1,2,3,4,5,6,7,8,9,0,", 10},
        {"more entries than markers", "1,2,3,4,5,6,7,8,9,10,0,4,", 10},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        PantallaPartida* e = abrirEscalera(ladder(c.tachados, "a,b,c,d,e,f,g,h,i,j,k,l,", ""));
        ASSERT_NE(e, nullptr);
        const std::vector<int> v = Utilidades::stringToVectorInt(e->datosPartidaLive->tachados, ',');
        EXPECT_EQ(v.size(), c.entradas);
        EXPECT_EQ(std::set<int>(v.begin(), v.end()).size(), v.size()) << "no number twice";
        for (int n : v) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 10);
        }
        EXPECT_LE(Utilidades::stringToVectorString(e->datosPartidaLive->nombres, ',').size(), 10u);
    }
}

TEST_F(EscaleraTest, DeleteAsksOnlyWhenALadderIsSaved) {
    // Nothing saved: straight to the main screen.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "");
    abrirEscalera();
    tapNode(escalera()->getChildByTag(PantallaPartida::TAG_BORRAR));
    advance(0.5);
    EXPECT_TRUE(showing<PrincipalPrueba>());
    // Saved: the confirmation, whose accept erases it.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "{\"tachados\":\"1,\"}");
    abrirEscalera(ladder("1,", "x,", "0,"));
    tapNode(escalera()->getChildByTag(PantallaPartida::TAG_BORRAR));
    advance(0.5);
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().text(), texto("borrar_partida"));
    acceptPopup();
    advance(0.5);
    EXPECT_EQ(guardada(), "");
    EXPECT_TRUE(showing<PrincipalPrueba>());
}

TEST_F(EscaleraTest, TheHelpBlocksTheLadderUntilTouchedOrBackedOut) {
    for (bool conAtras : {false, true}) {
        SCOPED_TRACE(conAtras ? "back key" : "touch");
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_AYUDA_MOSTRADA);
        PantallaPartida* e = abrirEscalera();
        ASSERT_NE(findByImage("tuto.jpg"), nullptr);
        EXPECT_TRUE(e->hayPopup);
        if (conAtras)
            pressBack();
        else
            tap(240, 400);
        frame();
        EXPECT_EQ(findByImage("tuto.jpg"), nullptr);
        EXPECT_TRUE(showing<PantallaPartida>()) << "the back key only closes the help";
        advance(0.6);
        EXPECT_FALSE(e->hayPopup);
        // Shown once only.
        abrirEscalera();
        EXPECT_EQ(findByImage("tuto.jpg"), nullptr);
    }
    // With nothing up the back key leaves for the main screen.
    pressBack();
    advance(0.5);
    EXPECT_TRUE(showing<PrincipalPrueba>());
}

TEST_F(EscaleraTest, ALeaveMadeByTheLadderItselfOpensNoSearchRoom) {
    // Back from a won duel while still in the duel's room.
    Rival& r = elRival();
    bringRealtimeTo(rt::JoinedLobby);
    ASSERT_TRUE(r.crearSalaAleatoria("es"));
    sesion()->joinRandomRoom(true, "", "es");
    for (int i = 0; i < 5 && cliente().state() != rt::Joined; ++i) cliente().service();
    ASSERT_EQ(cliente().state(), rt::Joined);
    abrirEscalera(ladder("2,", "rival,", "5,", kMiId));
    advance(40);
    EXPECT_EQ(cliente().state(), rt::JoinedLobby) << salaDelJuego();
    EXPECT_FALSE(automataPedido());
    EXPECT_EQ(preguntasPedidas(), 0u);
}

TEST_F(EscaleraTest, MarkerTapsThatStartNoSearch) {
    struct Caso {
        const char* que;
        PartidaLive* (*escalera)();
        int trampilla;
        int estado;
    };
    const Caso casos[] = {
        {"a played marker", [] { return ladder("3,", "x,", "0,"); }, 3, rt::JoinedLobby},
        {"a lost ladder", [] { return ladder("3,", "x,", "", kRivalId); }, 5, rt::JoinedLobby},
        {"disconnected", [] { return ladder("", "", ""); }, 5, rt::Disconnected},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        ObjPhoton::reset();
        rt::Service::shared()->setReachable(true);
        bringRealtimeTo(c.estado);
        // Unreachable: the connection steps fail, so the client stays disconnected.
        rt::Service::shared()->setReachable(c.estado != rt::Disconnected);
        clearLog();
        abrirEscalera(c.escalera(), false);
        // A ladder opened on an unusable client repairs it.
        EXPECT_EQ(logged("1 Connecting... ana"), c.estado == rt::Disconnected);
        advance(3.0);  // past an elimination screen
        clearLog();
        tocarTrampilla(c.trampilla);
        EXPECT_FALSE(escalera()->haylobby);
        EXPECT_FALSE(escalera()->preparacionDuelo().activa());
        if (c.estado == rt::Disconnected) {
            EXPECT_EQ(popup().text(), texto("error_conexion_appwrap"));
            EXPECT_TRUE(logged("1 Connecting... ana"));
        }
    }
}

TEST_F(EscaleraTest, OpeningNoticesALadderLeftByCheatingAndOneInAnotherLanguage) {
    struct Caso {
        const char* que;
        bool trampas;
        const char* idioma;
        const char* clave;
    };
    const Caso casos[] = {
        {"left by cheating", true, "es", "salido_partida"},
        {"another language", false, "en", "partida_distinto_idioma"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "{}");
        if (c.trampas) BDLocal::setTrueForKey(BDLocal::BD_LOCAL_FIN_TRAMPAS);
        PartidaLive* p = ladder("3,", "x,", "1,");
        p->setString("idioma", c.idioma);
        PantallaPartida* e = abrirEscalera(p);
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().text(), texto(c.clave));
        if (c.trampas) {
            EXPECT_EQ(e->datosPartidaLive->tachados, "") << "a new, empty ladder";
            EXPECT_EQ(guardada(), "");
            EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_FIN_TRAMPAS));
        } else {
            EXPECT_EQ(e->datosPartidaLive->tachados, "3,") << "the ladder stays usable";
        }
        acceptPopup();
    }
}

TEST_F(EscaleraTest, TheResultFramesRunWhileTheBigSpriteIsHiddenNeverOverIt) {
    struct Momento {
        double en;          // seconds from the start of the result
        bool grande;        // the big sprite shows
        const char* marco;  // its frame while it shows
        int animaciones;    // running frame animations
    };
    struct Caso {
        const char* que;
        int ganador;
        const char* prefijo;
        std::vector<Momento> momentos;
    };
    // The big sprite scales in and hides at 1.2 s for a win, 0.6 s for an elimination; the
    // 15 frames (0.6 s) run from then on, and the big sprite comes back on their last one.
    const Caso casos[] = {
        {"a win", kMiId, "eliminado_oponente_",
         {{1.15, true, "eliminado_oponente_1.png", 0}, {1.25, false, "", 1}, {1.75, false, "", 1},
          {1.85, true, "eliminado_oponente_15.png", 0}}},
        {"an elimination", kRivalId, "eliminado_yo_",
         {{0.55, true, "eliminado_yo_1.png", 0}, {0.65, false, "", 1}, {1.15, false, "", 1},
          {1.25, true, "eliminado_yo_15.png", 0}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR);
        PartidaLive* p = ladder("4,9,", "luis,rival,", c.ganador == kMiId ? "3,8," : "3,", c.ganador);
        if (!ObjPhoton::getInstance()) bringRealtimeTo(rt::JoinedLobby);
        eng::Director& d = eng::Director::instance();
        eng::Scene* escena = PantallaPartida::createScene(p, false);
        if (d.getRunningScene())
            d.replaceScene(escena);
        else
            d.runWithScene(escena);
        frame();
        PantallaPartida* e = escalera();
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->capaFin, nullptr);
        eng::Node* grande = nullptr;
        for (eng::Node* n : e->capaFin->getChildren()) {
            auto* s = dynamic_cast<eng::Sprite*>(n);
            if (s && s->getFrameName() == std::string(c.prefijo) + "1.png") grande = s;
        }
        ASSERT_NE(grande, nullptr);
        const double inicio = now();
        for (const Momento& m : c.momentos) {
            SCOPED_TRACE(m.en);
            advance(inicio + m.en - now());
            int animaciones = 0;
            for (eng::Node* n : e->capaFin->getChildren()) {
                auto* s = dynamic_cast<eng::Sprite*>(n);
                if (s && s != grande && s->isVisible() && s->getFrameName().rfind(c.prefijo, 0) == 0) ++animaciones;
            }
            EXPECT_EQ(grande->isVisible(), m.grande);
            if (m.grande) {
                EXPECT_EQ(static_cast<eng::Sprite*>(grande)->getFrameName(), m.marco);
            }
            EXPECT_EQ(animaciones, m.animaciones);
        }
    }
}
