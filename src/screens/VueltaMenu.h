#pragma once
// The way back from the screens the menu opens (own statistics, the ranking menu): a new
// scene of the menu screen.
namespace eng {
class Scene;
}

eng::Scene* escenaMenu();
