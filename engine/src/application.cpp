/*
 * Registers the newest application for global access and starts it, setting the GL context
 * attributes before the finished-launching hook runs.
 */
#include "eng/application.h"

#include "eng/log.h"

namespace eng {

namespace {
Application* g_app = nullptr;
}

Application::Application() {
    if (g_app) log("Application: a second application replaces the first");
    g_app = this;
}

Application::~Application() {
    // A replaced application must not clear its successor's registration.
    if (g_app == this) g_app = nullptr;
}

Application* Application::getInstance() { return g_app; }

bool Application::launch() {
    initGLContextAttrs();
    return applicationDidFinishLaunching();
}

}  // namespace eng
