#include "support/http_settle.h"

#include <chrono>

#include "eng/director.h"
#include "eng/http_client.h"

namespace {
std::size_t pendingAnswers() {
    return eng::HttpClient::hasInstance() ? eng::HttpClient::getInstance()->pending() : 0;
}
}  // namespace

bool settleHttpOnce(double maxRealSeconds) {
    bool idle = true;
    if (eng::HttpClient::hasInstance()) {
        eng::HttpClient* client = eng::HttpClient::getInstance();
        idle = client->waitForIdle(maxRealSeconds);
        client->releaseHeldAnswers();
    }
    eng::Director::instance().mainLoop(0);
    return idle;
}

bool settleHttp(double maxRealSeconds) {
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::duration<double>(maxRealSeconds);
    for (;;) {
        double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (left <= 0) return false;
        if (!settleHttpOnce(left)) return false;
        if (pendingAnswers() == 0) return true;
        // While the director is in the background its frames deliver nothing: the
        // answers wait in the queue until frames run again.
        if (!eng::Director::instance().isAnimating()) return true;
    }
}
