/*
 * Keeps on-screen text in step with the shared LanguageManager. LocalizedText and
 * LocalizationDebugWindow follow one pattern: Start subscribes a handler and keeps it in
 * m_Listener, and OnDestroy takes that same handler off again. A language change, also one begun
 * by the window's own buttons, comes back through OnLanguageChanged, where the text looks its key
 * up again and the window takes the new table. LanguageListFiller stands apart: it hands a fixed
 * list to its drop-down once and never asks the manager.
 */
#include "managed/game/ui/LocalizedText.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/imgui/GUILayout.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/ui/DropdownList.h"

namespace Game
{
using namespace VeltoEngine;
using SmartLocalization::LanguageManager;
using SmartLocalization::LocalizedCulture;

// ---- LocalizedText ---------------------------------------------------------------------

void LocalizedText::Ctor()
{
    // A component whose key is not set afterwards looks up this placeholder instead of null.
    key = ambrel::NewString(kDefaultKey);
}

void LocalizedText::Start()
{
    // Has to come before Refresh, which raises when text is missing.
    text = GetComponent<UI::Text>();
    // The handler finds its method by name, so this string must match the one registered at the
    // end of the file.
    m_Listener = SmartLocalization::NewChangeLanguageHandler(this, "OnLanguageChanged");
    LanguageManager::get_Instance()->add_OnChangeLanguage(m_Listener);
    // The subscription covers later changes only; the first text is written here.
    Refresh();
}

// A null m_Listener means Start never subscribed, so there is nothing to take off.
void LocalizedText::OnDestroy()
{
    // The kit may be gone first while the scene is torn down; none is made
    // for this.
    if (m_Listener != nullptr && LanguageManager::get_HasInstance())
        LanguageManager::get_Instance()->remove_OnChangeLanguage(m_Listener);
    m_Listener = nullptr;
}

void LocalizedText::Refresh()
{
    // Raised before the kit is asked: a destroyed text raises too.
    if (!text)
        RaiseNullReference();
    // The key is read on each call, so code that changes it has to call Refresh to show the new
    // text at once.
    text->set_text(LanguageManager::get_Instance()->GetTextValue(key));
}

void LocalizedText::OnLanguageChanged(LanguageManager*)
{
    Refresh();
}

// ---- LocalizationDebugWindow -----------------------------------------------------------

void LocalizationDebugWindow::Start()
{
    languageManager = LanguageManager::get_Instance();
    // The device's language is applied before the table is fetched below. A null answer leaves the
    // current language in place.
    if (LocalizedCulture* device = languageManager->GetDeviceCultureIfSupported())
        languageManager->ChangeLanguage(device);
    // With no languages both fields keep their values and OnGUI draws nothing, but the
    // subscription below is still made.
    if (languageManager->get_NumberOfSupportedLanguages() == 0)
        Debug::LogError(ambrel::NewString(kNoLanguagesText));
    else
    {
        currentLanguageValues = languageManager->get_LanguageDatabase();
        availableLanguages = languageManager->GetSupportedLanguages();
    }
    m_Listener = SmartLocalization::NewChangeLanguageHandler(this, "OnLanguageChanged");
    languageManager->add_OnChangeLanguage(m_Listener);
}

void LocalizationDebugWindow::OnDestroy()
{
    if (m_Listener != nullptr && LanguageManager::get_HasInstance())
        LanguageManager::get_Instance()->remove_OnChangeLanguage(m_Listener);
    m_Listener = nullptr;
}

void LocalizationDebugWindow::OnLanguageChanged(LanguageManager* manager)
{
    // Only the table is replaced; availableLanguages stays as Start read it.
    currentLanguageValues = manager->get_LanguageDatabase();
}

void LocalizationDebugWindow::OnGUI()
{
    // Returning before the first Begin call keeps the layout groups paired.
    if (!languageManager || languageManager->get_NumberOfSupportedLanguages() == 0)
        return;
    // Keys and values share one width so that they line up under the headers: two columns of 460
    // make a row of 920.
    auto column = [] { return GUIAutoLayout::Requests(GUIAutoLayout::Width(kColumnWidth)); };
    if (LocalizedCulture* culture = languageManager->get_CurrentlyLoadedCulture())
    {
        GUIAutoLayout::Label(ambrel::Concat(kCurrentCultureText, culture->displayName), nullptr);
    }
    GUIAutoLayout::BeginHorizontal(nullptr);
    GUIAutoLayout::Label(ambrel::NewString(kKeyHeader), column());
    GUIAutoLayout::Label(ambrel::NewString(kValueHeader), column());
    GUIAutoLayout::EndHorizontal();

    // The returned position is stored and passed back on the next pass; otherwise the view would
    // not stay scrolled.
    valuesScrollPosition = GUIAutoLayout::BeginScrollView(valuesScrollPosition, nullptr);
    const int32_t count = currentLanguageValues != nullptr ? ambrel::DictionaryCount(currentLanguageValues) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GUIAutoLayout::BeginHorizontal(nullptr);
        GUIAutoLayout::Label(static_cast<String*>(ambrel::DictionaryKeyAt(currentLanguageValues, i)), column());
        GUIAutoLayout::Label(static_cast<String*>(ambrel::DictionaryValueAt(currentLanguageValues, i)), column());
        GUIAutoLayout::EndHorizontal();
    }
    GUIAutoLayout::EndScrollView();

    languagesScrollPosition = GUIAutoLayout::BeginScrollView(languagesScrollPosition, nullptr);
    const int32_t languages = availableLanguages != nullptr ? availableLanguages->size : 0;
    for (int32_t i = 0; i < languages; ++i)
    {
        auto* culture = static_cast<LocalizedCulture*>(ambrel::ListGet(availableLanguages, i));
        // True only on the pass that handles the click. The change may replace
        // currentLanguageValues, which is harmless to the loop above because it has already ended.
        if (GUIAutoLayout::Button(culture->displayName, GUIAutoLayout::Requests(GUIAutoLayout::Width(kButtonWidth))))
            languageManager->ChangeLanguage(culture);
    }
    GUIAutoLayout::EndScrollView();
}
// ---- LanguageListFiller ----------------------------------------------------------------

const char* const LanguageListFiller::kNames[kNameCount] = {
    "English",   "Русский", "Español", "Deutsch",  "Français", "Italiano",
    "Português", "日本語",  "한국어",  "简体中文", "繁體中文",
};

void LanguageListFiller::Start()
{
    // A destroyed drop-down raises too: filling it is managed work.
    if (!dropdown)
        RaiseNullReference();
    // Keeps the order of kNames, so "Español" is entry 2 of the list.
    ambrel::List* names = ambrel::NewList(ManagedClassOf<String>());
    for (const char* name : kNames)
        ambrel::ListAdd(names, ambrel::NewString(name));
    dropdown->SetItems(names);
}
} // namespace Game

AMBREL_CLASSES(GameLocalizedText)
{
    using namespace ambrel;
    using namespace Game;
    // m_Listener is left out of serialization because Start makes a new one for each run.
    DefineClass<LocalizedText>(kGameAssembly, kGameNamespace, "LocalizedText")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("key", &LocalizedText::key)
        .Field("text", &LocalizedText::text, kFieldPrivate)
        .Field("m_Listener", &LocalizedText::m_Listener, kFieldPrivate | kFieldNotSerialized)
        .Method<&LocalizedText::Ctor>(".ctor")
        .Method<&LocalizedText::Refresh>("Refresh")
        .Method<&LocalizedText::OnLanguageChanged>("OnLanguageChanged");
    DefineClass<LocalizationDebugWindow>(kGameAssembly, kGameNamespace, "LocalizationDebugWindow")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("languageManager", &LocalizationDebugWindow::languageManager, kFieldPrivate | kFieldNotSerialized)
        .Field("availableLanguages", &LocalizationDebugWindow::availableLanguages, kFieldPrivate | kFieldNotSerialized)
        .Field("valuesScrollPosition", &LocalizationDebugWindow::valuesScrollPosition, kFieldPrivate)
        .Field("languagesScrollPosition", &LocalizationDebugWindow::languagesScrollPosition, kFieldPrivate)
        .Field("m_Listener", &LocalizationDebugWindow::m_Listener, kFieldPrivate | kFieldNotSerialized)
        .Method<&LocalizationDebugWindow::OnLanguageChanged>("OnLanguageChanged");
    DefineClass<LanguageListFiller>(kGameAssembly, kGameNamespace, "LanguageListFiller")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("dropdown", &LanguageListFiller::dropdown);
}
