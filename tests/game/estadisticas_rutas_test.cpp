// The player's ways to the statistics, ranking and achievements screens: from the menu's
// rows, through the ranking menu, and by the routes the application plugs in at launch.
#include <functional>

#include "eng/list_view.h"
#include "estadisticas_fixture.h"
#include "screens/PantallaAjustesEstadisticas.h"
#include "screens/PantallaLogros.h"
#include "screens/PantallaMenu.h"
#include "screens/PantallaMenuRanking.h"
#include "screens/PantallaRanking.h"
#include "screens/PantallasCuenta.h"

namespace {

class RutasEstadisticasTest : public EstadisticasTest {
protected:
    // The player taps a row of the screen on show by its label, and the slide ends.
    void tocaFila(const char* clave) {
        // Callers pass the key of the text; texto() turns it into the label that the row shows.
        tapText(texto(clave));
        advance(0.3);
    }
};

}  // namespace

TEST_F(RutasEstadisticasTest, FromTheMenuToTheOwnStatisticsAndBack) {
    // Played is 4 + 6 = 10, won is 4 of 10 or 40%, and right is 3 of 3 + 1 or 75%. The figures are
    // read through the whole way from the menu, not from a screen opened by hand.
    server->on("obtener_estadis_totales",
               R"({"correcto":"true","duelosGanados":4,"duelosPerdidos":6,"preguntasAcertadas":3,)"
               R"("preguntasFalladas":1,"puntos":12500,"partidas10":2})");
    ASSERT_TRUE(abrir<PantallaMenu>(PantallaMenu::createScene()));
    tocaFila("estadisticas");
    auto* estadisticas = showing<PantallaAjustesEstadisticas>();
    ASSERT_TRUE(estadisticas);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(textoEn(estadisticas, 400, 585), "10");
    EXPECT_EQ(textoEn(estadisticas, 370, 530), "40%");
    EXPECT_EQ(textoEn(estadisticas, 370, 415), "75%");
    EXPECT_EQ(textoEn(estadisticas, 400, 295), "12500");

    tapImage("ico_volver.png");
    advance(0.3);
    EXPECT_TRUE(showing<PantallaMenu>());
}

TEST_F(RutasEstadisticasTest, FromTheMenuThroughTheRankingMenuToAListAndBack) {
    // Points come as texts and are shown with a dot between thousands: "98765" becomes 98.765. The
    // number before each name is its place in the list, while the player's own place comes from
    // posicionUsuario.
    server->on("obtener_estadis_top_puntos",
               R"({"correcto":"true","listaNombres":["ana","luis"],"listaNumPartidasGanadas":["98765","1200"],)"
               R"("posicionUsuario":2,"totalUsu":31})");
    ASSERT_TRUE(abrir<PantallaMenu>(PantallaMenu::createScene()));
    tocaFila("ranking");
    ASSERT_TRUE(showing<PantallaMenuRanking>());
    tocaFila("top_puntos");
    auto* lista = showing<PantallaRanking>();
    ASSERT_TRUE(lista);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(rowTexts(listOnScreen()), (Textos{"1  ana 98.765", "2  luis 1.200"}));
    EXPECT_EQ(textoEn(lista, 320, 635), texto("ranking_tu_posicion_es") + ":  2");

    tapImage("ico_volver.png");
    advance(0.3);
    ASSERT_TRUE(showing<PantallaMenuRanking>());
    // The list was left by its button and this menu by the back key. Each step goes back one
    // screen only.
    pressBack();
    advance(0.3);
    EXPECT_TRUE(showing<PantallaMenu>());
}

TEST_F(RutasEstadisticasTest, TheAchievementsRouteOpensThePageOfAchievementsHeld) {
    // Stored so that the last check on it means something: opening the page has to empty it.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS, "logro_10_partida");
    // One achievement is held as a JSON true and the other as the text "1"; both must show their
    // picture.
    server->on("obtener_logros", R"({"correcto":"true","partidasGanadas10":true,"duelosGanados1":"1"})");
    // Opened first so that the way back has a screen that can be recognised.
    ASSERT_TRUE(abrir<PantallaInicio>(PantallaInicio::createScene()));
    Alertas::irA(PantallasCuenta::crear(PantallasCuenta::Ruta::LOGROS));
    advance(0.3);
    ASSERT_TRUE(showing<PantallaLogros>());
    ASSERT_TRUE(settleHttp());
    EXPECT_TRUE(findByImage("ico_logro_10_partida.png"));
    EXPECT_TRUE(findByImage("ico_logro_1_duelo.png"));
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS), "");

    tapImage("ico_volver.png");
    advance(0.3);
    EXPECT_TRUE(showing<PantallaInicio>());
}

TEST_F(RutasEstadisticasTest, TheApplicationPlugsTheScreensIntoTheirRoutesAtLaunch) {
    // SetUp() has already plugged the routes in. Without emptying them the test would pass even if
    // the launch plugged in nothing.
    PantallasCuenta::reset();
    ASSERT_TRUE(startApp());
    // Pairs a route with the check that its screen is of the right class.
    struct Ruta {
        PantallasCuenta::Ruta ruta;
        std::function<bool(eng::Node*)> esSuPantalla;
    };
    const Ruta rutas[] = {
        {PantallasCuenta::Ruta::ESTADISTICAS,
         [](eng::Node* n) { return dynamic_cast<PantallaAjustesEstadisticas*>(n) != nullptr; }},
        {PantallasCuenta::Ruta::RANKING, [](eng::Node* n) { return dynamic_cast<PantallaMenuRanking*>(n) != nullptr; }},
        {PantallasCuenta::Ruta::LOGROS, [](eng::Node* n) { return dynamic_cast<PantallaLogros*>(n) != nullptr; }},
    };
    for (const Ruta& r : rutas) {
        eng::Scene* escena = PantallasCuenta::crear(r.ruta);
        // The scene is built but not shown, so its child is read straight from it. The count
        // guards front() against an empty list.
        ASSERT_EQ(escena->getChildrenCount(), 1u);
        EXPECT_TRUE(r.esSuPantalla(escena->getChildren().front()));
    }
}
