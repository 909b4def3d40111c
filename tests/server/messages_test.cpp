// Every "mensaje" the server answers with is a text key of both of the game's language
// tables, so the player reads it in the device's language rather than as a raw key.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gameserver/achievements.h"
#include "gameserver/messages.h"

namespace {

std::string table(const char* language) {
    std::ifstream f(std::string(VORLINDO_SOURCE_DIR) + "/resources/package/idiomas/string_" + language + ".plist");
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(ServerMessages, AreTextKeysOfBothLanguageTables) {
    for (const char* language : {"es", "en"}) {
        const std::string t = table(language);
        ASSERT_FALSE(t.empty()) << language;
        for (const char* key : gameserver::messages::ALL)
            EXPECT_NE(t.find(std::string("<key>") + key + "</key>"), std::string::npos) << key << " in " << language;
        // The achievements an upload names are keys the achievements screen knows too.
        for (const auto& a : gameserver::ACHIEVEMENTS)
            EXPECT_NE(t.find(std::string("<key>") + a.textKey + "</key>"), std::string::npos)
                << a.textKey << " in " << language;
    }
}

}  // namespace
