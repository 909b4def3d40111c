// The user searches: the search text's trim and length rule, results that replace the
// earlier ones, failures, a pick in the opponent results, an addition in the add-a-friend
// results, and answers that find their popup gone.
#include "amigos_fixture.h"
#include "eng/edit_box.h"

namespace {

// Drives the two search popups the way a player does: buscar types and taps, settleHttp waits for
// the scripted server's answer, and the tests then read the rows on screen, the requests received
// and the hooks reached. Most tests script the server's reply before searching, because the answer
// decides what the list shows.
class BusquedaUsuariosTest : public AmigosTest {
protected:
    // Search results have the same row shape as the friends list and differ only in the key that
    // holds the array.
    static std::string usuarios(const std::vector<Fila>& filas) { return listaAmigos(filas, "listaUsuariosEncontrados"); }

    // The player types the text into the search box and taps the search button.
    void buscar(const std::string& tecleado) {
        // An ASSERT inside this helper leaves only the helper, so the calling test carries on
        // after a failure here. Clearing the box before typing matters because some tests search
        // several times in one popup, and the comparison confirms that the box found on screen is
        // the one campoBuscar holds.
        ASSERT_TRUE(pantalla->campoBuscar);
        ASSERT_EQ(clearEditBox(texto("buscar_usu")), pantalla->campoBuscar);
        typeInto(texto("buscar_usu"), tecleado);
        tapImage("ico_amigos_buscar.png");
    }

    // Every list view inside the popup on show.
    std::size_t listasEnPopup() const {
        // Only direct children of the popup's layer are looked at; a list nested deeper would not
        // be counted.
        std::size_t n = 0;
        for (eng::Node* c : pantalla->capaAlerta->getChildren())
            if (dynamic_cast<eng::ListView*>(c)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(BusquedaUsuariosTest, TheTwoSearchPopupsDifferInTheirTitleAndWhereTheirBackButtonGoes) {
    struct Caso {
        const char* que;
        void (Alertas::*abrir)();
        const char* icono;
        float xTitulo;
        Textos ganchos;          // what the back button reaches
        std::size_t listas;      // friends lists asked for again
        bool pulsa;              // the back button pops
    };
    // The two popups part ways at the back button. From the opponent search it reaches the
    // onCancel hook and asks the server for nothing; from the add-a-friend search it reaches no
    // hook but requests the friends list once more.
    const Caso casos[] = {
        {"opponent search", &Alertas::mostrarAlertaBuscarUsuariosNuevaPartida, "buscar_usu.png", 280,
         Textos{"onCancel"}, 0, false},
        {"add-a-friend search", &Alertas::mostrarAlertaBuscarUsuariosAmigosEnemigos, "ico_amigos.png", 300, Textos{},
         1, true},
    };
    server->on("buscar_posibles_amigos", usuarios({{40, "abel", ""}}));
    server->on("listar_amigos", listaAmigos(amigosNumerados(1)));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // The request counts below are per popup, so what the previous case sent has to be
        // forgotten first.
        server->clearReceived();
        (pantalla->*c.abrir)();
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().alpha(), 220);
        EXPECT_TRUE(popup().sprite(c.icono));
        ASSERT_TRUE(popup().label(texto("buscar_usu")));
        EXPECT_EQ(popup().label(texto("buscar_usu"))->getPosition(), eng::Vec2(c.xTitulo, 730));
        // Each runs its own search.
        buscar("abe");
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(server->count("buscar_posibles_amigos"), 1u);
        EXPECT_EQ(rowTexts(lista()), Textos{"abel"});

        eng::Node* volver = popup().sprite("ico_volver.png");
        tapNode(volver);
        // The scale is read 0.05 s after the tap, while a button that pops is still enlarged. The
        // further 0.15 s below let the rest of the tap's effect run before hooks and requests are
        // checked.
        advance(0.05);
        EXPECT_EQ(volver->getScale() > 1.0f, c.pulsa);
        advance(0.15);
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(takeHooks(), c.ganchos);
        EXPECT_EQ(server->count("listar_amigos"), c.listas);
        // Takes away whatever the back button left on screen, so that the next case opens its own
        // popup with none before it.
        pantalla->ocultarAlerta(nullptr, 8);
    }
}

TEST_F(BusquedaUsuariosTest, ASearchTakesTheTextWithoutOuterSpacesAndNeedsThreeBytesOfIt) {
    struct Caso {
        const char* tecleado;
        const char* buscado;  // null: no search
    };
    // Outer spaces go first and the length is measured afterwards, in bytes: "  ab  " shrinks to 2
    // bytes and is refused, while "a b" keeps its inner space and passes with exactly 3. Accented
    // letters take two bytes each in UTF-8, so one alone is too short but two are enough.
    const Caso casos[] = {
        {"ab", nullptr},       {"  ab  ", nullptr}, {"   ", nullptr},  {"abc", "abc"},      {"  abc ", "abc"},
        {"a b", "a b"},        {"\xc3\xa9", nullptr} /* one letter of two bytes */,
        {"\xc3\xb1\xc3\xa1", "\xc3\xb1\xc3\xa1"} /* two letters, four bytes */,
    };
    server->on("buscar_posibles_amigos", usuarios({{40, "abc", ""}}));
    pantalla->mostrarAlertaBuscarUsuariosNuevaPartida();
    EXPECT_EQ(pantalla->campoBuscar->getMaxLength(), 50);
    EXPECT_EQ(pantalla->campoBuscar->getPlaceHolder(), texto("buscar_usu"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("typed \"") + c.tecleado + "\"");
        server->clearReceived();
        buscar(c.tecleado);
        ASSERT_TRUE(settleHttp());
        EXPECT_FALSE(spinnerShowing());
        // A text that is too short must leave no trace: no request, and no spinner left turning.
        if (!c.buscado) {
            EXPECT_EQ(server->count("buscar_posibles_amigos"), 0u);
            continue;
        }
        ASSERT_EQ(server->count("buscar_posibles_amigos"), 1u);
        const std::string cuerpo = server->bodies("buscar_posibles_amigos").front();
        // The vectors are compared element by element, so the order of the keys in the body counts
        // as well as their names.
        EXPECT_EQ(ScriptedServer::keysOf(cuerpo), (Textos{"nombre", "idUsuario", "accion", "version", "deviceID", "token"}));
        EXPECT_STREQ(parse(cuerpo)["nombre"].GetString(), c.buscado);
        EXPECT_EQ(parse(cuerpo)["idUsuario"].GetInt(), kMiId);
    }
}

TEST_F(BusquedaUsuariosTest, EachSearchReplacesTheResultsOfTheLastInTheSamePopup) {
    struct Caso {
        const char* name;
        std::string respuesta;
        Textos filas;
    };
    const Caso casos[] = {
        {"two users", usuarios({{40, "abel", ""}, {41, "abril", ""}}), {"abel", "abril"}},
        {"one user", usuarios({{42, "abdul", ""}}), {"abdul"}},
        // Only a good answer that found nobody says so; a failure says what failed.
        {"nobody matches (the server refuses)", R"({"correcto":"false","mensaje":"usuario_no_existe"})",
         {texto("usuario_no_existe")}},
        {"an answer with no users", R"({"correcto":"true","listaUsuariosEncontrados":[]})",
         {texto("error_buscar_usuario")}},
        {"an answer whose users have no name", R"({"correcto":"true","listaUsuariosEncontrados":[{"idUsuario":3}]})",
         {texto("error_buscar_usuario")}},
        {"an unreadable answer", "<html>", {texto("ERROR_CONEXION")}},
        {"an expired session", R"({"correcto":"false","mensaje":"old_token"})", {texto("old_token")}},
        {"a user id past 32 bits",
         R"({"correcto":"true","listaUsuariosEncontrados":[{"idUsuario":4294967296,"nombre":"abel"}]})",
         {texto("ERROR_CONEXION")}},
    };
    pantalla->mostrarAlertaBuscarUsuariosNuevaPartida();
    eng::Node* capa = pantalla->capaAlerta;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        server->on("buscar_posibles_amigos", c.respuesta);
        buscar("abc");
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(pantalla->capaAlerta.get(), capa) << "the same popup";
        EXPECT_EQ(listasEnPopup(), 1u);
        ASSERT_TRUE(lista());
        EXPECT_EQ(lista()->getViewRect(), eng::Rect(0, 200, 480, 350));
        EXPECT_EQ(rowTexts(lista()), c.filas);
    }
}

TEST_F(BusquedaUsuariosTest, PickingAnOpponentStartsAFriendDuelLikeAFriendsListPick) {
    server->on("buscar_posibles_amigos", usuarios({{40, "abel", ""}, {41, "abril", ""}}));
    // A duel needs the realtime connection to be in the lobby; without this step the pick ends in
    // the connection error tested next.
    bringRealtimeTo(platform::rt::JoinedLobby);
    pantalla->mostrarAlertaBuscarUsuariosNuevaPartida();
    buscar("abe");
    ASSERT_TRUE(settleHttp());
    ASSERT_TRUE(pickRow(lista(), 1));
    advance(0.2);
    // Order matters in this comparison: the challenge is reached before onCancel.
    EXPECT_EQ(takeHooks(), (Textos{"reto abril  es", "onCancel"}));
    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(server->count("aviso_partida_tiempo_real"), 1u);
    // Row 1 is abril, whose id is 41, so the notice goes to the user picked and not to the first
    // result.
    EXPECT_EQ(parse(server->bodies("aviso_partida_tiempo_real").front())["idJugador2"].GetInt(), 41);
}

TEST_F(BusquedaUsuariosTest, PickingAnOpponentWhileNotConnectedShowsTheConnectionErrorLater) {
    server->on("buscar_posibles_amigos", usuarios({{40, "abel", ""}}));
    pantalla->mostrarAlertaBuscarUsuariosNuevaPartida();
    buscar("abe");
    ASSERT_TRUE(settleHttp());
    ASSERT_TRUE(pickRow(lista(), 0));
    // The search popup has already gone and the error is not up yet at 0.39 s; the next 0.01 s
    // reaches the 0.4 s at which it appears.
    advance(0.39);
    EXPECT_FALSE(popupShowing());
    advance(0.01);
    EXPECT_EQ(popup().text(), texto("error_conexion_appwrap"));
    // onCancel is still reached, but no challenge goes before it and no notice is sent to the
    // other player.
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    EXPECT_EQ(server->count("aviso_partida_tiempo_real"), 0u);
}

TEST_F(BusquedaUsuariosTest, AddingAFriendSendsItAndShowsTheFriendsListAgainASecondLater) {
    server->on("buscar_posibles_amigos", usuarios({{40, "abel", ""}, {41, "abril", ""}}));
    server->on("listar_amigos", listaAmigos({{41, "abril", ""}}));
    pantalla->modoListaAmigos = 2;
    pantalla->mostrarAlertaBuscarUsuariosAmigosEnemigos();
    ASSERT_TRUE(popupShowing());
    EXPECT_TRUE(popup().sprite("ico_amigos.png"));
    buscar("abr");
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(rowTexts(lista()), (Textos{"abel", "abril"}));
    // The row's tag carries the user's id, the same 41 that the request must send as idNuevoAmigo.
    EXPECT_EQ(lista()->getItem(1)->getTag(), 41);

    ASSERT_TRUE(pickRow(lista(), 1));
    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(server->count("nuevo_amigo"), 1u);
    const std::string cuerpo = server->bodies("nuevo_amigo").front();
    EXPECT_EQ(ScriptedServer::keysOf(cuerpo), (Textos{"idUsuario", "idNuevoAmigo", "accion", "version", "deviceID", "token"}));
    EXPECT_EQ(parse(cuerpo)["idNuevoAmigo"].GetInt(), 41);
    EXPECT_FALSE(spinnerShowing());

    // A second pick meanwhile adds nobody.
    ASSERT_TRUE(pickRow(lista(), 0));
    // Stops just short of the second: the search popup must still be up and the friends list not
    // yet requested.
    advance(0.99);
    EXPECT_TRUE(popupShowing());
    EXPECT_EQ(server->count("listar_amigos"), 0u);
    advance(0.05);  // 0.8 s, then the close's 0.2 s counted from the frame after
    ASSERT_TRUE(settleHttp());
    // Still 1 although two rows were picked, so the tap on abel was dropped and not merely held
    // back until the close.
    EXPECT_EQ(server->count("nuevo_amigo"), 1u);
    EXPECT_EQ(server->count("listar_amigos"), 1u);
    ASSERT_TRUE(lista());
    EXPECT_EQ(rowTexts(lista()), Textos{"abril"});
    EXPECT_TRUE(takeHooks().empty());
}

TEST_F(BusquedaUsuariosTest, TheAddAFriendSearchIgnoresItsButtonsUnderTheSpinner) {
    server->slow("buscar_posibles_amigos", 0.2, usuarios({{40, "abel", ""}}));
    pantalla->modoListaAmigos = 2;
    pantalla->mostrarAlertaBuscarUsuariosAmigosEnemigos();
    buscar("abe");
    EXPECT_TRUE(spinnerShowing());
    // Tapped while the answer is still on its way. No friends list is requested even after the
    // answer arrives, which shows that the tap is ignored and not queued.
    tapImage("ico_volver.png");
    advance(0.2);
    EXPECT_TRUE(popupShowing()) << "the back button waits for the spinner";
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count("listar_amigos"), 0u);
    EXPECT_EQ(server->count("buscar_posibles_amigos"), 1u);
}

TEST_F(BusquedaUsuariosTest, AResultThatFindsItsPopupGoneIsDropped) {
    // The 0.3 s delay leaves time to swap the popup before the answer comes in.
    server->slow("buscar_posibles_amigos", 0.3, usuarios({{40, "abel", ""}}));
    pantalla->mostrarAlertaBuscarUsuariosNuevaPartida();
    buscar("abe");
    // The connection overlay replaces the search popup meanwhile.
    pantalla->mostrarAlertaConexion("conexion_perdida");
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(popup().tag(), Alertas::TAG_POPUP_333);
    // The late answer must neither build a list in the popup that took the place of the search nor
    // leave a row anywhere on screen, yet the spinner still has to go.
    EXPECT_EQ(lista(), nullptr);
    EXPECT_EQ(findByText("abel"), nullptr);
    EXPECT_FALSE(spinnerShowing());
}

TEST_F(BusquedaUsuariosTest, TheRowThatSaysNobodyOrWhatFailedPicksNothing) {
    const char* respuestas[] = {R"({"correcto":"true","listaUsuariosEncontrados":[]})", "<html>"};
    pantalla->modoListaAmigos = 2;
    for (const char* respuesta : respuestas) {
        SCOPED_TRACE(respuesta);
        server->clearReceived();
        server->on("buscar_posibles_amigos", respuesta);
        pantalla->mostrarAlertaBuscarUsuariosAmigosEnemigos();
        buscar("abe");
        ASSERT_TRUE(settleHttp());
        ASSERT_TRUE(pickRow(lista(), 0));
        advance(1.2);
        ASSERT_TRUE(settleHttp());
        EXPECT_EQ(server->count("nuevo_amigo"), 0u);
        EXPECT_EQ(server->count("listar_amigos"), 0u);
        EXPECT_TRUE(popupShowing()) << "the player can search again";
        pantalla->ocultarAlerta(nullptr, 8);
    }
}
