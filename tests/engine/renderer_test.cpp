// The renderer that draws frame after frame (the window's): it draws when what the tree
// shows changed and only then, its picture stays within half a pixel of the screenshot's,
// and keeping images and text between pictures changes no pixel of a screenshot.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "eng/edit_box.h"
#include "eng/engine.h"
#include "eng/list_view.h"
#include "eng/particle_system.h"
#include "eng/render.h"
#include "support/engine_test.h"
#include "support/render_kit.h"

using eng::Color3B;
using eng::Color4B;
using eng::Vec2;

namespace {

// How far two pictures of the same size are apart.
struct Difference {
    double mean = 0;          // mean absolute difference per channel, 0 to 255
    double farShare = 0;      // share of the pixels with a channel more than 64 apart
    // Compares the whole byte buffers, so alpha counts here, while mean and farShare look at the
    // first three channels.
    bool identical = false;
};

// Pictures of different sizes, or an empty first one, get the worst figures and stay not
// identical. A render that yielded nothing therefore fails the closeness checks, even against
// another empty picture.
Difference compare(const eng::Picture& a, const eng::Picture& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) {
        d.mean = 255;
        d.farShare = 1;
        return d;
    }
    d.identical = a.rgba == b.rgba;
    double sum = 0;
    std::size_t far = 0;
    // Steps over four bytes per pixel and reads three. A pixel whose channels differ by 70, 0 and
    // 10 adds 80 to the sum and, with a worst of 70, counts once as far; a worst of exactly 64
    // would not count.
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int diff = std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]});
            sum += diff;
            worst = std::max(worst, diff);
        }
        if (worst > 64) ++far;
    }
    const double pixels = static_cast<double>(a.rgba.size() / 4);
    d.mean = sum / (pixels * 3);
    d.farShare = static_cast<double>(far) / pixels;
    return d;
}

// Readers stop at an image's end, so bytes past it give files of different pictures one size.
void padTo(const std::string& path, long size) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    // A fatal assertion leaves just the function it stands in, which must return void. The caller
    // carries on after such a failure.
    ASSERT_NE(f, nullptr);
    while (std::ftell(f) < size) std::fputc(0, f);
    std::fclose(f);
}

class RendererTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = eng::Scene::create();
        eng::Director::instance().runWithScene(scene);
        frame();
    }
    // The switch is not part of the fixture, so a test that turns it off would otherwise leave it
    // off for the tests after it.
    void TearDown() override {
        eng::setRenderReuse(true);
        EngineTest::TearDown();
    }

    static std::string img(const std::string& name) {
        return eng::FileUtils::instance().fullPathForFilename("img/" + name);
    }

    eng::Sprite* sprite(const std::string& name, float x, float y, eng::Node* parent = nullptr) {
        eng::Sprite* s = eng::Sprite::create(img(name));
        s->setPosition(x, y);
        (parent ? parent : scene)->addChild(s);
        return s;
    }

    eng::Label* label(const std::string& text, float x, float y, float size = 28) {
        eng::Label* l = eng::Label::createWithSystemFont(text, "RobotoCondensed-Regular.ttf", size,
                                                         eng::Size(300, 60), eng::TextHAlignment::CENTER);
        l->enableShadow(Color4B::BLACK, eng::Size(2, -2));
        l->setPosition(x, y);
        scene->addChild(l);
        return l;
    }

    // A screen with a bit of everything the renderer draws.
    void busyScreen() {
        sprite("splash.jpg", 240, 400);
        const char* names[] = {"bt_verde.png", "bt_rojo.png", "ico_amigos.png", "sec_listados.png", "bt_share.png"};
        for (int i = 0; i < 25; ++i) {
            // A grid of five columns and five rows at fractional positions, so that placing images
            // on whole pixels makes a difference. For i = 7 the column is 2 and the row 1, which
            // gives x = 230.5 and y = 210.9.
            eng::Sprite* s = sprite(names[i % 5], 40.3f + static_cast<float>(i % 5) * 95.1f,
                                    60.7f + static_cast<float>(i / 5) * 150.2f);
            // The two axes cycle with different periods, so the images are mostly stretched
            // unevenly: i = 7 gets 0.62 by 0.9.
            s->setScale(0.45f + 0.17f * static_cast<float>(i % 6), 0.6f + 0.1f * static_cast<float>(i % 4));
            // The remainder runs from 0 to 115, so opacity stays within 140 to 255 and fits the
            // byte. For i = 7, 161 % 116 is 45 and the opacity 185.
            s->setOpacity(static_cast<std::uint8_t>(140 + (i * 23) % 116));
            // The differing moduli mix the effects: sprite 10 is flipped both ways, 18 is flipped
            // and tinted. The turned ones are 1, 7, 13 and 19, and none of them is flipped or
            // tinted.
            if (i % 6 == 1) s->setRotation(static_cast<float>(17 * i));
            if (i % 4 == 2) s->setFlippedX(true);
            if (i % 7 == 3) s->setFlippedY(true);
            if (i % 3 == 0) s->setColor(Color3B(255, 140, 90));
        }
        // The frames have to be registered before the sprites below can be created by frame name.
        eng::SpriteFrameCache::instance().addSpriteFramesWithFile("img/teclado.plist");
        for (int i = 0; i < 6; ++i) {
            eng::Sprite* k = eng::Sprite::createWithSpriteFrameName(i % 2 ? "letra_teclado_a.png" : "letra_borrar.png");
            k->setPosition(50.5f + static_cast<float>(i) * 70, 740.25f);
            k->setScale(0.9f + 0.15f * static_cast<float>(i));
            scene->addChild(k);
        }
        scene->addChild(eng::LayerColor::create(Color4B(0, 0, 0, 120), 480, 800));
        for (int i = 0; i < 6; ++i) label("Pregunta número " + std::to_string(i), 240.4f, 100.0f + i * 110.3f);
        eng::EditBox* box = eng::EditBox::create(eng::Size(220.5f, 50), "img/campo_input.png");
        box->setPosition(160.3f, 520.6f);
        box->setFont("RobotoCondensed-Regular.ttf", 24);
        box->setPlaceHolder("usuario");
        box->setText("ana@correo.es");
        scene->addChild(box);
        eng::ListView* list = eng::ListView::create();
        list->setContentSize(eng::Size(220, 150));
        list->setPosition(240.5f, 200.5f);
        for (int i = 0; i < 4; ++i) list->pushBackCustomItem(eng::Button::create(img("sec_listados.png")));
        scene->addChild(list);
        list->doLayout();
        list->setScrollOffset(33);
        eng::ParticleEmitter* e = eng::ParticleEmitter::create("img/explosion_cohete.plist");
        e->setPosition(300, 600);
        scene->addChild(e);
        // Gives the emitter time to put particles on the screen. The tests that use this screen do
        // not advance again, so the pictures they compare show the same moment.
        advance(0.3);
    }

    // Uses EXPECT since a fatal assertion cannot stand in a function that returns a value. After a
    // failure the picture is still returned, and compare judges an empty one as different.
    eng::Picture screenshot() {
        eng::Picture p;
        EXPECT_TRUE(eng::renderToPicture(scene, 480, 800, p));
        return p;
    }

    eng::Scene* scene = nullptr;
};

// ---------------------------------------------------------------- what is drawn

TEST_F(RendererTest, KeepingImagesAndTextChangesNoPixelOfAScreenshot) {
    busyScreen();
    // The reference is taken with reuse off, so it cannot itself be drawn from kept copies.
    eng::setRenderReuse(false);
    const eng::Picture fresh = screenshot();
    eng::setRenderReuse(true);
    const eng::Picture first = screenshot();   // fills the stores
    const eng::Picture second = screenshot();  // drawn from them
    EXPECT_TRUE(compare(fresh, first).identical);
    EXPECT_TRUE(compare(fresh, second).identical);

    // A renderer of exact quality draws what the screenshot draws, frame after frame.
    eng::Renderer exact(480, 800, eng::Renderer::Quality::Exact);
    eng::Picture drawn;
    for (int i = 0; i < 2; ++i) {
        // The scene does not change between the two rounds, so without this the second draw would
        // return false and the assertion below would fail.
        exact.invalidate();
        ASSERT_TRUE(exact.draw(scene));
        exact.toPicture(drawn);
        EXPECT_TRUE(compare(fresh, drawn).identical) << "frame " << i;
    }
}

TEST_F(RendererTest, TheWindowsPictureIsTheScreenshotWithinHalfAPixel) {
    busyScreen();
    const eng::Picture exact = screenshot();
    eng::Renderer window(480, 800);
    ASSERT_TRUE(window.draw(scene));
    eng::Picture drawn;
    window.toPicture(drawn);
    const Difference d = compare(exact, drawn);
    // Images land on whole pixels: edges move by up to half a pixel, nothing else.
    EXPECT_LT(d.mean, 3.0);
    // Of the 384000 pixels of a 480 by 800 picture, fewer than 7680 may be far off. The mean alone
    // could hide a small image drawn in the wrong place.
    EXPECT_LT(d.farShare, 0.02);
    EXPECT_FALSE(d.identical) << "the window's picture should come from its own copies";

    // Drawn again from the copies it keeps: the same picture.
    window.invalidate();
    // The draw has to happen for this check to mean something: had it been skipped, the second
    // picture would match the first simply by being the same one.
    ASSERT_TRUE(window.draw(scene));
    eng::Picture again;
    window.toPicture(again);
    EXPECT_TRUE(compare(drawn, again).identical);
}

// ---------------------------------------------------------------- when it draws

TEST_F(RendererTest, DrawsWhenWhatTheScreenShowsChangedAndOnlyThen) {
    eng::Sprite* boton = sprite("bt_verde.png", 240, 300);
    // Overlaps the button, which the z order case relies on: where two nodes do not overlap,
    // swapping their order changes no pixel.
    eng::Label* texto = label("Hola", 240, 320);  // under the button
    eng::Layer* capa = eng::Layer::create();
    scene->addChild(capa);
    eng::Sprite* hijo = sprite("ico_amigos.png", 100, 650, capa);
    eng::EditBox* caja = eng::EditBox::create(eng::Size(200, 50), "img/campo_input.png");
    caja->setPosition(240, 120);
    caja->setPlaceHolder("usuario");
    scene->addChild(caja);

    // The changes run in this order on one scene and build on each other. The child is shown again
    // before it is removed, since removing a hidden node would change nothing, and no later row
    // touches it.
    const struct {
        const char* name;
        std::function<void()> change;
        // Used twice: as the value draw must return, and to decide whether the pixels must differ
        // from those before the change.
        bool shows;  // whether the picture must change
    } cases[] = {
        {"a move", [&] { boton->setPosition(250, 310); }, true},
        {"a move of a parent", [&] { capa->setPosition(5, -5); }, true},
        {"a scale", [&] { boton->setScale(1.2f); }, true},
        {"a turn", [&] { hijo->setRotation(30); }, true},
        {"opacity", [&] { boton->setOpacity(100); }, true},
        {"a parent's opacity", [&] { capa->setOpacity(90); }, true},
        {"a tint", [&] { boton->setColor(Color3B(255, 0, 0)); }, true},
        {"a text", [&] { texto->setString("Adiós"); }, true},
        {"a text colour", [&] { texto->setTextColor(Color4B(0, 255, 0, 255)); }, true},
        {"hidden", [&] { hijo->setVisible(false); }, true},
        {"shown again", [&] { hijo->setVisible(true); }, true},
        {"z order", [&] { boton->setLocalZOrder(50); }, true},
        {"another image", [&] { boton->setTexture(img("bt_rojo.png")); }, true},
        {"typing", [&] { caja->typeText("ana"); }, true},
        {"a child added", [&] { sprite("bt_azul.png", 300, 600); }, true},
        {"a child removed", [&] { hijo->removeFromParent(); }, true},
        {"the same value again", [&] { boton->setPosition(boton->getPosition()); }, false},
        {"a node that draws nothing", [&] { capa->setName("capa"); }, false},
        {"a frame passing", [&] { advance(0.5); }, false},
    };
    eng::Renderer window(480, 800);
    ASSERT_TRUE(window.draw(scene)) << "the first frame is always drawn";
    EXPECT_FALSE(window.draw(scene)) << "nothing changed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Picture before;
        window.toPicture(before);
        c.change();
        EXPECT_EQ(window.draw(scene), c.shows);
        EXPECT_FALSE(window.draw(scene)) << "drawn twice for one change";
        // Whatever it drew or left, it shows what a fresh renderer shows.
        eng::Renderer fresh(480, 800);
        // This renderer has drawn nothing before, so its picture holds no leftovers. Comparing
        // with it catches a window that skipped a needed draw or kept stale pixels.
        fresh.draw(scene);
        eng::Picture now, expected;
        window.toPicture(now);
        fresh.toPicture(expected);
        EXPECT_TRUE(compare(now, expected).identical);
        // A return value of true proves only that it drew. This also proves that the row's change
        // can be seen, so a row that alters nothing visible fails.
        if (c.shows) {
            EXPECT_FALSE(compare(before, now).identical) << "drawn, but the picture did not change";
        }
    }
}

TEST_F(RendererTest, AnotherSceneThatShowsTheSameIsNotDrawnAgain) {
    sprite("bt_verde.png", 240, 300);
    eng::Renderer window(480, 800);
    ASSERT_TRUE(window.draw(scene));
    eng::Scene* twin = eng::Scene::create();
    eng::Sprite* s = eng::Sprite::create(img("bt_verde.png"));
    s->setPosition(240, 300);
    twin->addChild(s);
    // The twin is made of other node objects with the same image and position, so the decision has
    // to rest on what is shown, not on which nodes show it.
    EXPECT_FALSE(window.draw(twin));
    EXPECT_TRUE(window.draw(nullptr)) << "no scene: a black picture";
    eng::Picture black;
    window.toPicture(black);
    EXPECT_TRUE(testkit::near(Color4B(black.rgba[0], black.rgba[1], black.rgba[2], 255), Color3B::BLACK, 0));
}

TEST_F(RendererTest, AnImageFileWrittenAnewIsDrawnAnew) {
    const std::string path = writablePath() + "foto.png";
    const struct {
        const char* name;
        // With size and time both unchanged, the file's stamp gives no hint of the new content, so
        // that row also clears the texture cache.
        bool sameStamp;   // the new file keeps the old one's size and time
        bool letGo;       // the texture cache lets go of the file
    } cases[] = {
        {"the file's time moved", false, false},
        {"the texture cache let go", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testkit::writeSolidPng(path, 40, 40, Color4B(255, 0, 0, 255)));
        padTo(path, 1024);
        // The keyword struct is needed because the function of the same name hides the type.
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);
        eng::Sprite* s = eng::Sprite::create(path);
        s->setPosition(100, 100);
        scene->addChild(s);
        // Draws the red image first, so that there is an old copy which the second shot could
        // wrongly reuse.
        testkit::Shot shot = testkit::renderNode(scene, writablePath() + "antes.png");
        EXPECT_TRUE(testkit::near(shot.at(100, 100), Color3B(255, 0, 0)));

        // Same size, another colour. Two writes within one tick of the file system's clock
        // get the same time, so the time is set by hand: ahead, or back to the old one.
        ASSERT_TRUE(testkit::writeSolidPng(path, 40, 40, Color4B(0, 0, 255, 255)));
        padTo(path, 1024);
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        // The first entry is the access time, the second the modification time. If the old file's
        // time was 1000 s, the new one gets 1000 in the same-stamp row and 1010 in the other.
        struct timespec times[2] = {now.st_atim, old.st_mtim};
        if (c.sameStamp) {
            // Holds only if neither image outgrew the padding; otherwise the size would give the
            // new file away.
            ASSERT_EQ(now.st_size, old.st_size);
        } else {
            times[1].tv_sec += 10;
        }
        // Comes after the last write to the file, because writing would set the modification time
        // anew.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        if (c.letGo) eng::TextureCache::instance().removeAllTextures();
        s->setTexture(path);
        shot = testkit::renderNode(scene, writablePath() + "despues.png");
        EXPECT_TRUE(testkit::near(shot.at(100, 100), Color3B(0, 0, 255)));
        // The scene is shared by both rounds, so the next one must start without this sprite at
        // the sampled point.
        s->removeFromParent();
    }
}

}  // namespace
