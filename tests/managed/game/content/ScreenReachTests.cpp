// The built game's screens as a player reaches them: every screen of the
// menu has its way back by its Back button and by Escape, the settings open
// from the title, the groups, the level list and the hud's menu; at every
// screen size each screen and the first level's tutorial stay whole on the
// screen, the hud keeps to the top edge with its menu out of sight until
// opened and Clear keeps to its corner; and no label of the menu or the hud
// breaks a word in any of the game's languages (measured with the labels'
// own text generators).
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/InputManager.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/TextGenerators.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/LevelSelectScreens.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/screens/Tutorial.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/ui/LocalizedText.h"
#include "managed/kits/localization/LanguageManager.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventTrigger.h"
#include "managed/ui/Graphic.h"
#include "managed/ui/GraphicRaycaster.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/content/BuiltGameTest.h"
#include "tools/databuild/GameAssets.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;
using builtgame::ScriptAt;

const std::string kCanvas = "Menu canvas/";
const std::string kTitle = kCanvas + "Title", kGroups = kCanvas + "Groups", kLevels = kCanvas + "Levels",
                  kSettings = kCanvas + "Settings panel", kPopup = kCanvas + "Locked popup";
const std::vector<std::string> kScreens = {kTitle, kGroups, kLevels, kSettings, kPopup};
constexpr int kMenuScene = 1, kGameScene = 2;
constexpr int32_t kEscape = 27;

bool Active(const std::string& path)
{
    ::Transform* t = FindGameObjectByPath(path.c_str());
    return t != nullptr && t->GetGameObject().IsSelfActive();
}

// The script of T's class on the object at path under the canvas at its
// root, inactive or not.
template <typename T> T* FindUnder(const std::string& path)
{
    auto* raycaster = ScriptAt<ui::GraphicRaycaster>(path.substr(0, path.find('/')));
    if (raycaster == nullptr)
        return nullptr;
    ambrel::ArrayOf<T*>* all = raycaster->template GetComponentsInChildren<T>(true);
    for (uintptr_t i = 0; all != nullptr && i < all->length; ++i)
    {
        std::string at = ambrel::StringToUTF8((*all)[i]->get_gameObject()->get_name());
        for (VE::Transform* p = (*all)[i]->get_transform()->get_parent(); p != nullptr; p = p->get_parent())
            at = ambrel::StringToUTF8(p->get_gameObject()->get_name()) + "/" + at;
        if (at == path)
            return (*all)[i];
    }
    return nullptr;
}

struct Box
{
    float left, bottom, right, top;
};

// A rect's box in the screen's pixels (the overlay canvases' world space).
Box BoxOf(VE::RectTransform* rect)
{
    auto* array = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(ambrel::ClassOf<VE::Vector3>(), 4));
    rect->GetWorldCorners(array);
    return {(*array)[0].x, (*array)[0].y, (*array)[2].x, (*array)[2].y};
}

std::string Describe(const Box& b)
{
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.bottom) + ") - (" + std::to_string(b.right) + ", " +
           std::to_string(b.top) + ")";
}

class BuiltScreens : public BuiltGameTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuiltGameTest::SetUp());
        m_Width = GetScreenManager().GetWidth();
        m_Height = GetScreenManager().GetHeight();
        ASSERT_TRUE(RunUntilScene(kMenuScene, 300)) << m_Console.ConsoleText();
        Frames(5);
    }
    void TearDown() override
    {
        SetRenderingSizeFromSurface(m_Width, m_Height);
        BuiltGameTest::TearDown();
    }

    void Click(const std::string& path)
    {
        auto* button = ScriptAt<ui::Button>(path);
        ASSERT_NE(button, nullptr) << path;
        button->get_onClick()->Invoke();
        Frames(2);
    }
    void PressEscape()
    {
        GetInputManager().SetKeyState(kEscape, true);
        Frame();
        GetInputManager().SetKeyState(kEscape, false);
        Frame();
    }
    void OpenGroup(int32_t group)
    {
        auto* groups = ScriptAt<Game::GroupSelectScreen>(kGroups);
        ASSERT_NE(groups, nullptr);
        groups->OpenGroup(group);
        Frames(2);
    }
    // Plays the title's Play into the level scene.
    void PlayLevel()
    {
        Click(kTitle + "/Play");
        ASSERT_TRUE(RunUntilScene(kGameScene, 300)) << m_Console.ConsoleText();
        Frames(30);
    }
    std::set<std::string> Shown() const
    {
        std::set<std::string> shown;
        for (const std::string& screen : kScreens)
            if (Active(screen))
                shown.insert(screen);
        return shown;
    }
    void Resize(int width, int height)
    {
        SetRenderingSizeFromSurface(width, height);
        Frames(3);
    }

    int m_Width = 0, m_Height = 0;
};

// Every graphic drawn under the path lies on the screen (half a pixel of
// rounding), but those under skip. The canvas is the path's first object
// unless named.
void ExpectOnScreen(const std::string& root, float width, float height, const std::string& skip = {},
                    std::string canvas = {})
{
    if (canvas.empty())
        canvas = root.substr(0, root.find('/'));
    auto* raycaster = ScriptAt<ui::GraphicRaycaster>(canvas);
    ASSERT_NE(raycaster, nullptr) << canvas;
    ambrel::ArrayOf<ui::Graphic*>* graphics = raycaster->GetComponentsInChildren<ui::Graphic>(false);
    ASSERT_NE(graphics, nullptr);
    int checked = 0;
    for (uintptr_t i = 0; i < graphics->length; ++i)
    {
        ui::Graphic* graphic = (*graphics)[i];
        std::string path = ambrel::StringToUTF8(graphic->get_gameObject()->get_name());
        for (VE::Transform* p = graphic->get_transform()->get_parent(); p != nullptr; p = p->get_parent())
            path = ambrel::StringToUTF8(p->get_gameObject()->get_name()) + "/" + path;
        if (path.rfind(root, 0) != 0 || (!skip.empty() && path.rfind(skip, 0) == 0))
            continue;
        const Box b = BoxOf(graphic->get_rectTransform());
        ++checked;
        EXPECT_TRUE(b.left >= -0.5f && b.bottom >= -0.5f && b.right <= width + 0.5f && b.top <= height + 0.5f)
            << path << " at " << Describe(b) << " on a " << width << " x " << height << " screen";
    }
    EXPECT_GT(checked, 0) << root;
}

struct ScreenSize
{
    int width, height;
};
const ScreenSize kSizes[] = {{320, 480}, {750, 1334}, {414, 736}, {768, 1024}, {640, 960}};

} // namespace

TEST_F(BuiltScreens, EveryScreenOfTheMenuGoesBackByItsBackButtonAndByEscape)
{
    const struct
    {
        const char* what;
        std::function<void()> act;
        std::set<std::string> shown;
    } steps[] = {
        {"the title at the start", [] {}, {kTitle}},
        {"the title's Levels", [&] { Click(kTitle + "/Levels"); }, {kGroups}},
        {"Escape on the groups", [&] { PressEscape(); }, {kTitle}},
        {"Levels again", [&] { Click(kTitle + "/Levels"); }, {kGroups}},
        {"an open group", [&] { OpenGroup(1); }, {kLevels}},
        {"the level list's Back", [&] { Click(kLevels + "/Back"); }, {kGroups}},
        {"the group again", [&] { OpenGroup(1); }, {kLevels}},
        // The groups' own key sees the same press in the same frame.
        {"Escape goes back one screen only", [&] { PressEscape(); }, {kGroups}},
        // The pop-up over the groups, which show dimmed behind it.
        {"a locked group's lock", [&] { Click(kGroups + "/Group 2/Lock"); }, {kGroups, kPopup}},
        {"Escape on the pop-up", [&] { PressEscape(); }, {kGroups}},
        {"the lock again, the pop-up's Back",
         [&]
         {
             Click(kGroups + "/Group 2/Lock");
             Click(kPopup + "/Back");
         },
         {kGroups}},
        {"the groups' Settings", [&] { Click(kGroups + "/Settings"); }, {kSettings}},
        {"Escape on the settings", [&] { PressEscape(); }, {kGroups}},
        {"the level list's Settings",
         [&]
         {
             OpenGroup(1);
             Click(kLevels + "/Settings");
         },
         {kSettings}},
        {"the settings' Back", [&] { Click(kSettings + "/Back"); }, {kLevels}},
        {"Back and Back",
         [&]
         {
             Click(kLevels + "/Back");
             Click(kGroups + "/Back");
         },
         {kTitle}},
        // The title stays below the panel, which covers it whole.
        {"the title's Settings", [&] { Click(kTitle + "/Settings"); }, {kTitle, kSettings}},
        {"Escape on them", [&] { PressEscape(); }, {kTitle}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(Shown(), step.shown);
        if (HasFailure())
            break;
    }
    // The pop-up says why the group stays shut.
    auto* message = FindUnder<ui::Text>(kPopup + "/Message");
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(ambrel::IsNullOrEmpty(message->get_text()));

    // A group unlocked since opens its own level list from the groups.
    Game::GameSettings::Instance->SetGroupUnlocked(3, true);
    Click(kTitle + "/Levels");
    OpenGroup(3);
    EXPECT_EQ(Shown(), std::set<std::string>{kLevels});
    auto* levels = ScriptAt<Game::LevelSelectScreen>(kLevels);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(ambrel::StringToUTF8(levels->titleText->get_text()), "Windy Hills");
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}

// The settings' sliders show the volumes of the settings however the panel
// opens: by each screen's Settings, and in a menu scene loaded on it from
// the hud's menu; a slide is heard at once and Back stores it, so a restart
// without Back brings the stored volumes back.
TEST_F(BuiltScreens, TheSettingsSlidersShowTheVolumesOfTheSettingsWhereverThePanelOpens)
{
    Game::GameSettings* settings = Game::GameSettings::Instance;
    ASSERT_NE(settings, nullptr);
    const auto expectSliders = [&](float music, float sound)
    {
        auto* musicSlider = FindUnder<ui::Slider>(kSettings + "/Music slider");
        auto* soundSlider = FindUnder<ui::Slider>(kSettings + "/Sound slider");
        ASSERT_NE(musicSlider, nullptr);
        ASSERT_NE(soundSlider, nullptr);
        EXPECT_FLOAT_EQ(musicSlider->get_value(), music);
        EXPECT_FLOAT_EQ(soundSlider->get_value(), sound);
    };
    // Volumes stored by an earlier run, read back as a restart reads them.
    PlayerPrefs::SetFloat(Game::GameSettings::kMusicVolumeKey, 0.2f);
    PlayerPrefs::SetFloat(Game::GameSettings::kSoundVolumeKey, 0.8f);
    settings->Load();
    const struct
    {
        const char* way;
        std::function<void()> open, back;
        float music, sound;
    } ways[] = {
        {"the title's Settings", [&] { Click(kTitle + "/Settings"); }, [&] { Click(kSettings + "/Back"); }, 0.2f, 0.8f},
        {"the groups' Settings",
         [&]
         {
             Click(kTitle + "/Levels");
             Click(kGroups + "/Settings");
         },
         [&] { Click(kSettings + "/Back"); }, 0.3f, 0.6f},
        {"the level list's Settings",
         [&]
         {
             OpenGroup(1);
             Click(kLevels + "/Settings");
         },
         [&]
         {
             Click(kSettings + "/Back");
             Click(kLevels + "/Back");
             Click(kGroups + "/Back");
         },
         0.4f, 0.9f},
    };
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.way);
        // Volumes the panel has not shown yet.
        settings->musicVolume = w.music;
        settings->soundVolume = w.sound;
        w.open();
        ASSERT_TRUE(Active(kSettings));
        expectSliders(w.music, w.sound);
        w.back();
    }

    // A slide sets the volume and the music at once; Back stores it.
    Click(kTitle + "/Settings");
    FindUnder<ui::Slider>(kSettings + "/Music slider")->set_value(0.65f);
    FindUnder<ui::Slider>(kSettings + "/Sound slider")->set_value(0.35f);
    EXPECT_FLOAT_EQ(settings->musicVolume, 0.65f);
    EXPECT_FLOAT_EQ(settings->soundVolume, 0.35f);
    ASSERT_NE(Game::GameAudio::Instance, nullptr);
    EXPECT_FLOAT_EQ(Game::GameAudio::Instance->musicVolume, 0.65f);
    EXPECT_FLOAT_EQ(Game::GameAudio::Instance->soundVolume, 0.35f);
    Click(kSettings + "/Back");
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Game::GameSettings::kMusicVolumeKey, -1.0f), 0.65f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Game::GameSettings::kSoundVolumeKey, -1.0f), 0.35f);

    // A slide not stored, then a restart: the stored volumes come back and
    // show in the menu scene the hud's Settings opens on.
    Click(kTitle + "/Settings");
    FindUnder<ui::Slider>(kSettings + "/Music slider")->set_value(0.05f);
    settings->Load();
    EXPECT_FLOAT_EQ(settings->musicVolume, 0.65f);
    ASSERT_NO_FATAL_FAILURE(PlayLevel());
    Click("Hud/Menu/Bar/Settings");
    ASSERT_TRUE(RunUntilScene(kMenuScene, 300)) << m_Console.ConsoleText();
    Frames(10);
    ASSERT_TRUE(Active(kSettings));
    expectSliders(0.65f, 0.35f);
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}

// Whatever a player presses in the menu clicks: every button and every
// card that takes presses through an event trigger carries the click.
TEST_F(BuiltScreens, EveryButtonAndCardOfTheMenuClicks)
{
    auto* raycaster = ScriptAt<ui::GraphicRaycaster>("Menu canvas");
    ASSERT_NE(raycaster, nullptr);
    int checked = 0;
    auto expectClicks = [&](auto* all)
    {
        for (uintptr_t i = 0; all != nullptr && i < all->length; ++i)
        {
            ++checked;
            EXPECT_NE((*all)[i]->template GetComponent<Game::ClickSound>(), nullptr)
                << ambrel::StringToUTF8((*all)[i]->get_gameObject()->get_name()) << " is silent";
        }
    };
    expectClicks(raycaster->GetComponentsInChildren<ui::Button>(true));
    expectClicks(raycaster->GetComponentsInChildren<ui::EventTrigger>(true));
    EXPECT_GT(checked, 20);
}

// The hud's Settings opens the menu on the settings, whose Back shows the
// title; Escape in a level asks first, and Leave leaves for its level select.
TEST_F(BuiltScreens, TheHudsMenuOpensTheSettingsAndEscapeAsksBeforeLeavingTheLevel)
{
    ASSERT_NO_FATAL_FAILURE(PlayLevel());
    Click("Hud/Menu/Bar/Settings");
    ASSERT_TRUE(RunUntilScene(kMenuScene, 300)) << m_Console.ConsoleText();
    Frames(10);
    EXPECT_EQ(Shown(), (std::set<std::string>{kTitle, kSettings}));
    Click(kSettings + "/Back");
    EXPECT_EQ(Shown(), std::set<std::string>{kTitle});

    ASSERT_NO_FATAL_FAILURE(PlayLevel());
    const int scene = GetLevelLoadingState().loadedLevel;
    // Asked, then answered by Stay, by Escape again, and by Leave.
    const struct
    {
        std::function<void()> answer;
        const char* what;
    } answers[] = {{[&] { Click("Hud/Leave/Stay"); }, "Stay"}, {[&] { PressEscape(); }, "Escape again"}};
    for (const auto& a : answers)
    {
        SCOPED_TRACE(a.what);
        PressEscape();
        Frames(30);
        EXPECT_EQ(GetLevelLoadingState().loadedLevel, scene) << "still in the level";
        EXPECT_TRUE(Active("Hud/Leave")) << "the player is asked";
        a.answer();
        Frames(30);
        EXPECT_FALSE(Active("Hud/Leave"));
        EXPECT_EQ(GetLevelLoadingState().loadedLevel, scene);
    }
    PressEscape();
    Click("Hud/Leave/Leave");
    ASSERT_TRUE(RunUntilScene(kMenuScene, 300)) << m_Console.ConsoleText();
    Frames(10);
    EXPECT_TRUE(Active(kLevels)) << "the level select of the level's group";
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}

TEST_F(BuiltScreens, EachScreenStaysWholeOnTheScreenAtEverySize)
{
    for (const ScreenSize& size : kSizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        Resize(size.width, size.height);
        const float w = float(size.width), h = float(size.height);
        const struct
        {
            std::string screen;
            std::function<void()> open, close;
        } screens[] = {
            {kTitle, [] {}, [] {}},
            {kGroups, [&] { Click(kTitle + "/Levels"); }, [&] { Click(kGroups + "/Back"); }},
            {kLevels,
             [&]
             {
                 Click(kTitle + "/Levels");
                 OpenGroup(1);
             },
             [&]
             {
                 Click(kLevels + "/Back");
                 Click(kGroups + "/Back");
             }},
            {kSettings, [&] { Click(kTitle + "/Settings"); }, [&] { Click(kSettings + "/Back"); }},
        };
        for (const auto& s : screens)
        {
            SCOPED_TRACE(s.screen);
            s.open();
            ASSERT_TRUE(Active(s.screen));
            ExpectOnScreen(s.screen, w, h);
            // The backdrop covers the whole screen: nothing of the level shows at its edges.
            auto* backdrop = ScriptAt<ui::Image>(s.screen + "/Backdrop");
            ASSERT_NE(backdrop, nullptr);
            const Box b = BoxOf(backdrop->get_rectTransform());
            EXPECT_TRUE(b.left <= 0.5f && b.bottom <= 0.5f && b.right >= w - 0.5f && b.top >= h - 0.5f)
                << "backdrop at " << Describe(b);
            s.close();
        }
    }

    // A new game's first level opens with its tutorial: both panels stay
    // whole over the level at every size.
    Resize(m_Width, m_Height);
    ASSERT_NO_FATAL_FAILURE(PlayLevel());
    const std::string tutorial = "G1_1(Clone)/Tutorial";
    ASSERT_NE(ScriptAt<Game::TutorialSequence>(tutorial), nullptr) << "level 1 shows its tutorial";
    for (const ScreenSize& size : kSizes)
    {
        SCOPED_TRACE("the tutorial at " + std::to_string(size.width) + " x " + std::to_string(size.height));
        Resize(size.width, size.height);
        ExpectOnScreen(tutorial, float(size.width), float(size.height), {}, tutorial);
    }
}

TEST_F(BuiltScreens, TheHudKeepsToItsEdgesAtEverySize)
{
    ASSERT_NO_FATAL_FAILURE(PlayLevel());
    auto* hud = ScriptAt<Game::GameHud>("Hud");
    ASSERT_NE(hud, nullptr);
    for (const ScreenSize& size : kSizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        Resize(size.width, size.height);
        const float w = float(size.width), h = float(size.height);
        ExpectOnScreen("Hud", w, h, "Hud/Menu");
        // Closed, the menu waits wholly above the top edge.
        auto* bar = ScriptAt<ui::Image>("Hud/Menu/Bar");
        ASSERT_NE(bar, nullptr);
        const Box closed = BoxOf(bar->get_rectTransform());
        EXPECT_GE(closed.bottom, h - 0.5f) << "the closed menu at " << Describe(closed);
        EXPECT_NEAR(closed.right - closed.left, w, 0.5f) << "the bar spans the screen's width";
        // The throws sit in the top tenth of the screen.
        auto* icon = ScriptAt<ui::Image>("Hud/Throws/Icon 1");
        ASSERT_NE(icon, nullptr);
        const Box throws = BoxOf(icon->get_rectTransform());
        EXPECT_GT(throws.bottom, h * 0.9f) << "the throws at " << Describe(throws);
        // Clear in the bottom right corner, whether shown or not.
        auto* clear = FindUnder<ui::Image>("Hud/Clear bodies");
        ASSERT_NE(clear, nullptr);
        const Box c = BoxOf(clear->get_rectTransform());
        EXPECT_GT(c.right, w * 0.94f) << "Clear at " << Describe(c);
        EXPECT_LT(c.bottom, h * 0.06f) << "Clear at " << Describe(c);
        EXPECT_TRUE(c.left >= 0 && c.right <= w + 0.5f && c.bottom >= -0.5f && c.top <= h) << Describe(c);

        // Open, it hangs from the top edge, whole.
        hud->OpenMenu();
        Frames(20);
        const Box open = BoxOf(bar->get_rectTransform());
        EXPECT_NEAR(open.top, h, 0.5f) << "the open menu at " << Describe(open);
        ExpectOnScreen("Hud/Menu", w, h);
        hud->CloseMenu();
        Frames(20);
    }
}

// A line the generator starts inside a word (two letters or digits on either
// side of the break; Chinese text breaks between any two characters).
bool BreaksAWord(const std::u16string& text, ambrel::ArrayOf<VE::UILineInfo>* lines)
{
    const auto wordChar = [](char16_t c) { return c > ' ' && c < 0x2E80 && c != '-' && c != '/'; };
    for (uintptr_t i = 1; lines != nullptr && i < lines->length; ++i)
    {
        const int32_t at = (*lines)[i].startCharIdx;
        if (at > 0 && size_t(at) < text.size() && wordChar(text[size_t(at) - 1]) && wordChar(text[size_t(at)]))
            return true;
    }
    return false;
}

TEST_F(BuiltScreens, NoLabelBreaksAWordInAnyLanguage)
{
    // Labels whose texts the screens' scripts choose: every text they may show.
    const std::vector<std::pair<std::string, std::vector<std::string>>> scripted = {
        {"Play", {"Menu.Play", "Menu.Continue"}},
        {"Levels title", {"Groups.Title1", "Groups.Title2", "Groups.Title3", "Groups.Title4", "Groups.Title5"}}};
    auto* kit = SmartLocalization::LanguageManager::s_Instance;
    ASSERT_NE(kit, nullptr);
    const auto check = [&](const std::string& root, const databuild::GameLanguage& language)
    {
        auto* raycaster = ScriptAt<ui::GraphicRaycaster>(root);
        ASSERT_NE(raycaster, nullptr) << root;
        ambrel::ArrayOf<ui::Text*>* texts = raycaster->GetComponentsInChildren<ui::Text>(true);
        ASSERT_NE(texts, nullptr);
        ASSERT_GT(texts->length, 10u) << root;
        for (uintptr_t i = 0; i < texts->length; ++i)
        {
            ui::Text* text = (*texts)[i];
            std::vector<ambrel::String*> shown = {text->get_text()};
            if (auto* localized = text->GetComponent<Game::LocalizedText>(); localized != nullptr && localized->key)
                shown = {kit->GetTextValue(localized->key)};
            const std::string name = ambrel::StringToUTF8(text->get_gameObject()->get_name());
            const std::string parent =
                ambrel::StringToUTF8(text->get_transform()->get_parent()->get_gameObject()->get_name());
            for (const auto& [label, keys] : scripted)
                if (name == label || parent == label)
                {
                    shown.clear();
                    for (const std::string& key : keys)
                        shown.push_back(kit->GetTextValue(ambrel::NewString(key.c_str())));
                }
            const VE::Rect rect = text->get_rectTransform()->get_rect();
            for (ambrel::String* value : shown)
            {
                if (ambrel::IsNullOrEmpty(value))
                    continue;
                VE::TextGenerator* generator = text->get_textGenerator();
                generator->PopulateAlways(value, text->MakeGenerationSettings(rect.get_size()));
                const std::u16string chars(value->Chars(), size_t(value->length));
                EXPECT_FALSE(BreaksAWord(chars, generator->GetLinesArray()))
                    << language.code << ": " << parent << "/" << name << " breaks \"" << ambrel::StringToUTF8(value)
                    << "\" inside a word at " << rect.get_size().x << " x " << rect.get_size().y;
            }
        }
    };
    for (const int scene : {kMenuScene, kGameScene})
    {
        if (scene == kGameScene)
        {
            ASSERT_NO_FATAL_FAILURE(PlayLevel());
        }
        for (const databuild::GameLanguage& language : databuild::GameLanguages())
        {
            SCOPED_TRACE(language.code);
            Game::SettingsScreen::SetLanguage(language.systemLanguage);
            Frames(2);
            check(scene == kMenuScene ? "Menu canvas" : "Hud", language);
        }
    }
}
