/*
 * Enciphers byte strings with XXTEA and converts bytes to and from Base64 text. encipher packs
 * bytes into 32-bit words, appends the byte length as a last word and mixes them all in place.
 * decipher undoes the mixing and uses that length to check the result and cut off the padding. The
 * Base64 half is independent of the cipher and works on any bytes.
 */
#include "eng/crypto.h"

namespace eng {

namespace {

// Mixes a word's two neighbours, y after and z before, with the running sum and one key word. The
// key word depends on position and round through (p & 3) ^ e. Both directions must pass the same
// values for a word, or it cannot be restored.
std::uint32_t mx(std::uint32_t y, std::uint32_t z, std::uint32_t sum, unsigned p, unsigned e,
                 const XxteaKey& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

std::uint32_t readWord(const std::string& bytes, std::size_t at) {
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Bytes past the end count as zero, so a short tail is padded: "abc" becomes 0x00636261.
        // The cast through unsigned char stops bytes above 0x7F from spreading their sign into the
        // higher bits.
        if (at + i < bytes.size()) {
            w |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        }
    }
    return w;
}

void appendWord(std::string& bytes, std::uint32_t w) {
    // Lowest byte first, matching readWord whatever the host's byte order.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((w >> (8 * i)) & 0xFFu));
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

XxteaKey Xxtea::keyFromText(const std::string& text) {
    // Only the first 16 bytes matter, and a shorter text is filled up with zero bytes.
    const std::string head = text.substr(0, 16);
    return {readWord(head, 0), readWord(head, 4), readWord(head, 8), readWord(head, 12)};
}

void Xxtea::encipherWords(std::vector<std::uint32_t>& v, const XxteaKey& key) {
    const std::size_t n = v.size();
    // Mixing needs a neighbour, so fewer than two words are left unchanged.
    if (n < 2) return;
    // Short blocks get more rounds: 2 words take 32, 10 take 11, and more than 52 take 6.
    unsigned rounds = 6 + static_cast<unsigned>(52 / n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    std::uint32_t y = 0;
    do {
        sum += delta;
        const unsigned e = (sum >> 2) & 3;
        std::size_t p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            // z keeps the word's new value, which the next step uses as its previous neighbour.
            z = v[p] += mx(y, z, sum, static_cast<unsigned>(p), e, key);
        }
        // The block is a ring: the last word's next neighbour is the first, already changed in
        // this round.
        y = v[0];
        z = v[n - 1] += mx(y, z, sum, static_cast<unsigned>(p), e, key);
    } while (--rounds);
}

void Xxtea::decipherWords(std::vector<std::uint32_t>& v, const XxteaKey& key) {
    const std::size_t n = v.size();
    if (n < 2) return;
    unsigned rounds = 6 + static_cast<unsigned>(52 / n);
    // Starts from the sum the last enciphering round used, with the same 32-bit wrap-around, and
    // counts down from there.
    std::uint32_t sum = rounds * delta;
    std::uint32_t y = v[0];
    std::uint32_t z = 0;
    do {
        const unsigned e = (sum >> 2) & 3;
        std::size_t p = n - 1;
        // Words are undone from last to first, so that each one meets the neighbour values it was
        // mixed with.
        for (; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(y, z, sum, static_cast<unsigned>(p), e, key);
        }
        z = v[n - 1];
        y = v[0] -= mx(y, z, sum, static_cast<unsigned>(p), e, key);
        sum -= delta;
    } while (--rounds);
}

std::string Xxtea::encipher(const std::string& plain, const XxteaKey& key) {
    if (plain.empty()) return std::string();
    std::vector<std::uint32_t> words;
    words.reserve(plain.size() / 4 + 2);
    for (std::size_t at = 0; at < plain.size(); at += 4) words.push_back(readWord(plain, at));
    // The length word lets decipher drop the padding, and gives even a one-byte text the two words
    // that mixing needs. Five bytes become two data words plus this one, 12 bytes in all.
    words.push_back(static_cast<std::uint32_t>(plain.size()));
    encipherWords(words, key);
    std::string out;
    out.reserve(words.size() * 4);
    for (std::uint32_t w : words) appendWord(out, w);
    return out;
}

bool Xxtea::decipher(const std::string& cipher, const XxteaKey& key, std::string& plain) {
    plain.clear();
    if (cipher.empty()) return true;
    if (cipher.size() % 4 != 0 || cipher.size() < 8) return false;
    std::vector<std::uint32_t> words;
    words.reserve(cipher.size() / 4);
    for (std::size_t at = 0; at < cipher.size(); at += 4) words.push_back(readWord(cipher, at));
    decipherWords(words, key);
    // 64-bit sums keep m + 7 from wrapping when a wrong key yields a huge length.
    const std::uint64_t n4 = 4u * static_cast<std::uint64_t>(words.size());
    const std::uint64_t m = words.back();
    // The length must fill all data words but for at most 3 padding bytes: with 12 bytes of cipher
    // it has to be 5 to 8.
    if (m + 7 < n4 || m + 4 > n4) return false;
    plain.reserve(static_cast<std::size_t>(m));
    for (std::size_t i = 0; i < m; ++i) {
        plain.push_back(static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFFu));
    }
    return true;
}

std::string Base64::encode(const std::string& bytes) {
    std::string out;
    out.reserve(encodedLength(bytes.size()));
    std::size_t i = 0;
    const auto at = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    // Three bytes make 24 bits, read out as four 6-bit letters: "Man" becomes "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t g = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out.push_back(kAlphabet[(g >> 18) & 63]);
        out.push_back(kAlphabet[(g >> 12) & 63]);
        out.push_back(kAlphabet[(g >> 6) & 63]);
        out.push_back(kAlphabet[g & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left over fills two letters, the second padded with zero bits: "M" becomes "TQ==".
    if (rest == 1) {
        const std::uint32_t g = at(i) << 16;
        out.push_back(kAlphabet[(g >> 18) & 63]);
        out.push_back(kAlphabet[(g >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t g = (at(i) << 16) | (at(i + 1) << 8);
        out.push_back(kAlphabet[(g >> 18) & 63]);
        out.push_back(kAlphabet[(g >> 12) & 63]);
        out.push_back(kAlphabet[(g >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

bool Base64::decode(const std::string& text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    // Collected apart from bytes, so a failure halfway leaves the caller's string empty rather
    // than partly filled.
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        if (last) {
            // Padding counts only at the end of the last group. Anywhere else '=' reaches
            // sextet(), which returns -1, and the text is refused.
            if (text[i + 3] == '=') pad = (text[i + 2] == '=') ? 2 : 1;
        }
        std::uint32_t g = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int s = 0;
            if (k < 4 - static_cast<std::size_t>(pad)) {
                s = sextet(text[i + k]);
                if (s < 0) return false;
            }
            g = (g << 6) | static_cast<std::uint32_t>(s);
        }
        // Bits of the last group that no byte uses must be zero.
        if (pad == 1 && (g & 0xFFu) != 0) return false;
        // With two pads only the top 8 bits are used, so "TQ==" decodes to "M" while "TR==" is
        // refused for its stray bit.
        if (pad == 2 && (g & 0xFFFFu) != 0) return false;
        out.push_back(static_cast<char>((g >> 16) & 0xFFu));
        if (pad < 2) out.push_back(static_cast<char>((g >> 8) & 0xFFu));
        if (pad < 1) out.push_back(static_cast<char>(g & 0xFFu));
    }
    bytes = std::move(out);
    return true;
}

}  // namespace eng
