/*
 * Plays and reads the answer board for a test. The board is looked up again through the fixture
 * whenever it is needed and never stored, so a kit can outlast a change of scene but not its
 * fixture. Taps find the key's node and go out as touches at its centre, while the readers turn
 * the state of the board's nodes into texts, numbers and pairs. Without a board the readers give a
 * neutral answer, whereas tapping a key fails the test.
 */
#include "support/board_kit.h"

#include <gtest/gtest.h>

#include "match/PantallaTableroBase.h"
#include "match/Teclado.h"

namespace {

// Matches the two colours exactly and ignores the alpha. Another colour comes back as its numbers,
// such as "(255,0,0)", so a failed comparison shows what was there.
std::string nombreDeColor(const eng::Color4B& c) {
    if (c.r == 0 && c.g == 255 && c.b == 0) return "green";
    if (c.r == 255 && c.g == 255 && c.b == 255) return "white";
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// A mark that has faded to opacity 0 counts as out even while it is still flagged visible.
bool encendida(const eng::Sprite* marca) {
    return marca && marca->isVisible() && marca->getOpacity() > 0 && marca->getImageName() == "vida_on.png";
}

}  // namespace

PantallaTableroBase* BoardKit::board() const { return test_.showing<PantallaTableroBase>(); }

// Relies on the board keeping its key nodes in the order of Teclado::teclas(): the index found in
// the table picks the node. '\b' stands for the delete key and '\n' for the pass key.
eng::Node* BoardKit::key(char c) const {
    PantallaTableroBase* b = board();
    if (!b) return nullptr;
    const auto& tabla = Teclado::teclas();
    for (std::size_t i = 0; i < tabla.size(); ++i) {
        const Teclado::Tecla& t = tabla[i];
        const bool es = (c == '\b' && t.tipo == Teclado::Tipo::BORRAR) || (c == '\n' && t.tipo == Teclado::Tipo::PASAR) ||
                        (t.tipo == Teclado::Tipo::LETRA && t.letra == c);
        if (es) return b->teclas[i];
    }
    return nullptr;
}

void BoardKit::tapKey(char c) {
    eng::Node* k = key(c);
    if (!k) {
        ADD_FAILURE() << "no key '" << c << "' on a board on show";
        return;
    }
    test_.tapNode(k);
}

void BoardKit::tapKeys(const std::string& letras) {
    for (char c : letras) tapKey(c);
}

void BoardKit::tapDelete() { tapKey('\b'); }
void BoardKit::tapPass() { tapKey('\n'); }

// Does nothing when no toggle is on show: soundToggle() then gives "", and an empty name matches
// no image.
void BoardKit::tapSound() {
    if (eng::Node* toggle = test_.findByImage(soundToggle())) test_.tapNode(toggle);
}

std::string BoardKit::boxes() const {
    PantallaTableroBase* b = board();
    if (!b) return "(no board)";
    std::string s;
    for (int i = 0; i < PantallaTableroBase::NUM_CASILLAS; ++i) {
        // Box 10 opens the second row.
        if (i == 10) s += "|";
        const eng::Sprite* casilla = b->obtenerCasilla(i);
        if (!casilla || !casilla->isVisible()) {
            s += ".";
            continue;
        }
        // Joins the labels that are direct children of the box; deeper ones are not read.
        std::string texto;
        for (const eng::Node* hijo : casilla->getChildren())
            if (auto* l = dynamic_cast<const eng::Label*>(hijo)) texto += l->getString();
        s += texto.empty() ? "[]" : texto;
    }
    return s;
}

eng::Color3B BoardKit::boxColor(int i) const {
    PantallaTableroBase* b = board();
    const eng::Sprite* casilla = b ? b->obtenerCasilla(i) : nullptr;
    return casilla ? casilla->getColor() : eng::Color3B();
}

std::string BoardKit::question() const {
    PantallaTableroBase* b = board();
    return b && b->lblPregunta ? b->lblPregunta->getString() : "";
}

std::string BoardKit::clock() const {
    PantallaTableroBase* b = board();
    return b && b->lblTiempo ? b->lblTiempo->getString() : "";
}

// Counts the actions on the label whatever they do, so another animation on it would also read as
// a pulse.
bool BoardKit::clockPulsing() const {
    PantallaTableroBase* b = board();
    return b && b->lblTiempo && b->lblTiempo->getNumberOfRunningActions() > 0;
}

bool BoardKit::timeBarShown() const {
    PantallaTableroBase* b = board();
    return b && b->barraTiempo && b->barraTiempo->isVisible();
}

BoardKit::Vidas BoardKit::lives() const {
    PantallaTableroBase* b = board();
    Vidas v{0, 0};
    if (!b) return v;
    // Marks 0 to 2 are the player's and the rest the opponent's: with 0 to 4 lit the result is {3,
    // 2}.
    for (int i = 0; i < PantallaTableroBase::NUM_VIDAS; ++i)
        if (encendida(b->vidasOn[i])) (i < 3 ? v.first : v.second) += 1;
    return v;
}

// Reads a separate set of sprites from lives(), so the two counts can be checked against each
// other.
BoardKit::Vidas BoardKit::lostMarks() const {
    PantallaTableroBase* b = board();
    Vidas v{0, 0};
    if (!b) return v;
    for (int i = 0; i < PantallaTableroBase::NUM_VIDAS; ++i)
        if (b->vidasOff[i] && b->vidasOff[i]->isVisible()) (i < 3 ? v.first : v.second) += 1;
    return v;
}

bool BoardKit::keyboardShown() const {
    PantallaTableroBase* b = board();
    return b && b->teclado && b->teclado->isVisible();
}

std::string BoardKit::keyboardMessage() const {
    PantallaTableroBase* b = board();
    auto* s = b ? dynamic_cast<eng::Sprite*>(b->mensajeTeclado) : nullptr;
    return s ? s->getImageName() : "";
}

std::string BoardKit::ownTagColour() const {
    PantallaTableroBase* b = board();
    return b && b->lblTu ? nombreDeColor(b->lblTu->getTextColor()) : "";
}

std::string BoardKit::opponentTagColour() const {
    PantallaTableroBase* b = board();
    return b && b->lblContrario ? nombreDeColor(b->lblContrario->getTextColor()) : "";
}

std::string BoardKit::soundToggle() const {
    if (test_.findByImage("sonido_on.png")) return "sonido_on.png";
    if (test_.findByImage("sonido_off.png")) return "sonido_off.png";
    return "";
}
