// Deployment settings: the shipped development file and what a broken file reads as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/file_utils.h"
#include "services/Despliegue.h"
#include "support/game_test.h"
#include "support/scratch_dir.h"

namespace {

// compare clamps the range to the end of s, so a string shorter than p compares unequal instead of
// throwing.
bool empiezaPor(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
// The size check has to come first: with a shorter s the subtraction would wrap round and compare
// would throw std::out_of_range.
bool acabaEn(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}
bool esAlfanumerico(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Upper-case digits are refused, so esGuid rejects a GUID written as "ABCD...".
bool esHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
// 8-4-4-4-12 lower-case hex digits.
bool esGuid(const std::string& s) {
    // 36 is the 32 digits plus four hyphens; the fixed length lets the loop test by index alone,
    // with hyphens due at 8, 13, 18 and 23.
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool guion = i == 8 || i == 13 || i == 18 || i == 23;
        if (guion ? s[i] != '-' : !esHex(s[i])) return false;
    }
    return true;
}
// A URL of that scheme, a host, and that ending; no blanks.
bool esUrl(const std::string& s, const std::string& esquema, const std::string& final) {
    if (!empiezaPor(s, esquema + "://") || !acabaEn(s, final)) return false;
    if (s.size() <= esquema.size() + 3 + final.size()) return false;
    return s.find_first_of(" \t\n") == std::string::npos;
}

class DespliegueTest : public GameTest {
protected:
    // Writes the file, points the resource root at it and then reloads. The reload comes last
    // because settings already read are kept until recargar, whatever happens to the file.
    void usarFichero(const std::string& contenido) {
        paquete_.write(Despliegue::FICHERO, contenido);
        eng::FileUtils::instance().setResourceRoot(paquete_.path());
        Despliegue::recargar();
    }
    // Copies of the ten settings, so one loop can check them together. A setting added to
    // Despliegue needs a line here to be covered by the empty and non-empty checks.
    static std::vector<std::string> todos() {
        return {Despliegue::claveAjustes(),      Despliegue::servidor(),         Despliegue::servidorGloptera(),
                Despliegue::servidorFotos(),     Despliegue::appIdTiempoReal(),  Despliegue::versionTiempoReal(),
                Despliegue::urlMarketAndroid(),  Despliegue::urlMarketAmazon(),  Despliegue::urlFacebook(),
                Despliegue::urlTwitter()};
    }

    // googletest builds a new fixture for each test, so a file written by one test is not seen by
    // the next.
    ScratchDir paquete_;
};

TEST_F(DespliegueTest, TheShippedFileHoldsWellFormedDevelopmentValues) {
    eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
    ASSERT_TRUE(Despliegue::cargado());
    const std::string& clave = Despliegue::claveAjustes();
    EXPECT_EQ(clave.size(), 32u);
    for (char c : clave) EXPECT_TRUE(esAlfanumerico(c)) << c;
    EXPECT_TRUE(esUrl(Despliegue::servidor(), "https", "/peticion.php")) << Despliegue::servidor();
    // The notice carries the session token, which never travels over plain HTTP.
    EXPECT_TRUE(esUrl(Despliegue::servidorGloptera(), "https", "/aviso_dravels.php")) << Despliegue::servidorGloptera();
    EXPECT_TRUE(esUrl(Despliegue::servidorFotos(), "https", "/")) << Despliegue::servidorFotos();
    EXPECT_TRUE(esGuid(Despliegue::appIdTiempoReal())) << Despliegue::appIdTiempoReal();
    EXPECT_EQ(Despliegue::versionTiempoReal(), "1.0");
    for (const std::string& v : todos()) EXPECT_FALSE(v.empty());
    // The game's own check must agree with the length and character checks made by hand above.
    EXPECT_TRUE(Despliegue::claveAjustesValida());
    EXPECT_FALSE(logged("ERROR"));
}

// Nothing is written to the scratch directory, so the reload finds no file there. The settings
// then read as empty strings rather than keeping earlier values.
TEST_F(DespliegueTest, AMissingFileLogsAndReadsEmpty) {
    eng::FileUtils::instance().setResourceRoot(paquete_.path());
    Despliegue::recargar();
    EXPECT_FALSE(Despliegue::cargado());
    for (const std::string& v : todos()) EXPECT_EQ(v, "");
    EXPECT_TRUE(logged("not found"));
}

TEST_F(DespliegueTest, ABadFileLogsAClearErrorAndReadsEmpty) {
    struct Caso {
        const char* nombre;
        std::string contenido;
        const char* textoLog;
    };
    // The last three cases bracket the size limit: 200000 and 120000 bytes are refused as too
    // large, while 60000 bytes go on to the parser. The last two are well-formed JSON, so the
    // smaller one must get through 30000 nested arrays and be refused just because its root is not
    // an object.
    const std::vector<Caso> casos = {
        {"empty", "", "empty"},
        {"not_json", "servidor = https://x", "not valid JSON"},
        {"truncated", R"({"servidor": "https://x/peticion.php")", "not valid JSON"},
        {"array", R"(["servidor"])", "JSON object"},
        {"deep", std::string(200000, '['), "too large"},
        {"deep_small", std::string(60000, '[') + std::string(60000, ']'), "too large"},
        {"deep_in_limit", std::string(30000, '[') + std::string(30000, ']'), "JSON object"},
    };
    for (const Caso& c : casos) {
        // Two neighbouring cases expect the same "not valid JSON" text; without clearing, the
        // first one's message would satisfy the second.
        clearLog();
        usarFichero(c.contenido);
        EXPECT_FALSE(Despliegue::cargado()) << c.nombre;
        for (const std::string& v : todos()) EXPECT_EQ(v, "") << c.nombre;
        EXPECT_TRUE(logged(c.textoLog)) << c.nombre;
    }
}

TEST_F(DespliegueTest, AKeyOfTheWrongTypeOrMissingReadsEmptyAndTheRestStands) {
    // Three ways for a value to be unusable: a number, a null and a key left out. The file still
    // counts as loaded, and the two good strings keep their values.
    usarFichero(R"({"claveAjustes": "0123456789abcdefghijABCDEFGHIJ99", "servidor": 42,
                    "servidorFotos": null, "urlTwitter": "https://t.example/x"})");
    EXPECT_TRUE(Despliegue::cargado());
    EXPECT_EQ(Despliegue::claveAjustes(), "0123456789abcdefghijABCDEFGHIJ99");
    EXPECT_EQ(Despliegue::urlTwitter(), "https://t.example/x");
    EXPECT_EQ(Despliegue::servidor(), "");
    EXPECT_EQ(Despliegue::servidorFotos(), "");
    EXPECT_EQ(Despliegue::servidorGloptera(), "");
    // A wrong type and an absent key are logged with different wording, so the log tells which of
    // the two happened.
    EXPECT_TRUE(logged("\"servidor\" in"));
    EXPECT_TRUE(logged("has no \"servidorGloptera\""));
}

TEST_F(DespliegueTest, AMalformedSettingsKeyIsReportedWithoutShowingIt) {
    struct Caso {
        const char* clave;
        const char* longitud;
    };
    // One case for each way to fail: too short, the right length with a forbidden character, one
    // byte too long, and a letter outside ASCII. Length is counted in bytes.
    const Caso casos[] = {
        {"corta", "it has 5 bytes"},
        {"0123456789abcdefghijABCDEFGHIJ9!", "it has 32 bytes"},
        {"0123456789abcdefghijABCDEFGHIJ999", "it has 33 bytes"},
        // 31 characters, 32 bytes.
        {"0123456789abcdefghijABCDEFGHIJ\xc3\xb1", "it has 32 bytes"},
    };
    for (const Caso& c : casos) {
        clearLog();
        usarFichero(std::string(R"({"claveAjustes": ")") + c.clave + "\"}");
        // A malformed key is still returned as written; just claveAjustesValida tells that it is
        // unusable.
        EXPECT_EQ(Despliegue::claveAjustes(), c.clave);
        EXPECT_FALSE(Despliegue::claveAjustesValida());
        EXPECT_TRUE(logged("32 ASCII letters and digits")) << c.clave;
        EXPECT_TRUE(logged(c.longitud)) << c.clave;
        // The log may give the key's length but not its text, so the lines logged since clearLog
        // are searched for it.
        for (const std::string& l : logLines()) EXPECT_EQ(l.find(c.clave), std::string::npos) << l;
    }
}

TEST_F(DespliegueTest, ReadOnceOverriddenByFijarUntilRecargar) {
    usarFichero(R"({"servidor": "https://uno.example/peticion.php"})");
    EXPECT_EQ(Despliegue::servidor(), "https://uno.example/peticion.php");
    // The file changes on disk without a reload, so the first value must still be served.
    paquete_.write(Despliegue::FICHERO, R"({"servidor": "https://dos.example/peticion.php"})");
    EXPECT_EQ(Despliegue::servidor(), "https://uno.example/peticion.php");

    // The override has to show through both the named accessor and the lookup by key.
    Despliegue::fijar(Despliegue::SERVIDOR, "http://127.0.0.1:8080/peticion.php");
    EXPECT_EQ(Despliegue::servidor(), "http://127.0.0.1:8080/peticion.php");
    EXPECT_EQ(Despliegue::valor(Despliegue::SERVIDOR), "http://127.0.0.1:8080/peticion.php");

    // The reload drops the override and picks up the second file, which had gone unread until now.
    Despliegue::recargar();
    EXPECT_EQ(Despliegue::servidor(), "https://dos.example/peticion.php");
}

}  // namespace
