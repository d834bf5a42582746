#pragma once
// The settings screen: the music and sound sliders and the language choice.
// It opens over the screen it came from and returns to it. Volume changes go
// to GameSettings and GameAudio at once but are stored only by SaveSettings
// (called from the scene); the sliders take the settings' volumes each time
// the screen is enabled. A language change is applied to the localization
// kit and stored at once.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/ui/Button.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

// One language offered on the screen, configured in the scene.
struct LanguageEntry : Object
{
    String* DisplayName;
    int32_t LanguageNumber; // a system-language value
};

struct LanguageItem;
struct LanguageSelector;

// void (LanguageItem item): the listeners of LanguageItem's Clicked.
struct LanguageItemHandler : ambrel::Delegate
{
};

// One row of the language list. The row of the current language cannot be
// picked again: its button is not interactable.
struct LanguageItem : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Button> button;
    Ref<VeltoEngine::UI::Text> label;
    LanguageItemHandler* Clicked;
    int32_t languageNumber;

    int32_t get_LanguageNumber() { return languageNumber; }
    void set_LanguageNumber(int32_t value) { languageNumber = value; }
    void add_Clicked(LanguageItemHandler* value);
    void remove_Clicked(LanguageItemHandler* value);

    void Start();
    void Update();
    void Setup(Ref<LanguageEntry> entry);
    void OnButtonClicked();
};

struct SettingsScreen : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Slider> musicSlider;
    Ref<VeltoEngine::UI::Slider> soundSlider;
    LanguageItem* languageItemPrefab;
    Ref<VeltoEngine::Transform> languageListParent;
    ambrel::ArrayOf<LanguageEntry*>* languages;
    Ref<LanguageSelector> languageSelector;
    Ref<VeltoEngine::GameObject> backTarget; // null while closed

    void Start();
    // However the screen comes up (a Settings button, or the menu scene
    // entered on it from a level), its sliders show the saved volumes.
    void OnEnable();
    void Open(Ref<VeltoEngine::GameObject> back);
    // Opens the settings screen on holder, closed (inactive) as it is, with
    // back as where Back returns to. A message would not reach it: inactive
    // objects receive none.
    static void OpenOn(Ref<VeltoEngine::GameObject> holder, Ref<VeltoEngine::GameObject> back);
    void Close();
    void LoadSliders();
    void OnMusicChanged();
    void OnSoundChanged();
    void SaveSettings();
    void OnLanguageChosen(Ref<LanguageItem> item);

    // Stores the language and applies it to the kit (only the five languages
    // the game has texts for reach it), then saves the settings.
    static void SetLanguage(int32_t number);

private:
    void ApplyVolumes();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LanguageEntry, "Game", "LanguageEntry")
AMBREL_MANAGED_NAME(Game::LanguageItemHandler, "Game", "LanguageItemHandler")
AMBREL_MANAGED_NAME(Game::LanguageItem, "Game", "LanguageItem")
AMBREL_MANAGED_NAME(Game::SettingsScreen, "Game", "SettingsScreen")
