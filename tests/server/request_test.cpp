// The server's one way in: what the game sends is understood, and anything else is
// refused with a clear message before any handler runs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gameserver/messages.h"
#include "gameserver/request.h"
#include "model/Constantes.h"
#include "server_fixture.h"

using namespace gameserver;

namespace {

// One request body that must be turned away, with the HTTP status, the text key for the player and
// a piece of the reason for the log. The name also becomes part of the test's name, so two names
// must still differ once their spaces and signs are turned into '_'.
struct RefusalCase {
    const char* name;
    std::string body;
    Endpoint endpoint;
    int status;
    const char* mensaje;
    const char* reason;  // a piece of the logged reason
};
// GoogleTest finds this function through the type's own namespace, so it has to stay beside
// RefusalCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The members are pasted in as raw JSON, so a case can send a wrong type, an escape or a broken
// byte that a JSON writer would not produce. The comma is added only when there are members,
// because "{,"  would be refused as bad JSON before the rule under test was reached.
std::string game(const std::string& accion, const std::string& members) {
    return "{" + members + (members.empty() ? "" : ",") + "\"accion\":\"" + accion +
           "\",\"version\":\"1\",\"deviceID\":\"d\",\"token\":\"t\"}";
}

// Builds n numbered keys and then the two that a request needs, so 80 gives 82 members. The keys
// all differ, which keeps the rule against a key given twice from answering first.
std::string manyMembers(int n) {
    std::string m;
    for (int i = 0; i < n; ++i) m += "\"k" + std::to_string(i) + "\":1,";
    return "{" + m + "\"accion\":\"crear_invitado\",\"version\":\"1\"}";
}

const RefusalCase REFUSALS[] = {
    {"empty", "", Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "not JSON"},
    {"not JSON", "accion=login&pass=x", Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "not JSON"},
    {"array", "[{\"accion\":\"crear_invitado\",\"version\":\"1\"}]", Endpoint::Game, 400, messages::UNKNOWN_REQUEST,
     "not a JSON object"},
    {"text", "\"crear_invitado\"", Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "not a JSON object"},
    {"trailing bytes", game("crear_invitado", "") + " {}", Endpoint::Game, 400, messages::UNKNOWN_REQUEST,
     "not JSON"},
    {"broken UTF-8", game("login", "\"nombre\":\"an\xff\",\"pass\":\"x\""), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "not JSON"},
    {"nested too deep", game("crear_invitado", "\"os\":[[[[[[1]]]]]]"), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "nested"},
    {"a key twice", "{\"accion\":\"login\",\"accion\":\"crear_invitado\",\"version\":\"1\"}", Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "twice"},
    {"too many members", manyMembers(80), Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "too many"},
    {"no action", "{\"version\":\"1\",\"os\":\"android\"}", Endpoint::Game, 400, messages::UNKNOWN_REQUEST,
     "accion"},
    {"action not a text", "{\"accion\":7,\"version\":\"1\"}", Endpoint::Game, 400, messages::UNKNOWN_REQUEST,
     "accion"},
    {"no version", "{\"accion\":\"crear_invitado\"}", Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "version"},
    {"another version", "{\"accion\":\"crear_invitado\",\"version\":\"0\"}", Endpoint::Game, 200,
     messages::OLD_VERSION, "version"},
    {"unknown action", game("borrar_todo", ""), Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "unknown action"},
    {"declared action no screen sends", game("datos_principal", "\"idUsuario\":1"), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "unknown action"},
    {"notice action at the game address", game("avisar_gloptera_ahora", "\"idUsuario\":1,\"idJugador2\":2"),
     Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "unknown action"},
    {"game action at the notice address", game("listar_amigos", "\"idUsuario\":1"), Endpoint::Notice, 400,
     messages::UNKNOWN_REQUEST, "unknown action"},
    {"missing key", game("login", "\"nombre\":\"ana\""), Endpoint::Game, 400, messages::UNKNOWN_REQUEST,
     "needs \"pass\""},
    {"integer as a text", game("listar_amigos", "\"idUsuario\":\"7\""), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "must be an integer"},
    {"integer as a fraction", game("listar_amigos", "\"idUsuario\":7.5"), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "must be an integer"},
    {"integer as a boolean", game("listar_amigos", "\"idUsuario\":true"), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "must be an integer"},
    {"integer past 64 bits", game("listar_amigos", "\"idUsuario\":18446744073709551615"), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "must be an integer"},
    {"text as an integer", game("login", "\"nombre\":5,\"pass\":\"x\""), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "must be a text"},
    {"text as an object", game("login", "\"nombre\":{\"a\":1},\"pass\":\"x\""), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "must be a text"},
    {"user id 0", game("listar_amigos", "\"idUsuario\":0"), Endpoint::Game, 400, messages::UNKNOWN_REQUEST,
     "out of range"},
    {"negative user id", game("listar_amigos", "\"idUsuario\":-3"), Endpoint::Game, 400, messages::UNKNOWN_REQUEST,
     "out of range"},
    {"user id past an int", game("listar_amigos", "\"idUsuario\":2147483648"), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "out of range"},
    {"negative batch",
     game("dame_pregunta_solo", "\"idUsuario\":1,\"idioma\":\"es\",\"peticion\":-1"), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "out of range"},
    {"four lives", game("dame_pregunta_solo", "\"idUsuario\":1,\"vidas1\":4,\"idioma\":\"es\",\"peticion\":0"),
     Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "out of range"},
    {"negative counter", game("mandar_estaditicas", "\"idUsuario\":1,\"puntos\":-500"), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "out of range"},
    {"counter past one upload", game("mandar_estaditicas", "\"idUsuario\":1,\"duelosGanados\":100001"),
     Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "out of range"},
    {"text too long", game("login", "\"nombre\":\"" + std::string(300, 'a') + "\",\"pass\":\"x\""), Endpoint::Game,
     400, messages::UNKNOWN_REQUEST, "longer than"},
    {"control character", game("login", "\"nombre\":\"an\\u0001a\",\"pass\":\"x\""), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "control character"},
    {"NUL inside a text", game("login", "\"nombre\":\"ana\\u0000admin\",\"pass\":\"x\""), Endpoint::Game, 400,
     messages::UNKNOWN_REQUEST, "control character"},
    {"token not a text", "{\"accion\":\"listar_amigos\",\"version\":\"1\",\"idUsuario\":1,\"token\":5}",
     Endpoint::Game, 400, messages::UNKNOWN_REQUEST, "token"},
    {"body over the limit", game("login", "\"nombre\":\"ana\",\"pass\":\"" + std::string(limits::MAX_BODY, 'x') + "\""),
     Endpoint::Game, 413, messages::UNKNOWN_REQUEST, "larger than"},
};

// Carries no state of its own. It exists so that the one test below runs once for each entry of
// REFUSALS, each run under its own name.
class ServerRequestRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The refusal is read only after ok() is known to be false. Status and message must match exactly,
// because the game receives them, while the reason only has to contain the given piece, so the
// rest of the log wording can change freely.
TEST_P(ServerRequestRefusal, IsRefusedWithItsMessageAndReason) {
    const RefusalCase& c = GetParam();
    Parsed p = parseRequest(c.body, c.endpoint);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.refusal.status, c.status);
    EXPECT_EQ(p.refusal.mensaje, c.mensaje);
    EXPECT_NE(p.refusal.reason.find(c.reason), std::string::npos) << p.refusal.reason;
}

INSTANTIATE_TEST_SUITE_P(Bodies, ServerRequestRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto& tp) {
                             // GoogleTest allows only letters, digits and '_' in these names, so
                             // every other character is replaced: "user id 0" becomes "user_id_0".
                             // Two cases that end up with the same name would be rejected when the
                             // tests are registered.
                             std::string n;
                             for (char ch : std::string(tp.param.name)) n += std::isalnum(ch) ? ch : '_';
                             return n;
                         });

// Walks the server's table and sends each action with the sample from gameFields. The ids 21 and
// 22 differ so that a mix-up of the player and the other one shows as a wrong value.
TEST(ServerRequestTable, EveryActionTheGameSendsIsReadFromTheGamesOwnKeys) {
    for (const ActionSpec& a : actionTable()) {
        const std::vector<Field> fields = gameFields(a.name, 21, 22);
        // gameFields gives an empty list for an action it does not know. A new entry in the table
        // therefore stops the test here until a sample of its keys is added there.
        ASSERT_FALSE(fields.empty()) << a.name << " has no sample of the game's keys";
        Parsed p = parseRequest(requestBody(a.name, fields, "tok"), a.endpoint);
        ASSERT_TRUE(p.ok()) << a.name << ": " << p.refusal.reason;
        EXPECT_EQ(p.request->token(), "tok");
        EXPECT_EQ(p.request->deviceId(), "dispositivo-de-prueba");
        for (const Field& f : fields) {
            // Presence is asserted before the value is read, because integer() throws Refused for
            // an absent key and the failure would then not say which key was dropped.
            ASSERT_TRUE(p.request->has(f.key)) << a.name << " dropped " << f.key;
            // A field holds either a 64-bit integer or a text. get_if gives null for a text, and
            // that decides which of the request's two readers is compared with the value sent.
            if (const auto* i = std::get_if<std::int64_t>(&f.value)) {
                EXPECT_EQ(p.request->integer(f.key), *i) << a.name << " " << f.key;
            } else {
                EXPECT_EQ(p.request->text(f.key), std::get<std::string>(f.value)) << a.name << " " << f.key;
            }
        }
    }
}

// The expected names come from the game's constants and not from copies, so a constant changed in
// the game without the server fails here.
TEST(ServerRequestTable, CoversTheActionsTheGameSendsAndNoOther) {
    // The actions the game's screens send, by the game's own constants.
    const std::set<std::string> sent = {
        Constantes::ACCION_LOGIN, Constantes::ACCION_LOGINFB, Constantes::ACCION_ALTA_INVITADO,
        Constantes::ACCION_ALTA_USUARIO_SIN_CORREO, Constantes::ACCION_RECUPERAR_CONTRASENA_CORREO,
        Constantes::ACCION_MODIFICAR_NOMBREUSUARIO, Constantes::ACCION_MODIFICAR_CLAVE,
        Constantes::ACCION_GUARDAR_ID_FB, Constantes::ACCION_OBTENER_ESTADIS, Constantes::ACCION_OBTENER_LOGROS,
        Constantes::ACCION_OBTENER_ESTADIS_TOP_DUELOS, Constantes::ACCION_OBTENER_ESTADIS_TOP_GANADAS,
        Constantes::ACCION_OBTENER_ESTADIS_TOP_PANELES, Constantes::ACCION_OBTENER_ESTADIS_TOP_PORCENTAJE,
        Constantes::ACCION_OBTENER_ESTADIS_TOP_PUNTOS, Constantes::ACCION_OBTENER_ESTADIS_TOP_SOLO,
        Constantes::ACCION_OBTENER_ESTADIS_AMIGOS_GAN_PER, Constantes::ACCION_LISTAR_AMIGOS,
        Constantes::ACCION_LISTAR_AMIGOS_BRENQUIDOS, Constantes::ACCION_BUSCAR_POSIBLES_AMIGOS,
        Constantes::ACCION_NUEVO_AMIGO, Constantes::ACCION_ELIMINAR_AMIGO, Constantes::ACCION_NOTIFICACION_TR,
        Constantes::ACCION_PARTIDA_NOMBREFB, Constantes::ACCION_AVISO_GLOPTERA, Constantes::ACCION_PREGUNTAS,
        Constantes::ACCION_PREGUNTAS_SOLO, Constantes::ACCION_MANDAR_ESTADIS, Constantes::ACCION_ORDEN_PUBLICIDAD};
    std::set<std::string> served;
    for (const ActionSpec& a : actionTable()) {
        served.insert(a.name);
        // Just one action is expected at the notice address and all the rest at the game address.
        // The name is made a std::string so that == compares the characters and not two pointers.
        const Endpoint expected =
            std::string(a.name) == Constantes::ACCION_AVISO_GLOPTERA ? Endpoint::Notice : Endpoint::Game;
        EXPECT_EQ(a.endpoint, expected) << a.name;
    }
    // Equality of the sets works both ways: an action the game sends but the server lacks fails,
    // and so does one the server offers but the game does not send.
    EXPECT_EQ(served, sent);

    // Declared by the game, sent by none of its screens: unknown here.
    for (const char* unsent :
         {Constantes::ACCION_NUEVO_ENEMIGO, Constantes::ACCION_DATOS_PRINCIPAL, Constantes::ACCION_TOMA_JUGADA,
          Constantes::ACCION_MODIFICAR_MAIL, Constantes::ACCION_OBTENER_ESTADIS_JUGAR_SOLO, Constantes::ACCION_TOKEN,
          Constantes::ACCION_DING, Constantes::ACCION_ME_MOLESTA}) {
        // findAction answers null for a name that is unknown at the given address. Both addresses
        // are asked, since a name could be absent from one and still be served by the other.
        EXPECT_EQ(findAction(unsent, Endpoint::Game), nullptr) << unsent;
        EXPECT_EQ(findAction(unsent, Endpoint::Notice), nullptr) << unsent;
    }
}

// A key outside the action's list does not refuse the request, even with an array or an object as
// its value. It is left out of the parsed request, so a handler asking has() does not see it.
TEST(ServerRequestTable, KeysTheGameDoesNotSendAreIgnoredAndOptionalOnesMayBeAbsent) {
    Parsed p = parseRequest(game("crear_invitado", "\"os\":\"android\",\"extra\":[1,{\"x\":null}]"), Endpoint::Game);
    ASSERT_TRUE(p.ok()) << p.refusal.reason;
    EXPECT_FALSE(p.request->has("extra"));

    // The solo report of an unfinished run carries only the solo counter.
    p = parseRequest(game("mandar_estaditicas", "\"idUsuario\":3,\"preguntasAcertadasSolo\":7"), Endpoint::Game);
    ASSERT_TRUE(p.ok()) << p.refusal.reason;
    // Shows the three ways to meet an optional key that may be absent: has() is false,
    // optInteger() gives an empty optional, and integer() throws Refused. A handler must therefore
    // use one of the first two for such keys. The -1 stands for absence here and cannot be a real
    // counter, because negative ones are refused.
    EXPECT_FALSE(p.request->has("puntos"));
    EXPECT_EQ(p.request->optInteger("preguntasAcertadasSolo").value_or(-1), 7);
    EXPECT_THROW(p.request->integer("puntos"), Refused);
}

}  // namespace
