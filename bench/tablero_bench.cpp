// The answer board: one frame of a board whose clock runs, with its keyboard and twenty
// answer boxes on show; and a whole duel against the bot played to its end in virtual
// time (the player passes each of his questions, so the bot's rebounds decide it).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "eng/engine.h"
#include "eng/http_client.h"
#include "match/PantallaTableroBase.h"
#include "model/PartidaLive.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "support/scratch_dir.h"

namespace {

constexpr double kFotograma = 1.0 / 60;

class TableroBanco : public PantallaTableroBase {
public:
    static TableroBanco* create(PartidaLive* partida) {
        auto* t = new TableroBanco();
        t->datosPartidaLive = partida;
        return Alertas::crearPantalla(t);
    }
    bool init() override {
        if (!PantallaTableroBase::init()) return false;
        ponerDatosPartida();
        return true;
    }
    void bajarTiempo(float dt) override { pasoDelReloj(dt, "PantallaTablero::bajarTiempo"); }
    void onSalir() override {}
};

PartidaLive* duelo(int preguntas, const char* respuesta, const char* media) {
    auto* p = new PartidaLive();
    p->setBool("aleatoria", true);
    p->setInt("idUsuario", 42);
    p->setNombre("rival");
    p->setString("idioma", "es");
    p->setMiTurno(1);
    for (int i = 0; i < preguntas; ++i) p->addPreguntas("capital", respuesta, media);
    return p;
}

// The engine with the realtime session made (not connected). Requests to the game server
// are refused before the network (they carry a token and the address is plain http) and
// their answers held, so nothing leaves the machine and no answer comes back.
struct Escenario {
    ScratchDir dir;
    std::shared_ptr<platform::rt::Service> servicio;

    Escenario() {
        eng::Log::setSink([](const std::string&) {});
        eng::Director::instance().reset();
        eng::FileUtils::instance().setWritablePath(dir.path());
        eng::SettingsStore::instance().reload();
        Despliegue::fijar(Despliegue::SERVIDOR, "http://servidor.invalid/peticion.php");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "banco");
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 7);
        eng::HttpClient::holdAnswers(true);
        servicio = std::make_shared<platform::rt::Service>(
            [] { return static_cast<std::int64_t>(eng::Director::instance().totalTime() * 1000.0); });
        platform::rt::Service::setShared(servicio);
        ObjPhoton::reset();
    }
    ~Escenario() {
        eng::Director::instance().reset();
        eng::HttpClient::holdAnswers(false);
        eng::HttpClient::destroyInstance();
        ObjPhoton::reset();
        platform::rt::Service::setShared(nullptr);
        Despliegue::recargar();
        eng::Log::setSink(nullptr);
    }

    static TableroBanco* abrir(PartidaLive* p) {
        TableroBanco* t = TableroBanco::create(p);
        eng::Director& d = eng::Director::instance();
        if (d.getRunningScene())
            d.replaceScene(Alertas::escenaCon(t));
        else
            d.runWithScene(Alertas::escenaCon(t));
        d.mainLoop(0);
        return t;
    }
};

void BM_FrameOfABoardWithItsClockRunning(benchmark::State& state) {
    Escenario e;
    // Twenty boxes, the keyboard on show, the clock running.
    TableroBanco* t = Escenario::abrir(duelo(3, "abcdefghijklmnopqrst", "a___________________"));
    t->ponerNuevaPregunta();
    for (int i = 0; i < 30; ++i) eng::Director::instance().mainLoop(kFotograma);
    for (auto _ : state) {
        eng::Director::instance().mainLoop(kFotograma);
        // The same question for ever: the clock never reaches its end.
        if (t->tiempo < 12) t->tiempo = 29;
    }
    benchmark::DoNotOptimize(t->tiempo);
}
BENCHMARK(BM_FrameOfABoardWithItsClockRunning);

void BM_WholeBotDuelInVirtualTime(benchmark::State& state) {
    Escenario e;
    std::uint32_t semilla = 1;
    double segundos = 0, duelos = 0, decididos = 0;
    for (auto _ : state) {
        eng::Random::seed(semilla++);
        // Enough questions for the whole duel: no refill is due.
        TableroBanco* t = Escenario::abrir(duelo(400, "buenos aires", "b_e_o_ a_r_s"));
        t->ponerPregunta();
        const double inicio = eng::Director::instance().totalTime();
        for (int f = 0; f < 200000 && !t->abandonadoYo; ++f) {
            if (t->preguntaEnCurso() && t->datosPartidaLive->getMiTurno() != 0) t->pasar();
            eng::Director::instance().mainLoop(kFotograma);
        }
        segundos += eng::Director::instance().totalTime() - inicio;
        duelos += 1;
        if (t->abandonadoYo) decididos += 1;
    }
    state.counters["virtual_s_per_duel"] = benchmark::Counter(duelos > 0 ? segundos / duelos : 0);
    state.counters["decided_share"] = benchmark::Counter(duelos > 0 ? decididos / duelos : 0);
}
BENCHMARK(BM_WholeBotDuelInVirtualTime)->Unit(benchmark::kMillisecond);

}  // namespace
