#pragma once
// The fixture of the bean and request tests: the game fixture (a fresh writable folder and
// local settings, the package's deployment settings, a captured log, an HTTP client shut
// down after each test) with nothing on screen.
#include "support/game_test.h"

class BeanTest : public GameTest {};
