// The menu: its rows in both builds, where each leads, the social pages, the store popup,
// and the routes to the player's record screens.
#include <algorithm>
#include <functional>
#include <vector>

#include "ajustes_fixture.h"

namespace {

// Opens the menu in the ordinary and the store build, taps at fixed coordinates and checks where
// each tap leads. The build is chosen by the global Constantes::SOY_AMAZON, which the tests set
// before opening the screen, and the kBuilds table gives the row heights expected for each value.
// Screen changes are compared as a text with the direction and the name of the destination, while
// popups and opened pages are checked after a short advance of time. The last test works on the
// PantallasCuenta routes directly and then enters one of them from the menu.
class MenuTest : public AjustesTest {
protected:
    // The heights of the row backgrounds, top to bottom.
    std::vector<float> alturasFilas() const {
        // Sorting through the reverse iterators leaves the largest y first. Heights grow upwards
        // here, so the result runs from the top row down, in the same order as Build::filas, and
        // the two vectors can be compared whole.
        std::vector<float> ys;
        for (eng::Sprite* s : findAllByImage("bt_menus.png")) ys.push_back(centreOf(s).y);
        std::sort(ys.rbegin(), ys.rend());
        return ys;
    }
};

struct Build {
    const char* nombre;
    bool amazon;
    // Tests index this by position: 0 is settings, 3 is social. The store build has four entries,
    // so index 4 exists only in the ordinary one.
    std::vector<float> filas;  // settings, statistics, ranking, social (and remove advertising)
};
const Build kBuilds[] = {
    {"ordinary build", false, {625, 525, 425, 325, 225}},
    {"store build", true, {605, 485, 365, 245}},
};

}  // namespace

TEST_F(MenuTest, EachEntryLeadsToItsScreenInBothBuilds) {
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.nombre);
        // Must come before abrir, so that the menu under test is opened with this build's flag
        // already in place.
        Constantes::SOY_AMAZON = b.amazon;
        struct Caso {
            const char* entrada;
            std::function<void()> paso;
            std::string llegada;
        };
        // The step lambdas capture y by reference, which works because they run inside this same
        // iteration; for the ordinary build y[1] is 525, for the store build 485.
        const float* y = b.filas.data();
        const Caso casos[] = {
            // A row takes the tap anywhere on its background, its label and icon included.
            {"settings row", [&] { tap(400, y[0]); }, "derecha ajustes"},
            {"settings label", [&] { tap(300, y[0] - 5); }, "derecha ajustes"},
            {"statistics row", [&] { tap(85, y[1]); }, "derecha estadisticas"},
            {"ranking row", [&] { tap(400, y[2]); }, "derecha ranking"},
            {"back button", [&] { tap(80, 150); }, "izquierda principal"},
            {"back key", [&] { pressBack(); }, "izquierda principal"},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.entrada);
            // The menu is opened afresh for each case, since the previous step has already moved
            // on to another screen.
            ASSERT_NE(abrir<PantallaMenu>(), nullptr);
            EXPECT_EQ(alturasFilas(), b.filas);
            EXPECT_EQ(moverCon(c.paso), c.llegada);
        }
    }
}

TEST_F(MenuTest, TheSocialIconsOpenTheirPagesAndTheRestOfTheirRowDoesNothing) {
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.nombre);
        Constantes::SOY_AMAZON = b.amazon;
        const float y = b.filas[3];
        struct Caso {
            const char* donde;
            float x;
            std::vector<std::string> abiertas;
        };
        const Caso casos[] = {
            {"Facebook icon", 280, {Constantes::URL_FACEBOOK()}},
            {"Twitter icon", 390, {Constantes::URL_TWITTER()}},
            {"between the icons", 335, {}},
            {"on the row's label", 150, {}},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.donde);
            abrir<PantallaMenu>();
            // The list of opened pages keeps growing across cases, so its length is noted first
            // and only the entries added after it are compared. For the taps beside the icons that
            // tail must be empty.
            const std::size_t antes = eng::Device::openedURLs().size();
            tap(c.x, y);
            advance(0.3);
            const auto& abiertas = eng::Device::openedURLs();
            EXPECT_EQ(std::vector<std::string>(abiertas.begin() + antes, abiertas.end()), c.abiertas);
            EXPECT_EQ(pantallaEnCurso(), "menu");
        }
    }
    // If the two addresses were equal, the icon cases above could not tell a swapped pair of icons
    // from the right one.
    EXPECT_FALSE(Constantes::URL_FACEBOOK().empty());
    EXPECT_NE(Constantes::URL_FACEBOOK(), Constantes::URL_TWITTER());
}

TEST_F(MenuTest, TheRemoveAdvertisingRowOpensTheStorePopupOutsideTheStoreBuildOnly) {
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.nombre);
        Constantes::SOY_AMAZON = b.amazon;
        abrir<PantallaMenu>();
        EXPECT_EQ(findByText(texto("quitar_publicidad")) != nullptr, !b.amazon);
        // In the ordinary build 225 is the height of the fifth row. The store build has its social
        // row at 245, and x = 240 lies to the left of the icon tapped at 280, so there the same
        // tap must do nothing.
        tap(240, 225);
        advance(0.3);
        EXPECT_EQ(popupShowing(), !b.amazon);
        if (popupShowing()) {
            EXPECT_EQ(popup().image(), "pop_masgrande.png");
        }
        EXPECT_EQ(pantallaEnCurso(), "menu");
    }
}

TEST_F(MenuTest, WhileTheStorePopupShowsNoEntryActsAndTheBackKeyOnlyClosesIt) {
    abrir<PantallaMenu>();
    tap(240, 225);
    advance(0.3);
    ASSERT_TRUE(popupShowing());
    const float y[] = {625, 525, 425};
    for (float fila : y) tap(60, fila);  // left of the popup's panel, on each row
    // This is where the back button sits, as the first test uses it; under the popup it must not
    // leave the menu either.
    tap(80, 150);
    advance(0.3);
    EXPECT_TRUE(eng::Device::openedURLs().empty());
    EXPECT_EQ(pantallaEnCurso(), "menu");
    ASSERT_TRUE(popupShowing());

    // Drops what was sent while opening the menu and the popup, so that the count of banner
    // messages below covers the back key alone.
    java.clear();
    pressBack();
    advance(0.3);
    EXPECT_FALSE(popupShowing());
    EXPECT_EQ(pantallaEnCurso(), "menu");
    EXPECT_EQ(java.sent(MensajesJava::PONER_VISIBLE_BANNER), 1u) << "a popup closed by the back key shows the banner";
    // Closed, the menu takes taps again.
    EXPECT_EQ(moverCon([&] { tap(400, 625); }), "derecha ajustes");
}

TEST_F(MenuTest, ARecordRouteTakesItsScreenOrAStandInAndWithoutOneShowsAnEmptyScene) {
    using Ruta = PantallasCuenta::Ruta;
    // Forgets screens plugged in earlier; otherwise the first crear of a route might not return
    // the empty scene.
    PantallasCuenta::reset();
    const Ruta rutas[] = {Ruta::ESTADISTICAS, Ruta::RANKING, Ruta::LOGROS};
    for (Ruta r : rutas) {
        SCOPED_TRACE(static_cast<int>(r));
        clearLog();
        eng::Scene* vacia = PantallasCuenta::crear(r);
        ASSERT_NE(vacia, nullptr);
        EXPECT_EQ(vacia->getChildrenCount(), 0u);
        EXPECT_TRUE(logged("is plugged in yet"));

        PantallasCuenta::poner(r, [] { return PantallaDestino::escena("propia"); });
        eng::Scene* propia = PantallasCuenta::crear(r);
        ASSERT_EQ(propia->getChildrenCount(), 1u);
        EXPECT_EQ(static_cast<PantallaDestino*>(propia->getChildren().front())->nombre, "propia");

        PantallasCuenta::sustituir(r, [] { return PantallaDestino::escena("sustituta"); });
        EXPECT_EQ(static_cast<PantallaDestino*>(PantallasCuenta::crear(r)->getChildren().front())->nombre, "sustituta");

        // A factory that returns null still yields a usable empty scene, not a null pointer, and
        // it logs a different message from that of a route with nothing plugged in.
        PantallasCuenta::sustituir(r, [] { return static_cast<eng::Scene*>(nullptr); });
        clearLog();
        EXPECT_EQ(PantallasCuenta::crear(r)->getChildrenCount(), 0u);
        EXPECT_TRUE(logged("could not be made"));
        PantallasCuenta::sustituir(r, nullptr);
    }
    // From the menu: the game's own screen when no stand-in stands in its place.
    abrir<PantallaMenu>();
    EXPECT_EQ(moverCon([&] { tap(400, 525); }), "derecha propia");
}
