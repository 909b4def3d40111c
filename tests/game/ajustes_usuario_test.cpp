// The account settings: the two layouts, each form's checks, the answers of each change,
// the guest's conversion, and the boxes that step out of the way of the alerts.
#include <map>
#include <string>
#include <vector>

#include "ajustes_fixture.h"
#include "eng/device.h"
#include "services/Utilidades.h"

namespace {

// Doubles as a marker in a form's list of boxes: any other entry there is a text key to look up,
// this one is already the placeholder.
constexpr const char* kCorreo = PantallaAjustesUsuario::EJEMPLO_CORREO;

// A form: its three boxes (by the text key of the placeholder), its accept button and the
// action it sends.
struct Formulario {
    const char* nombre;
    bool invitado;
    // Keys rather than finished texts, because the forms below are built before any SetUp has
    // chosen the language. The order matters: rellenar pairs these boxes by position with the
    // texts of a case.
    std::vector<std::string> campos;
    eng::Vec2 aceptar;
    const char* accion;
};
// This form and the password form stand on the same full-user screen, so each accept button must
// act on its own three boxes only.
const Formulario kNombre{"name and e-mail", false, {"usuario", kCorreo, "clave"}, {350, 455},
                         "modificar_nombreusuario_con_clave"};
const Formulario kClave{"password", false, {"clave_anterior", "clave_nueva", "repetir_pass"}, {350, 165},
                        "modificar_clave_con_clave"};
// Sends the same action as the name form. The body tells them apart: this one carries "invitado",
// the other one "mail".
const Formulario kInvitado{"guest conversion", true, {"usuario", "clave_nueva", "repetir_pass"}, {350, 400},
                           "modificar_nombreusuario_con_clave"};

class AjustesUsuarioTest : public AjustesTest {
protected:
    void SetUp() override {
        AjustesTest::SetUp();
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SOY_INVITADO);
    }

    // A box's placeholder: the text of its key.
    static std::string placeholder(const std::string& campo) { return texto(campo); }

    // Writes the stored flag and name before the screen is made, since the layout and the name box
    // follow them. Setting both each time also undoes what an earlier case in a loop has stored.
    // The e-mail is not reset here, so a test that changes it must restore it.
    PantallaAjustesUsuario* abrirComo(bool invitado) {
        if (invitado) {
            BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SOY_INVITADO);
            BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, "invitado123");
        } else {
            BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SOY_INVITADO);
            BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, "ana");
        }
        return abrir<PantallaAjustesUsuario>();
    }

    // Types the three texts into the form's boxes in place of what they held.
    void rellenar(const Formulario& f, const std::vector<std::string>& textos) {
        // textos needs at least one entry for each box of the form.
        for (std::size_t i = 0; i < f.campos.size(); ++i) {
            // The name and e-mail boxes open already filled with the stored values, so they are
            // emptied before typing.
            clearEditBox(placeholder(f.campos[i]));
            typeInto(placeholder(f.campos[i]), textos[i]);
        }
    }

    // Every box's height, by placeholder.
    std::map<std::string, float> alturasCampos() const {
        // Keyed by placeholder, which works because no two boxes of one layout share one. Two of
        // these maps can then be compared whole, to tell whether any box has moved.
        std::map<std::string, float> m;
        for (eng::Node* n : allNodes(true)) {
            if (auto* caja = dynamic_cast<eng::EditBox*>(n)) m[caja->getPlaceHolder()] = caja->getPositionY();
        }
        return m;
    }
    // Takes the map by value, so the heights the caller measured stay intact for the later check
    // that the boxes came back.
    static std::map<std::string, float> bajadas(std::map<std::string, float> m) {
        for (auto& [nombre, y] : m) y -= PantallaAjustesUsuario::BAJADA_CAMPOS;
        return m;
    }
};

}  // namespace

TEST_F(AjustesUsuarioTest, AGuestSeesTheConversionFormAndAFullUserTheTwoChanges) {
    struct Campo {
        std::string placeholder;
        float y;
        int largo;
        bool clave;
        eng::EditBox::InputMode modo;
        std::string texto;
    };
    using Modo = eng::EditBox::InputMode;
    struct Caso {
        bool invitado;
        std::vector<Campo> campos;
        std::vector<float> aceptar;
    };
    const Caso casos[] = {
        {true,
         {{texto("usuario"), 585, 13, false, Modo::SINGLE_LINE, "invitado123"},
          {texto("clave_nueva"), 525, 50, true, Modo::SINGLE_LINE, ""},
          {texto("repetir_pass"), 465, 50, true, Modo::SINGLE_LINE, ""}},
         {400}},
        {false,
         {{texto("usuario"), 645, 13, false, Modo::SINGLE_LINE, "ana"},
          {texto(kCorreo), 585, 50, false, Modo::EMAIL_ADDRESS, "ana@correo.es"},
          {texto("clave"), 525, 50, true, Modo::SINGLE_LINE, ""},
          {texto("clave_anterior"), 365, 50, true, Modo::SINGLE_LINE, ""},
          {texto("clave_nueva"), 305, 50, true, Modo::SINGLE_LINE, ""},
          {texto("repetir_pass"), 245, 50, true, Modo::SINGLE_LINE, ""}},
         {455, 165}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.invitado ? "guest" : "full user");
        abrirComo(c.invitado);
        EXPECT_EQ(alturasCampos().size(), c.campos.size());
        for (const Campo& k : c.campos) {
            SCOPED_TRACE(k.placeholder);
            eng::EditBox* caja = findEditBox(k.placeholder);
            ASSERT_NE(caja, nullptr);
            EXPECT_EQ(caja->getPositionY(), k.y);
            EXPECT_EQ(caja->getMaxLength(), k.largo);
            EXPECT_EQ(caja->isPassword(), k.clave);
            EXPECT_EQ(caja->getInputMode(), k.modo);
            EXPECT_EQ(caja->getText(), k.texto);
        }
        std::vector<float> botones;
        for (eng::Sprite* s : findAllByImage("bt_verde.png")) {
            botones.push_back(centreOf(s).y);
            ASSERT_EQ(s->getChildrenCount(), 1u);
            EXPECT_EQ(static_cast<eng::Label*>(s->getChildren().front())->getString(), texto("aceptar"));
        }
        std::sort(botones.rbegin(), botones.rend());
        EXPECT_EQ(botones, c.aceptar);
    }
}

TEST_F(AjustesUsuarioTest, TheEmailBoxShowsAnExampleAddressInThePlayersLanguage) {
    const struct {
        const char* idioma;
        const char* ejemplo;
    } casos[] = {{"es", "nombre@ejemplo.com"}, {"en", "name@example.com"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        eng::Device::setLanguage(c.idioma);
        AppDelegate::fijarRutasRecursos(c.idioma);
        Utilidades::olvidarDiccionario();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, "");
        abrirComo(false);
        EXPECT_NE(findEditBox(c.ejemplo), nullptr) << "the e-mail box's placeholder";
    }
}

TEST_F(AjustesUsuarioTest, EachFormChecksItsBoxesBeforeSendingAnything) {
    struct Caso {
        const Formulario* f;
        std::vector<std::string> textos;
        const char* alerta;  // nullptr: the request goes out
    };
    // The rows also fix the order of the checks. " be " is too short because blanks are trimmed
    // before the length is measured, leaving 2 characters. "vieja", "vieja", "otra" reports
    // passwords that differ, so the two new ones are compared before the new one is compared with
    // the old. " nueva " matches "nueva" once trimmed, and that request goes out.
    const Caso casos[] = {
        {&kNombre, {"", "bea@correo.es", "clave"}, "error_campos"},
        {&kNombre, {"bea", "", "clave"}, "error_campos"},
        {&kNombre, {"bea", "bea@correo.es", "   "}, "error_campos"},
        {&kNombre, {"be", "bea@correo.es", "clave"}, "error_usuario_corto_largo"},
        {&kNombre, {" be ", "bea@correo.es", "clave"}, "error_usuario_corto_largo"},
        {&kNombre, {"bea", "1bea@correo.es", "clave"}, "ERROR_LOCAL_MAIL"},
        {&kNombre, {"bea", "bea@correoes", "clave"}, "ERROR_LOCAL_MAIL"},
        {&kNombre, {"bea", "bea.b@correoes", "clave"}, "ERROR_LOCAL_MAIL"},
        {&kNombre, {"bea", "bea@correo.es.", "clave"}, "ERROR_LOCAL_MAIL"},
        {&kNombre, {"bea", "bea@correo.es", "clave"}, nullptr},
        {&kNombre, {"bea", " bea@correo.es ", "clave"}, nullptr},
        {&kClave, {"", "nueva", "nueva"}, "ERROR_LOCAL_CAMBIAR_AJUSTES_USU"},
        {&kClave, {"vieja", "", "nueva"}, "ERROR_LOCAL_CAMBIAR_AJUSTES_USU"},
        {&kClave, {"vieja", "nueva", " "}, "ERROR_LOCAL_CAMBIAR_AJUSTES_USU"},
        {&kClave, {"vieja", "nueva", "otra"}, "ERROR_LOCAL_CLAVES_DISTINTAS"},
        {&kClave, {"vieja", "vieja", "otra"}, "ERROR_LOCAL_CLAVES_DISTINTAS"},
        {&kClave, {"vieja", "vieja", "vieja"}, "ERROR_LOCAL_MISMA_CLAVE_ANTERIOR"},
        {&kClave, {"vieja", "nueva", " nueva "}, nullptr},
        {&kInvitado, {"", "nueva", "nueva"}, "ERROR_LOCAL_CAMBIAR_AJUSTES_USU"},
        {&kInvitado, {"carla", "nueva", ""}, "ERROR_LOCAL_CAMBIAR_AJUSTES_USU"},
        {&kInvitado, {"carla", "nueva", "otra"}, "ERROR_LOCAL_CLAVES_DISTINTAS"},
        {&kInvitado, {"c", "nueva", "nueva"}, nullptr},  // no shortest name here
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.f->nombre) + ": " + c.textos[0] + " / " + c.textos[1] + " / " + c.textos[2]);
        // Forgets the requests of earlier rows, so the count below belongs to this row alone.
        server->clearReceived();
        // The server refuses whatever arrives, so rows that pass the local checks end in an alert
        // too, and the same closing steps serve every row.
        server->on(c.f->accion, R"({"correcto":"false","mensaje":"usuario_existe"})");
        abrirComo(c.f->invitado);
        rellenar(*c.f, c.textos);
        // Measured after filling and before the tap, as the resting heights for both comparisons
        // below.
        const auto alturas = alturasCampos();

        tap(c.f->aceptar);
        // Checked before any answer is awaited: the boxes go down on the tap itself, whether a
        // local check fails or a request leaves.
        EXPECT_EQ(alturasCampos(), bajadas(alturas)) << "the boxes step out of the alert's way";
        for (const std::string& campo : c.f->campos) {
            EXPECT_FALSE(findEditBox(placeholder(campo))->isKeyboardOpen()) << campo;
        }
        ASSERT_TRUE(settleHttp());
        advance(0.3);
        // A failed local check must stop the request altogether, not merely show its alert.
        EXPECT_EQ(server->requestCount(), c.alerta ? 0u : 1u);
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().text(), texto(c.alerta ? c.alerta : "usuario_existe"));
        EXPECT_EQ(popup().image(), "alerta_error_generico.png");
        acceptPopup();
        EXPECT_EQ(alturasCampos(), alturas) << "closing the alert brings them back";
    }
}

TEST_F(AjustesUsuarioTest, EachChangeSendsItsRequestAndActsOnTheAnswer) {
    using Claves = std::map<std::string, std::string>;
    struct Caso {
        const char* nombre;
        const Formulario* f;
        std::vector<std::string> textos;
        const char* nombreEditado;  // typed into the name box before a password change; nullptr: not touched
        const char* respuesta;
        Claves enviado;             // the body's own keys, as texts ("idUsuario" and "invitado" as integers)
        const char* alerta;         // nullptr: the screen is made anew
        std::string nombreGuardado, correoGuardado;
        bool invitadoDespues;
    };
    const char* acepta = R"({"correcto":"true"})";
    const char* rechaza = R"({"correcto":"false","mensaje":"usuario_existe"})";
    const char* roto = "<html>502</html>";
    const Caso casos[] = {
        {"name change accepted", &kNombre, {"  bea  ", " bea@correo.es ", " clave-ana "}, nullptr, acepta,
         {{"idUsuario", "7"}, {"nombre", "ana"}, {"nombreNuevo", "bea"}, {"pass", "clave-ana"}, {"mail", "bea@correo.es"}},
         "MAIL_CAMBIADO", "bea", "bea@correo.es", false},
        {"name change refused", &kNombre, {"bea", "bea@correo.es", "clave-ana"}, nullptr, rechaza,
         {{"nombreNuevo", "bea"}}, "usuario_existe", "ana", "ana@correo.es", false},
        {"name change unreadable answer", &kNombre, {"bea", "bea@correo.es", "clave-ana"}, nullptr, roto,
         {{"nombreNuevo", "bea"}}, "ERROR_CONEXION", "ana", "ana@correo.es", false},
        {"password change accepted, name box edited", &kClave, {" vieja ", "nueva", " nueva "}, "otro", acepta,
         {{"idUsuario", "7"}, {"nombre", "ana"}, {"pass", "vieja"}, {"passNuevo", "nueva"}},
         "CLAVE_CAMBIADA", "ana", "ana@correo.es", false},
        {"password change refused", &kClave, {"vieja", "nueva", "nueva"}, nullptr,
         R"({"correcto":"false","mensaje":"clave_incorrecta"})", {{"nombre", "ana"}}, "clave_incorrecta", "ana",
         "ana@correo.es", false},
        {"guest conversion accepted", &kInvitado, {" carla ", "nueva", "nueva"}, nullptr, acepta,
         {{"idUsuario", "7"}, {"nombre", "invitado123"}, {"nombreNuevo", "carla"}, {"passNuevo", "nueva"},
          {"invitado", "1"}},
         nullptr, "carla", "ana@correo.es", false},
        {"guest conversion under the same name", &kInvitado, {"invitado123", "nueva", "nueva"}, nullptr, acepta,
         {{"nombreNuevo", "invitado123"}}, nullptr, "invitado123", "ana@correo.es", false},
        {"guest conversion refused", &kInvitado, {"carla", "nueva", "nueva"}, nullptr, rechaza,
         {{"nombreNuevo", "carla"}}, "usuario_existe", "invitado123", "ana@correo.es", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, "ana@correo.es");
        server->clearReceived();
        server->on(c.f->accion, c.respuesta);
        PantallaAjustesUsuario* antes = abrirComo(c.f->invitado);
        rellenar(*c.f, c.textos);
        if (c.nombreEditado) {
            clearEditBox(texto("usuario"));
            typeInto(texto("usuario"), c.nombreEditado);
        }
        tap(c.f->aceptar);
        EXPECT_TRUE(spinnerShowing());
        ASSERT_TRUE(settleHttp());
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(server->count(c.f->accion), 1u) << "never sent again";

        rapidjson::Document body = server->lastBody(c.f->accion);
        ASSERT_TRUE(body.IsObject());
        EXPECT_STREQ(body["accion"].GetString(), c.f->accion);
        EXPECT_STREQ(body["token"].GetString(), "token-ana");
        for (const auto& [clave, valor] : c.enviado) {
            SCOPED_TRACE(clave);
            ASSERT_TRUE(body.HasMember(clave.c_str()));
            const rapidjson::Value& v = body[clave.c_str()];
            if (clave == "idUsuario" || clave == "invitado") {
                ASSERT_TRUE(v.IsInt());
                EXPECT_EQ(std::to_string(v.GetInt()), valor);
            } else {
                ASSERT_TRUE(v.IsString());
                EXPECT_EQ(v.GetString(), valor);
            }
        }
        EXPECT_EQ(body.HasMember("invitado"), c.f == &kInvitado);
        EXPECT_EQ(body.HasMember("mail"), c.f == &kNombre);

        if (c.alerta) {
            advance(0.3);
            EXPECT_EQ(popup().text(), texto(c.alerta));
            EXPECT_EQ(showing<PantallaAjustesUsuario>(), antes);
        } else {
            frame();
            EXPECT_EQ(deslizamiento(), "derecha");
            advance(Alertas::TIEMPO_TRANSICION);
            PantallaAjustesUsuario* nueva = showing<PantallaAjustesUsuario>();
            ASSERT_NE(nueva, nullptr);
            EXPECT_NE(nueva, antes);
            EXPECT_FALSE(popupShowing());
            // The full-user layout, with what is stored now.
            ASSERT_NE(findEditBox(texto(kCorreo)), nullptr);
            EXPECT_EQ(findEditBox(texto(kCorreo))->getText(), "ana@correo.es");
            EXPECT_EQ(findEditBox(texto("usuario"))->getText(), c.nombreGuardado);
        }
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), c.nombreGuardado);
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO), c.correoGuardado);
        EXPECT_EQ(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO), c.invitadoDespues);
    }
}

TEST_F(AjustesUsuarioTest, TheBackKeyClosesAnAlertWaitsOutTheSpinnerAndOtherwiseGoesBack) {
    abrirComo(false);
    const auto alturas = alturasCampos();
    // Empty boxes fail the local check, which raises an alert without needing the server.
    rellenar(kClave, {"", "", ""});
    tap(kClave.aceptar);
    advance(0.3);
    ASSERT_TRUE(popupShowing());
    pressBack();
    advance(0.3);
    EXPECT_FALSE(popupShowing());
    EXPECT_EQ(alturasCampos(), alturas);
    // The key press was spent on the alert, so it must not also leave the screen.
    EXPECT_EQ(pantallaEnCurso(), "usuario");

    // A second close that follows no accept tap leaves the boxes where they are.
    showing<PantallaAjustesUsuario>()->onCancel();
    // Closing raises the boxes only if a tap had lowered them. Raising them on every close would
    // leave them BAJADA_CAMPOS too high after this call.
    EXPECT_EQ(alturasCampos(), alturas);

    server->on(kClave.accion, R"({"correcto":"true"})");
    rellenar(kClave, {"vieja", "nueva", "nueva"});
    tap(kClave.aceptar);
    ASSERT_TRUE(spinnerShowing());
    pressBack();
    // Half a second is time enough for a wrongly accepted key press to show its effect.
    advance(0.5);
    EXPECT_TRUE(spinnerShowing()) << "the back key is dead while the spinner shows";
    EXPECT_EQ(pantallaEnCurso(), "usuario");
    ASSERT_TRUE(settleHttp());
    advance(0.3);
    // The alert of the accepted change has to go first, or the next back key would close it
    // instead of leaving the screen.
    acceptPopup();

    EXPECT_EQ(moverCon([&] { pressBack(); }), "izquierda ajustes");
    // The back key has just left for the settings, so the screen is opened again to try the
    // on-screen button.
    abrirComo(false);
    EXPECT_EQ(moverCon([&] { tap(80, 160); }), "izquierda ajustes");
}
