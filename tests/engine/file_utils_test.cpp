/*
 * Checks how FileUtils finds, reads, writes and removes files, and how it turns plists into value
 * trees. The fixture points the shared FileUtils at two scratch folders, one for resources and one
 * for writing, and collects log lines, since many failures show only as an empty result plus a log
 * message. Tests write their own files, set the search order they need and compare the answer. The
 * plist table covers valid, odd and broken input, and a separate test covers very deep nesting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/file_utils.h"
#include "eng/log.h"
#include "support/scratch_dir.h"

namespace {

using eng::FileUtils;
using eng::Value;
using eng::ValueMap;
using eng::ValueVector;

// Points FileUtils at a fresh resource root and writable folder; captures the log.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // FileUtils is one shared object, so its root and search list are saved here before they
        // are replaced and put back in TearDown.
        saved_root_ = fu().resourceRoot();
        saved_search_ = fu().searchPaths();
        fu().setResourceRoot(root_.path());
        fu().setSearchPaths({});
        fu().setWritablePath(writable_.path());
        eng::Log::setSink([this](const std::string& l) { log_.push_back(l); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must be taken out before the fixture is
        // destroyed; a later log line would otherwise write into a dead object.
        eng::Log::setSink(nullptr);
        fu().setResourceRoot(saved_root_);
        fu().setSearchPaths(saved_search_);
    }
    static FileUtils& fu() { return FileUtils::instance(); }
    bool logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    ScratchDir root_;
    ScratchDir writable_;
    std::vector<std::string> log_;

private:
    std::string saved_root_;
    std::vector<std::string> saved_search_;
};

TEST_F(FileUtilsTest, ANameIsFoundInTheFirstSubfolderThatHasItThenAtTheRoot) {
    root_.write("img/both.png", "img");
    root_.write("img/logros/both.png", "logros");
    root_.write("img/logros/only_logros.png", "logros");
    root_.write("es/both.png", "es");
    root_.write("root_only.txt", "root");
    root_.write("img/shadowed.txt", "img");
    root_.write("shadowed.txt", "root");
    root_.write("es/idiomas/string_es.plist", "nested");
    // The order is the rule under test: both.png exists in three of these folders and the copy in
    // img wins, while shadowed.txt in img hides the one at the root. The root is tried last
    // without being listed.
    fu().setSearchPaths({"img", "img/logros", "fonts", "es"});

    struct Case {
        const char* name;
        std::string expected;  // "" = not found
    };
    const Case cases[] = {
        {"both.png", root_.file("img/both.png")},
        {"only_logros.png", root_.file("img/logros/only_logros.png")},
        {"root_only.txt", root_.file("root_only.txt")},
        {"shadowed.txt", root_.file("img/shadowed.txt")},
        {"idiomas/string_es.plist", root_.file("es/idiomas/string_es.plist")},
        {"missing.png", ""},
        {"img", ""},  // a folder is not a file
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fu().fullPathForFilename(c.name), c.expected);
        EXPECT_EQ(fu().isFileExist(c.name), !c.expected.empty());
    }

    // The order of the list decides, not the folder names.
    fu().setSearchPaths({"img/logros", "img"});
    EXPECT_EQ(fu().fullPathForFilename("both.png"), root_.file("img/logros/both.png"));
}

// An absolute name bypasses the search list: the file of the same name under img must not be
// chosen, and a missing absolute path answers empty instead of falling back to it.
TEST_F(FileUtilsTest, AbsoluteNamesAreTakenAsTheyAre) {
    std::string outside = writable_.write("elsewhere.txt", "x");
    root_.write("img/elsewhere.txt", "shadow");
    fu().setSearchPaths({"img"});
    EXPECT_EQ(fu().fullPathForFilename(outside), outside);
    EXPECT_EQ(fu().fullPathForFilename(writable_.file("nope.txt")), "");
}

TEST_F(FileUtilsTest, WritableFolderIsCreatedAndRelativeWritesGoThere) {
    std::string nested = writable_.path() + "a/b/c";
    // None of the three nested folders exists yet and the path has no final slash; setting it
    // creates the folders and adds the slash.
    fu().setWritablePath(nested);
    EXPECT_EQ(fu().writablePath(), nested + "/");
    // The length is given because the text holds a zero byte; built from the bare literal it would
    // stop after four bytes. Reading back all six shows that files are treated as binary.
    EXPECT_TRUE(fu().writeFile("picture.png", std::string("\x89PNG\0\1", 6)));
    EXPECT_EQ(ScratchDir::read(nested + "/picture.png"), std::string("\x89PNG\0\1", 6));
    EXPECT_EQ(fu().readFile(nested + "/picture.png"), std::string("\x89PNG\0\1", 6));
    EXPECT_TRUE(fu().removeFile(nested + "/picture.png"));
    EXPECT_FALSE(fu().isFileExist(nested + "/picture.png"));
    // Removing a file that is already gone answers false, so the result tells whether anything was
    // deleted.
    EXPECT_FALSE(fu().removeFile(nested + "/picture.png"));
}

TEST_F(FileUtilsTest, ReadingAMissingFileAnswersEmptyAndLogs) {
    EXPECT_EQ(fu().readFile("nothing.txt"), "");
    EXPECT_TRUE(logged("nothing.txt"));
}

// --- plists ---

struct PlistCase {
    const char* what;
    std::string text;
    ValueMap expected;
    const char* logPart;  // nullptr: nothing logged
};

// Wraps a body in the usual XML header, document type and plist element, so that a case spells out
// only what it is about.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// A damaged entry costs only itself, while a document that cannot be parsed or has the wrong top
// level gives an empty map. The truncated case keeps 150 characters, of which the header takes
// 142, so the cut falls inside the opening plist tag.
const PlistCase kPlists[] = {
    {"every scalar type",
     plist("<dict>\n <key>s</key><string>hola</string>\n <key>i</key><integer>-42</integer>\n"
           " <key>r</key><real>2.5</real>\n <key>t</key><true/>\n <key>f</key><false/>\n"
           " <key>d</key><date>2013-05-01T10:00:00Z</date>\n <key>b</key><data>\n  AAEC\n </data>\n</dict>"),
     {{"s", Value("hola")},
      {"i", Value(-42)},
      {"r", Value(2.5)},
      {"t", Value(true)},
      {"f", Value(false)},
      {"d", Value("2013-05-01T10:00:00Z")},
      {"b", Value("AAEC")}},
     nullptr},
    {"nested dicts and arrays",
     plist("<dict><key>frames</key><dict><key>a.png</key><dict><key>frame</key>"
           "<string>{{0,0},{10,20}}</string></dict></dict>"
           "<key>list</key><array><integer>1</integer><array/><dict/><string>x</string></array></dict>"),
     {{"frames", Value(ValueMap{{"a.png", Value(ValueMap{{"frame", Value("{{0,0},{10,20}}")}})}})},
      {"list", Value(ValueVector{Value(1), Value(ValueVector{}), Value(ValueMap{}), Value("x")})}},
     nullptr},
    {"entities, UTF-8 and blanks in texts",
     plist("<dict><key>k&amp;1</key><string>&lt;b&gt; ñandú &#233;</string>"
           "<key>spaces</key><string>  </string><key>empty</key><string/>"
           "<key>printf</key><string>%s tiene %d</string></dict>"),
     {{"k&1", Value("<b> ñandú é")}, {"spaces", Value("  ")}, {"empty", Value("")},
      {"printf", Value("%s tiene %d")}},
     nullptr},
    {"the last of two equal keys wins",
     plist("<dict><key>a</key><string>1</string><key>a</key><string>2</string></dict>"), {{"a", Value("2")}},
     nullptr},
    {"a dict without the plist wrapper", "<dict><key>a</key><integer>3</integer></dict>", {{"a", Value(3)}},
     nullptr},
    {"empty dict", plist("<dict/>"), {}, nullptr},
    {"a key without a value is dropped, the rest kept",
     plist("<dict><key>lost</key><key>kept</key><string>y</string><key>tail</key></dict>"),
     {{"kept", Value("y")}}, "lost"},
    {"an unknown element is skipped",
     plist("<dict><key>odd</key><color>red</color><key>ok</key><true/>"
           "<key>arr</key><array><integer>1</integer><bogus/><integer>2</integer></array></dict>"),
     {{"ok", Value(true)}, {"arr", Value(ValueVector{Value(1), Value(2)})}}, "color"},
    {"a value without a key is skipped", plist("<dict><string>stray</string><key>a</key><string>b</string></dict>"),
     {{"a", Value("b")}}, "without a <key>"},
    {"an integer that is not one reads 0 and is logged",
     plist("<dict><key>n</key><integer>doce</integer><key>m</key><integer> 12 </integer></dict>"),
     {{"n", Value(0)}, {"m", Value(12)}}, "doce"},
    {"malformed XML", plist("<dict><key>a</key><string>b</dict>"), {}, "malformed"},
    {"truncated file", plist("<dict><key>a</key><string>b</string></dict>").substr(0, 150), {}, "malformed"},
    {"top level is an array", plist("<array><string>a</string></array>"), {}, "not a dictionary"},
    {"not XML at all", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), {}, "plist"},
    {"empty file", "", {}, "plist"},
};

TEST_F(FileUtilsTest, PlistsReadIntoValueTrees) {
    for (const auto& c : kPlists) {
        SCOPED_TRACE(c.what);
        // The log must start empty in each round, or a message from an earlier case could satisfy
        // this one or break a case that expects silence. The file name is reused too, so an answer
        // remembered from the previous round would be noticed.
        log_.clear();
        root_.write("t.plist", c.text);
        EXPECT_EQ(Value(fu().valueMapFromFile("t.plist")), Value(c.expected));
        if (c.logPart) {
            EXPECT_TRUE(logged(c.logPart)) << "expected a log line with " << c.logPart;
        } else {
            // The message after the check is evaluated only when the check fails, that is when the
            // log has a first line to show.
            EXPECT_TRUE(log_.empty()) << log_.front();
        }
    }
}

TEST_F(FileUtilsTest, AMissingPlistIsAnEmptyMapAndLogged) {
    EXPECT_TRUE(fu().valueMapFromFile("idiomas/string_xx.plist").empty());
    EXPECT_TRUE(logged("idiomas/string_xx.plist"));
}

TEST_F(FileUtilsTest, PlistsAreFoundThroughTheSearchOrder) {
    root_.write("es/idiomas/t.plist", plist("<dict><key>lang</key><string>es</string></dict>"));
    root_.write("en/idiomas/t.plist", plist("<dict><key>lang</key><string>en</string></dict>"));
    // The es folder is left out of the list, so its copy of the file must not be found although it
    // has the same relative name.
    fu().setSearchPaths({"img", "en"});
    EXPECT_EQ(fu().valueMapFromFile("idiomas/t.plist").at("lang").asString(), "en");
}

// Builds a chain of dicts under the key top, each holding the next under d. With a depth of 2 the
// value of top is a dict whose d is a dict whose d is the text, and depthOf counts 2.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<dict><key>d</key>";
    s += "<string>bottom</string>";
    for (int i = 0; i < depth; ++i) s += "</dict>";
    return plist("<dict><key>top</key>" + s + "</dict>");
}

int depthOf(const Value& v) {
    int d = 0;
    const Value* cur = &v;
    // Walks down in a loop rather than by recursion, so measuring a deep tree costs no stack. It
    // stops at the first value that is not a map or has no d.
    while (cur->isMap() && cur->asMap().count("d")) {
        cur = &cur->asMap().at("d");
        ++d;
    }
    return d;
}

TEST_F(FileUtilsTest, DeepNestingIsCutAtALimitInsteadOfExhaustingTheStack) {
    root_.write("shallow.plist", nested(40));
    ValueMap shallow = fu().valueMapFromFile("shallow.plist");
    EXPECT_EQ(depthOf(shallow.at("top")), 40);  // every level kept
    EXPECT_TRUE(log_.empty());

    // 200000 levels would overflow the stack of a reader that called itself for each one. The
    // reader must drop what lies too deep, log it and still return the upper part.
    root_.write("deep.plist", nested(200000));
    ValueMap deep = fu().valueMapFromFile("deep.plist");
    ASSERT_EQ(deep.count("top"), 1u);
    int kept = depthOf(deep.at("top"));
    // The exact limit is left open: anything from 41 to 99 levels passes, so the limit can be
    // tuned within that range without touching this test.
    EXPECT_GT(kept, 40);
    EXPECT_LT(kept, 100);
    EXPECT_TRUE(logged("nested deeper"));
}

}  // namespace
