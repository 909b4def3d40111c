#pragma once
// Small ciphers and encodings the engine offers the game: XXTEA (the corrected block
// TEA of Wheeler and Needham) over a byte text with its length appended, and standard
// base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// A 128-bit XXTEA key: four 32-bit words.
using XxteaKey = std::array<std::uint32_t, 4>;

struct Xxtea {
    static constexpr std::uint32_t delta = 0x9E3779B9u;

    // The key made of the first 16 bytes of `text`, read as four little-endian words;
    // a shorter text is padded with zero bytes.
    static XxteaKey keyFromText(const std::string& text);

    // Enciphers / deciphers `words` in place (6 + 52 / N rounds). Blocks of fewer than
    // two words are left as they are.
    static void encipherWords(std::vector<std::uint32_t>& words, const XxteaKey& key);
    static void decipherWords(std::vector<std::uint32_t>& words, const XxteaKey& key);

    // The n bytes of `plain` packed little-endian into ceil(n / 4) words (the last one
    // padded with zero bytes), one more word holding n appended, enciphered, and written
    // back as 4N little-endian bytes (N >= 2). The empty text stays empty.
    static std::string encipher(const std::string& plain, const XxteaKey& key);

    // The inverse; the empty text gives the empty text. False (and `plain` left empty)
    // when the bytes cannot be a text enciphered that way: not a whole number of words,
    // fewer than two words, or a length word m outside 4N - 7 <= m <= 4N - 4.
    static bool decipher(const std::string& cipher, const XxteaKey& key, std::string& plain);
};

struct Base64 {
    static std::string encode(const std::string& bytes);
    // Strict: the length is a multiple of 4, only alphabet characters, at most two "="
    // and only at the end, and the unused bits of the last group are zero. False (and
    // `bytes` left empty) otherwise.
    static bool decode(const std::string& text, std::string& bytes);
    // Length of the encoding of n bytes.
    static std::size_t encodedLength(std::size_t n) { return (n + 2) / 3 * 4; }
};

}  // namespace eng
