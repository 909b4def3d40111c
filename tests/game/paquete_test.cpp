// The game's package as the build makes it: every font the game names is shipped and
// draws as the face its table maps it to, every sprite-sheet frame of the placeholder
// manifest is found by name with the manifest's size, and every image, sheet, frame,
// sound and font the game's code names is in the package for each device language.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "eng/file_utils.h"
#include "eng/sprite.h"
#include "support/game_test.h"
#include "support/render_kit.h"

namespace fs = std::filesystem;

namespace {

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The words of every line of a manifest that is neither blank nor a comment.
std::vector<std::vector<std::string>> lineas(const fs::path& manifiesto) {
    std::vector<std::vector<std::string>> out;
    std::istringstream texto(leer(manifiesto));
    std::string linea;
    while (std::getline(texto, linea)) {
        std::istringstream in(linea);
        std::vector<std::string> palabras;
        for (std::string w; in >> w;) palabras.push_back(w);
        if (!palabras.empty() && palabras[0][0] != '#') out.push_back(palabras);
    }
    return out;
}

class PaqueteTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        AppDelegate::fijarRutasRecursos("es");
    }
    void TearDown() override {
        eng::SpriteFrameCache::instance().removeSpriteFrames();
        GameTest::TearDown();
    }

    // A picture of one line of text in that font (a name as the game gives it, or a file).
    testkit::Shot dibujo(const std::string& fuente, bool esFichero) {
        eng::Scene* escena = eng::Scene::create();
        eng::Label* l = esFichero ? eng::Label::createWithTTF("Atención 1.234", fuente, 40)
                                  : eng::Label::createWithSystemFont("Atención 1.234", fuente, 40);
        l->setPosition(240, 400);
        escena->addChild(l);
        return testkit::renderNode(escena, writablePath() + "fuente.png");
    }
};

}  // namespace

TEST_F(PaqueteTest, EveryFontTheGameNamesIsShippedAndDrawsAsItsFace) {
    const auto tabla = lineas(fs::path(VORLINDO_SOURCE_DIR) / "resources/fonts.txt");
    ASSERT_FALSE(tabla.empty());
    std::set<std::string> enTabla;
    for (const auto& f : tabla) {
        ASSERT_EQ(f.size(), 3u) << "a line of fonts.txt is not <name> <package> <file>";
        SCOPED_TRACE(f[0]);
        enTabla.insert(f[0]);
        ASSERT_TRUE(fs::is_regular_file(packageDir() + "/fonts/" + f[0]));
        clearLog();
        const testkit::Shot porNombre = dibujo(f[0], false);
        ASSERT_GT(porNombre.count(eng::Color3B::WHITE), 100u) << "no text drawn";
        EXPECT_FALSE(logged("render:")) << "the renderer could not use it";
        EXPECT_EQ(porNombre.rgba, dibujo(f[2], true).rgba) << "it does not draw as " << f[2];
    }
    // The two faces do differ, so the comparison above can tell a stand-in from the rest.
    EXPECT_NE(dibujo("RobotoCondensed-Regular.ttf", false).rgba, dibujo("RobotoCondensed-Bold.ttf", false).rgba);

    // Every font file the game's code names is one of the table's.
    const std::regex literal("\"([A-Za-z0-9_-]+\\.ttf)\"");
    for (const auto& e : fs::recursive_directory_iterator(fs::path(VORLINDO_SOURCE_DIR) / "src")) {
        if (!e.is_regular_file()) continue;
        const std::string texto = leer(e.path());
        for (std::sregex_iterator m(texto.begin(), texto.end(), literal), fin; m != fin; ++m)
            EXPECT_TRUE(enTabla.count((*m)[1])) << (*m)[1] << " (" << e.path().filename() << ") is not in fonts.txt";
    }
}

TEST_F(PaqueteTest, EveryFrameOfTheManifestsSheetsIsFoundByNameWithItsSize) {
    struct Marco {
        std::string hoja;
        std::string nombre;
        float ancho, alto;
    };
    std::vector<Marco> marcos;
    for (const auto& l : lineas(fs::path(VORLINDO_SOURCE_DIR) / "resources/placeholders.txt")) {
        if (l[0] == "frames") {
            for (std::size_t i = 4; i < l.size(); ++i)  // "name" or "name=label", after the description
                if (!std::regex_match(l[i], std::regex("(look|colour|icon|text|words|mark)=.*")))
                    marcos.push_back({l[1], l[i].substr(0, l[i].find('=')), std::stof(l[2]), std::stof(l[3])});
        } else if (l[0] == "sheet") {
            const std::string& patron = l[2];
            const std::size_t d = patron.find("%d");
            for (int i = std::stoi(l[3]); i <= std::stoi(l[4]); ++i)
                marcos.push_back({l[1], patron.substr(0, d) + std::to_string(i) + patron.substr(d + 2),
                                  std::stof(l[5]), std::stof(l[6])});
        }
    }
    ASSERT_FALSE(marcos.empty());
    eng::SpriteFrameCache& cache = eng::SpriteFrameCache::instance();
    for (const Marco& m : marcos) {
        SCOPED_TRACE(m.hoja + " " + m.nombre);
        // Loaded the way the game loads a sheet: by its name, through the search order.
        cache.addSpriteFramesWithFile(fs::path(m.hoja).filename().string());
        eng::SpriteFrame* f = cache.getSpriteFrameByName(m.nombre);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getOriginalSize(), eng::Size(m.ancho, m.alto));
        EXPECT_TRUE(fs::is_regular_file(f->getTexturePath()));
        eng::Sprite* s = eng::Sprite::createWithSpriteFrameName(m.nombre);
        EXPECT_EQ(s->getContentSize(), eng::Size(m.ancho, m.alto));
    }
}

namespace {

// Names in the game's code that are not package files.
const std::set<std::string> kNoSonDelPaquete = {
    "plovinca_screenshot.png",  // the screen capture the game writes for sharing
};

// Every file name the game's code gives as a literal, outside comments, with the files
// naming it; a "%d" pattern stands for its first picture, numbered from 1.
std::map<std::string, std::set<std::string>> nombresDelCodigo() {
    const std::regex literal("\"([A-Za-z0-9][A-Za-z0-9_/%-]*\\.(png|jpg|plist|mp3|ttf))\"");
    std::map<std::string, std::set<std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(VORLINDO_SOURCE_DIR) / "src")) {
        if (!e.is_regular_file()) continue;
        std::istringstream texto(leer(e.path()));
        for (std::string linea; std::getline(texto, linea);) {
            const std::size_t inicio = linea.find_first_not_of(" \t");
            if (inicio == std::string::npos || linea.compare(inicio, 2, "//") == 0) continue;
            for (std::sregex_iterator m(linea.begin(), linea.end(), literal), fin; m != fin; ++m) {
                std::string nombre = (*m)[1];
                const std::size_t d = nombre.find("%d");
                if (d != std::string::npos) nombre.replace(d, 2, "1");
                if (!kNoSonDelPaquete.count(nombre)) out[nombre].insert(e.path().filename().string());
            }
        }
    }
    return out;
}

// The frame names of every sprite sheet in the package.
std::set<std::string> marcosDelPaquete() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(EngineTest::packageDir()))) {
        if (!e.is_regular_file() || e.path().extension() != ".plist") continue;
        const eng::ValueMap hoja = eng::FileUtils::instance().valueMapFromFile(e.path().string());
        const auto marcos = hoja.find("frames");
        if (marcos == hoja.end() || !marcos->second.isMap()) continue;
        for (const auto& [nombre, valor] : marcos->second.asMap()) out.insert(nombre);
    }
    return out;
}

}  // namespace

TEST_F(PaqueteTest, EveryAssetTheGameNamesIsInThePackageInEachLanguage) {
    const auto nombres = nombresDelCodigo();
    ASSERT_GT(nombres.size(), 100u) << "the code's names were not read";
    const std::set<std::string> marcos = marcosDelPaquete();
    ASSERT_TRUE(marcos.count("letra_teclado_a.png"));
    for (const char* idioma : {"es", "en"}) {
        SCOPED_TRACE(idioma);
        AppDelegate::fijarRutasRecursos(idioma);
        for (const auto& [nombre, ficheros] : nombres) {
            const bool fichero = !eng::FileUtils::instance().fullPathForFilename(nombre).empty();
            EXPECT_TRUE(fichero || marcos.count(nombre))
                << nombre << " (" << *ficheros.begin() << ") is neither a package file nor a sheet frame";
        }
    }
}
