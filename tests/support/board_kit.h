#pragma once
// The answer board as a player sees and plays it: keys tapped by their letter, the boxes,
// the question, the clock, the life marks, the keyboard and the message over it.
//
//   tapKeys("paris");                         // one tap a key, through the touch system
//   EXPECT_EQ(boxes(), "PARIS.....|..........");
//   EXPECT_EQ(clock(), "30.00");
//   EXPECT_EQ(lives(), (BoardView::Vidas{3, 2}));
//   tapPass();
//
// The boxes read as one text: each visible box its label ("_" a letter still to type,
// "[]" a box that shows nothing), "." a hidden box, "|" between the two rows of ten.
// A page object over any engine-level fixture, taken by reference (see PopupKit for how a
// fixture takes kits); the board is the PantallaTableroBase on show.
#include <string>
#include <utility>

#include "eng/engine.h"
#include "support/engine_test.h"

class PantallaTableroBase;

class BoardKit {
public:
    template <class Fixture>
    explicit BoardKit(Fixture& test) : test_(test) {}

    // The board on show, or nullptr.
    PantallaTableroBase* board() const;

    // --- playing ---
    // Taps the key of a lower-case letter or a digit; fails the test when the key is not
    // on the board.
    void tapKey(char c);
    void tapKeys(const std::string& letras);
    void tapDelete();
    void tapPass();
    void tapSound();

    // --- looking ---
    std::string boxes() const;
    // The tint of box i (0 to 19).
    eng::Color3B boxColor(int i) const;
    std::string question() const;
    // The clock's label, and whether it pulses (its label runs an action).
    std::string clock() const;
    bool clockPulsing() const;
    bool timeBarShown() const;
    // The life marks still lit and not faded: {the player's, the opponent's}.
    using Vidas = std::pair<int, int>;
    Vidas lives() const;
    // The lost-life marks shown.
    Vidas lostMarks() const;
    bool keyboardShown() const;
    // The image standing over the keyboard, or "" when none.
    std::string keyboardMessage() const;
    // "green" or "white": the colour of the own name tag and of the opponent's name.
    std::string ownTagColour() const;
    std::string opponentTagColour() const;
    std::string soundToggle() const;

private:
    eng::Node* key(char c) const;
    EngineTest& test_;
};
