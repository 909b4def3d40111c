// The game settings: each switch's stored value, its check and its Java-layer message,
// and the notification rows that hide and stop with the notifications switch.
#include <string>
#include <vector>

#include "ajustes_fixture.h"

namespace {

class AjustesJuegoTest : public AjustesTest {
protected:
    // Every switch on, so no row is hidden.
    void SetUp() override {
        AjustesTest::SetUp();
        for (const auto& s : PantallaAjustesJuego::interruptores()) BDLocal::setTrueForKey(s.clave);
    }

    // The check at a switch's place, and the image it shows ("" when none stands there).
    eng::Sprite* check(float x, float y) const {
        for (const char* imagen : {"bt_check_on.png", "bt_check_off.png"}) {
            for (eng::Sprite* s : findAllByImage(imagen, true)) {
                if (centreOf(s) == eng::Vec2(x, y)) return s;
            }
        }
        return nullptr;
    }
    std::string checkEn(float x, float y) const {
        eng::Sprite* s = check(x, y);
        return s ? s->getImageName() : "";
    }

    // The ten nodes that follow the notifications switch: the four checks below it, the
    // tone button and the five labels of those rows.
    std::vector<eng::Node*> dependientes() const {
        std::vector<eng::Node*> nodos;
        for (const auto& s : PantallaAjustesJuego::interruptores()) {
            if (!s.dependiente) continue;
            nodos.push_back(check(s.xCheck, s.yCheck));
            nodos.push_back(findByText(texto(s.etiqueta), true));
        }
        nodos.push_back(findByImage("bt_verde.png", true));
        nodos.push_back(findByText(texto("tono_notificacion"), true));
        return nodos;
    }
    std::vector<int> opacidades() const {
        std::vector<int> v;
        for (eng::Node* n : dependientes()) v.push_back(n ? n->getOpacity() : -1);
        return v;
    }

    // The values of the switches, from the top.
    std::vector<bool> valores() const {
        std::vector<bool> v;
        for (const auto& s : PantallaAjustesJuego::interruptores()) v.push_back(BDLocal::getBoolForKey(s.clave));
        return v;
    }
};

struct Fila {
    const char* nombre;
    const char* clave;
    eng::Vec2 check;
    const char* etiqueta;
    const char* mensaje;  // "" for none
    const char* valor;    // the message's value key
};
const Fila kFilas[] = {
    {"in-game vibration", BDLocal::BD_LOCAL_VIBRACION_JUEGO, {65, 610}, "vibracion_juego", "", ""},
    {"notifications", BDLocal::BD_LOCAL_RECIBIR_NOTIS, {65, 560}, "recibir_notificaciones", "grabarPrefsNotis", "notis"},
    {"sound", BDLocal::BD_LOCAL_NOTIS_SONIDO, {90, 510}, "sonido_notificacion", "grabarPrefsSonido", "sonido"},
    {"vibration", BDLocal::BD_LOCAL_NOTIS_VIBRACION, {90, 380}, "vibr_notificacion", "grabarPrefsVibracion",
     "vibracion"},
    {"light", BDLocal::BD_LOCAL_NOTIS_LUMINOSO, {90, 330}, "luz_notificacion", "grabarPrefsLuminoso", "luminoso"},
    {"grouping", BDLocal::BD_LOCAL_NOTIS_AGRUPAR, {90, 280}, "agru_notificacion", "grabarPrefsAgrupar", "agrupar"},
};

}  // namespace

TEST_F(AjustesJuegoTest, EachSwitchStoresItsOppositeShowsItAndSendsTheNewState) {
    for (const Fila& f : kFilas) {
        for (bool antes : {true, false}) {
            SCOPED_TRACE(std::string(f.nombre) + (antes ? ", on" : ", off"));
            // The notifications switch stays on except when it is the row under test.
            BDLocal::setTrueForKey(BDLocal::BD_LOCAL_RECIBIR_NOTIS);
            if (antes) {
                BDLocal::setTrueForKey(f.clave);
            } else {
                BDLocal::setFalseForKey(f.clave);
            }
            abrir<PantallaAjustesJuego>();
            const std::vector<bool> otros = valores();
            ASSERT_EQ(checkEn(f.check.x, f.check.y), antes ? "bt_check_on.png" : "bt_check_off.png");
            EXPECT_NE(findByText(texto(f.etiqueta), true), nullptr);
            java.clear();

            tap(f.check);
            EXPECT_EQ(BDLocal::getBoolForKey(f.clave), !antes);
            EXPECT_EQ(checkEn(f.check.x, f.check.y), antes ? "bt_check_off.png" : "bt_check_on.png");
            std::vector<bool> esperados = otros;
            for (std::size_t i = 0; i < esperados.size(); ++i) {
                if (PantallaAjustesJuego::interruptores()[i].clave == f.clave) esperados[i] = !antes;
            }
            EXPECT_EQ(valores(), esperados) << "no other switch moves";
            if (*f.mensaje) {
                const auto enviados = java.messages();
                ASSERT_EQ(enviados.size(), 1u);
                EXPECT_EQ(enviados[0].name, f.mensaje);
                const eng::Value& v = enviados[0].values;
                EXPECT_EQ(v.asMap().size(), 1u);
                EXPECT_TRUE(v.member(f.valor).isString());
                EXPECT_EQ(v.member(f.valor).asString(), antes ? "0" : "1");
            } else {
                EXPECT_TRUE(java.messages().empty());
            }
        }
    }
}

TEST_F(AjustesJuegoTest, TheNotificationsSwitchFadesItsRowsAndTheyAreInertWhileOff) {
    const std::vector<int> opacos(10, 255), transparentes(10, 0);
    abrir<PantallaAjustesJuego>();
    ASSERT_EQ(dependientes().size(), 10u);
    EXPECT_EQ(opacidades(), opacos);

    java.clear();
    tap(65, 560);
    EXPECT_EQ(java.last(MensajesJava::GRABAR_PREFS_NOTIS).member("notis").asString(), "0");
    advance(PantallaAjustesJuego::TIEMPO_FUNDIDO / 2);
    for (int o : opacidades()) EXPECT_TRUE(o > 0 && o < 255) << o;
    advance(PantallaAjustesJuego::TIEMPO_FUNDIDO / 2);
    EXPECT_EQ(opacidades(), transparentes);

    // Hidden rows take their taps and change nothing; in-game vibration still works.
    java.clear();
    const std::vector<bool> antes = valores();
    for (const Fila& f : kFilas) {
        if (f.check.x == 90) tap(f.check);
    }
    tap(230, 450);  // the tone button
    EXPECT_TRUE(java.messages().empty());
    EXPECT_EQ(valores(), antes) << "the dependent values are left as they were";
    tap(65, 610);
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO));
    EXPECT_TRUE(java.messages().empty());

    // A screen opened with notifications off shows them hidden from the start.
    abrir<PantallaAjustesJuego>();
    EXPECT_EQ(opacidades(), transparentes);

    tap(65, 560);
    EXPECT_EQ(java.last(MensajesJava::GRABAR_PREFS_NOTIS).member("notis").asString(), "1");
    advance(PantallaAjustesJuego::TIEMPO_FUNDIDO);
    EXPECT_EQ(opacidades(), opacos);
    java.clear();
    tap(230, 450);
    EXPECT_EQ(java.sent(MensajesJava::SELECCIONAR_TONO), 1u);
    EXPECT_TRUE(java.last(MensajesJava::SELECCIONAR_TONO).isNull()) << "the tone message carries no values";
    tap(90, 510);
    EXPECT_EQ(java.last(MensajesJava::GRABAR_PREFS_SONIDO).member("sonido").asString(), "0");
}

TEST_F(AjustesJuegoTest, TheBackButtonAndTheBackKeyReturnToTheSettings) {
    for (bool tecla : {false, true}) {
        SCOPED_TRACE(tecla ? "back key" : "back button");
        abrir<PantallaAjustesJuego>();
        EXPECT_EQ(moverCon([&] { tecla ? pressBack() : tap(80, 160); }), "izquierda ajustes");
    }
}
