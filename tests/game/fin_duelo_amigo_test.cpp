// The end screen of a friend duel: its buttons, the full-screen ad before it, and the
// answer of a share started from it.
#include <string>
#include <vector>

#include "eng/audio.h"
#include "eng/value.h"
#include "juego_fixture.h"
#include "match/FinDueloAmigo.h"
#include "services/MensajesJava.h"

namespace {

// A board as far as the end screen needs one.
class TableroFin : public PantallaJuegoBase {
public:
    static TableroFin* create() { return Alertas::crearPantalla(new TableroFin()); }
    // PantallaJuegoBase::init() runs only if PantallaBase::init() succeeded; otherwise the answer
    // is false at once.
    bool init() override { return PantallaBase::init() && PantallaJuegoBase::init(); }
    void onSalir() override {}
    void compartidoCorrecto(eng::Ref* nodo, const eng::Value& valor) override { fin.compartido(nodo, valor); }
    // The callbacks go in the order rematch, exit, share. Each records its name in pulsados; share
    // also runs fin.compartir(), so a tap on it starts a real share and the share test can follow
    // it as far as the Java message.
    void mostrar(bool ganado) {
        fin.mostrar(ganado, {[this] { pulsados.push_back("revancha"); }, [this] { pulsados.push_back("salir"); },
                             [this] {
                                 pulsados.push_back("compartir");
                                 fin.compartir();
                             }});
    }
    // Must stay declared above fin: members are initialised in declaration order, and fin's
    // initialiser takes this one.
    bool dejamosPulsar = true;
    FinDueloAmigo fin{*this, dejamosPulsar};
    std::vector<std::string> pulsados;
};

}  // namespace

class FinDueloAmigoTest : public JuegoTest {
protected:
    // A call builds a new board and points t at it, so a pointer from an earlier call should not
    // be used afterwards. The scene runs for one frame before mostrar(), so the end screen is
    // built on a board that is already on show.
    TableroFin* abrirFin(bool ganado) {
        t = TableroFin::create();
        eng::Director::instance().runWithScene(Alertas::escenaCon(t));
        frame();
        t->mostrar(ganado);
        return t;
    }
    // Taps every button, in the order rematch, exit, share; answers which acted.
    std::vector<std::string> tocarBotones() {
        t->pulsados.clear();
        // Share goes last because its callback does more than record: it starts a share, which can
        // take the end screen off view.
        for (const char* imagen : {"bt_verde.png", "bt_rojo.png", "bt_share.png"}) tapImage(imagen);
        frame();
        return t->pulsados;
    }
    TableroFin* t = nullptr;
};

TEST_F(FinDueloAmigoTest, ThePanelAndTheButtonsComeIn) {
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    for (bool ganado : {true, false}) {
        SCOPED_TRACE(ganado ? "won" : "lost");
        eng::AudioEngine::reset();
        abrirFin(ganado);
        // After one second the entrances are over, so the scale and the x positions below are
        // resting values.
        advance(1.0);
        const std::string panel = ganado ? "hasganado.png" : "hasperdido.png";
        ASSERT_NE(findByImage(panel), nullptr);
        EXPECT_FLOAT_EQ(findByImage(panel)->getScale(), 1.0f);
        EXPECT_FLOAT_EQ(findByImage("bt_verde.png")->getPositionX(), 340);
        EXPECT_FLOAT_EQ(findByImage("bt_rojo.png")->getPositionX(), 140);
        EXPECT_FLOAT_EQ(findByImage("bt_share.png")->getScale(), 1.0f);
        // In the second pass this also shows that the won panel of the first pass has gone with
        // its board.
        EXPECT_EQ(findByImage(ganado ? "hasperdido.png" : "hasganado.png"), nullptr);
        bool sonado = false;
        for (const auto& p : eng::AudioEngine::played())
            sonado |= p.file == (ganado ? "sonido/panel_ganado.mp3" : "sonido/panel_perdido.mp3");
        EXPECT_TRUE(sonado);
        EXPECT_EQ(tocarBotones(), (Textos{"revancha", "salir", "compartir"}));
        t->mostrarAlerta("usuario_reconexion", "pop_ventana.png", "info_ico.png");
        frame();
        t->pulsados.clear();
        for (const char* imagen : {"bt_verde.png", "bt_rojo.png"}) tapImage(imagen);
        EXPECT_EQ(t->pulsados, (Textos{})) << "no button acts under a popup";
    }
}

TEST_F(FinDueloAmigoTest, TheFullScreenAdComesOnlyWhenDue) {
    struct Caso {
        const char* nombre;
        int contador;  // -1: never set
        const char* respuesta;
        bool debida;
    } casos[] = {
        {"never counted", -1, nullptr, false},
        {"counter at the threshold", 0, nullptr, false},
        {"due and shown", 1, MensajesJava::RESPUESTA_PUBLI_MOSTRADA, true},
        {"due and not loaded", 5, MensajesJava::RESPUESTA_PUBLI_NO_CARGADA, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        java.clear();
        // The first row leaves the key unwritten, which works only while it stays ahead of the
        // rows that write it.
        if (c.contador >= 0) BDLocal::setIntForKey(BDLocal::BD_LOCAL_MOSTRAR_PUBLICIDAD, c.contador);
        // Runs before the end screen opens. A counter above 0 asks for the ad: 1 and 5 send one
        // load message, 0 and an unset key send none.
        FinDueloAmigo::precargarPublicidad();
        EXPECT_EQ(java.sent(MensajesJava::CARGAR_PUBLICIDAD_COMPLETA), c.debida ? 1u : 0u);
        abrirFin(true);
        advance(1.0);
        if (!c.debida) {
            EXPECT_EQ(tocarBotones().size(), 3u) << "the buttons act at once";
            advance(3.0);
            EXPECT_EQ(java.sent(MensajesJava::MOSTRAR_PUBLICIDAD_COMPLETA), 0u);
            continue;
        }
        EXPECT_EQ(tocarBotones(), (Textos{})) << "the buttons wait for the ad";
        // 1.0 s has passed since the panel, so this reaches about 3.05 s, just beyond the moment
        // the ad is asked for.
        advance(2.05);
        EXPECT_EQ(java.sent(MensajesJava::MOSTRAR_PUBLICIDAD_COMPLETA), 1u) << "3 s after the panel";
        EXPECT_TRUE(spinnerShowing());
        java.answer(c.respuesta);
        frame();
        EXPECT_FALSE(spinnerShowing());
        const bool mostrada = std::string(c.respuesta) == MensajesJava::RESPUESTA_PUBLI_MOSTRADA;
        // A shown ad holds the buttons until 4 s: 3.05 s plus 1.0 s gets past it. An ad that was
        // not loaded frees them as soon as the answer is handled.
        if (mostrada) {
            EXPECT_EQ(BDLocal::obtenerPubliCompleta(), 1);
            EXPECT_EQ(tocarBotones(), (Textos{})) << "until 4 s after the panel";
            advance(1.0);
        }
        EXPECT_EQ(tocarBotones().size(), 3u);
    }
}

TEST_F(FinDueloAmigoTest, OnlyADoneShareIsShownAsDone) {
    struct Caso {
        const char* nombre;
        // Only a map whose "resul" is 1 counts as done. A 0, a map without that key and a plain
        // string each bring the end screen back without the notice.
        eng::Value respuesta;
        bool aviso;
    } casos[] = {
        {"done", eng::Value(eng::ValueMap{{"resul", eng::Value(1)}}), true},
        {"refused", eng::Value(eng::ValueMap{{"resul", eng::Value(0)}}), false},
        {"no result", eng::Value(eng::ValueMap{{"otro", eng::Value(1)}}), false},
        {"not a map", eng::Value("ok"), false},
    };
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-7");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        abrirFin(true);
        advance(1.0);
        tapImage("bt_share.png");
        EXPECT_FALSE(t->fin.capa()->isVisible()) << "the screenshot is taken without the end screen";
        advance(0.1);
        ASSERT_TRUE(java.sent(MensajesJava::COMPARTIR_FB_CAPTURA));
        // The answer comes back through compartidoCorrecto(), which hands it to fin.compartido().
        java.answer(MensajesJava::RESPUESTA_COMPARTIDO, c.respuesta);
        frame();
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(findByImage("alerta_acierto.png") != nullptr, c.aviso);
        EXPECT_TRUE(t->fin.capa()->isVisible()) << "the end screen comes back";
        // Without this, the next row's check for a sent share would be met by this row's message.
        java.clear();
        advance(3.0);
    }
}
