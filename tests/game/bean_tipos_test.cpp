// The typed beans: lists handed out as new objects, counters, ranking texts,
// achievement flags, and the action names the server expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bean_fixture.h"
#include "model/Amigo.h"
#include "model/Constantes.h"
#include "model/DatosRanking.h"
#include "model/Estadis.h"
#include "model/Logros.h"
#include "model/OtrosJuegos.h"
#include "model/Usuario.h"
#include "services/Despliegue.h"
#include "support/scripted_server.h"

namespace {

// The tests here share no bean: each one builds its own, fills it from literal JSON through
// deserialize or through its setters, and reads it back through the typed getters. Keys that are
// missing or of an unexpected type are part of the input on purpose, since the getters have to
// answer them with a default instead of failing. The last two tests leave the beans and check the
// constants and the addresses that requests are built from.
class BeanTiposTest : public BeanTest {};

TEST_F(BeanTiposTest, FriendRowsReadIdsGivenAsTextsOrIntegers) {
    Usuario u;
    u.deserialize(R"({"listaAmigosEncontrados":[
        {"idUsuario":"17","nombre":"ana","idFB":"1001"},
        {"idUsuario":"0042","nombre":"luis"},
        {"idUsuario":9,"nombre":"eva","idFB":7},
        "not a row"],
      "listaUsuariosEncontrados":[{"idUsuario":5,"nombre":"pepe","idFB":"ignored"}]})");
    ASSERT_EQ(u.countListaAmigosEncontrados(), 4);
    struct Row {
        int id;
        const char* nombre;
        const char* idFB;
    };
    const std::vector<Row> rows = {{17, "ana", "1001"}, {42, "luis", ""}, {9, "eva", ""}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Amigo* a = u.getListaAmigosEncontrados(i);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->referenceCount(), 1u) << "the caller holds the one reference";
        EXPECT_EQ(a->idUsuario, rows[i].id);
        EXPECT_EQ(a->nombre, rows[i].nombre);
        EXPECT_EQ(a->idFB, rows[i].idFB);
        a->release();
    }
    EXPECT_EQ(u.getListaAmigosEncontrados(3), nullptr) << "a row without a name is left out";
    EXPECT_EQ(u.getListaAmigosEncontrados(4), nullptr);
    EXPECT_EQ(u.getListaAmigosEncontrados(-1), nullptr);

    ASSERT_EQ(u.countListaUsuariosEncontrados(), 1);
    Amigo* found = u.getListaUsuariosEncontrados(0);
    EXPECT_EQ(found->idUsuario, 5);
    EXPECT_EQ(found->nombre, "pepe");
    EXPECT_EQ(found->idFB, "") << "user search rows carry no Facebook id";
    found->release();

    Usuario vacio;
    vacio.deserialize(R"({"listaAmigosEncontrados":{"0":{}},"listaUsuariosEncontrados":null})");
    EXPECT_EQ(vacio.countListaAmigosEncontrados(), 0);
    EXPECT_EQ(vacio.getListaAmigosEncontrados(0), nullptr);
    EXPECT_EQ(vacio.countListaUsuariosEncontrados(), 0);
}

TEST_F(BeanTiposTest, PromotedGamesAreCopiedOutWithDefaultsForMissingKeys) {
    Usuario u;
    // The first row has all the keys and the second only two, so together they show the values
    // read and the defaults. The key number is given once as the text "12" and once as the integer
    // 3, and both must come out as integers.
    u.deserialize(R"({"otrosJuegos":[
        {"nombre":"Otro","icono":"http://x/i.png","imagen":"http://x/g.png","urlAndroid":"market://a",
         "urliOS":"itms://b","texto_es":"hola","texto_en":"hi","texto_de":"hallo","texto_fr":"salut",
         "key":"12","popUP":1},
        {"nombre":"Sin popup","key":3}]})");
    EXPECT_EQ(u.getCountOtrosJuegos(), 2);
    // Asking for the count also writes it to the log, so this line depends on the call just before
    // it.
    EXPECT_TRUE(logged("num otros 2"));

    OtrosJuegos* a = u.getOtrosJuegos(0);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(logged("tiene icono"));
    EXPECT_EQ(a->nombre, "Otro");
    EXPECT_EQ(a->icono, "http://x/i.png");
    EXPECT_EQ(a->imagen, "http://x/g.png");
    EXPECT_EQ(a->urlAndroid, "market://a");
    EXPECT_EQ(a->urliOS, "itms://b");
    // Joining the four texts checks them in one comparison: each language has a different text, so
    // two swapped fields would change the joined result.
    EXPECT_EQ(a->texto_es + a->texto_en + a->texto_de + a->texto_fr, "holahihallosalut");
    EXPECT_EQ(a->key, 12);
    EXPECT_EQ(a->popUP, 1);
    // The values are copied into plain members; the row's JSON is not kept in the new object's own
    // document.
    EXPECT_EQ(BaseBean::escribir(a->documento), "{}") << "its document stays empty";
    a->release();

    // The first game has already logged "tiene icono". Without emptying the log here, that older
    // line would make the check for the game without an icon fail.
    clearLog();
    OtrosJuegos* b = u.getOtrosJuegos(1);
    EXPECT_FALSE(logged("tiene icono"));
    EXPECT_EQ(b->popUP, 0);
    EXPECT_EQ(b->icono, "");
    EXPECT_EQ(b->key, 3);
    b->release();
    EXPECT_EQ(u.getOtrosJuegos(2), nullptr);
}

// reset removes the keys of the counters instead of setting them to zero, so they are absent from
// the JSON written afterwards. The two user ids, the action and preguntasAcertadasSolo have to
// survive it.
TEST_F(BeanTiposTest, StatisticsResetDropsOnlyTheSixCounters) {
    Estadis e;
    e.setString("accion", "mandar_estaditicas");
    e.setIdUsuario(4);
    e.setDuelosGanados(1);
    e.setDuelosPerdidos(2);
    e.setPartidas10(3);
    e.setPuntos(500);
    e.setPreguntasAcertadas(7);
    e.setPreguntasFalladas(8);
    e.setPreguntasAcertadasSolo(9);
    e.setIdContrario(10);
    // The five small counters add up as 1 + 2 + 3 + 7 + 8 = 21; the points are checked on their
    // own below.
    EXPECT_EQ(e.getDuelosGanados() + e.getDuelosPerdidos() + e.getPartidas10() + e.getPreguntasAcertadas() +
                  e.getPreguntasFalladas(),
              21);
    EXPECT_EQ(e.getPuntos(), 500);
    e.reset();
    auto left = ScriptedServer::keysOf(BaseBean::escribir(e.documento));
    // Sorted so that the comparison depends on which keys are left and not on the order that
    // removing members leaves them in.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"accion", "idContrario", "idUsuario", "preguntasAcertadasSolo"}));
    EXPECT_EQ(e.getIdUsuario(), 4);

    // Only one of the six counters exists here, so reset must cope with the five that were never
    // set. The exact text also shows that the remaining keys keep their order.
    Estadis solo;
    solo.setString("accion", "x");
    solo.setIdUsuario(1);
    solo.setDuelosGanados(3);
    solo.reset();
    EXPECT_EQ(BaseBean::escribir(solo.documento), R"({"accion":"x","idUsuario":1})");

    Estadis respuesta;
    // The same bean reads the server's answer, where points may come as a text: "1200" reads as
    // 1200. The achievements text is handed over as it came, trailing comma included.
    respuesta.deserialize(R"({"correcto":"true","logros":"duelosGanados1,","puntos":"1200"})");
    EXPECT_STREQ(respuesta.getLogros(), "duelosGanados1,");
    EXPECT_EQ(respuesta.getPuntos(), 1200);
}

TEST_F(BeanTiposTest, RankingWonAndLostAreTextsWhateverTheirType) {
    DatosRanking r;
    // The won list mixes an integer, a text, a null, a negative and a boolean, and the lost list
    // is not an array at all, so each fallback of the getters is reached in one document.
    r.deserialize(R"({"listaNombres":["ana","luis",7],"listaNumGanadas":[7,"7",null,-3,true],
        "listaNumPerdidas":"no es lista","listaNumPartidasGanadas":["1234567","x"],
        "posicionUsuario":"3","totalUsu":120,"maxPreguntasAcertadasSolo":15,"ultimaPreguntasAcertadasSolo":4})");
    EXPECT_EQ(r.countListaNombres(), 3);
    EXPECT_EQ(r.getListaNombres(0), "ana");
    EXPECT_EQ(r.getListaNombres(2), "");
    EXPECT_EQ(r.getListaNombres(3), "");
    // Integers and texts pass through as texts, while null and true become "0". Index 5 lies past
    // the five elements and gives "0" as well, the same answer as index -1 below. Names differ:
    // their fallback is an empty string.
    const std::vector<std::string> ganadas = {"7", "7", "0", "-3", "0", "0"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.getListaNumGanadas(i), ganadas[i]) << i;
    EXPECT_EQ(r.getListaNumGanadas(-1), "0");
    EXPECT_EQ(r.getListaNumPerdidas(0), "0");
    // Unlike the won and lost lists, this one is read as integers, so the text "1234567" becomes a
    // number and "x", which is no number, becomes 0.
    EXPECT_EQ(r.getListaNumPartidasGanadas(0), 1234567);
    EXPECT_EQ(r.getListaNumPartidasGanadas(1), 0);
    EXPECT_EQ(r.getPosicionUsuario(), 3);
    EXPECT_EQ(r.getTotalUsu(), 120);
    // The names of this getter and the next differ from the JSON keys they read,
    // maxPreguntasAcertadasSolo and ultimaPreguntasAcertadasSolo.
    EXPECT_EQ(r.getMaxPregJugSolo(), 15);
    EXPECT_EQ(r.getUltimasPregJugSolo(), 4);

    DatosRanking nulo;
    nulo.deserialize(R"({"listaNombres":null})");
    EXPECT_EQ(nulo.countListaNombres(), 0);
}

TEST_F(BeanTiposTest, EveryAchievementFlagReadsItsOwnKeyWithTheBooleanRule) {
    using G = bool (Logros::*)() const;
    // Ties a JSON key to the accessor that must read it. A new flag needs a row in the table below
    // to be covered, both for its own value and against the others.
    struct Flag {
        const char* key;
        G get;
    };
    const std::vector<Flag> flags = {
        {"duelosGanados1", &Logros::getDuelosGanados1},
        {"duelosGanados10", &Logros::getDuelosGanados10},
        {"duelosGanados50", &Logros::getDuelosGanados50},
        {"duelosGanados100", &Logros::getDuelosGanados100},
        {"duelosGanados500", &Logros::getDuelosGanados500},
        {"duelosGanados1000", &Logros::getDuelosGanados1000},
        {"duelosGanados5000", &Logros::getDuelosGanados5000},
        {"duelosGanados10000", &Logros::getDuelosGanados10000},
        {"partidasGanadas1", &Logros::getPartidasGanadas1},
        {"partidasGanadas10", &Logros::getPartidasGanadas10},
        {"partidasGanadas50", &Logros::getPartidasGanadas50},
        {"partidasGanadas100", &Logros::getPartidasGanadas100},
        {"partidasGanadas500", &Logros::getPartidasGanadas500},
        {"partidasGanadas1000", &Logros::getPartidasGanadas1000},
        {"partidasGanadas5000", &Logros::getPartidasGanadas5000},
        {"partidasGanadas10000", &Logros::getPartidasGanadas10000},
        {"puntosGanados1000", &Logros::getPuntosGanados1000},
        {"puntosGanados10000", &Logros::getPuntosGanados10000},
        {"puntosGanados50000", &Logros::getPuntosGanados50000},
        {"puntosGanados100000", &Logros::getPuntosGanados100000},
        {"puntosGanados500000", &Logros::getPuntosGanados500000},
        {"puntosGanados1000000", &Logros::getPuntosGanados1000000},
        {"puntosGanados5000000", &Logros::getPuntosGanados5000000},
        {"puntosGanados10000000", &Logros::getPuntosGanados10000000},
    };
    struct Value {
        const char* json;
        bool expected;
    };
    // The boolean rule in four samples: the text "1" and a real true count as true, while the text
    // "true" and the number 0 do not.
    const std::vector<Value> values = {{"\"1\"", true}, {"\"true\"", false}, {"true", true}, {"0", false}};
    for (const auto& f : flags) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(f.key) + " = " + v.json);
            Logros l;
            // Only this flag is set: any other accessor reading it would show up.
            l.deserialize(("{\"" + std::string(f.key) + "\":" + v.json + "}").c_str());
            EXPECT_EQ((l.*f.get)(), v.expected);
            // With 24 flags and 4 values this makes 96 beans, and in each the 23 other accessors
            // must find their key missing and answer false. Comparing the member pointers is what
            // leaves out the flag under test.
            for (const auto& other : flags) {
                if (other.get != f.get) {
                    EXPECT_FALSE((l.*other.get)()) << other.key;
                }
            }
        }
    }
}

TEST_F(BeanTiposTest, ActionNamesAreTheServersOwnTexts) {
    struct Name {
        const char* constant;
        const char* expected;
    };
    // Several texts do not follow from their constant: TOP_DUELOS sends "ganadas", TOP_GANADAS
    // sends "partidas", and "mandar_estaditicas" is spelled just so. They must match letter by
    // letter, so tidying one up changes the request that goes out.
    const std::vector<Name> names = {
        {Constantes::ACCION_LOGIN, "login"},
        {Constantes::ACCION_LOGINFB, "login_fb"},
        {Constantes::ACCION_ALTA_INVITADO, "crear_invitado"},
        {Constantes::ACCION_ALTA_USUARIO_SIN_CORREO, "crear_usuario_sin_correo"},
        {Constantes::ACCION_RECUPERAR_CONTRASENA_CORREO, "recuperar_contrasena_con_correo"},
        {Constantes::ACCION_MODIFICAR_NOMBREUSUARIO, "modificar_nombreusuario_con_clave"},
        {Constantes::ACCION_MODIFICAR_CLAVE, "modificar_clave_con_clave"},
        {Constantes::ACCION_GUARDAR_ID_FB, "guardar_id_fb"},
        {Constantes::ACCION_OBTENER_ESTADIS, "obtener_estadis_totales"},
        {Constantes::ACCION_OBTENER_LOGROS, "obtener_logros"},
        {Constantes::ACCION_OBTENER_ESTADIS_TOP_DUELOS, "obtener_estadis_top_ganadas"},
        {Constantes::ACCION_OBTENER_ESTADIS_TOP_GANADAS, "obtener_estadis_top_partidas"},
        {Constantes::ACCION_OBTENER_ESTADIS_TOP_PANELES, "obtener_estadis_top_paneles"},
        {Constantes::ACCION_OBTENER_ESTADIS_TOP_PORCENTAJE, "obtener_estadis_top_porcentaje"},
        {Constantes::ACCION_OBTENER_ESTADIS_TOP_PUNTOS, "obtener_estadis_top_puntos"},
        {Constantes::ACCION_OBTENER_ESTADIS_TOP_SOLO, "obtener_estadis_top_solo"},
        {Constantes::ACCION_OBTENER_ESTADIS_AMIGOS_GAN_PER, "obtener_estadis_ganadas_perdidas_amigos"},
        {Constantes::ACCION_LISTAR_AMIGOS, "listar_amigos"},
        {Constantes::ACCION_LISTAR_AMIGOS_BRENQUIDOS, "listar_amigos_gloptera"},
        {Constantes::ACCION_BUSCAR_POSIBLES_AMIGOS, "buscar_posibles_amigos"},
        {Constantes::ACCION_NUEVO_AMIGO, "nuevo_amigo"},
        {Constantes::ACCION_ELIMINAR_AMIGO, "eliminar_amigo"},
        {Constantes::ACCION_NOTIFICACION_TR, "aviso_partida_tiempo_real"},
        {Constantes::ACCION_PARTIDA_NOMBREFB, "partida_nombrefb"},
        {Constantes::ACCION_AVISO_GLOPTERA, "avisar_gloptera_ahora"},
        {Constantes::ACCION_PREGUNTAS, "dame_pregunta"},
        {Constantes::ACCION_PREGUNTAS_SOLO, "dame_pregunta_solo"},
        {Constantes::ACCION_MANDAR_ESTADIS, "mandar_estaditicas"},
        {Constantes::ACCION_ORDEN_PUBLICIDAD, "orden_publicidad"},
    };
    for (const auto& n : names) EXPECT_STREQ(n.constant, n.expected);
    EXPECT_STREQ(Constantes::VERSION_JUEGO, "1");
}

TEST_F(BeanTiposTest, EndpointsComeFromTheDeploymentSettings) {
    EXPECT_EQ(Constantes::SERVER(), Despliegue::servidor());
    // rfind with position 0 can only match at the very start, so this asks whether the address
    // begins with https.
    EXPECT_EQ(Constantes::SERVER().rfind("https://", 0), 0u) << Constantes::SERVER();
    EXPECT_NE(Constantes::SERVER().find("/peticion.php"), std::string::npos);
    EXPECT_NE(Constantes::SERVER_GLOPTERA().find("/aviso_dravels.php"), std::string::npos);
    // Changing the setting after SERVER() has already been called shows that it is read at each
    // call; an address kept from the first call would fail the next check.
    Despliegue::fijar(Despliegue::SERVIDOR, "https://otro.example/peticion.php");
    EXPECT_EQ(Constantes::SERVER(), "https://otro.example/peticion.php");
    EXPECT_EQ(Constantes::URL_FACEBOOK(), Despliegue::urlFacebook());
}

}  // namespace
