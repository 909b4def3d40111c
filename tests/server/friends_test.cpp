// Friends, the user search and the notices to other players.
#include "gameserver/messages.h"
#include "gameserver/schema.h"
#include "server_fixture.h"

using namespace gameserver;

namespace {

// Drives the friend, search and notice actions through the fixture's call() and compares the
// answers with what was set up. The helpers cut an answer down to the player names in the order
// the server gave them, so the comparisons check order as well as content. A notice is not listed
// in the sender's answer, so its effect is counted in the store itself. The last test restarts the
// service with another configuration, and its second answer must come from the new one.
class ServerFriends : public ServerTest {
protected:
    std::vector<std::string> friendsOf(const Player& p) {
        Reply r = call("listar_amigos", {{"idUsuario", p.id}}, p.token);
        EXPECT_TRUE(r.ok()) << r.body;
        std::vector<std::string> names;
        for (const auto& row : r.member("listaAmigosEncontrados")->GetArray()) {
            EXPECT_TRUE(row["idUsuario"].IsInt64());
            EXPECT_TRUE(row["idFB"].IsString());
            names.push_back(row["nombre"].GetString());
        }
        return names;
    }
    Reply add(const Player& p, std::int64_t other) {
        return call("nuevo_amigo", {{"idUsuario", p.id}, {"idNuevoAmigo", other}}, p.token);
    }
    // A refused search carries no list, which gives an empty vector here; the reason is in
    // `mensaje`, filled before the rows are looked at. Success is not checked because refusals are
    // among the expected results.
    std::vector<std::string> search(const Player& p, const std::string& text, std::string* mensaje = nullptr) {
        Reply r = call("buscar_posibles_amigos", {{"nombre", text}, {"idUsuario", p.id}}, p.token);
        if (mensaje) *mensaje = r.mensaje();
        std::vector<std::string> names;
        if (const rapidjson::Value* rows = r.member("listaUsuariosEncontrados"))
            for (const auto& row : rows->GetArray()) names.push_back(row["nombre"].GetString());
        return names;
    }
    // Counts the rows of one kind for all players together, so a notice stored for anybody changes
    // the number.
    std::int64_t notices(const char* kind) {
        return service->store().read(
            [&](Db& db) { return *db.queryInt("SELECT count(*) FROM avisos WHERE tipo = ?", kind); });
    }
};

TEST_F(ServerFriends, AFriendIsAddedOnceListedByNameAndRemoved) {
    Player me = user("Yoli", "x");
    Player zoe = user("Zoe", "x");
    Player ana = user("Ana", "x");
    // Zoe is created and added before Ana, so the list below comes out as Ana, Zoe by sorting on
    // the name and not by age.
    ASSERT_TRUE(add(me, zoe.id).ok());
    ASSERT_TRUE(add(me, ana.id).ok());
    EXPECT_EQ(friendsOf(me), (std::vector<std::string>{"Ana", "Zoe"}));
    EXPECT_TRUE(friendsOf(zoe).empty()) << "a friends list is its player's own";

    struct Case {
        const char* what;
        std::int64_t other;
        const char* mensaje;
    };
    // A bot's id belongs to a real entry of schema::BOTS, yet it is answered like the unknown
    // 999999.
    const Case refused[] = {{"twice", zoe.id, messages::ALREADY_FRIEND},
                            {"oneself", me.id, messages::NO_SUCH_USER},
                            {"nobody", 999999, messages::NO_SUCH_USER},
                            {"a bot", schema::BOTS[0].id, messages::NO_SUCH_USER}};
    for (const Case& c : refused) EXPECT_EQ(add(me, c.other).mensaje(), c.mensaje) << c.what;
    EXPECT_EQ(friendsOf(me).size(), 2u);

    ASSERT_TRUE(call("eliminar_amigo", {{"idUsuario", me.id}, {"idJugador2", zoe.id}}, me.token).ok());
    // Removing a friend who is already gone succeeds too, so a repeated request is not an error.
    ASSERT_TRUE(call("eliminar_amigo", {{"idUsuario", me.id}, {"idJugador2", zoe.id}}, me.token).ok());
    EXPECT_EQ(friendsOf(me), std::vector<std::string>{"Ana"});
}

TEST_F(ServerFriends, TheSearchMatchesAnywhereInTheNameAndTakesWildcardsLiterally) {
    Player me = user("Buscador", "x");
    for (const char* n : {"Mariana", "ana", "Juana_1", "100%real", "Anabel"}) user(n, "x");
    struct Case {
        const char* text;
        std::vector<std::string> found;  // empty: refused as nobody found
    };
    // As wildcards, %%% would match every name and ___ every name of three or more characters;
    // taken literally, neither occurs in these names. The expected order ignores case: by plain
    // byte values Anabel would come before ana.
    const Case cases[] = {
        {"ana", {"ana", "Anabel", "Juana_1", "Mariana"}},
        {"  ANA ", {"ana", "Anabel", "Juana_1", "Mariana"}},
        {"a_1", {"Juana_1"}},
        {"0%r", {"100%real"}},
        {"%%%", {}},
        {"___", {}},
        {"buscador", {}},  // not oneself
        {"Chispa", {}},    // nor a bot
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        std::string mensaje;
        EXPECT_EQ(search(me, c.text, &mensaje), c.found) << "\"" << c.text << "\"";
        if (c.found.empty()) {
            EXPECT_EQ(mensaje, messages::NO_SUCH_USER) << c.text;
        }
    }
    std::string mensaje;
    // Three characters as typed but two once trimmed: too short to search, and refused with
    // another message although Anabel contains ab.
    search(me, "ab ", &mensaje);
    EXPECT_EQ(mensaje, messages::EMPTY_FIELDS);
}

TEST_F(ServerFriends, NoticesReachOnlyPlayersThatExist) {
    Player me = guest();
    Player other = guest();
    EXPECT_TRUE(call("aviso_partida_tiempo_real",
                     {{"idUsuario", me.id}, {"nombre", me.name}, {"idJugador2", other.id}, {"idioma", "es"}}, me.token)
                    .ok());
    EXPECT_EQ(call("aviso_partida_tiempo_real",
                   {{"idUsuario", me.id}, {"nombre", me.name}, {"idJugador2", 999999}, {"idioma", "es"}}, me.token)
                  .mensaje(),
              messages::NO_SUCH_USER);
    EXPECT_EQ(call("aviso_partida_tiempo_real",
                   {{"idUsuario", me.id}, {"nombre", me.name}, {"idJugador2", other.id}, {"idioma", "xx"}}, me.token)
                  .mensaje(),
              messages::UNKNOWN_REQUEST);
    // Three calls, one row: the unknown player and the unknown language were refused without
    // storing a notice.
    EXPECT_EQ(notices("duelo"), 1);

    // The player-network notice comes to its own address.
    EXPECT_TRUE(call("avisar_gloptera_ahora", {{"idUsuario", me.id}, {"idJugador2", other.id}}, me.token,
                     Endpoint::Notice)
                    .ok());
    EXPECT_EQ(notices("red"), 1);
}

TEST_F(ServerFriends, TheSwitchesAllowTheBotAndGiveTheAdvertisingOrder) {
    Reply r = call("orden_publicidad", {{"idioma", "es"}});
    ASSERT_TRUE(r.ok()) << r.body;
    EXPECT_EQ(r.text("ordenPublicidad"), "1,2");
    // Must stop here if the type is wrong, since RapidJSON's GetBool requires a boolean.
    ASSERT_TRUE(r.member("automata")->IsBool());
    EXPECT_TRUE(r.member("automata")->GetBool());
    EXPECT_TRUE(r.member("otrosJuegos")->IsArray());

    Config c;
    c.botAllowed = false;
    c.adOrder = "2,1";
    restart(c);
    r = call("orden_publicidad", {{"idioma", "de"}});
    EXPECT_EQ(r.text("ordenPublicidad"), "2,1");
    EXPECT_FALSE(r.member("automata")->GetBool());
}

}  // namespace
