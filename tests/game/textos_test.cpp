// Texts by language: the shipped tables against the keys the code looks up, and the
// lookup rules (language, missing and empty texts, formats, loading once).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "utilidades_fixture.h"

namespace fs = std::filesystem;

namespace {

// argumentos is a real count only for entries read from the list. Entries found in the sources
// carry -1, because a call's first literal says nothing of how many values follow it.
struct ClaveEsperada {
    std::string clave;
    int argumentos = 0;  // how many "%s" its texts hold
    std::string origen;  // where the key was found, for failure messages
};

// A file that can't be opened reads as an empty string, not as an error. A missing key list
// therefore shows up later, as an empty map in the tests that assert on it. Binary mode keeps the
// bytes as they are on disk.
std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The plain list of keys (tests/game/textos_claves.txt).
std::map<std::string, ClaveEsperada> clavesDeLaLista() {
    std::map<std::string, ClaveEsperada> claves;
    std::istringstream lineas(leer(fs::path(VORLINDO_SOURCE_DIR) / "tests/game/textos_claves.txt"));
    std::string linea;
    while (std::getline(lineas, linea)) {
        std::istringstream palabras(linea);
        std::string clave, resto;
        // A blank line gives no first word and is skipped before clave[0] is looked at. A line
        // whose first word starts with '#' is a remark.
        if (!(palabras >> clave) || clave[0] == '#') continue;
        ClaveEsperada c{clave, 0, "la lista"};
        // Each further word must be "%s" and raises the count, so "clave %s %s" gives 2. Another
        // word fails the test but is still counted, and reading goes on.
        while (palabras >> resto) {
            EXPECT_EQ(resto, "%s") << "lista de claves: " << linea;
            ++c.argumentos;
        }
        // emplace leaves the first entry in place and returns false for a repeated key, which is
        // how duplicates in the list come to light.
        EXPECT_TRUE(claves.emplace(clave, c).second) << "clave repetida en la lista: " << clave;
    }
    return claves;
}

// Keys passed as literals to the lookup and to the popups that look their text up:
// name, blanks, "(", blanks, then a text literal.
std::vector<std::string> literalesDeLlamada(const std::string& texto, const std::string& funcion) {
    // The cast is needed because isalnum is undefined for negative values, which the bytes of an
    // accented letter become where char is signed.
    auto esNombre = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::vector<std::string> claves;
    // The search resumes one character after the last hit, not after the literal, so each
    // "continue" below still moves forward.
    for (std::size_t pos = texto.find(funcion); pos != std::string::npos; pos = texto.find(funcion, pos + 1)) {
        // Rejects a hit that is only the tail of a longer name. The head of a longer name is
        // caught below: in "mostrarAlertaConexion(", the search for "mostrarAlerta" finds a 'C'
        // where '(' must come.
        if (pos > 0 && esNombre(texto[pos - 1])) continue;
        std::size_t i = pos + funcion.size();
        while (i < texto.size() && std::isspace(static_cast<unsigned char>(texto[i]))) ++i;
        if (i >= texto.size() || texto[i] != '(') continue;
        ++i;
        while (i < texto.size() && std::isspace(static_cast<unsigned char>(texto[i]))) ++i;
        // Declarations and calls that pass a variable, such as mostrarAlerta(error), stop here.
        // Keys built at run time are thus never collected and must be in the list by hand to be
        // checked.
        if (i >= texto.size() || texto[i] != '"') continue;
        std::size_t fin = texto.find('"', i + 1);
        if (fin == std::string::npos) continue;
        std::string clave = texto.substr(i + 1, fin - i - 1);
        // A literal with a backslash is dropped. The end was taken as the next quote, so a text
        // holding \" would have been cut short at the escaped quote.
        if (!clave.empty() && clave.find('\\') == std::string::npos) claves.push_back(clave);
    }
    return claves;
}

std::vector<ClaveEsperada> clavesDelCodigo() {
    const char* const funciones[] = {"obtenerCadenaIdioma", "mostrarAlerta", "mostrarAlertaConfirmacion",
                                     "mostrarAlertaConexion"};
    std::vector<ClaveEsperada> claves;
    fs::path src = fs::path(VORLINDO_SOURCE_DIR) / "src";
    for (const auto& entrada : fs::recursive_directory_iterator(src)) {
        if (!entrada.is_regular_file()) continue;
        std::string ext = entrada.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::string texto = leer(entrada.path());
        // The -1 must not reach the vector size computed in the formats test: cast to size_t it
        // would be enormous. That test takes its counts from the list alone. A key used in several
        // calls is added once for each.
        for (const char* f : funciones)
            for (const std::string& clave : literalesDeLlamada(texto, f))
                claves.push_back({clave, -1, fs::relative(entrada.path(), VORLINDO_SOURCE_DIR).string()});
    }
    return claves;
}

// Every "%..." sequence of a text, in order ("%s", "%%", "%d"...).
std::vector<std::string> conversiones(const std::string& texto) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '%') continue;
        // At the end of the text substr gives what is left, so a lone final '%' comes out as "%"
        // and matches neither "%s" nor "%%".
        out.push_back(texto.substr(i, 2));
        // Steps over the second character so that "%%" is one sequence. "100%% y %s" gives "%%"
        // and "%s"; without this step the second '%' would start a false "% ".
        ++i;
    }
    return out;
}

// Reads the shipped file directly, without Utilidades or its loaded dictionary, so both languages
// can be open at once whatever the device language is.
eng::ValueMap tabla(const std::string& idioma) {
    return eng::FileUtils::instance().valueMapFromFile(std::string(VORLINDO_PACKAGE_DIR) + "/idiomas/string_" + idioma +
                                                       ".plist");
}

}  // namespace

// ------------------------------------------------------------------ the shipped tables

class TablasTest : public ServiciosTest {};

// The check runs both ways: keys from the list and from the sources need a non-empty string in
// each table, and a table may hold no key that the list lacks.
TEST_F(TablasTest, BothTablesHoldATextForEveryKeyTheCodeLooksUp) {
    std::map<std::string, ClaveEsperada> lista = clavesDeLaLista();
    ASSERT_FALSE(lista.empty());
    std::vector<ClaveEsperada> buscadas;
    for (const auto& [clave, c] : lista) buscadas.push_back(c);
    for (const ClaveEsperada& c : clavesDelCodigo()) {
        // Added even when the list lacks it, so one run reports both the gap in the list and a
        // missing text.
        buscadas.push_back(c);
        EXPECT_TRUE(lista.count(c.clave)) << "\"" << c.clave << "\" (" << c.origen
                                          << ") falta en tests/game/textos_claves.txt";
    }

    for (const char* idioma : {"es", "en"}) {
        SCOPED_TRACE(idioma);
        eng::ValueMap t = tabla(idioma);
        ASSERT_FALSE(t.empty()) << "no se lee la tabla " << idioma;
        for (const ClaveEsperada& c : buscadas) {
            auto it = t.find(c.clave);
            // An ASSERT because the iterator is dereferenced next. It ends the whole test, so the
            // first missing key hides later ones, including those of the other language.
            ASSERT_NE(it, t.end()) << "\"" << c.clave << "\" (" << c.origen << ") no tiene texto";
            EXPECT_TRUE(it->second.isString()) << c.clave;
            EXPECT_FALSE(it->second.asString().empty()) << c.clave;
        }
        for (const auto& [clave, valor] : t)
            EXPECT_TRUE(lista.count(clave)) << "la tabla tiene \"" << clave << "\", que no esta en la lista";
    }
}

TEST_F(TablasTest, FormatsMatchTheArgumentsTheCallersPass) {
    // A "%s" in a text looked up without arguments would reach the player as "%s", and a
    // conversion the lookup does not fill ("%d") would show as written.
    std::map<std::string, ClaveEsperada> lista = clavesDeLaLista();
    for (const char* idioma : {"es", "en"}) {
        SCOPED_TRACE(idioma);
        for (const auto& [clave, valor] : tabla(idioma)) {
            auto c = lista.find(clave);
            if (c == lista.end()) continue;  // reported by the test above
            // A count of 2 gives {"%s", "%s"}. Comparing whole sequences, not just totals, makes a
            // "%d" fail even when the number is right. "%%" is left out because it takes no
            // argument.
            std::vector<std::string> esperadas(static_cast<std::size_t>(c->second.argumentos), "%s");
            std::vector<std::string> halladas;
            for (const std::string& conv : conversiones(valor.asString()))
                if (conv != "%%") halladas.push_back(conv);
            EXPECT_EQ(halladas, esperadas) << clave << ": " << valor.asString();
        }
    }
}

TEST_F(TablasTest, TheTwoLanguagesAreReallyDifferentTables) {
    // A copy of one table under the other name would pass every check above.
    eng::ValueMap es = tabla("es"), en = tabla("en");
    std::size_t distintos = 0;
    for (const auto& [clave, valor] : es) {
        auto it = en.find(clave);
        // A key absent from the English table doesn't count as different; only two texts that
        // really disagree do.
        if (it != en.end() && it->second.asString() != valor.asString()) ++distintos;
    }
    // Some texts may be the same in both languages, so more than half must differ: of 100 keys, at
    // least 51.
    EXPECT_GT(distintos, es.size() / 2);
    // Fixed texts show which table is which. Two files with their names swapped would still pass
    // the count above.
    EXPECT_EQ(es.at("cancelar").asString(), "Cancelar");
    EXPECT_EQ(en.at("cancelar").asString(), "Cancel");
}

// ------------------------------------------------------------------ the lookup rules

namespace {

// Besides plain texts, it holds the awkward ones: an empty string, a value that isn't a string,
// one made of blanks, and conversions the lookup must leave alone.
const char* const kTablaEs = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>saludo</key><string>Hola</string>
  <key>vacia</key><string></string>
  <key>pensando</key><string>%s está pensando</string>
  <key>solo</key><string>%s</string>
  <key>dos</key><string>%s contra %s</string>
  <key>raro</key><string>%d y %n y 100%% y %s</string>
  <key>numero</key><integer>5</integer>
  <key>espacios</key><string>  </string>
</dict>
</plist>
)";

// Shares only "saludo" with the Spanish table, with another text, so the greeting returned tells
// which file was read.
const char* const kTablaEn = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>saludo</key><string>Hello</string>
</dict>
</plist>
)";

}  // namespace

class BusquedaTest : public ServiciosTest {
protected:
    void SetUp() override {
        ServiciosTest::SetUp();
        // Set after the base set-up, so that the scratch folder is the root in force when the test
        // body runs.
        eng::FileUtils::instance().setResourceRoot(paquete_.path());
    }
    // Called by each test and not from SetUp, because some tests must begin with a table missing
    // or damaged.
    void ponerTablas() {
        paquete_.write("idiomas/string_es.plist", kTablaEs);
        paquete_.write("idiomas/string_en.plist", kTablaEn);
    }
    ScratchDir paquete_;
};

struct CasoBusqueda {
    const char* clave;
    std::vector<std::string> args;
    const char* esperado;
};

// A missing key, an empty text and a value that isn't a string all give back the key, with or
// without arguments. A text of blanks counts as a text. No language is set here, so the Spanish
// answers rest on the one the fixture leaves.
TEST_F(BusquedaTest, KeysTextsAndFormats) {
    ponerTablas();
    const CasoBusqueda casos[] = {
        {"saludo", {}, "Hola"},
        {"no_existe", {}, "no_existe"},
        {"vacia", {}, "vacia"},
        {"vacia", {"Ana"}, "vacia"},
        {"no_existe", {"Ana"}, "no_existe"},
        {"no_existe", {"Ana", "Luis"}, "no_existe"},
        {"numero", {}, "numero"},
        {"espacios", {}, "  "},
        {"pensando", {"Ana"}, "Ana está pensando"},
        {"solo", {"Ana"}, "Ana"},
        {"dos", {"Ana", "Luis"}, "Ana contra Luis"},
        // A "%s" beyond the arguments stays as written rather than reading past them.
        {"dos", {"Ana"}, "Ana contra %s"},
        // Only "%s" and "%%" are read; other conversions never reach printf.
        {"raro", {"x"}, "%d y %n y 100% y x"},
        // An argument is put in as it is, never read as a format itself.
        {"pensando", {"%s%n%d"}, "%s%n%d está pensando"},
        // A form without arguments returns the text unformatted.
        {"raro", {}, "%d y %n y 100%% y %s"},
    };
    for (const CasoBusqueda& c : casos) {
        std::string r;
        // The number of arguments picks the overload, and with none the text comes back
        // unformatted. A case with more than two would lose the rest.
        if (c.args.empty())
            r = Utilidades::obtenerCadenaIdioma(c.clave);
        else if (c.args.size() == 1)
            r = Utilidades::obtenerCadenaIdioma(c.clave, c.args[0]);
        else
            r = Utilidades::obtenerCadenaIdioma(c.clave, c.args[0], c.args[1]);
        EXPECT_EQ(r, c.esperado) << c.clave << " con " << c.args.size() << " argumentos";
    }
}

// Only the language part counts, in either case and with '-' or '_' before the region. Anything
// else, even an empty language, falls to English.
TEST_F(BusquedaTest, TheDeviceLanguageChoosesTheTable) {
    ponerTablas();
    const std::pair<const char*, const char*> casos[] = {
        {"es", "Hola"}, {"ES", "Hola"}, {"es-ES", "Hola"}, {"es_MX", "Hola"},
        {"en", "Hello"}, {"fr", "Hello"}, {"", "Hello"},
    };
    for (const auto& [idioma, esperado] : casos) {
        eng::Device::setLanguage(idioma);
        // A loaded dictionary outlives a change of language. Without this the "en" row would still
        // answer "Hola".
        Utilidades::olvidarDiccionario();
        EXPECT_EQ(Utilidades::obtenerCadenaIdioma("saludo"), esperado) << "idioma \"" << idioma << "\"";
    }
}

TEST_F(BusquedaTest, AMissingTableIsTriedAgainAtTheNextLookup) {
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("saludo"), "saludo");
    // A failed load leaves the dictionary empty, so the tables written next are read without a
    // call to olvidarDiccionario.
    EXPECT_TRUE(Utilidades::diccionario.empty());
    ponerTablas();
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("saludo"), "Hola");
}

TEST_F(BusquedaTest, ALoadedTableStaysForTheRun) {
    ponerTablas();
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("saludo"), "Hola");
    // The Spanish file now holds the English greeting and the language changes too, so reading
    // either file again would give "Hello". "Hola" can come only from memory.
    paquete_.write("idiomas/string_es.plist", kTablaEn);
    eng::Device::setLanguage("en");
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("saludo"), "Hola");
}

TEST_F(BusquedaTest, ADamagedTableShowsKeysAndIsTriedAgain) {
    // The file breaks off inside the text. The half-read "Ho" must neither be shown nor kept in
    // place of the good table written afterwards.
    paquete_.write("idiomas/string_es.plist", "<plist><dict><key>saludo</key><string>Ho");
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("saludo"), "saludo");
    ponerTablas();
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("saludo"), "Hola");
}

// The real tables through the lookup, as the screens see them.
TEST_F(TablasTest, LookupOfTheShippedTablesByLanguage) {
    eng::Device::setLanguage("es");
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("pensando", "Ana"), "Ana está pensando...");
    // Needed between the two languages, because the Spanish table would otherwise keep answering.
    Utilidades::olvidarDiccionario();
    eng::Device::setLanguage("en");
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("pensando", "Ana"), "Ana is thinking...");
    EXPECT_EQ(Utilidades::obtenerCadenaIdioma("ERROR_CONEXION"),
              "Could not reach the server. Check your connection and try again.");
}
