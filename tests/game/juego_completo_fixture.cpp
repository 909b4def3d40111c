#include "juego_completo_fixture.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <iostream>
#include <vector>

#include "eng/edit_box.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "match/PantallaPartida.h"
#include "match/PantallaPrincipal.h"
#include "match/PantallaTableroAuto.h"
#include "match/PantallaTableroBase.h"
#include "platform/realtime/client.h"
#include "realtime/LoadBalancingListener.h"
#include "realtime/ObjPhoton.h"
#include "screens/PantallaAjustes.h"
#include "screens/PantallaAjustesUsuario.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaNuevoUsuario.h"
#include "services/BDLocal.h"
#include "support/http_settle.h"
#include "ui/Alertas.h"

namespace {

// Virtual seconds a step of waiting moves the game on.
constexpr double kPaso = 0.25;

// The realtime client is usable for a search: connected, or in the lobby.
bool realtimeListo() {
    // Any link of this chain may still be null early on; -1 then stands for having no client.
    ObjPhoton* photon = ObjPhoton::getInstance();
    platform::rt::Client* cliente = photon && photon->lbl ? photon->lbl->getClient() : nullptr;
    const int estado = cliente ? cliente->state() : -1;
    return estado == platform::rt::Connected || estado == platform::rt::JoinedLobby;
}

}  // namespace

void JuegoCompletoTest::SetUp() {
    // The base fixture comes first. A server that isn't ready stops the test here, with its log as
    // the reason, before the game is pointed at it.
    GameTest::SetUp();
    servidor = std::make_unique<LocalGameServer>();
    ASSERT_TRUE(servidor->ready()) << servidor->log();
    servidor->pointTheGame();
}

void JuegoCompletoTest::TearDown() {
    // Whatever the game still has out is answered (or given up) before the server goes.
    settleHttp();
    // Read after settling, so the log includes the last requests. The null check covers a server
    // that was never created.
    if (HasFailure() && servidor) std::cerr << "--- the server's log ---\n" << servidor->log();
    if (HasFailure()) {
        // The game's last words, for a failure that shows only now and then.
        const std::vector<std::string>& log = logLines();
        std::cerr << "--- the game's log, last lines ---\n";
        // The size is unsigned, so subtracting 150 from a shorter log would wrap around. With 400
        // lines the loop starts at 250, with 90 it starts at 0.
        for (std::size_t i = log.size() > 150 ? log.size() - 150 : 0; i < log.size(); ++i) std::cerr << log[i] << "\n";
    }
    GameTest::TearDown();
    // The server goes once the game's HTTP client has closed its kept-alive connections:
    // a stop waits for every connection that is still open.
    servidor.reset();
}

// ------------------------------------------------------------------ getting in

void JuegoCompletoTest::primerArranque() {
    ASSERT_TRUE(startApp());
    advance(0.5);  // the splash, which asks the phone for the device's identity
    // The answer has to come after the splash has asked, hence the advance before it and not a
    // reply prepared up front.
    java.answer("getUID", eng::Value(eng::ValueMap{{"locale", eng::Value("es_ES")}, {"UID", eng::Value("movil-1")}}));
    advance(0.6);  // its fade to the next screen
    ASSERT_NE(showing<PantallaEntrada>(), nullptr) << "no account yet: the entry screen";
}

void JuegoCompletoTest::entrarComoInvitado() {
    ASSERT_NE(showing<PantallaEntrada>(), nullptr);
    tapText(texto("texto_invitado"));
    ASSERT_TRUE(settleResends());
    pasarPantalla();
    ASSERT_NE(showing<PantallaPrincipal>(), nullptr) << popup().text();
    ASSERT_NO_FATAL_FAILURE(esperarPrincipal());
}

void JuegoCompletoTest::entrar(const std::string& nombre, const std::string& clave) {
    ASSERT_NE(showing<PantallaEntrada>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(irPorTexto("texto_acceder"));
    ASSERT_NO_FATAL_FAILURE(iniciarSesion(nombre, clave));
}

void JuegoCompletoTest::iniciarSesion(const std::string& nombre, const std::string& clave) {
    ASSERT_NE(showing<PantallaLogin>(), nullptr);
    clearEditBox(texto("usuario"));
    clearEditBox(texto("clave"));
    typeInto(texto("usuario"), nombre);
    typeInto(texto("clave"), clave);
    pressReturnIn(texto("clave"));
    tapText(texto("jugar"));
    ASSERT_TRUE(settleResends());
    pasarPantalla();
    if (showing<PantallaPrincipal>()) esperarPrincipal();
}

void JuegoCompletoTest::crearCuenta(const std::string& nombre, const std::string& clave, const std::string& correo) {
    ASSERT_NE(showing<PantallaEntrada>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(irPorTexto("texto_crear"));
    ASSERT_NE(showing<PantallaNuevoUsuario>(), nullptr);
    const std::pair<const char*, std::string> campos[] = {
        {"usuario", nombre}, {"clave", clave}, {"clave_repetir", clave}, {"correo_desc_mail", correo}};
    for (const auto& [placeholder, valor] : campos) {
        typeInto(texto(placeholder), valor);
        pressReturnIn(texto(placeholder));
    }
    tapText(texto("jugar"));
    ASSERT_TRUE(settleResends());
    pasarPantalla();
    ASSERT_NE(showing<PantallaPrincipal>(), nullptr) << popup().text();
    ASSERT_NO_FATAL_FAILURE(esperarPrincipal());
}

void JuegoCompletoTest::esperarPrincipal() {
    ASSERT_NE(showing<PantallaPrincipal>(), nullptr);
    // The server switches (the bot among them) and the realtime connection, which the
    // main screen makes under its spinner.
    for (int i = 0; i < 200 && (!realtimeListo() || spinnerShowing()); ++i) {
        // Requests are settled before the clock moves, so their answers count in this round. The
        // loop allows 200 rounds of 0.1, that is 20 virtual seconds, and the assertions after it
        // tell which condition was still unmet.
        ASSERT_TRUE(settleHttp());
        advance(0.1);
    }
    ASSERT_TRUE(settleHttp());
    ASSERT_TRUE(realtimeListo()) << "the main screen's realtime connection";
    ASSERT_FALSE(spinnerShowing());
}

// ------------------------------------------------------------------ moving about

void JuegoCompletoTest::pasarPantalla() {
    // One frame lets the tap take effect before the transition's time is spent, and the last one
    // runs the game once more after it.
    frame();
    advance(Alertas::TIEMPO_TRANSICION);
    frame();
}

void JuegoCompletoTest::irPorImagen(const std::string& imagen) {
    ASSERT_NE(tapImage(imagen), nullptr);
    pasarPantalla();
}

// Here clave is the key of a text, looked up with texto(), whereas in the login helpers it is the
// password.
void JuegoCompletoTest::irPorTexto(const std::string& clave) {
    ASSERT_NE(tapText(texto(clave)), nullptr);
    pasarPantalla();
}

void JuegoCompletoTest::abrirDesdeElMenu(const std::string& clave) {
    ASSERT_NE(showing<PantallaPrincipal>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(irPorImagen("ico_ajustes_portada.png"));
    ASSERT_NO_FATAL_FAILURE(irPorTexto(clave));
    ASSERT_TRUE(settleHttp());
}

void JuegoCompletoTest::abrirAjustesDeUsuario() {
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("ajustes"));
    ASSERT_NE(showing<PantallaAjustes>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(irPorTexto("usuario"));
    ASSERT_NE(showing<PantallaAjustesUsuario>(), nullptr);
}

void JuegoCompletoTest::salirDeLaCuenta() {
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("ajustes"));
    ASSERT_NE(showing<PantallaAjustes>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(irPorTexto("salir_de_la_cuenta"));
    ASSERT_NE(showing<PantallaEntrada>(), nullptr);
}

void JuegoCompletoTest::volverAlPrincipal() {
    // Goes back at most four screens, and none if the main screen is already showing. An open
    // popup fails at once with its text instead of letting the back tap miss.
    for (int i = 0; i < 4 && !showing<PantallaPrincipal>(); ++i) {
        ASSERT_FALSE(popupShowing()) << popup().text();
        ASSERT_NO_FATAL_FAILURE(irPorImagen("ico_volver.png"));
    }
    ASSERT_NE(showing<PantallaPrincipal>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(esperarPrincipal());
}

// ------------------------------------------------------------------ playing

std::string JuegoCompletoTest::letrasQueFaltan() const {
    const PantallaTableroBase* b = board();
    std::string letras;
    if (!b) return letras;
    // Each entry is an index into the answer. Out-of-range entries are skipped, and so are places
    // no longer blank in respuestaMedia. With respuesta "CASA", respuestaMedia "C_S_" and
    // positions 1 and 3, the result is "aa".
    for (int pos : b->posLetrasFaltan) {
        if (pos < 0 || static_cast<std::size_t>(pos) >= b->respuesta.size()) continue;
        if (b->respuestaMedia[static_cast<std::size_t>(pos)] != '_') continue;
        // The cast to unsigned char matters because tolower is undefined for negative char values
        // other than EOF.
        letras += static_cast<char>(std::tolower(static_cast<unsigned char>(b->respuesta[static_cast<std::size_t>(pos)])));
    }
    return letras;
}

// Returns true once the player can type, and false when time runs out, HTTP doesn't settle or the
// board has gone. A limit of zero or less returns false without looking.
bool JuegoCompletoTest::esperarTurnoPropio(double maxSegundos) {
    const double fin = now() + maxSegundos;
    while (now() < fin) {
        if (!settleHttp()) return false;
        // Fetched anew on each pass, since settling or advancing may have replaced the screen.
        PantallaTableroBase* b = board();
        if (!b) return false;
        if (keyboardShown() && b->preguntaEnCurso() && b->dejamosPulsarPartida && !popupShowing() &&
            !spinnerShowing() && !letrasQueFaltan().empty())
            return true;
        advance(kPaso);
    }
    return false;
}

// Returns how many turns the player took, questions and rebounds together; marcador counts from 1.
int JuegoCompletoTest::ganarDueloContraElBot(int marcador) { return jugarDueloContraElBot(marcador, true); }

int JuegoCompletoTest::perderDueloContraElBot(int marcador) { return jugarDueloContraElBot(marcador, false); }

// Uses EXPECT with explicit returns because the ASSERT macros only work in functions returning
// void. On an early exit the count so far is returned.
int JuegoCompletoTest::jugarDueloContraElBot(int marcador, bool ganar) {
    int respondidas = 0;
    if (!showing<PantallaPartida>()) {
        EXPECT_NE(showing<PantallaPrincipal>(), nullptr);
        irPorImagen("bt_jugar.png");
        // A failed ASSERT inside irPorImagen leaves only that helper, so the failure has to be
        // checked for here.
        if (HasFatalFailure()) return respondidas;
        advance(2.0);  // the panels and markers come in
    }
    PantallaPartida* escalera = showing<PantallaPartida>();
    EXPECT_NE(escalera, nullptr);
    if (!escalera) return respondidas;
    if (eng::Sprite* ayuda = findByImage("tuto.jpg")) {
        tapNode(ayuda);
        advance(0.6);
    }
    // Marker 1 is element 0, so marcador must lie between 1 and the number of trampillas.
    tapNode(escalera->trampillas[static_cast<std::size_t>(marcador - 1)]);
    frame();
    EXPECT_TRUE(escalera->haylobby) << "the search for an opponent is on";
    // Nobody else plays on this machine: the bot comes after 20 to 29 s.
    for (int i = 0; i < 200 && !showing<PantallaTableroAuto>(); ++i) {
        // 200 rounds of 0.25 give 50 virtual seconds, well past the bot's latest arrival.
        EXPECT_TRUE(settleHttp());
        advance(kPaso);
    }
    EXPECT_NE(showing<PantallaTableroAuto>(), nullptr) << "the bot duel";
    if (!showing<PantallaTableroAuto>()) return respondidas;

    // To win, the player answers every question of his own and every rebound the bot
    // leaves him, so he never loses a life and the duel ends when the bot has none left;
    // to lose, he gives every one of them up. However long the bot takes, a duel is
    // bounded: a game hour is far past any real one.
    const double fin = now() + 3600;
    while (board() && now() < fin) {
        // Only the time left is passed on. A duel that ends during the wait also comes out here as
        // false, and the check on the board after the loop tells that from a timeout.
        if (!esperarTurnoPropio(fin - now())) break;
        if (ganar) {
            tapKeys(letrasQueFaltan());
            EXPECT_EQ(lives().first, 3) << "a right answer costs the player nothing";
        } else {
            tapPass();
            EXPECT_EQ(lives().second, 3) << "a question given up costs the bot nothing";
        }
        ++respondidas;
    }
    EXPECT_EQ(board(), nullptr) << "the duel ended within a game hour";
    // The presenter of the end, the statistics upload, and the way back to the ladder.
    for (int i = 0; i < 200 && !showing<PantallaPartida>(); ++i) {
        EXPECT_TRUE(settleHttp());
        advance(kPaso);
    }
    EXPECT_NE(showing<PantallaPartida>(), nullptr) << "back on the ladder";
    advance(6.0);  // the win animation and the count-up of the prize, or the elimination
    EXPECT_TRUE(settleHttp());
    return respondidas;
}

// ------------------------------------------------------------------ reading

std::string JuegoCompletoTest::textoEn(float x, float y) const {
    // Positions are compared exactly, without tolerance, and the first label that matches wins.
    for (eng::Node* n : allNodes())
        if (auto* l = dynamic_cast<eng::Label*>(n); l && l->getPosition() == eng::Vec2(x, y)) return l->getString();
    return "(none)";
}

// A missing label is a non-fatal failure and returns null, so callers must check the result.
eng::Label* JuegoCompletoTest::etiquetaDe(const std::string& clave) const {
    eng::Label* l = findByText(texto(clave));
    EXPECT_NE(l, nullptr) << "no label reads " << texto(clave);
    return l;
}

std::string JuegoCompletoTest::cifraDe(const std::string& clave) const {
    const eng::Label* rotulo = etiquetaDe(clave);
    // The figure is the label at x 400 on the same height as its caption: a caption at y 620 reads
    // the label at (400, 620).
    return rotulo ? textoEn(400, rotulo->getPosition().y) : "(no row)";
}

std::string JuegoCompletoTest::porcentajeDe(const std::string& clave) const {
    const eng::Label* rotulo = etiquetaDe(clave);
    // Same row lookup, but percentages stand in the column at x 370.
    return rotulo ? textoEn(370, rotulo->getPosition().y) : "(no row)";
}

void JuegoCompletoTest::tocarAceptarBajo(const std::string& placeholder) {
    eng::EditBox* caja = findEditBox(texto(placeholder));
    ASSERT_NE(caja, nullptr) << placeholder;
    const float y = centreOf(caja).y;
    eng::Sprite* boton = nullptr;
    for (eng::Sprite* s : findAllByImage("bt_verde.png")) {
        const float ys = centreOf(s).y;
        // Y grows upwards, so the button wanted is the highest one still below the box. With the
        // box at 500 and buttons at 560, 440 and 300, the one at 440 is chosen.
        if (ys < y && (!boton || ys > centreOf(boton).y)) boton = s;
    }
    ASSERT_NE(boton, nullptr) << "no accept button under " << placeholder;
    tapNode(boton);
}

std::string JuegoCompletoTest::alertaCerrada() {
    // Gives a popup time to slide in before concluding there is none, which is reported as an
    // empty string.
    advance(Alertas::TIEMPO_DESLIZAR_POPUP);
    if (!popupShowing()) return "";
    // The text is taken before accepting, while the popup is still there to be read.
    const std::string t = popup().text();
    acceptPopup();
    advance(Alertas::TIEMPO_DESLIZAR_POPUP);
    return t;
}

// ------------------------------------------------------------------ the server's side

std::string JuegoCompletoTest::preguntarAlServidor(const std::string& accion) const {
    // This local buffer hides the texto() lookup for the rest of the function.
    rapidjson::StringBuffer texto;
    rapidjson::Writer<rapidjson::StringBuffer> w(texto);
    w.StartObject();
    w.Key("accion");
    w.String(accion.c_str());
    w.Key("idUsuario");
    // The id and token are those the game has stored on the device, so the question is asked as
    // the account currently in use.
    w.Int(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    w.Key("version");
    w.String("1");
    w.Key("token");
    w.String(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN).c_str());
    w.EndObject();
    const LocalGameServer::Reply r = servidor->post(texto.GetString());
    // Another status is a non-fatal failure, and the body is still returned.
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body;
}
