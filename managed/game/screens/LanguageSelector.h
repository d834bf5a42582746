#pragma once
// The settings screen's language drop-down: a list panel that opens over a
// closed view showing the current language. Toggle swaps the two, Close
// shows the closed view, Refresh names the current language in the closed
// view (a fallback text for a language the screen does not offer).
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/ui/Text.h"

namespace Game
{
using ambrel::Ref;
struct SettingsScreen;
struct LanguageEntry;

struct LanguageSelector : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Text> currentLanguageText;
    Ref<VeltoEngine::GameObject> listPanel;
    Ref<VeltoEngine::GameObject> closedView;
    Ref<SettingsScreen> settings;

    static constexpr const char* kFallbackText = "Language";

    void Toggle();
    void Close();
    void Refresh();
    // The entry is the one of the current language.
    static bool IsCurrentLanguage(LanguageEntry* entry);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LanguageSelector, "Game", "LanguageSelector")
