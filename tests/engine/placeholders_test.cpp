// The placeholder tool: sheets of numbered and of named frames, of one size or of many,
// laid out without overlap, each frame in a colour of its own and found by name through
// the engine's frame cache; tones for sounds; real art left to the build and every other
// file made anew when its bytes differ; and manifest lines it cannot make refused with
// their line number; drawn pictures of every kind, the same bytes for the same line, the
// states a player must tell apart drawn apart, and words in each language's copy.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "eng/sprite.h"
#include "support/engine_test.h"
#include "support/render_kit.h"

namespace {

class PlaceholdersTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::FileUtils::instance().setResourceRoot(out());
        eng::FileUtils::instance().setSearchPaths({"img"});
    }
    void TearDown() override {
        eng::SpriteFrameCache::instance().removeSpriteFrames();
        EngineTest::TearDown();
    }

    std::string out() const { return writablePath() + "package/"; }

    // Runs the tool on `manifest`; answers its exit status and keeps what it printed.
    int run(const std::string& manifest, const std::string& art = "") {
        std::ofstream(writablePath() + "manifest.txt") << manifest;
        const std::string err = writablePath() + "stderr.txt";
        const std::string cmd = std::string("'") + VORLINDO_PLACEHOLDER_TOOL + "' '" + writablePath() +
                                "manifest.txt' '" + out() + "'" + (art.empty() ? "" : " '" + art + "'") + " 2> '" +
                                err + "'";
        const int status = std::system(cmd.c_str());
        printed = ScratchDir::read(err);
        return status;
    }

    // Width and height of an image file (0, 0 when it cannot be read).
    static std::pair<int, int> sizeOf(const std::string& path) {
        int w = 0, h = 0, n = 0;
        if (!stbi_info(path.c_str(), &w, &h, &n)) return {0, 0};
        return {w, h};
    }

    std::string printed;
};

}  // namespace

TEST_F(PlaceholdersTest, SheetsOfNumberedAndNamedFramesLoadByNameWithTheirSizes) {
    ASSERT_EQ(run("# a comment, then a blank line\n"
                  "\n"
                  "image img/fondo.png 30 20\n"
                  "sheet img/hoja.plist anim_%d.png 1 3 40 30\n"
                  "frames img/hoja.plist 20 10 tecla_a.png tecla_b.png\n"
                  "frames img/hoja.plist 4000 12 ancha.png\n"  // too wide for the first row
                  "frames img/otra.plist 5 6 a&b<c>.png\n"),
              0)
        << printed;
    EXPECT_EQ(sizeOf(out() + "img/fondo.png"), std::make_pair(30, 20));

    struct Marco {
        const char* nombre;
        float ancho, alto;
    };
    const Marco marcos[] = {{"anim_1.png", 40, 30}, {"anim_2.png", 40, 30}, {"anim_3.png", 40, 30},
                            {"tecla_a.png", 20, 10}, {"tecla_b.png", 20, 10}, {"ancha.png", 4000, 12}};
    eng::SpriteFrameCache& cache = eng::SpriteFrameCache::instance();
    cache.addSpriteFramesWithFile("hoja.plist");
    const std::string textura = out() + "img/hoja.png";
    // One row of 3 x 40 + 2 x 20 points, 30 high, then the wide frame's own row.
    ASSERT_EQ(sizeOf(textura), std::make_pair(4000, 42));
    testkit::Shot png = testkit::readPng(textura, 4000, 42);
    ASSERT_FALSE(png.empty());

    std::vector<eng::Rect> vistos;
    std::vector<eng::Color4B> colores;
    for (const Marco& m : marcos) {
        SCOPED_TRACE(m.nombre);
        eng::SpriteFrame* f = cache.getSpriteFrameByName(m.nombre);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getTexturePath(), textura);
        const eng::Rect& r = f->getRect();
        EXPECT_EQ(r.size, eng::Size(m.ancho, m.alto));
        EXPECT_EQ(f->getOriginalSize(), eng::Size(m.ancho, m.alto));
        EXPECT_GE(r.getMinX(), 0);
        EXPECT_GE(r.getMinY(), 0);
        EXPECT_LE(r.getMaxX(), 4000);
        EXPECT_LE(r.getMaxY(), 42);
        for (const eng::Rect& o : vistos) {
            // Frames may touch, never share a pixel.
            const bool solapan = r.getMinX() < o.getMaxX() && o.getMinX() < r.getMaxX() && r.getMinY() < o.getMaxY() &&
                                 o.getMinY() < r.getMaxY();
            EXPECT_FALSE(solapan) << "overlaps a frame at " << o.getMinX() << ", " << o.getMinY();
        }
        if (m.alto == 30) {
            EXPECT_EQ(r.getMinY(), 0) << "the first row";
        }
        vistos.push_back(r);
        // The frame's middle (picture rows run downwards, as the sheet's rectangles do).
        colores.push_back(png.pixel(static_cast<int>(r.getMidX()), static_cast<int>(r.getMidY())));
    }
    for (std::size_t i = 0; i < colores.size(); ++i)
        for (std::size_t k = i + 1; k < colores.size(); ++k)
            EXPECT_FALSE(colores[i] == colores[k]) << marcos[i].nombre << " and " << marcos[k].nombre << " look alike";

    // A name with characters the plist must escape.
    cache.addSpriteFramesWithFile("otra.plist");
    ASSERT_NE(cache.getSpriteFrameByName("a&b<c>.png"), nullptr);
    EXPECT_EQ(cache.getSpriteFrameByName("a&b<c>.png")->getRect().size, eng::Size(5, 6));
}

TEST_F(PlaceholdersTest, ALabelledFrameShowsItsSignInItsMiddleInADarkerShadeAndKeepsItsName) {
    ASSERT_EQ(run("frames img/teclas.plist 44 58 tecla_q.png=Q tecla_l.png tecla_borrar.png=<-\n"), 0) << printed;
    eng::SpriteFrameCache& cache = eng::SpriteFrameCache::instance();
    cache.addSpriteFramesWithFile("teclas.plist");
    EXPECT_EQ(cache.getSpriteFrameByName("tecla_q.png=Q"), nullptr);
    testkit::Shot png = testkit::readPng(out() + "img/teclas.png", 3 * 44, 58);
    ASSERT_FALSE(png.empty());
    struct Caso {
        const char* nombre;
        bool conSigno;
    };
    for (const Caso& c : {Caso{"tecla_q.png", true}, Caso{"tecla_l.png", false}, Caso{"tecla_borrar.png", true}}) {
        SCOPED_TRACE(c.nombre);
        eng::SpriteFrame* f = cache.getSpriteFrameByName(c.nombre);
        ASSERT_NE(f, nullptr);
        const eng::Rect& r = f->getRect();
        EXPECT_EQ(r.size, eng::Size(44, 58));
        // The frame's own colour away from the middle (a few points in from a corner), and
        // pixels of a darker shade of it where the sign is.
        const eng::Color4B fondo = png.pixel(static_cast<int>(r.getMinX()) + 4, static_cast<int>(r.getMinY()) + 4);
        int oscuros = 0;
        for (int y = static_cast<int>(r.getMinY()) + 14; y < static_cast<int>(r.getMaxY()) - 14; ++y)
            for (int x = static_cast<int>(r.getMinX()) + 4; x < static_cast<int>(r.getMaxX()) - 4; ++x) {
                const eng::Color4B p = png.pixel(x, y);
                if (p.r + p.g + p.b < (fondo.r + fondo.g + fondo.b) * 2 / 3) ++oscuros;
            }
        if (c.conSigno) {
            EXPECT_GT(oscuros, 30);
        } else {
            EXPECT_EQ(oscuros, 0);
        }
    }
}

TEST_F(PlaceholdersTest, RealArtIsLeftToTheBuildAndAnEditedPlaceholderIsPutBack) {
    const std::string art = writablePath() + "art/";
    std::filesystem::create_directories(art + "img");
    std::filesystem::create_directories(out() + "img");
    // Real art (of any size) gets no placeholder; the build copies it itself.
    ASSERT_TRUE(testkit::writeSolidPng(art + "img/buena.png", 31, 20, eng::Color4B(1, 2, 3, 255)));
    ASSERT_TRUE(testkit::writeSolidPng(out() + "img/buena.png", 31, 20, eng::Color4B(1, 2, 3, 255)));
    const std::string antes = ScratchDir::read(out() + "img/buena.png");
    // A placeholder edited by hand, even at the right size, is written again.
    ASSERT_TRUE(testkit::writeSolidPng(out() + "img/tocada.png", 30, 20, eng::Color4B(1, 2, 3, 255)));
    const std::string tocada = ScratchDir::read(out() + "img/tocada.png");
    ASSERT_EQ(run("image img/buena.png 30 20\nimage img/tocada.png 30 20\n", art), 0) << printed;
    EXPECT_EQ(ScratchDir::read(out() + "img/buena.png"), antes);
    EXPECT_EQ(sizeOf(out() + "img/tocada.png"), std::make_pair(30, 20));
    EXPECT_NE(ScratchDir::read(out() + "img/tocada.png"), tocada);
    // A run with nothing to change writes nothing.
    const auto hora = std::filesystem::last_write_time(out() + "img/tocada.png");
    ASSERT_EQ(run("image img/buena.png 30 20\nimage img/tocada.png 30 20\n", art), 0) << printed;
    EXPECT_EQ(std::filesystem::last_write_time(out() + "img/tocada.png"), hora);
}

TEST_F(PlaceholdersTest, SoundsAreTonesOfTheirLengthInWavDataUnderTheGamesName) {
    struct Caso {
        const char* linea;
        const char* fichero;
        std::size_t muestras;  // 22050 a second
    };
    const Caso casos[] = {
        {"sound sonido/corto.mp3 100 440", "sonido/corto.mp3", 2205},
        {"sound sonido/largo.wav 1000 880", "sonido/largo.wav", 22050},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linea);
        ASSERT_EQ(run(std::string(c.linea) + "\n"), 0) << printed;
        const std::string wav = ScratchDir::read(out() + c.fichero);
        ASSERT_EQ(wav.size(), 44 + 2 * c.muestras);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(wav.substr(36, 4), "data");
        // Quiet at both ends (faded in and out), a tone in the middle.
        const auto muestra = [&wav](std::size_t i) {
            return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 2 * i]) |
                                             (static_cast<unsigned char>(wav[45 + 2 * i]) << 8));
        };
        EXPECT_EQ(muestra(0), 0);
        EXPECT_LT(std::abs(muestra(c.muestras - 1)), 200);
        int mayor = 0;
        for (std::size_t i = c.muestras / 4; i < c.muestras / 2; ++i) mayor = std::max(mayor, std::abs(int{muestra(i)}));
        EXPECT_GT(mayor, 8000);
    }
    // Real sound under resources/package is left to the build.
    const std::string art = writablePath() + "art/";
    std::filesystem::create_directories(art + "sonido");
    std::ofstream(art + "sonido/real.mp3") << "ID3 a real one";
    ASSERT_EQ(run("sound sonido/real.mp3 100 440\n", art), 0) << printed;
    EXPECT_FALSE(std::filesystem::exists(out() + "sonido/real.mp3"));
}

TEST_F(PlaceholdersTest, RefusesALineItCannotMakeAndSaysWhichOne) {
    struct Caso {
        const char* linea;
        const char* motivo;  // "" when the line alone says it
    };
    const Caso casos[] = {
        {"imagen img/a.png 10 10", "unknown kind"},
        {"image img/a.png 0 10", ""},
        {"image img/a.png 10", ""},
        {"sheet img/h.plist anim.png 1 3 10 10", ""},         // no %d
        {"sheet img/h.plist anim_%d_%s.png 1 3 10 10", ""},   // more than printf should read
        {"sheet img/h.plist anim_%d.png 3 1 10 10", ""},      // last before first
        {"frames img/h.plist 10 10", "no frame names"},
        {"frames img/h.plist 10 -1 a.png", ""},
        {"frames img/h.plist 10 10 a.png b.png a.png", "already"},
        {"frames img/h.plist 9000 10 a.png", ""},
        {"frames img/h.plist 10 10 a.png=", "label"},
        {"frames img/h.plist 10 10 a.png=NINECHARS", "label"},
        {"frames img/h.plist 10 10 =A", "without a name"},
        {"sound sonido/a.mp3 0 440", ""},
        {"sound sonido/a.mp3 100 5", ""},
        {"sound sonido/a.mp3 100", ""},
        {"colour red", "two words"},
        {"colour red ff0000 ff", "two words"},
        {"colour red f00", "rrggbb"},
        {"colour red -fffff", "rrggbb"},
        {"glyph star 110000", "code point"},
        {"glyph star e83g", "code point"},
        {"font words nada.ttf", "cannot read the font"},
        {"font titles nada.ttf", "words or icons"},
        {"texts es nada.plist", "cannot read the text table"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linea);
        // A good line first, so the bad one is line 2.
        EXPECT_NE(run(std::string("image img/ok.png 4 4\n") + c.linea + "\n"), 0);
        EXPECT_NE(printed.find("manifest.txt:2: cannot make: " + std::string(c.linea)), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.motivo), std::string::npos) << printed;
    }
    // Two lines of one sheet may not name the same frame either.
    EXPECT_NE(run("sheet img/h.plist a_%d.png 1 2 10 10\nframes img/h.plist 5 5 a_2.png\n"), 0);
    EXPECT_NE(printed.find("manifest.txt:2:"), std::string::npos) << printed;
    // A sheet that cannot fit a texture is refused as a whole.
    std::string alta;
    for (int i = 0; i < 3; ++i) alta += "frames img/alta.plist 4000 3000 f" + std::to_string(i) + ".png\n";
    EXPECT_NE(run(alta), 0);
    EXPECT_NE(printed.find("cannot make the sheet img/alta.plist"), std::string::npos) << printed;
}

namespace {

// What a description is drawn with: the build's own fonts (Debian packages), a palette
// and the glyphs the cases name; the text tables are the test's own.
const char* const kRecursos =
    "font words /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf\n"
    "font icons /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf\n"
    "texts es textos_es.plist\n"
    "texts en textos_en.plist\n"
    "colour green 3aa84c\ncolour red d9463b\ncolour grey 8c9096\ncolour gold e8b520\n"
    "glyph person e7fd\nglyph favorite e87d\nglyph favorite_border e87e\nglyph volume_up e050\n"
    "glyph volume_off e04f\nglyph check e5ca\nglyph star e838\nglyph arrow_downward e5db\nglyph lock e897\n";

void escribirTabla(const std::string& fichero, const std::string& pares) {
    std::ofstream(fichero) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           << pares << "</dict>\n</plist>\n";
}

// How many pixels of two pictures of one size differ by more than `tolerance` on some
// channel, inside the box (x0, y0)-(x1, y1).
int distintos(const testkit::Shot& a, const testkit::Shot& b, int x0, int y0, int x1, int y1, int tolerance = 40) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const eng::Color4B p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance ||
                std::abs(p.a - q.a) > tolerance)
                ++n;
        }
    return n;
}

class PlaceholdersDrawnTest : public PlaceholdersTest {
protected:
    void SetUp() override {
        PlaceholdersTest::SetUp();
        escribirTabla(writablePath() + "textos_es.plist",
                      "<key>bien</key><string>¡Bien hecho!</string>\n"
                      "<key>pasos</key><string>Título|Uno|Dos|Toca</string>\n");
        escribirTabla(writablePath() + "textos_en.plist",
                      "<key>bien</key><string>Well done!</string>\n"
                      "<key>pasos</key><string>Title|One|Two|Tap</string>\n");
    }
    int dibujar(const std::string& lineas) { return run(std::string(kRecursos) + lineas); }
    // A PNG or JPEG picture of the package, at its size (empty when it has another).
    testkit::Shot leer(const std::string& fichero, int w, int h) {
        testkit::Shot shot;
        int ancho = 0, alto = 0, n = 0;
        unsigned char* px = stbi_load((out() + fichero).c_str(), &ancho, &alto, &n, 4);
        if (px && ancho == w && alto == h) {
            shot.width = w;
            shot.height = h;
            shot.rgba.assign(px, px + static_cast<std::size_t>(w) * h * 4);
        }
        stbi_image_free(px);
        return shot;
    }
};

}  // namespace

TEST_F(PlaceholdersDrawnTest, EveryKindDrawsItsPictureAtItsSizeTheSameBytesEachTime) {
    struct Caso {
        const char* linea;
        const char* fichero;
        int ancho, alto;
    };
    const Caso casos[] = {
        {"image img/fondo.jpg 120 200 look=background colour=green icon=star", "img/fondo.jpg", 120, 200},
        {"image img/panel.png 200 150 look=panel colour=green icon=star words=Panel", "img/panel.png", 200, 150},
        {"image img/boton.png 190 70 look=button colour=red icon=person words=Play", "img/boton.png", 190, 70},
        {"image img/icono.png 90 90 look=icon colour=gold icon=star", "img/icono.png", 90, 90},
        {"image img/marca.png 80 80 look=marker colour=grey icon=person mark=cross", "img/marca.png", 80, 80},
        {"image img/medalla.png 90 90 look=badge colour=gold icon=star words=10K", "img/medalla.png", 90, 90},
        {"image img/caja.png 60 60 look=switch colour=green mark=tick", "img/caja.png", 60, 60},
        {"image img/etiqueta.png 160 34 look=tag colour=gold words=500", "img/etiqueta.png", 160, 34},
        {"image img/cuadro.png 300 300 look=picture colour=green icon=check words=Right", "img/cuadro.png", 300, 300},
        {"image img/ayuda.png 240 400 look=help colour=green icon=person,star words=T|One|Two|Tap", "img/ayuda.png",
         240, 400},
        {"image img/tecla.png 44 58 look=key colour=grey words=Q", "img/tecla.png", 44, 58},
        {"sheet img/giro.plist giro_%d.png 1 4 50 50 look=spinner colour=green", "img/giro.png", 200, 50},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linea);
        ASSERT_EQ(dibujar(std::string(c.linea) + "\n"), 0) << printed;
        EXPECT_EQ(sizeOf(out() + c.fichero), std::make_pair(c.ancho, c.alto));
        const std::string primera = ScratchDir::read(out() + c.fichero);
        // Something is drawn: the middle row holds more than one colour.
        const testkit::Shot png = leer(c.fichero, c.ancho, c.alto);
        ASSERT_FALSE(png.empty());
        std::set<std::uint32_t> colores;
        for (int x = 0; x < c.ancho; ++x) {
            const eng::Color4B p = png.pixel(x, c.alto / 2);
            colores.insert(static_cast<std::uint32_t>(p.r) << 24 | p.g << 16 | p.b << 8 | p.a);
        }
        EXPECT_GT(colores.size(), 3u);
        // The same line again, into a package without it, makes the same bytes.
        std::filesystem::remove_all(out());
        ASSERT_EQ(dibujar(std::string(c.linea) + "\n"), 0) << printed;
        EXPECT_EQ(ScratchDir::read(out() + c.fichero), primera);
    }
}

TEST_F(PlaceholdersDrawnTest, StatesAPlayerMustTellApartDifferWhereTheirMarkIs) {
    struct Caso {
        const char* que;
        const char* uno;
        const char* otro;
        int lado;
        int desde, hasta;  // the box where they differ: the mark's, in the middle
        int minimo;        // pixels
    };
    const Caso casos[] = {
        {"a switch on and off", "look=switch colour=green mark=tick", "look=switch colour=grey", 60, 15, 45, 300},
        {"a life kept and lost", "look=marker colour=red icon=favorite", "look=marker colour=grey icon=favorite_border",
         40, 12, 28, 100},
        {"a ladder marker open and beaten", "look=marker colour=gold icon=person",
         "look=marker colour=grey icon=person mark=cross", 80, 20, 60, 600},
        {"the sound on and off", "look=icon colour=green icon=volume_up",
         "look=icon colour=grey icon=volume_off mark=slash", 80, 20, 60, 600},
        {"a page with an empty slot and one without", "look=background colour=green slots=60:60",
         "look=background colour=green", 120, 30, 90, 600},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const std::string lado = " " + std::to_string(c.lado) + " " + std::to_string(c.lado) + " ";
        ASSERT_EQ(dibujar("image img/uno.png" + lado + c.uno + "\nimage img/otro.png" + lado + c.otro + "\n"), 0)
            << printed;
        const testkit::Shot uno = leer("img/uno.png", c.lado, c.lado), otro = leer("img/otro.png", c.lado, c.lado);
        ASSERT_FALSE(uno.empty());
        ASSERT_FALSE(otro.empty());
        EXPECT_GT(distintos(uno, otro, c.desde, c.desde, c.hasta, c.hasta), c.minimo);
    }
    // The tick itself: white strokes across the middle of the switch that is on, none on
    // the one that is off (its box is one pale colour inside).
    ASSERT_EQ(dibujar("image img/si.png 60 60 look=switch colour=green mark=tick\n"
                      "image img/no.png 60 60 look=switch colour=green\n"),
              0)
        << printed;
    const testkit::Shot si = leer("img/si.png", 60, 60), no = leer("img/no.png", 60, 60);
    ASSERT_FALSE(no.empty());
    EXPECT_GT(si.count(eng::Color3B::WHITE, 20, eng::Rect(15, 15, 30, 30)), 40u);
    const eng::Color4B centro = no.pixel(30, 30);
    int otros = 0;
    for (int y = 14; y < 46; ++y)
        for (int x = 14; x < 46; ++x) otros += no.pixel(x, y) == centro ? 0 : 1;
    EXPECT_EQ(otros, 0) << "something is drawn inside the box that is off";
}

TEST_F(PlaceholdersDrawnTest, APictureWithWordsHasACopyPerLanguageWithThatLanguagesWords) {
    ASSERT_EQ(dibujar("image {lang}/bien.png 300 300 look=picture colour=green icon=check text=bien\n"
                      "image {lang}/ayuda.jpg 240 400 look=help colour=green icon=person,star text=pasos\n"),
              0)
        << printed;
    for (const char* f : {"bien.png", "ayuda.jpg"}) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(std::filesystem::exists(out() + "img/" + f)) << "a shared copy would hide the language's";
        const auto tamano = sizeOf(out() + "es/" + f);
        ASSERT_NE(tamano.first, 0);
        EXPECT_EQ(sizeOf(out() + "en/" + f), tamano);
        const testkit::Shot es = leer(std::string("es/") + f, tamano.first, tamano.second);
        const testkit::Shot en = leer(std::string("en/") + f, tamano.first, tamano.second);
        EXPECT_GT(distintos(es, en, 0, 0, tamano.first, tamano.second), 100) << "the words do not differ";
    }
    // A shared copy left by an older package goes, so the lookup by name finds the language's.
    std::filesystem::create_directories(out() + "img");
    std::ofstream(out() + "img/bien.png") << "old";
    ASSERT_EQ(dibujar("image {lang}/bien.png 300 300 look=picture colour=green icon=check text=bien\n"), 0) << printed;
    EXPECT_FALSE(std::filesystem::exists(out() + "img/bien.png"));

    // What a description cannot draw is refused with its reason.
    struct Caso {
        const char* linea;
        const char* motivo;
    };
    const Caso casos[] = {
        {"image {lang}/x.png 30 30 look=picture colour=green text=falta", "no key \"falta\""},
        {"image img/x.png 30 30 look=picture colour=green text=bien", "without {lang}"},
        {"image img/x.png 30 30 look=cohete colour=green", "unknown look"},
        {"image img/x.png 30 30 look=icon colour=violeta", "not in the palette"},
        {"image img/x.png 30 30 look=icon colour=green icon=nada", "not in the glyph table"},
        {"image img/x.png 30 30 look=icon colour=green mark=estrella", "unknown mark"},
        {"image img/x.png 30 30 colour=green", "without look="},
        {"image img/x.png 30 30 look=icon colour=green suelta", "not key=value"},
        {"image img/x.png 30 30 look=icon colour=green slots=10:10", "slots are a background's"},
        {"image img/x.jpg 30 30 look=background colour=green slots=10-10", "a slot is x:y"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linea);
        EXPECT_NE(dibujar(std::string(c.linea) + "\n"), 0);
        EXPECT_NE(printed.find(c.motivo), std::string::npos) << printed;
    }
    // Words taken from a text table need a words font as much as literal ones.
    const std::string sinFuente = std::string(kRecursos).substr(std::string(kRecursos).find('\n') + 1);
    EXPECT_NE(run(sinFuente + "image {lang}/x.png 30 30 look=picture colour=green text=bien\n"), 0);
    EXPECT_NE(printed.find("without a words font"), std::string::npos) << printed;
}
