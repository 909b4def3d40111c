// Particle emitters: how many particles go out and for how long, how each moves, grows
// and fades over its life, where particles stay when the emitter moves, when an emitter
// stops and leaves, that its variances draw only on the effects stream, and numbers of a
// definition file that are not numbers; then how the offscreen renderer shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "eng/particle_system.h"
#include "support/engine_test.h"
#include "support/render_kit.h"

using eng::Color3B;
using eng::Color4B;
using eng::ParticleEmitter;
using eng::Vec2;

namespace {

// A definition of still, lasting particles: 10 a second up to 10 alive, none moving.
const std::map<std::string, std::string> kQuieta = {
    {"maxParticles", "10"},       {"particleLifespan", "1"}, {"startParticleSize", "20"},
    {"finishParticleSize", "-1"}, {"startColorRed", "1"},    {"startColorGreen", "1"},
    {"startColorBlue", "1"},      {"startColorAlpha", "1"},  {"finishColorRed", "1"},
    {"finishColorGreen", "1"},    {"finishColorBlue", "1"},  {"finishColorAlpha", "1"},
};

// Fixture in which a red 8 x 8 image and a running, empty scene stand ready before each test.
// Emitters come from definition files written on the spot, so a test names only the keys in which
// it differs from kQuieta.
class ParticleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = eng::Scene::create();
        eng::Director::instance().runWithScene(scene);
        frame();
        ASSERT_TRUE(testkit::writeSolidPng(writablePath() + "rojo.png", 8, 8, Color4B(255, 0, 0, 255)));
    }

    // A definition file of `base` with `changes` on top (a value "" drops the key).
    std::string definition(std::map<std::string, std::string> changes,
                           const std::map<std::string, std::string>& base = kQuieta) {
        // Works on a copy, so the shared base stays as it was for the next call. A key changed to
        // "" remains in the map and is skipped when the file is written, which is how a test
        // leaves out a key of the base.
        std::map<std::string, std::string> keys = base;
        for (auto& [k, v] : changes) keys[k] = v;
        std::ostringstream o;
        o << "<plist version=\"1.0\"><dict>\n";
        for (const auto& [k, v] : keys) {
            if (v.empty()) continue;
            // A value made only of digits, minus signs and dots is written as a real; one with any
            // other character becomes a string. So "0.5" goes out as a real, while "1e12", "nan"
            // and "inf" go out as strings.
            const bool text = v.find_first_not_of("-0123456789.") != std::string::npos;
            o << "<key>" << k << "</key>" << (text ? "<string>" : "<real>") << v << (text ? "</string>" : "</real>")
              << "\n";
        }
        o << "</dict></plist>\n";
        // The counter rises with each call, so two emitters of one test never share a definition
        // file.
        const std::string path = writablePath() + "def" + std::to_string(++files) + ".plist";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path) << o.str();
        return path;
    }

    // Position is in the parent's coordinates, and a null parent means the test's scene. A test
    // that reads the emitter after it may have left its parent has to retain it first.
    ParticleEmitter* emitter(std::map<std::string, std::string> changes, float x = 240, float y = 400,
                             eng::Node* parent = nullptr) {
        ParticleEmitter* e = ParticleEmitter::create(definition(std::move(changes)));
        e->setTexture(writablePath() + "rojo.png");
        e->setPosition(x, y);
        (parent ? parent : scene)->addChild(e);
        return e;
    }

    // Frames until the emitter has `n` particles out (a few seconds at most).
    void untilParticles(const ParticleEmitter* e, std::size_t n) {
        // Goes one frame at a time and stops on the first that has enough, so the newest particle
        // is still fresh: the test of movement expects it within 0.001 of the emitter. The limit
        // of 600 frames keeps an emitter that sends nothing out from hanging the test.
        for (int i = 0; i < 600 && e->getParticleCount() < n; ++i) frames(1);
        // A fatal failure here leaves only this helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on to index an empty particle list.
        ASSERT_GE(e->getParticleCount(), n) << "the emitter sent out too few";
    }

    eng::Scene* scene = nullptr;
    int files = 0;
};

}  // namespace

// The rate is the count divided by the life: kQuieta gives 10 / 1 = 10 a second, so half a second
// sends out 5. With no duration among the keys the emitter goes on, and is still active after 3
// seconds.
TEST_F(ParticleTest, EmitsAtItsRateUpToItsCountForItsDuration) {
    struct Caso {
        const char* nombre;
        std::map<std::string, std::string> cambios;
        double tiempo;
        std::size_t vivas;
        bool activa;
    };
    // The short lives go out at 4 / 0.2 = 20 a second, but at most 4 are alive at a time. A
    // duration of 0.3 at 10 a second gives 3 particles, which outlive the emission by up to a
    // second: still there at 0.6, gone at 1.5. Having no life or no count stops the particles but
    // leaves the emitter active.
    const Caso casos[] = {
        {"half a second: half the count", {}, 0.5, 5, true},
        {"the count is the most alive", {}, 3.0, 10, true},
        {"short lives: each dies before the count is out", {{"particleLifespan", "0.2"}, {"maxParticles", "4"}},
         0.5, 4, true},
        {"a duration ends the emission, not the particles", {{"duration", "0.3"}}, 0.6, 3, false},
        {"the particles of a finished emitter die out", {{"duration", "0.3"}}, 1.5, 0, false},
        {"no life: nothing goes out", {{"particleLifespan", ""}}, 1.0, 0, true},
        {"no count", {{"maxParticles", "0"}}, 1.0, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ParticleEmitter* e = emitter(c.cambios);
        advance(c.tiempo);
        // A frame either way of the exact count.
        EXPECT_NEAR(static_cast<double>(e->getParticleCount()), static_cast<double>(c.vivas), 1.0);
        // The tolerance above would let 11 pass for 10; the count of the definition is a hard
        // limit.
        EXPECT_LE(e->getParticleCount(), static_cast<std::size_t>(e->definitionNumber("maxParticles")));
        EXPECT_EQ(e->isActive(), c.activa);
        // Taken out so that the emitters of earlier cases do not run on beside the next one.
        e->removeFromParent();
    }
}

TEST_F(ParticleTest, EachParticleMovesGrowsAndFadesOverItsLife) {
    // One particle at most, so index 0 is the same particle from its birth to its death.
    ParticleEmitter* e = emitter({{"speed", "100"},
                                  {"angle", "90"},
                                  {"gravityx", "-40"},
                                  {"finishParticleSize", "4"},
                                  {"finishColorGreen", "0"},
                                  {"finishColorAlpha", "0"},
                                  {"maxParticles", "1"}});
    ASSERT_NO_FATAL_FAILURE(untilParticles(e, 1));
    // A copy of the newborn particle, since the emitter keeps changing its own as frames run. The
    // reference further down is taken only after the time has passed.
    const ParticleEmitter::Particle inicio = e->getParticles()[0];
    EXPECT_NEAR(inicio.position.x, 240, 1e-3);
    EXPECT_NEAR(inicio.position.y, 400, 1e-3);
    EXPECT_FLOAT_EQ(inicio.size, 20);
    advance(0.5);
    ASSERT_EQ(e->getParticleCount(), 1u);
    const ParticleEmitter::Particle& p = e->getParticles()[0];
    // Up at 100 points a second; gravity pulls it left, faster and faster.
    EXPECT_NEAR(p.position.y, 450, 0.5);
    // A steady pull of 40 over half a second moves a body 40 x 0.5 x 0.5 / 2 = 5 points, to 235.
    // Steps that raise the speed before moving go slightly further, so the position must lie
    // between 225 and 235, both ends excluded.
    EXPECT_LT(p.position.x, 240 - 40 * 0.5 * 0.5 * 0.5);
    EXPECT_GT(p.position.x, 240 - 40 * 0.5 * 0.5 * 1.5);
    // 40 points a second gained each second, for half a second, to the left.
    EXPECT_NEAR(p.velocity.x, -20, 0.5);
    // Half way through its life: half way from 20 to 4 points, and from the start colour
    // to the finish colour.
    EXPECT_NEAR(p.size, 12, 0.3);
    EXPECT_NEAR(p.green, 0.5, 0.02);
    EXPECT_NEAR(p.alpha, 0.5, 0.02);
    // Red starts and finishes at 1, so the fade of the other channels must leave it alone.
    EXPECT_FLOAT_EQ(p.red, 1);
    // The particle is now 1.05 seconds old, past its life of 1. The count of 0 also requires that
    // no successor has gone out yet.
    advance(0.55);
    EXPECT_EQ(e->getParticleCount(), 0u) << "it died at the end of its life";
}

// Type 0 keeps positions in the world; types 1 and 2 keep them in the emitter's own space.
TEST_F(ParticleTest, ParticlesStayWhereTheyWereEmittedUnlessTheDefinitionKeepsThemWithTheEmitter) {
    struct Caso {
        const char* tipo;
        bool siguen;
    };
    for (const Caso& c : {Caso{"0", false}, Caso{"1", true}, Caso{"2", true}}) {
        SCOPED_TRACE(std::string("positionType ") + c.tipo);
        eng::Layer* capa = eng::Layer::create();
        // The layer is shifted so that world and layer coordinates differ: (50, 60) in the layer
        // is (150, 60) in the world. Without the shift a position kept in the layer's space would
        // pass for one in the world.
        capa->setPosition(100, 0);
        scene->addChild(capa);
        ParticleEmitter* e = emitter({{"positionType", c.tipo}, {"maxParticles", "1"}}, 50, 60, capa);
        ASSERT_NO_FATAL_FAILURE(untilParticles(e, 1));
        EXPECT_EQ(e->particlesFollowEmitter(), c.siguen);
        // In the world: the layer's place counts; in the emitter's space: its own middle.
        EXPECT_EQ(e->getParticles()[0].position, c.siguen ? e->getAnchorPointInPoints() : Vec2(150, 60));
        // The stored numbers must not change in either case: a free particle stays at its spot in
        // the world, and a following one is measured from the emitter that carries it along.
        e->setPosition(300, 300);
        frames(1);
        EXPECT_EQ(e->getParticles()[0].position, c.siguen ? e->getAnchorPointInPoints() : Vec2(150, 60));
        capa->removeFromParent();
    }
}

TEST_F(ParticleTest, AnEmitterToldToLeavesOnceItsLastParticleHasDied) {
    for (bool quitar : {false, true}) {
        SCOPED_TRACE(quitar ? "autoRemoveOnFinish" : "stays");
        ParticleEmitter* e = emitter({{"duration", "0.2"}, {"autoRemoveOnFinish", quitar ? "1" : "0"}});
        // Leaving the parent may drop the last other reference, and the checks below still read
        // the emitter afterwards.
        e->retain();
        // Emission ends at 0.2, but particles live a second, so some are left at 0.5. By 1.5 even
        // one sent out at the very end has died.
        advance(0.5);
        EXPECT_FALSE(e->isActive());
        EXPECT_GT(e->getParticleCount(), 0u);
        EXPECT_NE(e->getParent(), nullptr) << "its particles still live";
        advance(1.0);
        EXPECT_EQ(e->getParticleCount(), 0u);
        // Only the emitter told to remove itself may be without a parent; the other waits for the
        // test to take it out.
        EXPECT_EQ(e->getParent() == nullptr, quitar);
        if (e->getParent()) e->removeFromParent();
        e->release();
    }
    // Reset: emitting anew, the old particles gone.
    ParticleEmitter* e = emitter({{"duration", "0.2"}});
    advance(0.5);
    // The duration has run out and particles are still alive, so the reset has both to restart the
    // emission and to clear the list at once, before another frame runs.
    e->resetSystem();
    EXPECT_TRUE(e->isActive());
    EXPECT_EQ(e->getParticleCount(), 0u);
    advance(0.2);
    EXPECT_GT(e->getParticleCount(), 0u);
}

TEST_F(ParticleTest, VariancesDrawOnTheEffectsStreamOnly) {
    const std::map<std::string, std::string> variado = {
        {"speed", "50"}, {"speedVariance", "40"}, {"angleVariance", "180"}, {"startParticleSizeVariance", "5"},
        {"sourcePositionVariancex", "10"}, {"startColorVarianceBlue", "1"}, {"particleLifespanVariance", "0.5"}};
    // Runs a new emitter for a fixed time and lays out x, y, size and blue of each particle in one
    // flat list, so that two runs can be compared as a whole.
    auto lugares = [&] {
        ParticleEmitter* e = emitter(variado);
        advance(0.6);
        std::vector<float> v;
        for (const auto& p : e->getParticles()) {
            v.push_back(p.position.x);
            v.push_back(p.position.y);
            v.push_back(p.size);
            v.push_back(p.blue);
        }
        e->removeFromParent();
        return v;
    };
    eng::Random::seed(5);
    // The first number of the game's stream after this seed. The seed is then set again and the
    // emitter run; if that took even one number from the game's stream, the next draw would be a
    // later one.
    const std::uint32_t juego = eng::Random::draw(eng::Random::Stream::Game);
    eng::Random::seed(5);
    const auto primera = lugares();
    // More than 8 values means at least three particles of four values each. Two empty lists would
    // be equal and prove nothing.
    ASSERT_GT(primera.size(), 8u);
    EXPECT_EQ(eng::Random::draw(eng::Random::Stream::Game), juego) << "an effect drew on the game's stream";
    // Seeds this stream alone. The first run was seeded by the call without a stream, so equal
    // results also show that the general call sets the effects stream in the same way.
    eng::Random::seed(eng::Random::Stream::Effects, 5);
    EXPECT_EQ(lugares(), primera) << "the same seed, the same particles";
    eng::Random::seed(eng::Random::Stream::Effects, 6);
    // Another seed has to change the outcome, or the equality above could come from variances that
    // are never applied.
    EXPECT_NE(lugares(), primera);
}

TEST_F(ParticleTest, NumbersThatAreNotNumbersReadAsAbsentAndTheCountIsHeld) {
    ParticleEmitter* e =
        emitter({{"maxParticles", "1e12"}, {"particleLifespan", "0.001"}, {"speed", "nan"}, {"gravityy", "inf"}});
    // The value passed as the default comes back, just as for a key that is not in the file.
    EXPECT_EQ(e->definitionNumber("speed", 7), 7);
    EXPECT_EQ(e->definitionNumber("gravityy", 3), 3);
    advance(0.1);
    // 1e12 is a proper number, unlike "nan", so it is not dropped but held to the emitter's own
    // limit.
    EXPECT_LE(e->getParticleCount(), static_cast<std::size_t>(ParticleEmitter::kMaxParticles));
    for (const auto& p : e->getParticles()) {
        EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
    }
    // Particles flung far off the picture neither show nor stop the drawing of the rest.
    e->removeFromParent();
    // These values are finite and fit a float, whose largest is about 3.4e38, but the square of
    // either does not.
    emitter({{"speed", "1e20"}, {"startParticleSize", "1e25"}, {"finishParticleSize", "1e25"}}, 100, 100);
    eng::Sprite* s = eng::Sprite::create(writablePath() + "rojo.png");
    s->setPosition(400, 700);
    scene->addChild(s);
    advance(0.5);
    // Emptied here so that the check below sees only what the drawing itself logs.
    clearLog();
    const testkit::Shot shot = testkit::renderScreen(writablePath() + "lejos.png");
    EXPECT_FALSE(logged("render:"));
    EXPECT_TRUE(testkit::near(shot.at(400, 700), Color3B::RED)) << "the rest of the screen is drawn";
    // A particle of size 1e25 drawn near here would cover the whole screen, so black shows that
    // none was drawn.
    EXPECT_TRUE(testkit::near(shot.at(100, 100), Color3B::BLACK));
}

// ---------------------------------------------------------------- drawn

TEST_F(ParticleTest, TheRendererDrawsEachParticleTintedAtItsSizeAndAlpha) {
    struct Caso {
        const char* nombre;
        std::map<std::string, std::string> cambios;
        Color3B fondo;
        Color3B visto;  // in the middle of the particles
    };
    // The tint gives 0.4 x 255 = 102. Half of red over blue leaves half of each, 128. A
    // destination factor of 1 keeps the blue whole and adds the red. Start and finish colours are
    // equal, so the result does not depend on the particle's age when the picture is taken.
    const Caso casos[] = {
        {"the image as it is", {}, Color3B::BLACK, Color3B(255, 0, 0)},
        {"tinted by its colour", {{"startColorRed", "0.4"}, {"finishColorRed", "0.4"}}, Color3B::BLACK,
         Color3B(102, 0, 0)},
        {"half transparent over blue", {{"startColorAlpha", "0.5"}, {"finishColorAlpha", "0.5"}}, Color3B::BLUE,
         Color3B(128, 0, 128)},
        {"added to what lies under it", {{"blendFuncDestination", "1"}}, Color3B::BLUE, Color3B(255, 0, 255)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        eng::Scene* s = eng::Scene::create();
        s->addChild(eng::LayerColor::create(Color4B(c.fondo, 255)));
        std::map<std::string, std::string> una = c.cambios;
        // Still particles lie exactly on top of one another, and a second one would deepen the
        // half transparent colour.
        una["maxParticles"] = "1";
        ParticleEmitter* e = ParticleEmitter::create(definition(una));
        e->setTexture(writablePath() + "rojo.png");
        e->setPosition(120, 600);
        s->addChild(e);
        // The scene has to be running before the wait below, as the emitter sends particles out
        // only while frames reach it.
        eng::Director::instance().replaceScene(s);
        ASSERT_NO_FATAL_FAILURE(untilParticles(e, 1));
        const testkit::Shot shot = testkit::renderScreen(writablePath() + "particulas.png");
        ASSERT_FALSE(shot.empty());
        EXPECT_TRUE(testkit::near(shot.at(120, 600), c.visto, 3)) << "seen " << int(shot.at(120, 600).r) << ","
                                                                  << int(shot.at(120, 600).g) << ","
                                                                  << int(shot.at(120, 600).b);
        // One still particle of 20 points, on the emitter's place.
        const eng::Rect caja = shot.boxOfAllBut(c.fondo);
        EXPECT_NEAR(caja.size.width, 20, 1.5);
        EXPECT_NEAR(caja.size.height, 20, 1.5);
        EXPECT_NEAR(caja.getMidX(), 120, 1);
        EXPECT_NEAR(caja.getMidY(), 600, 1);
    }
}

TEST_F(ParticleTest, AMovingEmitterDrawsATrailAndAHiddenOneNothing) {
    // 60 particles a second along 600 points a second leave one every 10 points, so each 30 point
    // stretch searched below holds about three. Those near y 120 went out about 0.03 seconds after
    // the start and are still within their life of one second when the picture is taken.
    ParticleEmitter* e = emitter({{"maxParticles", "60"}, {"startParticleSize", "6"}}, 100, 100);
    e->runAction(eng::MoveTo::create(1.0f, Vec2(100, 700)));
    advance(1.0);
    testkit::Shot shot = testkit::renderScreen(writablePath() + "estela.png");
    // Red all along the way up, where the particles were left.
    for (float y : {120.0f, 300.0f, 500.0f, 680.0f}) {
        EXPECT_GT(shot.count(Color3B::RED, 12, eng::Rect(90, y - 15, 20, 30)), 0u) << "nothing near y " << y;
    }
    EXPECT_EQ(shot.count(Color3B::RED, 12, eng::Rect(200, 0, 280, 800)), 0u) << "red away from the trail";
    // No frame runs between the two pictures, so the particles are still alive and only the hiding
    // can account for their absence.
    e->setVisible(false);
    shot = testkit::renderScreen(writablePath() + "oculta.png");
    EXPECT_EQ(shot.count(Color3B::RED), 0u);
}
