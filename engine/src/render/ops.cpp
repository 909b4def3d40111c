// Reading a node tree into drawing steps.
#include "render/ops.h"

#include <cmath>

#include "eng/edit_box.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/scroll_area.h"
#include "eng/node.h"
#include "eng/particle_system.h"
#include "eng/sprite.h"

namespace eng::render {

namespace {

// Particles this far from the origin (or this large) are off any picture.
constexpr float kFarAway = 1e6f;

bool sameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b) {
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

// The node's space onto the picture; false when the node is squashed flat or placed at no
// finite place: it shows nothing.
bool placeNode(Node* n, const cairo_matrix_t& base, cairo_matrix_t& out) {
    const AffineTransform t = n->getNodeToWorldTransform();
    const double det = static_cast<double>(t.a) * t.d - static_cast<double>(t.b) * t.c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(t.tx) || !std::isfinite(t.ty)) return false;
    cairo_matrix_t node;
    cairo_matrix_init(&node, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_matrix_multiply(&out, &node, &base);
    return true;
}

SpriteStep spriteStep(Sprite* s) {
    SpriteStep st;
    st.path = s->getImagePath();
    st.tint = s->getColor();
    st.content = s->getContentSize();
    st.textureRect = s->getTextureRect();
    if (SpriteFrame* f = s->getSpriteFrame()) {
        st.framed = true;
        st.rotated = f->isRotated();
        st.original = f->getOriginalSize();
        st.offset = f->getOffset();
    }
    st.flipX = s->isFlippedX();
    st.flipY = s->isFlippedY();
    return st;
}

bool usableSize(double size) { return size > 0 && size <= 4096; }

void addLabel(Label* l, const Placement& at, DrawList& out) {
    const std::string text = validUtf8(l->getString());
    if (text.empty()) return;
    const double size = l->getFontSize();
    if (!usableSize(size)) return;
    TextStep st;
    st.face = faceFor(l->getFontPath(), l->getFontName());
    st.size = size;
    const Size& box = l->getDimensions();
    st.lines = layOut(text, st.face, size, box.width > 0 ? box.width : 0);
    st.fw = box.width;
    st.fh = box.height;
    if (!(box.width > 0 && box.height > 0)) {
        // No full box: the frame is the text's own size, put so that the anchor lands
        // where the node places it (the node's size is only an estimate).
        st.fw = box.width > 0 ? box.width : st.lines->width;
        st.fh = st.lines->height();
        const Vec2 ap = l->getAnchorPointInPoints();
        st.fx = ap.x - l->getAnchorPoint().x * st.fw;
        st.fy = ap.y - l->getAnchorPoint().y * st.fh;
    }
    st.h = l->getHorizontalAlignment();
    st.v = l->getVerticalAlignment();
    st.colour = l->getTextColor();
    st.shadow = l->hasShadow();
    if (st.shadow) {
        st.shadowColour = l->getShadowColor();
        st.shadowOffset = l->getShadowOffset();
    }
    if (l->hasOutline()) {
        st.outline = l->getOutlineSize();
        st.outlineColour = l->getOutlineColor();
    }
    out.push_back(DrawStep{at, std::move(st)});
}

void addEditBox(EditBox* e, const Placement& at, DrawList& out) {
    const Size& cs = e->getContentSize();
    if (!(cs.width > 0) || !(cs.height > 0)) return;
    if (!e->getBackgroundPath().empty()) out.push_back(DrawStep{at, BoxStep{e->getBackgroundPath(), cs}});
    const bool placeholder = e->isShowingPlaceholder();
    const std::string text = validUtf8(e->getDisplayedText());
    if (text.empty()) return;
    const double size = placeholder ? e->getPlaceholderFontSize() : e->getFontSize();
    if (!usableSize(size)) return;
    TextStep st;
    st.face = faceFor("", placeholder ? e->getPlaceholderFontName() : e->getFontName());
    st.size = size;
    st.lines = layOut(text, st.face, size, 0);
    // One line, a little in from the left edge, centred in height, cut at the box.
    const double margin = std::min(6.0, cs.width / 10.0);
    st.fx = margin;
    st.fw = cs.width - 2 * margin;
    st.fh = cs.height;
    st.h = TextHAlignment::LEFT;
    st.v = TextVAlignment::CENTER;
    st.colour = placeholder ? e->getPlaceholderFontColor() : e->getFontColor();
    st.clipped = true;
    st.box = cs;
    out.push_back(DrawStep{at, std::move(st)});
}

// Each particle's tint in steps of 1/16, so a few tinted copies of the image serve them all.
void addParticles(ParticleEmitter* e, const Placement& at, DrawList& out) {
    if (e->getTexturePath().empty() || e->getParticles().empty()) return;
    const auto step = [](float c) { return static_cast<std::uint8_t>(std::lround(c * 15) * 17); };
    ParticlesStep st;
    st.path = e->getTexturePath();
    st.follow = e->particlesFollowEmitter();
    st.additive = e->isAdditive();
    for (const ParticleEmitter::Particle& p : e->getParticles()) {
        // A definition from a file can fling particles anywhere: far ones are not drawn,
        // so that no transform grows past what Cairo takes.
        if (!(p.size > 0) || !(p.alpha > 0) || !(p.size < kFarAway) || !(std::fabs(p.position.x) < kFarAway) ||
            !(std::fabs(p.position.y) < kFarAway))
            continue;
        st.dots.push_back({p.position.x, p.position.y, p.size, p.alpha,
                           Color3B(step(p.red), step(p.green), step(p.blue))});
    }
    out.push_back(DrawStep{at, std::move(st)});
}

void addNode(Node* n, const cairo_matrix_t& base, DrawList& out) {
    if (!n->isVisibleInTree()) return;
    Placement at;
    at.alpha = n->effectiveOpacity() / 255.0;
    if (at.alpha <= 0) return;
    // A list or a scroll view shows what it holds only inside its own area, as the
    // screen does.
    for (Node* p = n->getParent(); p; p = p->getParent())
        if (auto* area = dynamic_cast<ScrollArea*>(p)) at.clips.push_back(area->getViewRect());
    if (!placeNode(n, base, at.matrix)) return;
    if (auto* lc = dynamic_cast<LayerColor*>(n)) {
        out.push_back(DrawStep{std::move(at), ColourStep{lc->getContentSize(), lc->getColor()}});
    } else if (auto* s = dynamic_cast<Sprite*>(n)) {
        if (s->hasImage() && !s->getImagePath().empty()) out.push_back(DrawStep{std::move(at), spriteStep(s)});
    } else if (auto* l = dynamic_cast<Label*>(n)) {
        addLabel(l, at, out);
    } else if (auto* e = dynamic_cast<EditBox*>(n)) {
        addEditBox(e, at, out);
    } else if (auto* pe = dynamic_cast<ParticleEmitter*>(n)) {
        addParticles(pe, at, out);
    }
}

}  // namespace

bool Placement::operator==(const Placement& o) const {
    return sameMatrix(matrix, o.matrix) && clips == o.clips && alpha == o.alpha;
}

bool SpriteStep::operator==(const SpriteStep& o) const {
    return path == o.path && tint == o.tint && content == o.content && textureRect == o.textureRect &&
           framed == o.framed && rotated == o.rotated && original == o.original && offset == o.offset &&
           flipX == o.flipX && flipY == o.flipY;
}

bool TextStep::operator==(const TextStep& o) const {
    return lines == o.lines && fx == o.fx && fy == o.fy && fw == o.fw && fh == o.fh && h == o.h && v == o.v &&
           face == o.face && size == o.size && colour == o.colour && shadow == o.shadow &&
           shadowColour == o.shadowColour && shadowOffset == o.shadowOffset && outline == o.outline &&
           outlineColour == o.outlineColour && clipped == o.clipped && box == o.box;
}

DrawList collect(Node* root, const cairo_matrix_t& base) {
    DrawList out;
    if (root) root->visitInDrawOrder([&](Node* n) { addNode(n, base, out); });
    return out;
}

}  // namespace eng::render
