#pragma once
// Passwords and session tokens, through libsodium. A password is kept only as a salted
// Argon2id hash (crypto_pwhash_str), a session token only as its BLAKE2b digest; neither
// is ever written to the log or the database in clear.
#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver::secrets {

// Must succeed once before anything below is used; answers false when libsodium cannot
// start (no entropy source).
bool init();

// How much work a password hash costs. Interactive is libsodium's setting for on-line
// log-ins; Minimum exists for tests and benchmarks that make thousands of accounts. A
// stored hash names its own cost, so either verifies under both settings.
enum class HashCost { Interactive, Minimum };

// Hashes run at most limits::MAX_PARALLEL_HASHES at a time, the others wait their turn:
// each takes 64 MiB at the interactive cost.
// A new salted hash ("$argon2id$..."); empty when the machine ran out of memory.
std::string hashPassword(std::string_view password, HashCost cost);
// Whether `password` is the one `hash` was made from. A damaged hash never verifies.
bool verifyPassword(const std::string& hash, std::string_view password);
// A hash of a random password at that cost, made once: checking a password against it
// costs what checking a real one does, for a name without an account or a password.
const std::string& standInHash(HashCost cost);
// Hashes made or checked so far by this process.
std::uint64_t hashesRun();

// A new session token: 64 hex digits of 32 random bytes.
std::string newToken();
// What the database keeps of a token: the hex of its 32-byte BLAKE2b digest.
std::string tokenDigest(std::string_view token);

// A fresh password for an account whose player asked for one: 10 letters and digits
// without the ones that read alike.
std::string temporaryPassword();

std::uint64_t randomU64();
// Uniform in [0, upper).
std::uint32_t uniform(std::uint32_t upper);

}  // namespace gameserver::secrets
