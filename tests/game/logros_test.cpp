// The achievements screen: the scrolling page, the icons of the achievements held, the new
// ones pulsing and announced once and then cleared, failures, and the back key and buttons.
#include <functional>
#include <set>

#include "eng/audio.h"
#include "estadisticas_fixture.h"
#include "screens/PantallaLogros.h"
#include "services/Sonidos.h"
#include "services/Utilidades.h"

namespace {

// Every achievement's flag, key and icon as the server and the match screens name them,
// and where its icon stands on the page.
struct Logro {
    // The member of the server's answer that says whether the achievement is held.
    const char* bandera;
    // The name under which the achievement is written in the local record of new ones.
    const char* clave;
    // Listed apart because it cannot be derived from the key: logro_1000_puntos goes with
    // ico_logro_1_puntos.png.
    const char* icono;
    // The icon's centre in page coordinates, measured from the lower-left corner. It matches
    // screen coordinates only when the scroll offset is zero.
    eng::Vec2 lugar;
};
// Three groups of eight, for duels, matches and points, each in two rows of four. The positions
// are not on an exact grid (the first row has 748 three times and then 742), so each one is
// written out.
const Logro kLogros[] = {
    {"duelosGanados1", "logro_1_duelo", "ico_logro_1_duelo.png", {76, 748}},
    {"duelosGanados10", "logro_10_duelo", "ico_logro_10_duelo.png", {182, 748}},
    {"duelosGanados50", "logro_50_duelo", "ico_logro_50_duelo.png", {287, 748}},
    {"duelosGanados100", "logro_100_duelo", "ico_logro_100_duelo.png", {396, 742}},
    {"duelosGanados500", "logro_500_duelo", "ico_logro_500_duelo.png", {76, 651}},
    {"duelosGanados1000", "logro_1000_duelo", "ico_logro_1000_duelo.png", {181, 649}},
    {"duelosGanados5000", "logro_5000_duelo", "ico_logro_5000_duelo.png", {287, 654}},
    {"duelosGanados10000", "logro_10000_duelo", "ico_logro_10000_duelo.png", {396, 653}},
    {"partidasGanadas1", "logro_1_partida", "ico_logro_1_partida.png", {76, 500}},
    {"partidasGanadas10", "logro_10_partida", "ico_logro_10_partida.png", {182, 500}},
    {"partidasGanadas50", "logro_50_partida", "ico_logro_50_partida.png", {287, 502}},
    {"partidasGanadas100", "logro_100_partida", "ico_logro_100_partida.png", {396, 496}},
    {"partidasGanadas500", "logro_500_partida", "ico_logro_500_partida.png", {76, 403}},
    {"partidasGanadas1000", "logro_1000_partida", "ico_logro_1000_partida.png", {182, 398}},
    {"partidasGanadas5000", "logro_5000_partida", "ico_logro_5000_partida.png", {287, 408}},
    {"partidasGanadas10000", "logro_10000_partida", "ico_logro_10000_partida.png", {396, 408}},
    {"puntosGanados1000", "logro_1000_puntos", "ico_logro_1_puntos.png", {76, 250}},
    {"puntosGanados10000", "logro_10000_puntos", "ico_logro_10000_puntos.png", {182, 250}},
    {"puntosGanados50000", "logro_50000_puntos", "ico_logro_50000_puntos.png", {287, 250}},
    {"puntosGanados100000", "logro_100000_puntos", "ico_logro_100000_puntos.png", {396, 247}},
    {"puntosGanados500000", "logro_500000_puntos", "ico_logro_500000_puntos.png", {76, 157}},
    {"puntosGanados1000000", "logro_1000000_puntos", "ico_logro_1000000_puntos.png", {179, 150}},
    {"puntosGanados5000000", "logro_5000000_puntos", "ico_logro_5000000_puntos.png", {289, 161}},
    {"puntosGanados10000000", "logro_10000000_puntos", "ico_logro_10000000_puntos.png", {396, 161}},
};

const char* const kSonido = "sonido/logro_nuevo.mp3";

class LogrosTest : public EstadisticasTest {
protected:
    // Sound is switched on because the tests count how often the new-achievement sound plays, and
    // the audio engine is reset last so that each test starts counting from zero.
    void SetUp() override {
        EstadisticasTest::SetUp();
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
        eng::AudioEngine::reset();
    }

    // The screen with the server answering `respuesta`, once the answer is in.
    PantallaLogros* abrirCon(const std::string& respuesta) {
        // Must come before the screen opens, since opening it is what sends the request.
        server->on("obtener_logros", respuesta);
        PantallaLogros* p = abrir<PantallaLogros>(PantallaLogros::scene());
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failure is reported, yet the pointer still goes back to the caller.
        EXPECT_TRUE(settleHttp());
        return p;
    }
    // An answer holding these flags as true.
    static std::string con(const std::set<std::string>& banderas) {
        // Each flag brings its own leading comma, so no set leaves a stray one:
        // con({"duelosGanados1"}) gives {"correcto":"true","duelosGanados1":true}, and an empty
        // set gives only the first member.
        std::string out = R"({"correcto":"true")";
        for (const std::string& b : banderas) out += ",\"" + b + "\":true";
        return out + "}";
    }

    // The local record of new achievements: keys separated by commas, or an empty text once a
    // visit has cleared it.
    static std::string registro() { return BDLocal::getStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS); }

    // The icons on the page, by image.
    std::set<std::string> iconos(const PantallaLogros* p) const {
        // Looks only at the direct children of the scrolled page and keeps the sprites whose image
        // starts with "ico_logro_", which leaves out the background and the buttons. Being a set,
        // it would not reveal an icon drawn twice.
        std::set<std::string> out;
        for (eng::Node* n : p->vistaLogros->getContainer()->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(n); s && s->getImageName().rfind("ico_logro_", 0) == 0)
                out.insert(s->getImageName());
        return out;
    }
    // Returns the first match, or null when the icon is not on the page. A caller that uses the
    // result unchecked must know the icon is there, either because iconos() listed it or because
    // the answer set every flag.
    eng::Sprite* icono(const PantallaLogros* p, const std::string& imagen) const {
        for (eng::Node* n : p->vistaLogros->getContainer()->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(n); s && s->getImageName() == imagen) return s;
        return nullptr;
    }
};

}  // namespace

// ---------------------------------------------------------------- the page

TEST_F(LogrosTest, ThePageIsTallerThanTheScreenAndStartsAtItsTop) {
    // Opened without abrirCon(), which would wait for the answer and so miss the spinner checked
    // below.
    server->on("obtener_logros", con({}));
    auto* p = abrir<PantallaLogros>(PantallaLogros::scene());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getTag(), PantallaBase::TAG_PANTALLA);
    EXPECT_TRUE(spinnerShowing());
    eng::ScrollView* vista = p->vistaLogros;
    ASSERT_EQ(scrollViewOnScreen(), vista);
    EXPECT_EQ(vista->getParent(), p);
    EXPECT_EQ(vista->getViewRect(), eng::Rect(0, 0, 480, 800));
    EXPECT_EQ(vista->getPageSize(), eng::Size(480, 982));
    // The page is 982 high and the view 800, so an offset of 800 - 982 = -182 lines up their top
    // edges and leaves the lowest 182 of the page out of sight.
    EXPECT_EQ(vista->getContentOffset(), eng::Vec2(0, -182));

    // On the page, measured from its lower-left corner.
    eng::Node* pagina = vista->getContainer();
    struct Imagen {
        const char* fichero;
        eng::Vec2 lugar;
    };
    // The background's centre is half the page size, 480 x 982, so it covers the whole page and
    // scrolls with it. The parent check below proves the buttons scroll too.
    for (const Imagen& i : {Imagen{"fondo_logros.jpg", {240, 491}}, Imagen{"ico_volver.png", {400, 905}},
                            Imagen{"bt_share.png", {402, 816}}}) {
        eng::Sprite* s = findByImage(i.fichero);
        ASSERT_TRUE(s) << i.fichero;
        EXPECT_EQ(s->getParent(), pagina) << i.fichero;
        EXPECT_EQ(s->getPosition(), i.lugar) << i.fichero;
    }
    eng::Label* titulo = etiquetaEn(pagina, 250, 910);
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->getString(), texto("logros"));
    EXPECT_FLOAT_EQ(titulo->getFontSize(), 40);
    EXPECT_TRUE(titulo->hasShadow());

    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(server->count("obtener_logros"), 1u);
    rapidjson::Document cuerpo = ultimoCuerpo("obtener_logros");
    // Fatal, because reading a member that is absent or not an integer would trip an assertion
    // inside rapidjson.
    ASSERT_TRUE(cuerpo.HasMember("idUsuario") && cuerpo["idUsuario"].IsInt());
    EXPECT_EQ(cuerpo["idUsuario"].GetInt(), kMiId);
}

TEST_F(LogrosTest, ThePointsGroupsLowerRowIsReachedByScrollingUpTheRestOfThePage) {
    std::set<std::string> todas;
    // Every flag is set so that all the icons exist; the lambda below uses what icono() returns
    // without a null check.
    for (const Logro& l : kLogros) todas.insert(l.bandera);
    auto* p = abrirCon(con(todas));
    ASSERT_TRUE(p);
    eng::ScrollView* vista = scrollViewOnScreen();
    ASSERT_TRUE(vista);
    // The achievements whose icons the screen shows whole.
    auto visibles = [&] {
        // An icon counts only if its whole box lies between 0 and 800 on the screen, so one cut by
        // an edge is left out.
        std::set<std::string> out;
        for (const Logro& l : kLogros) {
            const eng::Rect box = icono(p, l.icono)->getWorldBoundingBox();
            if (box.getMinY() >= 0 && box.getMaxY() <= 800) out.insert(l.clave);
        }
        return out;
    };
    // These icons stand at 150 to 161 on the page, below the 182 where the first view starts. The
    // row above them, at 247 to 250, appears at about 65 to 68 on the screen.
    const std::set<std::string> filaBaja = {"logro_500000_puntos", "logro_1000000_puntos", "logro_5000000_puntos",
                                            "logro_10000000_puntos"};
    std::set<std::string> resto;
    for (const Logro& l : kLogros)
        if (!filaBaja.count(l.clave)) resto.insert(l.clave);

    EXPECT_EQ(visibles(), resto) << "at first the view shows the page from 182 to 982";
    EXPECT_TRUE(isVisibleOnScreen(findByImage("ico_volver.png")));
    // Dragging by exactly the hidden 182 takes the offset from -182 to 0, the bottom of the page.
    dragArea(vista, 182);
    EXPECT_EQ(vista->getContentOffset(), eng::Vec2(0, 0));
    EXPECT_EQ(visibles().size(), 24u);
    // With the offset at zero, page and screen coordinates agree, so the centre equals the
    // position in the table.
    EXPECT_EQ(centreOf(icono(p, "ico_logro_1000000_puntos.png")), eng::Vec2(179, 150));
    // The page stops at its ends and does not spring back.
    dragArea(vista, 100);
    // Gives a spring-back the time to show before the offset is read again.
    advance(1);
    EXPECT_EQ(vista->getContentOffset(), eng::Vec2(0, 0));
    // Far more than the page can move, so the offset must stop at -182.
    dragArea(vista, -1000);
    advance(1);
    EXPECT_EQ(vista->getContentOffset(), eng::Vec2(0, -182));
    EXPECT_EQ(visibles(), resto);
}

// ---------------------------------------------------------------- achievements, new ones

TEST_F(LogrosTest, EachAchievementHeldShowsItsIconWhereItBelongs) {
    // The answer is kept as a text, and not as a set of flags, because con() writes only true
    // values and one case needs flags of other types.
    struct Caso {
        const char* nombre;
        std::string respuesta;
        std::set<std::string> iconos;
    };
    std::set<std::string> todasLasBanderas, todosLosIconos;
    for (const Logro& l : kLogros) {
        todasLasBanderas.insert(l.bandera);
        todosLosIconos.insert(l.icono);
    }
    const Caso casos[] = {
        {"none", con({}), {}},
        {"all", con(todasLasBanderas), todosLosIconos},
        {"the 1000 points", con({"puntosGanados1000"}), {"ico_logro_1_puntos.png"}},
        // The boolean rule: a numeric text counts by its number, the word true does not.
        {"flags of odd types",
         R"({"correcto":"true","duelosGanados10":"1","duelosGanados50":"true","partidasGanadas1":1,)"
         R"("partidasGanadas10":0,"puntosGanados10000":"0","puntosGanados50000":false,"duelosGanados1":null})",
         {"ico_logro_10_duelo.png", "ico_logro_1_partida.png"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto* p = abrirCon(c.respuesta);
        ASSERT_TRUE(p);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(iconos(p), c.iconos);
        // Checks only the icons present. A missing or unexpected one has already failed the
        // comparison of sets above.
        for (const Logro& l : kLogros) {
            if (eng::Sprite* s = icono(p, l.icono)) {
                EXPECT_EQ(s->getPosition(), l.lugar) << l.icono;
            }
        }
    }
}

TEST_F(LogrosTest, NewAchievementsPulseAndSoundOnceThenTheRecordIsCleared) {
    // `registro` is what the device holds as new, `banderas` what the server says is held, and
    // `pulsan` the icons found in both, the only ones that should move.
    struct Caso {
        const char* nombre;
        std::string registro;
        std::set<std::string> banderas;
        std::set<std::string> pulsan;
    };
    // The record may end in a comma, as in the case with several keys. A key pulses only if its
    // flag is also true, since without the flag there is no icon to move.
    const Caso casos[] = {
        {"nothing new", "", {"duelosGanados1", "puntosGanados1000"}, {}},
        {"the 1000 points, named after 1 point", "logro_1000_puntos", {"puntosGanados1000", "puntosGanados10000"},
         {"ico_logro_1_puntos.png"}},
        // A key matches only where it stands whole in the record.
        {"one duel is not ten", "logro_1_duelo", {"duelosGanados1", "duelosGanados10"}, {"ico_logro_1_duelo.png"}},
        {"ten duels are not one", "logro_10_duelo", {"duelosGanados1", "duelosGanados10"}, {"ico_logro_10_duelo.png"}},
        {"several, as the match screens add them", "logro_1_partida,logro_100_duelo,",
         {"partidasGanadas1", "duelosGanados100", "duelosGanados1"},
         {"ico_logro_1_partida.png", "ico_logro_100_duelo.png"}},
        {"a new key whose flag is false shows nothing", "logro_50_duelo", {"duelosGanados1"}, {}},
        {"no achievement at all", "logro_1_duelo", {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS, c.registro);
        eng::AudioEngine::reset();
        auto* p = abrirCon(con(c.banderas));
        ASSERT_TRUE(p);
        // The sound depends on the record alone: it plays once for any record that is not empty,
        // however many keys it holds and even when no icon pulses, as with logro_50_duelo and a
        // false flag.
        EXPECT_EQ(eng::AudioEngine::timesPlayed(kSonido), c.registro.empty() ? 0u : 1u);
        EXPECT_EQ(registro(), "") << "the visit clears the record";

        // A double pulse every 1.1 s: up to 1.3 at 0.2 s and 0.5 s, back to 1 at 0.3 s and
        // 0.6 s, then at rest until it starts again.
        struct Paso {
            // Time since the steps began, not since the previous step.
            double hasta;
            float escala;
        };
        // The last step falls in the second round: 1.1 + 0.2 = 1.3 s, where the scale is at its
        // peak again. The step at 1.0 s shows the rest between rounds.
        const Paso pasos[] = {{0.2, 1.3f}, {0.3, 1.0f}, {0.5, 1.3f}, {0.6, 1.0f}, {1.0, 1.0f}, {1.3, 1.3f}};
        double ahora = 0;
        for (const Paso& paso : pasos) {
            // Moves on by the difference only: from 0.3 to 0.5 s is an advance of 0.2.
            advance(paso.hasta - ahora);
            ahora = paso.hasta;
            for (const std::string& i : iconos(p)) {
                // Icons held from before must stay at 1 at every step, so a pulse applied to the
                // whole page would fail.
                const float esperada = c.pulsan.count(i) ? paso.escala : 1.0f;
                EXPECT_NEAR(icono(p, i)->getScale(), esperada, 0.02f) << i << " at " << paso.hasta << " s";
            }
        }
        // The next visit has nothing new.
        eng::AudioEngine::reset();
        // The same flags bring back the same icons, so only the cleared record can account for
        // their stillness.
        auto* otra = abrirCon(con(c.banderas));
        // The moment a pulse would be at 1.3, so a scale of 1 here shows that none is running.
        advance(0.2);
        for (const std::string& i : iconos(otra)) EXPECT_FLOAT_EQ(icono(otra, i)->getScale(), 1.0f) << i;
        EXPECT_EQ(eng::AudioEngine::timesPlayed(kSonido), 0u);
    }
}

TEST_F(LogrosTest, AFailedAnswerShowsNothingAndKeepsTheNewAchievementsForTheNextVisit) {
    for (const Fallo& f : fallos()) {
        SCOPED_TRACE(f.nombre);
        conFallo(f, "obtener_logros");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS, "logro_1_duelo");
        eng::AudioEngine::reset();
        auto* p = abrir<PantallaLogros>(PantallaLogros::scene());
        ASSERT_TRUE(settleHttp());
        advance(0.5);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_FALSE(popupShowing());
        EXPECT_TRUE(iconos(p).empty());
        EXPECT_TRUE(findByImage("ico_volver.png") && findByImage("bt_share.png") && findByImage("fondo_logros.jpg"));
        EXPECT_EQ(registro(), "logro_1_duelo");
        EXPECT_EQ(eng::AudioEngine::timesPlayed(kSonido), 0u);
        enviadoUnaVez(f, "obtener_logros");
    }
}

// ---------------------------------------------------------------- back key and buttons

TEST_F(LogrosTest, TheBackKeyLeavesForTheMainScreenOnlyWhenNothingShowsOverIt) {
    // `encima` puts something over the open screen, and `sale` says whether the back key should
    // then leave it.
    struct Caso {
        const char* nombre;
        std::function<void(PantallaLogros*)> encima;
        bool sale;
    };
    const Caso casos[] = {
        {"the spinner", [](PantallaLogros* p) { p->mostrarCargando(); }, false},
        {"an alert", [](PantallaLogros* p) { p->mostrarAlerta("aviso", "", ""); }, false},
        {"the opponent search", [](PantallaLogros* p) { p->mostrarAlertaLobby(""); }, false},
        {"nothing", [](PantallaLogros*) {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto* p = abrirCon(con({}));
        ASSERT_TRUE(p);
        c.encima(p);
        advance(0.3);
        // Differs from case to case, so it is noted before the key press and compared afterwards
        // instead of expecting a fixed value.
        const bool popupAntes = popupShowing();
        // Leaves in the log only what the key press writes.
        clearLog();
        pressBack();
        advance(0.5);
        EXPECT_EQ(showing<PantallaInicio>() != nullptr, c.sale);
        EXPECT_FALSE(logged("ESCAPE"));
        EXPECT_FALSE(logged("ATRAS"));
        if (!c.sale) {
            // Compares the pointer, so the same screen must still be there and not a new one of
            // its kind.
            EXPECT_EQ(showing<PantallaLogros>(), p);
            EXPECT_EQ(popupShowing(), popupAntes) << "an open alert is not closed";
        }
    }
}

TEST_F(LogrosTest, TheButtonsOnThePageFollowTheScreenConventions) {
    server->on("obtener_logros", con({}));
    // Opened without waiting for the answer, so that the spinner is still up for the first two
    // taps.
    auto* p = abrir<PantallaLogros>(PantallaLogros::scene());
    ASSERT_TRUE(p);
    eng::Node* volver = findByImage("ico_volver.png");
    eng::Node* compartir = findByImage("bt_share.png");
    ASSERT_TRUE(volver && compartir);
    // Under the spinner neither answers.
    tapNode(compartir);
    tapNode(volver);
    advance(0.3);
    EXPECT_EQ(showing<PantallaLogros>(), p);
    EXPECT_EQ(java.sent(MensajesJava::QUITAR_PUBLICIDAD), 0u);

    ASSERT_TRUE(settleHttp());
    // Scrolled, the back button is found where the page took it, and pops.
    dragArea(scrollViewOnScreen(), 100);
    // The offset goes from -182 to -82, so the button at 905 on the page is now at 905 - 82 = 823.
    EXPECT_EQ(centreOf(volver), eng::Vec2(400, 823));
    tapNode(volver);
    // Checked before time moves on, while the screen that owns the button is still the one on
    // show.
    EXPECT_NE(volver->getActionByTag(Utilidades::TAG_ANIMACION_BOTON), nullptr);
    advance(0.3);
    EXPECT_TRUE(showing<PantallaInicio>());
}
