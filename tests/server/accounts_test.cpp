// Accounts: guests, names and passwords, Facebook and the player network, a new password
// by mail, and the account settings. Passwords and tokens are never kept or logged in
// clear; a refused change changes nothing.
#include <sys/stat.h>

#include <filesystem>

#include "gameserver/handlers.h"
#include "gameserver/messages.h"
#include "gameserver/outbox.h"
#include "gameserver/schema.h"
#include "server_fixture.h"

using namespace gameserver;
namespace fs = std::filesystem;

namespace {

class ServerAccounts : public ServerTest {
protected:
    Reply login(const std::string& name, const std::string& password) {
        return call("login", {{"nombre", name}, {"pass", password}, {"os", "android"}});
    }
    // The mails in the outbox, oldest first.
    std::vector<std::string> mails() const {
        // A directory is read in no particular order, so the paths are sorted; oldest first holds
        // as long as the file names sort by the time they were written. A folder that does not
        // exist yet gives an empty list, so this may be called before the first mail.
        std::vector<fs::path> files;
        const fs::path dir = fs::path(dataDir) / Outbox::FOLDER;
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(ScratchDir::read(f.string()));
        return out;
    }
    // Takes the ten characters after the marker, fewer if the mail ends sooner, and answers empty
    // when the marker is missing. Callers that need a real password check the size first.
    static std::string passwordIn(const std::string& mail) {
        const std::string marker = "Your new password is: ";
        const std::size_t at = mail.find(marker);
        return at == std::string::npos ? "" : mail.substr(at + marker.size(), 10);
    }
    // Counts the rows not marked as bots. If the query gives no number it answers -1, which cannot
    // be mistaken for an empty table.
    std::int64_t accounts() {
        return service->store().read(
            [](Db& db) { return db.queryInt("SELECT count(*) FROM usuarios WHERE bot = 0").value_or(-1); });
    }
};

TEST_F(ServerAccounts, AGuestGetsAnAccountANameAndATokenThatWorks) {
    Player a = guest();
    Player b = guest();
    // The bots' count is the floor for a guest's id, so a guest cannot be given one of the first
    // ids, as many as there are bots.
    EXPECT_GT(a.id, static_cast<std::int64_t>(schema::BOTS.size()));
    EXPECT_GT(b.id, a.id);
    EXPECT_EQ(a.name, "invitado" + std::to_string(a.id));
    EXPECT_EQ(a.token.size(), 64u);
    EXPECT_NE(a.token, b.token);
    // A token of the right length proves little, so it is used in a call made for its own account.
    EXPECT_TRUE(call("obtener_logros", {{"idUsuario", a.id}}, a.token).ok());
}

TEST_F(ServerAccounts, LogInAnswersByNameAndPassword) {
    Player ana = user("Ana", "clave de ana", "ana@example.org");
    Player g = guest();
    struct Case {
        std::string name, password;
        const char* mensaje;  // nullptr: accepted
    };
    // Names are trimmed and compared without regard to case, while passwords must match to the
    // letter: "clave de ana " with its trailing space is refused. A bot's name gets the same
    // answer as a name nobody has.
    const Case cases[] = {
        {"Ana", "clave de ana", nullptr},
        {"ANA", "clave de ana", nullptr},  // names are unique regardless of case
        {" Ana ", "clave de ana", nullptr},
        {"Ana", "clave de Ana", messages::WRONG_PASSWORD},
        {"Ana", "clave de ana ", messages::WRONG_PASSWORD},
        {"Nadie", "clave de ana", messages::NO_SUCH_USER},
        {"Ana", "", messages::EMPTY_FIELDS},
        {g.name, "x", messages::WRONG_PASSWORD},  // a guest has no password
        {schema::BOTS[0].nickname, "x", messages::NO_SUCH_USER},
    };
    for (const Case& c : cases) {
        Reply r = login(c.name, c.password);
        if (!c.mensaje) {
            ASSERT_TRUE(r.ok()) << c.name << ": " << r.body;
            EXPECT_EQ(r.integer("idUsuario"), ana.id);
            EXPECT_EQ(r.text("nombre"), "Ana");
            EXPECT_EQ(r.text("mail"), "ana@example.org");
            // The token just handed out must open a session by itself, not merely be present.
            EXPECT_TRUE(call("listar_amigos", {{"idUsuario", ana.id}}, r.text("token")).ok());
        } else {
            EXPECT_FALSE(r.ok()) << c.name << " / " << c.password;
            EXPECT_EQ(r.mensaje(), c.mensaje) << c.name << " / " << c.password;
            EXPECT_FALSE(r.has("token"));
        }
    }
}

TEST_F(ServerAccounts, ANewAccountIsRefusedForItsNameOrMailAndNothingIsMade) {
    user("Ana", "x", "ana@example.org");
    struct Case {
        const char* name;
        const char* mail;
        const char* mensaje;
    };
    const Case cases[] = {
        {"ab", "", messages::BAD_NAME},
        {"abcdefghijklmn", "", messages::BAD_NAME},  // 14 characters
        {"ana,luis", "", messages::BAD_NAME},         // the ladder keeps names in comma lists
        {"", "", messages::EMPTY_FIELDS},
        {"    ", "", messages::EMPTY_FIELDS},
        {"aNA", "", messages::NAME_TAKEN},
        {"Bea", "ANA@example.org", messages::MAIL_TAKEN},
    };
    const std::int64_t before = accounts();
    for (const Case& c : cases) {
        Reply r = call("crear_usuario_sin_correo", {{"nombre", c.name}, {"pass", "p"}, {"mail", c.mail}});
        EXPECT_EQ(r.mensaje(), c.mensaje) << "\"" << c.name << "\": " << r.body;
    }
    EXPECT_EQ(accounts(), before);
    // Thirteen characters, accents counted as one, and an empty mail are fine; the
    // shortest name is counted in bytes, as the game counts it.
    EXPECT_TRUE(call("crear_usuario_sin_correo", {{"nombre", "Ñandú Pérez 1"}, {"pass", "p"}, {"mail", ""}}).ok());
    EXPECT_TRUE(call("crear_usuario_sin_correo", {{"nombre", "ña"}, {"pass", "p"}, {"mail", ""}}).ok());
    EXPECT_TRUE(call("crear_usuario_sin_correo", {{"nombre", "Otro"}, {"pass", "p"}, {"mail", ""}}).ok());
}

TEST_F(ServerAccounts, ANewAccountSentAgainWithItsPasswordIsItsLogIn) {
    // The game sends a creation again when its answer was lost; the account it made is
    // the player's.
    Reply made = call("crear_usuario_sin_correo", {{"nombre", "Gala"}, {"pass", "clave de gala"}, {"mail", "g@e.org"}});
    ASSERT_TRUE(made.ok()) << made.body;
    Player g = guest();
    const std::int64_t before = accounts();
    struct Case {
        const char* what;
        std::string name, password, mail;
        const char* mensaje;  // nullptr: the log-in of Gala's account
    };
    const Case cases[] = {
        {"sent again", "Gala", "clave de gala", "g@e.org", nullptr},
        {"sent again with its spaces", " Gala ", "clave de gala", "g@e.org", nullptr},
        {"another mail", "gala", "clave de gala", "", nullptr},
        {"another password", "Gala", "otra clave", "g@e.org", messages::NAME_TAKEN},
        {"a guest's name", g.name, "x", "", messages::NAME_TAKEN},
        {"a bot's name", schema::BOTS[0].nickname, "x", "", messages::NAME_TAKEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = call("crear_usuario_sin_correo", {{"nombre", c.name}, {"pass", c.password}, {"mail", c.mail}});
        if (c.mensaje) {
            EXPECT_EQ(r.mensaje(), c.mensaje) << r.body;
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.body;
        EXPECT_EQ(r.integer("idUsuario"), made.integer("idUsuario"));
        EXPECT_EQ(r.text("nombre"), "Gala");
        EXPECT_EQ(r.text("mail"), "g@e.org") << "a log-in changes nothing of the account";
        EXPECT_TRUE(call("obtener_logros", {{"idUsuario", r.integer("idUsuario")}}, r.text("token")).ok());
    }
    EXPECT_EQ(accounts(), before) << "no second account";
}

TEST_F(ServerAccounts, PasswordsAndTokensAreKeptAndLoggedOnlyAsHashes) {
    // Unusual enough that finding it in the database or the log can only mean that it was written
    // there.
    const std::string password = "contrasena-unica-7431";
    Player p = user("Clara", password);
    // A second session gives a second token, and both are looked for in the database below.
    Reply again = login("Clara", password);
    ASSERT_TRUE(again.ok());
    const std::string bytes = databaseBytes();
    EXPECT_EQ(bytes.find(password), std::string::npos);
    EXPECT_EQ(bytes.find(p.token), std::string::npos);
    EXPECT_EQ(bytes.find(again.text("token")), std::string::npos);
    const std::string hash = service->store().read([&](Db& db) {
        return db.queryText("SELECT clave FROM usuarios WHERE id = ?", p.id).value_or("");
    });
    // The start of an encoded Argon2id hash, which names the algorithm before its parameters, salt
    // and digest.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    const std::string log = logText();
    EXPECT_EQ(log.find(password), std::string::npos);
    EXPECT_EQ(log.find(p.token), std::string::npos);
    // The data folder is this user's only.
    struct stat st {};
    ASSERT_EQ(::stat(dataDir.c_str(), &st), 0);
    // 077 covers the group's and the others' permissions: 0700 leaves 0, while 0750 would leave
    // 050.
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(::stat((dataDir + "/" + Store::FILE_NAME).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(ServerAccounts, AMailedPasswordWorksBesideTheOldOneUntilUsedOrExpired) {
    user("Dora", "vieja", "dora@example.org");
    // Name and mail must belong to the same account. Either one wrong gives the same answer, which
    // does not tell which of them exists, and no mail is written.
    EXPECT_EQ(call("recuperar_contrasena_con_correo", {{"nombre", "Dora"}, {"mail", "otra@example.org"}}).mensaje(),
              messages::NO_SUCH_MAIL);
    EXPECT_EQ(call("recuperar_contrasena_con_correo", {{"nombre", "Nadie"}, {"mail", "dora@example.org"}}).mensaje(),
              messages::NO_SUCH_MAIL);
    EXPECT_TRUE(mails().empty());

    // Case and outer spaces are forgiven here as well, but the mail must go to the address as
    // stored.
    ASSERT_TRUE(call("recuperar_contrasena_con_correo", {{"nombre", "dora"}, {"mail", " DORA@example.org "}}).ok());
    ASSERT_EQ(mails().size(), 1u);
    EXPECT_EQ(mails()[0].rfind("To: dora@example.org\n", 0), 0u);
    const std::string fresh = passwordIn(mails()[0]);
    ASSERT_EQ(fresh.size(), 10u);
    // A waiting mail holds a password in clear, so its file may give the group and others no
    // permission.
    for (const auto& e : fs::directory_iterator(fs::path(dataDir) / Outbox::FOLDER))
        EXPECT_EQ(static_cast<int>(e.status().permissions() & (fs::perms::group_all | fs::perms::others_all)), 0);

    // Both work; logging in with the mailed one makes it the password.
    EXPECT_TRUE(login("Dora", "vieja").ok());
    ASSERT_TRUE(call("recuperar_contrasena_con_correo", {{"nombre", "Dora"}, {"mail", "dora@example.org"}}).ok());
    // The request adds a mail beside the first, and the sorted list puts the newest at the end.
    const std::string second = passwordIn(mails().back());
    EXPECT_TRUE(login("Dora", second).ok());
    // Logging in with the mailed password has replaced the old one, so the old one stops working
    // at that moment and not at the expiry.
    EXPECT_EQ(login("Dora", "vieja").mensaje(), messages::WRONG_PASSWORD);
    // A second log in shows that the mailed password has become the account's own and is not good
    // for a single use.
    EXPECT_TRUE(login("Dora", second).ok());

    // A mailed password that is not used in time is gone; the password stays.
    ASSERT_TRUE(call("recuperar_contrasena_con_correo", {{"nombre", "Dora"}, {"mail", "dora@example.org"}}).ok());
    const std::string third = passwordIn(mails().back());
    // One second past the limit. The test's clock is moved, so nothing waits.
    clock->advance(gameserver::accounts::MAILED_PASSWORD_SECONDS + 1);
    EXPECT_EQ(login("Dora", third).mensaje(), messages::WRONG_PASSWORD);
    EXPECT_TRUE(login("Dora", second).ok());
}

TEST_F(ServerAccounts, ANameAndMailChangeNeedsThePasswordAndAFreeName) {
    Player eva = user("Eva", "clave", "eva@example.org");
    user("Flor", "x", "flor@example.org");
    // The current name is sent as "Eva" even after the change to Evita, and the later call still
    // succeeds: the id and the token find the account.
    auto change = [&](const char* name, const char* pass, const char* mail) {
        return call("modificar_nombreusuario_con_clave",
                    {{"idUsuario", eva.id}, {"nombre", "Eva"}, {"nombreNuevo", name}, {"pass", pass}, {"mail", mail}},
                    eva.token);
    };
    EXPECT_EQ(change("Evita", "mala", "eva@example.org").mensaje(), messages::WRONG_PASSWORD);
    EXPECT_EQ(change("flor", "clave", "eva@example.org").mensaje(), messages::NAME_TAKEN);
    EXPECT_EQ(change("Evita", "clave", "Flor@example.org").mensaje(), messages::MAIL_TAKEN);
    EXPECT_EQ(change("Ev", "clave", "eva@example.org").mensaje(), messages::BAD_NAME);
    // One attempt above had the right password and a free name but a taken mail; a change stored
    // in part would make this log in fail.
    EXPECT_TRUE(login("Eva", "clave").ok()) << "a refused change changed the account";

    Reply ok = change(" Evita ", "clave", " evita@example.org ");
    ASSERT_TRUE(ok.ok()) << ok.body;
    Reply r = login("Evita", "clave");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.text("mail"), "evita@example.org");
    // The old name must be released at once and answer as unknown, not stay as a second way in.
    EXPECT_EQ(login("Eva", "clave").mensaje(), messages::NO_SUCH_USER);
    // Changing only the mail keeps the name.
    EXPECT_TRUE(change("Evita", "clave", "eva2@example.org").ok());
}

TEST_F(ServerAccounts, AGuestBecomesAUserButNobodyElseSetsAPasswordThatWay) {
    Player g = guest();
    // Sends a new password and the guest mark but no current password, since a guest has none to
    // give.
    auto convert = [&](const Player& p, const char* name) {
        return call("modificar_nombreusuario_con_clave",
                    {{"idUsuario", p.id}, {"nombre", p.name}, {"nombreNuevo", name}, {"passNuevo", "nueva"},
                     {"invitado", 1}},
                    p.token);
    };
    ASSERT_TRUE(convert(g, "Gala").ok());
    Reply r = login("Gala", "nueva");
    ASSERT_TRUE(r.ok());
    // The same id shows that the guest's account was converted and not replaced by a new one.
    EXPECT_EQ(r.integer("idUsuario"), g.id);

    // Once a user (or any user), the guest form cannot replace the password.
    EXPECT_EQ(convert(g, "Gala").mensaje(), messages::WRONG_PASSWORD);
    Player h = user("Hugo", "suya");
    EXPECT_EQ(convert(h, "Hugo").mensaje(), messages::WRONG_PASSWORD);
    EXPECT_TRUE(login("Hugo", "suya").ok());
    EXPECT_EQ(login("Hugo", "nueva").mensaje(), messages::WRONG_PASSWORD);
}

TEST_F(ServerAccounts, APasswordChangeEndsTheOtherSessions) {
    Player ines = user("Ines", "primera");
    // A second session beside the one that user() opened. The test follows both through the
    // password change.
    const std::string other = login("Ines", "primera").text("token");
    auto change = [&](const std::string& token, const char* pass) {
        return call("modificar_clave_con_clave",
                    {{"idUsuario", ines.id}, {"nombre", "Ines"}, {"pass", pass}, {"passNuevo", "segunda"}}, token);
    };
    EXPECT_EQ(change(ines.token, "mala").mensaje(), messages::WRONG_PASSWORD);
    // The refused change must leave the other session open; ending sessions before the password is
    // checked would fail here.
    EXPECT_TRUE(call("listar_amigos", {{"idUsuario", ines.id}}, other).ok());

    ASSERT_TRUE(change(ines.token, "primera").ok());
    // The session that made the change goes on with its token, while the other is told that its
    // token is old.
    EXPECT_TRUE(call("listar_amigos", {{"idUsuario", ines.id}}, ines.token).ok());
    EXPECT_EQ(call("listar_amigos", {{"idUsuario", ines.id}}, other).mensaje(), messages::OLD_TOKEN);
    EXPECT_TRUE(login("Ines", "segunda").ok());
    EXPECT_EQ(login("Ines", "primera").mensaje(), messages::WRONG_PASSWORD);
}

TEST_F(ServerAccounts, FacebookLogInFindsOrMakesTheAccountOfItsId) {
    acceptUnverifiedFacebookIds();
    user("Juan Pérez", "x");
    auto fb = [&](const char* id, const char* name, const char* mail, const char* network) {
        std::vector<Field> f = {{"idFB", id}, {"nombre", name}, {"mail", mail}};
        if (network) f.push_back({"idFBBrenquidos", network});
        f.push_back({"os", "android"});
        return send(requestBody("login_fb", f));
    };
    Reply first = fb("fb-100", "Juan Pérez", "juan@example.org", "red-7");
    ASSERT_TRUE(first.ok()) << first.body;
    EXPECT_EQ(first.text("idFB"), "fb-100");
    EXPECT_EQ(first.text("nombre"), "Juan Pérez2");  // the name was taken
    Reply again = fb("fb-100", "Otro Nombre", "", nullptr);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.integer("idUsuario"), first.integer("idUsuario"));
    EXPECT_EQ(again.text("nombre"), "Juan Pérez2");
    EXPECT_NE(again.text("token"), first.text("token"));
    // A long name is cut to 13 characters; commas go.
    EXPECT_EQ(fb("fb-200", "María, de los Ángeles", "", nullptr).text("nombre"), "María  de los");
    EXPECT_EQ(fb("", "Nadie", "", nullptr).mensaje(), messages::EMPTY_FIELDS);

    // A friend picked from the Facebook list is found by that id.
    Player k = guest();
    Reply found = call("partida_nombrefb", {{"idUsuario", k.id}, {"idFB", "fb-100"}}, k.token);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.integer("idUsuario"), first.integer("idUsuario"));
    EXPECT_EQ(found.text("nombre"), "Juan Pérez2");
    EXPECT_EQ(call("partida_nombrefb", {{"idUsuario", k.id}, {"idFB", "fb-999"}}, k.token).mensaje(),
              messages::NO_SUCH_USER);

    // Linking a Facebook id from the game moves it to the account that claims it.
    Reply link = call("guardar_id_fb", {{"idFB", "fb-100"}, {"idUsuario", k.id}, {"nombre", "K"}, {"mail", ""}}, k.token);
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(link.text("idFB"), "fb-100");
    EXPECT_EQ(fb("fb-100", "Juan", "", nullptr).integer("idUsuario"), k.id);
}

TEST_F(ServerAccounts, ThePlayerNetworkListsTheOtherLinkedAccounts) {
    acceptUnverifiedFacebookIds();
    auto fb = [&](const char* id, const char* name, const char* network) {
        std::vector<Field> f = {{"idFB", id}, {"nombre", name}, {"mail", ""}};
        if (network) f.push_back({"idFBBrenquidos", network});
        Reply r = send(requestBody("login_fb", f));
        EXPECT_TRUE(r.ok()) << r.body;
        return Player{r.integer("idUsuario"), r.text("nombre"), r.text("token")};
    };
    Player a = fb("fb-1", "Alba", "red-1");
    Player b = fb("fb-2", "Bruno", "red-2");
    Player c = fb("fb-3", "Carla", nullptr);
    Player g = guest();
    auto network = [&](const Player& p) {
        Reply r = call("listar_amigos_gloptera", {{"idUsuario", p.id}}, p.token);
        EXPECT_TRUE(r.ok()) << r.body;
        std::vector<std::string> names;
        for (const auto& row : r.member("listaAmigosEncontrados")->GetArray()) names.push_back(row["nombre"].GetString());
        return names;
    };
    EXPECT_EQ(network(a), std::vector<std::string>{"Bruno"});
    EXPECT_EQ(network(b), std::vector<std::string>{"Alba"});
    EXPECT_TRUE(network(c).empty());
    EXPECT_TRUE(network(g).empty());
}

}  // namespace
