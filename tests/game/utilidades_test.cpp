// The UI and string helpers of Utilidades, the edit box and the screen shake.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "eng/edit_box.h"
#include "eng/particle_system.h"
#include "services/Shake.h"
#include "utilidades_fixture.h"

using Piezas = std::vector<std::string>;

// ------------------------------------------------------------------ string helpers

TEST(CadenasTest, Trim) {
    // Just spaces are cut, and just at the two ends; tabs and line breaks stay. So "hola\n " loses
    // its final space but keeps the break, and " \t " comes back as the lone tab. A text of
    // nothing but spaces becomes empty.
    const std::pair<std::string, std::string> casos[] = {
        {"  hola  ", "hola"}, {"   ", ""},          {"", ""},          {"\thola", "\thola"},
        {"hola\n ", "hola\n"}, {" a b ", "a b"},    {"x", "x"},        {" \t ", "\t"},
    };
    for (const auto& [entrada, esperado] : casos) {
        std::string texto = entrada;
        // The returned reference has to be the argument itself, not a copy. A caller that still
        // needs the untrimmed text must copy it first, as this loop does with the table's entry.
        std::string& devuelto = Utilidades::trim(texto);
        EXPECT_EQ(texto, esperado) << "[" << entrada << "]";
        EXPECT_EQ(&devuelto, &texto) << "trims in place";
    }
}

// The flag decides whether empty pieces are kept: "a//b" gives three pieces with it and two
// without. The edges follow from that: empty text is one empty piece or none at all. A separator
// is matched whole, so "::" is one cut, and an empty separator leaves the text in one piece.
TEST(CadenasTest, Split) {
    struct Caso {
        std::string texto, sep;
        bool vacios;
        Piezas esperado;
    };
    const Caso casos[] = {
        {"a//b", "/", true, {"a", "", "b"}},
        {"a//b", "/", false, {"a", "b"}},
        {"a/b/", "/", true, {"a", "b", ""}},
        {"a/b/", "/", false, {"a", "b"}},
        {"/a", "/", true, {"", "a"}},
        {"", "/", true, {""}},
        {"", "/", false, {}},
        {"abc", "", true, {"abc"}},
        {"abc", "", false, {"abc"}},
        {"uno::dos::", "::", true, {"uno", "dos", ""}},
        {"https://host/123/picture?x=1", "/", true, {"https:", "", "host", "123", "picture?x=1"}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Utilidades::split(c.texto, c.sep, c.vacios), c.esperado)
            << "[" << c.texto << "] sep [" << c.sep << "] " << c.vacios;
}

// A number counts once its separator has been read, so "7" alone yields nothing and stored lists
// must end in a separator. Each piece is converted leniently: leading blanks are skipped, "12abc"
// stops at 12, text without digits gives 0, and a value out of range is held at INT_MAX or INT_MIN
// instead of wrapping.
TEST(CadenasTest, StringToVectorInt) {
    const std::pair<std::string, std::vector<int>> casos[] = {
        {"1,20,300,", {1, 20, 300}},
        {"1,20,300", {1, 20}},  // the last piece has no separator after it
        {"", {}},
        {"7", {}},
        {",", {0}},
        {"x,5,", {0, 5}},
        {" 4, -3,", {4, -3}},
        {"12abc,", {12}},
        {"99999999999999999999,-99999999999999999999,", {INT_MAX, INT_MIN}},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(Utilidades::stringToVectorInt(texto, ','), esperado) << "[" << texto << "]";
    // Here the final ";" is what makes the 2 count; the separator given replaces the comma
    // altogether.
    EXPECT_EQ(Utilidades::stringToVectorInt("1;2;", ';'), (std::vector<int>{1, 2}));
}

// Unlike the integer version, this one keeps a last piece that has no separator after it: "a,b"
// gives two strings. A trailing separator adds no empty piece, so "a,b," gives the same two, while
// an empty piece before a separator is kept, as in ",a".
TEST(CadenasTest, StringToVectorString) {
    const std::pair<std::string, Piezas> casos[] = {
        {"a,b,", {"a", "b"}},
        {"a,,b,", {"a", "", "b"}},
        {"a,b", {"a", "b"}},
        {"", {}},
        {",", {""}},
        {",a", {"", "a"}},
        {"Ana,Luis,Eva,", {"Ana", "Luis", "Eva"}},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(Utilidades::stringToVectorString(texto, ','), esperado) << "[" << texto << "]";
}

// Dots are counted in threes from the right, and the sign is not a digit: -123456 becomes
// -123.456, not -.123.456. The INT_MIN row matters because its positive value does not fit in an
// int, so negating the number before formatting it would overflow.
TEST(CadenasTest, FormatearNumero) {
    const std::pair<int, const char*> casos[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1.000"},
        {12345, "12.345"},
        {100000, "100.000"},
        {1234567, "1.234.567"},
        {-1, "-1"},
        {-123, "-123"},  // no mark right after the sign
        {-1234, "-1.234"},
        {-123456, "-123.456"},
        {INT_MAX, "2.147.483.647"},
        {INT_MIN, "-2.147.483.648"},
    };
    for (const auto& [n, esperado] : casos) EXPECT_EQ(Utilidades::formatearNumero(n), esperado) << n;
}

TEST(CadenasTest, IsValidEmailAddress) {
    const std::pair<const char*, bool> casos[] = {
        {"a@b.c", true},
        {"a@b.c.", false},
        {"a.b@c", false},  // the only "." is before the "@"
        {"1a@b.c", false},
        {"a@b@c.d", true},
        {"ab.c", false},
        {"", false},
        {"Z@x.es", true},
        {"_a@b.c", false},
        {"a@.c", true},  // nothing else is tested
        {"a@b", false},
        {"\xc3\xa1@b.c", false},  // a first byte above ASCII is no letter
    };
    for (const auto& [texto, valida] : casos) EXPECT_EQ(Utilidades::isValidEmailAddress(texto), valida) << texto;
    // The cast gives the null its pointer type. A null text has to be answered with false before
    // its first character is looked at.
    EXPECT_FALSE(Utilidades::isValidEmailAddress(static_cast<const char*>(nullptr)));
}

TEST(CadenasTest, EmpiezaPorSinMayusculas) {
    const std::pair<const char*, bool> casos[] = {
        {"http://a", true},
        {"HTTP://a", true},
        {"HtTp://", true},  // the prefix alone
        {"http:/", false},  // shorter than the prefix
        {"", false},
        {"https://a", false},
        {" http://a", false},
        {"Ä°ttp://a", false},  // a byte above ASCII is never a letter of the prefix
    };
    for (const auto& [texto, empieza] : casos)
        EXPECT_EQ(Utilidades::empiezaPorSinMayusculas(texto, "http://"), empieza) << texto;
    // An empty prefix leaves nothing to compare, so the text matches.
    EXPECT_TRUE(Utilidades::empiezaPorSinMayusculas("cualquiera", ""));
}

class DireccionesTest : public ServiciosTest {};

TEST_F(DireccionesTest, OnlyWebAddressesAreOpened) {
    const std::pair<const char*, bool> casos[] = {
        {"https://tienda.example/juego", true},
        {"http://tienda.example", true},
        {"HTTPS://tienda.example/x", true},
        {"market://details?id=x", false},
        {"intent://x#Intent;end", false},
        {"javascript:alert(1)", false},
        {"file:///data/data/x", false},
        {"https://", false},
        {"https:///x", false},
        {"http://a b", false},
        {"http://a\nb", false},
        {"", false},
        {"tienda.example", false},
    };
    for (const auto& [direccion, valida] : casos) {
        // The list of opened addresses belongs to the device and outlives a row. Without the reset
        // an accepted address would still be counted in the next row, and the expected 0 or 1
        // would be wrong.
        eng::Device::reset();
        EXPECT_EQ(Utilidades::abrirDireccionWeb(direccion), valida) << direccion;
        EXPECT_EQ(eng::Device::openedURLs().size(), valida ? 1u : 0u) << direccion;
        EXPECT_EQ(logged("direccion web rechazada"), !valida) << direccion;
        // A rejection logged in this row would otherwise satisfy the log check of the next one,
        // even if that address was accepted.
        clearLog();
    }
}

// ------------------------------------------------------------------ sprites and animations

class AnimacionTest : public ServiciosTest {
protected:
    // Four frames "prueba_1.png" .. "prueba_4.png" of a sheet written for the test.
    void cargarHoja() {
        // The sheet is one row of frames, each 10 wide and 12 high. Frame i starts at x = (i - 1)
        // * 10, so prueba_3.png has the rectangle {{20,0},{10,12}}.
        std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>)";
        for (int i = 1; i <= 4; ++i)
            plist += "<key>prueba_" + std::to_string(i) + ".png</key><dict><key>frame</key><string>{{" +
                     std::to_string((i - 1) * 10) +
                     ",0},{10,12}}</string><key>rotated</key><false/><key>sourceSize</key><string>{10,12}</string></dict>";
        plist += R"(</dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer>
    <key>textureFileName</key><string>prueba.png</string></dict>
</dict></plist>)";
        hoja_.write("prueba.plist", plist);
        // A picture from the package serves as the texture, since the tests compare frame names
        // and not pixels. It measures 60 by 50, so the 40 by 12 taken up by the four frames fits
        // inside it.
        hoja_.write("prueba.png", ScratchDir::read(packageDir() + "/img/campo_input.png"));
        // The load comes last because the plist names its texture, and both files must be on disk
        // by then.
        Utilidades::crearFicheroPlist(hoja_.file("prueba.plist"));
    }
    // A member rather than a local of cargarHoja, so that the directory object lasts as long as
    // the test using the sheet.
    ScratchDir hoja_;
};

// A loaded frame of that name wins; if there is none, the name is tried as an image file and a
// line is logged. The log check after the first sprite shows that it really came from the sheet
// and did not take the second way.
TEST_F(AnimacionTest, ASpriteOfAFrameOrOfTheImageFileOfThatName) {
    cargarHoja();
    eng::Sprite* deHoja = Utilidades::createImgDePlist("prueba_2.png");
    EXPECT_EQ(deHoja->getFrameName(), "prueba_2.png");
    EXPECT_FALSE(logged("no exite la imagen"));

    eng::Sprite* deFichero = Utilidades::createImgDePlist("campo_input.png");
    EXPECT_TRUE(logged("no exite la imagen campo_input.png en ningun plist"));
    EXPECT_TRUE(deFichero->hasImage());
    EXPECT_EQ(deFichero->getImageName(), "campo_input.png");
    EXPECT_EQ(deFichero->getContentSize(), eng::Size(60, 50));
}

// With four frames at 0.1 s the sprite starts on frame 1, changes at 0.1, 0.2 and 0.3 s, and
// leaves its parent at 0.4 s. The last frame thus gets its full time too.
TEST_F(AnimacionTest, FramesRunOnceAtTheirDelayThenTheSpriteRemovesItself) {
    cargarHoja();
    eng::Sprite* s = Utilidades::mostrarAnimacion(capa(), "prueba", eng::Vec2(100, 200), 4, 0.1f, 7);
    ASSERT_NE(s, nullptr);
    // The sprite takes itself off the layer at the end, and the layer's reference goes with it.
    // This extra one keeps the object alive for the final getParent and is given back on the last
    // line.
    s->retain();
    EXPECT_EQ(s->getParent(), capa());
    EXPECT_EQ(s->getLocalZOrder(), 7);
    EXPECT_EQ(s->getPosition(), eng::Vec2(100, 200));
    EXPECT_EQ(s->getFrameName(), "prueba_1.png");

    const char* esperados[] = {"prueba_2.png", "prueba_3.png", "prueba_4.png"};
    for (const char* frameEsperado : esperados) {
        advance(0.1);
        EXPECT_EQ(s->getFrameName(), frameEsperado) << "at " << now();
        EXPECT_EQ(s->getParent(), capa());
    }
    // Stops 1/120 s before the 0.4 s mark, so a sprite removed as soon as its last frame appears
    // would be caught here.
    advance(0.1 - 1.0 / 120);
    EXPECT_EQ(s->getParent(), capa()) << "still on show until its last frame has had its time";
    advance(1.0 / 120);
    EXPECT_EQ(s->getParent(), nullptr) << "gone once the four frames have run";
    s->release();
}

TEST_F(AnimacionTest, TheEndlessAnimationLoopsAndStays) {
    cargarHoja();
    eng::Sprite* s = Utilidades::mostrarAnimacionInfinita(capa(), "prueba", eng::Vec2(10, 10), 4, 0.1f, 3);
    ASSERT_NE(s, nullptr);
    // One round lasts 4 * 0.1 = 0.4 s, so 0.45 s falls 0.05 s into the second round, where the
    // first frame is showing again.
    advance(0.45);
    EXPECT_EQ(s->getFrameName(), "prueba_1.png") << "second round";
    advance(10.0);
    EXPECT_EQ(s->getParent(), capa());
    // After some 26 rounds there is still a single action, so the repetition does not pile up new
    // ones on the sprite.
    EXPECT_EQ(s->getNumberOfRunningActions(), 1u);
}

TEST_F(AnimacionTest, MissingFramesOrLayerNeverCrash) {
    // No sheet loaded: the frames are logged, the sprite still comes and goes.
    eng::Sprite* s = Utilidades::mostrarAnimacion(capa(), "nada", eng::Vec2(), 3, 0.1f, 1);
    // A missing sheet is no reason for a null result; the caller still gets a sprite it can place
    // or move.
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(logged("nada_2.png"));
    // Frames that were not found take up no time. The sprite is therefore gone after 0.1 s,
    // although three frames at 0.1 s were asked for.
    advance(0.1);
    EXPECT_EQ(capa()->getChildrenCount(), 0u);

    // The endless form is the delicate one: repeating an animation without frames must neither
    // hold up the frame loop nor take the sprite away.
    eng::Sprite* quieto = Utilidades::mostrarAnimacionInfinita(capa(), "nada", eng::Vec2(), 3, 0.1f, 1);
    ASSERT_NE(quieto, nullptr);
    advance(1.0);
    EXPECT_EQ(quieto->getParent(), capa());

    // Without a layer there is nowhere to put the sprite, so the result is null. Callers that may
    // lack a layer have to test for it.
    EXPECT_EQ(Utilidades::mostrarAnimacion(nullptr, "prueba", eng::Vec2(), 4, 0.1f, 1), nullptr);
}

// ------------------------------------------------------------------ button press

class BotonTest : public ServiciosTest {};

// The press adds 0.2 to the scale rather than multiplying it: 0.8 peaks at 1.0, where a factor of
// 1.2 would give 0.96. It takes 0.05 s to grow and 0.05 s to come back, and leaves no action
// behind.
TEST_F(BotonTest, APressGrowsByAFifthAndComesBack) {
    eng::Node* boton = eng::Node::create();
    capa()->addChild(boton);
    boton->setScale(0.8f);
    Utilidades::animacionBoton(boton);
    advance(0.05);
    EXPECT_NEAR(boton->getScaleX(), 1.0f, 1e-5);
    EXPECT_NEAR(boton->getScaleY(), 1.0f, 1e-5);
    advance(0.05);
    EXPECT_NEAR(boton->getScaleX(), 0.8f, 1e-5);
    EXPECT_NEAR(boton->getScaleY(), 0.8f, 1e-5);
    EXPECT_EQ(boton->getNumberOfRunningActions(), 0u);
}

// A second press can catch the button while it is still enlarged, and that scale must not be taken
// for its resting one. In the 0.6 row the press after 0.05 s finds the button at 0.8; starting
// from there it would peak at 1.0 and settle at 0.8, drifting further with each quick tap.
TEST_F(BotonTest, QuickRepeatedPressesReturnToTheScaleBeforeTheFirst) {
    struct Caso {
        float escala;
        std::vector<double> pausas;  // time between presses
    };
    const Caso casos[] = {
        {1.0f, {0.0}},
        {1.0f, {0.03}},
        {1.0f, {0.07}},
        {1.0f, {0.02, 0.02, 0.02, 0.02}},
        {0.6f, {0.05, 0.01}},
        {1.5f, {0.099}},
    };
    for (const Caso& c : casos) {
        eng::Node* boton = eng::Node::create();
        capa()->addChild(boton);
        boton->setScale(c.escala);
        Utilidades::animacionBoton(boton);
        float maximo = c.escala;
        for (double pausa : c.pausas) {
            advance(pausa);
            // Read before the next press, because that press may change the scale at once and hide
            // the peak reached so far.
            maximo = std::max(maximo, boton->getScaleX());
            Utilidades::animacionBoton(boton);
        }
        // Twelve steps of 0.01 s cover the 0.1 s of the last press with a little to spare, and
        // sampling at each step catches the peak as well as the end.
        for (int i = 0; i < 12; ++i) {
            advance(0.01);
            maximo = std::max(maximo, boton->getScaleX());
        }
        EXPECT_NEAR(boton->getScaleX(), c.escala, 1e-5) << "scale " << c.escala << ", " << c.pausas.size() << " presses";
        EXPECT_NEAR(boton->getScaleY(), c.escala, 1e-5);
        // However many presses overlap, the growth stays that of one: the 1.5 row may reach 1.7
        // and no more. The small extra term allows for float rounding.
        EXPECT_LE(maximo, c.escala + 0.2f + 1e-5);
        boton->removeFromParent();
    }
}

// A new press has to end the earlier press without stopping everything on the node. Two actions
// remain, the move and one press, and the move still arrives on time.
TEST_F(BotonTest, AnUnrelatedActionOnTheButtonIsLeftAlone) {
    eng::Node* boton = eng::Node::create();
    capa()->addChild(boton);
    boton->runAction(eng::MoveTo::create(1.0f, eng::Vec2(100, 0)));
    Utilidades::animacionBoton(boton);
    Utilidades::animacionBoton(boton);
    EXPECT_EQ(boton->getNumberOfRunningActions(), 2u);
    advance(1.0);
    EXPECT_EQ(boton->getPosition(), eng::Vec2(100, 0));
    EXPECT_NEAR(boton->getScaleX(), 1.0f, 1e-5);
}

// ------------------------------------------------------------------ screen shake

class ShakeTest : public ServiciosTest {};

// The jitter is centred on the parent's origin and not on where the node stood. That is why x must
// stay within 5 although the node began at 12, and why the starting position has to be remembered
// and put back at the end.
TEST_F(ShakeTest, JittersWithinItsStrengthOfTheOriginAndReturnsWhenDone) {
    eng::Node* pantalla = capa();
    pantalla->setPosition(12, -7);
    pantalla->runAction(Shake::create(0.5f, 5.0f));
    bool seMovio = false;
    // The loop stays inside the 0.5 s of the shake. The step that ends it puts the node back at x
    // = 12, which would break the limit of 5 checked here.
    for (int i = 0; i < 29; ++i) {
        frames(1);
        eng::Vec2 p = pantalla->getPosition();
        EXPECT_LE(std::fabs(p.x), 5.0f) << "frame " << i;
        EXPECT_LE(std::fabs(p.y), 5.0f) << "frame " << i;
        // One frame away from the start is enough; without this a shake that did nothing could
        // pass the final position check.
        seMovio = seMovio || p != eng::Vec2(12, -7);
    }
    EXPECT_TRUE(seMovio);
    advance(0.1);
    EXPECT_EQ(pantalla->getPosition(), eng::Vec2(12, -7));
    EXPECT_EQ(pantalla->getNumberOfRunningActions(), 0u);
}

TEST_F(ShakeTest, StoppedEarlyItStillReturns) {
    eng::Node* pantalla = capa();
    // The shake sits inside a sequence, behind a delay, so at 0.5 s it has run for 0.3 of its 2 s.
    // Stopping the sequence has to reach the inner action, which is the one that knows where to
    // put the node back.
    pantalla->runAction(eng::Sequence::create(eng::DelayTime::create(0.2f), Shake::create(2.0f, 30.0f)));
    advance(0.5);
    pantalla->stopAllActions();
    EXPECT_EQ(pantalla->getPosition(), eng::Vec2(0, 0));
}

// Effects and game logic draw from separate random streams, so a shake on screen cannot change the
// outcome of a seeded game. The test works out the expected values first, then seeds again and
// lets the shake draw the same numbers.
TEST_F(ShakeTest, TheDrawsComeFromTheEffectsStreamAndLeaveTheGameStreamAlone) {
    eng::Random::seed(eng::Random::Stream::Effects, 77);
    // The order of these two draws matters: the shake is expected to take x first and y second
    // from the same seed.
    float x = fgRangeRand(-5, 5);
    float y = fgRangeRand(-5, 5);
    eng::Random::seed(eng::Random::Stream::Effects, 77);
    eng::Random::seed(eng::Random::Stream::Game, 5);
    // The first number of the game stream is noted and the stream seeded again. If the shake took
    // even one number from it, the draw at the end would give a later one.
    const std::uint32_t juego = eng::Random::draw(eng::Random::Stream::Game);
    eng::Random::seed(eng::Random::Stream::Game, 5);
    Shake* s = Shake::create(1.0f, 5.0f);
    s->retain();
    eng::Node* n = eng::Node::create();
    n->retain();
    // The action is driven by hand, without the engine's scheduler, so that each update makes a
    // known number of draws. Start, update and stop must come in this order, and the two retains
    // keep both objects alive meanwhile.
    s->startWithTarget(n);
    s->update(0.3f);
    EXPECT_FLOAT_EQ(n->getPositionX(), x);
    EXPECT_FLOAT_EQ(n->getPositionY(), y);
    for (int i = 0; i < 10; ++i) s->update(0.5f);
    EXPECT_EQ(eng::Random::draw(eng::Random::Stream::Game), juego) << "the shake drew on the game's stream";
    s->stop();
    n->release();
    s->release();
}

// The range includes its lower bound and excludes its upper one, so -3 may come up but 7 may not.
// Copying and reversing give null, so a shake cannot go into a construction that needs a copy or
// the reverse of its actions.
TEST_F(ShakeTest, FgRangeRandStaysInItsRangeAndIsNeitherCopiedNorReversed) {
    for (int i = 0; i < 2000; ++i) {
        float v = fgRangeRand(-3, 7);
        EXPECT_GE(v, -3.0f);
        EXPECT_LT(v, 7.0f);
    }
    Shake* s = Shake::create(1.0f, 4.0f);
    EXPECT_EQ(s->strengthX, 4.0f);
    EXPECT_EQ(s->strengthY, 4.0f);
    EXPECT_FLOAT_EQ(s->getDuration(), 1.0f);
    EXPECT_EQ(s->clone(), nullptr);
    EXPECT_EQ(s->reverse(), nullptr);
}

// ------------------------------------------------------------------ edit box

class CampoTest : public ServiciosTest {};

// Kind 1 changes just the input flag and kind 2 just the input mode. A number without a meaning of
// its own, such as 7, falls back to the plain box of kind 0.
TEST_F(CampoTest, TheStyledBoxOfEachKind) {
    struct Caso {
        int tipo;
        eng::EditBox::InputMode modo;
        eng::EditBox::InputFlag marca;
    };
    const Caso casos[] = {
        {0, eng::EditBox::InputMode::SINGLE_LINE, eng::EditBox::InputFlag::INITIAL_CAPS_SENTENCE},
        {1, eng::EditBox::InputMode::SINGLE_LINE, eng::EditBox::InputFlag::PASSWORD},
        {2, eng::EditBox::InputMode::EMAIL_ADDRESS, eng::EditBox::InputFlag::INITIAL_CAPS_SENTENCE},
        {7, eng::EditBox::InputMode::SINGLE_LINE, eng::EditBox::InputFlag::INITIAL_CAPS_SENTENCE},
    };
    for (const Caso& c : casos) {
        eng::EditBox* campo =
            Utilidades::campoInput("Usuario", eng::Vec2(240, 560), eng::Size(400, 50), 13, c.tipo);
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(campo->getInputMode(), c.modo);
        EXPECT_EQ(campo->getInputFlag(), c.marca);
        EXPECT_EQ(campo->getPosition(), eng::Vec2(240, 560));
        EXPECT_EQ(campo->getContentSize(), eng::Size(400, 50));
        EXPECT_EQ(campo->getBackgroundImage(), "campo_input.png");
        // A path that is not empty means the image was found through the search order, which the
        // name alone would not show.
        EXPECT_FALSE(campo->getBackgroundPath().empty());
        EXPECT_EQ(campo->getFontName(), "RobotoCondensed-Regular.ttf");
        EXPECT_EQ(campo->getFontSize(), 26);
        EXPECT_EQ(campo->getFontColor(), eng::Color4B(0, 0, 0, 255));
        EXPECT_EQ(campo->getPlaceHolder(), "Usuario");
        EXPECT_EQ(campo->getPlaceholderFontName(), "RobotoCondensed-Regular.ttf");
        EXPECT_EQ(campo->getPlaceholderFontSize(), 26);
        EXPECT_EQ(campo->getPlaceholderFontColor(), eng::Color4B(166, 166, 166, 255));
        EXPECT_EQ(campo->getMaxLength(), 13);
        EXPECT_EQ(campo->getReturnType(), eng::EditBox::ReturnType::DONE);
        EXPECT_EQ(campo->getText(), "");
        // The placeholder stands in for what is displayed while getText stays empty, so code
        // reading the field never mistakes the hint for input.
        EXPECT_EQ(campo->getDisplayedText(), "Usuario");
    }
}

// The limit counts characters, not bytes, and typeText returns how many it took. With 2 of 5 used,
// "cñdef" gives 3, and the text is full at "abcñd" although that is six bytes. Two deletions then
// remove "d" and the whole "ñ". Setting the text directly is cut at the same limit.
TEST_F(CampoTest, TypingStopsAtTheMaximumLengthInCharacters) {
    eng::EditBox* campo = Utilidades::campoInput("", eng::Vec2(), eng::Size(400, 50), 5, 0);
    EXPECT_EQ(campo->typeText("ab"), 2);
    EXPECT_TRUE(campo->isKeyboardOpen());
    EXPECT_EQ(campo->typeText("cñdef"), 3);  // "ñ" is one character of two bytes
    EXPECT_EQ(campo->getText(), "abcñd");
    EXPECT_EQ(campo->typeText("z"), 0);
    campo->deleteBackward();
    campo->deleteBackward();
    EXPECT_EQ(campo->getText(), "abc");
    campo->setText("0123456789");
    EXPECT_EQ(campo->getText(), "01234");
    campo->pressReturn();
    EXPECT_FALSE(campo->isKeyboardOpen());

    // A box made without a maximum length takes the 300 characters uncut.
    eng::EditBox* libre = eng::EditBox::create(eng::Size(100, 40), "campo_input.png");
    libre->setText(std::string(300, 'x'));
    EXPECT_EQ(libre->getText().size(), 300u);
    libre->deleteBackward();
    EXPECT_EQ(libre->getText().size(), 299u);
}

// Masking affects what is shown, not what is stored, and works by character: "añb" is four bytes
// but three bullets. The placeholder of an empty password box is shown as it is.
TEST_F(CampoTest, APasswordShowsBulletsAndAStrayByteNeverSplitsACharacter) {
    eng::EditBox* clave = Utilidades::campoInput("Clave", eng::Vec2(), eng::Size(400, 50), 50, 1);
    EXPECT_EQ(clave->getDisplayedText(), "Clave");
    clave->setText("añb");
    EXPECT_EQ(clave->getText(), "añb");
    EXPECT_EQ(clave->getDisplayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");

    // A cut UTF-8 sequence counts as single bytes, so deleting never leaves half of one.
    eng::EditBox* raro = eng::EditBox::create(eng::Size(10, 10), "");
    // The byte C3 announces a two-byte character whose second byte is absent. It counts as one
    // character of its own, so the text has two and a single deletion leaves "a".
    raro->setText("a\xC3");
    EXPECT_EQ(eng::EditBox::characterCount(raro->getText()), 2u);
    raro->deleteBackward();
    EXPECT_EQ(raro->getText(), "a");
}

// The order is fixed: editing begins with the first typing, and the return key reports the end of
// editing before the return itself. The text event carries the text after the cut, here "a@b" for
// a limit of 3, and comes once per call rather than once per character.
TEST_F(CampoTest, ListenersHearTypingAndTheReturnKey) {
    eng::EditBox* campo = Utilidades::campoInput("", eng::Vec2(), eng::Size(400, 50), 3, 2);
    std::vector<std::string> oidos;
    eng::EditBox::Listener l;
    l.editingDidBegin = [&](eng::EditBox*) { oidos.push_back("begin"); };
    l.textChanged = [&](eng::EditBox*, const std::string& t) { oidos.push_back("text " + t); };
    l.editingDidEnd = [&](eng::EditBox*) { oidos.push_back("end"); };
    l.returnPressed = [&](eng::EditBox*) { oidos.push_back("return"); };
    campo->setListener(l);
    campo->typeText("a@b.c");
    campo->typeText("x");  // full: nothing changes
    campo->pressReturn();
    EXPECT_EQ(oidos, (std::vector<std::string>{"begin", "text a@b", "end", "return"}));
}

// ------------------------------------------------------------------ analytics and rocket

class EfectosTest : public ServiciosTest {};

TEST_F(EfectosTest, AnalyticsEventGoesToTheJavaLayer) {
    Utilidades::trackGoogleAnalytics("PUNTUAR APP SI");
    ASSERT_EQ(java.sent("trackGoogleAnalytics"), 1u);
    eng::Value v = java.last("trackGoogleAnalytics");
    ASSERT_TRUE(v.isMap());
    // The event name travels alone under its key; an extra entry in the map would be noticed here.
    EXPECT_EQ(v.asMap().size(), 1u);
    EXPECT_EQ(v.asMap().at("myId").asString(), "PUNTUAR APP SI");
}

// The flight takes 0.5 s and starts with the trail and the launch sound. On arrival the trail is
// hidden but kept, and the explosion is added as a second child with its own sound, so the layer
// then holds two emitters.
TEST_F(EfectosTest, ARocketFliesToItsTargetAndExplodesThere) {
    Utilidades::cohete(capa(), eng::Vec2(240, 0), eng::Vec2(100, 600));
    EXPECT_TRUE(logged("origen 240.000000-0.000000"));
    EXPECT_TRUE(logged("destino 100.000000-600.000000"));
    ASSERT_EQ(capa()->getChildrenCount(), 1u);
    auto* estela = dynamic_cast<eng::ParticleEmitter*>(capa()->getChildren()[0]);
    ASSERT_NE(estela, nullptr);
    EXPECT_EQ(estela->getDefinitionFile(), "estela_cohete.plist");
    EXPECT_TRUE(estela->hasDefinition());
    EXPECT_EQ(estela->getTextureName(), "estela_cohete.png");
    EXPECT_FALSE(estela->getTexturePath().empty());
    EXPECT_EQ(estela->getLocalZOrder(), 101);
    EXPECT_EQ(estela->getPosition(), eng::Vec2(240, 0));
    ASSERT_EQ(eng::AudioEngine::played().size(), 1u);
    EXPECT_EQ(eng::AudioEngine::played()[0].file, "sonido/firework_rocket_launch.mp3");
    EXPECT_FALSE(eng::AudioEngine::played()[0].loop);
    EXPECT_EQ(eng::AudioEngine::played()[0].volume, 1.0f);

    // Half way through the flight there is still just the trail, which shows that the explosion
    // waits for the arrival.
    advance(0.25);
    EXPECT_EQ(capa()->getChildrenCount(), 1u);
    EXPECT_TRUE(estela->isVisible());
    advance(0.25);
    EXPECT_EQ(estela->getPosition(), eng::Vec2(100, 600));
    EXPECT_FALSE(estela->isVisible());
    ASSERT_EQ(capa()->getChildrenCount(), 2u);
    auto* explosion = dynamic_cast<eng::ParticleEmitter*>(capa()->getChildren()[1]);
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->getDefinitionFile(), "explosion_cohete.plist");
    EXPECT_EQ(explosion->getTextureName(), "explosion_cohete.png");
    EXPECT_EQ(explosion->getPosition(), eng::Vec2(100, 600));
    EXPECT_EQ(explosion->getLocalZOrder(), 101);
    ASSERT_EQ(eng::AudioEngine::played().size(), 2u);
    EXPECT_EQ(eng::AudioEngine::played()[1].file, "sonido/firework_explode_s011_fi_25.mp3");

    advance(5.0);
    EXPECT_EQ(capa()->getChildrenCount(), 2u) << "the emitters stay until the screen goes";
}

// Both sounds, launch and explosion, play with the setting off, so the rocket does not consult it.
TEST_F(EfectosTest, RocketSoundsIgnoreTheSoundSetting) {
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SONIDO);
    Utilidades::cohete(capa(), eng::Vec2(0, 0), eng::Vec2(10, 10));
    advance(0.5);
    EXPECT_EQ(eng::AudioEngine::played().size(), 2u);
}

// The layer goes at 0.2 s, before the arrival at 0.5 s. The pending explosion must go with it, or
// it would run on a layer that has left the scene; the one sound counted is the launch.
TEST_F(EfectosTest, ARocketWhoseScreenWentBeforeItExplodedDoesNothingMore) {
    eng::Layer* otra = eng::Layer::create();
    capa()->addChild(otra);
    Utilidades::cohete(otra, eng::Vec2(0, 0), eng::Vec2(10, 10));
    advance(0.2);
    otra->removeFromParent();
    advance(1.0);
    EXPECT_EQ(eng::AudioEngine::played().size(), 1u);
}

TEST_F(EfectosTest, AnEmitterWithAnEndStopsAndLeavesWhenToldTo) {
    ScratchDir dir;
    const char* def = R"(<plist version="1.0"><dict>
  <key>duration</key><real>0.3</real>
  <key>maxParticles</key><integer>40</integer>
  <key>textureFileName</key><string>estela_cohete.png</string>
  <key>autoRemoveOnFinish</key><integer>%d</integer>
</dict></plist>)";
    // The value is written into the definition as its remove flag, so the two rounds differ in
    // nothing else.
    for (int quitar : {0, 1}) {
        char texto[512];
        std::snprintf(texto, sizeof texto, def, quitar);
        std::string ruta = dir.write("efecto" + std::to_string(quitar) + ".plist", texto);
        eng::ParticleEmitter* e = eng::ParticleEmitter::create(ruta);
        // With the flag at 1 the emitter leaves the layer on its own, and the checks after that
        // still need the object.
        e->retain();
        capa()->addChild(e);
        EXPECT_TRUE(e->isActive());
        EXPECT_EQ(e->definitionNumber("maxParticles"), 40);
        EXPECT_EQ(e->getTextureName(), "estela_cohete.png");
        EXPECT_FLOAT_EQ(e->getDuration(), 0.3f);
        // The times bracket the duration of 0.3 s: active at 0.25, stopped at 0.35. The last 0.1 s
        // leaves room for the removal, which follows the stop.
        advance(0.25);
        EXPECT_TRUE(e->isActive());
        advance(0.1);
        EXPECT_FALSE(e->isActive());
        advance(0.1);
        EXPECT_EQ(e->getParent() == nullptr, quitar == 1) << quitar;
        // With the flag at 0 the emitter is still on the layer and has to be taken off by hand
        // before the next round.
        if (e->getParent()) e->removeFromParent();
        e->release();
    }

    // A definition that cannot be found still yields an emitter, one that is idle, so callers can
    // add it without a null check; the log names the file.
    eng::ParticleEmitter* sinDefinicion = eng::ParticleEmitter::create("no_existe.plist");
    ASSERT_NE(sinDefinicion, nullptr);
    EXPECT_FALSE(sinDefinicion->hasDefinition());
    EXPECT_FALSE(sinDefinicion->isActive());
    EXPECT_TRUE(logged("no_existe.plist"));
}
