// The settings screen in a playing world: the language list built from the
// screen's entries, a language chosen from it changing every localized text
// and stored at once, the current language's row closed to a second pick, a
// stored language the game has no texts for, the volume sliders that set the
// settings and the audio manager at once but store only on saving, and the
// screen's way back to where it was opened from.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Canvas.h"
#include "managed/game/screens/LanguageSelector.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/ui/LocalizedText.h"
#include "managed/ui/Button.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/settings/SettingsTestWorld.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace settingstest;

// A text graphic draws through a canvas renderer, which nothing adds for it.
VeltoEngine::UI::Text* AddText(VeltoEngine::GameObject* go)
{
    go->AddComponent<VeltoEngine::CanvasRenderer>();
    return go->AddComponent<VeltoEngine::UI::Text>();
}

using Game::LanguageEntry;
using Game::LanguageItem;
using Game::LanguageSelector;
using Game::LocalizedText;
using Game::SettingsScreen;
namespace UI = VeltoEngine::UI;
using kittest::Str;
using kittest::Utf8;

// Tests call Wake() first and NewScreen() after it, so that the kit, the settings and the audio
// manager exist when the screen starts. The pointers below are null until NewScreen() has run.
class SettingsScreenTest : public SettingsTest
{
protected:
    // A row prefab: a button with a label child, under an inactive holder.
    LanguageItem* NewItemPrefab()
    {
        VE::GameObject* holder = world->NewGameObject("Prefabs");
        // The row is active itself but inactive through its holder, so the template does not come
        // alive in the scene, while a row made from it under the active list can.
        holder->SetActive(false);
        VE::GameObject* row = world->NewGameObject("Row");
        row->get_transform()->SetParent(holder->get_transform(), false);
        auto* item = row->AddComponent<LanguageItem>();
        item->button = row->AddComponent<UI::Button>();
        VE::GameObject* label = world->NewGameObject("Label");
        // The label must be a child of the row, so that it travels along when the row is copied.
        label->get_transform()->SetParent(row->get_transform(), false);
        item->label = AddText(label);
        return item;
    }
    static LanguageEntry* Entry(const char* name, int32_t number)
    {
        auto* entry = VE::New<LanguageEntry>();
        entry->DisplayName = Str(name);
        entry->LanguageNumber = number;
        return entry;
    }
    // The screen with the game's five languages, its list and its selector.
    SettingsScreen* NewScreen()
    {
        // The prefab, the list and the sliders are made before the screen, because its setup
        // callback hands them over while the screen's object is still inactive.
        LanguageItem* prefab = NewItemPrefab();
        list = world->NewGameObject("List");
        VE::GameObject* sliders = world->NewGameObject("Sliders");
        auto* music = sliders->AddComponent<UI::Slider>();
        VE::GameObject* soundObject = world->NewGameObject("Sound");
        auto* sound = soundObject->AddComponent<UI::Slider>();
        screen = AddScript<SettingsScreen>("Settings screen", [&](SettingsScreen* s) {
            s->musicSlider = music;
            s->soundSlider = sound;
            s->languageItemPrefab = prefab;
            s->languageListParent = list->get_transform();
            auto* entries = static_cast<ambrel::ArrayOf<LanguageEntry*>*>(
                ambrel::NewArray(ambrel::ClassOf<LanguageEntry>(), 5));
            (*entries)[0] = Entry("English", 10);
            (*entries)[1] = Entry("Русский", 30);
            (*entries)[2] = Entry("Español", 34);
            (*entries)[3] = Entry("简体中文", 40);
            (*entries)[4] = Entry("繁體中文", 41);
            s->languages = entries;
        });
        closedView = world->NewGameObject("Closed view");
        panel = world->NewGameObject("List panel");
        VE::GameObject* caption = world->NewGameObject("Caption");
        // The selector needs the screen and the screen needs the selector, so one of the two links
        // has to be made after AddScript has already activated its object.
        selector = AddScript<LanguageSelector>("Selector", [&](LanguageSelector* l) {
            l->currentLanguageText = AddText(caption);
            l->listPanel = panel;
            l->closedView = closedView;
            l->settings = screen;
        });
        // Set late but before the first frame below, so the screen has its selector by the time
        // its start runs.
        screen->languageSelector = selector;
        world->Frame(); // the screen's start builds the list; the rows start the frame after
        world->Frame();
        return screen;
    }
    // Takes the i-th child of the list, so it holds only after NewScreen() has run its frames, and
    // only for an index below the child count.
    LanguageItem* Row(int32_t i)
    {
        return list->get_transform()->GetChild(i)->get_gameObject()->GetComponent<LanguageItem>();
    }
    LocalizedText* NewText(const char* key)
    {
        // The text graphic goes on the same object as the script, and both it and the key are in
        // place before the object is activated. Shown() later reads the graphic from that same
        // object.
        return AddScript<LocalizedText>(key, [&](LocalizedText* t) {
            AddText(t->get_gameObject());
            t->key = Str(key);
        });
    }
    // Reads what the graphic displays, not the script's key, so a text that was never refreshed
    // shows up as a mismatch.
    static std::string Shown(LocalizedText* t) { return Utf8(t->get_gameObject()->GetComponent<UI::Text>()->get_text()); }

    SettingsScreen* screen = nullptr;
    LanguageSelector* selector = nullptr;
    VE::GameObject* list = nullptr;
    VE::GameObject* panel = nullptr;
    VE::GameObject* closedView = nullptr;
};

TEST_F(SettingsScreenTest, TheListHasOneRowPerLanguageWithItsNameAndNumber)
{
    Wake();
    NewScreen();
    // Asserted, not just expected: with fewer children the loop below would ask for a row that
    // does not exist.
    ASSERT_EQ(list->get_transform()->get_childCount(), 5);
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"English", 10}, {"Русский", 30}, {"Español", 34}, {"简体中文", 40}, {"繁體中文", 41}};
    for (int32_t i = 0; i < 5; ++i)
    {
        LanguageItem* row = Row(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Utf8(row->label->get_text()), expected[size_t(i)].first);
        // The number is checked next to the name because choosing a language goes by number, and a
        // row with the right label could still carry the wrong one.
        EXPECT_EQ(row->get_LanguageNumber(), expected[size_t(i)].second);
    }
}

TEST_F(SettingsScreenTest, ChoosingALanguageChangesEveryTextStoresItAndClosesTheList)
{
    Wake();
    LocalizedText* play = NewText("menu.play");
    LocalizedText* title = NewText("menu.settings");
    NewScreen();
    // The English texts are checked first, so that the changes below are seen to come from the
    // choices.
    EXPECT_EQ(Shown(play), "Play");
    EXPECT_EQ(Shown(title), "Settings");
    // The list is put into its open state by hand, since each choice is expected to flip it to
    // closed.
    panel->SetActive(true);
    closedView->SetActive(false);

    struct Case
    {
        // The rows are pressed in the order 1, 3, 4, 0. English is current at the start and comes
        // last, so no case presses the row of the language already in use, which would be ignored.
        int32_t row;
        int32_t number;
        const char* code;
        const char* play;
        const char* title;
    } cases[] = {{1, 30, "ru", "Играть", "Настройки"},
                 {3, 40, "zh-Hans", "开始", "设置"},
                 {4, 41, "zh-Hant", "開始", "設定"},
                 {0, 10, "en", "Play", "Settings"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // No frame runs between the press and the checks, so the language, the texts, the stored
        // number and the panel must all have changed within the click itself.
        Row(c.row)->button->Activate();
        EXPECT_EQ(settings->language, c.number);
        EXPECT_EQ(CurrentCode(), c.code);
        EXPECT_EQ(Shown(play), c.play);
        EXPECT_EQ(Shown(title), c.title);
        // The default of -1 is no language's number, so a key that was never written fails the
        // check.
        EXPECT_EQ(PlayerPrefs::GetInt(Game::GameSettings::kLanguageKey, -1), c.number) << "stored at once";
        EXPECT_FALSE(panel->get_activeSelf()) << "the choice closes the list";
        EXPECT_TRUE(closedView->get_activeSelf());
        selector->Toggle(); // open again for the next choice
        EXPECT_TRUE(panel->get_activeSelf());
        EXPECT_FALSE(closedView->get_activeSelf());
        world->Frame();
    }
    selector->Refresh();
    // The last case was row 0, so the caption has to name English again.
    EXPECT_EQ(Utf8(selector->currentLanguageText->get_text()), "English");
}

TEST_F(SettingsScreenTest, TheCurrentLanguagesRowCannotBePickedAgain)
{
    Wake();
    NewScreen();
    Row(1)->button->Activate(); // Russian
    world->Frame();
    // With Russian chosen, row 1 is the one closed to a pick; rows 0, 2, 3 and 4 must stay open.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Row(i)->button->get_interactable(), i != 1) << i;
    // -7 is a marker that no row can write. Should the second press store anything, 30 would
    // replace it.
    PlayerPrefs::SetInt(Game::GameSettings::kLanguageKey, -7);
    // The state is remembered, not assumed, because the first choice has already toggled the
    // panel.
    const bool panelOpen = panel->get_activeSelf();
    Row(1)->button->Activate();
    EXPECT_EQ(PlayerPrefs::GetInt(Game::GameSettings::kLanguageKey, 0), -7) << "nothing chosen, nothing saved";
    EXPECT_EQ(panel->get_activeSelf(), panelOpen) << "the list did not toggle";
}

TEST_F(SettingsScreenTest, AStoredLanguageWithoutTextsKeepsTheKitAndShowsTheFallback)
{
    // Written before Wake(), as the settings take their language from the preferences while
    // starting. No entry in the list has the number 15.
    PlayerPrefs::SetInt(Game::GameSettings::kLanguageKey, 15);
    Wake();
    NewScreen();
    // The settings keep the unknown number although the kit runs in English, so the two may
    // disagree.
    EXPECT_EQ(settings->language, 15);
    EXPECT_EQ(CurrentCode(), "en");
    selector->Refresh();
    // No entry matches 15, so the selector has no name to show and uses its fallback.
    EXPECT_EQ(Utf8(selector->currentLanguageText->get_text()), LanguageSelector::kFallbackText);

    // Set on purpose too: stored, the kit left as it is.
    SettingsScreen::SetLanguage(30);
    // Moving the kit to Russian first tells "left as it is" from "reset to English": after the 15
    // below it must still say ru.
    EXPECT_EQ(CurrentCode(), "ru");
    SettingsScreen::SetLanguage(15);
    EXPECT_EQ(CurrentCode(), "ru");
    EXPECT_EQ(PlayerPrefs::GetInt(Game::GameSettings::kLanguageKey, -1), 15);
}

TEST_F(SettingsScreenTest, ALanguageWhoseTableIsMissingIsStoredWhileTheTextsStayAsTheyWere)
{
    Wake();
    LocalizedText* play = NewText("menu.play");
    NewScreen();
    // The capture starts once the scene is up, so the entries counted at the end come from this
    // press alone.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                      velto::test::ScopedLogCapture::Console::kSilence);
    // The kit's language list names es, but the world holds no Localization/es resource, so the
    // load fails after the choice is made.
    Row(2)->button->Activate(); // Spanish: on offer, no table shipped
    // The number is kept and stored even though the load failed, while the kit and the text stay
    // in English.
    EXPECT_EQ(settings->language, 34);
    EXPECT_EQ(PlayerPrefs::GetInt(Game::GameSettings::kLanguageKey, -1), 34);
    EXPECT_EQ(CurrentCode(), "en") << "the kit keeps its language";
    EXPECT_EQ(Shown(play), "Play");
    EXPECT_FALSE(log.Entries().empty()) << "the kit reports the missing table";
}

TEST_F(SettingsScreenTest, SlidersSetTheSettingsAndTheAudioAtOnceAndAreStoredOnlyBySaving)
{
    // The two volumes differ from each other, so a music value landing on the sound slider would
    // be noticed.
    PlayerPrefs::SetFloat(Game::GameSettings::kMusicVolumeKey, 0.25f);
    PlayerPrefs::SetFloat(Game::GameSettings::kSoundVolumeKey, 0.75f);
    Wake();
    NewScreen();
    screen->LoadSliders();
    EXPECT_FLOAT_EQ(screen->musicSlider->get_value(), 0.25f);
    EXPECT_FLOAT_EQ(screen->soundSlider->get_value(), 0.75f);

    screen->musicSlider->set_value(0.9f);
    // The handler is called directly, because the fixture connects no slider event to it. It reads
    // the slider, so the value has to be set first.
    screen->OnMusicChanged();
    screen->soundSlider->set_value(0.1f);
    screen->OnSoundChanged();
    EXPECT_FLOAT_EQ(settings->musicVolume, 0.9f);
    EXPECT_FLOAT_EQ(settings->soundVolume, 0.1f);
    // The master level is not part of either slider and must stay at 1.
    EXPECT_FLOAT_EQ(audio->master, 1.0f);
    EXPECT_FLOAT_EQ(audio->musicVolume, 0.9f);
    EXPECT_FLOAT_EQ(audio->soundVolume, 0.1f);
    // The settings already hold 0.9, while the preference still has the 0.25 written at the top.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Game::GameSettings::kMusicVolumeKey, -1.0f), 0.25f) << "not stored yet";

    // A restart without saving: the stored volumes come back.
    settings->Load();
    EXPECT_FLOAT_EQ(settings->musicVolume, 0.25f);
    EXPECT_FLOAT_EQ(settings->soundVolume, 0.75f);

    // Load() put 0.25 and 0.75 back into the settings but left the sliders at 0.9 and 0.1, so
    // calling the handlers again carries those values over.
    screen->OnMusicChanged();
    screen->OnSoundChanged();
    screen->SaveSettings();
    // Loading once more after the save proves that 0.9 and 0.1 come from the preferences and are
    // not just left in memory.
    settings->Load();
    EXPECT_FLOAT_EQ(settings->musicVolume, 0.9f);
    EXPECT_FLOAT_EQ(settings->soundVolume, 0.1f);
}

// However the screen comes up, its sliders show the settings' volumes.
TEST_F(SettingsScreenTest, EachEnableShowsTheSettingsVolumesOnTheSliders)
{
    PlayerPrefs::SetFloat(Game::GameSettings::kMusicVolumeKey, 0.25f);
    PlayerPrefs::SetFloat(Game::GameSettings::kSoundVolumeKey, 0.75f);
    Wake();
    NewScreen();
    // LoadSliders() is not called here, so the values can only come from the screen being enabled.
    EXPECT_FLOAT_EQ(screen->musicSlider->get_value(), 0.25f) << "enabled with the scene";
    EXPECT_FLOAT_EQ(screen->soundSlider->get_value(), 0.75f);

    // Only the settings change; the slider still shows 0.25 until the screen is enabled again.
    settings->musicVolume = 0.4f;
    screen->Close();
    screen->Open(nullptr);
    EXPECT_FLOAT_EQ(screen->musicSlider->get_value(), 0.4f) << "opened again";
}

TEST_F(SettingsScreenTest, ItOpensOverTheScreenItCameFromAndGoesBackToItOnce)
{
    Wake();
    NewScreen();
    VE::GameObject* title = world->NewGameObject("Title screen");
    // Hidden beforehand, so that Open() itself has to show the screen.
    screen->get_gameObject()->SetActive(false);
    screen->Open(title);
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(title->get_activeSelf());
    screen->Close();
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(title->get_activeSelf());
    // The target is dropped once used; otherwise a later Close() would bring the title screen up
    // again.
    EXPECT_EQ(screen->backTarget, nullptr);

    // Closed with no back target, or with one destroyed meanwhile: it only hides.
    title->SetActive(false);
    // Shown without Open(), so there is still no back target when it closes.
    screen->get_gameObject()->SetActive(true);
    screen->Close();
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(title->get_activeSelf());
    VE::GameObject* doomed = world->NewGameObject("Group screen");
    screen->Open(doomed);
    // The screen still holds its reference when the object behind it goes, so Close() must notice
    // that the target is dead and not activate it.
    VE::EngineObject::DestroyImmediate(doomed);
    screen->Close();
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
    EXPECT_EQ(screen->backTarget, nullptr);
}

TEST_F(SettingsScreenTest, ADestroyedTextNoLongerListensAndAMissingKeyShowsTheKey)
{
    Wake();
    LocalizedText* kept = NewText("menu.play");
    LocalizedText* doomed = NewText("menu.settings");
    LocalizedText* unknown = NewText("menu.unknown");
    world->Frame();
    EXPECT_EQ(Shown(unknown), "menu.unknown");
    // Destroyed before the language changes, so a listener left behind in the kit would be called
    // by SetLanguage() below.
    VE::EngineObject::DestroyImmediate(doomed->get_gameObject());
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                      velto::test::ScopedLogCapture::Console::kSilence);
    // No screen exists in this test: SetLanguage() is static and works through the settings alone.
    SettingsScreen::SetLanguage(30);
    EXPECT_EQ(Shown(kept), "Играть");
    EXPECT_EQ(log.Count("Exception"), 0u) << "no listener of a destroyed text is called";
    // The kit goes first in a teardown: the texts' own destruction asks for no new one.
    VE::EngineObject::DestroyImmediate(kit->get_gameObject());
    VE::EngineObject::DestroyImmediate(kept->get_gameObject());
    // An instance here would mean that destroying the text had created a new kit.
    EXPECT_FALSE(LanguageManager::get_HasInstance());
}
} // namespace
