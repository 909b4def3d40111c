// The own statistics screen: the request for the player's totals, the seven figures and
// four shares of its answer, the failure alert, and its back key and back button.
#include "estadisticas_fixture.h"
#include "screens/PantallaMenu.h"
#include "screens/PantallaAjustesEstadisticas.h"
#include "services/Utilidades.h"

namespace {

// Green marks the won and right shares, red the lost and missed ones. The labels' text colour is
// compared with these whole, alpha included.
const eng::Color4B kVerde(0, 255, 0, 255);
const eng::Color4B kRojo(255, 0, 0, 255);

class PantallaEstadisticasTest : public EstadisticasTest {
protected:
    // The screen with the server answering `respuesta`, once the answer is in.
    PantallaAjustesEstadisticas* abrirCon(const std::string& respuesta) {
        // Scripted before the screen is made, so the answer is ready whenever the screen sends its
        // request.
        server->on("obtener_estadis_totales", respuesta);
        PantallaAjustesEstadisticas* p =
            abrir<PantallaAjustesEstadisticas>(PantallaAjustesEstadisticas::createScene());
        // An EXPECT, because an ASSERT returns void and cannot stand in a method that returns a
        // value. The caller has to check the pointer itself.
        EXPECT_TRUE(settleHttp());
        return p;
    }
};

}  // namespace

TEST_F(PantallaEstadisticasTest, AsksForThePlayersTotalsBehindTheSpinnerOverItsFixedLayout) {
    server->on("obtener_estadis_totales", R"({"correcto":"true"})");
    // abrir() runs one frame and does not wait for the server, so everything up to settleHttp()
    // looks at the screen before its answer: the spinner is up and the fixed layout must already
    // be there.
    auto* p = abrir<PantallaAjustesEstadisticas>(PantallaAjustesEstadisticas::createScene());
    ASSERT_TRUE(p);
    EXPECT_TRUE(spinnerShowing());
    EXPECT_EQ(p->getTag(), PantallaBase::TAG_PANTALLA);
    struct Imagen {
        const char* fichero;
        eng::Vec2 centro;
    };
    for (const Imagen& i : {Imagen{"fondo_estadis.jpg", {240, 400}}, Imagen{"ico_estadisticas.png", {85, 730}},
                            Imagen{"ico_volver.png", {80, 150}}, Imagen{"bt_share.png", {400, 150}}}) {
        eng::Sprite* s = findByImage(i.fichero);
        ASSERT_TRUE(s) << i.fichero;
        EXPECT_EQ(centreOf(s), i.centro) << i.fichero;
    }
    // etiquetaEn() compares positions exactly, so a title moved by a single unit gives null and
    // ends the test here.
    eng::Label* titulo = etiquetaEn(p, 250, 730);
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->getString(), texto("estadisticas"));
    EXPECT_FLOAT_EQ(titulo->getFontSize(), 40);
    EXPECT_TRUE(titulo->hasShadow());

    ASSERT_TRUE(settleHttp());
    EXPECT_FALSE(spinnerShowing());
    // Asserted before the body is read: with no request, ultimoCuerpo() would give an empty
    // object.
    ASSERT_EQ(server->count("obtener_estadis_totales"), 1u);
    rapidjson::Document cuerpo = ultimoCuerpo("obtener_estadis_totales");
    // Presence and type come first because rapidjson asserts on a missing member or a wrong type.
    // The id must also travel as a number, 7, and not as the text "7".
    ASSERT_TRUE(cuerpo.HasMember("idUsuario"));
    ASSERT_TRUE(cuerpo["idUsuario"].IsInt());
    EXPECT_EQ(cuerpo["idUsuario"].GetInt(), kMiId);
    EXPECT_STREQ(cuerpo["accion"].GetString(), "obtener_estadis_totales");
}

TEST_F(PantallaEstadisticasTest, ShowsEveryFigureAndTheFourSharesOfTheAnswer) {
    struct Caso {
        const char* nombre;
        std::string respuesta;
        // Played, won, lost, right, missed, points, ladders of ten.
        Textos cifras;
        // Won, lost, right, missed.
        Textos partes;
    };
    auto respuesta = [](const std::string& campos) { return R"({"correcto":"true")" + campos + "}"; };
    const Caso casos[] = {
        {"a new player", respuesta(""), {"0", "0", "0", "0", "0", "0", "0"}, {"0%", "0%", "0%", "0%"}},
        {"all won, all missed",
         respuesta(R"(,"duelosGanados":3,"duelosPerdidos":0,"preguntasAcertadas":0,"preguntasFalladas":5)"),
         {"3", "3", "0", "0", "5", "0", "0"},
         {"100%", "0%", "0%", "100%"}},
        {"shares truncate, they do not round",
         respuesta(R"(,"duelosGanados":2,"duelosPerdidos":1,"preguntasAcertadas":1,"preguntasFalladas":2,)"
                   R"("puntos":12500,"partidas10":4)"),
         {"3", "2", "1", "1", "2", "12500", "4"},
         {"66%", "33%", "33%", "66%"}},
        {"counts as numeric texts",
         respuesta(R"(,"duelosGanados":"4","duelosPerdidos":"6","preguntasAcertadas":"30 ","puntos":"77x")"),
         {"10", "4", "6", "30", "0", "77", "0"},
         {"40%", "60%", "100%", "0%"}},
        {"counts that are neither numbers nor numeric texts read 0",
         respuesta(R"(,"duelosGanados":true,"duelosPerdidos":[1],"preguntasAcertadas":{"n":1},)"
                   R"("preguntasFalladas":"muchas","puntos":null,"partidas10":2.5)"),
         {"0", "0", "0", "0", "0", "0", "0"},
         {"0%", "0%", "0%", "0%"}},
        // Whose sums and hundredfold products do not fit in 32 bits.
        {"huge counts",
         respuesta(R"(,"duelosGanados":2147483647,"duelosPerdidos":2147483647,)"
                   R"("preguntasAcertadas":30000000,"preguntasFalladas":10000000)"),
         {"4294967294", "2147483647", "2147483647", "30000000", "10000000", "0", "0"},
         {"50%", "50%", "75%", "25%"}},
        // (Negative counts, or counts past 32 bits, make the answer unreadable: a failure.)
    };
    const float yCifras[] = {585, 530, 470, 415, 355, 295, 235};
    const char* claves[] = {"partidas_jugadas",   "duelos_ganados", "duelos_perdidos", "paneles_resueltos",
                            "preguntas_falladas", "puntos",         "partidas_10"};
    const float yPartes[] = {530, 470, 415, 355};
    const eng::Color4B colores[] = {kVerde, kRojo, kVerde, kRojo};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto* p = abrirCon(c.respuesta);
        ASSERT_TRUE(p);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_FALSE(popupShowing());
        for (int i = 0; i < 7; ++i) {
            eng::Label* etiqueta = etiquetaEn(p, 240, yCifras[i]);
            ASSERT_TRUE(etiqueta) << claves[i];
            EXPECT_EQ(etiqueta->getString(), texto(claves[i]));
            EXPECT_FLOAT_EQ(etiqueta->getFontSize(), 28);
            EXPECT_EQ(etiqueta->getDimensions(), eng::Size(300, 100));
            eng::Label* valor = etiquetaEn(p, 400, yCifras[i]);
            ASSERT_TRUE(valor) << claves[i];
            EXPECT_EQ(valor->getString(), c.cifras[i]) << claves[i];
            EXPECT_FLOAT_EQ(valor->getFontSize(), 30);
        }
        for (int i = 0; i < 4; ++i) {
            eng::Label* parte = etiquetaEn(p, 370, yPartes[i]);
            ASSERT_TRUE(parte) << "share at y " << yPartes[i];
            EXPECT_EQ(parte->getString(), c.partes[i]) << "share at y " << yPartes[i];
            EXPECT_EQ(parte->getTextColor(), colores[i]);
            EXPECT_EQ(parte->getHorizontalAlignment(), eng::TextHAlignment::RIGHT);
            EXPECT_EQ(parte->getDimensions(), eng::Size(150, 100));
            EXPECT_TRUE(parte->hasShadow());
        }
    }
}

TEST_F(PantallaEstadisticasTest, AFailedAnswerShowsTheServersOwnMessageAndNoFigures) {
    for (const Fallo& f : fallos()) {
        SCOPED_TRACE(f.nombre);
        conFallo(f, "obtener_estadis_totales");
        auto* p = abrir<PantallaAjustesEstadisticas>(PantallaAjustesEstadisticas::createScene());
        ASSERT_TRUE(settleHttp());
        advance(0.3);
        EXPECT_FALSE(spinnerShowing());
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().image(), "pop_ventana.png");
        EXPECT_EQ(popup().text(), texto(f.clave));
        EXPECT_NE(popup().sprite("caution_ico.png"), nullptr);
        EXPECT_EQ(etiquetaEn(p, 240, 585), nullptr) << "no figures";
        EXPECT_EQ(etiquetaEn(p, 370, 530), nullptr) << "no shares";
        enviadoUnaVez(f, "obtener_estadis_totales");
        acceptPopup();
        EXPECT_FALSE(popupShowing());
        EXPECT_TRUE(showing<PantallaAjustesEstadisticas>()) << "the fixed layout stays";
    }
}

TEST_F(PantallaEstadisticasTest, TheBackKeyOnlyLogsWhileTheSpinnerOrAnAlertShows) {
    server->on("obtener_estadis_totales", R"({"correcto":"false","mensaje":"usuario_no_existe"})");
    abrir<PantallaAjustesEstadisticas>(PantallaAjustesEstadisticas::createScene());
    // Under the spinner.
    clearLog();
    // The request is still pending. The two log lines show that the key did arrive, so the screen
    // staying is a decision and not a lost key.
    pressBack();
    advance(0.5);
    EXPECT_TRUE(logged("ESCAPE"));
    EXPECT_TRUE(logged("CANCEL"));
    EXPECT_TRUE(showing<PantallaAjustesEstadisticas>());

    // Over the failure alert: it stays until its own button closes it.
    ASSERT_TRUE(settleHttp());
    advance(0.3);
    ASSERT_TRUE(popupShowing());
    // Emptied so that the next "CANCEL" can only come from the second press.
    clearLog();
    pressBack();
    advance(0.5);
    EXPECT_TRUE(logged("CANCEL"));
    EXPECT_TRUE(popupShowing());
    // Counted from the start of the test, so neither press has asked for the banner.
    EXPECT_EQ(java.sent(MensajesJava::PONER_VISIBLE_BANNER), 0u);
    acceptPopup();
    ASSERT_FALSE(popupShowing());

    // Then the back key leaves for the menu.
    clearLog();
    pressBack();
    // With nothing over the screen the key takes the way out, which logs "ATRAS".
    EXPECT_TRUE(logged("ATRAS"));
    advance(0.3);
    EXPECT_TRUE(showing<PantallaMenu>());
}

TEST_F(PantallaEstadisticasTest, TheBackButtonPopsAndLeavesOnlyWhenNothingShowsOverTheScreen) {
    server->on("obtener_estadis_totales", R"({"correcto":"true"})");
    abrir<PantallaAjustesEstadisticas>(PantallaAjustesEstadisticas::createScene());
    eng::Node* volver = findByImage("ico_volver.png");
    ASSERT_TRUE(volver);
    tapNode(volver);  // under the spinner
    advance(0.3);
    EXPECT_TRUE(showing<PantallaAjustesEstadisticas>());
    // No button animation is running, so the tap never reached the button's action.
    EXPECT_EQ(volver->getActionByTag(Utilidades::TAG_ANIMACION_BOTON), nullptr);

    ASSERT_TRUE(settleHttp());
    tapNode(volver);
    // Checked before time moves on: after the next 0.3 seconds the menu is on show and volver may
    // point to a node that is gone.
    EXPECT_NE(volver->getActionByTag(Utilidades::TAG_ANIMACION_BOTON), nullptr) << "the button pops";
    advance(0.3);
    EXPECT_TRUE(showing<PantallaMenu>());
}
