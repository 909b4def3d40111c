// Sessions: every request that needs one is refused with "old_token" without a valid
// token of its own user; an idle session ends; an old one is renewed through "newToken"
// with a grace period for the requests already on their way.
#include "gameserver/messages.h"
#include "gameserver/request.h"
#include "gameserver/sessions.h"
#include "server_fixture.h"

using namespace gameserver;

namespace {

class ServerSessions : public ServerTest {};

TEST_F(ServerSessions, EveryActionThatNeedsASessionRefusesWithoutOneOfItsOwnUser) {
    Player ana = guest();
    Player bea = guest();
    int checked = 0;
    for (const ActionSpec& a : actionTable()) {
        if (!a.needsSession) continue;
        ++checked;
        const std::vector<Field> fields = gameFields(a.name, ana.id, bea.id);
        struct Case {
            const char* what;
            std::string token;
        };
        const Case cases[] = {{"no token", ""},
                              {"a made-up token", std::string(64, 'a')},
                              {"a token cut short", ana.token.substr(0, 63)}};
        for (const Case& c : cases) {
            Reply r = send(requestBody(a.name, fields, c.token), a.endpoint);
            EXPECT_EQ(r.mensaje(), messages::OLD_TOKEN) << a.name << " with " << c.what << ": " << r.body;
        }
        // Another player's valid token does not act for this one (the statistics of
        // anyone may be read, and a question request names both players).
        if (a.ownUserKey) {
            Reply r = send(requestBody(a.name, fields, bea.token), a.endpoint);
            EXPECT_EQ(r.mensaje(), messages::OLD_TOKEN) << a.name << " with another player's token: " << r.body;
        }
    }
    EXPECT_GT(checked, 20);
    // The refusals wrote nothing: no friend, no statistics, no match.
    EXPECT_EQ(service->store().read([](Db& db) {
        return *db.queryInt("SELECT (SELECT count(*) FROM amigos) + (SELECT count(*) FROM partidas) + "
                            "(SELECT sum(puntos) FROM estadisticas) + (SELECT count(*) FROM avisos)");
    }),
              0);
}

TEST_F(ServerSessions, ActionsWithoutASessionNeedNoToken) {
    for (const char* a : {"crear_invitado", "orden_publicidad"}) {
        Reply r = call(a, gameFields(a, 0, 0), "");
        EXPECT_TRUE(r.ok()) << a << ": " << r.body;
    }
}

TEST_F(ServerSessions, IdlenessEndsASessionAndUseKeepsItAlive) {
    Player idle = guest();
    Player busy = guest();
    auto use = [&](const Player& p) { return call("obtener_logros", {{"idUsuario", p.id}}, p.token); };
    clock->advance(6 * 24 * 3600);
    ASSERT_TRUE(use(busy).ok());
    clock->advance(sessions::IDLE_SECONDS - 6 * 24 * 3600 + 1);
    EXPECT_EQ(use(idle).mensaje(), messages::OLD_TOKEN);
    Reply r = use(busy);  // used six days in: idle for less than the limit
    EXPECT_TRUE(r.ok()) << r.body;
    EXPECT_TRUE(r.has("newToken"));
    EXPECT_EQ(use(idle).mensaje(), messages::OLD_TOKEN) << "an ended session came back";
}

TEST_F(ServerSessions, AnOldSessionIsRenewedAndTheOldTokenLastsItsGrace) {
    Player p = guest();
    auto use = [&](const std::string& token) { return call("listar_amigos", {{"idUsuario", p.id}}, token); };
    clock->advance(sessions::RENEW_SECONDS - 1);
    Reply early = use(p.token);
    ASSERT_TRUE(early.ok());
    EXPECT_FALSE(early.has("newToken"));

    clock->advance(2);
    Reply renewed = use(p.token);
    ASSERT_TRUE(renewed.ok());
    const std::string fresh = renewed.text("newToken");
    ASSERT_EQ(fresh.size(), 64u);
    EXPECT_NE(fresh, p.token);

    // The old token still works for a while, without renewing again.
    clock->advance(sessions::GRACE_SECONDS);
    Reply grace = use(p.token);
    EXPECT_TRUE(grace.ok());
    EXPECT_FALSE(grace.has("newToken"));
    clock->advance(1);
    EXPECT_EQ(use(p.token).mensaje(), messages::OLD_TOKEN);
    EXPECT_TRUE(use(fresh).ok());
}

TEST_F(ServerSessions, ARenewalReachesTheGameAlsoWhenTheRequestIsRefused) {
    Player p = guest();
    clock->advance(sessions::RENEW_SECONDS + 1);
    // Adding oneself as a friend is refused, but the session was renewed on the way.
    Reply r = call("nuevo_amigo", {{"idUsuario", p.id}, {"idNuevoAmigo", p.id}}, p.token);
    EXPECT_FALSE(r.ok());
    ASSERT_TRUE(r.has("newToken")) << r.body;
    EXPECT_TRUE(call("listar_amigos", {{"idUsuario", p.id}}, r.text("newToken")).ok());
}

TEST_F(ServerSessions, SessionsOutliveARestartOfTheServer) {
    Player p = guest();
    restart();
    EXPECT_TRUE(call("listar_amigos", {{"idUsuario", p.id}}, p.token).ok());
    clock->advance(sessions::IDLE_SECONDS + 1);
    restart();  // expired sessions are purged at start
    EXPECT_EQ(service->store().read([](Db& db) { return *db.queryInt("SELECT count(*) FROM sesiones"); }), 0);
}

}  // namespace
