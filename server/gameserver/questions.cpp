/*
 * Turns a tab-separated question file into a bank in memory and deals it out in repeatable
 * batches. load() hands the file's text to parse(), which checks line by line and stops at the
 * first bad one. batch() keeps no progress: it works out the order anew from the seed on every
 * call, so a caller needs to store only the seed. The pointers it returns lead into the bank,
 * which must outlive them unchanged.
 */
#include "gameserver/questions.h"

#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace gameserver {

namespace {

bool typed(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Valid UTF-8 without control characters.
bool cleanText(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f) return false;
        // The lead byte gives the length of the character, and 0 marks a byte that cannot start
        // one. For "ñ" (0xC3 0xB1), 0xC3 >> 5 is 6, so n is 2 and 0xB1 must be a continuation
        // byte.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        // There is one field more than there are tabs, empty ones included, so a line ending in a
        // tab yields an empty last field. The views point into the caller's line.
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return out;
}

}  // namespace

std::string QuestionBank::shownFor(std::string_view answer) {
    std::string shown(answer);
    for (char& c : shown)
        if (typed(c)) c = '_';
    return shown;
}

bool QuestionBank::validAnswer(std::string_view answer, std::string& why) {
    // The empty case must be refused first, since front() and back() below need at least one byte.
    if (answer.empty() || answer.size() > MAX_ANSWER) {
        why = "the answer must have 1 to " + std::to_string(MAX_ANSWER) + " bytes";
        return false;
    }
    for (char c : answer) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) {
            why = "the answer may hold printable ASCII only (one box per byte)";
            return false;
        }
        if (c >= 'A' && c <= 'Z') {
            why = "the answer must be lower case (the keyboard types lower case)";
            return false;
        }
    }
    if (!typed(answer.front()) || !typed(answer.back())) {
        why = "the answer must start and end with a letter or a digit";
        return false;
    }
    return true;
}

bool QuestionBank::parse(std::string_view text, const std::string& origin, QuestionBank& out, std::string& error) {
    QuestionBank bank;
    std::set<std::string> seen;
    std::size_t lineNo = 0, start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The last line sets start past the end, which stops the loop. Text ending in a newline
        // yields one more, empty line, which is skipped.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = origin + ":" + std::to_string(lineNo) + ": ";
        std::vector<std::string_view> f = splitTabs(line);
        if (f.size() != 3) {
            error = where + "a question line has three fields separated by tabs";
            return false;
        }
        if (f[0].empty() || f[0].size() > MAX_QUESTION || !cleanText(f[0])) {
            error = where + "the question must be 1 to " + std::to_string(MAX_QUESTION) +
                    " bytes of UTF-8 text without control characters";
            return false;
        }
        std::string why;
        if (!validAnswer(f[1], why)) {
            error = where + why;
            return false;
        }
        // For the answer "st. john's" the third field must be "__. ____'_".
        if (f[2] != shownFor(f[1])) {
            error = where + "the answer as first shown must be \"" + shownFor(f[1]) + "\"";
            return false;
        }
        if (!seen.insert(std::string(f[0])).second) {
            error = where + "the question comes twice";
            return false;
        }
        bank.questions_.push_back(Question{std::string(f[0]), std::string(f[1]), std::string(f[2])});
    }
    if (bank.questions_.empty()) {
        error = origin + ": no questions";
        return false;
    }
    // Assigned only after the whole text has passed, so a refused file leaves the caller's bank as
    // it was.
    out = std::move(bank);
    return true;
}

bool QuestionBank::load(const std::string& path, QuestionBank& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream s;
    s << f.rdbuf();
    return parse(s.str(), path, out, error);
}

std::vector<const Question*> QuestionBank::batch(std::uint64_t seed, std::int64_t batchNo, std::size_t count) const {
    std::vector<const Question*> out;
    const std::size_t n = questions_.size();
    // With an empty bank, n - 1 would wrap around and % n would divide by zero.
    if (n == 0 || batchNo < 0) return out;
    // The match's own order of the bank: a Fisher-Yates shuffle of a generator seeded
    // with the match's seed, spelled out so that it is the same on every library.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::mt19937_64 gen(seed);
    for (std::size_t i = n - 1; i > 0; --i) {
        std::size_t j = static_cast<std::size_t>(gen() % (i + 1));
        std::swap(order[i], order[j]);
    }
    const std::uint64_t first = static_cast<std::uint64_t>(batchNo) * count;
    // The modulo carries a batch over the end of the bank: with 25 questions and a count of 10,
    // batch 2 takes places 20 to 24 and then 0 to 4. Changing the number or order of the questions
    // changes what an existing seed yields.
    for (std::size_t k = 0; k < count; ++k) out.push_back(&questions_[order[(first + k) % n]]);
    return out;
}

}  // namespace gameserver
