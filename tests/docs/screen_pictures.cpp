// The offscreen pictures of the game's main screens in both device languages, for the
// README and for looking at what a player sees:
//
//   screen_pictures DIR     DIR/<screen>_<es|en>.png for every screen below, and
//                           DIR/portada.png: the main screen and a duel board side by side
//
// Each screen is drawn as a new guest finds it, from a fresh writable folder, in virtual
// time, against this machine's game server run on a loopback port for the purpose.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/Pantallas.h"
#include "eng/device.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/http_client.h"
#include "eng/render.h"
#include "eng/scene.h"
#include "match/PantallaJugarSolo.h"
#include "match/PantallaPrincipal.h"
#include "model/PartidaLive.h"
#include "platform/host_java_layer.h"
#include "platform/java_bridge.h"
#include "screens/PantallaAjustes.h"
#include "screens/PantallaAjustesEstadisticas.h"
#include "screens/PantallaAjustesJuego.h"
#include "screens/PantallaAjustesUsuario.h"
#include "screens/PantallaEntrada.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaLogros.h"
#include "screens/PantallaMenu.h"
#include "screens/PantallaMenuRanking.h"
#include "screens/PantallaNuevoUsuario.h"
#include "screens/PantallaRanking.h"
#include "screens/PantallaRecuperarClave.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"
#include "support/local_game_server.h"
#include "support/offscreen_steps.h"
#include "ui/Alertas.h"

namespace fs = std::filesystem;

namespace {

using offscreen::avanzar;
using offscreen::kPaso;
using offscreen::pantallaEnCurso;
constexpr int kAncho = 480, kAlto = 800;

// A bot duel as the ladder starts one, its question in the device language.
PartidaLive* dueloContraElBot(const std::string& idioma) {
    auto* duelo = new PartidaLive();
    const bool es = idioma == "es";
    const std::string json = std::string(R"({"idPartida":1,"idUsuario":14,"nombre":"Duende","aleatoria":true,"idioma":")") +
                       idioma +
                       R"(","miTurno":1,"vidas1":3,"vidas2":3,"master":0,"ronda":0,"peticion":0,"preguntas":[)" +
                       (es ? R"({"pregunta":"¿Qué brilla de día?","respuesta":"sol","respuestaMedia":"___"})"
                           : R"({"pregunta":"What shines by day?","respuesta":"sun","respuestaMedia":"___"})") +
                       "]}";
    duelo->deserialize(json.c_str());
    return duelo;
}

struct Pantalla {
    const char* nombre;
    std::function<eng::Scene*(const std::string& idioma)> crear;
    double segundos;  // until it has settled
    std::function<void()> luego;  // on the settled screen, before drawing; may be empty
};

const std::vector<Pantalla>& pantallas() {
    static const std::vector<Pantalla> todas = {
        {"entrada", [](const std::string&) { return PantallaEntrada::createScene(); }, 2, {}},
        {"login", [](const std::string&) { return PantallaLogin::createScene(); }, 2, {}},
        {"nueva_cuenta", [](const std::string&) { return PantallaNuevoUsuario::createScene(); }, 2, {}},
        {"recuperar_clave", [](const std::string&) { return PantallaRecuperarClave::createScene(); }, 2, {}},
        {"principal", [](const std::string&) { return PantallaPrincipal::createScene(); }, 2, {}},
        {"amigos", [](const std::string&) { return PantallaPrincipal::createScene(); }, 2,
         [] {
             if (Alertas* p = pantallaEnCurso()) p->mostrarAlertaNuevaPartida();
             avanzar(1);
         }},
        {"invitacion", [](const std::string&) { return PantallaPrincipal::createScene(); }, 2,
         [] {
             // A friend's challenge as it comes in: the popup shows the challenger's name.
             if (Alertas* p = pantallaEnCurso()) p->mostrarAlertaConfirmacion("Duende", "alerta_nueva_partida.png", "");
             avanzar(1);
         }},
        {"escalera", [](const std::string&) { return Pantallas::partida(new PartidaLive()); }, 3, {}},
        {"tablero", [](const std::string& idioma) { return Pantallas::tableroAuto(dueloContraElBot(idioma)); }, 3.6,
         {}},
        {"solo", [](const std::string&) { return PantallaJugarSolo::createScene(); }, 2, {}},
        {"menu", [](const std::string&) { return PantallaMenu::createScene(); }, 2, {}},
        {"ajustes", [](const std::string&) { return PantallaAjustes::createScene(); }, 2, {}},
        {"ajustes_juego", [](const std::string&) { return PantallaAjustesJuego::createScene(); }, 2, {}},
        {"ajustes_cuenta", [](const std::string&) { return PantallaAjustesUsuario::createScene(); }, 2, {}},
        {"estadisticas", [](const std::string&) { return PantallaAjustesEstadisticas::createScene(); }, 2, {}},
        {"ranking", [](const std::string&) { return PantallaMenuRanking::createScene(); }, 2, {}},
        {"ranking_preguntas", [](const std::string&) { return PantallaRanking::createScene(3); }, 2, {}},
        {"logros", [](const std::string&) { return PantallaLogros::createScene(); }, 2, {}},
    };
    return todas;
}

// A new guest, entered as a player does from the entry screen, who has seen the ladder's
// help; false when the game server did not let the guest in.
bool entrarComoInvitado() {
    eng::Director::instance().replaceScene(PantallaEntrada::createScene());
    avanzar(1);
    auto* entrada = dynamic_cast<PantallaEntrada*>(pantallaEnCurso());
    if (!entrada) return false;
    entrada->entrarComoInvitado();
    for (int i = 0; i < 600 && BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO) <= 0; ++i) {
        avanzar(kPaso);
        usleep(5000);  // the server answers in real time
    }
    avanzar(2);
    BDLocal::mostrarYGuardar(BDLocal::BD_LOCAL_AYUDA_MOSTRADA);
    return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO) > 0;
}

// Steps the game until the server's answers to what the screen asked have come (each
// within a bounded wait) and the screen has settled.
void asentar(double segundos) {
    for (int i = 0; i < 40; ++i) {
        avanzar(kPaso);
        usleep(10000);
    }
    avanzar(segundos);
}

// Draws every screen in one language; false when one cannot be drawn.
bool dibujarIdioma(const std::string& idioma, const fs::path& destino) {
    LocalGameServer servidor;
    if (!servidor.ready()) {
        std::fprintf(stderr, "screen_pictures: the game server did not start: %s\n", servidor.log().c_str());
        return false;
    }
    std::error_code ec;
    const fs::path datos = fs::temp_directory_path() / ("screen_pictures." + std::to_string(::getpid()) + "." + idioma);
    fs::remove_all(datos, ec);
    fs::create_directories(datos, ec);
    eng::Device::setLanguage(idioma);
    Utilidades::diccionario.clear();  // the text table is read again, in this language
    eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
    eng::FileUtils::instance().setWritablePath(datos.string() + "/");
    platform::JavaBridge::setJavaLayer(std::make_shared<platform::HostJavaLayer>());
    bool bien = true;
    {
        AppDelegate app;
        bien = app.launch();
        servidor.pointTheGame();
        for (const Pantalla& p : pantallas()) {
            if (!bien) break;
            // The screens before signing in, then the guest's.
            if (std::string(p.nombre) == "principal" && !(bien = entrarComoInvitado())) {
                std::fprintf(stderr, "screen_pictures: the guest could not enter\n");
                break;
            }
            eng::Director::instance().replaceScene(p.crear(idioma));
            asentar(p.segundos);
            if (p.luego) p.luego();
            const std::string fichero = (destino / (std::string(p.nombre) + "_" + idioma + ".png")).string();
            bien = eng::renderToPng(eng::Director::instance().getRunningScene(), fichero, kAncho, kAlto);
            if (!bien) std::fprintf(stderr, "screen_pictures: %s could not be drawn\n", fichero.c_str());
        }
        eng::Director::instance().reset();
    }
    eng::HttpClient::destroyInstance();
    platform::JavaBridge::reset();
    fs::remove_all(datos, ec);
    return bien;
}

// Two pictures of the screen's size side by side, a gap between them.
bool ladoALado(const fs::path& izquierda, const fs::path& derecha, const fs::path& salida) {
    constexpr int kHueco = 16;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0, n = 0;
    unsigned char* a = stbi_load(izquierda.c_str(), &w1, &h1, &n, 4);
    unsigned char* b = stbi_load(derecha.c_str(), &w2, &h2, &n, 4);
    bool bien = a && b && w1 == kAncho && w2 == kAncho && h1 == kAlto && h2 == kAlto;
    if (bien) {
        const int w = 2 * kAncho + kHueco;
        std::vector<unsigned char> px(static_cast<std::size_t>(w) * kAlto * 4, 0);
        for (int y = 0; y < kAlto; ++y) {
            std::copy_n(a + static_cast<std::size_t>(y) * kAncho * 4, kAncho * 4, &px[static_cast<std::size_t>(y) * w * 4]);
            std::copy_n(b + static_cast<std::size_t>(y) * kAncho * 4, kAncho * 4,
                        &px[(static_cast<std::size_t>(y) * w + kAncho + kHueco) * 4]);
        }
        bien = stbi_write_png(salida.c_str(), w, kAlto, 4, px.data(), w * 4) != 0;
    }
    stbi_image_free(a);
    stbi_image_free(b);
    return bien;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path destino = argv[1];
    std::error_code ec;
    fs::create_directories(destino, ec);
    for (const char* idioma : {"es", "en"})
        if (!dibujarIdioma(idioma, destino)) return 1;
    if (!ladoALado(destino / "principal_en.png", destino / "tablero_en.png", destino / "portada.png")) {
        std::fprintf(stderr, "screen_pictures: %s could not be made\n", (destino / "portada.png").c_str());
        return 1;
    }
    return 0;
}
