// A whole ladder of ten duels against the bot, from the first marker tap to the ten-wins
// screen, in virtual time: each tap searches (no random room, so a room of its own), the
// bot timer fires, a local scripted server answers with the duel's questions, the player
// wins the duel on the bot board by typing the answers, and the board hands the record back
// to the ladder, which plays the win and counts the prize in. Wall time per ladder.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/Pantallas.h"
#include "eng/engine.h"
#include "eng/http_client.h"
#include "match/PantallaPartida.h"
#include "match/PantallaTableroAuto.h"
#include "match/Teclado.h"
#include "model/Constantes.h"
#include "model/PartidaLive.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "support/http_settle.h"
#include "support/scratch_dir.h"
#include "support/scripted_server.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Two questions a duel: the player's own, then the bot's, which it passes to the player.
constexpr const char* kPreguntas =
    R"({"correcto":"true","idPartida":5120,"idUsuario":4,"nombre":"bot","vidas1":1,"idioma":"es",)"
    R"("preguntas":[{"pregunta":"q1","respuesta":"a1","respuestaMedia":"__"},)"
    R"({"pregunta":"q2","respuesta":"a2","respuestaMedia":"__"}]})";

struct Escenario {
    ScratchDir dir;
    std::shared_ptr<platform::rt::Service> servicio;
    std::unique_ptr<ScriptedServer> servidor;

    Escenario() {
        eng::Log::setSink([](const std::string&) {});
        eng::Director::instance().reset();
        eng::FileUtils& fu = eng::FileUtils::instance();
        fu.setWritablePath(dir.path());
        // The package's images: the markers are hit by their sizes.
        fu.setResourceRoot(VORLINDO_PACKAGE_DIR);
        AppDelegate::fijarRutasRecursos("es");
        eng::SettingsStore::instance().reload();
        servicio = std::make_shared<platform::rt::Service>(
            [] { return static_cast<std::int64_t>(eng::Director::instance().totalTime() * 1000.0); });
        platform::rt::Service::setShared(servicio);
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 7);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, "ana");
        BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "es");
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_AYUDA_MOSTRADA);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "banco");
        // The trial build: the bot after 5 s, one life each, a bot that always passes.
        Constantes::PRUEBAS = true;
        servidor = std::make_unique<ScriptedServer>();
        servidor->on("dame_pregunta", kPreguntas);
        servidor->on("mandar_estaditicas", R"({"correcto":"true"})");
        // Answers wait until the ladder settles them, whatever the machine's load.
        eng::HttpClient::holdAnswers(true);
        Pantallas::sustituirPartida([](PartidaLive* p) { return PantallaPartida::createScene(p, false); });
        Pantallas::sustituirTableroAuto([](PartidaLive* p) { return PantallaTableroAuto::createScene(p); });
        ObjPhoton::reset();
        ObjPhoton::crearSesion()->lbl->connect("ana");
    }
    ~Escenario() {
        eng::Director::instance().reset();
        eng::HttpClient::holdAnswers(false);
        eng::HttpClient::destroyInstance();
        servidor.reset();
        ObjPhoton::reset();
        Pantallas::reset();
        Constantes::PRUEBAS = false;
        platform::rt::Service::setShared(nullptr);
        eng::Log::setSink(nullptr);
    }
    static void avanzar(double segundos) {
        for (double t = 0; t < segundos; t += kFrame) eng::Director::instance().mainLoop(kFrame);
    }
    static void tocar(int n) {
        eng::EventDispatcher* d = eng::Director::instance().getEventDispatcher();
        const eng::Vec2 p(PantallaPartida::POS_TRAMPILLAS[n - 1][0], PantallaPartida::POS_TRAMPILLAS[n - 1][1]);
        d->touchBegan(n, p);
        d->touchEnded(n, p);
    }
    static void tocarEn(const eng::Node* n) {
        const eng::Size s = n->getContentSize();
        const eng::Vec2 p = n->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
        eng::EventDispatcher* d = eng::Director::instance().getEventDispatcher();
        d->touchBegan(99, p);
        d->touchEnded(99, p);
    }
    template <class T>
    static T* enPantalla() {
        eng::Scene* s = eng::Director::instance().getRunningScene();
        if (!s || eng::Director::instance().isInTransition()) return nullptr;
        for (eng::Node* c : s->getChildren())
            if (auto* e = dynamic_cast<T*>(c)) return e;
        return nullptr;
    }
    static PantallaPartida* escalera() { return enPantalla<PantallaPartida>(); }
    // Types the answer on the board's keys, one tap a letter.
    static void teclear(PantallaTableroAuto* t, const std::string& letras) {
        const auto& tabla = Teclado::teclas();
        for (char c : letras)
            for (std::size_t i = 0; i < tabla.size(); ++i)
                if (tabla[i].tipo == Teclado::Tipo::LETRA && tabla[i].letra == c) tocarEn(t->teclas[i]);
    }
    // One duel from the tap on marker n, won on the bot board; false when it went astray.
    static bool ganarDueloContraElBot(int n) {
        tocar(n);
        avanzar(5.6);  // nobody joins: the bot timer
        settleHttp();
        avanzar(0.3 + 3.2);  // the board slides in, the ready message
        PantallaTableroAuto* t = enPantalla<PantallaTableroAuto>();
        if (!t) return false;
        teclear(t, "a1");
        for (int i = 0; i < 200 && !t->teclado->isVisible(); ++i) avanzar(0.1);  // the bot passes
        teclear(t, "a2");
        avanzar(3.1);  // the win's presenter
        settleHttp();
        avanzar(0.3 + 5.0);  // back on the ladder, the win and its count-up
        return escalera() != nullptr;
    }
};

void BM_WholeLadderOfTenBotDuels(benchmark::State& state) {
    Escenario e;
    int ganadas = 0;
    for (auto _ : state) {
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "");
        eng::Director& d = eng::Director::instance();
        if (d.getRunningScene())
            d.replaceScene(Pantallas::partida(new PartidaLive()));
        else
            d.runWithScene(Pantallas::partida(new PartidaLive()));
        Escenario::avanzar(2.5);
        for (int n = 1; n <= 10; ++n)
            if (!Escenario::ganarDueloContraElBot(n)) break;
        Escenario::avanzar(3.0);
        PantallaPartida* fin = Escenario::escalera();
        if (!fin || fin->datosPartidaLive->numGanados != 10) {
            state.SkipWithError("the ladder did not reach ten wins");
            break;
        }
        ganadas += fin->datosPartidaLive->numGanados;
    }
    state.counters["wins"] = benchmark::Counter(ganadas, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeLadderOfTenBotDuels)->Unit(benchmark::kMillisecond);

}  // namespace
