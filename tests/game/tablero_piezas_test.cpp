// The answer board's pieces that need no screen: which questions can be played, what the
// twenty boxes show for an answer and its template, the keyboard's table, and the bot's
// choices from a scripted source of draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "match/Automata.h"
#include "match/Casillas.h"
#include "match/Teclado.h"
#include "model/Pregunta.h"

namespace {

// ---------------------------------------------------------------- playable questions

TEST(PreguntaJugable, OnlyAnAnswerTheKeyboardCanCompleteIsPlayed) {
    // One row of the table: the question text, the answer, its template with "_" where the player
    // types, and whether the question may be played. The label goes into the trace, so a failing
    // row names itself.
    struct Caso {
        const char* que;
        std::string pregunta, respuesta, media;
        bool jugable;
    };
    // Twenty bytes is the most the boxes hold. The refused row adds one byte to both strings, so
    // their lengths still match and only the size limit can turn it down.
    const std::string veinte(20, 'a'), veinteHuecos(20, '_');
    // A blank is only accepted over a byte the keyboard can type. "_aris" for "Paris" is refused
    // because there is no key for a capital, and "la_paz" because none types a space. Outside the
    // blanks the template must equal the answer byte for byte, so "x_r_s" fails at its first byte.
    const Caso casos[] = {
        {"blanks over letters", "Capital de Francia", "paris", "p_r_s", true},
        {"every letter blank", "p", "paris", "_____", true},
        {"digits and a space", "p", "año 1492", "año 14_2", true},
        {"a shown capital and a non-ASCII letter", "p", "Ñandu", "Ñand_", true},
        {"twenty bytes fill both rows", "p", veinte, veinteHuecos, true},
        {"an empty question text", "", "paris", "p_r_s", true},
        {"twenty-one bytes", "p", veinte + "a", veinteHuecos + "_", false},
        {"an empty answer", "p", "", "", false},
        {"an empty template", "p", "paris", "", false},
        {"a template of spaces", "p", "paris", "     ", false},
        {"a shorter template", "p", "paris", "p_r", false},
        {"a longer template", "p", "paris", "p_r_s_", false},
        {"nothing to type, equal", "p", "paris", "paris", false},
        {"nothing to type, different", "p", "paris", "pares", false},
        {"differs outside the blanks", "p", "paris", "x_r_s", false},
        {"a blank over a capital", "p", "Paris", "_aris", false},
        {"a blank over a space", "p", "la paz", "la_paz", false},
        {"a blank over a non-ASCII byte", "p", "\xc3\xb1u", "_\xb1u", false},
        {"a blank over punctuation", "p", "a-b", "a_b", false},
        {"an answer that is not UTF-8", "p", "pa\xffs", "p_\xffs", false},
        {"an answer with a control character", "p", "pa\tis", "p_\tis", false},
        {"a question text with a newline", "a\nb", "paris", "p_r_s", false},
        {"a question text of 1024 bytes", std::string(1024, 'q'), "paris", "p_r_s", true},
        {"a question text of 1025 bytes", std::string(1025, 'q'), "paris", "p_r_s", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Declared inside the loop so that each row starts with an empty reason; one left by an
        // earlier refusal would break the emptiness check below.
        std::string motivo;
        EXPECT_EQ(Pregunta::jugable(c.pregunta, c.respuesta, c.media, &motivo), c.jugable) << motivo;
        // The reason and the result must agree in both directions: a refusal fills the text, and
        // an accepted question leaves it empty.
        EXPECT_EQ(motivo.empty(), c.jugable) << "a question not played says why";
    }
}

// ---------------------------------------------------------------- the boxes

// A row of boxes as a text: the label of each visible box, "." for a hidden one, "|"
// between the two rows.
std::string fila(const Casillas::Relleno& r) {
    std::string s;
    for (int i = 0; i < Casillas::NUM_CASILLAS; ++i) {
        // The separator is written before the first box of the second row, so twenty boxes give
        // twenty labels with one "|" after the tenth.
        if (i == Casillas::POR_FILA) s += "|";
        const Casillas::Casilla& c = r.casillas[i];
        // A visible box with no label becomes "[]" to tell it apart from a hidden one. It appears
        // where a byte has a box but no character of its own: the two bytes of "ñ" give "ñ" and
        // then "[]".
        s += c.visible ? (c.texto.empty() ? std::string("[]") : c.texto) : ".";
    }
    return s;
}

TEST(CasillasRespuesta, EachByteOfTheAnswerHasItsBoxShownFromTheTemplate) {
    // The expected list holds byte positions in the answer, not character counts. For "ñu" with
    // the template "ñ_" the letter to type is at 2, since "ñ" takes bytes 0 and 1; a space also
    // keeps its position, so "l_ p_z" gives 1 and 4.
    struct Caso {
        const char* que;
        std::string respuesta, media;
        std::string cajas;  // see fila()
        std::vector<int> faltan;
    };
    const Caso casos[] = {
        {"letters shown in capitals, blanks to type", "paris", "p_r_s", "P_R_S.....|..........", {1, 3}},
        {"a space hides its box, the letters after it keep their places", "la paz", "l_ p_z",
         "L_.P_Z....|..........", {1, 4}},
        {"twenty bytes fill both rows", "abcdefghijklmnopqrst", "a_________k_________",
         "A_________|K_________", {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"digits stay digits", "1492", "1__2", "1__2......|..........", {1, 2}},
        {"a letter beyond ASCII is whole in its first box and shown as it is", "\xc3\xb1u", "\xc3\xb1_",
         "\xc3\xb1[]_.......|..........", {2}},
        {"a capital of the template stays", "Roma", "R__a", "R__A......|..........", {1, 2}},
        {"a broken byte shows nothing", "a\xc3z", "a\xc3_", "A[]_.......|..........", {2}},
        {"a template shorter than the answer leaves the rest hidden", "paris", "p_", "P_........|..........", {1}},
        {"past the twentieth byte there is no box", "abcdefghijklmnopqrstuv", "______________________",
         "__________|__________", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"the whole answer shown", "la paz", "la paz", "LA.PAZ....|..........", {}},
        {"no answer, no box", "", "", "..........|..........", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Filling must cope with pairs that the playable check refuses, such as a short template,
        // a broken byte or an answer over twenty bytes. "paris" with "p_" shows two boxes and
        // lists only position 1, and the 22-byte answer lists 0 to 19.
        const Casillas::Relleno r = Casillas::rellenar(c.respuesta, c.media);
        EXPECT_EQ(fila(r), c.cajas);
        EXPECT_EQ(r.faltan, c.faltan);
    }
}

TEST(CasillasRespuesta, CaseChangesTouchOnlyAsciiLetters) {
    for (int b = 0; b < 256; ++b) {
        // Where char is signed, values from 128 up become negative here. They fall outside both
        // letter ranges, so the bytes of a UTF-8 letter must come back unchanged.
        const char c = static_cast<char>(b);
        const bool minuscula = c >= 'a' && c <= 'z', mayuscula = c >= 'A' && c <= 'Z';
        // The two cases of an ASCII letter are 32 apart: 'a' is 97 and 'A' is 65. A byte that is
        // not a lower-case letter is expected back as it was, capitals included.
        EXPECT_EQ(Casillas::mayuscula(c), minuscula ? static_cast<char>(c - 32) : c) << b;
        EXPECT_EQ(Casillas::minuscula(c), mayuscula ? static_cast<char>(c + 32) : c) << b;
    }
}

// ---------------------------------------------------------------- the keyboard

TEST(TecladoTablero, ThirtyEightKeysEachTypingItsOwnCharacterAtItsPlace) {
    // A row of keys: its characters from left to right, the height they share and the x of the
    // first one.
    struct Fila {
        const char* letras;
        float y;
        float x0;
    };
    // Rows of the keyboard: 46 points between keys.
    const Fila filas[] = {{"1234567890", 321, 33}, {"qwertyuiop", 258, 33}, {"asdfghjkl", 195, 55}, {"zxcvbnm", 130, 65}};
    std::set<char> vistas;
    for (const Fila& f : filas) {
        for (int i = 0; f.letras[i]; ++i) {
            const char c = f.letras[i];
            SCOPED_TRACE(std::string(1, c));
            const Teclado::Tecla* t = Teclado::tecla(c);
            // A fatal check, because the lines after it read through the pointer.
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->tipo, Teclado::Tipo::LETRA);
            // The tenth key of the top row is expected at 33 + 46 * 9 = 447, and "m", the seventh
            // of its row, at 65 + 46 * 6 = 341. These are whole numbers that a float holds
            // exactly, so plain equality is enough.
            EXPECT_EQ(t->x, f.x0 + 46.0f * static_cast<float>(i));
            EXPECT_EQ(t->y, f.y);
            EXPECT_EQ(std::string(t->imagen), std::string("letra_teclado_") + c + ".png");
            vistas.insert(c);
        }
    }
    // The rows hold 10 + 10 + 9 + 7 characters, and a set drops repeats, so 36 also proves that no
    // character is listed twice. The delete and pass keys checked below bring the total to 38.
    EXPECT_EQ(vistas.size(), 36u);
    // A character without a key gives a null pointer, so a caller has to test the result before
    // using it.
    EXPECT_EQ(Teclado::tecla('A'), nullptr) << "the keys type lower case";
    EXPECT_EQ(Teclado::tecla('_'), nullptr);
    EXPECT_EQ(Teclado::borrar().tipo, Teclado::Tipo::BORRAR);
    EXPECT_EQ(std::string(Teclado::borrar().imagen), "letra_borrar.png");
    EXPECT_EQ(Teclado::borrar().x, 415);
    EXPECT_EQ(Teclado::borrar().y, 130);
    EXPECT_EQ(Teclado::pasar().tipo, Teclado::Tipo::PASAR);
    EXPECT_EQ(std::string(Teclado::pasar().imagen), "bt_rojo.png");
    EXPECT_EQ(Teclado::pasar().x, 240);
    EXPECT_EQ(Teclado::pasar().y, 60);
}

// ---------------------------------------------------------------- the bot's choices

// A source that gives the scripted draws in order and counts what was taken.
struct Guion {
    // Draws leave from the front. The source reads this queue at the moment of each draw, so a
    // test can load a new script between two calls on the same bot.
    std::deque<std::uint32_t> tiradas;
    int tomadas = 0;
    Automata automata() {
        // The source keeps a pointer to this object, so the script must outlive the bot and must
        // not be moved while it is in use. The tests declare the script first, which destroys it
        // last.
        return Automata([this] {
            // Counted before the queue is looked at, so a draw past the end of the script counts
            // too.
            ++tomadas;
            EXPECT_FALSE(tiradas.empty()) << "a draw more than the script holds";
            // The expectation above records a failure but does not stop the call, and taking the
            // front of an empty deque is undefined. The explicit type matches the other return, as
            // the lambda's deduced return type requires.
            if (tiradas.empty()) return std::uint32_t{0};
            const std::uint32_t r = tiradas.front();
            tiradas.pop_front();
            return r;
        });
    }
};

TEST(AutomataDecide, PassesALongAnswerOnlyAboveTheThresholdOfItsBatchCount) {
    // What a decision should hold. The delay is 0 when the bot types, and the typo is an index
    // among the letters to type, not a position in the answer.
    struct Caso {
        const char* que;
        int peticion;
        std::string respuesta;
        std::vector<std::uint32_t> tiradas;
        bool pasa;
        float retardo;
        unsigned fallo;
        int umbral;
    };
    const unsigned sin = Automata::SIN_FALLO;
    // The threshold falls by 15 a batch, from 90 to 30 at batch 4, and stays there; a draw equal
    // to it still types. For {291, 3}, 91 is above 90, so the bot passes after 3 + 2 = 5 s. For
    // {0, 1, 6} it types, 1 is odd, and 6 mod 4 puts the typo at index 2. A typo costs a third
    // draw; the other outcomes take two.
    const Caso casos[] = {
        // c = r1 mod 100 against the threshold; then the pass delay (r mod 6) + 2.
        {"batch 0: 90 types", 0, "madrid", {190, 4}, false, 0, sin, 90},
        {"batch 0: 91 passes", 0, "madrid", {291, 3}, true, 5, sin, 90},
        {"batch 0: 99 passes, 7 s at most", 0, "madrid", {99, 5}, true, 7, sin, 90},
        {"batch 1: 75 types", 1, "madrid", {75, 2}, false, 0, sin, 75},
        {"batch 1: 76 passes, 2 s at least", 1, "madrid", {76, 6}, true, 2, sin, 75},
        {"batch 2: 60 types", 2, "madrid", {60, 0}, false, 0, sin, 60},
        {"batch 2: 61 passes", 2, "madrid", {61, 0}, true, 2, sin, 60},
        {"batch 3: 45 types", 3, "madrid", {45, 0}, false, 0, sin, 45},
        {"batch 3: 46 passes", 3, "madrid", {46, 1}, true, 3, sin, 45},
        {"batch 4: 30 types", 4, "madrid", {30, 0}, false, 0, sin, 30},
        {"batch 4: 31 passes", 4, "madrid", {31, 0}, true, 2, sin, 30},
        {"batch 9: as batch 4", 9, "madrid", {31, 0}, true, 2, sin, 30},
        {"a negative count reads as a large one", -1, "madrid", {31, 0}, true, 2, sin, 30},
        {"five bytes are never passed", 4, "paris", {99, 0}, false, 0, sin, 30},
        {"spaces at the ends do not count", 4, "  paris  ", {99, 0}, false, 0, sin, 30},
        {"six bytes with a space inside are passed", 4, "la paz", {99, 0}, true, 2, sin, 30},
        // Typing: an odd r2 makes a typo at r3 mod the letters to type (4 of "madrid": m__r_d).
        {"an odd draw makes a typo", 0, "madrid", {0, 1, 6}, false, 0, 2, 90},
        {"at the first letter", 0, "madrid", {0, 3, 8}, false, 0, 0, 90},
        {"at the last letter", 0, "madrid", {0, 5, 3}, false, 0, 3, 90},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Guion g;
        g.tiradas.assign(c.tiradas.begin(), c.tiradas.end());
        Automata a = g.automata();
        // The letters to type are fixed at 4 for all the rows, "paris" included, so the typo index
        // always comes from a remainder by 4.
        const Automata::Decision d = a.decidir(c.peticion, c.respuesta, 4, false);
        EXPECT_EQ(d.pasa, c.pasa);
        EXPECT_EQ(d.retardo, c.retardo);
        EXPECT_EQ(d.fallo, c.fallo);
        EXPECT_EQ(d.umbral, c.umbral);
        EXPECT_EQ(d.tirada, static_cast<int>(c.tiradas[0] % 100));
        EXPECT_TRUE(g.tiradas.empty()) << "every scripted draw is taken, and no more";
    }
}

TEST(AutomataDecide, TheTrialBuildAlwaysPassesAndNothingToTypeMeansNoTypo) {
    Guion g;
    g.tiradas = {1, 11};
    Automata a = g.automata();
    // With the last argument true the bot passes although its draw of 1 is far below the threshold
    // of 90. The delay also loses its 2 s minimum: 11 gives 5 s here, where an ordinary pass would
    // wait 7.
    Automata::Decision d = a.decidir(0, "madrid", 4, true);
    EXPECT_TRUE(d.pasa);
    EXPECT_EQ(d.retardo, 5.0f) << "11 mod 6";
    // The deciding draw is still taken even though the pass is forced, so both kinds of build use
    // up two draws for a pass.
    EXPECT_EQ(g.tomadas, 2);

    g.tiradas = {0, 1, 7};
    // With no letters to type, a remainder by that count would divide by zero. The result has to
    // be the no-typo value, while the third draw is consumed all the same, so later draws keep
    // their places.
    d = a.decidir(0, "madrid", 0, false);
    EXPECT_FALSE(d.pasa);
    EXPECT_EQ(d.fallo, Automata::SIN_FALLO) << "the typo's draw is taken, with nothing to put it on";
    EXPECT_TRUE(g.tiradas.empty());
}

TEST(AutomataDecide, DelaysAndTheWrongCharacterComeFromOneDrawEach) {
    struct Caso {
        const char* que;
        std::uint32_t tiradaRespuesta, tiradaLetra, tiradaBorrado;
        float respuesta, letra, borrado;
    };
    // The rows fit 6.1 s plus r mod 3 for the answer, 0.2 s plus (r mod 130) hundredths for a
    // letter, and 0.5 s plus r mod 2 for deleting. So 4 gives 6.1 + 1 = 7.1 s, and 130 wraps back
    // to 0.2 s.
    const Caso casos[] = {
        {"the smallest", 0, 0, 0, 6.1f, 0.2f, 0.5f},
        {"the largest", 2, 129, 1, 8.1f, 1.49f, 1.5f},
        {"they wrap", 4, 130, 2, 7.1f, 0.2f, 0.5f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Guion g;
        g.tiradas = {c.tiradaRespuesta, c.tiradaLetra, c.tiradaBorrado};
        Automata a = g.automata();
        // The three calls must stay in this order, since each one takes the next draw of the
        // script. The comparison allows for rounding because values such as 6.1 have no exact
        // float.
        EXPECT_FLOAT_EQ(a.retardoRespuesta(), c.respuesta);
        EXPECT_FLOAT_EQ(a.retardoLetra(), c.letra);
        EXPECT_FLOAT_EQ(a.retardoBorrado(), c.borrado);
        EXPECT_EQ(g.tomadas, 3);
    }
    struct Typo {
        char correcta;
        std::uint32_t tirada;
        char mal;
    };
    // Correct characters up to '9' get the digit r mod 10, so 13 gives '3'. From ':' upwards they
    // get 'A' plus r mod 25, so 24 gives 'Y' and 25 wraps to 'A'.
    const Typo typos[] = {
        {'5', 13, '3'},  {'0', 9, '9'},   {' ', 4, '4'},  {'-', 0, '0'},
        {static_cast<char>(0xc3), 7, '7'},  // a byte above 127 reads as negative: a digit
        {'a', 0, 'A'},   {'z', 24, 'Y'},  {'m', 25, 'A'}, {':', 1, 'B'},  // never Z
    };
    for (const Typo& t : typos) {
        SCOPED_TRACE(std::string("for ") + t.correcta);
        Guion g;
        g.tiradas = {t.tirada};
        Automata a = g.automata();
        EXPECT_EQ(a.letraErronea(t.correcta), t.mal);
    }
}

}  // namespace
