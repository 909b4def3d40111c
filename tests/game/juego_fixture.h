#pragma once
// A small board on the match screen base, stand-ins for the screens a duel leads to, and
// the fixture that opens the board against the scripted game server and, for live duels,
// a Rival on the realtime service.
//
// TableroPrueba records the hooks the base calls, in order, in `hooks` ("desconectado",
// "reconectado", "letra x", "borrar", "movimiento 1 1", "fin", "crearPartida 42 rival fb",
// "crearPartidaAuto", and "paso" for a pending step of its own that ran); with
// `preparaDeVerdad` the rematch's set-up then runs as the base runs it. Its clock runs
// from the start (`reloj`): desconectado() stops it, reconectado() starts it.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Pantallas.h"
#include "eng/engine.h"
#include "match/PantallaJuegoBase.h"
#include "model/Estadis.h"
#include "model/PartidaLive.h"
#include "platform/realtime/client.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "support/game_test.h"
#include "support/http_settle.h"
#include "support/popup_kit.h"
#include "support/realtime_kit.h"
#include "support/rival.h"
#include "support/scripted_server.h"

class TableroPrueba : public PantallaJuegoBase {
public:
    // A board of this record (which it takes over) with or without realtime play.
    static TableroPrueba* create(PartidaLive* partida, bool conTiempoReal) {
        auto* t = new TableroPrueba();
        t->datosPartidaLive = partida;
        t->tiempoReal = conTiempoReal;
        return Alertas::crearPantalla(t);
    }

    bool init() override {
        if (!PantallaBase::init() || !PantallaJuegoBase::init()) return false;
        auto* capa = eng::Layer::create();
        addChild(capa);
        teclado = capa;
        auto* mensaje = eng::Sprite::create("alerta_esperando.png");
        addChild(mensaje);
        mensajeTeclado = mensaje;
        return true;
    }

    void onSalir() override {}
    void gestionarMovimiento(bool acertado, bool cambioTurno) override {
        hooks.push_back(std::string("movimiento ") + (acertado ? "1 " : "0 ") + (cambioTurno ? "1" : "0"));
    }
    void desconectado() override {
        hooks.push_back("desconectado");
        reloj = false;
    }
    void reconectado() override {
        hooks.push_back("reconectado");
        reloj = true;
    }
    bool relojEnMarcha() const override { return reloj; }
    void ponerLetra(char letra) override { hooks.push_back(std::string("letra ") + letra); }
    void borrarLetra() override { hooks.push_back("borrar"); }
    void animacionFin() override { hooks.push_back("fin"); }
    void crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* photon) override {
        hooks.push_back("crearPartida " + std::to_string(idUsuario) + " " + nombre + " " + idFB);
        if (preparaDeVerdad) PantallaJuegoBase::crearPartida(idUsuario, nombre, idFB, photon);
    }
    void crearPartidaAuto() override { hooks.push_back("crearPartidaAuto"); }

    // A step of the duel's own (the next question, a bot move) after `segundos`.
    void programarPaso(float segundos) {
        runAction(eng::Sequence::create(eng::DelayTime::create(segundos),
                                        eng::CallFunc::create([this]() { hooks.push_back("paso"); })));
    }

    // The base's own parts that a board reaches.
    using PantallaJuegoBase::salirDeSala;

    std::vector<std::string> hooks;
    bool reloj = true;
    // The rematch's set-up is the base's own (its questions request), not only recorded.
    bool preparaDeVerdad = false;
};

// The screens a duel leads to.
class DestinoPrueba : public Alertas {
public:
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
};

// A screen made around a record it takes over: the ladder, and the live board of a rematch.
template <int Clase>
class ConPartidaPrueba : public DestinoPrueba {
public:
    static eng::Scene* createScene(PartidaLive* recibida) {
        auto* e = new ConPartidaPrueba();
        e->partida = recibida;
        ++creadas;
        return Alertas::escenaCon(Alertas::crearPantalla(e));
    }
    ~ConPartidaPrueba() override {
        if (partida) partida->release();
    }
    PartidaLive* partida = nullptr;
    inline static int creadas = 0;
};
using EscaleraPrueba = ConPartidaPrueba<1>;
using TableroVivoPrueba = ConPartidaPrueba<2>;

class PrincipalPrueba : public DestinoPrueba {
public:
    FABRICA_PANTALLA(PrincipalPrueba)
};

class JugarSoloPrueba : public DestinoPrueba {
public:
    FABRICA_PANTALLA(JugarSoloPrueba)
};

class JuegoTest : public GameTest, public PopupKit, public RealtimeKit {
protected:
    using Textos = std::vector<std::string>;
    static constexpr int kMiId = 7;
    static constexpr int kRivalId = 42;
    static constexpr int kIdPartida = 900;
    static constexpr const char* kEstadis = "mandar_estaditicas";

    JuegoTest() : PopupKit(*this), RealtimeKit(*this) {}

    void SetUp() override {
        GameTest::SetUp();
        AppDelegate::fijarRutasRecursos("es");
        server = std::make_unique<ScriptedServer>();
        server->on(kEstadis, R"({"correcto":"true"})");
        storeAccount(kMiId, "ana");
        EscaleraPrueba::creadas = 0;
        TableroVivoPrueba::creadas = 0;
        Pantallas::sustituirPartida([](PartidaLive* p) { return EscaleraPrueba::createScene(p); });
        Pantallas::sustituirTablero([](PartidaLive* p) { return TableroVivoPrueba::createScene(p); });
        Pantallas::sustituirPrincipal([] { return PrincipalPrueba::createScene(); });
        Pantallas::sustituirJugarSolo([] { return JugarSoloPrueba::createScene(); });
    }

    void TearDown() override {
        settleHttp();
        rival_.reset();
        server.reset();
        GameTest::TearDown();
    }

    // A duel of the ladder (random) or with a friend, the player to move, with one earlier
    // duel already in the ladder's lists and this one's opponent appended.
    static PartidaLive* duelo(bool aleatoria, int vidas1 = 3, int vidas2 = 3) {
        auto* p = new PartidaLive();
        p->setBool("aleatoria", aleatoria);
        p->setVidas1(vidas1);
        p->setVidas2(vidas2);
        p->setInt("idUsuario", kRivalId);
        p->setNombre("rival");
        p->setInt("idPartida", kIdPartida);
        p->setString("idioma", "es");
        p->setMiTurno(1);
        p->addPreguntas("capital de francia", "paris", "p___s");
        if (aleatoria) {
            p->contrarios = "15,42,";
            p->tachados = "4,9,";
            p->nombres = "luis,rival,";
            p->puntos_tachados = "3,";
            p->numGanados = 1;
        }
        return p;
    }

    // The board on show, with its record.
    TableroPrueba* abrir(PartidaLive* partida, bool conTiempoReal = true) {
        tablero = TableroPrueba::create(partida, conTiempoReal);
        EXPECT_NE(tablero, nullptr);
        eng::Director& d = eng::Director::instance();
        if (d.getRunningScene())
            d.replaceScene(Alertas::escenaCon(tablero));
        else
            d.runWithScene(Alertas::escenaCon(tablero));
        frame();
        return tablero;
    }

    // The live duel: the rival owns the room (a ladder room or one named for the duel) and
    // the game's client has joined it; both have heard everything. Before the board opens:
    // a connection completing on a match screen is its rematch.
    void enSalaConRival(bool aleatoria) {
        Rival& r = elRival();
        bringRealtimeTo(platform::rt::JoinedLobby);
        LoadBalancingListener* lbl = sesion();
        if (aleatoria) {
            ASSERT_TRUE(r.crearSalaAleatoria("es"));
            lbl->joinRandomRoom(true, "", "es");
        } else {
            ASSERT_TRUE(r.crearSalaPara(std::to_string(kIdPartida), "es"));
            lbl->joinRandomRoom(false, std::to_string(kIdPartida), "es");
        }
        // No screen services the game's client yet: the test does.
        for (int i = 0; i < 5 && cliente().state() != platform::rt::Joined; ++i) cliente().service();
        advance(0.1);
        cliente().service();
        ASSERT_EQ(cliente().state(), platform::rt::Joined);
        ASSERT_EQ(r.dispositivo().room().playerCount(), 2);
        r.olvidar();
    }

    Rival& elRival() {
        if (!rival_) rival_ = std::make_unique<Rival>(*this, rival());
        return *rival_;
    }
    static LoadBalancingListener* sesion() { return ObjPhoton::getInstance()->lbl; }
    static platform::rt::Client& cliente() { return *sesion()->getClient(); }

    // The hooks recorded so far, then forgotten.
    Textos takeHooks() {
        Textos h;
        h.swap(tablero->hooks);
        return h;
    }

    static rapidjson::Document parse(const std::string& body) {
        rapidjson::Document d;
        d.Parse(body.c_str());
        return d;
    }
    std::vector<std::string> subidas() const { return server->bodies(kEstadis); }

    std::unique_ptr<ScriptedServer> server;
    TableroPrueba* tablero = nullptr;

private:
    std::unique_ptr<Rival> rival_;
};
