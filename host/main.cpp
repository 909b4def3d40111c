// The game host: runs the application in real time, printing the log, with a stand-in
// Java layer: headless, or in a desktop window with the mouse, the keyboard and sound
// (--window), or driven by line commands on its standard input (--control, mando.h).
// Stops on Ctrl-C, when the application quits, when the window is closed, when the
// control input ends, or after --seconds of game time.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/PantallaSplash.h"
#include "eng/audio.h"
#include "eng/device.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/http_client.h"
#include "eng/log.h"
#include "dibujar_pantalla.h"
#include "mando.h"
#include "model/Constantes.h"
#include "platform/host_java_layer.h"
#include "platform/java_bridge.h"
#include "platform/realtime/link.h"
#include "services/Despliegue.h"
#include "sonido_sdl.h"
#include "ventana.h"

namespace {

volatile std::sig_atomic_t g_parar = 0;
volatile std::sig_atomic_t g_cambiarFondo = 0;

void alParar(int) { g_parar = 1; }
void alCambiarFondo(int) { g_cambiarFondo = 1; }

void ayuda(const char* programa) {
    std::printf(
        "Usage: %s [options]\n"
        "Runs the game in real time and prints its log: headless, or in a window.\n"
        "\n"
        "  --window        play in a desktop window: the mouse touches, Escape is the back key,\n"
        "                  typing goes into the edit box clicked; sound when there is a device;\n"
        "                  minimising the window sends the game to the background, restoring\n"
        "                  it brings it back (a window without the focus keeps playing)\n"
        "  --headless      no window (what this program does unless --window is given; a run\n"
        "                  with --render has none either)\n"
        "  --lang es|en    device language (default: from LC_ALL, LC_MESSAGES or LANG, the first\n"
        "                  one set; Spanish when it starts with \"es\")\n"
        "  --seconds N     stop after N seconds of game time\n"
        "  --data DIR      the writable folder (default: ~/.local/share/vorlindo)\n"
        "  --render FILE   at the end (--seconds, 1 s by default) draw the screen into a PNG\n"
        "  --alert KEY     with --render: open the alert of that text key first; with --window:\n"
        "                  open it once the splash is gone\n"
        "  --server URL    the game server (http://127.0.0.1:PORT): requests go to URL/peticion.php,\n"
        "                  player-network notices to URL/aviso_dravels.php (default: the package's)\n"
        "  --realtime HOST:PORT  the realtime service process for live duels (default: the\n"
        "                  package's; empty there means the service inside this process);\n"
        "                  VORLINDO_REALTIME in the environment, when set, wins over both\n"
        "  --store android|amazon  the store build to run as (default android); the amazon build\n"
        "                  has the solo mode on the main screen, the solo ranking row and its\n"
        "                  own menu rows, and no remove-advertising row\n"
        "  --control       read commands from standard input at frame boundaries and answer\n"
        "                  them on standard output (tap X Y, back, type TEXT, erase, enter,\n"
        "                  screen); the run ends when the input does\n"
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

// Logs the realtime service the game's client will reach, chosen as the client chooses
// it: the environment's address over the deployment settings' (--realtime or the package).
void registrarTiempoReal() {
    const char* entorno = std::getenv(platform::rt::kServiceAddressVariable);
    if (entorno && *entorno) {
        eng::log("host: realtime service %s (from %s)", entorno, platform::rt::kServiceAddressVariable);
    } else if (const std::string& configurada = Despliegue::servidorTiempoReal(); !configurada.empty()) {
        eng::log("host: realtime service %s", configurada.c_str());
    } else {
        eng::log("host: realtime service inside this process");
    }
}

// What the command line asked for.
struct Opciones {
    std::string idioma = idiomaDelEntorno();
    std::string datos = carpetaDeDatos();
    double segundos = -1;  // no limit
    std::string dibujo;    // --render
    std::string alerta;    // --alert
    std::string servidor;  // --server
    std::string tiempoReal;  // --realtime
    bool amazon = false;   // --store amazon
    bool ventana = false;  // --window
    bool mando = false;    // --control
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
        } else if (arg == "--window") {
            o.ventana = true;
        } else if (arg == "--headless") {
            o.ventana = false;
        } else if (arg == "--control") {
            o.mando = true;
        } else if (arg == "--realtime") {
            if (!(v = siguiente("--realtime"))) return 2;
            o.tiempoReal = v;
        } else if (arg == "--store") {
            if (!(v = siguiente("--store"))) return 2;
            const std::string tienda = v;
            if (tienda != "android" && tienda != "amazon") {
                std::fprintf(stderr, "%s: --store takes android or amazon\n", argv[0]);
                return 2;
            }
            o.amazon = tienda == "amazon";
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
    if (!o.dibujo.empty()) o.ventana = false;  // a run that takes a picture needs no window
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
    if (!o.tiempoReal.empty()) Despliegue::fijar(Despliegue::SERVIDOR_TIEMPO_REAL, o.tiempoReal);
    registrarTiempoReal();
    // The store build is a build flag: set once, before the first screen reads it.
    Constantes::SOY_AMAZON = o.amazon;
    eng::log("host: store build %s", o.amazon ? "amazon" : "android");
    platform::JavaBridge::setJavaLayer(std::make_shared<platform::HostJavaLayer>());
    eng::log("host: language %s, package %s, data %s", o.idioma.c_str(), VORLINDO_PACKAGE_DIR,
             eng::FileUtils::instance().writablePath().c_str());
}

// The application's trip to the background and back, whoever asks: SIGUSR1, or the window
// minimised (or hidden) and restored.
class Fondo {
public:
    explicit Fondo(AppDelegate& app) : app_(app) {}
    void poner(bool enFondo) {
        if (enFondo == en_) return;
        en_ = enFondo;
        if (en_) {
            eng::log("host: to the background");
            app_.applicationDidEnterBackground();
        } else {
            eng::log("host: back to the foreground");
            app_.applicationWillEnterForeground();
        }
    }
    bool en() const { return en_; }

private:
    AppDelegate& app_;
    bool en_ = false;
};

// With --alert in the window: the alert opens once the splash has gone.
bool splashTerminado(eng::Director& director) {
    eng::Scene* escena = director.getRunningScene();
    if (!escena || director.isInTransition()) return false;
    for (eng::Node* hijo : escena->getChildren())
        if (dynamic_cast<PantallaSplash*>(hijo)) return false;
    return true;
}

// Steps the engine in real time until Ctrl-C, the application quits, the window is
// closed or the game time is up, passing SIGUSR1 on as the background and back. With a
// window, each frame first hands on what the player did and ends showing the screen.
// Answers the game time run.
double ejecutar(AppDelegate& app, const Opciones& o) {
    eng::Director& director = eng::Director::instance();
    const double paso = director.getAnimationInterval() > 0 ? director.getAnimationInterval() : 1.0 / 60;
    const auto duracion =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(paso));
    auto siguienteFrame = std::chrono::steady_clock::now();
    double tiempoJuego = 0;
    Fondo fondo(app);
    std::unique_ptr<Ventana> ventana;
    if (o.ventana) {
        ventana = Ventana::abrir("Vorlindo", [&fondo](bool enFondo) { fondo.poner(enFondo); });
        if (!ventana) return -1;
        if (auto sonido = abrirSonido()) eng::AudioEngine::setOutput(sonido);
    }
    bool alertaPendiente = ventana && !o.alerta.empty();
    std::unique_ptr<Mando> mando;
    if (o.mando) mando = std::make_unique<Mando>(STDIN_FILENO, stdout);

    while (!g_parar && !eng::Device::quitRequested()) {
        if (o.segundos >= 0 && tiempoJuego >= o.segundos - 1e-9) break;
        if (g_cambiarFondo) {
            g_cambiarFondo = 0;
            fondo.poner(!fondo.en());
        }
        if (ventana && !ventana->atender()) break;
        if (mando && !mando->atender()) break;
        const double dt = o.segundos >= 0 ? std::min(paso, o.segundos - tiempoJuego) : paso;
        director.mainLoop(dt);
        tiempoJuego += dt;
        if (alertaPendiente && splashTerminado(director)) {
            alertaPendiente = false;
            dibujar::abrirAlerta(director, o.alerta);
        }
        if (ventana) ventana->mostrar(director.getRunningScene());
        siguienteFrame += duracion;
        const auto ahora = std::chrono::steady_clock::now();
        if (siguienteFrame > ahora) {
            std::this_thread::sleep_until(siguienteFrame);
        } else if (ahora - siguienteFrame > std::chrono::seconds(1)) {
            siguienteFrame = ahora;  // far behind (a debugger stop): do not race to catch up
        }
    }
    eng::AudioEngine::setOutput(nullptr);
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
            const double tiempoJuego = ejecutar(app, opciones);
            if (tiempoJuego < 0) {
                estado = 1;  // no window, logged
            } else {
                eng::log("host: stopping after %.2f s of game time", tiempoJuego);
            }
            if (estado == 0 && !opciones.dibujo.empty() &&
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
