#pragma once
// The question bank of one language, read from a data file of the server: one question a
// line, three fields separated by tabs,
//
//   question <TAB> answer <TAB> answer as first shown
//
// with blank lines and lines starting with "#" left out. The game's board gives each
// byte of the answer a box of its own and types with a keyboard of the letters a to z and
// the digits, so an answer is 1 to 20 bytes of lower-case printable ASCII, starting and
// ending with a letter or digit; as first shown it has "_" for every letter or digit (the
// player types those) and every other character (spaces, hyphens, apostrophes, full
// stops) in place. A file whose line breaks any of this is refused whole, naming the line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

struct Question {
    std::string text;    // "pregunta"
    std::string answer;  // "respuesta"
    std::string shown;   // "respuestaMedia"
};

class QuestionBank {
public:
    // Bytes of an answer: one box each on the board.
    static constexpr std::size_t MAX_ANSWER = 20;
    static constexpr std::size_t MAX_QUESTION = 300;

    // Reads a bank file; false with the reason (file and line) when it is not usable.
    static bool load(const std::string& path, QuestionBank& out, std::string& error);
    // The same from text (`origin` names it in the error).
    static bool parse(std::string_view text, const std::string& origin, QuestionBank& out, std::string& error);

    // The answer as first shown: "_" for each character the player types.
    static std::string shownFor(std::string_view answer);
    // Whether an answer fits the board and its keyboard; false with the reason.
    static bool validAnswer(std::string_view answer, std::string& why);

    std::size_t size() const { return questions_.size(); }
    const Question& at(std::size_t i) const { return questions_[i]; }

    // Batch `batch` (0 the first) of `count` questions of the match whose seed is
    // `seed`: every match goes through the whole bank in an order of its own, batch after
    // batch, and starts the bank again only once it has used it all. The same seed and
    // batch always give the same questions.
    std::vector<const Question*> batch(std::uint64_t seed, std::int64_t batch, std::size_t count) const;

private:
    std::vector<Question> questions_;
};

}  // namespace gameserver
