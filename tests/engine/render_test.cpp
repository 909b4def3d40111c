// The offscreen renderer: what a drawn screen shows, pixel by pixel, and the screen
// capture's timing, file and completion.
#include <stb/stb_image_write.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "eng/edit_box.h"
#include "eng/engine.h"
#include "eng/list_view.h"
#include "eng/render.h"
#include "eng/scroll_view.h"
#include "support/engine_test.h"
#include "support/render_kit.h"

using eng::Color3B;
using eng::Color4B;
using eng::Rect;
using eng::Vec2;
using testkit::near;
using testkit::Shot;

namespace {

const Color3B kBlue(0, 0, 255);
const Color3B kRed(255, 0, 0);
const Color3B kGreen(0, 255, 0);
const Color3B kWhite(255, 255, 255);
// Also the colour a picture shows where nothing has been drawn.
const Color3B kBlack(0, 0, 0);

// A box is where it should be when each edge is within `slack` points.
::testing::AssertionResult boxNear(const Rect& seen, const Rect& expected, float slack = 1.5f) {
    // Compares the four edges and not the origin and size, so an error in the size cannot hide
    // behind a shifted origin. A difference of exactly the slack still passes.
    const bool ok = std::abs(seen.getMinX() - expected.getMinX()) <= slack &&
                    std::abs(seen.getMaxX() - expected.getMaxX()) <= slack &&
                    std::abs(seen.getMinY() - expected.getMinY()) <= slack &&
                    std::abs(seen.getMaxY() - expected.getMaxY()) <= slack;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "box (" << seen.getMinX() << ", " << seen.getMinY() << ") to ("
                                         << seen.getMaxX() << ", " << seen.getMaxY() << "), expected ("
                                         << expected.getMinX() << ", " << expected.getMinY() << ") to ("
                                         << expected.getMaxX() << ", " << expected.getMaxY() << ")";
}

// Fixture whose scene is created but not run: draw() renders the tree directly, without the
// director and without a frame passing. Tests that need running actions, transitions or captures
// start the scene themselves.
class RenderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = eng::Scene::create();
    }

    // A test image of one colour in the writable folder; answers its full path.
    std::string image(const std::string& name, int w, int h, const Color4B& c, int split = 0,
                      const Color4B& right = Color4B::WHITE) {
        const std::string path = writablePath() + name;
        // Not an ASSERT, because a fatal assertion can only stand in a function that returns
        // nothing. With a split above 0 the first columns take the main colour and the rest the
        // second one; 0 gives a single colour.
        EXPECT_TRUE(testkit::writeSolidPng(path, w, h, c, split, right));
        return path;
    }

    // The position is in the parent's coordinates, and a null parent means the test's scene. The
    // sprite comes back already in the tree, so later changes to it appear in the next picture.
    eng::Sprite* sprite(const std::string& path, float x, float y, eng::Node* parent = nullptr, int z = 0) {
        eng::Sprite* s = eng::Sprite::create(path);
        s->setPosition(x, y);
        (parent ? parent : scene)->addChild(s, z);
        return s;
    }

    // A second picture under the same name replaces the first file; the Shot returned is what a
    // test examines.
    Shot draw(const std::string& name = "shot.png") { return testkit::renderNode(scene, writablePath() + name); }

    // The root that draw() renders. A test may put a new scene here to begin again with an empty
    // one.
    eng::Scene* scene = nullptr;
};

// ---------------------------------------------------------------- a small screen

TEST_F(RenderTest, ShowsASpriteAndALabelWhereTheSceneDrawsThem) {
    // A blue ground makes the white glyphs and the red sprite easy to tell apart, and shows that
    // the bare parts of the screen keep the layer's colour.
    scene->addChild(eng::LayerColor::create(Color4B(0, 0, 255, 255)));
    sprite(image("red.png", 40, 20, Color4B(255, 0, 0, 255)), 100, 700);
    eng::Label* label = eng::Label::createWithTTF("Hola", "fonts/RobotoCondensed-Regular.ttf", 40);
    label->setPosition(300, 200);
    scene->addChild(label);

    Shot shot = draw();
    ASSERT_FALSE(shot.empty());
    ASSERT_EQ(shot.width, 480);
    ASSERT_EQ(shot.height, 800);

    // The sprite: 40 x 20 centred on (100, 700), y counted from the bottom.
    EXPECT_TRUE(boxNear(shot.boxOf(kRed, 12), Rect(80, 690, 40, 20), 0.5f));
    EXPECT_TRUE(near(shot.at(100, 700), kRed));
    EXPECT_TRUE(near(shot.at(100, 100), kBlue));

    // The label: white glyphs around (300, 200), about 40 points high at most, and no
    // white anywhere else.
    Rect text = shot.boxOf(kWhite, 60);
    // The box is empty when no text was drawn, and its middle would then mean nothing.
    ASSERT_GT(text.size.width, 30);
    EXPECT_NEAR(text.getMidX(), 300, 4);
    EXPECT_NEAR(text.getMidY(), 200, 8);
    EXPECT_LT(text.size.height, 40);
    EXPECT_GT(text.size.height, 20);
    // The region covers the screen from y 300 to the top, well clear of the label.
    EXPECT_EQ(shot.count(kWhite, 60, Rect(0, 300, 480, 500)), 0u);
}

// The picture is half as wide and half as high as the 480 x 800 canvas, yet a Shot is still asked
// in design points. The expected box is therefore the same as at full size.
TEST_F(RenderTest, StretchesTheDesignCanvasToThePictureSize) {
    sprite(image("red.png", 40, 20, Color4B(255, 0, 0, 255)), 100, 700);
    Shot shot = testkit::renderNode(scene, writablePath() + "half.png", 240, 400);
    ASSERT_EQ(shot.width, 240);
    ASSERT_EQ(shot.height, 400);
    EXPECT_FLOAT_EQ(shot.scaleX, 0.5f);
    // One pixel now covers two design points, so the slack is wider than the half point used at
    // full size.
    EXPECT_TRUE(boxNear(shot.boxOf(kRed, 12), Rect(80, 690, 40, 20), 1.0f));
}

// ---------------------------------------------------------------- placement of one sprite

struct PlacementCase {
    // Also becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Applied to the sprite after it has been placed at (240, 400) and before the picture is
    // taken.
    std::function<void(eng::Sprite*)> setUp;
    // Design points that must show each colour (the image is red on its left half and
    // green on its right; it is 40 x 20 and sits at (240, 400)).
    std::vector<std::pair<Vec2, Color3B>> expected;
};

// GoogleTest finds this by its argument type and uses it to print the parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class RenderPlacementTest : public RenderTest, public ::testing::WithParamInterface<PlacementCase> {};

// Each case takes a fresh sprite, applies its one change and looks at single points on both sides
// of the edges that the change moves.
TEST_P(RenderPlacementTest, PutsTheImageWhereItsTransformSays) {
    // The first 20 of the 40 columns are red and the rest green, so a flip or a half turn, which
    // leaves the outline alone, still shows.
    const std::string img = image("halves.png", 40, 20, Color4B(255, 0, 0, 255), 20, Color4B(0, 255, 0, 255));
    eng::Sprite* s = sprite(img, 240, 400);
    GetParam().setUp(s);
    Shot shot = draw();
    for (const auto& [point, colour] : GetParam().expected) {
        const Color4B seen = shot.at(point);
        EXPECT_TRUE(near(seen, colour)) << "at (" << point.x << ", " << point.y << ") saw " << int(seen.r) << ","
                                        << int(seen.g) << "," << int(seen.b);
    }
}

// Untouched, the image covers x 220 to 260 and y 390 to 410. With its anchor at the lower left it
// covers 240 to 280 and 400 to 420; at twice the size, 200 to 280 and 380 to 420; three times as
// high, y 370 to 430, so 428 is red and 433 black. A quarter turn gives x 230 to 250 and y 380 to
// 420. Tint and opacity of 128 both turn 255 into 128 over black.
INSTANTIATE_TEST_SUITE_P(
    Transforms, RenderPlacementTest,
    ::testing::Values(
        PlacementCase{"plain", [](eng::Sprite*) {},
                      {{{225, 400}, kRed}, {{255, 400}, kGreen}, {{265, 400}, kBlack}, {{240, 415}, kBlack}}},
        PlacementCase{"anchorLowerLeft", [](eng::Sprite* s) { s->setAnchorPoint(Vec2(0, 0)); },
                      {{{245, 410}, kRed}, {{275, 410}, kGreen}, {{235, 410}, kBlack}, {{245, 395}, kBlack}}},
        PlacementCase{"scaledTwice", [](eng::Sprite* s) { s->setScale(2); },
                      {{{205, 400}, kRed}, {{275, 400}, kGreen}, {{230, 418}, kRed}, {{285, 400}, kBlack}}},
        PlacementCase{"scaledOnOneAxis", [](eng::Sprite* s) { s->setScale(1, 3); },
                      {{{230, 428}, kRed}, {{250, 372}, kGreen}, {{230, 433}, kBlack}}},
        // Clockwise: the left (red) half turns to the top.
        PlacementCase{"rotatedQuarterClockwise", [](eng::Sprite* s) { s->setRotation(90); },
                      {{{240, 415}, kRed}, {{240, 385}, kGreen}, {{255, 400}, kBlack}}},
        PlacementCase{"rotatedHalfTurn", [](eng::Sprite* s) { s->setRotation(180); },
                      {{{225, 400}, kGreen}, {{255, 400}, kRed}}},
        PlacementCase{"flippedX", [](eng::Sprite* s) { s->setFlippedX(true); },
                      {{{225, 400}, kGreen}, {{255, 400}, kRed}}},
        PlacementCase{"tintedBlue", [](eng::Sprite* s) { s->setColor(Color3B(0, 0, 255)); },
                      // Red and green times blue are black: the tint multiplies.
                      {{{225, 400}, kBlack}, {{255, 400}, kBlack}}},
        PlacementCase{"tintedHalf", [](eng::Sprite* s) { s->setColor(Color3B(128, 128, 128)); },
                      {{{225, 400}, Color3B(128, 0, 0)}, {{255, 400}, Color3B(0, 128, 0)}}},
        PlacementCase{"halfTransparent", [](eng::Sprite* s) { s->setOpacity(128); },
                      {{{225, 400}, Color3B(128, 0, 0)}, {{255, 400}, Color3B(0, 128, 0)}}},
        PlacementCase{"hidden", [](eng::Sprite* s) { s->setVisible(false); }, {{{225, 400}, kBlack}}},
        PlacementCase{"squashedFlat", [](eng::Sprite* s) { s->setScale(0); }, {{{240, 400}, kBlack}}},
        PlacementCase{"stretchedContent", [](eng::Sprite* s) { s->setContentSize(eng::Size(80, 20)); },
                      {{{205, 400}, kRed}, {{275, 400}, kGreen}}}),
    [](const ::testing::TestParamInfo<PlacementCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the tree

TEST_F(RenderTest, ParentsCarryTheirChildrenAndTheirOpacity) {
    // White over a black ground makes the grey that is seen equal to the product of the opacities.
    const std::string white = image("white.png", 20, 20, Color4B(255, 255, 255, 255));
    eng::Node* holder = eng::Node::create();
    holder->setPosition(100, 100);
    holder->setScale(2);
    holder->setOpacity(128);
    scene->addChild(holder);
    eng::Sprite* child = sprite(white, 50, 50, holder);
    child->setOpacity(128);
    Shot shot = draw();
    // (50, 50) in the holder lands on (200, 200), 40 points wide; 128 x 128 / 255 = 64.
    EXPECT_TRUE(boxNear(shot.boxOfAllBut(kBlack, 8), Rect(180, 180, 40, 40), 0.5f));
    EXPECT_TRUE(near(shot.at(200, 200), Color3B(64, 64, 64), 3));
}

// The sprites of each pair overlap by 30 points and are tested inside the overlap, where only the
// one in front can be seen.
TEST_F(RenderTest, DrawsInZOrderThenInOrderOfAdding) {
    const std::string red = image("red.png", 40, 40, Color4B(255, 0, 0, 255));
    const std::string green = image("green.png", 40, 40, Color4B(0, 255, 0, 255));
    const std::string blue = image("blue.png", 40, 40, Color4B(0, 0, 255, 255));
    // Added first but higher z: in front of the later one.
    sprite(red, 100, 100, nullptr, 2);
    // Red covers x 80 to 120 and this one 90 to 130, so the point at 115 lies in both.
    sprite(green, 110, 100, nullptr, 1);
    // Equal z: the later one in front.
    sprite(green, 300, 100);
    sprite(blue, 310, 100);
    // A child of negative z goes behind its parent.
    eng::Sprite* parent = sprite(red, 240, 600);
    // A child's position counts from its parent's lower left corner. The parent covers x 220 to
    // 260, so the child is centred on 220 + 30 = 250 and covers 230 to 270. At 255 both are
    // present and the parent must win; at 265 there is only the child.
    eng::Sprite* behind = eng::Sprite::create(blue);
    behind->setPosition(30, 20);  // its centre at the parent's right edge
    parent->addChild(behind, -1);

    Shot shot = draw();
    EXPECT_TRUE(near(shot.at(115, 100), kRed));
    EXPECT_TRUE(near(shot.at(305, 100), kBlue));
    EXPECT_TRUE(near(shot.at(255, 600), kRed));
    EXPECT_TRUE(near(shot.at(265, 600), kBlue));
}

TEST_F(RenderTest, AHiddenParentHidesItsWholeTree) {
    eng::Node* holder = eng::Node::create();
    scene->addChild(holder);
    sprite(image("red.png", 40, 40, Color4B(255, 0, 0, 255)), 100, 100, holder);
    // The sprite's own flag stays on; hiding the holder alone has to be enough.
    holder->setVisible(false);
    EXPECT_EQ(draw().count(kRed), 0u);
}

TEST_F(RenderTest, ColourLayersFillTheirRectangleWithTheirAlpha) {
    scene->addChild(eng::LayerColor::create(Color4B(255, 255, 255, 255)));
    // The veil's position is its lower left corner, unlike that of a sprite, which is its middle.
    eng::LayerColor* veil = eng::LayerColor::create(Color4B(0, 0, 0, 155), 200, 100);
    veil->setPosition(50, 60);
    scene->addChild(veil);
    Shot shot = draw();
    // 255 x (1 - 155/255) = 100.
    EXPECT_TRUE(boxNear(shot.boxOf(Color3B(100, 100, 100), 3), Rect(50, 60, 200, 100), 0.5f));
    EXPECT_TRUE(near(shot.at(10, 10), kWhite));
}

// A popup is a colour layer (the backdrop, dark or clear) holding its picture: the
// backdrop's alpha is its fill's, and the picture on it shows whole, at its own opacity.
TEST_F(RenderTest, AColourLayersAlphaDoesNotFadeWhatItHolds) {
    // The opposite of a plain node, whose opacity does multiply into its children: here the
    // layer's alpha belongs to its fill alone.
    const std::string red = image("red.png", 40, 40, Color4B(255, 0, 0, 255));
    struct Case {
        std::uint8_t backdropAlpha;
        std::uint8_t pictureOpacity;
        Color3B picture;  // over a white screen
        Color3B backdrop;
    };
    // A backdrop of alpha 200 over white leaves 255 x 55 / 255 = 55. A picture at 128 over that
    // gives 128 + 55 x 127 / 255 = 155 in red and 27 in the other two channels. If the alpha also
    // faded the picture, the first case would show no picture at all.
    const Case cases[] = {
        {0, 255, kRed, kWhite},                             // a presenter over the screen
        {200, 255, kRed, Color3B(55, 55, 55)},              // an alert over its dark backdrop
        {200, 128, Color3B(155, 27, 27), Color3B(55, 55, 55)},  // fading in: its own opacity only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("backdrop alpha " + std::to_string(c.backdropAlpha) + ", picture opacity " +
                     std::to_string(c.pictureOpacity));
        // Replaces the fixture's scene, which is the one draw() renders, so that nothing from the
        // last case remains.
        scene = eng::Scene::create();
        scene->addChild(eng::LayerColor::create(Color4B(255, 255, 255, 255)));
        eng::LayerColor* backdrop = eng::LayerColor::create(Color4B(0, 0, 0, c.backdropAlpha));
        scene->addChild(backdrop);
        eng::Layer* content = eng::Layer::create();
        backdrop->addChild(content);
        sprite(red, 240, 150, content)->setOpacity(c.pictureOpacity);
        // Checks the computed opacity as well as the pixels, so a failure tells whether the tree
        // or the drawing is at fault.
        EXPECT_EQ(content->getChildren().front()->effectiveOpacity(), c.pictureOpacity);
        Shot shot = draw();
        EXPECT_TRUE(near(shot.at(240, 150), c.picture, 3)) << "the picture";
        EXPECT_TRUE(near(shot.at(240, 600), c.backdrop, 3)) << "the backdrop";
    }
}

TEST_F(RenderTest, SpriteSheetFramesShowTheirOwnRectangle) {
    // A sheet of two cells: red on the left, green on the right.
    const std::string sheet = image("sheet.png", 60, 30, Color4B(255, 0, 0, 255), 30, Color4B(0, 255, 0, 255));
    // Only the right cell, x 30 to 60 of the sheet. Any red near this sprite would mean that the
    // picture was cut from the wrong place.
    eng::SpriteFrame* right = eng::SpriteFrame::create("right.png", sheet, Rect(30, 0, 30, 30));
    eng::Sprite* s = eng::Sprite::createWithSpriteFrame(right);
    s->setPosition(100, 100);
    scene->addChild(s);
    // A frame kept turned a quarter clockwise in the sheet: a 20 x 10 picture stored as
    // 10 x 20. Its left half (the top 10 rows of the stored cell) is red.
    const std::string turned = image("turned.png", 10, 20, Color4B(0, 255, 0, 255));
    {
        // Paint the top half red: the picture's left half once turned back.
        std::vector<unsigned char> px(10 * 20 * 3);
        // Image rows run from the top down, so y below 10 is the upper half of the stored cell.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 10; ++x) {
                unsigned char* p = &px[(y * 10 + x) * 3];
                p[0] = y < 10 ? 255 : 0;
                p[1] = y < 10 ? 0 : 255;
                p[2] = 0;
            }
        // Writes over the plain green file made above. The last argument is the length of a row in
        // bytes: 10 pixels of 3 bytes.
        ASSERT_NE(stbi_write_png(turned.c_str(), 10, 20, 3, px.data(), 30), 0);
    }
    // The rectangle gives the size of the upright picture, 20 x 10, although the cell in the file
    // is 10 wide and 20 high; the last argument says that it is stored turned.
    eng::SpriteFrame* rotated = eng::SpriteFrame::create("turned", turned, Rect(0, 0, 20, 10), true);
    eng::Sprite* r = eng::Sprite::createWithSpriteFrame(rotated);
    r->setPosition(300, 100);
    scene->addChild(r);

    Shot shot = draw();
    EXPECT_TRUE(boxNear(shot.boxOf(kGreen, 12, Rect(0, 0, 200, 200)), Rect(85, 85, 30, 30), 0.5f));
    EXPECT_EQ(shot.count(kRed, 12, Rect(0, 0, 200, 200)), 0u);
    // Turned back, the picture covers x 290 to 310 and y 95 to 105 with red on the left. A turn
    // the wrong way would swap the two colours, and no turn would put red above green.
    EXPECT_TRUE(boxNear(shot.boxOf(kRed, 12, Rect(200, 0, 200, 200)), Rect(290, 95, 10, 10), 0.5f));
    EXPECT_TRUE(boxNear(shot.boxOf(kGreen, 12, Rect(200, 0, 200, 200)), Rect(300, 95, 10, 10), 0.5f));
}

TEST_F(RenderTest, JpegImagesAreDrawnToo) {
    std::vector<unsigned char> px(16 * 16 * 3);
    for (std::size_t i = 0; i < px.size(); i += 3) {
        px[i] = 250;
        px[i + 1] = 20;
        px[i + 2] = 20;
    }
    const std::string path = writablePath() + "red.jpg";
    // JPEG loses detail even at a quality of 95, which is why the colour is compared below with a
    // tolerance of 16.
    ASSERT_NE(stbi_write_jpg(path.c_str(), 16, 16, 3, px.data(), 95), 0);
    sprite(path, 50, 50);
    Shot shot = draw();
    // 16 x 16 points centred on (50, 50) start at 42.
    EXPECT_TRUE(boxNear(shot.boxOf(Color3B(250, 20, 20), 16), Rect(42, 42, 16, 16), 0.5f));
}

TEST_F(RenderTest, MissingAndBrokenImagesDrawNothingAndStopNothing) {
    sprite("no_such_image.png", 100, 100);
    const std::string broken = writablePath() + "broken.png";
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    // The first four bytes are those of a real PNG signature and the rest is plain text, so the
    // file looks like a PNG only at its very start.
    std::fputs("\x89PNG not really", f);
    std::fclose(f);
    sprite(broken, 200, 100);
    // Added last, after both bad images, to show that the drawing goes on past them.
    sprite(image("red.png", 20, 20, Color4B(255, 0, 0, 255)), 300, 100);
    Shot shot = draw();
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(boxNear(shot.boxOfAllBut(kBlack), Rect(290, 90, 20, 20), 0.5f));
}

// ---------------------------------------------------------------- labels

struct AlignCase {
    const char* name;
    eng::TextHAlignment h;
    eng::TextVAlignment v;
    // Which edges of the 300 x 100 box at (90, 350) the text must touch (within slack).
    bool left, right, top, bottom;
};

// Prints the case's name in place of the struct's bytes when a test fails.
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class RenderAlignTest : public RenderTest, public ::testing::WithParamInterface<AlignCase> {};

// First checks that the text stays inside its box, then that it touches the edges its case names.
TEST_P(RenderAlignTest, AlignsTextWithinItsBox) {
    const AlignCase& c = GetParam();
    eng::Label* label = eng::Label::createWithSystemFont("Hola", "RobotoCondensed-Regular.ttf", 28,
                                                         eng::Size(300, 100), c.h, c.v);
    label->setPosition(240, 400);  // the box spans (90, 350) to (390, 450)
    scene->addChild(label);
    // The wide tolerance takes in part of the softened glyph edges, so the box is close to the
    // full extent of the text.
    Rect text = draw().boxOf(kWhite, 80);
    ASSERT_GT(text.size.width, 10) << "no text drawn";
    EXPECT_GE(text.getMinX(), 89);
    EXPECT_LE(text.getMaxX(), 391);
    EXPECT_GE(text.getMinY(), 349);
    EXPECT_LE(text.getMaxY(), 451);
    const float slack = 12;  // glyph side bearings and the space above capitals and below the baseline
    // With neither flag of an axis set, the text has to be centred on that axis. The vertical pair
    // below is read the same way.
    if (c.left) {
        EXPECT_LT(text.getMinX() - 90, slack);
    } else if (c.right) {
        EXPECT_LT(390 - text.getMaxX(), slack);
    } else {
        EXPECT_NEAR(text.getMidX(), 240, 3);
    }
    if (c.top) {
        EXPECT_LT(450 - text.getMaxY(), slack);
    } else if (c.bottom) {
        EXPECT_LT(text.getMinY() - 350, slack);
    } else {
        EXPECT_NEAR(text.getMidY(), 400, 6);
    }
}

// The four flags of a row stand for left, right, top and bottom, in that order, and have to agree
// with the two alignments before them.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RenderAlignTest,
    ::testing::Values(AlignCase{"leftTop", eng::TextHAlignment::LEFT, eng::TextVAlignment::TOP, true, false, true, false},
                      AlignCase{"centreCentre", eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER, false, false,
                                false, false},
                      AlignCase{"rightBottom", eng::TextHAlignment::RIGHT, eng::TextVAlignment::BOTTOM, false, true,
                                false, true},
                      AlignCase{"rightTop", eng::TextHAlignment::RIGHT, eng::TextVAlignment::TOP, false, true, true,
                                false}),
    [](const ::testing::TestParamInfo<AlignCase>& i) { return std::string(i.param.name); });

TEST_F(RenderTest, WrapsLongTextAtTheBoxWidth) {
    eng::Label* label = eng::Label::createWithSystemFont("uno dos tres cuatro cinco seis siete ocho nueve diez",
                                                         "RobotoCondensed-Regular.ttf", 24, eng::Size(150, 300));
    // With the anchor at the lower left the box covers x 100 to 250 and y 100 to 400.
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(100, 100);
    scene->addChild(label);
    Rect text = draw().boxOf(kWhite, 80);
    EXPECT_LE(text.getMaxX(), 251);
    EXPECT_GE(text.getMinX(), 99);
    // Several lines down from the box's top.
    EXPECT_GT(text.size.height, 24 * 2.5);
    // No vertical alignment is given, and the text is expected to start at the top of the box.
    EXPECT_LT(400 - text.getMaxY(), 12);
}

TEST_F(RenderTest, LabelShadowFallsAtItsOffset) {
    scene->addChild(eng::LayerColor::create(Color4B(255, 255, 255, 255)));
    eng::Label* label = eng::Label::createWithSystemFont("IIII", "RobotoCondensed-Regular.ttf", 60);
    label->setTextColor(Color4B(255, 0, 0, 255));
    // The offset is to the right and, as y runs upwards, down.
    label->enableShadow(Color4B(0, 0, 0, 255), eng::Size(6, -6));
    label->setPosition(240, 400);
    scene->addChild(label);
    Shot shot = draw();
    Rect text = shot.boxOf(kRed, 40);
    Rect shadow = shot.boxOf(kBlack, 40);
    ASSERT_GT(text.size.width, 10);
    ASSERT_GT(shadow.size.width, 10);
    // The text covers most of its shadow, so the shadow can be measured only where it sticks out:
    // at its right edge and its lower edge. The other two edges are hidden or mixed with the red.
    EXPECT_NEAR(shadow.getMaxX() - text.getMaxX(), 6, 1.5);
    EXPECT_NEAR(shadow.getMinY() - text.getMinY(), -6, 1.5);
}

TEST_F(RenderTest, LabelColourAndOpacityApply) {
    // Tall, straight letters in a large size give stems several pixels wide, whose middles are
    // free of softened edges.
    eng::Label* label = eng::Label::createWithSystemFont("IIIIIIII", "RobotoCondensed-Regular.ttf", 80);
    label->setTextColor(Color4B(0, 255, 0, 255));
    label->setOpacity(128);
    label->setPosition(240, 400);
    scene->addChild(label);
    Shot shot = draw();
    // The stems' middles are fully covered: half of green.
    EXPECT_GT(shot.count(Color3B(0, 128, 0), 4), 100u);
    // Full green anywhere would mean that some glyph was drawn without the opacity. Half green, at
    // 128, is far outside this tolerance.
    EXPECT_EQ(shot.count(kGreen, 40), 0u);
}

// One word is drawn three times, naming the font in three ways. Equal extents are taken as the
// sign that the same face was used.
TEST_F(RenderTest, TheSystemFontNameIsThePackageFontFile) {
    eng::Label* byName = eng::Label::createWithSystemFont("Pregunta", "RobotoCondensed-Regular.ttf", 40);
    byName->setPosition(240, 600);
    scene->addChild(byName);
    eng::Label* byFile = eng::Label::createWithTTF("Pregunta", "fonts/RobotoCondensed-Regular.ttf", 40);
    byFile->setPosition(240, 200);
    scene->addChild(byFile);
    // An unknown family falls back to the game's font as well.
    eng::Label* unknown = eng::Label::createWithSystemFont("Pregunta", "Arial", 40);
    unknown->setPosition(240, 400);
    scene->addChild(unknown);
    Shot shot = draw();
    // Each band is 200 points high and centred on its own label, and the bands do not overlap, so
    // each box measures one label.
    const Rect a = shot.boxOf(kWhite, 80, Rect(0, 500, 480, 200));
    const Rect b = shot.boxOf(kWhite, 80, Rect(0, 100, 480, 200));
    const Rect c = shot.boxOf(kWhite, 80, Rect(0, 300, 480, 200));
    ASSERT_GT(a.size.width, 40);
    EXPECT_NEAR(a.size.width, b.size.width, 0.5);
    EXPECT_NEAR(a.size.height, b.size.height, 0.5);
    EXPECT_NEAR(a.size.width, c.size.width, 0.5);
    // A condensed face: eight letters at 40 points stay well under 8 x 0.5 x 40.
    EXPECT_LT(a.size.width, 160);
}

TEST_F(RenderTest, TextThatIsNotUtf8DoesNotStopTheDrawing) {
    // The bytes f1, ff and fe do not form valid UTF-8 here. The literal is split after f1 because
    // a hex escape takes in every hex digit that follows, and the next letter is an "a". The
    // length counts 9 bytes.
    eng::Label* label = eng::Label::createWithSystemFont(std::string("ma\xf1" "ana \xff\xfe", 9),
                                                         "RobotoCondensed-Regular.ttf", 30);
    label->setPosition(240, 400);
    scene->addChild(label);
    sprite(image("red.png", 20, 20, Color4B(255, 0, 0, 255)), 100, 100);
    Shot shot = draw();
    ASSERT_FALSE(shot.empty());
    // The ordinary letters around the bad bytes must still appear.
    EXPECT_GT(shot.count(kWhite, 80), 20u);
    EXPECT_TRUE(near(shot.at(100, 100), kRed));
}

TEST_F(RenderTest, EditBoxesShowTheirBackgroundAndText) {
    // The background image is only 10 x 10 and has to be stretched over the whole box.
    eng::EditBox* box = eng::EditBox::create(eng::Size(200, 50), image("bg.png", 10, 10, Color4B(0, 0, 255, 255)));
    box->setAnchorPoint(Vec2(0, 0));
    box->setPosition(100, 100);
    box->setFont("RobotoCondensed-Regular.ttf", 30);
    box->setText("Jugador");
    scene->addChild(box);
    Shot shot = draw();
    EXPECT_TRUE(boxNear(shot.boxOf(kBlue, 12), Rect(100, 100, 200, 50), 0.5f));
    Rect text = shot.boxOf(kWhite, 80);
    ASSERT_GT(text.size.width, 20);
    EXPECT_GT(text.getMinX(), 100);
    EXPECT_LT(text.getMaxX(), 300);
    // The middle of a box 50 high that starts at y 100.
    EXPECT_NEAR(text.getMidY(), 125, 6);
}

TEST_F(RenderTest, AnEditBoxBackgroundIsANineSliceItsEdgesKeepTheirWidth) {
    // The image's left third red, the rest blue: stretched over a box ten times as wide,
    // the red edge keeps its 10 points instead of growing to 100.
    eng::EditBox* box =
        eng::EditBox::create(eng::Size(300, 60), image("nueve.png", 30, 30, Color4B(255, 0, 0, 255), 10,
                                                        Color4B(0, 0, 255, 255)));
    box->setAnchorPoint(Vec2(0, 0));
    box->setPosition(100, 100);
    scene->addChild(box);
    Shot shot = draw();
    EXPECT_TRUE(boxNear(shot.boxOf(kRed, 12), Rect(100, 100, 10, 60), 1.5f)) << shot.boxOf(kRed, 12).size.width;
    EXPECT_TRUE(near(shot.at(150, 130), kBlue));
    EXPECT_TRUE(near(shot.at(395, 130), kBlue));
}

TEST_F(RenderTest, AnEditBoxBackgroundWhoseSideIsNoMultipleOfThreeShowsNoSeams) {
    // A third of 31 pixels ends inside a pixel: the pieces meeting there must cover it
    // whole, or a line of the red behind shows through the blue box.
    scene->addChild(eng::LayerColor::create(Color4B(255, 0, 0, 255)));
    eng::EditBox* box = eng::EditBox::create(eng::Size(300, 61), image("tercio.png", 31, 31, Color4B(0, 0, 255, 255)));
    box->setAnchorPoint(Vec2(0, 0));
    box->setPosition(100, 100);
    scene->addChild(box);
    Shot shot = draw();
    EXPECT_EQ(shot.count(kBlue, 6, Rect(100, 100, 300, 61)), 300u * 61u);
}

TEST_F(RenderTest, ATransitionShowsWhatItsScenesShowMidway) {
    scene->addChild(eng::LayerColor::create(Color4B(0, 0, 255, 255)));
    eng::Director::instance().runWithScene(scene);
    // Lets the blue scene become the running one, so the first transition has something to come
    // from.
    frame();
    const struct {
        const char* name;
        std::function<eng::Scene*(eng::Scene*)> make;
        std::vector<std::pair<Vec2, Color3B>> expected;
    } cases[] = {
        // Halfway through a slide from the right: the old scene on the left half, the new
        // one on the right half.
        {"slide", [](eng::Scene* next) { return eng::TransitionSlideInR::create(1.0f, next); },
         {{{100, 400}, kBlue}, {{380, 400}, kRed}}},
        // Halfway through a fade: only the fade colour.
        {"fade", [](eng::Scene* next) { return eng::TransitionFade::create(1.0f, next, Color3B(0, 255, 0)); },
         {{{100, 400}, kGreen}, {{380, 400}, kGreen}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Scene* next = eng::Scene::create();
        next->addChild(eng::LayerColor::create(Color4B(255, 0, 0, 255)));
        // The transition is itself a scene that wraps the next one, so it is handed to the
        // director in its place.
        eng::Director::instance().replaceScene(c.make(next));
        frame();
        advance(0.5);
        // If the transition were already over, the points below would only show the new scene.
        ASSERT_TRUE(eng::Director::instance().isInTransition());
        Shot shot = testkit::renderScreen(writablePath() + std::string(c.name) + ".png");
        // The tolerance is wide because the frame may fall slightly to either side of the exact
        // midpoint, where a fade is not quite full.
        for (const auto& [point, colour] : c.expected) EXPECT_TRUE(near(shot.at(point), colour, 24));
        // Carries the transition of one second past its end before the scene is replaced again.
        advance(1.0);
        // The old scene is gone; the next case starts from a blue one again.
        eng::Scene* blue = eng::Scene::create();
        blue->addChild(eng::LayerColor::create(Color4B(0, 0, 255, 255)));
        eng::Director::instance().replaceScene(blue);
        frame();
    }
}

// ---------------------------------------------------------------- the screen capture

class CaptureTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Unlike the base fixture this one runs the scene, because a capture is served by the
        // director's frames.
        eng::Director::instance().runWithScene(scene);
        sprite(image("red.png", 40, 40, Color4B(255, 0, 0, 255)), 240, 400);
    }

    // The callback appends to the fixture's list, so a test can see how often it ran as well as
    // with what. It holds a pointer to the fixture and must not outlive it.
    eng::CaptureCallback record() {
        return [this](bool ok, const std::string& path) { calls.push_back({ok, path}); };
    }

    struct Call {
        bool ok;
        std::string path;
    };
    std::vector<Call> calls;
};

TEST_F(CaptureTest, WritesTheScreenIntoTheWritableFolderOnceTheFrameIsOver) {
    // This only asks for the picture. The callback must not run inside the call but at the end of
    // the frame.
    eng::captureScreen(record(), "plovinca_screenshot.png", scene);
    // Whatever the frame still changes is in the picture.
    sprite(image("green.png", 40, 40, Color4B(0, 255, 0, 255)), 100, 100);
    EXPECT_TRUE(calls.empty()) << "the capture ran before the frame was over";

    frame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].ok);
    // A bare file name is placed in the writable folder, and the callback receives the full path.
    EXPECT_EQ(calls[0].path, writablePath() + "plovinca_screenshot.png");
    Shot shot = testkit::readPng(calls[0].path);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(near(shot.at(240, 400), kRed));
    EXPECT_TRUE(near(shot.at(100, 100), kGreen));

    // A few more frames show that the request was used up by the first one.
    frames(3);
    EXPECT_EQ(calls.size(), 1u) << "the completion ran more than once";
}

TEST_F(CaptureTest, TakesThePictureBeforeTheNextFrameMovesAnything) {
    eng::Sprite* s = findByImage("red.png");
    ASSERT_NE(s, nullptr);
    s->runAction(eng::MoveBy::create(1.0f, Vec2(100, 0)));
    eng::captureScreen(record(), "antes.png", scene);
    // By now the sprite is half way through its move, about 50 points to the right, while the file
    // must still show it at its start. Even one frame at 60 a second would move it 1.7 points,
    // more than the half point allowed.
    advance(0.5);
    ASSERT_EQ(calls.size(), 1u);
    Shot shot = testkit::readPng(calls[0].path);
    EXPECT_TRUE(boxNear(shot.boxOf(kRed), Rect(220, 380, 40, 40), 0.5f));
}

TEST_F(CaptureTest, AFileThatCannotBeWrittenIsReportedAsAFailure) {
    // The folders do not exist, and the capture is not to create them. A path that is already full
    // is used as given and reported back unchanged.
    const std::string path = writablePath() + "no/such/folder/shot.png";
    eng::captureScreen(record(), path, scene);
    frame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].ok);
    EXPECT_EQ(calls[0].path, path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(logged("cannot write"));
}

TEST_F(CaptureTest, FailsWithoutARunningScene) {
    // Takes away the running scene started in the set-up. The call below names no node either, so
    // there is nothing to draw.
    eng::Director::instance().reset();
    eng::captureScreen(record(), "vacia.png");
    frame();
    // The failure is still reported through the callback, so a caller waiting for an answer gets
    // one.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].ok);
    EXPECT_FALSE(std::filesystem::exists(writablePath() + "vacia.png"));
}

TEST_F(CaptureTest, NothingHappensForAScreenThatIsGoneBeforeTheCapture) {
    eng::Layer* screen = eng::Layer::create();
    scene->addChild(screen);
    frame();  // from here on the scene holds the only reference
    // The pending capture must neither keep the screen alive nor touch it once it is gone.
    eng::captureScreen(record(), "tarde.png", screen);
    screen->removeFromParent();
    frames(2);
    // Not even a failure is reported here, unlike a capture without a running scene.
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(std::filesystem::exists(writablePath() + "tarde.png"));
}

TEST_F(CaptureTest, APictureOfTheViewsFrameSize) {
    eng::View* view = eng::View::create("prueba");
    // Half the design canvas each way. The picture takes the size of the view's frame, while the
    // expected box stays in design points.
    view->setFrameSize(240, 400);
    eng::Director::instance().setView(view);
    eng::captureScreen(record(), "pequena.png", scene);
    frame();
    ASSERT_EQ(calls.size(), 1u);
    Shot shot = testkit::readPng(calls[0].path);
    EXPECT_EQ(shot.width, 240);
    EXPECT_EQ(shot.height, 400);
    EXPECT_TRUE(boxNear(shot.boxOf(kRed), Rect(220, 380, 40, 40), 1.0f));
}

}  // namespace

// The rows are 80 high and the list shows 100, so there is always more content than room and the
// surplus has to be cut off.
TEST_F(RenderTest, AListShowsItsRowsOnlyInsideItsOwnArea) {
    const std::string red = image("row.png", 200, 80, Color4B(255, 0, 0, 255));
    eng::ListView* list = eng::ListView::create();
    list->setContentSize(eng::Size(200, 100));
    list->setPosition(100, 200);
    for (int i = 0; i < 3; ++i) list->pushBackCustomItem(eng::Button::create(red));
    scene->addChild(list);
    // No frame runs in this test, so the rows are placed by hand before the list is scrolled.
    list->doLayout();
    // With 30 points scrolled away the first row keeps 50 of its 80, which leaves 50 for the
    // second when no gap lies between them.
    list->setScrollOffset(30);  // the first row is cut by the top edge, the second by the bottom

    const Rect area = list->getViewRect();
    Shot shot = draw();
    EXPECT_GT(shot.count(kRed), 0u);
    // Compares the box in both directions: red outside the area fails, and so do rows that stop
    // short of its edges.
    EXPECT_TRUE(boxNear(shot.boxOf(kRed), area, 0.5f))
        << "rows drawn past the list's edge; area " << area.getMinX() << "," << area.getMinY();
}

TEST_F(RenderTest, AScrollViewShowsItsPageOnlyInsideItsOwnArea) {
    const std::string red = image("page.png", 200, 300, Color4B(255, 0, 0, 255));
    eng::ScrollView* view = eng::ScrollView::create(eng::Size(200, 100));
    view->setPosition(100, 200);
    view->setPageSize(eng::Size(200, 300));
    // Centred on a page of 200 x 300, the image covers the page exactly. It goes into the
    // container, which is the part that scrolls.
    sprite(red, 100, 150, view->getContainer());
    scene->addChild(view);
    // The page now starts 120 points below the view and ends at 300 - 120 = 180, which is 80 above
    // the top of a view 100 high.
    view->setContentOffset(eng::Vec2(0, -120));  // the page overhangs both edges

    const Rect area = view->getViewRect();
    Shot shot = draw();
    EXPECT_GT(shot.count(kRed), 0u);
    EXPECT_TRUE(boxNear(shot.boxOf(kRed), area, 0.5f))
        << "the page drawn past the view's edge; area " << area.getMinX() << "," << area.getMinY();
}
