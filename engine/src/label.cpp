/*
 * Holds a text with its font, colours and effects, and keeps the node's content size in step with
 * them. No glyphs are measured here: the size is an estimate from character count and font size,
 * unless fixed dimensions are given. Setters that affect the estimate therefore end in
 * updateContentSize().
 */
#include "eng/label.h"

#include <cmath>

#include "eng/file_utils.h"
#include "eng/log.h"

namespace eng {

namespace {

// Characters of a UTF-8 text (continuation bytes do not count).
std::size_t characters(const std::string& s, std::size_t from, std::size_t to) {
    // Counts every byte not of the form 10xxxxxx, so "é", two bytes long, counts as one character.
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

Label::Label() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Label* Label::create() {
    auto* l = new Label();
    l->init();
    l->updateContentSize();
    l->autorelease();
    return l;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* l = new Label();
    l->init();
    l->text_ = text;
    l->fontName_ = font;
    l->fontSize_ = fontSize;
    l->dimensions_ = dimensions;
    l->hAlign_ = hAlignment;
    l->vAlign_ = vAlignment;
    l->updateContentSize();
    l->autorelease();
    return l;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* l = createWithSystemFont(text, fontFile, fontSize, dimensions, hAlignment, vAlignment);
    l->ttf_ = true;
    // A font that is not found is only logged; the label is still returned, with an empty path.
    l->fontPath_ = FileUtils::instance().fullPathForFilename(fontFile);
    if (l->fontPath_.empty()) log("Label: font file not found: %s", fontFile.c_str());
    return l;
}

void Label::setString(const std::string& text) {
    text_ = text;
    updateContentSize();
}

// The size is not recomputed, because the estimate depends on the font size and not on the font.
void Label::setFontName(const std::string& font) {
    fontName_ = font;
    if (ttf_) {
        fontPath_ = FileUtils::instance().fullPathForFilename(font);
        if (fontPath_.empty()) log("Label: font file not found: %s", font.c_str());
    }
}

void Label::setFontSize(float size) {
    fontSize_ = size;
    updateContentSize();
}

void Label::setDimensions(float width, float height) {
    dimensions_ = Size(width, height);
    updateContentSize();
}

// The alpha stays in textColor_ alone, as the node's colour has none. setColor() goes the other
// way and keeps the alpha set here.
void Label::setTextColor(const Color4B& c) {
    textColor_ = c;
    Node::setColor(Color3B(c));
}

void Label::setColor(const Color3B& c) {
    textColor_ = Color4B(c, textColor_.a);
    Node::setColor(c);
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
    shadowBlur_ = blurRadius;
}

void Label::enableOutline(const Color4B& color, int size) {
    outlineColor_ = color;
    outlineSize_ = size;
}

// Takes every character as half the font size wide and each line as one font size high. At size
// 20, "hello" is 50 by 20; in a box 40 wide it needs ceil(50 / 40) = 2 lines and becomes 40 by 40.
// Each line between newlines is wrapped on its own.
Size Label::estimatedTextSize() const {
    const float charWidth = 0.5f * fontSize_;
    const float boxWidth = dimensions_.width;
    float widest = 0;
    std::size_t lines = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text_.find('\n', start);
        std::size_t end = nl == std::string::npos ? text_.size() : nl;
        const float w = charWidth * static_cast<float>(characters(text_, start, end));
        if (boxWidth > 0 && w > boxWidth) {
            lines += static_cast<std::size_t>(std::ceil(w / boxWidth));
            widest = boxWidth;
        } else {
            lines += 1;
            if (w > widest) widest = w;
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // An empty text keeps the height of one line but has no width.
    if (text_.empty()) return Size(0, fontSize_);
    return Size(widest, fontSize_ * static_cast<float>(lines));
}

// Fixed dimensions win only when both are positive. With a width alone, the text wraps in it and
// the height is estimated; a height alone is ignored.
void Label::updateContentSize() {
    if (dimensions_.width > 0 && dimensions_.height > 0) {
        setContentSize(dimensions_);
        return;
    }
    Size s = estimatedTextSize();
    if (dimensions_.width > 0) s.width = dimensions_.width;
    setContentSize(s);
}

}  // namespace eng
