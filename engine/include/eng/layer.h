#pragma once
// Layers: full-screen nodes that screens derive from, placed by their lower-left corner.
#include "eng/node.h"

namespace eng {

class Layer : public Node {
public:
    static Layer* create();
    // Covers the visible area: content size = the director's visible size, at (0, 0).
    bool init() override;

protected:
    Layer();
};

// A layer filled with one colour; its opacity is the colour's alpha.
class LayerColor : public Layer {
public:
    static LayerColor* create();
    // The visible size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float w) { setContentSize(Size(w, getContentSize().height)); }
    void changeHeight(float h) { setContentSize(Size(getContentSize().width, h)); }
    void changeWidthAndHeight(float w, float h) { setContentSize(Size(w, h)); }

    // The fill as drawn: colour and opacity.
    Color4B getFillColor() const { return Color4B(getColor(), getOpacity()); }
    // The opacity is the fill's alone: a dark backdrop, or a clear one, does not fade the
    // popup it holds.
    std::uint8_t opacityForChildren() const override { return 255; }

protected:
    LayerColor();
};

}  // namespace eng
