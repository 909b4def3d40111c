// The three friend lists built from their answers, the friends lists' re-sends, and a
// pick in every state of the realtime client.
#include "amigos_fixture.h"
#include "services/ImagenFB.h"

namespace {

using ListasAmigosTest = AmigosTest;

// Every sprite of a row (its own image excluded), by image name.
std::vector<std::string> imagenesDe(const eng::Node* fila) {
    // Children come out in the order the row added them, so the lists this is compared with also
    // fix that order: avatar first, then the icons. Labels and other nodes that are not sprites
    // drop out at the cast.
    std::vector<std::string> out;
    for (eng::Node* c : fila->getChildren())
        if (auto* s = dynamic_cast<eng::Sprite*>(c)) out.push_back(s->getImageName());
    return out;
}

}  // namespace

// ---------------------------------------------------------------- building

TEST_F(ListasAmigosTest, EachListIsBuiltFromItsAnswerIncludingTheEmptyOne) {
    struct Caso {
        const char* name;
        std::function<void()> abrir;  // asks for the list and lets the answer arrive
        const char* icono;
        eng::Rect lista;
        bool filaAniadir;
        Textos filas;
    };
    auto red = [this](const std::string& respuesta) {
        server->on("listar_amigos_gloptera", respuesta);
        pantalla->mostrarAlertaAmigosBrenquidosNuevaPartida();
        ASSERT_TRUE(settleHttp());
    };
    auto facebook = [this](eng::ValueVector amigos) {
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "1234");
        pantalla->mostrarAlertaAmigosFBNuevaPartida();
        java.answer(MensajesJava::RESPUESTA_AMIGOS_FB, eng::ValueMap{{"amigos", eng::Value(std::move(amigos))}});
        frame();
    };
    auto fb = [](const char* id, const char* nombre) {
        return eng::Value(eng::ValueMap{{"id", eng::Value(id)}, {"name", eng::Value(nombre)}, {"picture", eng::Value("")}});
    };
    const std::string vacia = R"({"correcto":"true","listaAmigosEncontrados":[]})";
    const Caso casos[] = {
        {"friends", [&] { abrirListaAmigos(listaAmigos({{11, "luis", ""}, {12, "eva", "555"}})); }, "ico_amigos.png",
         eng::Rect(0, 200, 480, 350), true, {"luis", "eva"}},
        {"no friends", [&] { abrirListaAmigos(vacia); }, "ico_amigos.png", eng::Rect(0, 200, 480, 350), true,
         {texto("error_buscar_amigos")}},
        {"friends answered without a list", [&] { abrirListaAmigos(R"({"correcto":"true"})"); }, "ico_amigos.png",
         eng::Rect(0, 200, 480, 350), true, {texto("error_buscar_amigos")}},
        // A row without a name is left out: no avatar stands without its name.
        {"a friend without a name", [&] { abrirListaAmigos(listaAmigos({{11, "", "555"}, {12, "eva", ""}})); },
         "ico_amigos.png", eng::Rect(0, 200, 480, 350), true, {"eva"}},
        {"only friends without a name", [&] { abrirListaAmigos(listaAmigos({{11, "", "555"}})); }, "ico_amigos.png",
         eng::Rect(0, 200, 480, 350), true, {texto("error_buscar_amigos")}},
        {"player network", [&] { red(listaAmigos({{21, "sol", ""}})); }, "ico_amigos_gloptia.png",
         eng::Rect(0, 220, 480, 440), false, {"sol"}},
        {"no player-network friends", [&] { red(vacia); }, "ico_amigos_gloptia.png", eng::Rect(0, 220, 480, 440),
         false, {texto("error_buscar_amigos")}},
        {"Facebook", [&] { facebook({fb("31", "mar"), fb("32", "rio")}); }, "ico_amigos_face.png",
         eng::Rect(0, 220, 480, 440), false, {"mar", "rio"}},
        {"no Facebook friends", [&] { facebook({}); }, "ico_amigos_face.png", eng::Rect(0, 220, 480, 440), false,
         {texto("error_buscar_amigos")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        c.abrir();
        ASSERT_TRUE(popupShowing());
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(popup().alpha(), Alertas::ALFA_PANEL);
        EXPECT_TRUE(popup().sprite(c.icono));
        EXPECT_TRUE(popup().buttonWithImage("ico_volver.png"));
        ASSERT_TRUE(lista());
        EXPECT_EQ(lista()->getViewRect(), c.lista);
        EXPECT_EQ(rowTexts(lista()), c.filas);
        EXPECT_EQ(popup().sprite("add_friend.png") != nullptr, c.filaAniadir);
        tapImage("ico_volver.png");
        advance(0.2);
        EXPECT_EQ(takeHooks(), Textos{"onCancel"});
        ASSERT_FALSE(popupShowing());
    }
}

// The three friends cover the kinds of idFB: empty, all digits, and digits followed by letters.
// Only the second gets the Facebook frame in place of the default avatar.
TEST_F(ListasAmigosTest, AFriendsRowShowsItsAvatarAndTwoIconsTaggedWithTheFriend) {
    abrirListaAmigos(listaAmigos({{11, "luis", ""}, {12, "eva", "555"}, {13, "zoe", "12ab"}}));
    ASSERT_TRUE(lista());
    EXPECT_EQ(imagenesDe(lista()->getItem(0)), (Textos{"avatar_default.png", "user_delete.png", "bt_estadis.png"}));
    EXPECT_EQ(imagenesDe(lista()->getItem(1)), (Textos{"fondo_avatar_fb_listado.png", "user_delete.png", "bt_estadis.png"}));
    EXPECT_EQ(imagenesDe(lista()->getItem(2)), (Textos{"avatar_default.png", "user_delete.png", "bt_estadis.png"}))
        << "an id that is not all digits gets no picture";
    // The tag is the friend's idUsuario, not the row: row 1 carries 12. A tap handler can tell the
    // friend from the icon alone.
    EXPECT_EQ(iconoDe(1, "user_delete.png")->getTag(), 12);
    EXPECT_EQ(iconoDe(1, "bt_estadis.png")->getTag(), 12);
    // Positions are relative to the row: both icons are centred 35 up, with the statistics icon 50
    // to the left of the delete one.
    EXPECT_EQ(iconoDe(1, "user_delete.png")->getPosition(), eng::Vec2(400, 35));
    EXPECT_EQ(iconoDe(1, "bt_estadis.png")->getPosition(), eng::Vec2(350, 35));
    ASSERT_TRUE(settleHttp());
    for (const auto& r : server->received()) {
        // The list request itself is in received() too; the method sets the picture requests apart
        // from it.
        if (r.method == "GET") {
            EXPECT_EQ(r.path, "/555/picture") << "only the valid id asks for a picture";
        }
    }
    // The rows the screen keeps for the picks.
    ASSERT_EQ(pantalla->listaAmigos.size(), 3u);
    // Index and row go together: entry 1 is the friend shown in row 1, which is how a pick finds
    // its bean.
    EXPECT_EQ(pantalla->listaAmigos[1]->idUsuario, 12);
    EXPECT_EQ(pantalla->listaAmigos[1]->idFB, "555");

    // The comparison covers the order of the fields as well as their names. The closing four, from
    // accion to token, also end the other request bodies checked in these tests.
    const Textos claves = ScriptedServer::keysOf(server->bodies("listar_amigos").front());
    EXPECT_EQ(claves, (Textos{"idUsuario", "accion", "version", "deviceID", "token"}));
    EXPECT_EQ(parse(server->bodies("listar_amigos").front())["idUsuario"].GetInt(), kMiId);
}

TEST_F(ListasAmigosTest, AFacebookFriendWhoseIdIsNotAllDigitsGetsTheDefaultPictureAndNoRequest) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "1234");
    pantalla->mostrarAlertaAmigosFBNuevaPartida();
    // Of the three entries two become rows: the number is skipped because it is not a map, while
    // the friend with the odd id keeps his row and loses only his picture. None of them carries a
    // "picture" value, which a row can do without.
    java.answer(MensajesJava::RESPUESTA_AMIGOS_FB,
                eng::ValueMap{{"amigos", eng::Value(eng::ValueVector{
                                             eng::Value(eng::ValueMap{{"id", eng::Value("31")}, {"name", eng::Value("mar")}}),
                                             eng::Value(eng::ValueMap{{"id", eng::Value("../31")}, {"name", eng::Value("rio")}}),
                                             eng::Value(7),  // not a friend at all
                                         })}});
    frame();
    ASSERT_TRUE(lista());
    EXPECT_EQ(rowTexts(lista()), (Textos{"mar", "rio"}));
    // Returns null when the row has no picture node, so the check below fails cleanly before
    // anything is read through it.
    auto foto = [this](long fila) -> ImagenFB* {
        for (eng::Node* c : lista()->getItem(fila)->getChildren())
            if (auto* f = dynamic_cast<ImagenFB*>(c)) return f;
        return nullptr;
    };
    ASSERT_TRUE(foto(0) && foto(1));
    // With the anchor at the bottom left, (60, 7) is the picture's lower left corner, not its
    // centre, and the 0.6 scale grows from there.
    EXPECT_EQ(foto(0)->getAnchorPoint(), eng::Vec2::ANCHOR_BOTTOM_LEFT);
    EXPECT_EQ(foto(0)->getPosition(), eng::Vec2(60, 7));
    EXPECT_FLOAT_EQ(foto(0)->getScale(), 0.6f);
    EXPECT_TRUE(foto(1)->isVisible()) << "the default picture shows at once";
    EXPECT_TRUE(foto(1)->rutaImagen.empty()) << "no file named after that id";
    ASSERT_TRUE(settleHttp());
    // No filter on the method is needed here: this list comes from the Java layer, so the pictures
    // are the only requests expected at the server.
    for (const auto& r : server->received()) {
        EXPECT_EQ(r.path, "/31/picture") << "only the valid id asks for a picture";
    }
}

TEST_F(ListasAmigosTest, TheEmptyRowPicksNothing) {
    // The lobby state matters: a friend picked now would start a duel, so the silence below is due
    // to the row and not to the connection.
    bringRealtimeTo(platform::rt::JoinedLobby);
    abrirListaAmigos(R"({"correcto":"true","listaAmigosEncontrados":[]})");
    pickRow(lista(), 0);
    // Well past the 0.2 s close and the 0.4 s alert of a real pick, so a delayed effect would have
    // shown by now.
    advance(1.0);
    EXPECT_TRUE(takeHooks().empty());
    EXPECT_TRUE(popupShowing());
    EXPECT_EQ(server->count("aviso_partida_tiempo_real"), 0u);
}

TEST_F(ListasAmigosTest, ALongListScrollsAndItsLastRowCanBePicked) {
    bringRealtimeTo(platform::rt::JoinedLobby);
    abrirListaAmigos(listaAmigos(amigosNumerados(12)));
    ASSERT_TRUE(lista());
    // At 76 a row, twelve rows take 912 against a view of 350, so row 11, the last, starts out
    // below the list.
    EXPECT_FALSE(lista()->isItemInView(11));
    ASSERT_TRUE(pickRow(lista(), 11));
    advance(0.2);
    // Rows count from 0 and names from 1, hence amigo12 for row 11. The two spaces enclose the
    // empty idFB.
    EXPECT_EQ(takeHooks(), (Textos{"reto amigo12  es", "onCancel"}));
}

TEST_F(ListasAmigosTest, AnAnswerThatArrivesOverAnotherPopupBuildsNoList) {
    // The delay keeps the answer back until the overlay is up; an immediate one could build the
    // list first and test nothing.
    server->slow("listar_amigos", 0.3, listaAmigos(amigosNumerados(2)));
    pantalla->mostrarAlertaAmigosNuevaPartida();
    // Meanwhile another popup takes the screen (as the lost-connection overlay does).
    pantalla->mostrarAlertaConexion("conexion_perdida");
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(lista(), nullptr);
    EXPECT_EQ(popup().tag(), Alertas::TAG_POPUP_333) << "the overlay stays on show";
    EXPECT_FALSE(spinnerShowing());
    // A single request: an answer dropped because of the overlay is not taken for a failure and
    // sent again.
    EXPECT_EQ(server->count("listar_amigos"), 1u);
}

// ---------------------------------------------------------------- re-sends

TEST_F(ListasAmigosTest, TheFriendsListsAreSentAgainUpToTwentyOneTimesThenTheAnswerIsShown) {
    struct Caso {
        const char* accion;
        void (Alertas::*pedir)();
    };
    const Caso casos[] = {
        {"listar_amigos", &Alertas::mostrarAlertaAmigosNuevaPartida},
        {"listar_amigos_gloptera", &Alertas::mostrarAlertaAmigosBrenquidosNuevaPartida},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.accion);
        server->on(c.accion, R"({"correcto":"false","mensaje":"usuario_no_existe"})");
        server->clearReceived();
        (pantalla->*c.pedir)();
        ASSERT_TRUE(settleResends());
        EXPECT_EQ(server->count(c.accion), 22u) << "the first request and 21 more";
        EXPECT_EQ(popup().text(), texto("usuario_no_existe"));
        EXPECT_FALSE(spinnerShowing());
        acceptPopup();
        takeHooks();

        // A later request counts afresh, and an answer that comes right builds the list.
        server->clearReceived();
        server->onSequence(c.accion, {R"({"correcto":"false","mensaje":"x"})", R"({"correcto":"false","mensaje":"x"})",
                                      listaAmigos(amigosNumerados(1))});
        (pantalla->*c.pedir)();
        ASSERT_TRUE(settleResends());
        EXPECT_EQ(server->count(c.accion), 3u);
        ASSERT_TRUE(lista());
        EXPECT_EQ(rowTexts(lista()), Textos{"amigo1"});
        pantalla->ocultarAlerta(nullptr, 8);
    }
}

TEST_F(ListasAmigosTest, TwoListRequestsInFlightEachCountTheirOwnResends) {
    // Both lists asked for at once (no popup is open yet to refuse the second): each one
    // is sent again on its own count, so neither cuts the other's re-sends short.
    server->on("listar_amigos", R"({"correcto":"false","mensaje":"usuario_no_existe"})");
    server->on("listar_amigos_gloptera", R"({"correcto":"false","mensaje":"x"})");
    pantalla->mostrarAlertaAmigosNuevaPartida();
    pantalla->mostrarAlertaAmigosBrenquidosNuevaPartida();
    ASSERT_TRUE(settleResends());
    EXPECT_EQ(server->count("listar_amigos"), 22u) << "the first request and its own 21 more";
    EXPECT_EQ(server->count("listar_amigos_gloptera"), 22u);
    EXPECT_EQ(loggedCount("reintento"), 42u);
    EXPECT_EQ(popup().text(), texto("usuario_no_existe")) << "the first to give up shows its answer";
}

TEST_F(ListasAmigosTest, AnUnreachableServerEndsWithTheConnectionErrorAfterTheResends) {
    server->refuse();
    pantalla->mostrarAlertaAmigosNuevaPartida();
    ASSERT_TRUE(settleResends());
    EXPECT_EQ(popup().text(), texto("ERROR_CONEXION"));
    EXPECT_EQ(loggedCount("reintento"), 21u);
}

// ---------------------------------------------------------------- picks and the realtime state

TEST_F(ListasAmigosTest, APickStartsAFriendDuelOnlyWhileTheClientIsConnectedOrInTheLobby) {
    namespace rt = platform::rt;
    // -1 stands for no realtime client at all. Joined is among the states that refuse a pick:
    // being inside a room does not count as ready for a friend duel.
    const int estados[] = {-1, rt::PeerCreated, rt::ConnectingToNameserver, rt::Connected, rt::JoinedLobby,
                           rt::Joining, rt::Joined, rt::Disconnected};
    for (int estado : estados) {
        SCOPED_TRACE(std::string("state ") + (estado < 0 ? "none" : rt::stateName(estado)));
        const bool reta = estado == rt::Connected || estado == rt::JoinedLobby;
        server->clearReceived();
        java.clear();
        abrirListaAmigos(listaAmigos({{11, "luis", "777"}, {12, "eva", ""}}));
        // The state is set after the list is open, so the test shows that the state at the moment
        // of the pick decides, not the one the list was built in.
        bringRealtimeTo(estado);
        ASSERT_TRUE(pickRow(lista(), 0));
        EXPECT_EQ(takeHooks(), reta ? Textos{"reto luis 777 es"} : Textos{}) << "the event goes at once";
        advance(0.2);
        EXPECT_EQ(takeHooks(), Textos{"onCancel"}) << "the list closes 0.2 s after the pick";
        EXPECT_FALSE(popupShowing());
        // Together with the 0.2 above this reaches 0.39 s, just short of the alert; the 0.01 that
        // follows completes the 0.4 s.
        advance(0.19);
        EXPECT_FALSE(popupShowing());
        advance(0.01);
        ASSERT_TRUE(settleHttp());
        if (reta) {
            ASSERT_EQ(server->count("aviso_partida_tiempo_real"), 1u);
            const std::string cuerpo = server->bodies("aviso_partida_tiempo_real").front();
            EXPECT_EQ(ScriptedServer::keysOf(cuerpo),
                      (Textos{"idUsuario", "nombre", "idJugador2", "idioma", "accion", "version", "deviceID", "token"}));
            auto d = parse(cuerpo);
            EXPECT_EQ(d["idUsuario"].GetInt(), kMiId);
            EXPECT_STREQ(d["nombre"].GetString(), "ana");
            // The notice names the friend by idUsuario, 11, while the event above carries his
            // Facebook id, 777. Swapping the two would tell the wrong player.
            EXPECT_EQ(d["idJugador2"].GetInt(), 11);
            EXPECT_STREQ(d["idioma"].GetString(), "es");
            EXPECT_STREQ(java.last(MensajesJava::TRACK_GOOGLE_ANALYTICS).asMap().at("myId").asString().c_str(),
                         "PARTIDA REAL");
            EXPECT_FALSE(popupShowing());
        } else {
            EXPECT_EQ(server->count("aviso_partida_tiempo_real"), 0u);
            EXPECT_EQ(popup().text(), texto("error_conexion_appwrap")) << "0.4 s after the pick";
            acceptPopup();
            takeHooks();
        }
        // Drops the client so the next state is reached from nothing; otherwise the state of this
        // turn would carry over into it.
        ObjPhoton::reset();
    }
}

TEST_F(ListasAmigosTest, ASecondTapWhileTheListClosesPicksNothingMore) {
    bringRealtimeTo(platform::rt::JoinedLobby);
    abrirListaAmigos(listaAmigos(amigosNumerados(3)));
    ASSERT_TRUE(pickRow(lista(), 0));
    // Halfway through the 0.2 s close: the rows are still there to be tapped, and pickRow still
    // succeeds, but the screen must ignore it.
    advance(0.1);
    ASSERT_TRUE(pickRow(lista(), 1));
    // Brings the total to 0.4 s after the first pick, enough for the close and for a late second
    // effect to show.
    advance(0.3);
    EXPECT_EQ(takeHooks(), (Textos{"reto amigo1  es", "onCancel"}));
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count("aviso_partida_tiempo_real"), 1u);
}

// ---------------------------------------------------------------- Facebook

TEST_F(ListasAmigosTest, TheFacebookListNeedsALogInFirstAndComesBackAfterIt) {
    // No stored Facebook id: the log-in, then the list.
    server->on("guardar_id_fb", R"({"correcto":"true","idFB":"1234"})");
    // The double answers the log-in by itself. The screen then stores the id through
    // guardar_id_fb, and only after that answer asks for the friends, so both frame() and
    // settleHttp() are needed below.
    java.autoAnswer(MensajesJava::LOGIN_FB, MensajesJava::RESPUESTA_LOGIN_FB,
                    eng::ValueMap{{"idFB", eng::Value("1234")}, {"nombre", eng::Value("ana")}});
    pantalla->mostrarAlertaAmigosFBNuevaPartida();
    // This flag remembers, across the log-in, that the friends list was what the player wanted.
    EXPECT_TRUE(pantalla->fbAmigos);
    EXPECT_EQ(java.sent(MensajesJava::LOGIN_FB), 1u);
    frame();
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(java.sent(MensajesJava::AMIGOS_FB), 1u) << "the list is asked for once logged in";
    EXPECT_TRUE(spinnerShowing());

    // The Java layer answers "not logged in" (no values): the log-in again.
    java.clear();
    // With the automatic answer still in place the new log-in would complete and ask for the list
    // again; removing it leaves the flow standing at the log-in request.
    java.clearAutoAnswers();
    java.answer(MensajesJava::RESPUESTA_AMIGOS_FB);
    frame();
    EXPECT_EQ(java.sent(MensajesJava::LOGIN_FB), 1u);
    EXPECT_TRUE(pantalla->fbAmigos);
    EXPECT_FALSE(popupShowing());
}

TEST_F(ListasAmigosTest, AFacebookAnswerThatIsNotAMapOnlyHidesTheSpinner) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "1234");
    pantalla->mostrarAlertaAmigosFBNuevaPartida();
    EXPECT_TRUE(spinnerShowing());
    // A string is a malformed answer, unlike one with no values, which means "not logged in";
    // hence no log-in is sent below.
    java.answer(MensajesJava::RESPUESTA_AMIGOS_FB, eng::Value("amigos"));
    frame();
    EXPECT_FALSE(spinnerShowing());
    EXPECT_FALSE(popupShowing());
    EXPECT_EQ(java.sent(MensajesJava::LOGIN_FB), 0u);
    // An answer nobody asked for any more builds nothing.
    java.answer(MensajesJava::RESPUESTA_AMIGOS_FB, eng::ValueMap{{"amigos", eng::Value(eng::ValueVector{})}});
    // The map is well formed, so what stops the list is that the earlier bad answer already closed
    // the request.
    frame();
    EXPECT_FALSE(popupShowing());
}

TEST_F(ListasAmigosTest, AFacebookPickAsksForTheFriendsNameThenStartsTheDuel) {
    struct Caso {
        const char* name;
        std::string respuesta;
        Textos hooks;     // after the answer
        int avisado;      // idJugador2 of the notice, 0 for none
        const char* alerta;  // text key of an alert, or null
    };
    // A user id of 7 is kMiId, the player's own, and sends no notice, just as a missing id does;
    // the duel starts in both cases. Without a name there is no duel, even though the answer says
    // "correcto".
    const Caso casos[] = {
        {"the friend's user id", R"({"correcto":"true","nombre":"mar","idFB":"31","idUsuario":55})",
         {"reto mar 31 es"}, 55, nullptr},
        {"no user id: the duel, without a notice to the player himself", R"({"correcto":"true","nombre":"mar","idFB":"31"})",
         {"reto mar 31 es"}, 0, nullptr},
        {"the player's own id", R"({"correcto":"true","nombre":"mar","idFB":"31","idUsuario":7})",
         {"reto mar 31 es"}, 0, nullptr},
        {"no name", R"({"correcto":"true","idFB":"31","idUsuario":55})", {}, 0, "ERROR_CONEXION"},
        {"a refusal", R"({"correcto":"false","mensaje":"usuario_no_existe"})", {}, 0, "usuario_no_existe"},
    };
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "1234");
    // The connection is made once and kept for all the cases, as both the pick and the later
    // answer need it.
    bringRealtimeTo(platform::rt::JoinedLobby);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        server->clearReceived();
        server->on("partida_nombrefb", c.respuesta);
        pantalla->mostrarAlertaAmigosFBNuevaPartida();
        java.answer(MensajesJava::RESPUESTA_AMIGOS_FB,
                    eng::ValueMap{{"amigos", eng::Value(eng::ValueVector{eng::Value(eng::ValueMap{
                                                 {"id", eng::Value("31")}, {"name", eng::Value("mar")}})})}});
        frame();
        ASSERT_TRUE(lista());
        ASSERT_TRUE(pickRow(lista(), 0));
        EXPECT_TRUE(takeHooks().empty()) << "the duel waits for the friend's name";
        advance(0.2);
        // The close comes at 0.2 s as for any friend, before the name is known, so onCancel here
        // precedes the "reto" hook.
        EXPECT_EQ(takeHooks(), Textos{"onCancel"});
        ASSERT_TRUE(settleHttp());
        ASSERT_EQ(server->count("partida_nombrefb"), 1u);
        const std::string pedido = server->bodies("partida_nombrefb").front();
        EXPECT_EQ(ScriptedServer::keysOf(pedido), (Textos{"idUsuario", "idFB", "accion", "version", "deviceID", "token"}));
        EXPECT_STREQ(parse(pedido)["idFB"].GetString(), "31");
        EXPECT_EQ(takeHooks(), c.hooks);
        // The notice is a second request, sent as a result of the name's answer, so it gets its
        // own wait before being counted.
        ASSERT_TRUE(settleHttp());
        if (c.avisado) {
            ASSERT_EQ(server->count("aviso_partida_tiempo_real"), 1u);
            EXPECT_EQ(parse(server->bodies("aviso_partida_tiempo_real").front())["idJugador2"].GetInt(), c.avisado);
        } else {
            EXPECT_EQ(server->count("aviso_partida_tiempo_real"), 0u);
        }
        EXPECT_FALSE(spinnerShowing());
        if (c.alerta) {
            EXPECT_EQ(popup().text(), texto(c.alerta));
            acceptPopup();
            takeHooks();
        } else {
            EXPECT_FALSE(popupShowing());
        }
    }
}

// The realtime state is checked twice on this path, at the pick and again when the name arrives,
// because the client can go while the request is under way.
TEST_F(ListasAmigosTest, AFacebookPickOrItsAnswerWithoutTheRealtimeClientShowsTheConnectionError) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "1234");
    server->on("partida_nombrefb", R"({"correcto":"true","nombre":"mar","idFB":"31","idUsuario":55})");
    auto abrir = [this] {
        pantalla->mostrarAlertaAmigosFBNuevaPartida();
        java.answer(MensajesJava::RESPUESTA_AMIGOS_FB,
                    eng::ValueMap{{"amigos", eng::Value(eng::ValueVector{eng::Value(eng::ValueMap{
                                                 {"id", eng::Value("31")}, {"name", eng::Value("mar")}})})}});
        frame();
    };
    // Not connected at the pick: no request.
    abrir();
    ASSERT_TRUE(pickRow(lista(), 0));
    // The same 0.4 s as in the friends list: 0.2 for the close, then the alert.
    advance(0.4);
    EXPECT_EQ(popup().text(), texto("error_conexion_appwrap"));
    EXPECT_EQ(server->count("partida_nombrefb"), 0u);
    acceptPopup();
    takeHooks();

    // Connected at the pick, gone when the answer comes.
    bringRealtimeTo(platform::rt::JoinedLobby);
    abrir();
    ASSERT_TRUE(pickRow(lista(), 0));
    advance(0.2);
    // The order matters: the list has closed and the request is out, and the client goes before
    // settleHttp() lets the answer in.
    ObjPhoton::reset();
    ASSERT_TRUE(settleHttp());
    // Leaves the alert time to appear, and a duel started by mistake time to show in the hooks.
    advance(0.4);
    EXPECT_EQ(takeHooks(), Textos{"onCancel"}) << "no duel";
    EXPECT_EQ(popup().text(), texto("error_conexion_appwrap"));
    EXPECT_EQ(server->count("aviso_partida_tiempo_real"), 0u);
}

// ---------------------------------------------------------------- the player network

TEST_F(ListasAmigosTest, APlayerNetworkPickClosesAtOnceAndTheNoticeAlertFollowsWhateverTheAnswer) {
    struct Caso {
        const char* name;
        std::function<void()> guion;
    };
    // The three answers end in the same alert: the notice is sent without its result being looked
    // at. No case connects the realtime client, which this kind of pick does not need.
    const Caso casos[] = {
        {"accepted", [this] { server->on("avisar_gloptera_ahora", R"({"correcto":"true"})"); }},
        {"refused", [this] { server->on("avisar_gloptera_ahora", R"({"correcto":"false","mensaje":"x"})"); }},
        {"garbage", [this] { server->garbage("avisar_gloptera_ahora"); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        c.guion();
        server->clearReceived();
        server->on("listar_amigos_gloptera", listaAmigos({{21, "sol", ""}, {22, "luna", ""}}));
        pantalla->mostrarAlertaAmigosBrenquidosNuevaPartida();
        ASSERT_TRUE(settleHttp());
        ASSERT_TRUE(pickRow(lista(), 1));
        // No advance() comes between the pick and this check, unlike the 0.2 s the other two lists
        // take.
        EXPECT_EQ(takeHooks(), Textos{"onCancel"}) << "closed without the delay";
        EXPECT_FALSE(popupShowing());
        EXPECT_FALSE(spinnerShowing());
        ASSERT_TRUE(settleHttp());
        const auto recibidos = server->received();
        ASSERT_EQ(server->count("avisar_gloptera_ahora"), 1u);
        for (const auto& r : recibidos) {
            // The list request is among those received too; only the notice is held to this path.
            if (r.accion == "avisar_gloptera_ahora") {
                EXPECT_EQ(r.path, "/aviso_dravels.php");
            }
        }
        const std::string cuerpo = server->bodies("avisar_gloptera_ahora").front();
        EXPECT_EQ(ScriptedServer::keysOf(cuerpo),
                  (Textos{"idUsuario", "idJugador2", "accion", "version", "deviceID", "token"}));
        // Row 1 is luna, so her id, 22, and not the row number is what goes out.
        EXPECT_EQ(parse(cuerpo)["idJugador2"].GetInt(), 22);
        EXPECT_EQ(popup().text(), texto("avisado_amigo"));
        EXPECT_EQ(server->count("aviso_partida_tiempo_real"), 0u) << "no duel";
        // Clears the alert and its hooks, so the next answer is tried on an empty screen.
        acceptPopup();
        takeHooks();
    }
}
