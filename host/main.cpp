// The game host: runs the application on the headless engine in real time, printing the
// log, with a stand-in Java layer. Stops on Ctrl-C, when the application quits, or after
// --seconds of game time.
#include <algorithm>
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

// What the command line asked for.
struct Opciones {
    std::string idioma = idiomaDelEntorno();
    std::string datos = carpetaDeDatos();
    double segundos = -1;  // no limit
    std::string dibujo;    // --render
    std::string alerta;    // --alert
    std::string servidor;  // --server
};

// Reads the options. Answers -1 to go on, or the exit status to stop with at once
// (0 after --help, 2 for a wrong option).
int leerOpciones(int argc, char** argv, Opciones& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto siguiente = [&](const char* nombre) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value (see --help)\n", argv[0], nombre);
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            ayuda(argv[0]);
            return 0;
        } else if (arg == "--lang") {
            if (!(v = siguiente("--lang"))) return 2;
            o.idioma = v;
            if (o.idioma != "es" && o.idioma != "en") {
                std::fprintf(stderr, "%s: --lang takes es or en\n", argv[0]);
                return 2;
            }
        } else if (arg == "--seconds") {
            if (!(v = siguiente("--seconds"))) return 2;
            char* fin = nullptr;
            o.segundos = std::strtod(v, &fin);
            if (fin == v || *fin != '\0' || !(o.segundos >= 0)) {
                std::fprintf(stderr, "%s: --seconds takes a number of seconds >= 0\n", argv[0]);
                return 2;
            }
        } else if (arg == "--data") {
            if (!(v = siguiente("--data"))) return 2;
            o.datos = v;
        } else if (arg == "--render") {
            if (!(v = siguiente("--render"))) return 2;
            o.dibujo = v;
        } else if (arg == "--alert") {
            if (!(v = siguiente("--alert"))) return 2;
            o.alerta = v;
        } else if (arg == "--server") {
            if (!(v = siguiente("--server"))) return 2;
            o.servidor = v;
            while (!o.servidor.empty() && o.servidor.back() == '/') o.servidor.pop_back();
        } else {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", argv[0], arg.c_str());
            return 2;
        }
    }
    if (!o.dibujo.empty() && o.segundos < 0) o.segundos = 1;
    return -1;
}

// The device, the package, the writable folder and the Java layer the game runs on.
void prepararEntorno(const Opciones& o) {
    std::signal(SIGINT, alParar);
    std::signal(SIGTERM, alParar);
    std::signal(SIGUSR1, alCambiarFondo);

    eng::Device::setLanguage(o.idioma);
    eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
    eng::FileUtils::instance().setWritablePath(o.datos);
    if (!o.servidor.empty()) {
        // This run only: the packaged deployment file stays as it is.
        Despliegue::fijar(Despliegue::SERVIDOR, o.servidor + "/peticion.php");
        Despliegue::fijar(Despliegue::SERVIDOR_GLOPTERA, o.servidor + "/aviso_dravels.php");
        eng::log("host: game server %s", o.servidor.c_str());
    }
    platform::JavaBridge::setJavaLayer(std::make_shared<platform::HostJavaLayer>());
    eng::log("host: language %s, package %s, data %s", o.idioma.c_str(), VORLINDO_PACKAGE_DIR,
             eng::FileUtils::instance().writablePath().c_str());
}

// Steps the engine in real time until Ctrl-C, the application quits or the game time is
// up, passing SIGUSR1 on as the background and back. Answers the game time run.
double ejecutar(AppDelegate& app, double segundos) {
    eng::Director& director = eng::Director::instance();
    const double paso = director.getAnimationInterval() > 0 ? director.getAnimationInterval() : 1.0 / 60;
    const auto duracion =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(paso));
    auto siguienteFrame = std::chrono::steady_clock::now();
    double tiempoJuego = 0;
    bool enFondo = false;

    while (!g_parar && !eng::Device::quitRequested()) {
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
    return tiempoJuego;
}

}  // namespace

int main(int argc, char** argv) {
    Opciones opciones;
    if (int salida = leerOpciones(argc, argv, opciones); salida >= 0) return salida;
    prepararEntorno(opciones);

    int estado = 0;
    {
        AppDelegate app;
        if (!app.launch()) {
            eng::log("host: the application did not start");
            estado = 1;
        } else {
            const double tiempoJuego = ejecutar(app, opciones.segundos);
            eng::log("host: stopping after %.2f s of game time", tiempoJuego);
            if (!opciones.dibujo.empty() &&
                !dibujar::dibujarPantalla(eng::Director::instance(), opciones.dibujo, opciones.alerta)) {
                estado = 1;
            }
        }
        eng::Director::instance().reset();
    }
    eng::HttpClient::destroyInstance();
    platform::JavaBridge::reset();
    return estado;
}
