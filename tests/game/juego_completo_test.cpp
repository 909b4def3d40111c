// The whole game against this machine's own game server, played as a player plays it:
// the first launch as a guest, ladder duels won against the bot and counted on the
// ladder, in the statistics and in the ranking, a duel lost, a log-out and a log-in that
// keep the player's figures, a password change, and a solo game to its end.
#include <rapidjson/document.h>

#include <set>
#include <string>
#include <vector>

#include "eng/label.h"
#include "eng/list_view.h"
#include "eng/sprite.h"
#include "juego_completo_fixture.h"
#include "match/PantallaJugarSolo.h"
#include "match/PantallaPartida.h"
#include "match/PantallaPrincipal.h"
#include "match/PantallaTableroSolo.h"
#include "model/Constantes.h"
#include "model/PartidaLive.h"
#include "screens/PantallaAjustesEstadisticas.h"
#include "screens/PantallaLogin.h"
#include "screens/PantallaMenuRanking.h"
#include "screens/PantallaRanking.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"
#include "support/http_settle.h"

namespace {

rapidjson::Document leer(const std::string& json) {
    rapidjson::Document d;
    d.Parse(json.c_str());
    return d;
}

}  // namespace

TEST_F(JuegoCompletoTest, AGuestOnAFirstLaunchReachesTheMainScreenWithAnAccountTheServerKnows) {
    ASSERT_NO_FATAL_FAILURE(primerArranque());
    EXPECT_LT(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 1) << "no account before the guest button";
    ASSERT_NO_FATAL_FAILURE(entrarComoInvitado());

    PantallaPrincipal* principal = showing<PantallaPrincipal>();
    ASSERT_NE(principal, nullptr);
    for (const char* boton : {"bt_jugar.png", "bt_jugar_amigos.png", "ico_ajustes_portada.png"})
        EXPECT_NE(findByImage(boton), nullptr) << boton;
    EXPECT_FALSE(popupShowing()) << popup().text();

    // The guest account is stored, and the server knows it by its session.
    const int id = BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO);
    EXPECT_GT(id, 17) << "not one of the bot's accounts";
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));
    EXPECT_FALSE(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO).empty());
    EXPECT_FALSE(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN).empty());
    rapidjson::Document totales = leer(preguntarAlServidor("obtener_estadis_totales"));
    ASSERT_TRUE(totales.IsObject());
    EXPECT_STREQ(totales["correcto"].GetString(), "true");
    EXPECT_EQ(totales["idUsuario"].GetInt64(), id);
    EXPECT_EQ(totales["duelosGanados"].GetInt64(), 0);
}

TEST_F(JuegoCompletoTest, LadderDuelsWonAgainstTheBotShowOnTheLadderInTheStatisticsAndInTheRanking) {
    ASSERT_NO_FATAL_FAILURE(primerArranque());
    ASSERT_NO_FATAL_FAILURE(entrarComoInvitado());
    const std::string nombre = BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO);

    // Two duels of one ladder, the second from the ladder itself: each beaten bot's marker
    // is crossed out with its name over it, a bot is never met twice, and the total shown
    // is the sum of the prizes.
    int respondidas = 0;
    std::string total;
    const int marcadores[] = {3, 8};
    for (int n = 1; n <= 2; ++n) {
        const int m = marcadores[n - 1];
        SCOPED_TRACE("duel " + std::to_string(n) + " at marker " + std::to_string(m));
        respondidas += ganarDueloContraElBot(m);
        ASSERT_FALSE(HasFatalFailure());
        PantallaPartida* escalera = showing<PantallaPartida>();
        ASSERT_NE(escalera, nullptr);
        const PartidaLive& ladder = *escalera->datosPartidaLive;
        EXPECT_EQ(ladder.numGanados, n);
        const std::vector<int> bots = Utilidades::stringToVectorInt(ladder.contrarios, ',');
        ASSERT_EQ(bots.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(std::set<int>(bots.begin(), bots.end()).size(), bots.size()) << "a bot is met once in a ladder";
        const std::vector<std::string> nombres = Utilidades::stringToVectorString(ladder.nombres, ',');
        ASSERT_EQ(nombres.size(), static_cast<std::size_t>(n));
        const eng::Sprite* marcador = escalera->trampillas[static_cast<std::size_t>(m - 1)];
        EXPECT_EQ(marcador->getFrameName(), "oponent_off.png");
        EXPECT_EQ(textoEn(marcador->getPositionX(), marcador->getPositionY() + 43), nombres.back());
        ASSERT_NE(escalera->lblPuntos, nullptr);
        const std::string antes = total;
        total = escalera->lblPuntos->getString();
        EXPECT_GT(std::stoi(total), antes.empty() ? 0 : std::stoi(antes)) << "a won duel draws a prize";
        EXPECT_NE(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10), "") << "the ladder is kept";
    }

    // The own statistics: two duels, both won; every answer the player typed; the prizes.
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("estadisticas"));
    ASSERT_NE(showing<PantallaAjustesEstadisticas>(), nullptr);
    ASSERT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(cifraDe("partidas_jugadas"), "2");
    EXPECT_EQ(cifraDe("duelos_ganados"), "2");
    EXPECT_EQ(porcentajeDe("duelos_ganados"), "100%");
    EXPECT_EQ(cifraDe("duelos_perdidos"), "0");
    EXPECT_EQ(cifraDe("paneles_resueltos"), std::to_string(respondidas));
    EXPECT_EQ(cifraDe("preguntas_falladas"), "0");
    EXPECT_EQ(cifraDe("puntos"), total);
    EXPECT_EQ(cifraDe("partidas_10"), "0");
    // The server holds the same totals.
    rapidjson::Document totales = leer(preguntarAlServidor("obtener_estadis_totales"));
    ASSERT_TRUE(totales.IsObject());
    EXPECT_EQ(totales["duelosGanados"].GetInt64(), 2);
    EXPECT_EQ(totales["preguntasAcertadas"].GetInt64(), respondidas);
    EXPECT_EQ(std::to_string(totales["puntos"].GetInt64()), total);

    // The duels-won ranking: the player first, and the only one (the bots are not ranked).
    ASSERT_NO_FATAL_FAILURE(irPorImagen("ico_volver.png"));
    ASSERT_NO_FATAL_FAILURE(irPorTexto("ranking"));
    ASSERT_NE(showing<PantallaMenuRanking>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(irPorTexto("top_duelos"));
    ASSERT_TRUE(settleHttp());
    ASSERT_NE(showing<PantallaRanking>(), nullptr);
    ASSERT_FALSE(popupShowing()) << popup().text();
    eng::ListView* lista = listOnScreen();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(rowTexts(lista), (std::vector<std::string>{"1  " + nombre + " 2"}));
    EXPECT_NE(findByText(texto("ranking_tu_posicion_es") + ":  1"), nullptr) << "the player's own place";
}

TEST_F(JuegoCompletoTest, ANamedPlayerWhoLogsOutAndBackInKeepsHisFigures) {
    ASSERT_NO_FATAL_FAILURE(primerArranque());
    ASSERT_NO_FATAL_FAILURE(entrarComoInvitado());
    const int invitado = BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO);

    // The guest takes a name and a password in his account settings.
    ASSERT_NO_FATAL_FAILURE(abrirAjustesDeUsuario());
    clearEditBox(texto("usuario"));
    typeInto(texto("usuario"), "Marcos");
    typeInto(texto("clave_nueva"), "clave-de-marcos");
    typeInto(texto("repetir_pass"), "clave-de-marcos");
    tocarAceptarBajo("repetir_pass");
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(alertaCerrada(), "") << "an accepted conversion says nothing";
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "Marcos");
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO));
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), invitado) << "the same account, now named";
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());

    // He wins a duel, and his statistics show it.
    const int respondidas = ganarDueloContraElBot();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());
    const char* const filas[] = {"partidas_jugadas",  "duelos_ganados", "duelos_perdidos", "paneles_resueltos",
                                 "preguntas_falladas", "puntos",         "partidas_10"};
    const auto cifras = [&] {
        std::vector<std::string> out;
        for (const char* f : filas) out.push_back(cifraDe(f));
        return out;
    };
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("estadisticas"));
    ASSERT_FALSE(popupShowing()) << popup().text();
    const std::vector<std::string> antes = cifras();
    EXPECT_EQ(antes[1], "1");
    EXPECT_EQ(antes[3], std::to_string(respondidas));

    // He logs out: the device keeps nothing of his account.
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());
    ASSERT_NO_FATAL_FAILURE(salirDeLaCuenta());
    EXPECT_LT(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 1);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10), "") << "nor his ladder";

    // He logs in again by name, and finds his figures as he left them.
    ASSERT_NO_FATAL_FAILURE(entrar("Marcos", "clave-de-marcos"));
    ASSERT_NE(showing<PantallaPrincipal>(), nullptr) << popup().text();
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), invitado);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "Marcos");
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("estadisticas"));
    ASSERT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(cifras(), antes);

    // Back in, his next duel adds to them.
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());
    const int otras = ganarDueloContraElBot(7);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("estadisticas"));
    EXPECT_EQ(cifraDe("duelos_ganados"), "2");
    EXPECT_EQ(cifraDe("paneles_resueltos"), std::to_string(respondidas + otras));
}

TEST_F(JuegoCompletoTest, AfterAPasswordChangeTheOldPasswordIsRefusedAndTheNewOneLetsThePlayerIn) {
    ASSERT_NO_FATAL_FAILURE(primerArranque());
    ASSERT_NO_FATAL_FAILURE(crearCuenta("Lucia", "primera-clave", "lucia@correo.es"));
    const int cuenta = BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO);
    ASSERT_GT(cuenta, 17);

    // A wrong current password changes nothing; the right one does.
    ASSERT_NO_FATAL_FAILURE(abrirAjustesDeUsuario());
    const auto cambiar = [&](const std::string& anterior, const std::string& nueva) {
        for (const char* caja : {"clave_anterior", "clave_nueva", "repetir_pass"}) clearEditBox(texto(caja));
        typeInto(texto("clave_anterior"), anterior);
        typeInto(texto("clave_nueva"), nueva);
        typeInto(texto("repetir_pass"), nueva);
        tocarAceptarBajo("repetir_pass");
        EXPECT_TRUE(settleResends());
        return alertaCerrada();
    };
    EXPECT_EQ(cambiar("no-es-la-clave", "segunda-clave"), texto("clave_incorrecta"));
    EXPECT_EQ(cambiar("primera-clave", "segunda-clave"), texto("CLAVE_CAMBIADA"));

    // The device that changed it plays on in the same session.
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("estadisticas"));
    EXPECT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(cifraDe("partidas_jugadas"), "0");
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());
    ASSERT_NO_FATAL_FAILURE(salirDeLaCuenta());

    // The old password is refused: an alert, and the player stays on the log-in screen
    // with no account stored.
    ASSERT_NO_FATAL_FAILURE(entrar("Lucia", "primera-clave"));
    EXPECT_NE(showing<PantallaLogin>(), nullptr);
    EXPECT_EQ(alertaCerrada(), texto("clave_incorrecta"));
    EXPECT_LT(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 1);

    // The new one lets her in, to her own account.
    ASSERT_NO_FATAL_FAILURE(iniciarSesion("Lucia", "segunda-clave"));
    ASSERT_NE(showing<PantallaPrincipal>(), nullptr) << popup().text();
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), cuenta);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO), "lucia@correo.es");
}

TEST_F(JuegoCompletoTest, ASoloGamePlayedToItsEndIsRecordedAsTheBestAndTheLastResult) {
    Constantes::SOY_AMAZON = true;  // the build that offers solo play
    ASSERT_NO_FATAL_FAILURE(primerArranque());
    ASSERT_NO_FATAL_FAILURE(entrarComoInvitado());
    const std::string nombre = BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO);

    // The solo entry screen: no game yet, so the best and the last result are 0.
    ASSERT_NO_FATAL_FAILURE(irPorImagen("bt_solo.png"));
    ASSERT_NE(showing<PantallaJugarSolo>(), nullptr);
    ASSERT_TRUE(settleHttp());
    advance(1.0);  // the figures come in, the play button pops up
    ASSERT_FALSE(popupShowing()) << popup().text();
    const auto resultados = [&] { return textoEn(240, 525) + " " + textoEn(240, 425); };
    EXPECT_EQ(resultados(), "0 0");

    // A game: two questions answered, then every question given up until no life is left.
    ASSERT_NO_FATAL_FAILURE(irPorImagen("new_game_ico.png"));
    ASSERT_TRUE(settleHttp());
    ASSERT_NO_FATAL_FAILURE(pasarPantalla());
    ASSERT_NE(showing<PantallaTableroSolo>(), nullptr) << popup().text();
    constexpr int kAciertos = 2;
    int aciertos = 0;
    int pases = 0;
    while (esperarTurnoPropio()) {
        if (aciertos < kAciertos) {
            tapKeys(letrasQueFaltan());
            ++aciertos;
        } else {
            tapPass();
            ++pases;
        }
    }
    EXPECT_EQ(aciertos, kAciertos);
    EXPECT_EQ(pases, 3) << "three lives, one a miss";

    // The end of the game, its record uploaded, and the way back to the solo entry screen.
    for (int i = 0; i < 100 && !showing<PantallaJugarSolo>(); ++i) {
        ASSERT_TRUE(settleHttp());
        advance(0.25);
    }
    ASSERT_NE(showing<PantallaJugarSolo>(), nullptr);
    ASSERT_TRUE(settleHttp());
    advance(1.0);
    ASSERT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(resultados(), "2 2");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO), "") << "nothing left to resume";
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), "") << "nothing left to report";

    // The server keeps it, and ranks the player by it.
    rapidjson::Document totales = leer(preguntarAlServidor("obtener_estadis_totales"));
    ASSERT_TRUE(totales.IsObject());
    EXPECT_EQ(totales["maxPreguntasAcertadasSolo"].GetInt64(), kAciertos);
    EXPECT_EQ(totales["ultimaPreguntasAcertadasSolo"].GetInt64(), kAciertos);
    EXPECT_EQ(totales["preguntasAcertadas"].GetInt64(), kAciertos);
    EXPECT_EQ(totales["preguntasFalladas"].GetInt64(), 3);
    ASSERT_NO_FATAL_FAILURE(volverAlPrincipal());
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("ranking"));
    ASSERT_NO_FATAL_FAILURE(irPorTexto("ranking_top_10_partidas_solo"));
    ASSERT_TRUE(settleHttp());
    ASSERT_NE(showing<PantallaRanking>(), nullptr);
    ASSERT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(rowTexts(listOnScreen()), (std::vector<std::string>{"1  " + nombre + " 2"}));
}

TEST_F(JuegoCompletoTest, ADuelLostToTheBotEndsTheLadderAndCountsAsLost) {
    ASSERT_NO_FATAL_FAILURE(primerArranque());
    ASSERT_NO_FATAL_FAILURE(entrarComoInvitado());

    const int pases = perderDueloContraElBot(5);
    ASSERT_FALSE(HasFatalFailure());
    PantallaPartida* escalera = showing<PantallaPartida>();
    ASSERT_NE(escalera, nullptr);
    EXPECT_EQ(escalera->trampillas[4]->getFrameName(), "oponent_on.png") << "the bot who won stays lit";
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10), "") << "a lost ladder is erased";

    // The elimination screen's exit, and the statistics: one duel, lost.
    ASSERT_NO_FATAL_FAILURE(irPorTexto("salir"));
    ASSERT_NO_FATAL_FAILURE(esperarPrincipal());
    ASSERT_NO_FATAL_FAILURE(abrirDesdeElMenu("estadisticas"));
    ASSERT_FALSE(popupShowing()) << popup().text();
    EXPECT_EQ(cifraDe("partidas_jugadas"), "1");
    EXPECT_EQ(cifraDe("duelos_ganados"), "0");
    EXPECT_EQ(cifraDe("duelos_perdidos"), "1");
    EXPECT_EQ(porcentajeDe("duelos_perdidos"), "100%");
    EXPECT_EQ(cifraDe("paneles_resueltos"), "0");
    EXPECT_EQ(cifraDe("preguntas_falladas"), std::to_string(pases));
    EXPECT_EQ(cifraDe("puntos"), "0");
    rapidjson::Document totales = leer(preguntarAlServidor("obtener_estadis_totales"));
    ASSERT_TRUE(totales.IsObject());
    EXPECT_EQ(totales["duelosPerdidos"].GetInt64(), 1);
    EXPECT_EQ(totales["preguntasFalladas"].GetInt64(), pases);
}
