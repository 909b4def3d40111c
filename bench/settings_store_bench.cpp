// The settings store's write-through of one key, next to writing the same bytes to a
// file directly: with the same crash-safe steps, and as a plain fopen/fwrite/fclose.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/settings_store.h"
#include "support/scratch_dir.h"

namespace {

constexpr int kKeys = 30;

// A 44-character text in the base64 alphabet, different for every (key, version).
std::string base64Like(int key, int version) {
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    std::uint32_t x = static_cast<std::uint32_t>(key * 2654435761u + version * 40503u + 1);
    for (int i = 0; i < 43; ++i) {
        x = x * 1664525u + 1013904223u;
        s += alphabet[x >> 26];
    }
    return s + "=";
}

// A store of 30 keys in a fresh folder; the folder goes with it.
struct StoreOf30 {
    ScratchDir dir;
    StoreOf30() {
        eng::Log::setSink([](const std::string&) {});
        eng::FileUtils::instance().setWritablePath(dir.path());
        eng::SettingsStore::instance().reload();
        for (int k = 0; k < kKeys; ++k)
            eng::SettingsStore::instance().set(base64Like(k, -1), base64Like(k, 0));
    }
    ~StoreOf30() {
        eng::SettingsStore::instance().clearAndDeleteFile();
        eng::Log::setSink(nullptr);
    }
    std::string fileBytes() const { return ScratchDir::read(dir.file(eng::SettingsStore::fileName)); }
};

void BM_SettingsStoreWriteThroughOneKey(benchmark::State& state) {
    StoreOf30 s;
    eng::SettingsStore& store = eng::SettingsStore::instance();
    const std::string key = base64Like(7, -1);
    const std::string values[2] = {base64Like(7, 1), base64Like(7, 2)};
    int i = 0;
    for (auto _ : state) {
        bool ok = store.set(key, values[i ^= 1]);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(s.fileBytes().size()));
}
BENCHMARK(BM_SettingsStoreWriteThroughOneKey)->UseRealTime();

// The same bytes, the same steps: <file>.new, write, fsync, close, rename, fsync the folder.
void BM_DirectCrashSafeWriteOfTheSameBytes(benchmark::State& state) {
    StoreOf30 s;
    const std::string bytes = s.fileBytes();
    const std::string path = s.dir.file("direct.xml");
    const std::string tmp = path + ".new";
    for (auto _ : state) {
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        ok = ::rename(tmp.c_str(), path.c_str()) == 0 && ok;
        int dfd = ::open(s.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = ::fsync(dfd) == 0 && ok;
        ::close(dfd);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DirectCrashSafeWriteOfTheSameBytes)->UseRealTime();

// The same bytes written the plain way: no fsync, no rename (not crash-safe).
void BM_PlainFwriteOfTheSameBytes(benchmark::State& state) {
    StoreOf30 s;
    const std::string bytes = s.fileBytes();
    const std::string path = s.dir.file("plain.xml");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = f && std::fclose(f) == 0 && ok;
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainFwriteOfTheSameBytes)->UseRealTime();

}  // namespace
