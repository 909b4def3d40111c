#pragma once
// Text labels. Nothing is drawn headless: the text, font, size, colour, shadow, box and
// alignment stay readable.
//
// Content size: the box when one is given (both sides above 0). Otherwise an estimate
// until text is rendered with the real font: each line is 0.5 x the font size per
// character wide and the font size high; with only a box width, lines wrap at that width
// and the width is the box's.
#include <string>

#include "eng/node.h"

namespace eng {

class Label : public Node {
public:
    static Label* create();
    // A system font by name ("RobotoCondensed-Regular.ttf" or a family name).
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // A font file found through the file search order. A missing file is logged and the
    // label keeps the name (drawn later with a fallback font).
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);

    virtual void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    const std::string& getFontName() const { return fontName_; }
    // The full path of a TTF font file; empty for system fonts or a missing file.
    const std::string& getFontPath() const { return fontPath_; }
    bool isTTF() const { return ttf_; }
    void setFontName(const std::string& font);
    float getFontSize() const { return fontSize_; }
    void setFontSize(float size);
    void setSystemFontName(const std::string& font) { setFontName(font); }
    void setSystemFontSize(float size) { setFontSize(size); }
    float getSystemFontSize() const { return fontSize_; }

    void setDimensions(float width, float height);
    const Size& getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }

    void setAlignment(TextHAlignment h) { hAlign_ = h; }
    void setAlignment(TextHAlignment h, TextVAlignment v) { hAlign_ = h; vAlign_ = v; }
    void setHorizontalAlignment(TextHAlignment h) { hAlign_ = h; }
    void setVerticalAlignment(TextVAlignment v) { vAlign_ = v; }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // The text colour (the node colour follows it).
    void setTextColor(const Color4B& c);
    const Color4B& getTextColor() const { return textColor_; }
    void setColor(const Color3B& c) override;

    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128), const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void disableShadow() { shadow_ = false; }
    bool hasShadow() const { return shadow_; }
    const Color4B& getShadowColor() const { return shadowColor_; }
    const Size& getShadowOffset() const { return shadowOffset_; }
    int getShadowBlurRadius() const { return shadowBlur_; }

    void enableOutline(const Color4B& color, int size = -1);
    bool hasOutline() const { return outlineSize_ > 0; }
    const Color4B& getOutlineColor() const { return outlineColor_; }
    int getOutlineSize() const { return outlineSize_; }

    // The estimated size of the text itself (ignores the box).
    Size estimatedTextSize() const;

protected:
    Label();

private:
    void updateContentSize();

    std::string text_;
    std::string fontName_;
    std::string fontPath_;
    bool ttf_ = false;
    float fontSize_ = 12;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    Color4B textColor_ = Color4B::WHITE;
    bool shadow_ = false;
    Color4B shadowColor_;
    Size shadowOffset_;
    int shadowBlur_ = 0;
    Color4B outlineColor_;
    int outlineSize_ = 0;
};

}  // namespace eng
