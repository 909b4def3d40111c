#pragma once
// The ladder on show against the scripted game server and a Rival on the realtime
// service, with a stand-in duel board that ends each duel (won or lost, as told) and goes
// back to the ladder the way a decided duel does.
#include <string>
#include <vector>

#include "eng/actions.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "juego_fixture.h"
#include "match/PantallaPartida.h"
#include "model/Constantes.h"
#include "services/Utilidades.h"

// A duel board that decides its duel 1 s after it opens.
class TableroFinal : public PantallaJuegoBase {
public:
    static eng::Scene* createScene(PartidaLive* partida) {
        auto* t = new TableroFinal();
        t->datosPartidaLive = partida;
        ++abiertos;
        registros.push_back(partida ? partida->serialize() : "");
        return Alertas::escenaCon(Alertas::crearPantalla(t));
    }
    bool init() override {
        if (!PantallaBase::init() || !PantallaJuegoBase::init()) return false;
        runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFunc::create([this]() { terminar(); })));
        return true;
    }
    void terminar() {
        PartidaLive* p = datosPartidaLive;
        if (gana) {
            p->setGanador(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
            ++p->numGanados;
            obtenerPuntos();
        } else {
            p->setGanador(p->getInt("idUsuario"));
        }
        eng::Director::instance().replaceScene(Pantallas::partida(cederPartida()));
    }
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}

    inline static bool gana = true;
    inline static int abiertos = 0;
    inline static std::vector<std::string> registros;
};

class EscaleraTest : public JuegoTest {
protected:
    static constexpr const char* kPreguntas = "dame_pregunta";
    static constexpr const char* kRespuesta =
        R"({"correcto":"true","idPartida":900,"idUsuario":42,"nombre":"rival","vidas1":3,"idioma":"es",)"
        R"("preguntas":[{"pregunta":"capital de francia","respuesta":"paris","respuestaMedia":"p___s"}]})";

    void SetUp() override {
        JuegoTest::SetUp();
        TableroFinal::gana = true;
        TableroFinal::abiertos = 0;
        TableroFinal::registros.clear();
        Pantallas::sustituirPartida([](PartidaLive* p) { return PantallaPartida::createScene(p, false); });
        Pantallas::sustituirTablero([](PartidaLive* p) { return TableroFinal::createScene(p); });
        BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "es");
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_AYUDA_MOSTRADA);
        server->on(kPreguntas, kRespuesta);
    }

    // The ladder on show with this record (a new one when null), its start animation over.
    PantallaPartida* abrirEscalera(PartidaLive* p = nullptr, bool conectado = true) {
        if (conectado && !ObjPhoton::getInstance()) bringRealtimeTo(platform::rt::JoinedLobby);
        eng::Director& d = eng::Director::instance();
        eng::Scene* escena = PantallaPartida::createScene(p ? p : new PartidaLive(), false);
        if (d.getRunningScene())
            d.replaceScene(escena);
        else
            d.runWithScene(escena);
        advance(2.5);
        return escalera();
    }
    PantallaPartida* escalera() const { return showing<PantallaPartida>(); }

    // A ladder record with these lists and this winner.
    static PartidaLive* ladder(const std::string& tachados, const std::string& nombres, const std::string& puntos,
                               int ganador = 0, int numGanados = -1) {
        auto* p = new PartidaLive();
        p->tachados = tachados;
        p->nombres = nombres;
        p->puntos_tachados = puntos;
        p->setString("idioma", "es");
        p->setGanador(ganador);
        p->numGanados = numGanados >= 0 ? numGanados : static_cast<int>(Utilidades::stringToVectorInt(puntos, ',').size());
        return p;
    }

    void tocarTrampilla(int n) {
        PantallaPartida* e = escalera();
        ASSERT_NE(e, nullptr);
        tapNode(e->trampillas[n - 1]);
        advance(0.5);
    }
    std::string imagenTrampilla(int n) const { return escalera()->trampillas[n - 1]->getFrameName(); }
    std::string salaDelJuego() const { return cliente().state() == platform::rt::Joined ? cliente().joinedRoom().name() : ""; }
    // Set-up requests sent so far (the server sees them only once the test settles).
    std::size_t preguntasPedidas() const {
        std::size_t n = 0;
        for (const std::string& l : logLines())
            if (l.find("enviamos al servidor") != std::string::npos && l.find(kPreguntas) != std::string::npos) ++n;
        return n;
    }
    std::string guardada() const { return BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10); }
    bool automataPedido() const { return logged("empezamos partida auto"); }

    // The rival, as a new player, joins the room the game opened and sends event 1.
    void rivalEntraYSeUne(int id, const std::string& nombre) {
        Rival& r = elRival();
        r.cambiarIdentidad({id, nombre, ""});
        ASSERT_TRUE(r.unirseAleatoria("es"));
        advance(0.3);
        ASSERT_EQ(r.dispositivo().room().playerCount(), 2);
        r.unido();
        advance(0.3);
    }
};
