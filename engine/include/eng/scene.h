#pragma once
// Scenes: the roots the director runs. A screen is a layer, the only child of its scene.
#include "eng/node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    // Content size = the visible size, at (0, 0).
    bool init() override;

protected:
    Scene();
};

}  // namespace eng
