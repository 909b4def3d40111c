// The friends list's row icons against picks and scrolls: an icon acts only for a tap
// that ends on it where the list shows it, and a touch that began on an icon never picks
// its row; the add-a-friend row leads to the add-a-friend search and back.
#include "amigos_fixture.h"

namespace {

class IconosAmigosTest : public AmigosTest {
protected:
    void SetUp() override {
        AmigosTest::SetUp();
        empezar();
    }

    // A connected player looking at a friends list of ten, with nothing sent yet.
    void empezar() {
        bringRealtimeTo(platform::rt::JoinedLobby);
        abrirListaAmigos(listaAmigos(amigosNumerados(10)));
        ASSERT_TRUE(lista());
        server->clearReceived();
    }

    // A new screen, as if the player came back to it.
    void otraVez() {
        ObjPhoton::reset();
        settleHttp();
        pantalla = PantallaAmigos::create();
        eng::Director::instance().replaceScene(Alertas::escenaCon(pantalla));
        frame();
        empezar();
    }

    // What followed the touch: requests, hooks and whether the list is still on show.
    struct Resultado {
        std::size_t borrados;
        std::size_t estadisticas;
        Textos hooks;
        bool abierta;
        bool operator==(const Resultado& o) const {
            return borrados == o.borrados && estadisticas == o.estadisticas && hooks == o.hooks && abierta == o.abierta;
        }
    };
    Resultado resultado() {
        advance(0.5);
        EXPECT_TRUE(settleHttp());
        return {server->count("eliminar_amigo"), server->count("obtener_estadis_totales"), takeHooks(),
                popupShowing() && lista() != nullptr};
    }
};

}  // namespace

TEST_F(IconosAmigosTest, DeleteVersusPickVersusScroll) {
    struct Caso {
        const char* name;
        std::function<void()> toque;
        std::size_t borrados;
        std::size_t estadisticas;
        Textos hooks;
        bool abierta;
    };
    const Caso casos[] = {
        {"a tap on a row picks its friend", [this] { pickRow(lista(), 2); }, 0, 0, {"reto amigo3  es", "onCancel"},
         false},
        {"a tap on its delete icon deletes, and picks nothing",
         [this] { tapNode(iconoDe(2, "user_delete.png")); }, 1, 0, {}, false},
        {"a tap on its statistics icon asks for them, and picks nothing",
         [this] { tapNode(iconoDe(2, "bt_estadis.png")); }, 0, 1, {}, false},
        {"a scroll that starts on a delete icon only scrolls",
         [this] {
             const eng::Vec2 p = centreOf(iconoDe(1, "user_delete.png"));
             touchDown(p.x, p.y);
             touchMove(p.x, p.y + 30);
             touchMove(p.x, p.y + 80);
             touchUp(p.x, p.y + 80);
         },
         0, 0, {}, true},
        {"a finger put on the icon and lifted beside it, on the row, does nothing",
         [this] {
             eng::Sprite* icono = iconoDe(1, "user_delete.png");
             const eng::Rect caja = icono->getWorldBoundingBox();
             touchDown(caja.getMinX() + 2, caja.getMidY());
             touchUp(caja.getMinX() - 6, caja.getMidY());
         },
         0, 0, {}, true},
        {"a drag that starts on a row and ends on an icon does nothing",
         [this] {
             const eng::Vec2 fin = centreOf(iconoDe(1, "user_delete.png"));
             touchDown(fin.x - 100, fin.y);
             touchMove(fin.x - 50, fin.y);
             touchUp(fin.x, fin.y);
         },
         0, 0, {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        otraVez();
        c.toque();
        const Resultado r = resultado();
        EXPECT_EQ(r.borrados, c.borrados);
        EXPECT_EQ(r.estadisticas, c.estadisticas);
        EXPECT_EQ(r.hooks, c.hooks);
        EXPECT_EQ(r.abierta, c.abierta);
    }
}

TEST_F(IconosAmigosTest, ADeleteSendsTheFriendsIdAndClosesTheListWithNothingAfter) {
    tapNode(iconoDe(3, "user_delete.png"));
    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(server->count("eliminar_amigo"), 1u);
    const std::string cuerpo = server->bodies("eliminar_amigo").front();
    EXPECT_EQ(ScriptedServer::keysOf(cuerpo), (Textos{"idUsuario", "idJugador2", "accion", "version", "deviceID", "token"}));
    EXPECT_EQ(parse(cuerpo)["idUsuario"].GetInt(), kMiId);
    EXPECT_EQ(parse(cuerpo)["idJugador2"].GetInt(), 104);
    EXPECT_FALSE(spinnerShowing()) << "nobody waits for that answer";
    // A second icon during the close acts no more.
    tapNode(iconoDe(4, "user_delete.png"));
    advance(0.2);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count("eliminar_amigo"), 1u);
    EXPECT_FALSE(popupShowing());
    EXPECT_TRUE(takeHooks().empty()) << "code 8: nothing follows";
}

TEST_F(IconosAmigosTest, TheStatisticsIconFetchesThatFriendsStatistics) {
    server->on("obtener_estadis_totales", R"({"correcto":"true","duelosGanados":1})");
    ASSERT_TRUE(tapInRow(lista(), 5, iconoDe(5, "bt_estadis.png")));
    advance(0.2);
    EXPECT_TRUE(spinnerShowing());
    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(server->count("obtener_estadis_totales"), 1u);
    EXPECT_EQ(parse(server->bodies("obtener_estadis_totales").front())["idUsuario"].GetInt(), 106);
    EXPECT_TRUE(popup().sprite("fondo_estadis.jpg"));
}

TEST_F(IconosAmigosTest, AnIconTheListDoesNotShowIsNotTouched) {
    // Row 5 (76 high, from 94 + offset to 170 + offset) shows its top 10 units at offset
    // 40, while its icons (centred 35 up the row) lie below the list.
    dragList(lista(), 40);
    ASSERT_FLOAT_EQ(lista()->getScrollOffset(), 40);
    ASSERT_TRUE(lista()->isItemInView(5));
    eng::Sprite* icono = iconoDe(5, "user_delete.png");
    EXPECT_FALSE(lista()->isPointInView(centreOf(icono)));
    tapNode(icono);
    EXPECT_EQ(resultado(), (Resultado{0, 0, {}, true}));

    // Where the list shows it, the same icon works.
    ASSERT_TRUE(tapInRow(lista(), 5, icono));
    EXPECT_EQ(resultado(), (Resultado{1, 0, {}, false}));
}

TEST_F(IconosAmigosTest, AfterTheAddAFriendSearchTheListIsBackAndDeleteStillWorks) {
    tapImage("add_friend.png");
    advance(0.2);
    EXPECT_EQ(pantalla->modoListaAmigos, 2);
    ASSERT_TRUE(popupShowing());
    EXPECT_TRUE(popup().sprite("ico_amigos_buscar.png"));
    EXPECT_TRUE(pantalla->campoBuscar);

    // The search's back button shows the friends list again.
    tapImage("ico_volver.png");
    advance(0.2);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(server->count("listar_amigos"), 1u);
    ASSERT_TRUE(lista());
    EXPECT_TRUE(takeHooks().empty()) << "back to the list, not a cancel";

    tapNode(iconoDe(0, "user_delete.png"));
    EXPECT_EQ(resultado(), (Resultado{1, 0, {}, false}));
}

TEST_F(IconosAmigosTest, TheIconsOfEveryListBuildStayHeldUntilTheScreenGoes) {
    const std::size_t antes = pantalla->iconosBorrar.size();
    pantalla->ocultarAlerta(nullptr, 8);
    abrirListaAmigos(listaAmigos(amigosNumerados(10)));
    EXPECT_EQ(pantalla->iconosBorrar.size(), 2 * antes);
    EXPECT_EQ(pantalla->iconosEstadis.size(), 2 * antes);
    EXPECT_EQ(pantalla->listaAmigos.size(), 10u) << "the rows are those of the last build";
}
