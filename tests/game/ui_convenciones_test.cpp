// The screen conventions every screen shares: creation, back key, touches, requests,
// moving between screens, banner, sharing, a screen's own popups and layout tables.
#include <functional>
#include <string>
#include <vector>

#include "eng/engine.h"
#include "model/Usuario.h"
#include "support/http_settle.h"
#include "support/scripted_server.h"
#include "ui_fixture.h"

namespace {

using Textos = std::vector<std::string>;

// A screen whose initialisation fails.
class PantallaFallida : public PantallaAtras {
public:
    FABRICA_PANTALLA(PantallaFallida)
    bool init() override {
        // Raised here and lowered in the destructor, so the counter is back at 0 once each screen
        // that got as far as init has been destroyed.
        ++*intentosVivos;
        return false;
    }
    ~PantallaFallida() override { --*intentosVivos; }
    // Static because create() hands back no object to ask when init fails. init and the destructor
    // both write through it, so a test must point it at a live counter before making a screen.
    static int* intentosVivos;
};
int* PantallaFallida::intentosVivos = nullptr;

}  // namespace

// ---------------------------------------------------------------- creation

TEST_F(UiTest, AScreenIsTaggedAndTheOnlyChildOfItsScene) {
    eng::Scene* escena = PantallaPrueba::createScene();
    ASSERT_EQ(escena->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<PantallaPrueba*>(escena->getChildren().front()), nullptr);
    EXPECT_EQ(escena->getChildren().front()->getTag(), PantallaBase::TAG_PANTALLA);
    // This scene is never run, so the screen has to be found from the scene passed in and not from
    // the one on show.
    EXPECT_EQ(AppDelegate::pantallaEnCurso(escena), escena->getChildren().front());
}

TEST_F(UiTest, AScreenWhoseInitialisationFailsIsNotMadeAndLeavesAnEmptyScene) {
    int vivas = 0;
    PantallaFallida::intentosVivos = &vivas;
    // init raises vivas to 1 before it fails. Finding 0 afterwards proves the half-made screen was
    // deleted and not just left behind a null result.
    EXPECT_EQ(PantallaFallida::create(), nullptr);
    EXPECT_EQ(vivas, 0) << "the failed screen was destroyed";
    // Even then createScene returns a usable scene, only without a child. Callers can't take a
    // non-null scene as proof that the screen exists.
    eng::Scene* escena = PantallaFallida::createScene();
    EXPECT_EQ(escena->getChildrenCount(), 0u);
    EXPECT_EQ(vivas, 0);
}

// ---------------------------------------------------------------- touches

TEST_F(UiTest, AScreenButtonIsRefusedWhilePopupsThatBlockItShow) {
    struct Caso {
        const char* nombre;
        std::function<void(PantallaPrueba*)> preparar;
        bool pulsa;
    };
    // The search and the presenter leave the screen's buttons live, unless the screen sets
    // rechazarConLobby for the search. The last row sets hayPopup with nothing on show, so the
    // flag by itself must be enough to refuse a touch.
    const Caso casos[] = {
        {"nothing", [](PantallaPrueba*) {}, true},
        {"an alert", [](PantallaPrueba* p) { p->mostrarAlerta("aviso", "pop_ventana.png", ""); }, false},
        {"the spinner", [](PantallaPrueba* p) { p->mostrarCargando(); }, false},
        {"the connection overlay", [](PantallaPrueba* p) { p->mostrarAlertaConexion("conexion_perdida"); }, false},
        {"the opponent search", [](PantallaPrueba* p) { p->mostrarAlertaLobby(""); }, true},
        {"the opponent search on a screen that refuses with it",
         [](PantallaPrueba* p) {
             p->rechazarConLobby = true;
             p->mostrarAlertaLobby("");
         },
         false},
        {"the presenter", [](PantallaPrueba* p) { p->mostrarAlertaPresentador("pop_ventana.png", "", false, 5); },
         true},
        {"the flag alone", [](PantallaPrueba* p) { p->hayPopup = true; }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh screen for each case starts pulsados at 0 and carries no popup or flag over from
        // the row before.
        PantallaPrueba* p = reiniciarPantalla();
        c.preparar(p);
        advance(0.3);
        tap(240, 650);
        EXPECT_EQ(p->pulsados, c.pulsa ? 1 : 0);
    }
}

TEST_F(UiTest, AScreenButtonAnswersOnlyInsideItselfAndPopsWhenPressed) {
    // bt_azul.png is 190 x 70 at (240, 650): x 145 to 335, y 615 to 685.
    struct Caso {
        eng::Vec2 punto;
        bool pulsa;
    };
    // The points lie one unit inside two opposite corners and one unit outside each side, so an
    // error of one unit in the touch area would show. The exact edges are not tested.
    const Caso casos[] = {
        {{240, 650}, true}, {{146, 616}, true}, {{334, 684}, true},
        {{144, 650}, false}, {{336, 650}, false}, {{240, 614}, false}, {{240, 686}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.punto.x << "," << c.punto.y);
        PantallaPrueba* p = reiniciarPantalla();
        tap(c.punto);
        EXPECT_EQ(p->pulsados, c.pulsa ? 1 : 0);
        advance(0.05);
        // A press has the button at 1.2 after 0.05 s and back at 1.0 after 0.1 s. After a miss
        // both readings must be 1.0.
        EXPECT_FLOAT_EQ(p->btPropio->getScale(), c.pulsa ? 1.2f : 1.0f);
        advance(0.05);
        EXPECT_FLOAT_EQ(p->btPropio->getScale(), 1.0f);
    }
}

TEST_F(UiTest, APopupButtonIsRefusedUnderTheSpinner) {
    pantalla->mostrarAlerta("aviso", "pop_ventana.png", "");
    advance(0.3);
    pantalla->mostrarCargando();
    tapPopupButton(texto("aceptar"));
    // Longer than the 0.2 s close delay, so a touch wrongly taken, or kept for later, would have
    // called its hook by now.
    advance(0.5);
    EXPECT_TRUE(takeHooks().empty());
    EXPECT_TRUE(pantalla->hayPopup);
    pantalla->ocultarCargando();
    acceptPopup();
    // The accept button of a plain alert reports onCancel, not onConfirmar. The same button that
    // was refused works once the spinner is gone.
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
}

TEST_F(UiTest, APopupButtonAnswersOnlyInsideItself) {
    pantalla->mostrarAlerta("aviso", "pop_ventana.png", "");
    advance(0.3);
    // bt_verde.png (190 x 70) at (240, 210).
    tap(240, 174);
    // The button covers x 145 to 335 and y 175 to 245. These two taps fall one unit below it and
    // one unit to its right; the later one at y 176 is one unit inside.
    tap(336, 210);
    advance(0.5);
    EXPECT_TRUE(takeHooks().empty());
    tap(240, 176);
    advance(0.2);
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
}

// ---------------------------------------------------------------- back key

TEST_F(UiTest, TheBackKeyLeavesClosesOrWaitsByWhatIsOnShow) {
    // sale says whether the key leaves the screen. The other fields describe a screen that stays:
    // hooks called, whether the banner is asked for again, and whether a popup is still up.
    struct Caso {
        const char* nombre;
        std::function<void(PantallaPrueba*)> preparar;
        bool sale;
        Textos hooks;
        bool banner;
        bool popupQueda;
    };
    // The spinner outranks all else: with it up, even an alert below stays open. The connection
    // overlay ignores the key, and a bare hayPopup swallows it without calling a hook. The banner
    // comes back only where a popup really closes.
    const Caso casos[] = {
        {"nothing: back to the way back", [](PantallaPrueba*) {}, true, {}, false, false},
        {"the spinner: nothing", [](PantallaPrueba* p) { p->mostrarCargando(); }, false, {}, false, false},
        {"an alert under the spinner: nothing",
         [](PantallaPrueba* p) {
             p->mostrarAlerta("aviso", "pop_ventana.png", "");
             p->mostrarCargando();
         },
         false, {}, false, true},
        {"an alert: closed as a cancel, banner back",
         [](PantallaPrueba* p) { p->mostrarAlerta("aviso", "pop_ventana.png", ""); }, false, {"onCancel"}, true,
         false},
        {"a confirmation: closed as a cancel",
         [](PantallaPrueba* p) { p->mostrarAlertaConfirmacion("seguro", "pop_ventana.png", ""); }, false,
         {"onCancel"}, true, false},
        {"the connection overlay: stays",
         [](PantallaPrueba* p) { p->mostrarAlertaConexion("conexion_perdida"); }, false, {}, false, true},
        {"the flag without a popup: nothing", [](PantallaPrueba* p) { p->hayPopup = true; }, false, {}, false,
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PantallaPrueba* p = reiniciarPantalla();
        c.preparar(p);
        advance(0.3);
        // Cleared after preparing, so that messages and log lines caused by opening the popup
        // aren't taken for effects of the key.
        java.clear();
        clearLog();
        pressBack();
        // The key is logged in each case, followed by exactly one of "ATRAS" or "CANCEL", even
        // when the cancel changes nothing.
        EXPECT_TRUE(logged("ESCAPE"));
        EXPECT_EQ(logged("ATRAS"), c.sale);
        EXPECT_EQ(logged("CANCEL"), !c.sale);
        EXPECT_EQ(java.sent("ponerVisibleBanner") > 0, c.banner);
        if (c.sale) {
            frame();  // the replacement waits for the end of a frame, then slides 0.2 s
            advance(0.2);
            EXPECT_NE(showing<PantallaAtras>(), nullptr);
            // The checks below are about a PantallaPrueba still on show, which holds only for the
            // cases that stay.
            continue;
        }
        EXPECT_TRUE(takeHooks().empty()) << "nothing before the close delay";
        // Closing calls its hook after this delay. Reading the hooks on both sides of it proves
        // that the answer is neither early nor lost.
        advance(0.2);
        ASSERT_NE(showing<PantallaPrueba>(), nullptr);
        EXPECT_EQ(takeHooks(), c.hooks);
        EXPECT_EQ(popupShowing(), c.popupQueda);
    }
}

TEST_F(UiTest, TheWayBackSlidesInFromTheLeftAndDeeperFromTheRight) {
    pressBack();
    frame();
    // While the slide lasts the running scene is the transition itself, so its type gives the
    // direction. The frame before this is needed because the replacement waits for the end of one.
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInL*>(runningScene()), nullptr);
    EXPECT_EQ(dynamic_cast<eng::TransitionSlideInR*>(runningScene()), nullptr);
    advance(0.2);
    EXPECT_NE(showing<PantallaAtras>(), nullptr);

    Alertas::irA(PantallaPrueba::createScene());
    frame();
    EXPECT_NE(dynamic_cast<eng::TransitionSlideInR*>(runningScene()), nullptr);
    // 0.19 s and then 0.01 s bracket the 0.2 s slide: just before its end no screen counts as
    // showing, and at its end the new one does.
    advance(0.19);
    EXPECT_EQ(showing<PantallaPrueba>(), nullptr);
    advance(0.01);
    EXPECT_NE(showing<PantallaPrueba>(), nullptr);
}

TEST_F(UiTest, OnlyTheReleaseOfTheBackKeyCounts) {
    // Pressed but not released until the end of the test. The wait in between is longer than a
    // slide, so a screen change started by the press would have finished and been seen.
    eng::Director::instance().getEventDispatcher()->keyPressed(eng::KeyCode::BACK);
    pressKey(eng::KeyCode::ENTER);
    pressKey(eng::KeyCode::MENU);
    advance(0.3);
    EXPECT_FALSE(logged("ESCAPE"));
    EXPECT_NE(showing<PantallaPrueba>(), nullptr);
    eng::Director::instance().getEventDispatcher()->keyReleased(eng::KeyCode::BACK);
    EXPECT_TRUE(logged("ESCAPE"));
}

// ---------------------------------------------------------------- requests

TEST_F(UiTest, ARequestGoesBehindTheSpinnerWithTheOwnIdAndItsAction) {
    ScriptedServer server;
    server.on(Constantes::ACCION_LISTAR_AMIGOS, R"({"correcto":"true"})");
    // The id is stored locally and never set on pide. Finding 7 in the body below shows that
    // enviarPeticion adds it, along with the action, to the caller's own fields.
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 7);
    Usuario pide;
    pide.setString("nombre", "ana");
    bool respondida = false;
    PantallaPrueba* p = pantalla;
    p->enviarPeticion(pide, Constantes::ACCION_LISTAR_AMIGOS,
                      HacerPeticion::Manejador([&respondida](eng::HttpClient*, eng::HttpResponse*) { respondida = true; },
                                               p->lifetime()));
    // Checked before the network is given time to answer: the spinner must be up as soon as the
    // call returns.
    EXPECT_TRUE(p->hayCargando);
    ASSERT_TRUE(settleHttp());
    EXPECT_TRUE(respondida);
    // Asserted because front() on an empty list is undefined, and one request must not be sent
    // twice.
    ASSERT_EQ(server.count(Constantes::ACCION_LISTAR_AMIGOS), 1u);
    rapidjson::Document body;
    body.Parse(server.bodies(Constantes::ACCION_LISTAR_AMIGOS).front().c_str());
    // Must hold before the lookups by name, which rapidjson allows only on an object.
    ASSERT_TRUE(body.IsObject());
    EXPECT_EQ(body["idUsuario"].GetInt(), 7);
    EXPECT_STREQ(body["nombre"].GetString(), "ana");
    EXPECT_STREQ(body["accion"].GetString(), Constantes::ACCION_LISTAR_AMIGOS);
}

TEST_F(UiTest, AFailedAnswerBecomesAnAlertOfItsText) {
    struct Caso {
        const char* nombre;
        std::function<void(ScriptedServer&)> guion;
        bool correcta;
        std::string mensaje;
    };
    // The error is kept as the server sent it: "clave_incorrecta" is a key the alert turns into
    // text, while "Hoy no" has no entry and is shown as it is. An answer that can't be read
    // becomes ERROR_CONEXION.
    const Caso casos[] = {
        {"accepted", [](ScriptedServer& s) { s.on("listar_amigos", R"({"correcto":"true"})"); }, true, ""},
        {"refused with a known text",
         [](ScriptedServer& s) { s.on("listar_amigos", R"({"correcto":"false","mensaje":"clave_incorrecta"})"); },
         false, "clave_incorrecta"},
        {"refused with the server's own words",
         [](ScriptedServer& s) { s.on("listar_amigos", R"({"correcto":"false","mensaje":"Hoy no"})"); }, false,
         "Hoy no"},
        {"garbage", [](ScriptedServer& s) { s.garbage("listar_amigos"); }, false, "ERROR_CONEXION"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ScriptedServer server;
        c.guion(server);
        PantallaPrueba* p = reiniciarPantalla();
        // Starts as false, so the accepted case fails if the handler never runs.
        bool correcta = false;
        std::string error;
        Usuario pide;
        p->enviarPeticion(pide, Constantes::ACCION_LISTAR_AMIGOS,
                          HacerPeticion::Manejador(
                              [p, &correcta, &error](eng::HttpClient*, eng::HttpResponse* r) {
                                  Usuario respuesta;
                                  // The result says whether the server accepted, and error
                                  // receives the message only on refusal. That string goes
                                  // straight to mostrarAlerta, which does the lookup.
                                  correcta = p->recibirRespuesta(r, respuesta, error);
                                  if (!correcta) p->mostrarAlerta(error);
                              },
                              p->lifetime()));
        ASSERT_TRUE(settleHttp());
        advance(0.3);
        // The handler never hides the spinner itself. It must be gone on success too, when no
        // alert takes its place.
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(correcta, c.correcta);
        EXPECT_EQ(error, c.mensaje);
        EXPECT_EQ(popupShowing(), !c.correcta);
        if (!c.correcta) {
            EXPECT_EQ(popup().text(), texto(c.mensaje));
        }
    }
}

// ---------------------------------------------------------------- sharing

TEST_F(UiTest, SharingWithoutAFacebookIdLogsInFirst) {
    // An empty id counts as having none.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "");
    // Set beforehand so that the check below can see it cleared by this way into the login.
    pantalla->fbAmigos = true;
    pantalla->compartirPantalla(pantalla, eng::Vec2(240, 195), 2);
    EXPECT_FALSE(pantalla->fbAmigos);
    EXPECT_TRUE(logged("Alertas::loginFB"));
    EXPECT_EQ(pantalla->cabeceraCompartir.get(), nullptr);
    // Nothing of the sharing itself may have begun: no header is made and the banner isn't
    // touched.
    EXPECT_EQ(java.sent("quitarPublicidad"), 0u);
}

TEST_F(UiTest, SharingWithAFacebookIdHidesTheBannerAndPutsTheHeaderWhereAsked) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "1234");
    pantalla->mostrarAlerta("aviso", "pop_ventana.png", "");
    advance(0.3);
    // The header is given the popup's layer as parent and not the screen, with the position and
    // scale passed here.
    pantalla->compartirPantalla(pantalla->capaAlerta, eng::Vec2(240, 195), 2);
    EXPECT_EQ(java.sent("quitarPublicidad"), 1u);
    eng::Sprite* cabecera = pantalla->cabeceraCompartir;
    ASSERT_NE(cabecera, nullptr);
    EXPECT_EQ(cabecera->getImageName(), "cabecera_texto.png");
    EXPECT_EQ(cabecera->getParent(), pantalla->capaAlerta.get());
    EXPECT_EQ(centreOf(cabecera), eng::Vec2(240, 195));
    EXPECT_EQ(cabecera->getScale(), 2.0f);
    EXPECT_TRUE(logged("capturarPantalla plovinca_screenshot.png"));
    // The header goes with the popup that holds it (whatever the capture did meanwhile).
    pantalla->cerrarPopup(Alertas::CODIGO_CANCELAR);
    advance(0.2);
    EXPECT_FALSE(pantalla->hayPopup);
    // The header was a child of the closed layer, so cabeceraCompartir must read null from then on
    // and not keep pointing at a node that has gone.
    EXPECT_EQ(pantalla->cabeceraCompartir.get(), nullptr);
}

// ---------------------------------------------------------------- a screen's own popup

TEST_F(UiTest, AScreensOwnPopupUsesTheFrameAndClosesThroughTheHooks) {
    // 220 is the opacity read back below. abrirPopup also sets hayPopup and builds the backdrop;
    // the contents are left to the caller.
    eng::Layer* capa = pantalla->abrirPopup(220, true);
    ASSERT_NE(capa, nullptr);
    // cierra turns an image into a button that closes with its code. Each caption is a separate
    // row placed just after its image and within its area, which is how the popup's buttons are
    // later found by label.
    pantalla->ponerElementos(capa, {
        Elemento::imagen("pop_masgrande.png", 240, 400),
        Elemento::imagen("bt_verde.png", 240, 200).cierra(Alertas::CODIGO_CONFIRMAR),
        Elemento::literal("Ver", 240, 205, 32),
        Elemento::imagen("bt_rojo.png", 240, 300).cierra(Alertas::CODIGO_SALIR),
        Elemento::literal("Salir", 240, 305, 32),
    });
    EXPECT_TRUE(pantalla->hayPopup);
    EXPECT_EQ(pantalla->getChildByName("fondoAlerta"), pantalla->fondoAlerta.get());
    EXPECT_EQ(pantalla->fondoAlerta->getLocalZOrder(), Alertas::Z_POPUP);
    advance(0.3);
    EXPECT_EQ(popup().alpha(), 220);
    EXPECT_EQ(popup().buttonLabels(), (Textos{"Ver", "Salir"}));
    // A refused second popup returns null, so callers must test the layer before filling it. The
    // first one stays as it was, as the answer that follows shows.
    EXPECT_EQ(pantalla->abrirPopup(220, false), nullptr) << "one modal popup at a time";
    answerPopup("Salir");
    // The closing code chooses the hook: CODIGO_SALIR leads to onSalir, where the alerts above
    // ended in onCancel.
    EXPECT_EQ(takeHooks(), Textos{"onSalir"});
    EXPECT_FALSE(pantalla->hayPopup);
    EXPECT_FALSE(popupShowing());
}

// ---------------------------------------------------------------- layout tables

TEST_F(UiTest, ALayoutTableBuildsEachRowAsItReads) {
    eng::Sprite* imagen = nullptr;
    eng::Label* titulo = nullptr;
    int pulsado = 0;
    // The result has one node for each row, in the order of the rows. en() also stores the node in
    // the caller's pointer, and a row without it can be reached only by its index.
    std::vector<eng::Node*> hechos = pantalla->ponerElementos(pantalla, {
        Elemento::imagen("bt_rojo.png", 100, 120).z(3).tag(77).escala(1.5f).boton([&pulsado] { ++pulsado; }).en(&imagen),
        Elemento::texto("nueva_partida", 240, 730, 40).sombra().en(&titulo),
        Elemento::literal("texto suelto", 50, 60, 20).caja(300, 50).color(colores::naranja),
        Elemento::literal("centrado", 50, 60, 20).caja(300, 50).centrado(),
    });
    ASSERT_EQ(hechos.size(), 4u);
    ASSERT_NE(imagen, nullptr);
    EXPECT_EQ(imagen, hechos[0]);
    EXPECT_EQ(imagen->getImageName(), "bt_rojo.png");
    EXPECT_EQ(imagen->getPosition(), eng::Vec2(100, 120));
    EXPECT_EQ(imagen->getLocalZOrder(), 3);
    EXPECT_EQ(imagen->getTag(), 77);
    EXPECT_EQ(imagen->getScale(), 1.5f);
    // The button callback holds pulsado by reference, so the tap has to come while this test's
    // local is alive. One tap must run it once.
    tapNode(imagen);
    EXPECT_EQ(pulsado, 1);

    ASSERT_NE(titulo, nullptr);
    // texto() rows take a key and show its text in the language in force, while literal() rows
    // show the string as given.
    EXPECT_EQ(titulo->getString(), texto("nueva_partida"));
    EXPECT_EQ(titulo->getFontName(), "RobotoCondensed-Regular.ttf");
    EXPECT_EQ(titulo->getFontSize(), 40);
    EXPECT_TRUE(titulo->hasShadow());
    EXPECT_EQ(titulo->getShadowColor(), eng::Color4B(0, 0, 0, 255));
    EXPECT_EQ(titulo->getShadowOffset(), eng::Size(2, -2));
    EXPECT_EQ(titulo->getTextColor(), eng::Color4B(255, 255, 255, 255)) << "labels are white unless told";

    auto* suelto = dynamic_cast<eng::Label*>(hechos[2]);
    ASSERT_NE(suelto, nullptr);
    EXPECT_EQ(suelto->getString(), "texto suelto");
    EXPECT_EQ(suelto->getDimensions(), eng::Size(300, 50));
    // caja only sets the box. The text stays at its top left until centrado is added, which the
    // last row shows with the same box.
    EXPECT_EQ(suelto->getHorizontalAlignment(), eng::TextHAlignment::LEFT);
    EXPECT_EQ(suelto->getVerticalAlignment(), eng::TextVAlignment::TOP);
    // Compared as plain numbers, so a change to colores::naranja is noticed here.
    EXPECT_EQ(suelto->getTextColor(), eng::Color4B(255, 127, 0, 255));
    auto* centrado = dynamic_cast<eng::Label*>(hechos[3]);
    EXPECT_EQ(centrado->getHorizontalAlignment(), eng::TextHAlignment::CENTER);
    EXPECT_EQ(centrado->getVerticalAlignment(), eng::TextVAlignment::CENTER);
}

// ---------------------------------------------------------------- every popup in turn

TEST_F(UiTest, APlayerAnswersEveryPopupOfAScreenInTurn) {
    // One screen is kept throughout, unlike the tables of cases above, so a flag left set by one
    // popup would block the next or show in the final checks.
    pantalla->mostrarAlerta("ERROR_CONEXION", "", "");
    advance(0.3);
    EXPECT_EQ(popup().text(), texto("ERROR_CONEXION"));
    acceptPopup();

    pantalla->mostrarAlertaConfirmacion("seguro", "pop_ventana.png", "");
    advance(0.3);
    acceptPopup();
    pantalla->mostrarAlertaConfirmacion("seguro", "pop_ventana.png", "");
    advance(0.3);
    cancelPopup();

    pantalla->mostrarCargando();
    // Lost under the spinner; the same tap after ocultarCargando counts. Together they leave
    // pulsados at 1.
    tap(240, 650);
    pantalla->ocultarCargando();
    tap(240, 650);

    pantalla->mostrarAlertaPresentador("alerta_nueva_partida.png", "", false, 1.0f);
    // Nobody answers the presenter. It closes by itself after the 1.0 s it was given and reports
    // onCancel, the fourth hook in the list below.
    advance(1.0);

    pantalla->mostrarAlertaLobby("Ana");
    advance(0.3);
    // Cancelling the search has its own hook, onCancelPartidaTR, and not the common onCancel.
    answerPopup("cancelar");

    pantalla->mostrarAlertaPuntuar();
    frame();
    // "mas_tarde" is reported as a plain cancel here and in the next popup, giving the last two
    // hooks of the list.
    answerPopup("mas_tarde");

    pantalla->mostrarAlertaAppAmazon();
    frame();
    answerPopup("mas_tarde");

    pantalla->mostrarAlertaConexion("conexion_perdida");
    advance(0.3);
    // The overlay ignores the back key and adds no hook. Only quitarPopup333 removes it, also
    // without a hook.
    pressBack();
    advance(0.3);
    EXPECT_TRUE(popupShowing());
    pantalla->quitarPopup333();
    frame();

    // Seven hooks, in the order of the answers: alert, confirmation accepted, confirmation
    // cancelled, presenter, search, and the two "mas_tarde". The spinner and the connection
    // overlay add none.
    EXPECT_EQ(takeHooks(), (Textos{"onCancel", "onConfirmar", "onCancel", "onCancel", "onCancelPartidaTR",
                                   "onCancel", "onCancel"}));
    EXPECT_EQ(pantalla->pulsados, 1);
    EXPECT_FALSE(pantalla->hayPopup);
    EXPECT_FALSE(pantalla->haylobby);
    EXPECT_FALSE(pantalla->hayCargando);
    EXPECT_FALSE(popupShowing());
}
