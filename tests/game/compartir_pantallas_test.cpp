// Sharing from the own statistics, ranking list and achievements screens: the header each
// puts on the screen for the picture, one share at a time, the end of a share (the header
// goes, and only a header that was put up), the log-in first without a Facebook id, and
// whether the share button answers under the spinner.
#include <functional>
#include <string>

#include "estadisticas_fixture.h"
#include "screens/PantallaAjustesEstadisticas.h"
#include "screens/PantallaLogros.h"
#include "screens/PantallaRanking.h"
#include "services/Utilidades.h"

namespace {

struct PantallaQueComparte {
    const char* nombre;
    const char* accion;  // the screen's request
    // A function and not a scene, so that each test gets a new screen from the same table.
    std::function<eng::Scene*()> escena;
    eng::Vec2 cabecera;
    float escala;
    bool bajoElCargando;  // the share button answers while the spinner shows
    bool pulsa;           // the share button pops
};

const PantallaQueComparte kPantallas[] = {
    {"own statistics", "obtener_estadis_totales", [] { return PantallaAjustesEstadisticas::createScene(); },
     {240, 100}, 1, true, false},
    {"ranking list", "obtener_estadis_top_puntos", [] { return PantallaRanking::createScene(2); }, {240, 70}, 1,
     false, false},
    {"achievements", "obtener_logros", [] { return PantallaLogros::scene(); }, {240, 730}, 0.8f, false, true},
};

eng::Value mapa(std::initializer_list<std::pair<const std::string, eng::Value>> pares) {
    return eng::Value(eng::ValueMap(pares));
}

class CompartirPantallasTest : public EstadisticasTest {
protected:
    // The screen, with its answer in unless told otherwise.
    Alertas* abrirPantalla(const PantallaQueComparte& p, bool conRespuesta = true) {
        // Scripted before the screen opens, since the screen sends this request as it comes up and
        // shows the spinner until the answer is in.
        server->on(p.accion, R"({"correcto":"true"})");
        Alertas* pantalla = abrir<Alertas>(p.escena());
        // The check inside is an EXPECT because ASSERT_TRUE does not compile in a function that
        // returns a value; the callers assert on the pointer instead.
        if (conRespuesta) {
            EXPECT_TRUE(settleHttp());
        }
        return pantalla;
    }
    // Runs one frame after the answer so that its effects can be checked as soon as this returns.
    void javaAnswers(const std::string& callback, const eng::Value& v = eng::Value()) {
        java.answer(callback, v);
        frame();
    }
    void tapShare() { tapImage("bt_share.png"); }
};

}  // namespace

TEST_F(CompartirPantallasTest, TheHeaderStandsOverTheScreenForOneShareAtATime) {
    for (const PantallaQueComparte& p : kPantallas) {
        SCOPED_TRACE(p.nombre);
        Alertas* pantalla = abrirPantalla(p);
        ASSERT_TRUE(pantalla);
        // Drops the messages of the opening and of the previous screen in the table. The counts
        // below then belong to this screen's shares and run on from here, up to 2 captures at the
        // end.
        java.clear();
        tapShare();
        EXPECT_EQ(java.sent(MensajesJava::QUITAR_PUBLICIDAD), 1u);
        ASSERT_TRUE(pantalla->cabeceraCompartir);
        eng::Sprite* cabecera = pantalla->cabeceraCompartir;
        EXPECT_EQ(cabecera->getImageName(), "cabecera_texto.png");
        EXPECT_EQ(cabecera->getParent(), pantalla) << "on the screen layer itself";
        EXPECT_EQ(cabecera->getPosition(), p.cabecera);
        EXPECT_FLOAT_EQ(cabecera->getScale(), p.escala);
        // Compared with the table's value in both directions, so a pop on a screen that should
        // have none fails too.
        EXPECT_EQ(findByImage("bt_share.png")->getActionByTag(Utilidades::TAG_ANIMACION_BOTON) != nullptr, p.pulsa);

        // A second tap before the picture, and one while the Java layer shares it.
        tapShare();
        EXPECT_EQ(findAllByImage("cabecera_texto.png").size(), 1u);
        // The tap itself puts up the header and sends QUITAR_PUBLICIDAD; the capture request is
        // looked for only after this frame.
        frame();
        EXPECT_EQ(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA), 1u);
        tapShare();
        frame();
        EXPECT_EQ(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA), 1u);
        EXPECT_EQ(java.sent(MensajesJava::QUITAR_PUBLICIDAD), 1u);
        EXPECT_EQ(findAllByImage("cabecera_texto.png").size(), 1u);

        javaAnswers(MensajesJava::RESPUESTA_COMPARTIDO, mapa({{"resul", 1}}));
        EXPECT_FALSE(pantalla->cabeceraCompartir);
        EXPECT_EQ(findAllByImage("cabecera_texto.png", true).size(), 0u);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_NE(findByImage("alerta_acierto.png"), nullptr);
        EXPECT_TRUE(logged("COMPARTIDO CORRECTO"));
        // The success picture of this share has to be gone before the next one ends, or the check
        // that resul 0 shows none would find the old picture.
        advance(2);

        // Once answered, the next share runs.
        tapShare();
        frame();
        EXPECT_EQ(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA), 2u);
        // A resul of 0 still takes the header away, but brings no success picture.
        javaAnswers(MensajesJava::RESPUESTA_COMPARTIDO, mapa({{"resul", 0}}));
        EXPECT_FALSE(pantalla->cabeceraCompartir);
        EXPECT_EQ(findByImage("alerta_acierto.png"), nullptr);
    }
}

TEST_F(CompartirPantallasTest, WithoutAFacebookIdTheLogInComesFirstAndTheEndRemovesNothingElse) {
    for (const PantallaQueComparte& p : kPantallas) {
        SCOPED_TRACE(p.nombre);
        // Emptied in each pass, because the pass before it went through a log-in, and with an id
        // stored the tap would go straight to the share.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "");
        server->on(Constantes::ACCION_GUARDAR_ID_FB, R"({"correcto":"true","idFB":"fb-7"})");
        Alertas* pantalla = abrirPantalla(p);
        ASSERT_TRUE(pantalla);
        // Counted with the screen loaded and before the first tap, as the measure for the end. No
        // header is put up on this path, so an end that removed a node anyway would leave the
        // count lower than this.
        const std::size_t nodos = allNodes(true).size();
        java.clear();
        tapShare();
        EXPECT_EQ(java.sent(MensajesJava::LOGIN_FB), 1u);
        EXPECT_FALSE(pantalla->cabeceraCompartir);
        tapShare();  // while the log-in runs
        EXPECT_EQ(java.sent(MensajesJava::LOGIN_FB), 1u);

        javaAnswers(MensajesJava::RESPUESTA_LOGIN_FB,
                    mapa({{"idFB", "fb-7"}, {"nombre", "Ana"}, {"email", "ana@correo.es"}}));
        // The request that stores the Facebook id is answered first; the frame after it lets the
        // share go on to the capture.
        ASSERT_TRUE(settleHttp());
        frame();
        EXPECT_EQ(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA), 1u) << "the picture, without a header";
        // The header and QUITAR_PUBLICIDAD belong to the path with an id already stored; the share
        // that follows a log-in sends the capture without either.
        EXPECT_EQ(java.sent(MensajesJava::QUITAR_PUBLICIDAD), 0u);

        javaAnswers(MensajesJava::RESPUESTA_COMPARTIDO, mapa({{"resul", 0}}));
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(allNodes(true).size(), nodos) << "the end of the share took nothing of the screen";
        for (const char* imagen : {"bt_share.png", "ico_volver.png"}) EXPECT_TRUE(findByImage(imagen)) << imagen;
    }
}

TEST_F(CompartirPantallasTest, AFailedLogInEndsTheShareAndTheNextTapTriesAgain) {
    for (const PantallaQueComparte& p : kPantallas) {
        SCOPED_TRACE(p.nombre);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "");
        Alertas* pantalla = abrirPantalla(p);
        ASSERT_TRUE(pantalla);
        java.clear();
        tapShare();
        javaAnswers(MensajesJava::RESPUESTA_LOGIN_FB_ERROR, eng::Value("cancelado"));
        advance(0.3);
        ASSERT_TRUE(popupShowing());
        acceptPopup();
        // A share still held as running would swallow this tap and leave the count at 1.
        tapShare();
        EXPECT_EQ(java.sent(MensajesJava::LOGIN_FB), 2u);
    }
}

TEST_F(CompartirPantallasTest, OnlyTheStatisticsShareAnswersUnderTheSpinner) {
    for (const PantallaQueComparte& p : kPantallas) {
        SCOPED_TRACE(p.nombre);
        // Passing false leaves the request unsettled, which keeps the spinner up for the tap.
        Alertas* pantalla = abrirPantalla(p, false);
        ASSERT_TRUE(pantalla);
        ASSERT_TRUE(spinnerShowing());
        java.clear();
        tapShare();
        EXPECT_EQ(pantalla->cabeceraCompartir != nullptr, p.bajoElCargando);
        EXPECT_EQ(java.sent(MensajesJava::QUITAR_PUBLICIDAD), p.bajoElCargando ? 1u : 0u);
        ASSERT_TRUE(settleHttp());
        frame();
        // Looked at once the spinner's request is settled: a tap refused under it is dropped and
        // not kept for later, so the count stays 0 for the ranking list and the achievements.
        EXPECT_EQ(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA), p.bajoElCargando ? 1u : 0u);
    }
}
