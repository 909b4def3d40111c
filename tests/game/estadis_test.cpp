// The statistics popup of one friend: its figures and shares (whole percentages that no
// count overflows), its failures, its back button and its share button.
#include "amigos_fixture.h"

namespace {

// Drives the friend statistics popup against a scripted server and checks it by what lands at
// fixed coordinates. Each test starts in abrirEstadis, which scripts the answer, triggers the
// request and waits for it to settle; estadis builds a successful answer from counts. The tests
// then read labels by position, tap images, and look at the screen's hooks, the requests the
// server received or the messages sent to Java. Moving a label in the popup therefore breaks these
// tests even when its text is right.
class EstadisTest : public AmigosTest {
protected:
    // The statistics of user 42 as the server answers them, on show.
    void abrirEstadis(const std::string& respuesta) {
        server->on("obtener_estadis_totales", respuesta);
        // The id has to be set before the next call, because closing with CODIGO_ESTADIS is what
        // sends the request, and its body carries this id.
        pantalla->idUsuarioEstadis = 42;
        pantalla->ocultarAlerta(nullptr, Alertas::CODIGO_ESTADIS);
        // A failed ASSERT leaves only this helper and the calling test runs on, which is why
        // callers check popupShowing() themselves.
        ASSERT_TRUE(settleHttp());
    }
    // Arguments go won, lost, right, failed. They are long long so that a test can add two counts
    // near the 32-bit limit without overflowing.
    static std::string estadis(long long w, long long l, long long r, long long f, long long puntos = 0,
                               long long p10 = 0) {
        return R"({"correcto":"true","duelosGanados":)" + std::to_string(w) + R"(,"duelosPerdidos":)" +
               std::to_string(l) + R"(,"preguntasAcertadas":)" + std::to_string(r) + R"(,"preguntasFalladas":)" +
               std::to_string(f) + R"(,"puntos":)" + std::to_string(puntos) + R"(,"partidas10":)" +
               std::to_string(p10) + "}";
    }
    // The label of the popup placed at (x, y), or null.
    eng::Label* etiquetaEn(float x, float y) const {
        if (!pantalla->capaAlerta) return nullptr;
        // Only direct children are searched and the position must match exactly; the first label
        // found there wins.
        for (eng::Node* n : pantalla->capaAlerta->getChildren())
            if (auto* l = dynamic_cast<eng::Label*>(n))
                if (l->getPosition() == eng::Vec2(x, y)) return l;
        return nullptr;
    }
    std::string textoEn(float x, float y) const {
        eng::Label* l = etiquetaEn(x, y);
        // The marker text makes a missing label fail differently from one that is present but
        // empty.
        return l ? l->getString() : "(none)";
    }
};

const eng::Color4B kVerde(0, 255, 0, 255);
const eng::Color4B kRojo(255, 0, 0, 255);

}  // namespace

TEST_F(EstadisTest, TheSharesAreWholeTruncatedPercentagesOfEachPair) {
    struct Caso {
        long long w, l, r, f;
        const char* ganados;
        const char* perdidos;
        const char* acertadas;
        const char* falladas;
    };
    const Caso casos[] = {
        {3, 0, 0, 5, "100%", "0%", "0%", "100%"},
        {1, 2, 2, 1, "33%", "66%", "66%", "33%"},
        {0, 0, 0, 0, "0%", "0%", "0%", "0%"},
        {7, 0, 0, 0, "100%", "0%", "0%", "0%"},
        // Counts whose sums and hundredfold products overflow 32 bits.
        {2147483647, 2147483647, 2147483647, 1, "50%", "50%", "99%", "0%"},
        {30000000, 10000000, 1, 2147483647, "75%", "25%", "0%", "99%"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << "W " << c.w << " L " << c.l << " R " << c.r << " F " << c.f);
        abrirEstadis(estadis(c.w, c.l, c.r, c.f));
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(textoEn(370, 530), c.ganados);
        EXPECT_EQ(textoEn(370, 470), c.perdidos);
        EXPECT_EQ(textoEn(370, 415), c.acertadas);
        EXPECT_EQ(textoEn(370, 355), c.falladas);
        EXPECT_EQ(textoEn(400, 585), std::to_string(c.w + c.l)) << "duels played, without overflow";
        pantalla->ocultarAlerta(nullptr, 8);
    }
}

TEST_F(EstadisTest, ThePopupShowsEveryFigureBesideItsLabel) {
    abrirEstadis(estadis(4, 6, 30, 10, 12500, 2));
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().alpha(), 255);
    EXPECT_EQ(popup().image(), "fondo_estadis.jpg");
    struct Fila {
        const char* clave;
        float y;
        const char* numero;
    };
    // The first row is not a field of the answer: 10 is the 4 won plus the 6 lost. The other
    // numbers appear as they were sent.
    const Fila filas[] = {
        {"partidas_jugadas", 585, "10"}, {"duelos_ganados", 530, "4"},   {"duelos_perdidos", 470, "6"},
        {"paneles_resueltos", 415, "30"}, {"preguntas_falladas", 355, "10"}, {"puntos", 295, "12500"},
        {"partidas_10", 235, "2"},
    };
    for (const Fila& f : filas) {
        SCOPED_TRACE(f.clave);
        EXPECT_EQ(textoEn(240, f.y), texto(f.clave));
        EXPECT_EQ(textoEn(400, f.y), f.numero);
    }
    // Shares of the good in green, of the bad in red, right-aligned in their boxes.
    const std::pair<float, eng::Color4B> colores[] = {{530, kVerde}, {470, kRojo}, {415, kVerde}, {355, kRojo}};
    for (const auto& [y, color] : colores) {
        eng::Label* l = etiquetaEn(370, y);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->getTextColor(), color) << "at y " << y;
        EXPECT_EQ(l->getHorizontalAlignment(), eng::TextHAlignment::RIGHT);
        EXPECT_TRUE(l->hasShadow());
    }
    // Has to be an ASSERT, since front() on the next line needs at least one recorded body.
    ASSERT_EQ(server->count("obtener_estadis_totales"), 1u);
    EXPECT_EQ(parse(server->bodies("obtener_estadis_totales").front())["idUsuario"].GetInt(), 42);

    tapImage("ico_volver.png");
    advance(0.2);
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    EXPECT_FALSE(popupShowing());
}

TEST_F(EstadisTest, AFailureShowsItsAlertAndAnAnswerOverAnotherPopupIsDropped) {
    abrirEstadis(R"({"correcto":"false","mensaje":"usuario_no_existe"})");
    EXPECT_EQ(popup().text(), texto("error_obtener_estadis_totales"));
    EXPECT_FALSE(spinnerShowing());
    acceptPopup();
    takeHooks();

    // The 0.2 s delay leaves time for the other alert to open before the answer arrives. The
    // answer must then leave that alert in place, yet still remove the spinner.
    server->slow("obtener_estadis_totales", 0.2, estadis(1, 1, 1, 1));
    pantalla->idUsuarioEstadis = 42;
    pantalla->ocultarAlerta(nullptr, Alertas::CODIGO_ESTADIS);
    pantalla->mostrarAlerta("aviso", "", "");
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(popup().text(), texto("aviso"));
    EXPECT_FALSE(spinnerShowing());
    EXPECT_EQ(findByImage("fondo_estadis.jpg"), nullptr);
}

TEST_F(EstadisTest, TheBackButtonWaitsWhileTheSpinnerShows) {
    abrirEstadis(estadis(1, 1, 1, 1));
    pantalla->mostrarCargando();
    tapImage("ico_volver.png");
    advance(0.3);
    EXPECT_TRUE(popupShowing());
    pantalla->ocultarCargando();
    tapImage("ico_volver.png");
    advance(0.2);
    // Exactly one onCancel for two taps shows that the tap made under the spinner was ignored, not
    // queued.
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
}

TEST_F(EstadisTest, TheShareButtonTakesOneScreenshotAtATime) {
    // With an id stored the button goes straight to the screenshot; without one it asks for a
    // log-in, as the last test checks.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "1234");
    abrirEstadis(estadis(1, 2, 3, 4));
    java.clear();
    eng::Node* boton = popup().buttonWithImage("bt_share.png");
    ASSERT_TRUE(boton);
    tapNode(boton);
    // No frame runs between the two taps, so the first must block the second at once; a single
    // header image afterwards shows that it did.
    tapNode(boton);  // a second tap before the capture
    ASSERT_TRUE(pantalla->cabeceraCompartir);
    EXPECT_EQ(pantalla->cabeceraCompartir->getParent(), pantalla->capaAlerta.get());
    EXPECT_EQ(pantalla->cabeceraCompartir->getPosition(), eng::Vec2(240, 195));
    EXPECT_FLOAT_EQ(pantalla->cabeceraCompartir->getScale(), 2);
    EXPECT_EQ(findAllByImage("cabecera_texto.png").size(), 1u);
    EXPECT_EQ(java.sent(MensajesJava::QUITAR_PUBLICIDAD), 1u);
    frame();  // the capture, then the share
    frame();
    EXPECT_EQ(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA), 1u);
    tapNode(boton);  // while the share runs
    frame();
    frame();
    EXPECT_EQ(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA), 1u);

    // Once the share has answered, the button works again.
    java.answer(MensajesJava::RESPUESTA_COMPARTIDO, eng::ValueMap{{"resul", eng::Value(0)}});
    // The answer, not the end of the capture, is what frees the button: the header is gone after
    // this frame and the next tap brings the count to 2.
    frame();
    EXPECT_FALSE(pantalla->cabeceraCompartir);
    tapNode(boton);
    frame();
    frame();
    EXPECT_EQ(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA), 2u);
}

TEST_F(EstadisTest, SharingWithoutAFacebookIdLogsInFirst) {
    abrirEstadis(estadis(1, 2, 3, 4));
    // Set to true beforehand so that finding it false after the tap proves the share button
    // cleared it.
    pantalla->fbAmigos = true;
    tapImage("bt_share.png");
    EXPECT_FALSE(pantalla->fbAmigos) << "after the log-in, the screenshot";
    EXPECT_EQ(java.sent(MensajesJava::LOGIN_FB), 1u);
    EXPECT_FALSE(pantalla->cabeceraCompartir);
}
