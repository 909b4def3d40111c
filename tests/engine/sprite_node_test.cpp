// Sprites get their image's real size (or an empty sprite and a log line when the image
// is missing), sheets give frames by name, labels keep what they show, and nodes place,
// convert and clean up as screens rely on.
#include <stb/stb_image_write.h>

#include <vector>

#include "support/engine_test.h"

using namespace eng;

namespace {

// Tests share one set-up: real PNG files under a resource folder of their own, two search folders,
// and a scene handed to the director. A test that needs more files writes them before asking the
// engine for them.
class SpriteNodeTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up runs before this one touches the writable path, the file lookup or the
        // director.
        EngineTest::SetUp();
        res = writablePath() + "res/";
        // The three images differ in size and none is square, so a wrong file or a swapped width
        // and height shows up as a wrong content size.
        writePng("img/bt_verde.png", 150, 60);
        writePng("img/portada.png", 480, 800);
        // This one lies in es/ alone, so finding it by its bare name proves that the lookup goes
        // on after img/ has no match.
        writePng("es/solo_es.png", 12, 34);
        // The root ends in a slash because file names are appended to it directly, here and in the
        // expected paths of the sheet tests.
        FileUtils::instance().setResourceRoot(res);
        FileUtils::instance().setSearchPaths({"img", "es"});
        scene = Scene::create();
        // The scene has to be running before a test body starts: several tests expect a node to be
        // running straight after addChild, with no frame in between.
        Director::instance().runWithScene(scene);
    }

    // ASSERT_NE can be used here because the helper returns void. A failed write marks the test as
    // failed but leaves this helper alone, so the test body still goes on.
    void writePng(const std::string& name, int w, int h) {
        const std::string path = res + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Three grey bytes per pixel, with no padding, which is why the row stride given to the
        // writer is w * 3. The cast comes first so that the product is worked out in size_t: 480 x
        // 800 x 3 is 1,152,000 bytes.
        std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 3, 128);
        ASSERT_NE(stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3), 0) << path;
    }

    void writeText(const std::string& name, const std::string& text) {
        const std::string path = res + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the engine can read the whole text on the next line.
        std::ofstream(path) << text;
    }

    std::string res;
    // Not deleted by the tests; the director is given it in SetUp and nodes are hung under it to
    // join the running tree.
    Scene* scene = nullptr;
};

// ---------------------------------------------------------------- sprites

TEST_F(SpriteNodeTest, ASpriteTakesTheSizeOfItsImageFoundThroughTheSearchOrder) {
    struct Case {
        const char* file;
        Size size;
    };
    // The last case names its folder. There is no img/img/, so that file can be found from the
    // resource root itself but not by joining the name to a search folder.
    for (Case c : {Case{"bt_verde.png", {150, 60}}, Case{"portada.png", {480, 800}}, Case{"solo_es.png", {12, 34}},
                   Case{"img/bt_verde.png", {150, 60}}}) {
        Sprite* s = Sprite::create(c.file);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->hasImage()) << c.file;
        EXPECT_EQ(s->getContentSize(), c.size) << c.file;
        // The name stays as it was asked for; the resolved place on disk is a separate value,
        // getImagePath, checked in the sheet test.
        EXPECT_EQ(s->getImageName(), c.file);
        EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    }
}

TEST_F(SpriteNodeTest, AMissingImageGivesAnEmptySpriteAndALogLine) {
    // This file exists and is found, but does not decode as an image. It must end the same way as
    // a name with no file behind it.
    writeText("img/roto.png", "not an image");
    for (const char* file : {"no_existe.png", "roto.png", ""}) {
        // Without this, the line logged for the first file would satisfy the check for the next
        // ones.
        clearLog();
        Sprite* s = Sprite::create(file);
        // Creation gives a node even on failure, so screens can use the result without a null
        // check.
        ASSERT_NE(s, nullptr) << file;
        EXPECT_FALSE(s->hasImage());
        EXPECT_EQ(s->getContentSize(), Size(0, 0));
        EXPECT_EQ(s->getImageName(), file);
        EXPECT_TRUE(logged("image not found or unreadable")) << file;
        scene->addChild(s);  // still a node the screen can place
    }
}

TEST_F(SpriteNodeTest, SetTextureChangesTheImageAndTheSize) {
    Sprite* s = Sprite::create("bt_verde.png");
    s->setTexture("portada.png");
    EXPECT_EQ(s->getImageName(), "portada.png");
    EXPECT_EQ(s->getContentSize(), Size(480, 800));
    // A failed change does not keep the previous picture: the 480 x 800 size drops to zero along
    // with the image.
    s->setTexture("falta.png");
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    EXPECT_FALSE(s->hasImage());
}

TEST_F(SpriteNodeTest, SheetFramesAreFoundByNameWithTheirPlaceInTheTexture) {
    writePng("img/cargando.png", 80, 20);
    // The two good frames spell their keys differently (frame and rotated, textureRect and
    // textureRotated), and spaces inside the braces vary too. Both spellings must be read from one
    // sheet. The third frame has two numbers where a rectangle needs four.
    writeText("img/cargando.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>cargando_1.png</key><dict>
      <key>frame</key><string>{{0,0},{20,20}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/>
      <key>sourceSize</key><string>{24,22}</string>
    </dict>
    <key>cargando_2.png</key><dict>
      <key>textureRect</key><string>{{20, 0}, {20, 20}}</string>
      <key>textureRotated</key><true/>
    </dict>
    <key>roto.png</key><dict><key>frame</key><string>{{1,2}}</string></dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>cargando.png</string>
  </dict>
</dict></plist>)");
    SpriteFrameCache& cache = SpriteFrameCache::instance();
    cache.addSpriteFramesWithFile("cargando.plist");
    EXPECT_TRUE(cache.isSpriteFramesWithFileLoaded("cargando.plist"));
    // A bad frame costs only itself: it is logged and left out, while the sheet counts as loaded
    // and its other frames can be used.
    EXPECT_TRUE(logged("frame roto.png of cargando.plist is malformed"));
    ASSERT_NE(cache.getSpriteFrameByName("cargando_1.png"), nullptr);
    ASSERT_NE(cache.getSpriteFrameByName("cargando_2.png"), nullptr);
    EXPECT_EQ(cache.getSpriteFrameByName("roto.png"), nullptr);

    // The frame carries two sizes. The sprite's content size comes from sourceSize, 24 x 22, while
    // the texture rectangle stays at the 20 x 20 that is really in the image, so layout does not
    // depend on how the picture was trimmed.
    Sprite* one = Sprite::createWithSpriteFrameName("cargando_1.png");
    EXPECT_EQ(one->getFrameName(), "cargando_1.png");
    EXPECT_EQ(one->getContentSize(), Size(24, 22)) << "the untrimmed size";
    EXPECT_EQ(one->getTextureRect(), Rect(0, 0, 20, 20));
    // The texture named in the metadata is looked for as a file of its own, and the full path is
    // what the sprite reports.
    EXPECT_EQ(one->getImagePath(), res + "img/cargando.png");
    EXPECT_TRUE(one->hasImage());
    Sprite* two = Sprite::createWithSpriteFrameName("cargando_2.png");
    EXPECT_EQ(two->getTextureRect(), Rect(20, 0, 20, 20));
    EXPECT_TRUE(two->getSpriteFrame()->isRotated());

    // The second frame gives no sourceSize, so its rectangle's size, 20 x 20, is used and the
    // sprite shrinks from 24 x 22.
    one->setSpriteFrame("cargando_2.png");
    EXPECT_EQ(one->getFrameName(), "cargando_2.png");
    EXPECT_EQ(one->getContentSize(), Size(20, 20));
}

TEST_F(SpriteNodeTest, AMissingFrameOrSheetIsLoggedAndGivesAnEmptySprite) {
    SpriteFrameCache::instance().addSpriteFramesWithFile("no_hay.plist");
    EXPECT_TRUE(logged("sprite sheet not found: no_hay.plist"));
    // A well-formed plist that has no frames dictionary gets its own log line, so it can be told
    // apart from a sheet that was not found.
    writeText("img/vacio.plist", "<plist><dict><key>x</key><string>y</string></dict></plist>");
    SpriteFrameCache::instance().addSpriteFramesWithFile("vacio.plist");
    EXPECT_TRUE(logged("vacio.plist holds no frames"));

    clearLog();
    Sprite* s = Sprite::createWithSpriteFrameName("fantasma_1.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    EXPECT_FALSE(s->hasImage());
    // The name asked for is kept although no frame answers to it, which lets a test or a log tell
    // which picture is missing.
    EXPECT_EQ(s->getFrameName(), "fantasma_1.png");
    EXPECT_TRUE(logged("sprite frame not found: fantasma_1.png"));
}

// In this form each frame has plain numbers in place of brace texts, and nothing names the
// texture. The path is then made from the sheet's own: anim.plist gives anim.png in the same
// folder.
TEST_F(SpriteNodeTest, ASheetWithoutMetadataUsesThePngBesideIt) {
    writePng("img/anim.png", 10, 10);
    writeText("img/anim.plist", R"(<plist><dict><key>frames</key><dict>
      <key>a_1.png</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>
        <key>width</key><integer>5</integer><key>height</key><integer>10</integer>
        <key>originalWidth</key><integer>-6</integer><key>originalHeight</key><integer>11</integer></dict>
    </dict></dict></plist>)");
    SpriteFrameCache::instance().addSpriteFramesWithFile("anim.plist");
    SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName("a_1.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getTexturePath(), res + "img/anim.png");
    // The sheet says -6 for the original width; the sign is dropped and the size comes out as 6 x
    // 11.
    EXPECT_EQ(f->getOriginalSize(), Size(6, 11));
}

// The parsers report success as their result and write the value through the second argument. They
// accept spaces, signs and decimals, but the whole text must fit the form.
TEST_F(SpriteNodeTest, TheTextFormsOfSheetsParseAndRejectGarbage) {
    Rect r;
    Size s;
    Vec2 p;
    EXPECT_TRUE(parseRectText("{{1,2},{3,4}}", r));
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
    EXPECT_TRUE(parseRectText("{ { -1.5 , 2 } , { 3 , 4.25 } }", r));
    EXPECT_EQ(r, Rect(-1.5f, 2, 3, 4.25f));
    EXPECT_TRUE(parseSizeText("{24,22}", s));
    EXPECT_EQ(s, Size(24, 22));
    EXPECT_TRUE(parsePointText("{+3,-4}", p));
    EXPECT_EQ(p, Vec2(3, -4));
    // Too few numbers, too many, letters, and a good rectangle with something after it are all
    // refused. The last one matters because a parser that stopped at the closing brace would
    // accept it.
    for (const char* bad : {"", "{{1,2},{3}}", "{{1,2},{3,4,5}}", "{{a,b},{c,d}}", "{{1,2},{3,4}}x"})
        EXPECT_FALSE(parseRectText(bad, r)) << bad;
}

// ---------------------------------------------------------------- labels

TEST_F(SpriteNodeTest, ALabelKeepsEverythingItShows) {
    // The font file is missing on purpose, so every value below must survive without a loaded
    // font.
    Label* l = Label::createWithTTF("Aceptar", "RobotoCondensed-Regular.ttf", 32, Size(300, 50),
                                    TextHAlignment::CENTER, TextVAlignment::CENTER);
    l->setColor(Color3B::GREEN);
    l->enableShadow(Color4B::BLACK, Size(2, -2));
    EXPECT_EQ(l->getString(), "Aceptar");
    EXPECT_EQ(l->getFontName(), "RobotoCondensed-Regular.ttf");
    EXPECT_TRUE(l->isTTF());
    EXPECT_FLOAT_EQ(l->getFontSize(), 32);
    EXPECT_EQ(l->getDimensions(), Size(300, 50));
    EXPECT_EQ(l->getContentSize(), Size(300, 50)) << "a box is the label's size";
    EXPECT_EQ(l->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(l->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_EQ(l->getColor(), Color3B::GREEN);
    // The text colour follows the node's colour: setting green, which has no alpha, gives an
    // opaque 0, 255, 0, 255.
    EXPECT_EQ(l->getTextColor(), Color4B(0, 255, 0, 255));
    EXPECT_TRUE(l->hasShadow());
    EXPECT_EQ(l->getShadowColor(), Color4B::BLACK);
    EXPECT_EQ(l->getShadowOffset(), Size(2, -2));
    EXPECT_TRUE(logged("font file not found: RobotoCondensed-Regular.ttf")) << "no fonts in this test's resources";
}

// Text is measured by a fixed rule, not by a font: each character is half the font size wide and
// each line one font size high. At size 20, "abcd" is 4 x 10 = 40 wide and 20 high. Screens laid
// out this way measure the same on any machine.
TEST_F(SpriteNodeTest, WithoutABoxALabelIsSizedByItsText) {
    struct Case {
        const char* text;
        float fontSize;
        Size box;
        Size expected;
    };
    // With a line break the longest line sets the width: 6 x 5 = 30, and two lines give 20. The
    // accented word counts 5 characters, not its bytes, so it is 25 wide. In a box 20 wide with
    // height 0, ten characters wrap at 4 to a line, so 3 lines make it 30 high.
    for (Case c : {Case{"abcd", 20, Size(), Size(40, 20)}, Case{"", 20, Size(), Size(0, 20)},
                   Case{"ab\nabcdef", 10, Size(), Size(30, 20)}, Case{"ñandú", 10, Size(), Size(25, 10)},
                   Case{"abcdefghij", 10, Size(20, 0), Size(20, 30)}}) {
        Label* l = Label::createWithSystemFont(c.text, "Arial", c.fontSize, c.box);
        EXPECT_EQ(l->getContentSize(), c.expected) << '"' << c.text << '"';
    }
    // Changing the text measures the label again (6 x 5 = 30), and giving it dimensions afterwards
    // replaces the measured size with the box.
    Label* l = Label::createWithSystemFont("ab", "Arial", 10);
    l->setString("abcdef");
    EXPECT_EQ(l->getContentSize(), Size(30, 10));
    l->setDimensions(100, 40);
    EXPECT_EQ(l->getContentSize(), Size(100, 40));
}

// ---------------------------------------------------------------- placement

TEST_F(SpriteNodeTest, PositionIsTheAnchorsPlaceInTheParentsLowerLeftSpace) {
    Sprite* b = Sprite::create("bt_verde.png");  // 150 x 60
    // The anchor is the middle, so the lower-left corner lies half a size away: 240 - 75 = 165 and
    // 210 - 30 = 180.
    b->setPosition(240, 210);
    scene->addChild(b);
    EXPECT_EQ(b->getBoundingBox(), Rect(165, 180, 150, 60));
    // Node space starts at the sprite's own lower-left corner whatever its anchor, so that corner
    // is 0, 0 and the anchor point is 75, 30.
    EXPECT_EQ(b->convertToNodeSpace(Vec2(165, 180)), Vec2(0, 0));
    EXPECT_EQ(b->convertToNodeSpace(Vec2(240, 210)), Vec2(75, 30));
    EXPECT_EQ(b->convertToWorldSpace(Vec2(150, 60)), Vec2(315, 240));

    // A child is placed from its parent's lower-left corner.
    Label* l = Label::createWithSystemFont("x", "Arial", 10, Size(40, 20));
    l->setPosition(75, 35);
    b->addChild(l);
    // The label's middle is 75, 35 from the button's corner at 165, 180, which is 240, 215 in the
    // world. Its own corner is half of 40 x 20 back from there: 220, 205.
    EXPECT_EQ(l->convertToWorldSpace(Vec2(20, 10)), Vec2(240, 215));
    EXPECT_EQ(l->getWorldBoundingBox(), Rect(220, 205, 40, 20));
}

TEST_F(SpriteNodeTest, ScaleAndRotationTurnAroundTheAnchor) {
    Sprite* b = Sprite::create("bt_verde.png");
    b->setPosition(240, 400);
    b->setScale(2);
    scene->addChild(b);
    // Doubling gives 300 x 120 around a fixed centre, so the corner moves to 240 - 150 = 90 and
    // 400 - 60 = 340.
    EXPECT_EQ(b->getBoundingBox(), Rect(90, 340, 300, 120));
    EXPECT_EQ(b->convertToNodeSpace(Vec2(240, 400)), Vec2(75, 30));
    b->setScale(1);
    b->setRotation(90);  // clockwise: the wide side stands up
    const Rect r = b->getBoundingBox();
    // The turned corners pass through sine and cosine, so the box sizes are compared as near-equal
    // floats.
    EXPECT_FLOAT_EQ(r.size.width, 60);
    EXPECT_FLOAT_EQ(r.size.height, 150);
    // This point is 75 to the right of the anchor. After a clockwise quarter turn it is 75 below
    // it: 400 - 75 = 325.
    EXPECT_EQ(b->convertToWorldSpace(Vec2(150, 30)), Vec2(240, 325)) << "the right end points down";
}

TEST_F(SpriteNodeTest, LayersAndScenesCoverTheScreenFromTheOrigin) {
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(480, 800));
    EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 480, 800));
    // For a sprite this anchor would shift the box by half its size. A layer ignores it for
    // placement, so the box must not move.
    layer->setAnchorPoint(Vec2(0.5f, 0.5f));
    EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 480, 800)) << "a layer's position is its lower-left corner";
    layer->setPosition(0, 800);  // a popup layer waiting above the screen
    // The layer is raised by the full 800 of the canvas, so its centre, 400, ends at 1200, outside
    // the screen.
    EXPECT_EQ(layer->convertToWorldSpace(Vec2(240, 400)), Vec2(240, 1200));

    // One colour argument is split up: the alpha becomes the node's opacity and the rest its
    // colour, and the fill colour joins them again. Without a size the layer takes the whole
    // canvas.
    LayerColor* backdrop = LayerColor::create(Color4B(0, 0, 0, 155));
    EXPECT_EQ(backdrop->getContentSize(), Size(480, 800));
    EXPECT_EQ(backdrop->getOpacity(), 155);
    EXPECT_EQ(backdrop->getFillColor(), Color4B(0, 0, 0, 155));
    LayerColor* band = LayerColor::create(Color4B(255, 0, 0, 255), 100, 20);
    EXPECT_EQ(band->getContentSize(), Size(100, 20));
    EXPECT_EQ(band->getColor(), Color3B::RED);
}

// Children are sorted by z, and equal ones stay in the order they came. Touches and drawing both
// depend on what lies on top, so this order must be stable.
TEST_F(SpriteNodeTest, ChildrenAreKeptInDrawOrder) {
    Node* p = Node::create();
    scene->addChild(p);
    // The node is returned so that a test can reorder it later; names are what the checks read
    // back.
    auto add = [&](const char* name, int z) {
        Node* n = Node::create();
        n->setName(name);
        p->addChild(n, z);
        return n;
    };
    add("a", 0);
    add("top", 100);
    Node* b = add("b", 0);
    add("under", -1);
    auto names = [&] {
        std::string s;
        for (Node* n : p->getChildren()) s += n->getName() + " ";
        return s;
    };
    EXPECT_EQ(names(), "under a b top ");
    b->setLocalZOrder(100);
    EXPECT_EQ(names(), "under a top b ") << "a reordered child goes last among its equals";
    std::vector<std::string> visited;
    // Children with a negative z are visited before their parent and the others after it, so
    // "under" comes ahead of "p". The parent was given no name, hence the comparison.
    p->visitInDrawOrder([&](Node* n) { visited.push_back(n == p ? "p" : n->getName()); });
    EXPECT_EQ(visited, (std::vector<std::string>{"under", "p", "a", "top", "b"}));
}

TEST_F(SpriteNodeTest, TagsNamesAndOpacityAlongTheTree) {
    Layer* screen = Layer::create();
    // The second argument is the z and the third the tag. Tags may be negative, and the lookup
    // here covers direct children.
    scene->addChild(screen, 0, -5555);
    Node* popup = Node::create();
    screen->addChild(popup, 100, 333);
    EXPECT_EQ(scene->getChildByTag(-5555), screen);
    EXPECT_EQ(screen->getChildByTag(333), popup);
    EXPECT_EQ(screen->getChildByTag(1), nullptr);
    EXPECT_EQ(popup->getScene(), scene);
    screen->setOpacity(128);
    popup->setOpacity(128);
    // Opacities multiply down the tree: 128 x 128 / 255 is about 64.25, kept as 64. The popup's
    // own value stays 128.
    EXPECT_EQ(popup->effectiveOpacity(), 64);
    screen->setVisible(false);
    // A node's own flag is not touched by hiding its parent; whether it can be seen takes the
    // whole chain of parents.
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->isVisibleInTree());
    screen->removeChildByTag(333);
    EXPECT_EQ(screen->getChildrenCount(), 0u);
}

TEST_F(SpriteNodeTest, AddingANodeTwiceOrUnderItselfIsRefused) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    a->addChild(b);
    // The second add is refused rather than moving the node: its first parent keeps it, and the
    // mistake is logged.
    scene->addChild(b);
    EXPECT_TRUE(logged("already has a parent"));
    EXPECT_EQ(b->getParent(), a);
    // Detached first, with b still below it, so that the next refusal comes from the loop it would
    // make and not from a having a parent already.
    a->removeFromParentAndCleanup(false);
    b->addChild(a);
    EXPECT_TRUE(logged("cannot be added below itself"));
    EXPECT_EQ(a->getParent(), nullptr);
}

// ---------------------------------------------------------------- running tree and clean-up

class Counting : public Node {
public:
    // Autoreleased, so the caller owns nothing and the tree's own reference keeps the node.
    static Counting* create() {
        auto* n = new Counting();
        n->init();
        n->autorelease();
        return n;
    }
    void onEnter() override {
        Node::onEnter();
        ++enters;
    }
    void onExit() override {
        ++exits;
        Node::onExit();
    }
    int enters = 0, exits = 0;
};

TEST_F(SpriteNodeTest, ANodeAddedToTheRunningTreeEntersAndLeavesWithIt) {
    Counting* parent = Counting::create();
    Counting* child = Counting::create();
    // Joining a parent that is not running does not start the child; both enter when the parent
    // reaches the running scene.
    parent->addChild(child);
    EXPECT_FALSE(child->isRunning());
    scene->addChild(parent);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(child->enters, 1);
    Counting* late = Counting::create();
    parent->addChild(late);
    // A child added to a parent that already runs must enter at once, without waiting for a frame.
    EXPECT_EQ(late->enters, 1);
    // Leaving reaches the whole subtree, both the child that came in with the parent and the one
    // added later, once each.
    parent->removeFromParent();
    EXPECT_EQ(child->exits, 1);
    EXPECT_EQ(late->exits, 1);
}

TEST_F(SpriteNodeTest, StopAllActionsStopsOnlyTheNodesOwn) {
    Node* parent = Node::create();
    Node* child = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    parent->runAction(MoveBy::create(1, Vec2(100, 0)));
    parent->runAction(FadeOut::create(1));
    child->runAction(MoveBy::create(1, Vec2(0, 100)));
    advance(0.5);
    parent->stopAllActions();
    EXPECT_EQ(parent->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1u);
    advance(0.5);
    // Half of the one-second move was done when it was stopped, so the parent stays at 50 through
    // the second half second. The child's own move goes on to its full 100.
    EXPECT_FLOAT_EQ(parent->getPositionX(), 50);
    EXPECT_FLOAT_EQ(child->getPositionY(), 100);
}

TEST_F(SpriteNodeTest, StopActionAndTagsPickOneAction) {
    Node* n = Node::create();
    scene->addChild(n);
    Action* move = n->runAction(MoveBy::create(1, Vec2(100, 0)));
    Action* fade = n->runAction(FadeOut::create(1));
    // The tag is set after the action started, so the lookup must read it at the time of asking
    // and not when the action was added.
    fade->setTag(7);
    EXPECT_EQ(n->getActionByTag(7), fade);
    n->stopActionByTag(7);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAction(move);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    advance(1);
    // No frame ran between starting and stopping, so neither action may have left a trace: the
    // node has not moved and is fully opaque.
    EXPECT_EQ(n->getPositionX(), 0);
    EXPECT_EQ(n->getOpacity(), 255);
}

TEST_F(SpriteNodeTest, RemovalWithCleanupStopsActionsSchedulesAndListenersOfTheSubtree) {
    Layer* popup = Layer::create();
    // Removal drops the tree's reference, and the test uses the popup afterwards. This one keeps
    // it alive and is given back at the end.
    popup->retain();
    Sprite* button = Sprite::create("bt_verde.png");
    popup->addChild(button);
    scene->addChild(popup);
    // Shared by two actions, a schedule and a touch listener on two nodes. Anything that survives
    // the clean-up raises it, so zero at the end covers them together.
    int calls = 0;
    popup->runAction(Sequence::create(DelayTime::create(0.2f), CallFunc::create([&] { ++calls; })));
    button->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }))));
    button->schedule([&](float) { ++calls; }, 0.1f, "pulse");
    auto* l = EventListenerTouchOneByOne::create();
    // It claims a touch anywhere, with no check of the place, so one tap is enough to show whether
    // the listener is still registered.
    l->onTouchBegan = [&](Touch*, Event*) { return ++calls > 0; };
    Director::instance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, button);

    // Clean-up goes down the tree: the button is never removed itself, yet its action, schedule
    // and listener go with the popup's.
    popup->removeFromParentAndCleanup(true);
    EXPECT_EQ(popup->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(button->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(button->isScheduled("pulse"));
    EXPECT_EQ(Director::instance().getEventDispatcher()->listenerCount(), 0u);
    scene->addChild(popup);  // even back in the tree, nothing of it runs again
    advance(1);
    tap(240, 400);
    EXPECT_EQ(calls, 0);
    popup->release();
}

TEST_F(SpriteNodeTest, AnActionThatRemovesItsNodeEndsTheRestOfItsSequence) {
    int after = 0;
    Sprite* s = Sprite::create("bt_verde.png");
    scene->addChild(s);
    // RemoveSelf and the call after it take no time, so they would fall in the same frame.
    // Removing the node must therefore end the sequence in the middle of that step, not on the
    // next frame.
    s->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { ++after; })));
    advance(0.1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(after, 0);
    advance(1);
    EXPECT_EQ(after, 0);
}

TEST_F(SpriteNodeTest, ACallThatStopsEveryActionOfItsNodeIsSafe) {
    int later = 0;
    Node* n = Node::create();
    scene->addChild(n);
    // The first action stops itself from inside its own call. Neither its last part nor the second
    // action, due at 0.5, may run afterwards.
    n->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([n] { n->stopAllActions(); }),
                                  CallFunc::create([&] { ++later; })));
    n->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++later; })));
    advance(1);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(SpriteNodeTest, ANodeReleasedByItsOwnFunctionOrActionIsFreedSafely) {
    // Removal from inside its own scheduled function and inside a call of one of its
    // actions: the node is freed after the call returns (the sanitizer build checks it).
    Node* a = Node::create();
    scene->addChild(a);
    a->schedule([a](float) { a->removeFromParent(); }, 0.1f, "bye");
    Node* b = Node::create();
    scene->addChild(b);
    // The delay after the removal keeps the sequence unfinished when its node goes, so the running
    // action is cut off and not just at its end.
    b->runAction(Sequence::create(DelayTime::create(0.1f), CallFuncN::create([](Node* self) { self->removeFromParent(); }),
                                  DelayTime::create(1), nullptr));
    advance(0.2);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Runs on past the remaining one-second delay, so a leftover schedule or action would have
    // frames in which to touch the freed nodes.
    advance(2);
}

TEST_F(SpriteNodeTest, OneActionRunsOnOneNodeAtATime) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    Action* move = MoveBy::create(1, Vec2(10, 0));
    a->runAction(move);
    // An action holds the progress of its one target. The second start is refused with a log line,
    // and the first node's run carries on unharmed to 10.
    b->runAction(move);
    EXPECT_TRUE(logged("run a clone()"));
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
    // The variable has the base type, so the cast gives access to the clone made by MoveBy itself.
    b->runAction(static_cast<MoveBy*>(move)->clone());
    advance(1);
    EXPECT_EQ(a->getPosition(), Vec2(10, 0));
    EXPECT_EQ(b->getPosition(), Vec2(10, 0));
}

TEST_F(SpriteNodeTest, ClonesAndReversesAreFreshActions) {
    Node* n = Node::create();
    scene->addChild(n);
    // A part without a reverse (a move to a place) leaves the whole without one.
    EXPECT_EQ(Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), MoveTo::create(0.5f, Vec2()))->reverse(), nullptr);
    // Each part is reversed, so the whole keeps its length: 0.5 + 0.5 is 1 second.
    auto* rev = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), ScaleBy::create(0.5f, 2))->reverse();
    ASSERT_NE(rev, nullptr);
    EXPECT_FLOAT_EQ(rev->getDuration(), 1.0f);
    n->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), ScaleBy::create(0.5f, 2)));
    // The way out ends at 1 second, just as this delay does, and then the reverse runs. After 2
    // seconds the node has gone from 0 to 10 and back, and its scale from 1 to 2 and back.
    n->runAction(Sequence::create(DelayTime::create(1), rev));
    advance(2);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(n->getScale(), 1);
    EXPECT_EQ(DelayTime::create(1)->clone()->getDuration(), 1.0f);
}

}  // namespace
