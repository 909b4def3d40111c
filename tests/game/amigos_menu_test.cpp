// The play-with-friends menu: its rows with and without the player network, and where
// each row leads once the menu has closed.
#include "amigos_fixture.h"

namespace {

class MenuAmigosTest : public AmigosTest {
protected:
    // The menu's row buttons, top to bottom, with the label drawn on each.
    std::vector<std::pair<float, std::string>> filasMenu() {
        // Positions come first in each pair, so comparing the whole vector checks the height, the
        // label and the order of the rows together.
        std::vector<std::pair<float, std::string>> out;
        PopupView p = popup();
        // The two lists are read with one index, so this relies on label i belonging to button i.
        const auto botones = p.buttons();
        const auto etiquetas = p.buttonLabels();
        for (std::size_t i = 0; i < botones.size(); ++i) {
            // The cast gives null for a button that is not a sprite, and the image name keeps out
            // the back button, which is drawn with ico_volver.png.
            auto* s = dynamic_cast<eng::Sprite*>(botones[i]);
            if (s && s->getImageName() == "bt_menus.png") out.emplace_back(s->getPositionY(), etiquetas[i]);
        }
        return out;
    }
};

}  // namespace

TEST_F(MenuAmigosTest, ThePlayerNetworkRowShowsOnlyWithItsFlagAndTheSearchRowTakesItsPlaceOtherwise) {
    struct Caso {
        bool red;
        std::vector<std::pair<float, std::string>> filas;
    };
    // Rows sit 115 apart: 605, 490, 375, 260. With the flag the network row takes 375 and pushes
    // the search row down to 260.
    const Caso casos[] = {
        {false, {{605, texto("amigos")}, {490, texto("amigos_fb")}, {375, texto("buscar_opo")}}},
        {true,
         {{605, texto("amigos")}, {490, texto("amigos_fb")}, {375, texto("amigos_brenquidos")}, {260, texto("buscar_opo")}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.red ? "with the player network" : "without the player network");
        if (c.red) {
            BDLocal::setTrueForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
        } else {
            BDLocal::setFalseForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
        }
        pantalla->mostrarAlertaNuevaPartida();
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().alpha(), Alertas::ALFA_PANEL);
        EXPECT_EQ(popup().image(), "fondo_ajustes.jpg");
        EXPECT_EQ(filasMenu(), c.filas);
        EXPECT_EQ(pantalla->btAmigosRed != nullptr, c.red);
        EXPECT_TRUE(popup().buttonWithImage("ico_volver.png"));
        // Both cases run on the same screen, so this pass has to close its menu before the next
        // one opens another.
        tapImage("ico_volver.png");
        advance(0.2);
        EXPECT_EQ(takeHooks(), Textos{"onCancel"});
        EXPECT_FALSE(popupShowing());
    }
}

TEST_F(MenuAmigosTest, EachRowLeadsToItsListOnceTheMenuHasClosed) {
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "1234");
    server->on("listar_amigos", listaAmigos(amigosNumerados(2)));
    server->on("listar_amigos_gloptera", listaAmigos(amigosNumerados(3)));
    struct Caso {
        const char* fila;
        std::function<bool()> llego;
    };
    // Each predicate is evaluated twice, before and after the menu has closed, so it must be false
    // at first and true later.
    const Caso casos[] = {
        {"amigos", [this] { return server->count("listar_amigos") == 1; }},
        {"amigos_brenquidos", [this] { return server->count("listar_amigos_gloptera") == 1; }},
        {"amigos_fb", [this] { return java.sent(MensajesJava::AMIGOS_FB) == 1; }},
        {"buscar_opo", [this] { return popupShowing() && popup().image() == "fondo_ajustes.jpg" && pantalla->campoBuscar; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fila);
        // Requests and messages left by the previous row would break the counts of exactly 1.
        server->clearReceived();
        java.clear();
        pantalla->ocultarCargando();
        pantalla->mostrarAlertaNuevaPartida();
        tapText(texto(c.fila));
        // 0.19 s falls just short of the 0.2 s closing time; the 0.01 s step below completes it.
        advance(0.19);
        EXPECT_FALSE(c.llego()) << "the menu is still closing";
        advance(0.01);
        ASSERT_TRUE(settleHttp());
        EXPECT_TRUE(c.llego());
        EXPECT_TRUE(takeHooks().empty()) << "a row is not a cancel";
        // The search row ends in a popup of its own. It is closed here because the menu does not
        // open over another popup, and the next pass would fail.
        if (popupShowing()) {
            pantalla->ocultarAlerta(nullptr, 8);
        }
    }
}

TEST_F(MenuAmigosTest, TheMenuIsRefusedOverAnotherPopup) {
    pantalla->mostrarAlerta("aviso", "", "");
    advance(0.3);
    pantalla->mostrarAlertaNuevaPartida();
    EXPECT_EQ(popup().text(), texto("aviso"));
    EXPECT_EQ(findByText(texto("jugar_amigos")), nullptr);
}
