#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/settings_store.h"
#include "support/scratch_dir.h"

namespace {

using eng::SettingsStore;

class SettingsStoreTest : public ::testing::Test {
protected:
    // The folder is set before reload(), which reads from it and so drops the values the previous
    // test left in the shared store. The sink comes last, so log_ starts without messages from
    // this preparation.
    void SetUp() override {
        eng::FileUtils::instance().setWritablePath(dir_.path());
        store().reload();
        eng::Log::setSink([this](const std::string& l) { log_.push_back(l); });
    }
    // The sink captures this fixture and must be gone before the fixture is destroyed.
    void TearDown() override { eng::Log::setSink(nullptr); }

    static SettingsStore& store() { return SettingsStore::instance(); }
    std::string file() const { return dir_.file(SettingsStore::fileName); }
    bool exists(const std::string& p) const { return std::filesystem::exists(p); }
    bool logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    ScratchDir dir_;
    std::vector<std::string> log_;
};

std::string allBytes() {
    std::string s;
    // The counter is an int because a char can never reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

TEST_F(SettingsStoreTest, AnyByteStringRoundTripsAsKeyAndAsValue) {
    // The string with zeros needs its explicit length of 12, or it would end at its first byte.
    // The entries b64="1" and QUJDRA== look like the store's own marker and encoding and must come
    // back as plain text.
    const std::vector<std::string> awkward = {
        "",
        " ",
        "  blanks around  ",
        "a&b<c>d\"e'f;&amp;",
        "]]><!-- --><?xml?>",
        "line\nbreak\r\nand\rcr\ttab",
        std::string("\0inner\0zero\0", 12),
        allBytes(),
        "\xff\xfe not UTF-8 \xc3",
        "ñandú €",
        "b64=\"1\"",
        "QUJDRA==",
        std::string(200000, 'x') + "\x01",
    };
    for (std::size_t i = 0; i < awkward.size(); ++i) {
        ASSERT_TRUE(store().set("value " + std::to_string(i), awkward[i]));
        // An empty string is tried as a value only, not as a key.
        if (!awkward[i].empty()) {
            ASSERT_TRUE(store().set(awkward[i], std::to_string(i)));
        }
    }
    store().reload();
    for (std::size_t i = 0; i < awkward.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store().get("value " + std::to_string(i), "missing"), awkward[i]);
        if (!awkward[i].empty()) {
            EXPECT_EQ(store().get(awkward[i]), std::to_string(i));
        }
    }
    // Strange content must not pass for damage when it is read back.
    EXPECT_TRUE(log_.empty());
}

TEST_F(SettingsStoreTest, EveryChangeIsInTheFileWhenTheCallReturns) {
    ASSERT_TRUE(store().set("BD_LOCAL_ID_USUARIO", "7"));
    ASSERT_TRUE(store().set("HORA_B", "1400000000"));
    EXPECT_TRUE(exists(file()));
    // A write goes to the .new file first and is renamed over the real one, so after a finished
    // write no .new file may remain.
    EXPECT_FALSE(exists(file() + ".new"));

    // Another run of the program would only have the file: read it from scratch.
    store().reload();
    EXPECT_EQ(store().get("BD_LOCAL_ID_USUARIO"), "7");
    EXPECT_EQ(store().get("HORA_B"), "1400000000");
    EXPECT_EQ(store().size(), 2u);

    ASSERT_TRUE(store().set("HORA_B", "1400000099"));
    ASSERT_TRUE(store().remove("BD_LOCAL_ID_USUARIO"));
    // Removing a key that does not exist counts as success, since the store is then already as
    // asked.
    EXPECT_TRUE(store().remove("never there"));
    store().reload();
    EXPECT_FALSE(store().has("BD_LOCAL_ID_USUARIO"));
    EXPECT_EQ(store().get("BD_LOCAL_ID_USUARIO", "-1"), "-1");
    EXPECT_EQ(store().get("HORA_B"), "1400000099");
}

TEST_F(SettingsStoreTest, AnEmptyValueIsStoredAndDiffersFromAMissingOne) {
    ASSERT_TRUE(store().set("k", ""));
    store().reload();
    EXPECT_TRUE(store().has("k"));
    // The default is for missing keys only; a stored empty string must win over it.
    EXPECT_EQ(store().get("k", "default"), "");
}

TEST_F(SettingsStoreTest, ClearAndDeleteFileLeavesNoFileAndAnEmptyStore) {
    ASSERT_TRUE(store().set("a", "1"));
    ASSERT_TRUE(store().set("b", "2"));
    store().clearAndDeleteFile();
    EXPECT_FALSE(exists(file()));
    EXPECT_EQ(store().size(), 0u);
    // Reading again shows that the values are gone from the disk as well and cannot come back in
    // the next run.
    store().reload();
    EXPECT_EQ(store().size(), 0u);

    // Writing again afterwards starts a new file holding only the new key.
    ASSERT_TRUE(store().set("BD_LOCAL_VALORES_INICIALES", "false"));
    store().reload();
    EXPECT_EQ(store().size(), 1u);
    EXPECT_EQ(store().get("BD_LOCAL_VALORES_INICIALES"), "false");
}

TEST_F(SettingsStoreTest, TheStoreFollowsTheWritableFolder) {
    ASSERT_TRUE(store().set("who", "first"));
    ScratchDir other;
    eng::FileUtils::instance().setWritablePath(other.path());
    // No reload() is called: the store notices by itself that the folder has changed and drops the
    // values of the first one.
    EXPECT_FALSE(store().has("who"));
    ASSERT_TRUE(store().set("who", "second"));
    EXPECT_TRUE(exists(other.file(SettingsStore::fileName)));

    // Going back finds "first" untouched, so the write made in the other folder did not reach this
    // file.
    eng::FileUtils::instance().setWritablePath(dir_.path());
    EXPECT_EQ(store().get("who"), "first");
    EXPECT_EQ(store().filePath(), file());
}

// The head of a file as the store writes it, and whole entries.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n";
std::string entry(const std::string& k, const std::string& v) { return "<e><k>" + k + "</k><v>" + v + "</v></e>\n"; }

TEST_F(SettingsStoreTest, ADamagedFileKeepsEveryEntryReadBeforeTheDamageAndACopyAside) {
    using Entries = std::map<std::string, std::string>;
    // The bytes are written as the whole settings file; recovered lists exactly the entries the
    // store must still hold after reading them.
    struct Case {
        const char* what;
        std::string bytes;
        Entries recovered;
    };
    const std::string two = kHead + entry("a", "1") + entry("b", "22");
    // An entry counts only once its end tag has been read, so one cut right after a complete
    // value, at 22</v>, is dropped. An entry that is whole but does not decode, or has no value,
    // is skipped and reading goes on: the encoded key after the two bad ones is still recovered.
    const Case cases[] = {
        {"empty file", "", {}},
        {"random bytes", std::string("\x00\x13\xff\xfe garbage \x7f", 14), {}},
        {"cut inside an entry", kHead + entry("a", "1") + "<e><k>b</k><v", {{"a", "1"}}},
        {"cut inside a value", kHead + entry("a", "1") + "<e><k>b</k><v>2", {{"a", "1"}}},
        {"cut before the value's end tag", kHead + entry("a", "1") + "<e><k>b</k><v>22</v>", {{"a", "1"}}},
        {"cut before the closing tag", two, {{"a", "1"}, {"b", "22"}}},
        {"end overwritten with zeros", two + std::string(64, '\0'), {{"a", "1"}, {"b", "22"}}},
        {"end overwritten with garbage", two + "<e><k>c</k><v>3\x01\xff<</v", {{"a", "1"}, {"b", "22"}}},
        {"an entry that does not decode",
         kHead + entry("good", "1") + "<e><k>bad</k><v b64=\"1\">not base64!</v></e>\n<e><k>no value</k></e>\n" +
             "<e><k b64=\"1\">a2V5</k><v>2</v></e>\n</settings>\n",
         {{"good", "1"}, {"key", "2"}}},
        {"another document", "<?xml version=\"1.0\"?><plist><dict/></plist>", {}},
        {"text", "BD_LOCAL_ID_USUARIO=7\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        eng::FileUtils::instance().setWritablePath(dir.path());
        const std::string path = dir.file(SettingsStore::fileName);
        log_.clear();
        dir.write(SettingsStore::fileName, c.bytes);
        store().reload();

        Entries loaded;
        // Looks up the expected keys only; the size check below is what catches an entry that
        // should not have been recovered.
        for (const auto& kv : c.recovered) loaded[kv.first] = store().get(kv.first, "missing");
        EXPECT_EQ(loaded, c.recovered);
        EXPECT_EQ(store().size(), c.recovered.size());
        EXPECT_TRUE(logged("is damaged")) << (log_.empty() ? "" : log_.back());
        EXPECT_TRUE(logged("kept as " + path + ".damaged"));
        // The copy must hold the original bytes, not the repaired ones, so nothing that was
        // dropped is lost for good.
        EXPECT_EQ(ScratchDir::read(path + ".damaged"), c.bytes);

        // The file is sound again at once: a run that ends now finds what was recovered.
        log_.clear();
        // The first reload has to have written the recovered entries back as a sound file. If it
        // had not, this one would report damage again and put a second copy aside.
        store().reload();
        EXPECT_EQ(store().size(), c.recovered.size());
        EXPECT_TRUE(log_.empty()) << log_.front();
        EXPECT_FALSE(exists(path + ".damaged.2"));
        ASSERT_TRUE(store().set("after", "ok"));
        store().reload();
        EXPECT_EQ(store().get("after"), "ok");
    }
    eng::FileUtils::instance().setWritablePath(dir_.path());
}

TEST_F(SettingsStoreTest, EachDamagedFileIsKeptUnderANameOfItsOwn) {
    // The copy takes the first free name in the series .damaged, .damaged.2, .damaged.3, and a
    // folder occupies a name just as a file does. With a copy at .damaged and a folder at
    // .damaged.2, the new copy goes to .damaged.3.
    struct Case {
        const char* what;
        std::vector<std::string> folders;  // names already taken by folders
        std::vector<std::string> files;    // names already taken by earlier copies
        const char* keptAs;
    };
    const Case cases[] = {
        {"nothing kept yet", {}, {}, ".damaged"},
        {"an earlier copy", {}, {".damaged"}, ".damaged.2"},
        {"two earlier copies", {}, {".damaged", ".damaged.2"}, ".damaged.3"},
        {"a folder of that name", {".damaged"}, {}, ".damaged.2"},
        {"a folder after a copy", {".damaged.2"}, {".damaged"}, ".damaged.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        eng::FileUtils::instance().setWritablePath(dir.path());
        const std::string path = dir.file(SettingsStore::fileName);
        for (const auto& f : c.folders) std::filesystem::create_directory(path + f);
        for (const auto& f : c.files) dir.write(SettingsStore::fileName + f, "earlier copy " + f);
        // Cut inside the second entry, which makes the file damaged but leaves one entry to
        // recover.
        const std::string damaged = kHead + entry("a", "1") + "<e><k";
        dir.write(SettingsStore::fileName, damaged);
        log_.clear();
        store().reload();

        EXPECT_EQ(store().get("a"), "1");
        EXPECT_EQ(ScratchDir::read(path + c.keptAs), damaged);
        EXPECT_TRUE(logged("kept as " + path + c.keptAs));
        // Each earlier copy carries its own name as content, so an overwritten or swapped copy
        // would show.
        for (const auto& f : c.files) EXPECT_EQ(ScratchDir::read(path + f), "earlier copy " + f) << f;
        for (const auto& f : c.folders) EXPECT_TRUE(std::filesystem::is_directory(path + f)) << f;
    }
    eng::FileUtils::instance().setWritablePath(dir_.path());
}

TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsNamedAndNeverRemoved) {
    std::filesystem::create_directory(file());
    dir_.write(std::string(SettingsStore::fileName) + "/inside", "someone's");
    store().reload();
    EXPECT_EQ(store().size(), 0u);
    EXPECT_TRUE(logged(file() + " is a folder, not a settings file")) << (log_.empty() ? "" : log_.back());
    // The message must give the real cause and not a failed allocation met while trying to read a
    // folder as a file.
    EXPECT_FALSE(logged("allocate"));

    // A false result means not saved, not refused: the value still changes in memory.
    EXPECT_FALSE(store().set("k", "v")) << "nothing can be saved";
    EXPECT_EQ(store().get("k"), "v") << "the run goes on with the value in memory";
    EXPECT_TRUE(logged("kept in memory only"));
    EXPECT_EQ(ScratchDir::read(file() + "/inside"), "someone's");
    // A folder is not treated as a damaged file, so it is not moved aside either.
    EXPECT_FALSE(exists(file() + ".damaged"));
}

// A settings file far larger than any the game writes is not parsed (that could take the
// process's memory): it is kept aside like a damaged one, and the store starts empty.
TEST_F(SettingsStoreTest, AFileFarLargerThanAnyTheGameWritesIsKeptAsideUnread) {
    const std::string huge = kHead + entry("a", "1") + entry("big", std::string(SettingsStore::kMaxFileBytes, 'x')) +
                             "</settings>\n";
    dir_.write(SettingsStore::fileName, huge);
    store().reload();
    EXPECT_EQ(store().size(), 0u);
    EXPECT_EQ(store().get("a", "missing"), "missing");
    EXPECT_TRUE(logged("is damaged")) << (log_.empty() ? "" : log_.back());
    EXPECT_TRUE(logged("kept as " + file() + ".damaged"));
    EXPECT_TRUE(ScratchDir::read(file() + ".damaged") == huge) << "the copy aside is the whole file";
    // The store's own file is sound and small again.
    ASSERT_TRUE(store().set("after", "ok"));
    store().reload();
    EXPECT_EQ(store().size(), 1u);
    EXPECT_LT(ScratchDir::read(file()).size(), 1024u);
}

// The reader's key check: a file none of whose keys its reader can read was written under
// another key, and is kept aside once; a file with any readable key is the store.
TEST_F(SettingsStoreTest, AFileWrittenUnderAnotherKeyIsKeptAsideOnceAndTheStoreStartsEmpty) {
    const std::string twoKeys = kHead + entry("mine-a", "1") + entry("mine-b", "2") + "</settings>\n";
    const struct {
        const char* what;
        SettingsStore::KeyCheck check;
        bool aside;
    } cases[] = {
        {"no key reads", [](const std::string& k) { return k == "new"; }, true},
        {"one key reads", [](const std::string& k) { return k == "new" || k == "mine-b"; }, false},
        {"no check", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        eng::FileUtils::instance().setWritablePath(dir.path());
        const std::string path = dir.file(SettingsStore::fileName);
        dir.write(SettingsStore::fileName, twoKeys);
        log_.clear();
        store().setKeyCheck(c.check);
        store().reload();
        EXPECT_EQ(store().size(), c.aside ? 0u : 2u);
        EXPECT_EQ(logged("written under another key"), c.aside);
        EXPECT_EQ(exists(path + ".damaged"), c.aside);
        if (c.aside) {
            EXPECT_EQ(ScratchDir::read(path + ".damaged"), twoKeys);
        }
        // New entries are not written beside the unreadable ones, and the next load is quiet.
        ASSERT_TRUE(store().set("new", "3"));
        log_.clear();
        store().reload();
        EXPECT_EQ(store().size(), c.aside ? 1u : 3u);
        EXPECT_FALSE(logged("another key"));
        EXPECT_FALSE(exists(path + ".damaged.2"));
    }
    store().setKeyCheck(nullptr);
    eng::FileUtils::instance().setWritablePath(dir_.path());
}

TEST_F(SettingsStoreTest, WritingTheStoredValueAgainLeavesTheFileAlone) {
    ASSERT_TRUE(store().set("k", "v"));
    ASSERT_TRUE(store().set("empty", ""));
    // Any write from now on fails: a folder stands where the new file must go.
    std::filesystem::create_directory(file() + ".new");
    log_.clear();
    // Success here, while any write would fail, proves that an unchanged value is not written at
    // all.
    EXPECT_TRUE(store().set("k", "v"));
    EXPECT_TRUE(store().set("empty", ""));
    EXPECT_TRUE(log_.empty()) << "no write was tried: " << log_.front();

    // After the first failure memory holds "w" but the file still has "v". A store that compared
    // with memory alone would report success the second time, although the change had never been
    // saved.
    EXPECT_FALSE(store().set("k", "w"));
    EXPECT_FALSE(store().set("k", "w")) << "a change that has not reached the file is written again";
    std::filesystem::remove(file() + ".new");
    // With the folder out of the way the same call now writes, and the reload below confirms that
    // the value reached the file.
    EXPECT_TRUE(store().set("k", "w"));
    store().reload();
    EXPECT_EQ(store().get("k"), "w");
}

TEST_F(SettingsStoreTest, ALeftoverNewFileIsIgnoredAndDeleted) {
    ASSERT_TRUE(store().set("k", "committed"));
    // What a write killed before its rename leaves: a complete-looking or a torn .new.
    for (const std::string& leftover :
         {std::string("<?xml version=\"1.0\"?>\n<settings version=\"1\">\n<e><k>k</k><v>uncommitted</v></e>\n"
                      "</settings>\n"),
          std::string("<?xml version=\"1.0\"?>\n<settings version=\"1\">\n<e><k>k</k><v>unco")}) {
        // Even a complete .new file does not count, because only the rename commits a write. It
        // must be deleted too, or it would stay in the folder.
        dir_.write(std::string(SettingsStore::fileName) + ".new", leftover);
        store().reload();
        EXPECT_EQ(store().get("k"), "committed");
        EXPECT_FALSE(exists(file() + ".new"));
    }
    // Also when the killed write was the very first one: the store is empty.
    store().clearAndDeleteFile();
    dir_.write(std::string(SettingsStore::fileName) + ".new", "<settings><e><k>k</k><v>x</v></e></settings>");
    store().reload();
    EXPECT_EQ(store().size(), 0u);
    EXPECT_FALSE(exists(file() + ".new"));
}

TEST_F(SettingsStoreTest, AFailedWriteIsReportedKeepsTheValueInMemoryAndLeavesTheOldFile) {
    ASSERT_TRUE(store().set("k", "old"));
    // The exact bytes are kept, so that even a partial write to the old file would be noticed.
    const std::string before = ScratchDir::read(file());
    // A folder where the new file must go makes the write fail (whoever runs the test).
    std::filesystem::create_directory(file() + ".new");
    EXPECT_FALSE(store().set("k", "new"));
    EXPECT_EQ(store().get("k"), "new");
    EXPECT_EQ(ScratchDir::read(file()), before);
    EXPECT_TRUE(logged("kept in memory only"));
    std::filesystem::remove(file() + ".new");
}

// --- killed mid-write ---

constexpr int kKeys = 6;
// Six such values make about 288 KiB of raw data in each write, which keeps a write going long
// enough for a kill to land inside it.
constexpr std::size_t kValueBytes = 48 * 1024;

// Every value the writer ever stores: its round and key are in its first bytes and its
// whole body follows from them, so a torn or mixed value cannot pass for a real one.
std::string valueFor(int round, int key) {
    // The text up to the last blank is what roundOf() parses, so the two formats must stay in
    // step.
    std::string head = "round " + std::to_string(round) + " key " + std::to_string(key) + " ";
    std::string v = head;
    v.reserve(kValueBytes);
    std::uint32_t x = static_cast<std::uint32_t>(round * 7919 + key * 104729 + 1);
    while (v.size() < kValueBytes) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same in
        // writer and reader. The top byte is used because the low bits of such a generator repeat
        // after very short periods.
        x = x * 1664525u + 1013904223u;
        v += static_cast<char>(x >> 24);  // every byte value, so base64 parts get torn too
    }
    return v;
}

// Parses "round R key K " back out of a value; -1 when it is not one the writer made.
int roundOf(const std::string& v, int key) {
    // Reading the head only says which value it claims to be. The value is then built again and
    // compared whole, so a correct head over a torn body, or a value under the wrong key, still
    // gives -1.
    int r = -1, k = -1;
    if (std::sscanf(v.c_str(), "round %d key %d ", &r, &k) != 2 || k != key) return -1;
    return valueFor(r, key) == v ? r : -1;
}

// The writer, in a child process: round after round, every key in order. Tells the
// parent through the pipe once the first write has returned.
[[noreturn]] void writer(int readyFd) {
    SettingsStore& s = SettingsStore::instance();
    s.reload();
    for (int round = 0;; ++round) {
        for (int k = 0; k < kKeys; ++k) {
            // Each call saves the store before it returns, so the file moves on by one key at a
            // time; the consistency check in the test rests on that.
            s.set("key " + std::to_string(k), valueFor(round, k));
            if (round == 0 && k == 0) {
                char c = 1;
                // Ends the child without the exit handlers and buffered output it inherited from
                // the test process.
                if (::write(readyFd, &c, 1) != 1) ::_exit(2);
            }
        }
    }
}

// Never leaves a writer behind, whichever assertion ends the test early.
struct ChildGuard {
    // -1 means there is no child to end. The check for a positive number matters, since kill()
    // with -1 would signal every process this one is allowed to reach.
    pid_t pid = -1;
    ~ChildGuard() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST_F(SettingsStoreTest, AKillAtAnyMomentOfAWriteLeavesACompleteEarlierOrLaterStore) {
    // The fixed seed gives the same ten delays in each run, although where a kill lands still
    // depends on the machine.
    std::mt19937 rng(20240531u);
    std::uniform_int_distribution<int> delayUs(0, 12000);
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Output still in the buffers at the fork would be copied into the child and could appear
        // twice.
        std::fflush(nullptr);
        ChildGuard child;
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Only the parent arms the guard; the child's copy keeps -1.
        if (pid > 0) child.pid = pid;
        if (pid == 0) {
            ::close(fds[0]);
            eng::Log::setSink([](const std::string&) {});
            writer(fds[1]);
        }
        ::close(fds[1]);
        char c = 0;
        // Waits until the first write has returned. The parent has closed its own writing end, so
        // if the child dies early the read returns 0 instead of blocking forever.
        ASSERT_EQ(::read(fds[0], &c, 1), 1) << "the writer died before its first write";
        ::close(fds[0]);
        // A real, short, varied moment: where it lands inside a write is what the test samples.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The child has been collected and its number may be given to another process, so the
        // guard must not signal it any more.
        child.pid = -1;
        // Confirms that the kill ended the writer, not its own early exit.
        ASSERT_TRUE(WIFSIGNALED(status));

        store().reload();
        // The writer goes key 0..n-1 in each round, so any state a whole write leaves is:
        // keys before some j at round r, keys from j on at round r - 1 (or not yet written).
        std::vector<int> rounds;
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "key " + std::to_string(k);
            if (!store().has(key)) {
                // -1 stands for the round before round 0, so the check against top - 1 also covers
                // keys not yet written during the first round.
                rounds.push_back(-1);
                continue;
            }
            int r = roundOf(store().get(key), k);
            ASSERT_GE(r, 0) << key << " holds a value the writer never wrote whole";
            rounds.push_back(r);
        }
        ASSERT_GE(rounds[0], 0) << "the first write had returned, so key 0 must be there";
        // Key 0 is written first in a round, so it has the newest one. With rounds 3 3 2 2 2 2,
        // top is 3 and j becomes 2, and every key from there on must be at 2; a 3 further back or
        // a 1 would mean a mix of several writes.
        int top = rounds[0];
        std::size_t j = 0;
        while (j < rounds.size() && rounds[j] == top) ++j;
        for (std::size_t k = j; k < rounds.size(); ++k)
            EXPECT_EQ(rounds[k], top - 1) << "key " << k << ": not one consistent snapshot";
        // During round 0 only the first j keys exist, for example 2 with rounds 0 0 -1 -1 -1 -1.
        // In later rounds all six are there.
        EXPECT_EQ(store().size(), top == 0 ? j : static_cast<std::size_t>(kKeys));
        // Each child starts over from round 0 on an empty store.
        store().clearAndDeleteFile();
    }
    // Whatever a killed write left behind has been cleared away by the reload that followed it.
    EXPECT_FALSE(exists(file() + ".new"));
}

}  // namespace
