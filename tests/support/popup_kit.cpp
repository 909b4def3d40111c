/*
 * Finds the front-most popup of the current screen and reads it from its node tree.
 * PopupKit::popup() wraps the backdrop in a PopupView, whose queries walk the tree again on each
 * call, so they follow changes to it. Captions are tied to buttons by position: a node with a
 * touch listener is a button, and a label centred over it is its caption. tapPopupButton() relies
 * on that match, and answerPopup() adds the closing delay.
 */
#include "support/popup_kit.h"

#include <functional>
#include <sstream>

#include "services/Utilidades.h"

namespace {

// The popup's nodes in draw order, hidden ones left out.
void collect(eng::Node* n, std::vector<eng::Node*>& out) {
    // A hidden node ends the walk there, so its children are left out even when they are marked
    // visible themselves.
    if (!n || !n->isVisible()) return;
    const auto& kids = n->getChildren();
    std::size_t i = 0;
    // Children below z 0 are drawn behind their parent and so come before it. The children must be
    // sorted by z-order for this split to work.
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collect(kids[i], out);
    out.push_back(n);
    for (; i < kids.size(); ++i) collect(kids[i], out);
}

std::string imageOf(const eng::Sprite* s) {
    // The frame name wins; the image name counts only when there is no frame name.
    if (!s->getFrameName().empty()) return s->getFrameName();
    return s->getImageName();
}

bool hasTouchListener(const eng::Node* n) {
    for (eng::EventListener* l : eng::Director::instance().getEventDispatcher()->listenersForTarget(n)) {
        if (l->getType() == eng::EventListener::Type::TOUCH_ONE_BY_ONE) return true;
    }
    return false;
}

bool over(const eng::Label* l, const eng::Node* button) {
    const eng::Size s = l->getContentSize();
    // Only the label's centre has to fall inside the button, so a caption 200 wide centred on a
    // button 120 wide still belongs to it. World coordinates make the two comparable whatever
    // their parents are.
    const eng::Vec2 c = l->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    return button->getWorldBoundingBox().containsPoint(c);
}

}  // namespace

eng::Node* PopupView::content() const {
    if (!backdrop_ || backdrop_->getChildren().empty()) return nullptr;
    return backdrop_->getChildren().front();
}

// -1 means no popup, which keeps it apart from 0, a popup that is fully transparent.
int PopupView::alpha() const { return backdrop_ ? backdrop_->getOpacity() : -1; }

int PopupView::tag() const { return backdrop_ ? backdrop_->getTag() : eng::kInvalidTag; }

std::vector<eng::Node*> PopupView::nodes() const {
    std::vector<eng::Node*> out;
    collect(backdrop_, out);
    return out;
}

std::vector<std::string> PopupView::images() const {
    std::vector<std::string> out;
    for (eng::Node* n : nodes())
        if (auto* s = dynamic_cast<eng::Sprite*>(n)) out.push_back(imageOf(s));
    return out;
}

std::string PopupView::image() const {
    // The first in draw order, so the image furthest back.
    auto all = images();
    return all.empty() ? std::string() : all.front();
}

eng::Sprite* PopupView::sprite(const std::string& image) const {
    for (eng::Node* n : nodes())
        if (auto* s = dynamic_cast<eng::Sprite*>(n))
            if (imageOf(s) == image) return s;
    return nullptr;
}

// The backdrop is left out even if it listens for touches: counted as a button, it would claim the
// labels lying over it, and texts() would drop them as captions.
std::vector<eng::Node*> PopupView::buttons() const {
    std::vector<eng::Node*> out;
    for (eng::Node* n : nodes())
        if (n != backdrop_ && hasTouchListener(n)) out.push_back(n);
    return out;
}

std::vector<std::string> PopupView::allTexts() const {
    std::vector<std::string> out;
    for (eng::Node* n : nodes())
        if (auto* l = dynamic_cast<eng::Label*>(n)) out.push_back(l->getString());
    return out;
}

// The popup's message without its captions: with a label "Salir?" and buttons "Si" and "No", only
// "Salir?" is returned.
std::vector<std::string> PopupView::texts() const {
    const auto bs = buttons();
    std::vector<std::string> out;
    for (eng::Node* n : nodes()) {
        auto* l = dynamic_cast<eng::Label*>(n);
        if (!l) continue;
        bool isLabel = false;
        for (eng::Node* b : bs) isLabel = isLabel || over(l, b);
        if (!isLabel) out.push_back(l->getString());
    }
    return out;
}

std::string PopupView::text() const {
    std::string out;
    // The line break is added only once something has been collected, so "a" and "b" give two
    // lines with no blank one before them.
    for (const std::string& t : texts()) out += (out.empty() ? "" : "\n") + t;
    return out;
}

eng::Label* PopupView::label(const std::string& text) const {
    for (eng::Node* n : nodes())
        if (auto* l = dynamic_cast<eng::Label*>(n))
            if (l->getString() == text) return l;
    return nullptr;
}

std::vector<std::string> PopupView::buttonLabels() const {
    std::vector<std::string> out;
    const auto all = nodes();
    for (eng::Node* b : buttons()) {
        std::string found;
        // The loop does not stop at a match, so of several labels over a button the one drawn last
        // wins. A button without a caption gets an empty string, which keeps the result in step
        // with buttons().
        for (eng::Node* n : all)
            if (auto* l = dynamic_cast<eng::Label*>(n))
                if (over(l, b)) found = l->getString();
        out.push_back(found);
    }
    return out;
}

eng::Node* PopupView::button(const std::string& text) const {
    // Both lists come from the same unchanged tree, so index i means the same button in each. An
    // empty text finds the first button without a caption.
    const auto bs = buttons();
    const auto labels = buttonLabels();
    for (std::size_t i = 0; i < bs.size(); ++i)
        if (labels[i] == text) return bs[i];
    return nullptr;
}

// Looks at the button's own image; a picture that is a child of the button does not count.
eng::Node* PopupView::buttonWithImage(const std::string& image) const {
    for (eng::Node* b : buttons())
        if (auto* s = dynamic_cast<eng::Sprite*>(b))
            if (imageOf(s) == image) return b;
    return nullptr;
}

namespace {

// The front-most popup backdrop of the screen: a colour layer at the popup z-order or
// above, the spinner apart.
eng::Node* frontBackdrop(Alertas* screen) {
    if (!screen) return nullptr;
    eng::Node* front = nullptr;
    for (eng::Node* c : screen->getChildren()) {
        if (c->getLocalZOrder() < Alertas::Z_POPUP || !c->isVisible()) continue;
        if (c == screen->capaCargando.get()) continue;
        if (!dynamic_cast<eng::LayerColor*>(c)) continue;
        front = c;  // children come in draw order: the last one is in front
    }
    return front;
}

}  // namespace

PopupView PopupKit::popup() const { return PopupView(frontBackdrop(screen())); }

bool PopupKit::spinnerShowing() const {
    Alertas* s = screen();
    // Having the layer is not enough: it must also be running to count as showing.
    return s && s->capaCargando && s->capaCargando->isRunning();
}

std::string PopupKit::texto(const std::string& clave) { return Utilidades::obtenerCadenaIdioma(clave); }

eng::Node* PopupKit::tapPopupButton(const std::string& text) {
    PopupView p = popup();
    // No popup and no matching button end alike, in a failure that lists what was there.
    eng::Node* b = p ? p.button(text) : nullptr;
    if (!b) {
        ADD_FAILURE() << "no popup button reads \"" << text << "\"; popup buttons: " << describe(p);
        return nullptr;
    }
    test_.tapNode(b);
    return b;
}

void PopupKit::answerPopup(const std::string& clave) {
    tapPopupButton(texto(clave));
    // Runs the fixture's time on by the closing delay. This happens even when the tap failed, as
    // the result is not checked.
    test_.advance(Alertas::RETRASO_CIERRE);
}

std::string PopupKit::describe(const PopupView& p) {
    if (!p) return "(no popup)";
    std::ostringstream o;
    o << "image \"" << p.image() << "\", buttons [";
    const auto labels = p.buttonLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) o << (i ? ", " : "") << '"' << labels[i] << '"';
    o << "], text \"" << p.text() << "\"";
    return o.str();
}
