// A whole friend duel from the challenge on the hub to the friend duel's end screen, the
// friend played by a Rival. The live board is a small stand-in on the match screen base:
// each of the friend's successful moves costs the player a life, and the last one decides
// the duel the way a board does (its presenter, then the base's upload and way on).
#include <string>
#include <vector>

#include "eng/engine.h"
#include "principal_fixture.h"

namespace {

class DueloPrueba : public PantallaJuegoBase {
public:
    static eng::Scene* createScene(PartidaLive* partida) {
        auto* t = new DueloPrueba();
        t->datosPartidaLive = partida;
        t->tiempoReal = true;
        ++creados;
        return Alertas::escenaCon(Alertas::crearPantalla(t));
    }
    bool init() override { return PantallaBase::init() && PantallaJuegoBase::init(); }
    void onSalir() override {}
    void gestionarMovimiento(bool acertado, bool) override {
        if (!acertado || abandonadoYo) return;
        datosPartidaLive->setVidas1(datosPartidaLive->getVidas1() - 1);
        if (datosPartidaLive->getVidas1() > 0) return;
        datosPartidaLive->setGanador(datosPartidaLive->getInt("idUsuario"));
        abandonadoYo = true;
        accionAlerta = NUEVO_CONTRARIO;
        mostrarAlertaPresentador("alerta_perdido.png", "", false, 2.0f);
    }
    void animacionFin() override { ++finales; }

    inline static int creados = 0;
    inline static int finales = 0;
};

}  // namespace

class DueloAmigoTest : public PrincipalTest {
protected:
    void SetUp() override {
        PrincipalTest::SetUp();
        DueloPrueba::creados = 0;
        DueloPrueba::finales = 0;
        Pantallas::sustituirTablero([](PartidaLive* p) { return DueloPrueba::createScene(p); });
    }
};

TEST_F(DueloAmigoTest, AChallengeIsPlayedFromTheInvitationToTheEndScreen) {
    bringRealtimeTo(platform::rt::JoinedLobby);
    abrirPrincipal();
    retar("rival", "es");
    advance(0.5);
    ASSERT_TRUE(principal->haylobby);

    // The friend finds the room meant for him and accepts.
    Rival& amigo = elRival();
    ASSERT_TRUE(amigo.unirsePorNombre("rival", "es"));
    advance(0.3);
    amigo.unido();
    advance(0.3);
    settleHttp();
    advance(0.5);
    ASSERT_EQ(amigo.oidos(Rival::EMPEZAR).size(), 1u) << "the friend got his copy of the duel";
    auto* tablero = showing<DueloPrueba>();
    ASSERT_NE(tablero, nullptr);
    EXPECT_EQ(tablero->datosPartidaLive->getMiTurno(), 1);
    EXPECT_EQ(tablero->datosPartidaLive->getVidas1(), 3);
    EXPECT_EQ(DueloPrueba::creados, 1);

    // The friend answers every rebound until the player has no lives left.
    for (int i = 0; i < 3; ++i) {
        amigo.movimiento(true);
        advance(0.3);
    }
    EXPECT_TRUE(tablero->abandonadoYo);
    advance(2.5);
    settleHttp();
    advance(0.5);
    EXPECT_GE(server->count(kEstadis), 1u) << "the duel's statistics went up";
    EXPECT_EQ(DueloPrueba::finales, 1) << "the friend duel's end screen";
    EXPECT_EQ(server->count("dame_pregunta"), 1u);
}
