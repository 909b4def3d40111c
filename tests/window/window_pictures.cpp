// What the window test compares the game's window with, for the screens a player reaches
// only by touching: the offscreen renderer's pictures of them, drawn from the same package
// in virtual time, and the board keyboard's own table of keys.
//
//   window_pictures keys                 every key of the answer board, a line each:
//                                        "<letter or digit> X Y", "borrar X Y", "pasar X Y"
//   window_pictures ladder FILE [lost]   a new ladder, its help already seen, once it has
//                                        settled; with "lost", the ladder after its first
//                                        duel, lost to the bot: the elimination screen
//   window_pictures board FILE [IMAGE]   a bot duel board on the player's first question;
//                                        with IMAGE, a duel's presenter of that picture on it
//
// Positions are in the 480 x 800 design space, y up from the lower-left corner. The
// writable folder is a fresh one under the system's temporary folder, removed at the end.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/Pantallas.h"
#include "eng/device.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/http_client.h"
#include "eng/render.h"
#include "eng/scene.h"
#include "match/Teclado.h"
#include "model/PartidaLive.h"
#include "platform/host_java_layer.h"
#include "platform/java_bridge.h"
#include "services/BDLocal.h"
#include "support/offscreen_steps.h"
#include "ui/Alertas.h"

namespace {

using offscreen::avanzar;
using offscreen::kPaso;
using offscreen::pantallaEnCurso;
// Presenters of a duel stand over the screen (their backdrop clear) this long.
constexpr float kSegundosPresentador = 3.0f;

int teclas() {
    for (const Teclado::Tecla& t : Teclado::teclas()) {
        switch (t.tipo) {
            case Teclado::Tipo::LETRA:
                std::printf("%c %g %g\n", t.letra, t.x, t.y);
                break;
            case Teclado::Tipo::BORRAR:
                std::printf("borrar %g %g\n", t.x, t.y);
                break;
            case Teclado::Tipo::PASAR:
                std::printf("pasar %g %g\n", t.x, t.y);
                break;
        }
    }
    return 0;
}

// A bot duel as the ladder starts one: the player first, three lives each, one question.
PartidaLive* dueloContraElBot() {
    auto* duelo = new PartidaLive();
    duelo->deserialize(
        R"({"idPartida":1,"idUsuario":14,"nombre":"Duende","aleatoria":true,"idioma":"en","miTurno":1,)"
        R"("vidas1":3,"vidas2":3,"master":0,"ronda":0,"peticion":0,)"
        R"("preguntas":[{"pregunta":"What shines by day?","respuesta":"sun","respuestaMedia":"___"}]})");
    return duelo;
}

// The ladder as a bot duel lost at marker 1 hands it back.
PartidaLive* escaleraPerdida() {
    auto* escalera = new PartidaLive();
    escalera->deserialize(
        R"({"ganador":14,"idioma":"en","vidas1":0,"vidas2":3,"aleatoria":true,)"
        R"("contrarios":"14,","tachados":"1,","nombres":"Duende,","puntos_tachados":"","numGanados":0})");
    return escalera;
}

bool dibujar(const std::string& fichero) {
    if (eng::renderToPng(eng::Director::instance().getRunningScene(), fichero, 480, 800)) return true;
    std::fprintf(stderr, "window_pictures: %s could not be drawn\n", fichero.c_str());
    return false;
}

int pantalla(const std::string& cual, const std::string& fichero, const std::string& extra) {
    eng::Director& director = eng::Director::instance();
    if (cual == "ladder") {
        BDLocal::mostrarYGuardar(BDLocal::BD_LOCAL_AYUDA_MOSTRADA);  // the help seen once
        BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "en");       // as the main screen sets it
        director.replaceScene(Pantallas::partida(extra == "lost" ? escaleraPerdida() : new PartidaLive()));
        avanzar(3);  // the panels in place, every marker shown, the end screen's buttons in
    } else {
        director.replaceScene(Pantallas::tableroAuto(dueloContraElBot()));
        avanzar(3.6);  // "ready" gone, the first question on the board, its time bar shown
        if (!extra.empty()) {
            Alertas* tablero = pantallaEnCurso();
            if (!tablero) return 1;
            tablero->mostrarAlertaPresentador(extra.c_str(), "", true, kSegundosPresentador);
            avanzar(0.5);
        }
    }
    return dibujar(fichero) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string orden = argc > 1 ? argv[1] : "";
    if (orden == "keys" && argc == 2) return teclas();
    const bool lost = argc == 4 && std::string(argv[3]) == "lost";
    if (!((orden == "ladder" && (argc == 3 || lost)) || (orden == "board" && (argc == 3 || argc == 4)))) {
        std::fprintf(stderr, "usage: %s keys | ladder FILE [lost] | board FILE [IMAGE]\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path datos =
        std::filesystem::temp_directory_path() / ("window_pictures." + std::to_string(::getpid()));
    std::filesystem::create_directories(datos, ec);
    eng::Device::setLanguage("en");
    eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
    eng::FileUtils::instance().setWritablePath(datos.string() + "/");
    platform::JavaBridge::setJavaLayer(std::make_shared<platform::HostJavaLayer>());

    int estado = 1;
    {
        AppDelegate app;
        if (app.launch()) estado = pantalla(orden, argv[2], argc == 4 ? argv[3] : "");
        eng::Director::instance().reset();
    }
    eng::HttpClient::destroyInstance();
    platform::JavaBridge::reset();
    std::filesystem::remove_all(datos, ec);
    return estado;
}
