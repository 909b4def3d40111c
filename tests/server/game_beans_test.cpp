// The game's own beans against the server: requests built and serialised as the screens
// build them are understood, and the answers read through the game's getters give what
// the screens show. A key or a type that the two sides spell differently fails here.
#include <memory>

#include "gameserver/schema.h"
#include "gameserver/service.h"
#include "model/Amigo.h"
#include "model/Constantes.h"
#include "model/DatosRanking.h"
#include "model/Estadis.h"
#include "model/Logros.h"
#include "model/PartidaLive.h"
#include "model/Pregunta.h"
#include "model/Usuario.h"
#include "realtime/EventosPartida.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"
#include "support/game_test.h"
#include "support/http_settle.h"
#include "support/local_game_server.h"

namespace {

// Fills request beans, hands their serialised text to a GameService living in the test process,
// and reads the answer's body back into a second bean, whose getters the tests then check.
// enterAsGuest has to come first where a session is needed: it stores the account, and later beans
// are sent with that stored token though no test sets one on them. One test leaves this service
// aside and sends its requests over HTTP to a separate server process, through the game's own
// request functions.
class ServerGameBeans : public GameTest {
protected:
    // The base is set up first and the service last; a failed ASSERT here makes GoogleTest skip
    // the test body, so the tests can use `service` without checking it.
    void SetUp() override {
        GameTest::SetUp();
        gameserver::Config c;
        c.dataDir = data.path() + "datos";
        c.hashCost = gameserver::secrets::HashCost::Minimum;
        c.log = [](const std::string&) {};
        std::string error;
        service = gameserver::GameService::create(c, error);
        ASSERT_TRUE(service) << error;
    }
    void TearDown() override {
        // The service goes before the base is torn down and before `data`, whose folder it works
        // in, is destroyed.
        service.reset();
        GameTest::TearDown();
    }
    // Sends the bean's body and reads the answer into `answer`, as recibirDatos does.
    template <class Bean>
    void exchange(BaseBean& request, Bean& answer) {
        // Only the body is read and the HTTP status is ignored, so a refusal reaches the bean like
        // any other answer and shows in getCorrecto and getMensaje.
        gameserver::HttpAnswer a = service->handle(gameserver::Endpoint::Game, request.serialize());
        answer.deserialize(a.body.c_str());
    }
    // A guest entry as the entry screen makes it, stored as the screen stores it.
    int enterAsGuest() {
        // Each call replaces the stored account, so after two calls the requests go out as the
        // second guest. A failed entry is reported but does not stop the test, as ASSERT cannot be
        // used in a function that returns a value.
        Usuario pide;
        pide.setString("accion", Constantes::ACCION_ALTA_INVITADO);
        pide.setString("os", "android");
        Usuario r;
        exchange(pide, r);
        EXPECT_TRUE(r.getCorrecto()) << r.getMensaje();
        storeAccount(r.getIdUsuario(), r.getString("nombre"), r.getString("token"));
        return r.getIdUsuario();
    }

    ScratchDir data;
    std::unique_ptr<gameserver::GameService> service;
};

TEST_F(ServerGameBeans, StatisticsAchievementsAndRankingsReadThroughTheGamesGetters) {
    const int me = enterAsGuest();
    ASSERT_GT(me, 0);

    Estadis sube;
    sube.setString("accion", Constantes::ACCION_MANDAR_ESTADIS);
    sube.setIdUsuario(me);
    sube.setIdContrario(3);
    sube.setDuelosGanados(1);
    sube.setPuntos(5000);
    sube.setPreguntasAcertadas(6);
    Estadis subida;
    exchange(sube, subida);
    ASSERT_TRUE(subida.getCorrecto()) << subida.getMensaje();
    // One win and 5000 points pass the marks of 1 duel and 1000 points in a single upload. Each
    // name is followed by a comma, the last one too.
    EXPECT_STREQ(subida.getLogros(), "logro_1_duelo,logro_1000_puntos,");

    Estadis pide;
    pide.setString("accion", Constantes::ACCION_OBTENER_ESTADIS);
    pide.setIdUsuario(me);
    Estadis totales;
    exchange(pide, totales);
    EXPECT_EQ(totales.getDuelosGanados(), 1);
    EXPECT_EQ(totales.getPuntos(), 5000);
    EXPECT_EQ(totales.getPreguntasAcertadas(), 6);

    Logros logros;
    Usuario pideLogros;
    pideLogros.setString("accion", Constantes::ACCION_OBTENER_LOGROS);
    pideLogros.setIdUsuario(me);
    exchange(pideLogros, logros);
    EXPECT_TRUE(logros.getDuelosGanados1());
    EXPECT_FALSE(logros.getDuelosGanados10());
    EXPECT_TRUE(logros.getPuntosGanados1000());
    EXPECT_FALSE(logros.getPuntosGanados10000());

    DatosRanking ranking;
    DatosRanking pideRanking;
    pideRanking.setString("accion", Constantes::ACCION_OBTENER_ESTADIS_TOP_PUNTOS);
    pideRanking.setIdUsuario(me);
    exchange(pideRanking, ranking);
    ASSERT_TRUE(ranking.getCorrecto()) << ranking.getMensaje();
    ASSERT_EQ(ranking.countListaNombres(), 1);
    EXPECT_EQ(ranking.getListaNombres(0), BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO));
    // In the points ranking this list carries the points, not a number of games won.
    EXPECT_EQ(ranking.getListaNumPartidasGanadas(0), 5000);
    EXPECT_EQ(ranking.getPosicionUsuario(), 1);
    EXPECT_EQ(ranking.getTotalUsu(), 1);

    DatosRanking amigos;
    DatosRanking pideAmigos;
    pideAmigos.setString("accion", Constantes::ACCION_OBTENER_ESTADIS_AMIGOS_GAN_PER);
    pideAmigos.setIdUsuario(me);
    exchange(pideAmigos, amigos);
    // The guest has no friends yet, so the one row is the guest's own; the counts arrive as text
    // here.
    ASSERT_EQ(amigos.countListaNombres(), 1);
    EXPECT_EQ(amigos.getListaNumGanadas(0), "1");
    EXPECT_EQ(amigos.getListaNumPerdidas(0), "0");
}

TEST_F(ServerGameBeans, ABotDuelsQuestionsMakeARecordTheOtherDeviceWouldAccept) {
    const int me = enterAsGuest();
    const gameserver::schema::Bot bot = gameserver::schema::BOTS[2];
    Usuario pide;
    // The bot is the one who asks and the guest is the second player, while the stored token is
    // the guest's: the server has to accept a bot's id in a request sent with its opponent's
    // session.
    pide.setInt("idJugador2", me);
    pide.setIdUsuario(static_cast<int>(bot.id));
    pide.setNombre(bot.nickname);
    pide.setString("idioma", "es");
    pide.setString("accion", Constantes::ACCION_PREGUNTAS);
    pide.setInt("peticion", 0);
    pide.setVidas1(3);
    PartidaLive partida;
    exchange(pide, partida);
    ASSERT_TRUE(partida.getCorrecto()) << partida.getMensaje();
    EXPECT_GT(partida.getIdPartida(), 0);
    EXPECT_EQ(partida.getIdUsuario(), bot.id);
    EXPECT_STREQ(partida.getNombre(), bot.nickname);
    EXPECT_EQ(partida.getVidas1(), 3);
    ASSERT_EQ(partida.countPreguntas(), 10);
    for (int i = 0; i < partida.countPreguntas(); ++i) {
        // getPreguntas hands over a reference that must be released. After the null check the loop
        // has only EXPECTs, so release is reached even when a question fails.
        Pregunta* p = partida.getPreguntas(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::strlen(p->getRespuesta()), std::strlen(p->getRespuestaMedia()));
        EXPECT_LE(std::strlen(p->getRespuesta()), Pregunta::MAX_CASILLAS);
        std::string motivo;
        EXPECT_TRUE(p->jugable(&motivo)) << "the board plays every question of the bank: " << motivo;
        p->release();
    }
    // The record, set up as the room owner sets it up, passes the check the other device
    // makes of a start event.
    partida.setRonda(0);
    // Both values have to be set before serialize(), because the check works on the serialised
    // text with the private data taken out.
    partida.setMiTurno(1);
    std::string limpio, motivo;
    EXPECT_TRUE(EventosPartida::limpiarPartida(EventosPartida::sinDatosPrivados(partida.serialize()), limpio, motivo))
        << motivo;

    // The board's refill continues the match.
    Usuario mas;
    // Here the roles are turned round, with the guest asking and peticion 1 in place of 0; the
    // server must still find the match of this pair and return its id with ten more questions.
    mas.setIdUsuario(me);
    mas.setInt("idJugador2", static_cast<int>(bot.id));
    mas.setString("idioma", "es");
    mas.setInt("peticion", 1);
    mas.setString("accion", Constantes::ACCION_PREGUNTAS);
    PartidaLive nuevas;
    exchange(mas, nuevas);
    ASSERT_TRUE(nuevas.getCorrecto()) << nuevas.getMensaje();
    EXPECT_EQ(nuevas.getIdPartida(), partida.getIdPartida());
    EXPECT_EQ(nuevas.countPreguntas(), 10);
}

TEST_F(ServerGameBeans, FriendsSearchAndSwitchesReadThroughTheGamesGetters) {
    const int other = enterAsGuest();
    // Read between the two entries, because the second one overwrites the stored name.
    const std::string otherName = BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO);
    const int me = enterAsGuest();

    Usuario busca;
    busca.setNombre(otherName.c_str());
    busca.setIdUsuario(me);
    busca.setString("accion", Constantes::ACCION_BUSCAR_POSIBLES_AMIGOS);
    Usuario encontrados;
    exchange(busca, encontrados);
    ASSERT_EQ(encontrados.countListaUsuariosEncontrados(), 1) << encontrados.getMensaje();
    Amigo* found = encontrados.getListaUsuariosEncontrados(0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->idUsuario, other);
    found->release();

    Usuario nuevo;
    nuevo.setIdUsuario(me);
    nuevo.setInt("idNuevoAmigo", other);
    nuevo.setString("accion", Constantes::ACCION_NUEVO_AMIGO);
    Usuario hecho;
    exchange(nuevo, hecho);
    EXPECT_TRUE(hecho.getCorrecto()) << hecho.getMensaje();

    Usuario lista;
    lista.setIdUsuario(me);
    lista.setString("accion", Constantes::ACCION_LISTAR_AMIGOS);
    Usuario amigos;
    exchange(lista, amigos);
    ASSERT_EQ(amigos.countListaAmigosEncontrados(), 1);
    Amigo* a = amigos.getListaAmigosEncontrados(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->idUsuario, other);
    EXPECT_EQ(a->nombre, otherName);
    EXPECT_EQ(a->idFB, "");
    a->release();

    Usuario orden;
    orden.setString("accion", Constantes::ACCION_ORDEN_PUBLICIDAD);
    orden.setString("idioma", "es");
    Usuario switches;
    exchange(orden, switches);
    EXPECT_TRUE(switches.getAutomata());
    EXPECT_STREQ(switches.getString("ordenPublicidad"), "1,2");
    EXPECT_EQ(switches.getCountOtrosJuegos(), 0);
}

TEST_F(ServerGameBeans, TheGamesRequestCycleReachesTheServerProcessAndTakesItsToken) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    // From here the game's requests go to the separate process, so this has to precede the first
    // one.
    server.pointTheGame();
    Usuario pide;
    pide.setString("accion", Constantes::ACCION_ALTA_INVITADO);
    pide.setString("os", "android");
    int id = 0;
    std::string token;
    bool answered = false;
    // The callback writes to locals by reference, so its results are read only after settleHttp
    // has seen the request through.
    HacerPeticion::peticion(pide.serialize(), [&](eng::HttpClient*, eng::HttpResponse* response) {
        Usuario r;
        answered = Utilidades::recibirDatos(response, &r, false);
        id = r.getIdUsuario();
        token = r.getString("token");
    });
    ASSERT_TRUE(settleHttp(60));
    ASSERT_TRUE(answered) << server.log();
    EXPECT_GT(id, 0);
    storeAccount(id, "invitado", token.c_str());

    // The next request carries the stored token, also to the notice address.
    Usuario aviso;
    aviso.setIdUsuario(id);
    aviso.setInt("idJugador2", id);
    aviso.setString("accion", Constantes::ACCION_AVISO_GLOPTERA);
    bool noticed = false;
    HacerPeticion::peticionGloptera(aviso.serialize(), [&](eng::HttpClient*, eng::HttpResponse* response) {
        Usuario r;
        noticed = Utilidades::recibirDatos(response, &r, false);
    });
    ASSERT_TRUE(settleHttp(60));
    EXPECT_TRUE(noticed) << server.log();
}

TEST_F(ServerGameBeans, AnUnknownTokenReadsAsAnExpiredSession) {
    const int me = enterAsGuest();
    // The id stays valid and just the token is replaced, so the refusal can only be about the
    // token.
    storeAccount(me, "quien", "token-que-el-servidor-no-dio");
    Usuario lista;
    lista.setIdUsuario(me);
    lista.setString("accion", Constantes::ACCION_LISTAR_AMIGOS);
    Usuario r;
    exchange(lista, r);
    EXPECT_FALSE(r.getCorrecto());
    // Written out as text and not taken from the server's constants, so a changed wording there
    // fails here.
    EXPECT_STREQ(r.getMensaje(), "old_token");
}

}  // namespace
