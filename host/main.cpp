// The game host: runs the application on the headless engine in real time, printing the
// log, with a stand-in Java layer. Stops on Ctrl-C, when the application quits, or after
// --seconds of game time.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/AppDelegate.h"
#include "eng/device.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/http_client.h"
#include "eng/log.h"
#include "dibujar_pantalla.h"
#include "platform/host_java_layer.h"
#include "platform/java_bridge.h"
#include "services/Despliegue.h"

namespace {

volatile std::sig_atomic_t g_parar = 0;
volatile std::sig_atomic_t g_cambiarFondo = 0;

void alParar(int) { g_parar = 1; }
void alCambiarFondo(int) { g_cambiarFondo = 1; }

void ayuda(const char* programa) {
    std::printf(
        "Usage: %s [options]\n"
        "Runs the game on the headless engine in real time and prints its log.\n"
        "\n"
        "  --lang es|en    device language (default: from LANG; Spanish when it starts with \"es\")\n"
        "  --seconds N     stop after N seconds of game time\n"
        "  --data DIR      the writable folder (default: ~/.local/share/vorlindo)\n"
        "  --render FILE   at the end (--seconds, 1 s by default) draw the screen into a PNG\n"
        "  --alert KEY     with --render: open the alert of that text key first\n"
        "  --server URL    the game server (http://127.0.0.1:PORT): requests go to URL/peticion.php,\n"
        "                  player-network notices to URL/aviso_dravels.php (default: the package's)\n"
        "  --help          this text\n"
        "\n"
        "Ctrl-C stops it. SIGUSR1 sends the application to the background, and a second one\n"
        "brings it back.\n",
        programa);
}

std::string idiomaDelEntorno() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return std::strncmp(v, "es", 2) == 0 ? "es" : "en";
    }
    return "en";
}

std::string carpetaDeDatos() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/vorlindo";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/vorlindo";
    return "./vorlindo-data";
}

}  // namespace

int main(int argc, char** argv) {
    std::string idioma = idiomaDelEntorno();
    std::string datos = carpetaDeDatos();
    double segundos = -1;
    std::string dibujo;  // --render
    std::string alerta;  // --alert
    std::string servidor;  // --server

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto siguiente = [&](const char* nombre) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value (see --help)\n", argv[0], nombre);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            ayuda(argv[0]);
            return 0;
        } else if (arg == "--lang") {
            idioma = siguiente("--lang");
            if (idioma != "es" && idioma != "en") {
                std::fprintf(stderr, "%s: --lang takes es or en\n", argv[0]);
                return 2;
            }
        } else if (arg == "--seconds") {
            const char* v = siguiente("--seconds");
            char* fin = nullptr;
            segundos = std::strtod(v, &fin);
            if (fin == v || *fin != '\0' || !(segundos >= 0)) {
                std::fprintf(stderr, "%s: --seconds takes a number of seconds >= 0\n", argv[0]);
                return 2;
            }
        } else if (arg == "--data") {
            datos = siguiente("--data");
        } else if (arg == "--render") {
            dibujo = siguiente("--render");
        } else if (arg == "--alert") {
            alerta = siguiente("--alert");
        } else if (arg == "--server") {
            servidor = siguiente("--server");
            while (!servidor.empty() && servidor.back() == '/') servidor.pop_back();
        } else {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", argv[0], arg.c_str());
            return 2;
        }
    }

    if (!dibujo.empty() && segundos < 0) segundos = 1;

    std::signal(SIGINT, alParar);
    std::signal(SIGTERM, alParar);
    std::signal(SIGUSR1, alCambiarFondo);

    eng::Device::setLanguage(idioma);
    eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
    eng::FileUtils::instance().setWritablePath(datos);
    if (!servidor.empty()) {
        // This run only: the packaged deployment file stays as it is.
        Despliegue::fijar(Despliegue::SERVIDOR, servidor + "/peticion.php");
        Despliegue::fijar(Despliegue::SERVIDOR_GLOPTERA, servidor + "/aviso_dravels.php");
        eng::log("host: game server %s", servidor.c_str());
    }
    platform::JavaBridge::setJavaLayer(std::make_shared<platform::HostJavaLayer>());
    eng::log("host: language %s, package %s, data %s", idioma.c_str(), VORLINDO_PACKAGE_DIR,
             eng::FileUtils::instance().writablePath().c_str());

    int estado = 0;
    {
        AppDelegate app;
        if (!app.launch()) {
            eng::log("host: the application did not start");
            estado = 1;
        }

        eng::Director& director = eng::Director::instance();
        const double paso = director.getAnimationInterval() > 0 ? director.getAnimationInterval() : 1.0 / 60;
        const auto duracion = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(paso));
        auto siguienteFrame = std::chrono::steady_clock::now();
        double tiempoJuego = 0;
        bool enFondo = false;

        while (estado == 0 && !g_parar && !eng::Device::quitRequested()) {
            if (segundos >= 0 && tiempoJuego >= segundos - 1e-9) break;
            if (g_cambiarFondo) {
                g_cambiarFondo = 0;
                enFondo = !enFondo;
                if (enFondo) {
                    app.applicationDidEnterBackground();
                } else {
                    app.applicationWillEnterForeground();
                }
            }
            const double dt = segundos >= 0 ? std::min(paso, segundos - tiempoJuego) : paso;
            director.mainLoop(dt);
            tiempoJuego += dt;
            siguienteFrame += duracion;
            const auto ahora = std::chrono::steady_clock::now();
            if (siguienteFrame > ahora) {
                std::this_thread::sleep_until(siguienteFrame);
            } else if (ahora - siguienteFrame > std::chrono::seconds(1)) {
                siguienteFrame = ahora;  // far behind (a debugger stop): do not race to catch up
            }
        }
        eng::log("host: stopping after %.2f s of game time", tiempoJuego);
        if (estado == 0 && !dibujo.empty() && !dibujar::dibujarPantalla(director, dibujo, alerta)) estado = 1;
        director.reset();
    }
    eng::HttpClient::destroyInstance();
    platform::JavaBridge::reset();
    return estado;
}
