// The jokes database: the built file itself, the joke order across calls and runs, the
// language, and what happens when the file is missing or damaged.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/scratch_dir.h"
#include "utilidades_fixture.h"

namespace {

// A joke read straight from the package's database, independently of Chistes.
std::string chisteDelPaquete(const std::string& tabla, int id) {
    // Gives the tests their expected texts over a connection of its own. A file that does not
    // open, a failed query and an id without a row all end in an empty string, which the checks
    // for ids 0 and 101 rely on.
    sqlite3* db = nullptr;
    std::string ruta = std::string(VORLINDO_PACKAGE_DIR) + "/chistes.db";
    std::string texto;
    if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        std::string sql = "select chiste from " + tabla + " where id = " + std::to_string(id);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            texto = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // Finalizing a null statement does nothing, so this also holds when the prepare failed.
        // The close below is likewise needed after a failed open, since SQLite usually hands out a
        // handle even then.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return texto;
}

}  // namespace

// Chistes keeps its turn in BDLocal and not in the instance, so the tests steer it by storing an
// id, and imitate a new run by destroying the instance.
class ChistesTest : public ServiciosTest {};

TEST_F(ChistesTest, TheBuiltDatabaseHoldsAHundredDifferentJokesInEachLanguage) {
    for (const char* tabla : {"chistes", "chistes_en"}) {
        std::set<std::string> vistos;
        for (int id = 1; id <= 100; ++id) {
            std::string c = chisteDelPaquete(tabla, id);
            EXPECT_FALSE(c.empty()) << tabla << " " << id;
            EXPECT_LE(c.size(), 200u) << "fits the popup's box: " << tabla << " " << id;
            // The set drops repeats, so a size of 100 after 100 inserts means that no two jokes
            // are equal.
            vistos.insert(c);
        }
        EXPECT_EQ(vistos.size(), 100u) << tabla;
        EXPECT_TRUE(chisteDelPaquete(tabla, 0).empty());
        EXPECT_TRUE(chisteDelPaquete(tabla, 101).empty());
    }
    EXPECT_NE(chisteDelPaquete("chistes", 1), chisteDelPaquete("chistes_en", 1));
}

TEST_F(ChistesTest, JokesRunInTurnFromTheStoredId) {
    struct Caso {
        int guardado;  // -1: nothing stored
        int primero;   // id of the joke shown
    };
    // Any stored id outside 1 to 100 starts again at 1, as does having none.
    const Caso casos[] = {{-1, 1}, {1, 1}, {2, 2}, {57, 57}, {100, 100}, {101, 1}, {0, 1}, {-40, 1}, {5000, 1}};
    for (const Caso& c : casos) {
        eng::SettingsStore::instance().clearAndDeleteFile();
        if (c.guardado != -1) BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_CHISTE, c.guardado);
        SCOPED_TRACE(c.guardado);
        EXPECT_EQ(Chistes::getInstance()->dameChiste(), chisteDelPaquete("chistes", c.primero));
        // What is stored is the shown id plus one, without wrapping: after joke 100 it holds 101,
        // and only the next call turns that into 1 and stores 2.
        EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_CHISTE), c.primero + 1);
        int siguiente = c.primero == 100 ? 1 : c.primero + 1;
        EXPECT_EQ(Chistes::getInstance()->dameChiste(), chisteDelPaquete("chistes", siguiente));
        EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_CHISTE), siguiente + 1);
    }
}

TEST_F(ChistesTest, AWholeRoundAndTheNextRunGoOnWhereTheLastStopped) {
    for (int id = 1; id <= 100; ++id) ASSERT_EQ(Chistes::getInstance()->dameChiste(), chisteDelPaquete("chistes", id));
    EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_CHISTE), 101);
    Chistes::destruirInstancia();  // a new run
    EXPECT_EQ(Chistes::getInstance()->dameChiste(), chisteDelPaquete("chistes", 1));
    EXPECT_EQ(Chistes::getInstance()->dameChiste(), chisteDelPaquete("chistes", 2));
}

TEST_F(ChistesTest, TheDeviceLanguageChoosesTheTableButNotTheTurn) {
    const std::pair<const char*, const char*> casos[] = {{"es", "chistes"}, {"en", "chistes_en"}, {"de", "chistes_en"}};
    // The turn is shared by the languages: es takes joke 1, en joke 2 and de joke 3, the last two
    // from the English table.
    int id = 1;
    for (const auto& [idioma, tabla] : casos) {
        eng::Device::setLanguage(idioma);
        EXPECT_EQ(Chistes::getInstance()->dameChiste(), chisteDelPaquete(tabla, id)) << idioma;
        ++id;
    }
}

TEST_F(ChistesTest, TheCopyInTheWritableFolderIsReplacedAtTheFirstUseOfARun) {
    std::string copia = writablePath() + "chistes.db";
    {
        // The temporary stream closes at the end of this statement, so the broken copy is fully on
        // disk before Chistes starts.
        std::ofstream(copia, std::ios::binary) << "una copia vieja y rota";
    }
    EXPECT_EQ(Chistes::getInstance()->dameChiste(), chisteDelPaquete("chistes", 1));
    EXPECT_EQ(ScratchDir::read(copia), ScratchDir::read(packageDir() + "/chistes.db"));
    EXPECT_FALSE(std::filesystem::exists(copia + ".nuevo"));
}

TEST_F(ChistesTest, TheDatabaseIsOpenedReadOnly) {
    Chistes* c = Chistes::getInstance();
    ASSERT_NE(c->db, nullptr);
    // The delete names an existing table, so the refusal comes from the way the file was opened;
    // the joke read afterwards is still there.
    EXPECT_EQ(sqlite3_exec(c->db, "delete from chistes;", nullptr, nullptr, nullptr), SQLITE_READONLY);
    EXPECT_EQ(c->dameChiste(), chisteDelPaquete("chistes", 1));
}

TEST_F(ChistesTest, ACopyThatCannotBeWrittenFallsBackToThePackageFile) {
    // A directory of that name cannot be overwritten by a file, which makes the copy fail.
    std::filesystem::create_directory(writablePath() + "chistes.db");  // in the way of the copy
    EXPECT_EQ(Chistes::getInstance()->dameChiste(), chisteDelPaquete("chistes", 1));
    EXPECT_TRUE(logged("no se puede copiar chistes.db"));
}

TEST_F(ChistesTest, WithoutAUsableDatabaseJokesAreEmptyAndTheTurnGoesOn) {
    struct Caso {
        const char* nombre;
        const char* contenido;  // nullptr: no file at all
    };
    // SQLite accepts an empty file as a database without tables, so that case fails at the query
    // and not at the opening.
    const Caso casos[] = {{"missing", nullptr}, {"not a database", "esto no es una base de datos"}, {"empty", ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ScratchDir paquete;
        if (c.contenido) paquete.write("chistes.db", c.contenido);
        eng::FileUtils::instance().setResourceRoot(paquete.path());
        // Back to 1 for each case, so that two calls, even with empty jokes, always end at 3.
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_CHISTE, 1);
        // The instance must go so that the next call looks for the database under the new resource
        // root.
        Chistes::destruirInstancia();
        EXPECT_EQ(Chistes::getInstance()->dameChiste(), "");
        EXPECT_EQ(Chistes::getInstance()->dameChiste(), "");
        EXPECT_EQ(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_CHISTE), 3);
    }
}
