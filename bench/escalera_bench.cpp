// A whole ladder of ten duels against the bot, from the first marker tap to the ten-wins
// screen, in virtual time: each tap searches (no random room, so a room of its own), the
// bot timer fires, the duel is decided at once by a stand-in board, and the ladder plays
// the win and counts the prize in. Wall time per ladder.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/engine.h"
#include "match/PantallaPartida.h"
#include "model/Constantes.h"
#include "model/PartidaLive.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "support/scratch_dir.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A duel board that decides its duel, won, as soon as it opens, and goes back to the ladder.
class TableroBanco : public PantallaJuegoBase {
public:
    static eng::Scene* createScene(PartidaLive* p) {
        auto* t = new TableroBanco();
        t->datosPartidaLive = p;
        return Alertas::escenaCon(Alertas::crearPantalla(t));
    }
    bool init() override {
        if (!PantallaBase::init() || !PantallaJuegoBase::init()) return false;
        runAction(eng::Sequence::create(eng::DelayTime::create(0.1f), eng::CallFunc::create([this]() {
                                            datosPartidaLive->setGanador(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
                                            ++datosPartidaLive->numGanados;
                                            obtenerPuntos();
                                            eng::Director::instance().replaceScene(Pantallas::partida(cederPartida()));
                                        })));
        return true;
    }
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
};

// The ladder whose bot duel is the stand-in board's.
class EscaleraBanco : public PantallaPartida {
public:
    static eng::Scene* createScene(PartidaLive* p) {
        auto* e = new EscaleraBanco();
        eng::Scene* escena = eng::Scene::create();
        if (e->init(p, false)) {
            e->autorelease();
            escena->addChild(e);
        } else {
            delete e;
        }
        return escena;
    }
    void crearPartidaAuto() override {
        noCrearSala = true;
        if (ObjPhoton::getInstance()) ObjPhoton::getInstance()->lbl->abandonRoom();
        auto* d = new PartidaLive();
        const PartidaLive* e = datosPartidaLive;
        d->setBool("aleatoria", true);
        d->setInt("idUsuario", 900 + tachado);
        d->contrarios = e->contrarios + std::to_string(900 + tachado) + ",";
        d->tachados = e->tachados + std::to_string(tachado) + ",";
        d->nombres = e->nombres + "bot,";
        d->puntos_tachados = e->puntos_tachados;
        d->numGanados = e->numGanados;
        eng::Director::instance().replaceScene(TableroBanco::createScene(d));
    }
};

struct Escenario {
    ScratchDir dir;
    std::shared_ptr<platform::rt::Service> servicio;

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
        Constantes::PRUEBAS = true;  // the bot after 5 s
        Pantallas::sustituirPartida([](PartidaLive* p) { return EscaleraBanco::createScene(p); });
        ObjPhoton::reset();
        ObjPhoton::crearSesion()->lbl->connect("ana");
    }
    ~Escenario() {
        eng::Director::instance().reset();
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
    static PantallaPartida* escalera() {
        eng::Scene* s = eng::Director::instance().getRunningScene();
        if (!s || eng::Director::instance().isInTransition()) return nullptr;
        for (eng::Node* c : s->getChildren())
            if (auto* e = dynamic_cast<PantallaPartida*>(c)) return e;
        return nullptr;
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
        for (int n = 1; n <= 10; ++n) {
            Escenario::tocar(n);
            Escenario::avanzar(5.5 + 0.5 + 5.0);  // the bot timer, the board, the win and its count-up
        }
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
