// Local settings: typed reads, defaults, the boolean rule, write-through, damaged values.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "eng/settings_store.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"
#include "support/game_test.h"
#include "support/scratch_dir.h"

namespace {

// Puts the local settings through typed writes and reads, damaged and foreign stored values, the
// show-once mark, a counter and the first-run defaults. Tests write through BDLocal and then often
// call reload() on the shared SettingsStore, so that later reads come from the file and not from
// memory. Stored names and values are both enciphered, which is why guardarCrudo and the direct
// store lookups pass key names through encriptar first. The write observer stays installed until
// it is replaced, and the lambdas used here refer to local variables, so a test that sets one must
// clear it with nullptr before those locals end.
class BDLocalTest : public GameTest {
protected:
    // A raw stored text under a key, bypassing the typed writers.
    static void guardarCrudo(const char* key, const std::string& almacenado) {
        // Only the key is enciphered, so that the typed readers find the entry. The value goes in
        // exactly as given, which lets a test store text that cannot be deciphered.
        eng::SettingsStore::instance().set(Utilidades::encriptar(key), almacenado);
    }
};

// Picks the writer and reader used by the round-trip test. The tests of the empty and the damaged
// store ignore it and read each key in all three ways.
enum class Tipo { Bool, Int, Text };
struct Clave {
    const char* key;
    Tipo tipo;
};

// The table below keeps bare char pointers, so the text built for this numbered key needs an owner
// that outlives the table's uses. Taking c_str() of a temporary there would leave a dangling
// pointer.
const std::string descargarJuego3 = BDLocal::claveDescargarJuego(3);

// Built once on the first call and shared by reference. The round-trip test derives each value
// from the position in this list, so its writing and reading loops must both walk it in the same
// order.
const std::vector<Clave>& todasLasClaves() {
    static const std::vector<Clave> claves = {
        {BDLocal::BD_LOCAL_VALORES_INICIALES, Tipo::Bool},
        {BDLocal::BD_LOCAL_ID_USUARIO, Tipo::Int},
        {BDLocal::BD_LOCAL_NOMBRE_USUARIO, Tipo::Text},
        {BDLocal::BD_LOCAL_MAIL_USUARIO, Tipo::Text},
        {BDLocal::BD_LOCAL_ID_FB, Tipo::Text},
        {BDLocal::BD_LOCAL_SOY_INVITADO, Tipo::Bool},
        {BDLocal::BD_LOCAL_TOKEN, Tipo::Text},
        {BDLocal::BD_LOCAL_UID, Tipo::Text},
        {BDLocal::BD_LOCAL_PAIS, Tipo::Text},
        {BDLocal::BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA, Tipo::Bool},
        {BDLocal::BD_LOCAL_MOSTRAR_PUBLICIDAD, Tipo::Int},
        {BDLocal::BD_LOCAL_PARTIDA_10, Tipo::Text},
        {BDLocal::BD_LOCAL_PARTIDA_SOLO, Tipo::Text},
        {BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, Tipo::Text},
        {BDLocal::BD_LOCAL_ID_CHISTE, Tipo::Int},
        {BDLocal::BD_LOCAL_LOGROS_NUEVOS, Tipo::Text},
        {BDLocal::BD_LOCAL_ANIMACION_GANAR, Tipo::Bool},
        {BDLocal::BD_LOCAL_FIN_TRAMPAS, Tipo::Bool},
        {BDLocal::BD_LOCAL_AYUDA_MOSTRADA, Tipo::Bool},
        {BDLocal::BD_LOCAL_ID_ROOM, Tipo::Text},
        {BDLocal::BD_LOCAL_SONIDO, Tipo::Bool},
        {BDLocal::BD_LOCAL_VIBRACION_JUEGO, Tipo::Bool},
        {BDLocal::BD_LOCAL_RECIBIR_NOTIS, Tipo::Bool},
        {BDLocal::BD_LOCAL_NOTIS_SONIDO, Tipo::Bool},
        {BDLocal::BD_LOCAL_NOTIS_VIBRACION, Tipo::Bool},
        {BDLocal::BD_LOCAL_NOTIS_LUMINOSO, Tipo::Bool},
        {BDLocal::BD_LOCAL_NOTIS_AGRUPAR, Tipo::Bool},
        {BDLocal::BD_LOCAL_NOTIS_CAMPANA, Tipo::Bool},
        {BDLocal::BD_LOCAL_JUEGO_TURNOS, Tipo::Bool},
        {BDLocal::IDIOMA_PANEL, Tipo::Text},
        {BDLocal::HAY_PETICION, Tipo::Text},
        {BDLocal::HORA_B, Tipo::Int},
        {BDLocal::PUNTUAR_APP, Tipo::Int},
        {BDLocal::ACTUALIZAR_APP, Tipo::Int},
        {BDLocal::AVISO_AMAZON, Tipo::Int},
        {descargarJuego3.c_str(), Tipo::Bool},
    };
    return claves;
}

// Compares the constants with literal texts, so that changing a constant's text fails here instead
// of silently losing what was stored under the former one.
TEST_F(BDLocalTest, EachKeyIsStoredUnderItsOwnName) {
    // What an installed game already stored is found only under these very texts.
    const std::pair<std::string, const char*> casos[] = {
        {BDLocal::BD_LOCAL_ID_USUARIO, "BD_LOCAL_ID_USUARIO"},
        {BDLocal::IDIOMA_PANEL, "IDIOMA_PANEL"},
        {BDLocal::HAY_PETICION, "HAY_PETICION"},
        {BDLocal::HORA_B, "HORA_B"},
        {BDLocal::PUNTUAR_APP, "PUNTUAR_APP"},
        {BDLocal::ACTUALIZAR_APP, "ACTUALIZAR_APP"},
        {BDLocal::AVISO_AMAZON, "AVISO_AMAZON"},
        {BDLocal::claveDescargarJuego(3), "DESCARGAR_JUEGO_3"},
        {BDLocal::claveDescargarJuego(-12), "DESCARGAR_JUEGO_-12"},
    };
    for (const auto& [clave, texto] : casos) {
        EXPECT_EQ(clave, texto);
        // The value 5 has no importance. What counts is that the entry then exists under the
        // enciphered literal, which also needs encriptar to give the same result each time for the
        // same text.
        BDLocal::setIntForKey(clave.c_str(), 5);
        EXPECT_TRUE(eng::SettingsStore::instance().has(Utilidades::encriptar(texto))) << texto;
    }
}

// Each key is read as all three types, whatever its own type, because the defaults belong to the
// getter and not to the key.
TEST_F(BDLocalTest, AnEmptyStoreReadsFalseMinusOneAndEmptyText) {
    for (const Clave& c : todasLasClaves()) {
        EXPECT_FALSE(BDLocal::getBoolForKey(c.key)) << c.key;
        EXPECT_EQ(BDLocal::getIntForKey(c.key), -1) << c.key;
        EXPECT_EQ(BDLocal::getStringForKey(c.key), "") << c.key;
        EXPECT_FALSE(BDLocal::hayValor(c.key)) << c.key;
    }
    // Reading must not store the default it returns. Otherwise hayValor would turn true after a
    // mere read, and a later read could no longer tell a missing key from a stored one.
    EXPECT_EQ(eng::SettingsStore::instance().size(), 0u);
}

// Values are derived from the position n, counted from 1, so keys that shared an entry would show
// up as wrong values.
TEST_F(BDLocalTest, EveryKeyKeepsItsOwnValueAndSurvivesANewStoreOnTheSameFile) {
    int n = 0;
    for (const Clave& c : todasLasClaves()) {
        ++n;
        if (c.tipo == Tipo::Bool) {
            if (n % 2) {
                BDLocal::setTrueForKey(c.key);
            } else {
                BDLocal::setFalseForKey(c.key);
            }
        } else if (c.tipo == Tipo::Int) {
            // The second key in the list is an integer and gets 2 * 1000 - 7 = 1993. Each integer
            // key gets a different number.
            BDLocal::setIntForKey(c.key, n * 1000 - 7);
        } else {
            // The text contains the key itself, so it is unique, and ends in a two-byte UTF-8
            // character to show that bytes outside ASCII survive.
            BDLocal::setStringForKey(c.key, std::string("valor ") + c.key + " \xc3\xb1");
        }
    }
    // What is on disk shows no key and no value in the clear.
    const std::string fichero = ScratchDir::read(eng::SettingsStore::instance().filePath());
    ASSERT_FALSE(fichero.empty());
    EXPECT_EQ(fichero.find("BD_LOCAL"), std::string::npos);
    EXPECT_EQ(fichero.find("valor"), std::string::npos);
    EXPECT_EQ(fichero.find("true"), std::string::npos);

    eng::SettingsStore::instance().reload();
    // The count must start again from zero for each key to meet the number it was written with.
    n = 0;
    for (const Clave& c : todasLasClaves()) {
        ++n;
        if (c.tipo == Tipo::Bool) {
            EXPECT_EQ(BDLocal::getBoolForKey(c.key), n % 2 == 1) << c.key;
        } else if (c.tipo == Tipo::Int) {
            EXPECT_EQ(BDLocal::getIntForKey(c.key), n * 1000 - 7) << c.key;
        } else {
            EXPECT_EQ(BDLocal::getStringForKey(c.key), std::string("valor ") + c.key + " \xc3\xb1") << c.key;
        }
    }
}

// Two exact texts read false, and other stored text reads true, even the empty one, " 0" and
// "FALSE". No trimming, case folding or number parsing takes place. A missing key is a different
// case and reads false.
TEST_F(BDLocalTest, OnlyFalseAndZeroReadFalse) {
    const std::vector<std::pair<std::string, bool>> casos = {
        {"false", false}, {"0", false},     {"true", true},  {"", true},      {"1", true},
        {"-1", true},     {"FALSE", true},  {"False", true}, {" 0", true},    {"00", true},
        {"false ", true}, {"no", true},     {"0.0", true},
    };
    for (const auto& [texto, esperado] : casos) {
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_SONIDO, texto);
        EXPECT_EQ(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO), esperado) << '"' << texto << '"';
    }
    // An integer is stored as its decimal text, so 0 becomes "0" and reads false, while 7 becomes
    // "7" and reads true.
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_SONIDO, 0);
    EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_SONIDO, 7);
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO));
}

// Leading white space and one sign are accepted, then digits up to the first other character: "
// -7x" gives -7. Stored text without leading digits gives 0, not the -1 of a missing key. Values
// out of range stop at the limit, so "2147483648" gives INT_MAX.
TEST_F(BDLocalTest, IntegersReadTheLeadingDecimalOfTheStoredText) {
    const std::vector<std::pair<std::string, int>> casos = {
        {"42", 42},         {"  -7x", -7},          {"+3", 3},   {"\t9", 9},   {"0012", 12},
        {"true", 0},        {"", 0},                {"abc", 0},  {"- 5", 0},   {"--5", 0},
        {"12 34", 12},      {"2147483647", INT_MAX}, {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN},
    };
    for (const auto& [texto, esperado] : casos) {
        BDLocal::setStringForKey("HORA_B", texto);
        EXPECT_EQ(BDLocal::getIntForKey("HORA_B"), esperado) << '"' << texto << '"';
    }
    // A stored -1 reads the same as a missing key, so code that must tell them apart needs
    // hayValor.
    for (int v : {0, -1, 1, INT_MAX, INT_MIN, 1735300000}) {
        BDLocal::setIntForKey("HORA_B", v);
        EXPECT_EQ(BDLocal::getIntForKey("HORA_B"), v);
        EXPECT_EQ(BDLocal::getStringForKey("HORA_B"), std::to_string(v));
    }
}

// A stored empty text differs from a missing key in three of the four reads: hayValor is true, the
// boolean is true and the integer is 0, against false, false and -1.
TEST_F(BDLocalTest, TextsKeepEveryByteAndAnEmptyTextIsStoredAsEmpty) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "");
    EXPECT_TRUE(BDLocal::hayValor(BDLocal::BD_LOCAL_ID_FB));
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB), "");
    EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_ID_FB));
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_FB), 0);

    std::string grande;
    // The bytes run from 1 to 255 and start again, so i = 254 gives 255 and i = 255 gives 1. A
    // zero byte is not among them.
    for (int i = 0; i < 20000; ++i) grande.push_back(static_cast<char>(1 + i % 255));
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, grande);
    eng::SettingsStore::instance().reload();
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10), grande);
}

// The boolean rule takes nearly any text as true, so a value that fails to decipher must not be
// passed on as empty text: that would read true and 0. It has to be treated as a missing key.
TEST_F(BDLocalTest, DamagedStoredValuesReadAsMissingAndNeverAsTrue) {
    const std::vector<std::string> danados = {
        "%%%%",                                  // not base64
        "dHJ1ZQ==",                              // "true" in base64, never enciphered
        Utilidades::encriptar("true").substr(1),  // cut short
        "AAAAAAAAAAA=",                          // two zero words: the length word is out of range
    };
    for (const std::string& d : danados) {
        for (const Clave& c : todasLasClaves()) guardarCrudo(c.key, d);
        for (const Clave& c : todasLasClaves()) {
            EXPECT_FALSE(BDLocal::getBoolForKey(c.key)) << c.key << " " << d;
            EXPECT_EQ(BDLocal::getIntForKey(c.key), -1) << c.key << " " << d;
            EXPECT_EQ(BDLocal::getStringForKey(c.key), "") << c.key << " " << d;
        }
    }
    EXPECT_TRUE(logged("cannot be deciphered"));
    // mostrarYGuardar over a damaged mark shows once and repairs it.
    EXPECT_TRUE(BDLocal::mostrarYGuardar(BDLocal::BD_LOCAL_AYUDA_MOSTRADA));
    EXPECT_FALSE(BDLocal::mostrarYGuardar(BDLocal::BD_LOCAL_AYUDA_MOSTRADA));
}

// The settings key enters into both the stored name and the stored value, so the raw value has to
// be fetched before that key is changed.
TEST_F(BDLocalTest, ValuesStoredUnderAnotherSettingsKeyReadAsMissing) {
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 77);
    const std::string claveCruda = Utilidades::encriptar(BDLocal::BD_LOCAL_ID_USUARIO);
    const std::string valorCrudo = eng::SettingsStore::instance().get(claveCruda);
    // From here on the same key name is looked up under the new cipher. Without the raw copy
    // stored below, the -1 could come from an absent entry and would say nothing about a value
    // that fails to decipher.
    Despliegue::fijar(Despliegue::CLAVE_AJUSTES, "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
    // The same stored value placed under the key as the other settings key enciphers it.
    guardarCrudo(BDLocal::BD_LOCAL_ID_USUARIO, valorCrudo);
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), -1);
    // Going back to the deployment's own settings key makes the first entry readable again, so the
    // failed read did not erase it.
    Despliegue::recargar();
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 77);
}

// A new build with another settings key reads nothing of the old file: that is said once,
// the old file is kept aside as a damaged one is, and the store starts afresh rather than
// writing new entries beside ones it can never read.
TEST_F(BDLocalTest, AFileWrittenUnderAnotherSettingsKeyIsKeptAsideOnceAndTheStoreStartsAfresh) {
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 77);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, "ana");
    eng::SettingsStore& store = eng::SettingsStore::instance();
    const std::string fichero = store.filePath();
    const std::string antes = ScratchDir::read(fichero);

    Despliegue::fijar(Despliegue::CLAVE_AJUSTES, "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
    store.reload();  // the next start, with the new build's key
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), -1);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO), "");
    const auto dichas = std::count_if(logLines().begin(), logLines().end(), [](const std::string& l) {
        return l.find("written under another key") != std::string::npos;
    });
    EXPECT_EQ(dichas, 1);
    EXPECT_EQ(ScratchDir::read(fichero + ".damaged"), antes);

    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 5);
    store.reload();
    EXPECT_EQ(store.size(), 1u) << "only what the new build wrote";
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 5);
    EXPECT_EQ(std::count_if(logLines().begin(), logLines().end(),
                            [](const std::string& l) { return l.find("another key") != std::string::npos; }),
              1);
}

// The first call answers true and stores the mark, and later calls find it and answer false. The
// reload shows that the mark was on disk, and number 3, which was not asked for, shows that marks
// are not shared between keys.
TEST_F(BDLocalTest, ShowOnceAnswersTrueOnceAlsoAcrossRestartsAndPerKey) {
    EXPECT_TRUE(BDLocal::mostrarYGuardar(BDLocal::BD_LOCAL_AYUDA_MOSTRADA));
    EXPECT_FALSE(BDLocal::mostrarYGuardar(BDLocal::BD_LOCAL_AYUDA_MOSTRADA));
    eng::SettingsStore::instance().reload();
    EXPECT_FALSE(BDLocal::mostrarYGuardar(BDLocal::BD_LOCAL_AYUDA_MOSTRADA));
    EXPECT_TRUE(logged("mostrarYGuardar false BD_LOCAL_AYUDA_MOSTRADA"));

    EXPECT_TRUE(BDLocal::mostrarYGuardar("DESCARGAR_JUEGO_1"));
    EXPECT_TRUE(BDLocal::mostrarYGuardar("DESCARGAR_JUEGO_2"));
    EXPECT_FALSE(BDLocal::mostrarYGuardar("DESCARGAR_JUEGO_1"));
    EXPECT_FALSE(BDLocal::getBoolForKey("DESCARGAR_JUEGO_3"));
}

// A missing counter reads -1, so the first increment gives 0 and three increments give 2. The
// reset stores 1, not 0, and does not bring back the missing state.
TEST_F(BDLocalTest, AdvertisingCounterCountsUpFromMissing) {
    EXPECT_EQ(BDLocal::obtenerPubliCompleta(), -1);
    BDLocal::actualizarPubliCompleta();
    EXPECT_EQ(BDLocal::obtenerPubliCompleta(), 0);
    BDLocal::actualizarPubliCompleta();
    BDLocal::actualizarPubliCompleta();
    EXPECT_EQ(BDLocal::obtenerPubliCompleta(), 2);
    BDLocal::resetearPubliCompleta();
    EXPECT_EQ(BDLocal::obtenerPubliCompleta(), 1);
    eng::SettingsStore::instance().reload();
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_MOSTRAR_PUBLICIDAD), 1);
}

TEST_F(BDLocalTest, ReadingATextLogsTheKeyButNeverTheValue) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "tok-secreto-123");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN), "tok-secreto-123");
    // This check shows that the read did write to the log. Without it, the absence of the value
    // would prove nothing.
    EXPECT_TRUE(logged("key BD_LOCAL_TOKEN"));
    EXPECT_FALSE(logged("tok-secreto-123"));
}

// --- First-run defaults ---

struct ValorInicial {
    const char* key;
    int entero;      // for integer keys
    // Chooses which of entero and verdadero counts. The other one is only a filler.
    bool esEntero;
    bool verdadero;  // for boolean keys
    bool enEntrada;  // also written by the entry screen's form
};

// The order is part of the expectation, because the test compares it with the sequence of writes.
// Of these twelve entries ten are also written by the entry form.
const std::vector<ValorInicial>& valoresIniciales() {
    static const std::vector<ValorInicial> v = {
        {BDLocal::BD_LOCAL_ID_USUARIO, 0, true, false, true},
        {BDLocal::BD_LOCAL_SONIDO, 0, false, true, true},
        {BDLocal::BD_LOCAL_RECIBIR_NOTIS, 0, false, true, true},
        {BDLocal::BD_LOCAL_NOTIS_SONIDO, 0, false, true, true},
        {BDLocal::BD_LOCAL_NOTIS_AGRUPAR, 0, false, true, true},
        {BDLocal::BD_LOCAL_NOTIS_CAMPANA, 0, false, true, true},
        {BDLocal::BD_LOCAL_NOTIS_LUMINOSO, 0, false, true, true},
        {BDLocal::BD_LOCAL_NOTIS_VIBRACION, 0, false, true, true},
        {BDLocal::BD_LOCAL_JUEGO_TURNOS, 0, false, false, false},
        {BDLocal::BD_LOCAL_SOY_INVITADO, 0, false, false, false},
        {"ACTUALIZAR_APP", 0, true, false, true},
        {"PUNTUAR_APP", 50, true, false, true},
    };
    return v;
}

TEST_F(BDLocalTest, FirstRunDefaultsOfBothFormsWithTheFlagWrittenLast) {
    for (const auto forma : {BDLocal::FormaValoresIniciales::Arranque, BDLocal::FormaValoresIniciales::Entrada}) {
        // The flag left by the first form would make the second one write nothing.
        eng::SettingsStore::instance().clearAndDeleteFile();
        const bool arranque = forma == BDLocal::FormaValoresIniciales::Arranque;
        std::vector<std::string> orden;
        BDLocal::observarEscrituras([&](const std::string& k) { orden.push_back(k); });

        EXPECT_TRUE(BDLocal::escribirValoresInicialesSiFaltan(forma));

        std::vector<std::string> esperado;
        for (const ValorInicial& v : valoresIniciales()) {
            // With the flag added afterwards, Arranque expects 13 writes and Entrada 11.
            if (arranque || v.enEntrada) esperado.push_back(v.key);
        }
        esperado.push_back(BDLocal::BD_LOCAL_VALORES_INICIALES);
        EXPECT_EQ(orden, esperado);

        eng::SettingsStore::instance().reload();
        EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES));
        for (const ValorInicial& v : valoresIniciales()) {
            if (!arranque && !v.enEntrada) {
                // A boolean read would give false for a missing key too, so absence is checked
                // with hayValor. For the same reason the branch for booleans compares the stored
                // text.
                EXPECT_FALSE(BDLocal::hayValor(v.key)) << v.key;
            } else if (v.esEntero) {
                EXPECT_EQ(BDLocal::getIntForKey(v.key), v.entero) << v.key;
            } else {
                EXPECT_EQ(BDLocal::getStringForKey(v.key), v.verdadero ? "true" : "false") << v.key;
            }
        }

        // Once the flag is there nothing is written again.
        orden.clear();
        // The value 9 differs from the default 0, so a second round of defaults would be noticed.
        // This write is itself observed, hence the clearing that follows it.
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 9);
        orden.clear();
        EXPECT_FALSE(BDLocal::escribirValoresInicialesSiFaltan(forma));
        EXPECT_TRUE(orden.empty());
        EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO), 9);
        BDLocal::observarEscrituras(nullptr);
    }
}

// A type of its own, so that EXPECT_THROW accepts only the stop raised by the observer and no
// other exception.
struct Muerte {};

// Stops the run at each of the 13 writes in turn. Since the flag comes last, a stop anywhere
// leaves it unset and the next start writes everything again. A flag written earlier would hide
// missing defaults for good.
TEST_F(BDLocalTest, ARunKilledHalfwayThroughTheDefaultsWritesThemAgainNextTime) {
    const std::size_t total = valoresIniciales().size() + 1;
    for (std::size_t muereEn = 0; muereEn < total; ++muereEn) {
        eng::SettingsStore::instance().clearAndDeleteFile();
        std::size_t escritas = 0;
        BDLocal::observarEscrituras([&](const std::string&) {
            // With muereEn = 0 the first write is stopped, with 12 the flag's own. As the flag
            // must then still read false, the observer has to be called before the value is
            // stored.
            if (escritas++ == muereEn) throw Muerte{};
        });
        EXPECT_THROW(BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Arranque), Muerte);
        BDLocal::observarEscrituras(nullptr);

        // Next start: the same file, read afresh.
        eng::SettingsStore::instance().reload();
        EXPECT_FALSE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES)) << muereEn;
        EXPECT_TRUE(BDLocal::escribirValoresInicialesSiFaltan(BDLocal::FormaValoresIniciales::Arranque));
        EXPECT_EQ(BDLocal::getIntForKey("PUNTUAR_APP"), 50) << muereEn;
        EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_NOTIS_VIBRACION)) << muereEn;
        EXPECT_TRUE(BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VALORES_INICIALES)) << muereEn;
    }
}

}  // namespace
