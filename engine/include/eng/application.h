#pragma once
// The application the engine starts: the game derives its delegate from it.
#include "eng/director.h"

namespace eng {

class Application {
public:
    Application();
    virtual ~Application();
    // The one application (nullptr when none exists).
    static Application* getInstance();

    // Before the view is made: set the drawing context's attributes here
    // (View::setGLContextAttrs).
    virtual void initGLContextAttrs() {}
    // Start-up; answers whether it succeeded.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // What a host does at start: initGLContextAttrs(), then applicationDidFinishLaunching().
    bool launch();
};

}  // namespace eng
