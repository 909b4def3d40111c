// The ranking menu and the ranking lists: the menu's rows and the type each opens, the
// action each type sends, the list each builds from an answer (empty, short, long, and
// with values of odd types), the player's own place, failures, and the buttons and back key.
#include <algorithm>
#include <functional>

#include "eng/list_view.h"
#include "realtime/LoadBalancingListener.h"
#include "realtime/ObjPhoton.h"
#include "estadisticas_fixture.h"
#include "screens/PantallaMenu.h"
#include "screens/PantallaMenuRanking.h"
#include "screens/PantallaRanking.h"
#include "services/Utilidades.h"

namespace {

// Tests the ranking screens from two sides: taps on the menu, which must open a list of the row's
// type, and lists opened directly by type over a scripted answer. The type, 1 to 7, ties
// everything together, as it decides the server action, the column heads, the format of the values
// and whether the player's own place is shown. The list sends its request as it opens, so the
// answer must be scripted first and the request settled before rows are read. Labels are compared
// either as texts in order or one by one at their positions.
const eng::Color4B kNaranja(255, 127, 0, 255);
const eng::Color4B kAzul(0, 0, 255, 255);
const eng::Color4B kRojo(255, 0, 0, 255);
const eng::Color4B kNegro(0, 0, 0, 255);

// The action each ranking type sends, as the server knows it.
const char* accionDe(int tipo) {
    // The texts are spelled out here instead of borrowed from the game's constants, so a changed
    // constant shows up as a request that does not match.
    switch (tipo) {
        case 1: return "obtener_estadis_top_partidas";
        case 2: return "obtener_estadis_top_puntos";
        case 3: return "obtener_estadis_top_paneles";
        case 4: return "obtener_estadis_top_porcentaje";
        case 5: return "obtener_estadis_top_ganadas";
        case 6: return "obtener_estadis_ganadas_perdidas_amigos";
        case 7: return "obtener_estadis_top_solo";
    }
    // Reached only by a type outside 1 to 7. The test that uses such types calls create directly
    // and asks for no action.
    return "";
}

// Adds the opening of a list and two readers that turn its labels into texts. filaDe keeps the
// order in which the row added its labels, so expected rows read place, name, value, or name, won,
// lost for the friends ranking, which has no place column.
class RankingTest : public EstadisticasTest {
protected:
    // The list screen of that type with the server answering `respuesta`, once it is in.
    PantallaRanking* abrirLista(int tipo, const std::string& respuesta) {
        // Scripted before the screen exists, because opening the list already sends the request.
        server->on(accionDe(tipo), respuesta);
        PantallaRanking* p = abrir<PantallaRanking>(PantallaRanking::createScene(tipo));
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed wait is
        // only recorded and the caller still gets the screen.
        EXPECT_TRUE(settleHttp());
        return p;
    }

    // The texts of the screen's labels below the title, top to bottom, then left to right.
    static Textos cabecerasDe(const eng::Node* pantalla) {
        std::vector<eng::Label*> etiquetas;
        // Only direct children are visited, so the labels inside the list's rows stay out. The
        // limit of 700 drops the title, which stands at 730.
        for (eng::Node* n : pantalla->getChildren())
            if (auto* l = dynamic_cast<eng::Label*>(n); l && l->getPosition().y < 700) etiquetas.push_back(l);
        // Greater y is higher on screen, so y sorts downwards and x breaks ties. For type 1 that
        // gives the place at 635, the total at 600, and then the two heads at 555: the one at x
        // 210 before the one at 420.
        std::sort(etiquetas.begin(), etiquetas.end(), [](const eng::Label* a, const eng::Label* b) {
            if (a->getPosition().y != b->getPosition().y) return a->getPosition().y > b->getPosition().y;
            return a->getPosition().x < b->getPosition().x;
        });
        Textos out;
        for (const eng::Label* l : etiquetas) out.push_back(l->getString());
        return out;
    }

    // The texts of the row's labels, in the order the row places them.
    static Textos filaDe(const eng::ListView* lista, long i) {
        Textos out;
        // A missing list or row gives an empty result, so the comparison fails with a message
        // instead of following a null pointer.
        const eng::Node* fila = lista ? lista->getItem(i) : nullptr;
        if (!fila) return out;
        for (eng::Node* n : fila->getChildren())
            if (auto* l = dynamic_cast<eng::Label*>(n)) out.push_back(l->getString());
        return out;
    }
};

std::string nombres(int n) {
    std::string out;
    // Builds the inside of a JSON array: nombres(2) gives "jugador1","jugador2", quotes included,
    // with the comma put before every name but the first. The explicit std::string is needed
    // because a character pointer and a literal cannot be added. Zero gives an empty text.
    for (int i = 1; i <= n; ++i) out += (i > 1 ? "," : "") + std::string("\"jugador") + std::to_string(i) + "\"";
    return out;
}

}  // namespace

// ---------------------------------------------------------------- the ranking menu

TEST_F(RankingTest, TheMenuRowsOpenTheirTypesAndEachTypeAsksForItsOwnRanking) {
    struct Fila {
        const char* icono;
        const char* clave;
        int tipo;
    };
    // Listed from top to bottom as the menu shows them, which is not the order of the types: the
    // first row opens type 5. The solo row comes last because only the Amazon build has it.
    const Fila filas[] = {
        {"top_duelos.png", "top_duelos", 5},
        {"top_partidas.png", "top_ganadas", 1},
        {"top_puntos.png", "top_puntos", 2},
        {"top_preguntas.png", "top_paneles", 3},
        {"top_porciento.png", "top_porcentaje", 4},
        {"top_amigos.png", "ranking_top_10_partidas_amigos", 6},
        {"top_solo.png", "ranking_top_10_partidas_solo", 7},
    };
    struct Build {
        bool amazon;
        std::size_t filas;
        float yPrimera;
    };
    // Rows stand 80 apart. The ordinary build's six run from 600 down to 200; the Amazon build
    // starts higher, at 635, so that its seventh lands at 155.
    for (const Build b : {Build{false, 6, 600}, Build{true, 7, 635}}) {
        SCOPED_TRACE(b.amazon ? "Amazon-store build" : "ordinary build");
        Constantes::SOY_AMAZON = b.amazon;
        // Goes through all seven rows in both builds, so the ordinary one also proves that the
        // solo row is absent.
        for (std::size_t i = 0; i < 7; ++i) {
            const Fila& f = filas[i];
            SCOPED_TRACE(f.clave);
            const float y = b.yPrimera - 80 * static_cast<float>(i);
            // The tap at the end of each pass leaves for a list, so the menu is opened again for
            // every row.
            auto* menu = abrir<PantallaMenuRanking>(PantallaMenuRanking::createScene());
            ASSERT_TRUE(menu);
            EXPECT_EQ(findAllByImage("bt_menus.png").size(), b.filas);
            eng::Sprite* icono = findByImage(f.icono);
            if (i >= b.filas) {
                EXPECT_EQ(icono, nullptr) << "a row of the other build";
                continue;
            }
            ASSERT_TRUE(icono);
            EXPECT_EQ(centreOf(icono), eng::Vec2(85, y));
            EXPECT_FLOAT_EQ(icono->getScale(), 0.8f);
            eng::Label* etiqueta = etiquetaEn(menu, 300, y - 5);
            ASSERT_TRUE(etiqueta);
            EXPECT_EQ(etiqueta->getString(), texto(f.clave));
            EXPECT_EQ(etiqueta->getDimensions(), eng::Size(300, 50));

            // The row's background opens the list of its type, which asks the server for it.
            server->on(accionDe(f.tipo), R"({"correcto":"true"})");
            // Forgets earlier requests, so the count of one below is only what this tap caused.
            server->clearReceived();
            eng::Sprite* fondo = nullptr;
            // All rows share one background image, so the right one is told by its centre.
            for (eng::Sprite* s : findAllByImage("bt_menus.png"))
                if (centreOf(s) == eng::Vec2(240, y)) fondo = s;
            ASSERT_TRUE(fondo);
            tapNode(fondo);
            // Looked up before any time passes, while the animation is still running on the row.
            EXPECT_NE(fondo->getActionByTag(Utilidades::TAG_ANIMACION_BOTON), nullptr) << "the row pops";
            advance(0.3);
            auto* lista = showing<PantallaRanking>();
            ASSERT_TRUE(lista);
            EXPECT_EQ(lista->tipoRanking, f.tipo);
            // The request has not been settled yet, so the list is caught waiting, with its title
            // already in place.
            EXPECT_TRUE(spinnerShowing());
            EXPECT_EQ(textoEn(lista, 260, 730), texto(f.clave)) << "the list's title";
            ASSERT_TRUE(settleHttp());
            ASSERT_EQ(server->requestCount(), 1u);
            ASSERT_EQ(server->count(accionDe(f.tipo)), 1u) << "the action's text, not its constant's name";
            // The id must arrive as a JSON integer; the same digits sent as text would fail.
            rapidjson::Document cuerpo = ultimoCuerpo(accionDe(f.tipo));
            ASSERT_TRUE(cuerpo.HasMember("idUsuario") && cuerpo["idUsuario"].IsInt());
            EXPECT_EQ(cuerpo["idUsuario"].GetInt(), kMiId);
        }
    }
}

TEST_F(RankingTest, TheMenuGoesBackToTheMenuByItsButtonOrTheBackKey) {
    for (bool conTecla : {false, true}) {
        SCOPED_TRACE(conTecla ? "back key" : "back button");
        auto* menu = abrir<PantallaMenuRanking>(PantallaMenuRanking::createScene());
        ASSERT_TRUE(menu);
        // The menu carries the common screen tag, which the list screens do not.
        EXPECT_EQ(menu->getTag(), PantallaBase::TAG_PANTALLA);
        EXPECT_EQ(textoEn(menu, 240, 730), texto("ranking"));
        eng::Sprite* volver = findByImage("ico_volver.png");
        ASSERT_TRUE(volver);
        EXPECT_EQ(centreOf(volver), eng::Vec2(400, 722));
        if (conTecla) {
            pressBack();
        } else {
            tapNode(volver);
        }
        advance(0.3);
        EXPECT_TRUE(showing<PantallaMenu>());
    }
}

// ---------------------------------------------------------------- the lists

TEST_F(RankingTest, EachListShowsItsHeadsAndARowForEachPlayerOfTheAnswer) {
    struct Caso {
        const char* nombre;
        int tipo;
        std::string respuesta;
        Textos cabeceras;  // the texts above the list, other than the title, top to bottom
        std::vector<Textos> filas;
    };
    const std::string posicion = texto("ranking_tu_posicion_es") + ":  ";
    const std::string total = texto("ranking_total_usuarios") + ":  ";
    const Caso casos[] = {
        {"no names at all",
         1,
         R"({"correcto":"true","posicionUsuario":0,"totalUsu":0})",
         {posicion + "0", total + "0", texto("usuario"), texto("partidas_ganadas")},
         {}},
        {"an empty list",
         3,
         R"({"correcto":"true","listaNombres":[],"listaNumPartidasGanadas":[],"totalUsu":12})",
         {posicion + "12", total + "12", texto("usuario"), texto("paneles")},
         {}},
        {"a short list of ladders won",
         1,
         R"({"correcto":"true","listaNombres":["ana","luis","eva"],"listaNumPartidasGanadas":["12","7","1234567"],)"
         R"("posicionUsuario":2,"totalUsu":1500})",
         {posicion + "2", total + "1.500", texto("usuario"), texto("partidas_ganadas")},
         {{"1", " ana", "12"}, {"2", " luis", "7"}, {"3", " eva", "1.234.567"}}},
        {"points",
         2,
         R"({"correcto":"true","listaNombres":["ana"],"listaNumPartidasGanadas":["98765"],"posicionUsuario":1,)"
         R"("totalUsu":3})",
         {posicion + "1", total + "3", texto("usuario"), texto("puntos")},
         {{"1", " ana", "98.765"}}},
        {"a share of duels won",
         4,
         R"({"correcto":"true","listaNombres":["ana","luis"],"listaNumPartidasGanadas":["57","100"],)"
         R"("posicionUsuario":1234,"totalUsu":5000})",
         {posicion + "1.234", total + "5.000", texto("usuario"), texto("porcentaje_partidas")},
         {{"1", " ana", "57 %"}, {"2", " luis", "100 %"}}},
        {"duels won",
         5,
         R"({"correcto":"true","listaNombres":["ana"],"listaNumPartidasGanadas":["3"],"posicionUsuario":9,)"
         R"("totalUsu":9})",
         {posicion + "9", total + "9", texto("usuario"), texto("duelos_ganados")},
         {{"1", " ana", "3"}}},
        {"solo",
         7,
         R"({"correcto":"true","listaNombres":["eva"],"listaNumPartidasGanadas":["41"],"posicionUsuario":"3",)"
         R"("totalUsu":"40"})",
         {posicion + "3", total + "40", texto("usuario"), texto("paneles")},
         {{"1", " eva", "41"}}},
        // Names that are not texts read as empty, and a row without a name is left out
        // (the others keep their rank); values read as whole numbers from a number or a
        // numeric text, anything else (or nothing) as 0.
        {"values of odd types",
         1,
         R"({"correcto":"true","listaNombres":["ana",17,null,{"n":"x"},"",["y"],"luis","eva","rosa"],)"
         R"("listaNumPartidasGanadas":[25,"abc","",null,"1","8 victorias","8 victorias",true,2.5],"totalUsu":9})",
         {posicion + "9", total + "9", texto("usuario"), texto("partidas_ganadas")},
         {{"1", " ana", "25"}, {"7", " luis", "8"}, {"8", " eva", "0"}, {"9", " rosa", "0"}}},
        {"names that are not a list", 5, R"({"correcto":"true","listaNombres":"ana","totalUsu":1})",
         {posicion + "1", total + "1", texto("usuario"), texto("duelos_ganados")}, {}},
        // Won and lost against each friend, as the server writes them.
        {"friends",
         6,
         R"({"correcto":"true","listaNombres":["ana","luis","eva","rosa"],)"
         R"("listaNumGanadas":["1234567",3,null,"x"],"listaNumPerdidas":[0,"2"],"posicionUsuario":5,"totalUsu":9})",
         {texto("ranking_top_10_partidas_amigos_gan_per"), texto("usuario"), texto("partidas_ganadas"),
          texto("partidas_perdidas")},
         {{" ana", "1234567", "0"}, {" luis", "3", "2"}, {" eva", "0", "0"}, {" rosa", "x", "0"}}},
        {"a friend without a name", 6,
         R"({"correcto":"true","listaNombres":[null,"ana"],"listaNumGanadas":[4,5],"listaNumPerdidas":[6,7]})",
         {texto("ranking_top_10_partidas_amigos_gan_per"), texto("usuario"), texto("partidas_ganadas"),
          texto("partidas_perdidas")},
         {{" ana", "5", "7"}}},
        {"no friends", 6, R"({"correcto":"true"})",
         {texto("ranking_top_10_partidas_amigos_gan_per"), texto("usuario"), texto("partidas_ganadas"),
          texto("partidas_perdidas")},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto* p = abrirLista(c.tipo, c.respuesta);
        ASSERT_TRUE(p);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_FALSE(popupShowing());
        EXPECT_EQ(cabecerasDe(p), c.cabeceras);
        eng::ListView* lista = listOnScreen();
        ASSERT_TRUE(lista);
        EXPECT_EQ(lista->getViewRect(), eng::Rect(0, 200, 480, 350));
        ASSERT_EQ(lista->getItems().size(), c.filas.size());
        for (std::size_t i = 0; i < c.filas.size(); ++i)
            EXPECT_EQ(filaDe(lista, static_cast<long>(i)), c.filas[i]) << "row " << i;
    }
}

TEST_F(RankingTest, RowsAndHeadsStandWhereTheirTypeWantsThem) {
    struct Etiqueta {
        float x, y;
        float puntos;
        eng::Size caja;
        eng::Color4B color;
        bool sombra;
    };
    // An empty cabeceras means that the heads are not checked for that type, not that it has none.
    struct Caso {
        int tipo;
        std::vector<Etiqueta> fila;
        std::vector<Etiqueta> cabeceras;
    };
    const eng::Color4B blanco(255, 255, 255, 255);
    const Caso casos[] = {
        {1,
         {{90, 25, 28, {60, 60}, kNegro, false}, {250, 25, 28, {300, 60}, kNegro, false},
          {440, 25, 28, {200, 60}, kNaranja, false}},
         {{320, 635, 28, {350, 60}, kNaranja, false}, {320, 600, 24, {350, 60}, blanco, false},
          {210, 555, 24, {300, 60}, blanco, false}, {420, 555, 24, {200, 60}, blanco, false}}},
        // Points run long: their column stands further left.
        {2, {{90, 25, 28, {60, 60}, kNegro, false}, {400, 25, 28, {200, 60}, kNaranja, false}}, {}},
        {6,
         {{210, 25, 28, {300, 60}, kNegro, false}, {350, 25, 32, {200, 60}, kAzul, true},
          {470, 25, 32, {200, 60}, kRojo, true}},
         {{300, 632, 26, {0, 0}, blanco, false}, {320, 555, 24, {200, 60}, blanco, false},
          {440, 555, 24, {200, 60}, blanco, false}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << "type " << c.tipo);
        // One answer carries the fields of both kinds of list, the single value column and the won
        // and lost pair, so it serves all three types.
        auto* p = abrirLista(c.tipo, R"({"correcto":"true","listaNombres":["ana"],"listaNumPartidasGanadas":["5"],)"
                                     R"("listaNumGanadas":["1"],"listaNumPerdidas":["2"],"totalUsu":4})");
        eng::ListView* lista = listOnScreen();
        ASSERT_TRUE(lista && lista->getItem(0));
        auto* fila = dynamic_cast<eng::Sprite*>(lista->getItem(0));
        ASSERT_TRUE(fila);
        EXPECT_EQ(fila->getImageName(), "sec_listados.png");
        // Rows and heads go through the same checks but differ in their origin: a row label's
        // position is relative to its row, a head's to the screen.
        for (const auto& [lugar, todas] : {std::pair{"row", &c.fila}, std::pair{"head", &c.cabeceras}}) {
            for (const Etiqueta& e : *todas) {
                SCOPED_TRACE(::testing::Message() << lugar << " label at " << e.x << ", " << e.y);
                // The cast gives both branches of the conditional a common type; a Sprite pointer
                // and a screen pointer would not combine on their own.
                eng::Label* l = etiquetaEn(std::string(lugar) == "row" ? static_cast<eng::Node*>(fila) : p, e.x, e.y);
                ASSERT_TRUE(l);
                EXPECT_FLOAT_EQ(l->getFontSize(), e.puntos);
                EXPECT_EQ(l->getDimensions(), e.caja);
                EXPECT_EQ(l->getTextColor(), e.color);
                EXPECT_EQ(l->hasShadow(), e.sombra);
            }
        }
    }
}

TEST_F(RankingTest, ALongListScrollsToItsLastRow) {
    // No values are sent, which is why the last row is expected to show "0".
    abrirLista(5, R"({"correcto":"true","listaNombres":[)" + nombres(60) + R"(],"totalUsu":60})");
    eng::ListView* lista = listOnScreen();
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->getItems().size(), 60u);
    // Fixes the starting state: the first row is in view and the last is not, so the checks after
    // scrolling prove a real movement.
    EXPECT_TRUE(lista->isItemInView(0));
    EXPECT_FALSE(lista->isItemInView(59));
    ASSERT_TRUE(bringIntoView(lista, 59));
    EXPECT_TRUE(lista->isItemInView(59));
    EXPECT_EQ(filaDe(lista, 59), (Textos{"60", " jugador60", "0"}));
    // Goes beyond the list's own view test by asking whether the name label of the last row can
    // really be seen, and whether that of the first has gone.
    EXPECT_TRUE(isVisibleOnScreen(etiquetaEn(lista->getItem(59), 250, 25)));
    EXPECT_FALSE(isVisibleOnScreen(etiquetaEn(lista->getItem(0), 250, 25)));
}

TEST_F(RankingTest, AnAnswerLongerThanAListShowsIsCutAtItsLimit) {
    // Sends 20 names more than the limit; the surplus is dropped without an error and the list
    // stops at exactly MAX_FILAS_LISTA rows.
    abrirLista(1, R"({"correcto":"true","listaNombres":[)" + nombres(Alertas::MAX_FILAS_LISTA + 20) + R"(]})");
    eng::ListView* lista = listOnScreen();
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->getItems().size(), static_cast<std::size_t>(Alertas::MAX_FILAS_LISTA));
}

TEST_F(RankingTest, ThePlayersOwnPlaceIsTheTotalWhenThePlayerIsNotRanked) {
    struct Caso {
        const char* campos;
        const char* posicion;
        const char* total;
    };
    // A place of 0 or none at all falls back to the total, so 0 of 1500 shows 1.500 twice. Numeric
    // texts count as numbers. "nadie" reads as 0 and so falls back too, but its total is an array,
    // which also reads as 0, leaving "0" in both.
    const Caso casos[] = {
        {R"("posicionUsuario":3,"totalUsu":1500)", "3", "1.500"},
        {R"("posicionUsuario":0,"totalUsu":1500)", "1.500", "1.500"},
        {R"("totalUsu":1234567)", "1.234.567", "1.234.567"},
        {R"("posicionUsuario":"12","totalUsu":"40")", "12", "40"},
        {R"("posicionUsuario":"nadie","totalUsu":[40])", "0", "0"},
        {"", "0", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campos);
        std::string respuesta = R"({"correcto":"true")";
        // The comma goes in only when fields follow, because a trailing comma would make the JSON
        // invalid.
        if (*c.campos) respuesta += std::string(",") + c.campos;
        auto* p = abrirLista(2, respuesta + "}");
        EXPECT_EQ(textoEn(p, 320, 635), texto("ranking_tu_posicion_es") + ":  " + c.posicion);
        EXPECT_EQ(textoEn(p, 320, 600), texto("ranking_total_usuarios") + ":  " + c.total);
    }
    // The friends ranking shows neither.
    auto* p = abrirLista(6, R"({"correcto":"true","posicionUsuario":3,"totalUsu":1500})");
    EXPECT_EQ(etiquetaEn(p, 320, 635), nullptr);
    EXPECT_EQ(etiquetaEn(p, 320, 600), nullptr);
}

// ---------------------------------------------------------------- failures, buttons, back key

TEST_F(RankingTest, AFailedAnswerShowsTheServersMessageAndKeepsTheFixedParts) {
    for (const Fallo& f : fallos()) {
        SCOPED_TRACE(f.nombre);
        conFallo(f, accionDe(4));
        auto* p = abrir<PantallaRanking>(PantallaRanking::createScene(4));
        ASSERT_TRUE(settleHttp());
        advance(0.3);
        EXPECT_FALSE(spinnerShowing());
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().image(), "alerta_error_generico.png");
        EXPECT_EQ(popup().text(), texto(f.clave));
        EXPECT_EQ(listOnScreen(), nullptr);
        EXPECT_EQ(etiquetaEn(p, 210, 555), nullptr) << "no heads";
        enviadoUnaVez(f, accionDe(4));
        // The back key closes the alert as a cancel and stays on the list screen.
        pressBack();
        advance(0.3);
        EXPECT_FALSE(popupShowing());
        EXPECT_EQ(showing<PantallaRanking>(), p);
    }
}

TEST_F(RankingTest, TheButtonsWaitOnlyForTheSpinnerAndDoNotPop) {
    // A failed answer is used so that the second half of the test finds an alert over the buttons.
    server->on(accionDe(1), R"({"correcto":"false","mensaje":"error_servidor"})");
    auto* p = abrir<PantallaRanking>(PantallaRanking::createScene(1));
    ASSERT_TRUE(p);
    eng::Sprite* volver = findByImage("ico_volver.png");
    eng::Sprite* compartir = findByImage("bt_share.png");
    ASSERT_TRUE(volver && compartir);
    EXPECT_EQ(centreOf(volver), eng::Vec2(80, 160));
    EXPECT_EQ(centreOf(compartir), eng::Vec2(400, 160));
    EXPECT_EQ(findByImage("fondo_ranking.jpg")->getPosition(), eng::Vec2(240, 400));
    EXPECT_EQ(centreOf(findByImage("ico_ranking.png")), eng::Vec2(85, 730));

    // Under the spinner neither answers, nor does the back key.
    tapNode(compartir);
    tapNode(volver);
    pressBack();
    advance(0.3);
    EXPECT_EQ(showing<PantallaRanking>(), p);
    // Removing the advertising is the message by which a started share is recognised, so none sent
    // means the tap was ignored.
    EXPECT_EQ(java.sent(MensajesJava::QUITAR_PUBLICIDAD), 0u);

    // Over the failure alert both answer, and neither pops.
    ASSERT_TRUE(settleHttp());
    advance(0.3);
    ASSERT_TRUE(popupShowing());
    // The alert is still open here. Unlike the spinner, it does not hold back the two buttons.
    tapNode(compartir);
    EXPECT_EQ(java.sent(MensajesJava::QUITAR_PUBLICIDAD), 1u) << "the share starts";
    // Checked right after the tap, when a pop would still be running; the menu's rows are seen to
    // pop in just this way.
    EXPECT_EQ(compartir->getActionByTag(Utilidades::TAG_ANIMACION_BOTON), nullptr);
    tapNode(volver);
    EXPECT_EQ(volver->getActionByTag(Utilidades::TAG_ANIMACION_BOTON), nullptr);
    advance(0.3);
    EXPECT_TRUE(showing<PantallaMenuRanking>()) << "back leaves for the ranking menu";
}

TEST_F(RankingTest, TheBackKeyLeavesForTheRankingMenuOnceTheListIsIn) {
    abrirLista(3, R"({"correcto":"true","listaNombres":["ana"]})");
    // Empties the log so that the entry found below was written by this key press. The list has
    // settled by now, so the spinner no longer holds the key back.
    clearLog();
    pressBack();
    EXPECT_TRUE(logged("ATRAS"));
    advance(0.3);
    EXPECT_TRUE(showing<PantallaMenuRanking>());
}

TEST_F(RankingTest, TheListSkipsTheSceneBaseInitialisation) {
    ObjPhoton::crearSesion();
    LoadBalancingListener* lbl = ObjPhoton::getInstance()->lbl;
    int propio = 0;
    // Takes the slot with a counter before the list opens. Had the list put a handler of its own
    // there, the error raised below would never reach this one and the count would stay at 0.
    lbl->onPerdidoConexion = [&propio](int) { ++propio; };
    auto* p = abrirLista(5, R"({"correcto":"true"})");
    ASSERT_TRUE(p);
    EXPECT_NE(p->getTag(), PantallaBase::TAG_PANTALLA) << "the background hooks never find it";
    // Raises the error on the listener directly, with the list on show, to find out whose handler
    // is in the slot.
    lbl->connectionErrorReturn(1040);
    EXPECT_EQ(propio, 1) << "the connection-lost slot stays as the list found it";
}

TEST_F(RankingTest, OnlyTheSevenTypesMakeAListScreen) {
    // The values just outside the range on both sides, 0 and 8, and a negative one.
    for (int tipo : {0, 8, -1}) {
        SCOPED_TRACE(tipo);
        // A refused type yields a null pointer and no screen, so a caller with an unchecked type
        // has to test the result.
        EXPECT_EQ(PantallaRanking::create(tipo), nullptr);
    }
    // Read after all three attempts: the type is refused before a request is made.
    EXPECT_EQ(server->requestCount(), 0u);
}
