#pragma once
// The game's realtime session against a scripted second device on the same in-process
// service, with a hand-driven service clock. Every slot and search callback is filled
// with a recorder, owned by a stand-in screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eng/ref.h"
#include "platform/realtime/scripted_device.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "support/game_test.h"

namespace rt = platform::rt;

// Members are public: the table-driven tests reach them from lambdas.
class SesionTest : public GameTest {
public:
    static constexpr int kMiId = 7;

    void SetUp() override {
        GameTest::SetUp();
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, kMiId);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, "ana");
        svc = std::make_shared<rt::Service>([this] { return clock; });
        rt::Service::setShared(svc);
        ObjPhoton::crearSesion();
        lbl = ObjPhoton::getInstance()->lbl;
        rival = std::make_unique<rt::ScriptedDevice>("rival", svc);
        grabarEn(pantalla.get());
    }

    void TearDown() override {
        rival.reset();
        GameTest::TearDown();
    }

    // Fills every slot and the search callbacks with recorders owned by `dueno`.
    void grabarEn(const eng::Ref* dueno, const std::string& prefijo = "") {
        auto rec = [this, prefijo](std::string s) { oido.push_back(prefijo + s); };
        auto b = [](bool v) { return std::string(v ? "1" : "0"); };
        lbl->onConectado.set(dueno, [rec, b](bool l, bool g) { rec("onConectado(" + b(l) + "," + b(g) + ")"); });
        lbl->onUnido.set(dueno, [rec](int id, const std::string& n, const std::string& fb) {
            rec("onUnido(" + std::to_string(id) + "," + n + "," + fb + ")");
        });
        lbl->onEmpezar.set(dueno, [rec, this](const std::string& json, int id) {
            ultimoJson = json;
            rec("onEmpezar(" + std::to_string(id) + ")");
        });
        lbl->onEmpezarPalabra.set(dueno, [rec] { rec("onEmpezarPalabra"); });
        lbl->onMovimiento.set(dueno, [rec, b](bool a, bool c) { rec("onMovimiento(" + b(a) + "," + b(c) + ")"); });
        lbl->onRevancha.set(dueno, [rec, b](bool v) { rec("onRevancha(" + b(v) + ")"); });
        lbl->onDesconectado.set(dueno, [rec] { rec("onDesconectado"); });
        lbl->onAbandonado.set(dueno, [rec] { rec("onAbandonado"); });
        lbl->onAbandonadoYo.set(dueno, [rec, this] {
            salaAlAbandonar = BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM);
            rec("onAbandonadoYo");
        });
        lbl->onRejoin.set(dueno, [rec, b](bool v) { rec("onRejoin(" + b(v) + ")"); });
        lbl->onPerdidoConexion.set(dueno, [rec](int c) { rec("onPerdidoConexion(" + std::to_string(c) + ")"); });
        lbl->onPreguntas.set(dueno, [rec, this](const std::string& json) {
            ultimoJson = json;
            rec("onPreguntas");
        });
        lbl->onLetra.set(dueno, [rec](const std::string& l) { rec("onLetra(" + l + ")"); });
        lbl->onPonerPregunta.set(dueno, [rec] { rec("onPonerPregunta"); });
        lbl->ponerListenerPartidas(dueno, busqueda(rec));
    }

    template <class Rec>
    static std::unique_ptr<ListenerPartidas> busqueda(Rec rec) {
        auto lp = std::make_unique<ListenerPartidas>();
        lp->onGameStart = [rec](const std::string& n, int id) { rec("onGameStart(" + n + "," + std::to_string(id) + ")"); };
        lp->onNoRandom = [rec] { rec("onNoRandom"); };
        lp->onEsperando = [rec] { rec("onEsperando"); };
        return lp;
    }

    rt::Client& cliente() { return *lbl->getClient(); }
    // One tick of both devices.
    void tick() {
        lbl->service();
        rival->service();
    }
    // The heard slot calls since the last call, and forgets them.
    std::vector<std::string> oidos() {
        auto out = oido;
        oido.clear();
        return out;
    }

    void conectar() {
        lbl->connect("ana");
        ASSERT_TRUE(rival->connect());
        tick();
        ASSERT_EQ(cliente().state(), rt::JoinedLobby);
        oido.clear();
    }
    // The rival owns a random room in "es" (as the game makes them, creator id 42) and
    // this device joins it; both have heard everything and the records are cleared.
    void unidoASalaDelRival() {
        ASSERT_NO_FATAL_FAILURE(conectar());
        ASSERT_TRUE(rival->createRoom("rival-5", salaAleatoria("rival-5", "es", 42), {"nombre", "tipo", "idioma"}));
        lbl->joinRandomRoom(true, "", "es");
        tick();
        tick();
        ASSERT_EQ(cliente().state(), rt::Joined);
        ASSERT_EQ(cliente().localPlayerNumber(), 2);
        oido.clear();
        rival->heard().clear();
    }
    static rt::Table salaAleatoria(const std::string& nombre, const std::string& idioma, int creador) {
        rt::Table t;
        t.put(std::string("nombre"), nombre);
        t.put(std::string("tipo"), 1);
        t.put(std::string("idioma"), idioma);
        t.put(std::string("idUsuario"), creador);
        return t;
    }
    std::vector<rt::Service::CachedEvent> cache() const {
        auto sala = svc->room(lbl->getClient()->joinedRoom().name());
        return sala ? sala->cache : std::vector<rt::Service::CachedEvent>{};
    }

    std::int64_t clock = 0;
    std::shared_ptr<rt::Service> svc;
    LoadBalancingListener* lbl = nullptr;
    std::unique_ptr<rt::ScriptedDevice> rival;
    std::unique_ptr<eng::Ref> pantalla = std::make_unique<eng::Ref>();
    std::vector<std::string> oido;
    std::string ultimoJson;
    std::string salaAlAbandonar;
};

using Oidos = std::vector<std::string>;
