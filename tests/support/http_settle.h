#pragma once
// Lets the HTTP client finish: waits (real time, bounded) until nothing is in flight,
// hands over the answers the client holds for the test (the engine fixture holds them,
// so that no frame before this delivers one, however fast or slow the server was),
// then runs one engine frame of 0 s so the answers are delivered on the main thread;
// repeats while the delivered handlers sent further requests (re-sends). No virtual
// time passes. While the director is in the background (animation stopped) frames
// deliver nothing, and the answers stay queued. Answers false (and the test should
// fail) when the client was still busy when the time ran out.
bool settleHttp(double maxRealSeconds = 10.0);

// One round only: wait until idle, then one frame of 0 s.
bool settleHttpOnce(double maxRealSeconds = 10.0);
