#pragma once
// Texts from the localization kit: LocalizedText shows the text of its key in
// the current language and follows every language change;
// LocalizationDebugWindow is an immediate-mode window that lists the current
// language's table and switches to any language on offer;
// LanguageListFiller puts the fixed list of language names into a drop-down.
#include "managed/kits/localization/LanguageManager.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

struct LocalizedText : VeltoEngine::MonoBehaviour
{
    String* key;
    Ref<VeltoEngine::UI::Text> text;
    SmartLocalization::ChangeLanguageEventHandler* m_Listener;

    static constexpr const char* kDefaultKey = "text.missing";

    void Ctor();
    void Start();
    void OnDestroy();
    void Refresh();
    void OnLanguageChanged(SmartLocalization::LanguageManager* manager);
};

struct LocalizationDebugWindow : VeltoEngine::MonoBehaviour
{
    Ref<SmartLocalization::LanguageManager> languageManager;
    ambrel::Dictionary* currentLanguageValues; // key -> text of the loaded language
    ambrel::List* availableLanguages;          // of LocalizedCulture
    VeltoEngine::Vector2 valuesScrollPosition;
    VeltoEngine::Vector2 languagesScrollPosition;
    SmartLocalization::ChangeLanguageEventHandler* m_Listener;

    static constexpr const char* kNoLanguagesText = "No languages are on offer: the localization data is missing.";
    static constexpr const char* kCurrentCultureText = "Current language: ";
    static constexpr const char* kKeyHeader = "Key";
    static constexpr const char* kValueHeader = "Value";
    static constexpr float kColumnWidth = 460.0f;
    static constexpr float kButtonWidth = 960.0f;

    void Start();
    void OnDestroy();
    void OnGUI();
    void OnLanguageChanged(SmartLocalization::LanguageManager* manager);
};
struct DropdownList;

struct LanguageListFiller : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kNameCount = 11;
    static const char* const kNames[kNameCount];

    Ref<DropdownList> dropdown;
    void Start();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LanguageListFiller, "Game", "LanguageListFiller")
AMBREL_MANAGED_NAME(Game::LocalizedText, "Game", "LocalizedText")
AMBREL_MANAGED_NAME(Game::LocalizationDebugWindow, "Game", "LocalizationDebugWindow")
