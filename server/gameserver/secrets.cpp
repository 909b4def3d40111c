#include "gameserver/secrets.h"

#include <sodium.h>

#include <condition_variable>
#include <mutex>

#include "gameserver/limits.h"

namespace gameserver::secrets {

namespace {

// A turn at hashing, held for the length of one hash.
class HashTurn {
public:
    HashTurn() {
        std::unique_lock<std::mutex> lock(mutex());
        freed().wait(lock, [] { return running() < limits::MAX_PARALLEL_HASHES; });
        ++running();
        ++done();
    }
    ~HashTurn() {
        {
            std::lock_guard<std::mutex> lock(mutex());
            --running();
        }
        freed().notify_one();
    }
    HashTurn(const HashTurn&) = delete;
    HashTurn& operator=(const HashTurn&) = delete;

    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& freed() {
        static std::condition_variable c;
        return c;
    }
    static int& running() {
        static int n = 0;
        return n;
    }
    static std::uint64_t& done() {
        static std::uint64_t n = 0;
        return n;
    }
};

std::string hex(const unsigned char* bytes, std::size_t n) {
    // sodium_bin2hex also writes a closing NUL: 32 bytes need 65 chars, and pop_back leaves 64.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}
}  // namespace

// sodium_init answers 1 when already started, so repeated calls succeed too.
bool init() { return sodium_init() >= 0; }

std::string hashPassword(std::string_view password, HashCost cost) {
    const unsigned long long ops =
        cost == HashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    const std::size_t mem =
        cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    char out[crypto_pwhash_STRBYTES];
    HashTurn turn;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return "";
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    HashTurn turn;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& standInHash(HashCost cost) {
    if (cost == HashCost::Interactive) {
        static const std::string interactive = hashPassword(newToken(), HashCost::Interactive);
        return interactive;
    }
    static const std::string minimum = hashPassword(newToken(), HashCost::Minimum);
    return minimum;
}

std::uint64_t hashesRun() {
    std::lock_guard<std::mutex> lock(HashTurn::mutex());
    return HashTurn::done();
}

std::string newToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string tokenDigest(std::string_view token) {
    unsigned char digest[crypto_generichash_BYTES];
    // Without a key or salt the same token always gives the same digest, as finding its session
    // requires.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(digest, sizeof digest);
}

std::string temporaryPassword() {
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    std::string out;
    // The -1 leaves out the literal's NUL, so the index runs from 0 to 30.
    for (int i = 0; i < 10; ++i) out += alphabet[randombytes_uniform(sizeof alphabet - 1)];
    return out;
}

std::uint64_t randomU64() {
    std::uint64_t v;
    randombytes_buf(&v, sizeof v);
    return v;
}

std::uint32_t uniform(std::uint32_t upper) { return randombytes_uniform(upper); }

}  // namespace gameserver::secrets
