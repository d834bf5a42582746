/*
 * Drives a drop-down made of two objects that trade places, and writes the label of the closed
 * one. The label is worked out from the entries of the settings object and the language number in
 * GameSettings, and nothing is cached here. Neither Toggle nor Close updates the label; that takes
 * a call of Refresh.
 */
#include "managed/game/screens/LanguageSelector.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/GameSettings.h"

namespace Game
{
using namespace VeltoEngine;

bool LanguageSelector::IsCurrentLanguage(LanguageEntry* entry)
{
    return entry != nullptr &&
           entry->LanguageNumber == ambrel::RequireAlive<GameSettings>(GameSettings::Instance).language;
}

void LanguageSelector::Refresh()
{
    ambrel::ArrayOf<LanguageEntry*>* entries = ambrel::RequireAlive(settings).languages;
    // The first match ends the search, so of two entries with the same number the earlier gives
    // the name. Without a list or a match this stays null and the fallback text is written.
    LanguageEntry* current = nullptr;
    if (entries != nullptr)
        for (uintptr_t i = 0; i < entries->length && current == nullptr; ++i)
            if (IsCurrentLanguage((*entries)[i]))
                current = (*entries)[i];
    ambrel::RequireAlive(currentLanguageText)
        .set_text(current != nullptr ? current->DisplayName : ambrel::NewString(kFallbackText));
}

void LanguageSelector::Toggle()
{
    // Read once, before the next line changes it. Only the list's state counts: if both objects
    // were active, the list hides and the closed view stays.
    const bool open = listPanel->get_activeSelf();
    listPanel->SetActive(!open);
    closedView->SetActive(open);
}

void LanguageSelector::Close()
{
    listPanel->SetActive(false);
    closedView->SetActive(true);
}
} // namespace Game

AMBREL_CLASSES(GameLanguageSelector)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<LanguageSelector>(kGameAssembly, kGameNamespace, "LanguageSelector")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("currentLanguageText", &LanguageSelector::currentLanguageText)
        .Field("listPanel", &LanguageSelector::listPanel)
        .Field("closedView", &LanguageSelector::closedView)
        .Field("settings", &LanguageSelector::settings)
        .Method<&LanguageSelector::Toggle>("Toggle")
        .Method<&LanguageSelector::Close>("Close")
        .Method<&LanguageSelector::Refresh>("Refresh")
        .Method<&LanguageSelector::IsCurrentLanguage>("IsCurrentLanguage");
}
