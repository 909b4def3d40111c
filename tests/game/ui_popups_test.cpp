// The popups of the popup layer, read and answered as a player would.
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "eng/engine.h"
#include "support/http_settle.h"
#include "support/scripted_server.h"
#include "support/render_kit.h"
#include "ui_fixture.h"

namespace {

using Textos = std::vector<std::string>;

// The joke of that id in the package's database, read on the side.
std::string chisteDelPaquete(const char* tabla, int id) {
    // A failed open, a failed prepare and a missing row all leave `out` empty, so the caller must
    // check for an empty string before comparing it with a label.
    sqlite3* db = nullptr;
    std::string ruta = std::string(VORLINDO_PACKAGE_DIR) + "/chistes.db";
    std::string out;
    if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // SQL parameters cannot stand for a table name, so the table is joined into the text and
        // only the id is bound.
        std::string sql = std::string("SELECT chiste FROM ") + tabla + " WHERE id = ?";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, id);
            // The text belongs to the statement and dies with sqlite3_finalize, so it is copied
            // into the string first.
            if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        // When the prepare fails `st` is still null, which sqlite3_finalize accepts as a no-op.
        sqlite3_finalize(st);
    }
    // Runs after a failed open as well, since SQLite normally hands back a handle even then and it
    // has to be released.
    sqlite3_close(db);
    return out;
}

// Gives the myId of the latest analytics call, or an empty string when the last value is not a map
// or has no such key. It says nothing about how many calls were made, so tests pair it with
// java.sent().
std::string analyticaEnviada(JavaLayerDouble& java) {
    eng::Value v = java.last("trackGoogleAnalytics");
    return v.isMap() && v.asMap().count("myId") ? v.asMap().at("myId").asString() : std::string();
}

}  // namespace

// ---------------------------------------------------------------- close codes

TEST_F(UiTest, EachCloseCodeRunsItsHookOnlyAfterThePopupHasGone) {
    struct Caso {
        int codigo;
        Textos hooks;
    };
    const Caso casos[] = {
        {1, {"onCancel"}},
        {6, {"onConfirmar"}},
        {7, {"onSalir"}},
        {8, {}},
        {10, {"buscarAmigosEnemigos"}},
        {18, {"amigos"}},
        {19, {"amigosFB"}},
        {20, {"buscarOponente"}},
        {21, {"amigosRed"}},
        // Codes without an entry only close.
        {0, {}},
        {2, {}},
        {9, {}},
        {22, {}},
        {-1, {}},
        {100000, {}},
    };
    // One screen serves all the codes. Each new alert therefore also shows that the previous close
    // cleared hayPopup, since a leftover flag would make mostrarAlerta drop the popup and stop the
    // test at popupShowing().
    for (const Caso& c : casos) {
        SCOPED_TRACE("code " + std::to_string(c.codigo));
        pantalla->mostrarAlerta("aviso", "", "");
        advance(0.3);
        ASSERT_TRUE(popupShowing());
        pantalla->cerrarPopup(c.codigo);
        // 0.19 s and then 0.01 s put the checks on both sides of the 0.2 s close: no hook and the
        // flag still up just before, the hook run and everything cleared at the mark.
        advance(0.19);
        EXPECT_TRUE(takeHooks().empty()) << "the close waits 0.2 s";
        EXPECT_TRUE(pantalla->hayPopup);
        advance(0.01);
        EXPECT_EQ(takeHooks(), c.hooks);
        // anota() only ever turns this flag on and nothing resets it, so after one hook runs too
        // early the later codes fail here as well. Look at the first failing code.
        EXPECT_FALSE(pantalla->popupEnHook);
        EXPECT_FALSE(pantalla->hayPopup);
        EXPECT_FALSE(popupShowing());
        EXPECT_EQ(pantalla->fondoAlerta.get(), nullptr);
        EXPECT_EQ(pantalla->capaAlerta.get(), nullptr);
    }
}

TEST_F(UiTest, CodeTwentyThreeAsksForTheChosenUsersStatisticsBehindTheSpinner) {
    ScriptedServer server;
    server.on("obtener_estadis_totales", R"({"correcto":"true","duelosGanados":3})");
    // The id has to be set before the close, because the request goes out when the close ends and
    // takes its idUsuario from here.
    pantalla->idUsuarioEstadis = 42;
    pantalla->mostrarAlerta("aviso", "", "");
    advance(0.3);
    pantalla->cerrarPopup(Alertas::CODIGO_ESTADIS);
    // When the 0.2 s close ends, the request is under way and the spinner covers the wait. The
    // \"estadis\" hook comes only with the answer, so takeHooks() is read after settleHttp().
    advance(0.2);
    EXPECT_TRUE(spinnerShowing());
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(takeHooks(), Textos{"estadis"});
    ASSERT_EQ(server.count("obtener_estadis_totales"), 1u);
    rapidjson::Document body;
    body.Parse(server.bodies("obtener_estadis_totales").front().c_str());
    ASSERT_TRUE(body.IsObject());
    EXPECT_EQ(body["idUsuario"].GetInt(), 42);
    EXPECT_FALSE(spinnerShowing()) << "the answer's handler lets the screen go on";
}

TEST_F(UiTest, TwoTapsOnAPopupCloseItOnce) {
    pantalla->mostrarAlertaConfirmacion("seguro", "pop_ventana.png", "");
    advance(0.3);
    tapPopupButton(texto("aceptar"));
    // Half of the 0.2 s close has passed, so the buttons are still there to be tapped. The second
    // tap must neither swap onConfirmar for onCancel nor add a hook of its own.
    advance(0.1);
    tapPopupButton(texto("cancelar"));
    advance(0.5);
    EXPECT_EQ(takeHooks(), Textos{"onConfirmar"});
}

TEST_F(UiTest, APopupClosedWithoutItsHookRunsNoHookEvenInTheMiddleOfItsClose) {
    struct Caso {
        const char* nombre;
        std::function<void(PantallaPrueba*)> abrir;
        bool tocaAceptar;
    };
    // The cases cover popups at rest, one whose close has already been started by a tap, and the
    // overlay without a button. The flag tocaAceptar makes that tap, after which
    // cerrarPopupSinHook has to cancel a hook that is already on its way.
    const Caso casos[] = {
        {"an alert", [](PantallaPrueba* p) { p->mostrarAlerta("aviso"); }, false},
        {"a confirmation", [](PantallaPrueba* p) { p->mostrarAlertaConfirmacion("seguro", "pop_ventana.png", ""); },
         false},
        {"a confirmation already closing", [](PantallaPrueba* p) {
             p->mostrarAlertaConfirmacion("seguro", "pop_ventana.png", "");
         }, true},
        {"the connection overlay", [](PantallaPrueba* p) { p->mostrarAlertaConexion("yo_perdido_conexion"); }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.abrir(pantalla);
        advance(0.3);
        if (c.tocaAceptar) tapPopupButton(texto("aceptar"));
        advance(0.1);
        // In the tapped case the close is 0.1 s old here, with 0.1 s left. Waiting 0.5 s
        // afterwards goes well past the moment at which onConfirmar would have run.
        pantalla->cerrarPopupSinHook();
        advance(0.5);
        EXPECT_TRUE(takeHooks().empty());
        EXPECT_FALSE(pantalla->hayPopup);
        EXPECT_FALSE(popupShowing());
        EXPECT_EQ(pantalla->fondoAlerta.get(), nullptr);
        // The next popup shows as usual.
        pantalla->mostrarAlerta("aviso");
        advance(0.3);
        EXPECT_TRUE(popupShowing());
        acceptPopup();
        // Exactly one onCancel, from this alert. A close left over from the case before would have
        // added its own hook or removed the new popup.
        EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    }
    // The accepted alert has gone by now, so this call finds no popup and must do nothing.
    pantalla->cerrarPopupSinHook();
    EXPECT_TRUE(takeHooks().empty()) << "with none on show, nothing";
}

// ---------------------------------------------------------------- alert and confirmation

TEST_F(UiTest, AnAlertLaysOutItsMessageByTheKindOfPicture) {
    struct Caso {
        const char* imagen;
        const char* mostrada;
        eng::Vec2 boton;
        eng::Vec2 mensaje;
        float puntos;
        eng::Size caja;
        eng::TextVAlignment vertical;
    };
    // An empty picture name falls back to alerta_error_generico.png. The two alert pictures keep
    // the message in a 200 wide box centred at x 140, while pop_ventana.png centres a 400 wide one
    // on the screen.
    const Caso casos[] = {
        {"", "alerta_error_generico.png", {240, 150}, {140, 200}, 26, {200, 300}, eng::TextVAlignment::TOP},
        {"alerta_nueva_partida.png", "alerta_nueva_partida.png", {240, 150}, {140, 200}, 26, {200, 300},
         eng::TextVAlignment::TOP},
        {"pop_ventana.png", "pop_ventana.png", {240, 210}, {240, 400}, 30, {400, 300}, eng::TextVAlignment::CENTER},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mostrada);
        // A fresh screen for each case, because an alert asked for while the last one is open
        // would be dropped and the old layout measured again.
        reiniciarPantalla()->mostrarAlerta("ERROR_CONEXION", c.imagen, "");
        advance(0.3);
        PopupView p = popup();
        ASSERT_TRUE(p);
        EXPECT_EQ(p.alpha(), 155);
        EXPECT_EQ(p.image(), c.mostrada);
        EXPECT_EQ(p.text(), texto("ERROR_CONEXION"));
        EXPECT_EQ(p.buttonLabels(), Textos{texto("aceptar")});
        EXPECT_EQ(centreOf(p.button(texto("aceptar"))), c.boton);
        eng::Label* m = p.label(texto("ERROR_CONEXION"));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(centreOf(m), c.mensaje);
        EXPECT_EQ(m->getFontSize(), c.puntos);
        EXPECT_EQ(m->getDimensions(), c.caja);
        EXPECT_EQ(m->getHorizontalAlignment(), eng::TextHAlignment::CENTER);
        EXPECT_EQ(m->getVerticalAlignment(), c.vertical);
        EXPECT_EQ(m->getTextColor(), eng::Color4B(0, 0, 0, 255));
    }
}

TEST_F(UiTest, AnAlertShowsATextTheTablesLackAsItCameAndPutsItsIconOnThePictureTop) {
    // The message is not a key of the language tables, so the text must come through unchanged.
    // Messages written by a server can be passed the same way as keys.
    pantalla->mostrarAlerta("El servidor dice no", "pop_ventana.png", "ico_estrella.png");
    advance(0.3);
    PopupView p = popup();
    EXPECT_EQ(p.text(), "El servidor dice no");
    eng::Sprite* icono = p.sprite("ico_estrella.png");
    ASSERT_NE(icono, nullptr);
    // pop_ventana.png is 360 high, centred at 400.
    EXPECT_EQ(centreOf(icono), eng::Vec2(240, 580));
}

TEST_F(UiTest, AConfirmationDrawsItsMessageOnlyOnItsTwoTextPictures) {
    struct Caso {
        const char* imagen;
        bool conMensaje;
        eng::Vec2 mensaje;
        float yBotones;
    };
    // The third picture gets the same message key but must show no text at all, only the two
    // buttons. The first picture also places its buttons lower, at 115 and not 160.
    const Caso casos[] = {
        {"alerta_nueva_partida.png", true, {150, 215}, 115},
        {"pop_ventana.png", true, {240, 400}, 160},
        {"pop_masgrande.png", false, {}, 160},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.imagen);
        reiniciarPantalla()->mostrarAlertaConfirmacion("seguro_salir", c.imagen, "");
        advance(0.3);
        PopupView p = popup();
        ASSERT_TRUE(p);
        EXPECT_EQ(p.image(), c.imagen);
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma inside the list would split the macro's arguments.
        EXPECT_EQ(p.buttonLabels(), (Textos{texto("aceptar"), texto("cancelar")}));
        EXPECT_EQ(centreOf(p.button(texto("aceptar"))), eng::Vec2(135, c.yBotones));
        EXPECT_EQ(centreOf(p.button(texto("cancelar"))), eng::Vec2(340, c.yBotones));
        if (c.conMensaje) {
            EXPECT_EQ(p.text(), texto("seguro_salir"));
            ASSERT_NE(p.label(texto("seguro_salir")), nullptr);
            EXPECT_EQ(centreOf(p.label(texto("seguro_salir"))), c.mensaje);
        } else {
            EXPECT_EQ(p.text(), "");
        }
    }
}

TEST_F(UiTest, AModalPopupAskedForWhileOneIsOpenIsDropped) {
    pantalla->mostrarAlerta("primero", "pop_ventana.png", "");
    advance(0.3);
    // Five requests follow while the first alert is open: an alert, a confirmation, both prompts
    // and a bare abrirPopup. The last one reports the refusal by returning null, so code that
    // fills the layer must check for that.
    pantalla->mostrarAlerta("segundo", "pop_ventana.png", "");
    pantalla->mostrarAlertaConfirmacion("tercero", "pop_ventana.png", "");
    pantalla->mostrarAlertaPuntuar();
    pantalla->mostrarAlertaAppAmazon();
    EXPECT_EQ(pantalla->abrirPopup(220, false), nullptr);
    advance(0.3);
    EXPECT_EQ(popup().text(), "primero");
    acceptPopup();
    // A single onCancel shows that one popup was closed. Had a request been queued, it would be on
    // show by now.
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    EXPECT_FALSE(popupShowing()) << "nothing was queued behind it";
}

TEST_F(UiTest, APopupSlidesInFromTheTopAndSettlesAtRest) {
    pantalla->mostrarAlerta("aviso", "pop_ventana.png", "");
    // After one frame the content is still 800 up, one screen height above its place. It comes to
    // rest within 0.3 s, which is why most tests here wait that long before they tap or measure
    // positions.
    frame();
    EXPECT_EQ(popup().content()->getPositionY(), 800);
    advance(0.3);
    EXPECT_EQ(popup().content()->getPosition(), eng::Vec2(0, 0));
}

// ---------------------------------------------------------------- spinner

TEST_F(UiTest, TheSpinnerIsMadeOnceAndHidingItWithoutOneOnlyClearsTheFlag) {
    // Hiding without a spinner must be harmless, since a caller may not know whether one is
    // showing.
    pantalla->ocultarCargando();
    EXPECT_FALSE(pantalla->hayCargando);

    pantalla->mostrarCargando();
    eng::LayerColor* capa = pantalla->capaCargando;
    // Taken with the spinner already added. If the second mostrarCargando built another layer, the
    // count would grow and the stored pointer would change.
    const std::size_t hijos = pantalla->getChildrenCount();
    pantalla->mostrarCargando();
    EXPECT_EQ(pantalla->capaCargando.get(), capa);
    EXPECT_EQ(pantalla->getChildrenCount(), hijos);
    frame();
    EXPECT_TRUE(spinnerShowing());
    EXPECT_EQ(capa->getOpacity(), 220);
    eng::Sprite* rueda = findByImage("cargando_1.png", true);
    ASSERT_NE(rueda, nullptr);
    EXPECT_EQ(rueda->getParent(), capa);
    EXPECT_EQ(centreOf(rueda), eng::Vec2(240, 500));
    // At 0.1 s a frame, half a second moves the animation five frames on, from cargando_1.png to
    // cargando_6.png.
    advance(0.5);
    EXPECT_EQ(rueda->getFrameName(), "cargando_6.png") << "16 frames at 0.1 s";
    EXPECT_FALSE(pantalla->hayPopup) << "the spinner is not a modal popup";

    pantalla->ocultarCargando();
    frame();
    EXPECT_FALSE(pantalla->hayCargando);
    EXPECT_FALSE(spinnerShowing());
    EXPECT_EQ(pantalla->capaCargando.get(), nullptr);
}

// ---------------------------------------------------------------- presenter

TEST_F(UiTest, ThePresenterFadesItsImageAndCallsOnCancelOnceWhenItsTimeIsUp) {
    // The second argument is passed but has no effect checked here. The false keeps the dark
    // backdrop, and 2.0 is the whole time on show, fades included.
    pantalla->mostrarAlertaPresentador("alerta_nueva_partida.png", "sin usar", false, 2.0f);
    frame();
    PopupView p = popup();
    ASSERT_TRUE(p);
    EXPECT_EQ(p.alpha(), 200);
    eng::Sprite* img = p.sprite("alerta_nueva_partida.png");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(centreOf(img), eng::Vec2(240, 500));
    EXPECT_EQ(img->getOpacity(), 0);
    // Unlike an alert, the presenter does not raise the modal flag, so it does not block a popup
    // that asks for it.
    EXPECT_FALSE(pantalla->hayPopup);

    // The picture is fully visible by 0.2 s and still so at 1.8 s. At 1.99 s it is fading, so the
    // fade-out falls inside the last 0.2 s and does not lengthen the total.
    advance(0.2);
    EXPECT_EQ(img->getOpacity(), 255);
    advance(1.6);  // 1.8 s
    EXPECT_EQ(img->getOpacity(), 255);
    advance(0.19);  // 1.99 s
    EXPECT_TRUE(takeHooks().empty());
    EXPECT_LT(img->getOpacity(), 255);
    advance(0.01);  // 2 s
    // `img` must not be read from here on, because the popup that held it has been removed.
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    EXPECT_FALSE(popupShowing());
    advance(3.0);
    EXPECT_TRUE(takeHooks().empty());
}

TEST_F(UiTest, ThePresenterKeepsItsTimeWhateverItsLength) {
    // The short times matter most. Below 0.4 s there is no room for a fade-in and a fade-out of
    // 0.2 s each, and the total must still be the time asked for.
    const float tiempos[] = {0.0f, 0.1f, 0.3f, 0.4f, 1.0f, 4.5f};
    for (float s : tiempos) {
        SCOPED_TRACE(s);
        reiniciarPantalla()->mostrarAlertaPresentador("pop_ventana.png", "", false, s);
        // A time of 0 has no moment before its end to check, and s - 0.01 would be negative, so
        // that case just runs 0.01 s.
        if (s > 0.01f) {
            advance(s - 0.01f);
            EXPECT_TRUE(takeHooks().empty());
            advance(0.01);
        } else {
            advance(0.01);
        }
        EXPECT_EQ(takeHooks(), Textos{"onCancel"});
        advance(1.0);
        EXPECT_TRUE(takeHooks().empty());
        EXPECT_FALSE(popupShowing());
    }
}

TEST_F(UiTest, AnOverlaidPresenterStandsOnTheBottomEdgeOverAClearBackdrop) {
    // The true asks for the overlaid form, which leaves the scene behind visible with a backdrop
    // of alpha 0.
    pantalla->mostrarAlertaPresentador("pop_ventana.png", "", true, 1.0f);
    frame();
    PopupView p = popup();
    EXPECT_EQ(p.alpha(), 0);
    // The picture is 360 high, so a centre at y 180 puts its lower edge at 0.
    EXPECT_EQ(centreOf(p.sprite("pop_ventana.png")), eng::Vec2(240, 180));
}

TEST_F(UiTest, ThePresenterLeavesAnOpenPopupAndItsFlagsAlone) {
    pantalla->mostrarAlerta("aviso", "pop_ventana.png", "");
    advance(0.3);
    pantalla->mostrarAlertaPresentador("alerta_nueva_partida.png", "", false, 1.0f);
    advance(1.0);
    // This onCancel comes from the presenter's end and not from the alert, which stays open with
    // its flag up. A screen's onCancel can therefore run while a popup is still on show.
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    EXPECT_TRUE(pantalla->hayPopup);
    EXPECT_EQ(popup().text(), "aviso");
}

TEST_F(UiTest, ATimedMessageRunsItsPendingStepWhenThePresenterEnds) {
    int hecho = 0;
    // The step is run by hacerPendiente(), which PantallaPrueba calls from its onCancel. A screen
    // that overrides onCancel without that call would not run the step.
    pantalla->mostrarPresentadorYLuego("pop_ventana.png", 1.5f, [&hecho] { ++hecho; });
    advance(1.49);
    EXPECT_EQ(hecho, 0);
    advance(0.01);
    EXPECT_EQ(hecho, 1);
    // A later onCancel (an alert's accept) finds nothing pending.
    pantalla->mostrarAlerta("aviso", "", "");
    advance(0.3);
    acceptPopup();
    EXPECT_EQ(hecho, 1);
    // Both endings reach onCancel, yet `hecho` stays at 1, so the pending step is dropped once it
    // has run.
    EXPECT_EQ(takeHooks(), (Textos{"onCancel", "onCancel"}));
}

// ---------------------------------------------------------------- connection overlay

TEST_F(UiTest, TheConnectionOverlayReplacesAnOpenPopupAndStaysWithoutAButton) {
    pantalla->mostrarAlertaConfirmacion("seguro", "pop_ventana.png", "");
    advance(0.3);
    // The overlay does not obey the rule that an open popup blocks a new one: it takes the
    // confirmation's place.
    pantalla->mostrarAlertaConexion("conexion_perdida");
    advance(0.3);
    PopupView p = popup();
    EXPECT_EQ(p.tag(), Alertas::TAG_POPUP_333);
    EXPECT_EQ(p.alpha(), 155);
    EXPECT_EQ(p.image(), "alerta_error_generico.png");
    EXPECT_EQ(p.text(), texto("conexion_perdida"));
    EXPECT_TRUE(p.buttons().empty());
    EXPECT_EQ(findByText(texto("seguro")), nullptr) << "the confirmation went";
    // The buttons went with the confirmation, so the pointers to them must be cleared or they
    // would dangle.
    EXPECT_EQ(pantalla->btConfirmar, nullptr);
    EXPECT_EQ(pantalla->btCancelar, nullptr);
    EXPECT_TRUE(pantalla->hayPopup);
    // Ten seconds is far beyond the 0.2 s close, so neither a late hook of the confirmation nor a
    // time limit on the overlay can go unnoticed.
    advance(10.0);
    EXPECT_TRUE(takeHooks().empty()) << "a replaced popup runs no hook";
    EXPECT_TRUE(popupShowing());

    // With no button on it, the overlay is taken down by code. The alert that follows shows that
    // this also lowers hayPopup.
    pantalla->quitarPopup333();
    frame();
    EXPECT_FALSE(pantalla->hayPopup);
    EXPECT_FALSE(popupShowing());
    pantalla->mostrarAlerta("aviso", "", "");
    advance(0.3);
    EXPECT_EQ(popup().text(), texto("aviso"));
}

// ---------------------------------------------------------------- opponent search

TEST_F(UiTest, TheOpponentSearchShowsTheNextJokeInTheDeviceLanguage) {
    struct Caso {
        const char* idioma;
        const char* tabla;
    };
    const Caso casos[] = {{"es", "chistes"}, {"en", "chistes_en"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.idioma);
        // Order matters here. The language is set first, then the dictionary and the joke instance
        // are thrown away so that they are built again in that language, and only then is the
        // popup opened.
        eng::Device::setLanguage(c.idioma);
        Utilidades::olvidarDiccionario();
        Chistes::destruirInstancia();
        // A fixed starting id makes the joke predictable: the popup shows number 7 and leaves 8
        // stored for the next search.
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_CHISTE, 7);
        reiniciarPantalla()->mostrarAlertaLobby("");
        advance(0.3);
        const std::string chiste = chisteDelPaquete(c.tabla, 7);
        // Guards the comparison below, as the helper returns an empty string when it cannot read
        // the database.
        ASSERT_FALSE(chiste.empty());
        eng::Label* l = popup().label(chiste);
        ASSERT_NE(l, nullptr) << describe(popup());
        EXPECT_EQ(centreOf(l), eng::Vec2(150, 530));
        EXPECT_EQ(l->getFontSize(), 16);
        EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_CHISTE), 8);
    }
}

TEST_F(UiTest, TheOpponentSearchSaysWhoItWaitsFor) {
    struct Caso {
        std::string rival;
        std::string estado;
    };
    // An empty rival selects the general waiting text, and a name goes into the \"pensando\" text.
    // \"100%s\" covers a name that itself looks like a format. Its expected value comes from the
    // same Utilidades call, so the check is that the popup shows that result.
    const Caso casos[] = {
        {"", texto("esperando_contrincante")},
        {"Ana", Utilidades::obtenerCadenaIdioma("pensando", "Ana")},
        {"100%s", Utilidades::obtenerCadenaIdioma("pensando", "100%s")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rival);
        reiniciarPantalla()->mostrarAlertaLobby(c.rival);
        advance(0.3);
        PopupView p = popup();
        ASSERT_TRUE(p);
        EXPECT_EQ(p.tag(), Alertas::TAG_POPUP_333);
        EXPECT_EQ(p.alpha(), 200);
        const std::string img = p.image();
        // Four pictures are possible and the test does not fix which one comes up, so it accepts
        // each of them.
        EXPECT_TRUE(img == "buscando_pop_1.png" || img == "buscando_pop_2.png" || img == "buscando_pop_3.png" ||
                    img == "buscando_pop_4.png")
            << img;
        ASSERT_NE(p.label(c.estado), nullptr) << describe(p);
        EXPECT_EQ(p.label(c.estado)->getTextColor(), eng::Color4B(0, 255, 0, 255));
        EXPECT_NE(p.label(texto("nueva_partida")), nullptr);
        EXPECT_EQ(p.buttonLabels(), Textos{texto("cancelar")});
        // The search has its own flag and leaves hayPopup down, so code that asks whether a modal
        // popup is open does not see it.
        EXPECT_TRUE(pantalla->haylobby);
        EXPECT_FALSE(pantalla->hayPopup);
    }
}

TEST_F(UiTest, CancellingTheOpponentSearchTellsTheScreenOnce) {
    pantalla->mostrarAlertaLobby("");
    advance(0.3);
    tapPopupButton(texto("cancelar"));
    // The flag drops at the tap, but the popup stays until the 0.2 s close ends, so a second tap
    // can still land on the button.
    EXPECT_FALSE(pantalla->haylobby);
    advance(0.1);
    tapPopupButton(texto("cancelar"));
    EXPECT_TRUE(takeHooks().empty());
    // 0.2 s after the first tap and 0.1 s after the second. The hook is due now, which shows that
    // the second tap did not start the wait again.
    advance(0.1);
    EXPECT_EQ(takeHooks(), Textos{"onCancelPartidaTR"});
    advance(0.5);
    EXPECT_TRUE(takeHooks().empty());
    EXPECT_FALSE(popupShowing());
}

TEST_F(UiTest, TheOpponentSearchCannotBeCancelledUnderTheSpinner) {
    pantalla->mostrarAlertaLobby("");
    advance(0.3);
    pantalla->mostrarCargando();
    tapPopupButton(texto("cancelar"));
    // Longer than the 0.2 s close, so a tap that had been accepted under the spinner would have
    // shown its hook by now.
    advance(0.5);
    EXPECT_TRUE(pantalla->haylobby);
    EXPECT_TRUE(takeHooks().empty());
    pantalla->ocultarCargando();
    tapPopupButton(texto("cancelar"));
    advance(0.2);
    EXPECT_EQ(takeHooks(), Textos{"onCancelPartidaTR"});
}

TEST_F(UiTest, TheOpponentSearchOverAnOpenAlertLeavesTheAlertAndItsFlag) {
    pantalla->mostrarAlerta("aviso", "pop_ventana.png", "");
    advance(0.3);
    // Allowed over an open alert, as the search does not look at hayPopup. Cancelling it must take
    // away its own layer and leave the alert beneath untouched.
    pantalla->mostrarAlertaLobby("");
    advance(0.3);
    EXPECT_TRUE(pantalla->hayPopup);
    tapPopupButton(texto("cancelar"));
    advance(0.2);
    EXPECT_EQ(takeHooks(), Textos{"onCancelPartidaTR"});
    EXPECT_EQ(popup().text(), "aviso");
    EXPECT_TRUE(pantalla->hayPopup);
}

TEST_F(UiTest, RemovingTheTag333PopupEndsTheOpponentSearch) {
    pantalla->mostrarAlertaLobby("");
    advance(0.3);
    // The search and the connection overlay share TAG_POPUP_333, so this one call removes either.
    // Here it also lowers haylobby, and it runs no cancel hook.
    pantalla->quitarPopup333();
    frame();
    EXPECT_FALSE(pantalla->haylobby);
    EXPECT_FALSE(popupShowing());
    EXPECT_TRUE(takeHooks().empty());
}

// ---------------------------------------------------------------- rate and store prompts

TEST_F(UiTest, EachAnswerToTheRatePromptIsCountedStoredAndClosesAsACancel) {
    struct Caso {
        const char* boton;
        const char* analitica;
        int guardado;
        bool abreTienda;
    };
    const Caso casos[] = {
        {"puntuar", "PUNTUAR APP SI", -1, true},
        {"no_quiero", "PUNTUAR APP NO", -1, false},
        {"mas_tarde", "PUNTUAR APP MAS TARDE", 30, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.boton);
        // The earlier case has stored its answer, so the value goes back to 0 to let each answer
        // prove its own write.
        BDLocal::setIntForKey("PUNTUAR_APP", 0);
        java.clear();
        eng::Device::reset();
        // Set again after the reset, before the screen is built, so that the labels match what
        // texto() returns.
        eng::Device::setLanguage("es");
        reiniciarPantalla()->mostrarAlertaPuntuar();
        frame();
        PopupView p = popup();
        ASSERT_TRUE(p);
        EXPECT_EQ(p.alpha(), 220);
        EXPECT_EQ(p.content()->getPosition(), eng::Vec2(0, 0)) << "no slide";
        EXPECT_EQ(p.buttonLabels(), (Textos{texto("puntuar"), texto("no_quiero"), texto("mas_tarde")}));

        tapPopupButton(texto(c.boton));
        // A second tap in the same moment. The answer is counted and the store opened at the tap
        // and not when the close ends, so without a guard both would happen twice.
        tapPopupButton(texto(c.boton));
        // The prompts lower the flag as soon as they are answered, whereas a close through
        // cerrarPopup keeps it up for the 0.2 s. The onCancel hook still waits in both.
        EXPECT_FALSE(pantalla->hayPopup);
        EXPECT_EQ(BDLocal::getIntForKey("PUNTUAR_APP"), c.guardado);
        EXPECT_EQ(java.sent("trackGoogleAnalytics"), 1u);
        EXPECT_EQ(analyticaEnviada(java), c.analitica);
        const auto& abiertas = eng::Device::openedURLs();
        EXPECT_EQ(abiertas.size(), c.abreTienda ? 1u : 0u);
        if (c.abreTienda && !abiertas.empty()) {
            EXPECT_EQ(abiertas.front(), Constantes::URL_MARKET_ANDROID());
        }
        EXPECT_TRUE(takeHooks().empty());
        advance(0.2);
        EXPECT_EQ(takeHooks(), Textos{"onCancel"});
        EXPECT_FALSE(popupShowing());
    }
}

TEST_F(UiTest, TheRateAndStorePromptsWaitForTheSpinnerLikeEveryPopup) {
    struct Caso {
        const char* que;
        void (Alertas::*abrir)();
    };
    // Both openers take no arguments and both prompts have a \"mas_tarde\" button, so a member
    // pointer lets one body test the two.
    const Caso casos[] = {{"rate", &Alertas::mostrarAlertaPuntuar}, {"store", &Alertas::mostrarAlertaAppAmazon}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        BDLocal::setIntForKey(BDLocal::PUNTUAR_APP, 0);
        Alertas* p = reiniciarPantalla();
        (p->*c.abrir)();
        frame();
        p->mostrarCargando();
        tapPopupButton(texto("mas_tarde"));
        // Past the 0.2 s close, so the raised flag shows that the tap was refused and not merely
        // delayed.
        advance(0.3);
        EXPECT_TRUE(p->hayPopup) << "refused under the spinner";
        EXPECT_TRUE(takeHooks().empty());
        EXPECT_EQ(BDLocal::getIntForKey(BDLocal::PUNTUAR_APP), 0);
        p->ocultarCargando();
        // The same tap is accepted once the spinner is gone, so the earlier refusal left the
        // prompt usable.
        tapPopupButton(texto("mas_tarde"));
        EXPECT_FALSE(p->hayPopup);
        advance(0.2);
        EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    }
}

TEST_F(UiTest, TheStorePromptOpensTheStoreOnlyForTheDownload) {
    struct Caso {
        const char* boton;
        std::size_t analiticas;
        bool abreTienda;
    };
    // Putting it off sends no analytics here, unlike in the rate prompt, where all three answers
    // are counted.
    const Caso casos[] = {{"descargar", 1, true}, {"mas_tarde", 0, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.boton);
        java.clear();
        eng::Device::reset();
        eng::Device::setLanguage("es");
        reiniciarPantalla()->mostrarAlertaAppAmazon();
        frame();
        PopupView p = popup();
        EXPECT_EQ(p.alpha(), 220);
        EXPECT_EQ(p.buttonLabels(), (Textos{texto("descargar"), texto("mas_tarde")}));
        EXPECT_EQ(p.buttonWithImage("bt_verde.png")->getScale(), 1.2f);
        tapPopupButton(texto(c.boton));
        EXPECT_FALSE(pantalla->hayPopup);
        EXPECT_EQ(java.sent("trackGoogleAnalytics"), c.analiticas);
        if (c.analiticas) {
            EXPECT_EQ(analyticaEnviada(java), "DESCARGAR APP AMAZON SI");
        }
        // An ASSERT and not an EXPECT, because front() below needs the list to hold an entry.
        ASSERT_EQ(eng::Device::openedURLs().size(), c.abreTienda ? 1u : 0u);
        if (c.abreTienda) {
            EXPECT_EQ(eng::Device::openedURLs().front(), Constantes::URL_MARKET_AMAZON());
        }
        advance(0.2);
        EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    }
}

// ---------------------------------------------------------------- rockets

TEST_F(UiTest, TheRocketsGoUpAtTheirThreeMomentsFromTheirOwnPlaces) {
    struct Caso {
        double cuando;
        const char* origen;
        const char* destino;
    };
    const Caso casos[] = {
        {0.2, "origen 160.000000-0.000000", "destino 120.000000-680.000000"},
        {1.2, "origen 288.000000-0.000000", "destino 336.000000-600.000000"},
        {2.2, "origen 240.000000-0.000000", "destino 240.000000-480.000000"},
    };
    pantalla->mostrarCohetes();
    double t = 0;
    std::size_t lanzados = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cuando);
        // Goes to 0.01 s before the launch, counting from the moment already reached. For the
        // second rocket that is 1.2 - 0.01 - 0.2 = 0.99 s.
        advance(c.cuando - 0.01 - t);
        EXPECT_EQ(loggedCount("origen "), lanzados);
        advance(0.01);
        t = c.cuando;
        // Raising the expected count inside the check demands exactly one new launch, so two
        // rockets leaving together would fail.
        EXPECT_EQ(loggedCount("origen "), ++lanzados);
        EXPECT_TRUE(logged(c.origen));
        EXPECT_TRUE(logged(c.destino));
    }
    // Long enough for a repeating sequence to show itself: the count must stay at three.
    advance(5.0);
    EXPECT_EQ(loggedCount("origen "), 3u);
}

TEST_F(UiTest, TheRocketsShowInAScreenshotAsATrailThenABurst) {
    pantalla->mostrarCohetes();
    // Rocket 1 leaves (160, 0) at 0.2 s for (120, 680), which it reaches half a second later.
    advance(0.45);
    // A strip that follows the lower part of the flight, x 110 to 170 and y 20 to 350. At 0.45 s
    // the rocket has flown 0.25 s, half of its time.
    const eng::Rect camino(110, 20, 60, 330);
    const eng::Rect destino(40, 600, 100, 160);  // left of the screen's own button
    testkit::Shot shot = testkit::renderScreen(writablePath() + "cohete.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(shot.count(eng::Color3B::BLACK, 12, camino), 0u) << "the screen is black under the trail";
    // The strip holds 60 * 330 = 19800 pixels at one pixel per screen unit. Those not within 12 of
    // black are taken as the trail.
    const std::size_t estela = camino.size.width * camino.size.height - shot.count(eng::Color3B::BLACK, 12, camino);
    EXPECT_GT(estela, 50u) << "no trail below the rocket";
    EXPECT_EQ(shot.boxOfAllBut(eng::Color3B::BLACK, 12, destino), eng::Rect::ZERO) << "a burst before it arrived";

    // 0.45 + 0.55 = 1.0 s. The rocket left at 0.2 s and arrived at 0.7 s.
    advance(0.55);  // 1.0 s: it burst 0.3 s ago
    shot = testkit::renderScreen(writablePath() + "explosion.png");
    const eng::Rect estallido = shot.boxOfAllBut(eng::Color3B::BLACK, 12, destino);
    EXPECT_GT(estallido.size.width, 20) << "no burst at the target";
    EXPECT_GT(estallido.size.height, 20);
    // A large enough box could still be something else drawn nearby, so it must also contain the
    // rocket's target.
    EXPECT_TRUE(estallido.containsPoint(eng::Vec2(120, 680)));
}

// ---------------------------------------------------------------- closing the right popup

TEST_F(UiTest, APopupThatFinishesClosingAfterAnotherOpenedClosesOnlyItself) {
    pantalla->mostrarAlerta("aviso", "pop_ventana.png", "");
    advance(0.3);
    tapPopupButton(texto("aceptar"));
    advance(0.1);
    // A list popup that answers a request opens without asking, as the friend lists do.
    eng::Layer* capa = pantalla->abrirPopupSinComprobar(220, false);
    ASSERT_NE(capa, nullptr);
    pantalla->ponerElementos(capa, {
        Elemento::imagen("bt_rojo.png", 240, 300).cierra(Alertas::CODIGO_CONFIRMAR),
        Elemento::literal("Lista", 240, 305, 32),
    });
    // The alert's 0.2 s end here. Its close must remove its own layers and run its own hook,
    // without lowering the flag or clearing the members that now belong to the list.
    advance(0.1);
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    EXPECT_TRUE(pantalla->hayPopup);
    EXPECT_EQ(findByText(texto("aviso")), nullptr);
    ASSERT_EQ(popup().buttonLabels(), Textos{"Lista"});
    // Code CODIGO_CONFIRMAR set on the list's button leads to onConfirmar, which shows that the
    // newer popup kept a working close of its own.
    answerPopup("Lista");
    EXPECT_EQ(takeHooks(), Textos{"onConfirmar"});
    EXPECT_FALSE(pantalla->hayPopup);
    EXPECT_FALSE(popupShowing());
}

TEST_F(UiTest, AnAlertOpenedWhileTheRatePromptClosesStaysOnShow) {
    pantalla->mostrarAlertaPuntuar();
    frame();
    tapPopupButton(texto("mas_tarde"));
    // The prompt cleared its flag at once, so the alert is allowed in.
    pantalla->mostrarAlerta("aviso", "pop_ventana.png", "");
    // The prompt's close ends inside this wait, with the alert already open above it. The single
    // onCancel is the prompt's, and the alert's own follows after acceptPopup().
    advance(0.5);
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    EXPECT_TRUE(pantalla->hayPopup);
    EXPECT_EQ(popup().text(), "aviso");
    acceptPopup();
    EXPECT_EQ(takeHooks(), Textos{"onCancel"});
    EXPECT_FALSE(popupShowing());
}

TEST_F(UiTest, ClosingAPopupForgetsItsButtonsAndLayers) {
    pantalla->mostrarAlertaConfirmacion("seguro", "pop_ventana.png", "");
    advance(0.3);
    EXPECT_NE(pantalla->btConfirmar, nullptr);
    EXPECT_NE(pantalla->btCancelar, nullptr);
    // Cancelling also clears the button and layer pointers. Left set, they would point at nodes
    // that have gone, and later code testing them for null would be misled.
    cancelPopup();
    EXPECT_EQ(pantalla->btConfirmar, nullptr);
    EXPECT_EQ(pantalla->btCancelar, nullptr);
    EXPECT_EQ(pantalla->fondoAlerta.get(), nullptr);
    EXPECT_EQ(pantalla->capaAlerta.get(), nullptr);
    EXPECT_EQ(pantalla->listaPopup, nullptr);
}
