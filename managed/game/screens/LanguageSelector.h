#pragma once
// The settings screen's language drop-down: a list panel that opens over a
// closed view showing the current language. Toggle swaps the two, Close
// shows the closed view.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/ui/Text.h"

namespace Game
{
struct LanguageSelector : VeltoEngine::MonoBehaviour
{
    VeltoEngine::UI::Text* currentLanguageText;
    VeltoEngine::GameObject* listPanel;
    VeltoEngine::GameObject* closedView;

    void Toggle();
    void Close();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LanguageSelector, "Game", "LanguageSelector")
