// The built game's menu on the player: the title's buttons carry readable
// labels, every language of the settings relabels them, and the menu's fonts
// (carried in the Data folder) have a glyph for every character of every
// localized text.
#include "managed/kits/localization/LanguageManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/text/Font.h"
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Resources.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/services/PrefabRegistry.h"
#include "managed/ui/Button.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/managed/game/content/BuiltGameTest.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/GameAssets.h"
#include "tools/databuild/GameContent.h"
#include "tools/databuild/GameFonts.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;
using TextRenderingPrivate::Font;

std::string Utf8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string();
}

// The UTF-16 units of a text (the labels have no surrogates).
std::u16string Utf16(ambrel::String* s)
{
    std::u16string out;
    for (int32_t i = 0; s != nullptr && i < s->length; ++i)
        out += s->Chars()[i];
    return out;
}

using builtgame::ScriptAt;

class BuiltMenu : public BuiltGameTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuiltGameTest::SetUp());
        ASSERT_TRUE(RunUntilScene(1, 300)) << m_Console.ConsoleText();
        Frames(5);
    }
};

const std::string kTitle = "Menu canvas/Title";

// The corners of a rect transform in world space (the overlay canvas's pixels).
void Corners(VE::RectTransform* rect, VE::Vector3 (&corners)[4])
{
    auto* array = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(ambrel::ClassOf<VE::Vector3>(), 4));
    rect->GetWorldCorners(array);
    for (int i = 0; i < 4; ++i)
        corners[i] = (*array)[i];
}

// Every character the font draws from a face it carries itself or through
// its fallbacks (none from the machine's installed fonts): the missing ones.
std::u16string MissingFromCarriedFaces(Font& font, const std::u16string& text)
{
    std::set<FontFace> carried;
    for (const auto& entry : font.GetFaceCache())
        carried.insert(entry.second);
    for (const PPtr<Font>& fallback : font.GetFallbackFonts())
        if (Font* f = fallback.Get())
            for (const auto& entry : f->GetFaceCache())
                carried.insert(entry.second);
    std::u16string missing;
    for (char16_t c : text)
    {
        if (c <= 32)
            continue;
        FontFace face = font.FindFaceForCharacter(0, c);
        if (face == nullptr || carried.count(face) == 0)
            missing += c;
    }
    return missing;
}

TEST_F(BuiltMenu, TheTitlesPlayButtonCarriesAReadableLabelInEveryLanguage)
{
    auto* play = ScriptAt<ui::Button>(kTitle + "/Play");
    auto* label = ScriptAt<ui::Text>(kTitle + "/Play/Label");
    auto* name = ScriptAt<ui::Text>(kTitle + "/Name");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Utf8(name->get_text()), "Velto");
    ASSERT_NE(label->get_font(), nullptr);
    auto* font = static_cast<Font*>(static_cast<::Object*>(label->get_font()->m_CachedPtr));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetName(), std::string(databuild::kMenuBoldFont));
    EXPECT_GE(label->get_fontSize(), 24) << "readable on the 640 x 960 screen";
    // White on the orange button.
    EXPECT_GT(label->get_color().r + label->get_color().g + label->get_color().b, 2.5f);

    // The label lies inside the button.
    VE::Vector3 button[4], text[4];
    Corners(static_cast<VE::RectTransform*>(play->get_transform()), button);
    Corners(static_cast<VE::RectTransform*>(label->get_transform()), text);
    for (const VE::Vector3& corner : text)
    {
        EXPECT_GE(corner.x, button[0].x - 0.5f);
        EXPECT_LE(corner.x, button[2].x + 0.5f);
        EXPECT_GE(corner.y, button[0].y - 0.5f);
        EXPECT_LE(corner.y, button[2].y + 0.5f);
    }

    // Each of the five languages relabels the menu (the title once it comes
    // up again: it names Play when it starts), and the fonts it carries draw
    // every character of the label and of every other text of its table.
    std::set<std::string> labels;
    for (const databuild::GameLanguage& language : databuild::GameLanguages())
    {
        SCOPED_TRACE(language.code);
        // The title's Settings opens the panel (its list is made when it first opens).
        auto* open = ScriptAt<ui::Button>(kTitle + "/Settings");
        ASSERT_NE(open, nullptr);
        open->get_onClick()->Invoke();
        Frames(2);
        auto* screen = ScriptAt<Game::SettingsScreen>("Menu canvas/Settings panel");
        ASSERT_NE(screen, nullptr);
        VE::Transform* rows = screen->languageListParent;
        ASSERT_EQ(rows->get_childCount(), int32_t(databuild::GameLanguages().size())) << "a row per language";
        // The language's row, as a tap on it.
        Game::LanguageItem* row = nullptr;
        for (int32_t i = 0; i < rows->get_childCount() && row == nullptr; ++i)
            if (auto* item = rows->GetChild(i)->GetComponent<Game::LanguageItem>();
                item != nullptr && item->languageNumber == language.systemLanguage)
                row = item;
        ASSERT_NE(row, nullptr);
        row->OnButtonClicked();
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(Game::GameSettings::Instance->language, language.systemLanguage);
        auto* kit = SmartLocalization::LanguageManager::s_Instance;
        ASSERT_NE(kit, nullptr);
        // The settings' labels follow at once, in the carried fonts.
        auto* heading = ScriptAt<ui::Text>("Menu canvas/Settings panel/Settings title");
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(Utf8(heading->get_text()), Utf8(kit->GetTextValue(ambrel::NewString("Settings.Title"))));
        // The title names Play in the language it comes up in.
        Game::SceneLoader::Load(ambrel::NewString(Game::SceneNames::kMenu));
        for (int i = 0; i < 300 && ScriptAt<ui::Text>(kTitle + "/Play/Label") == label; ++i)
            Frame();
        for (int i = 0; i < 10; ++i)
            Frame();
        label = ScriptAt<ui::Text>(kTitle + "/Play/Label");
        ASSERT_NE(label, nullptr) << m_Console.ConsoleText();
        ASSERT_NE(label->get_font(), nullptr);
        font = static_cast<Font*>(static_cast<::Object*>(label->get_font()->m_CachedPtr));
        ASSERT_NE(font, nullptr);
        const std::string shown = Utf8(label->get_text());
        EXPECT_EQ(shown, Utf8(kit->GetTextValue(ambrel::NewString("Menu.Play"))));
        labels.insert(shown);
        EXPECT_EQ(MissingFromCarriedFaces(*font, Utf16(label->get_text())), u"") << shown;
        // Every text of the language's table has its glyphs in the carried fonts.
        for (const std::string& key : databuild::GameTextKeys())
        {
            ambrel::String* value = kit->GetTextValue(ambrel::NewString(key.c_str()));
            EXPECT_EQ(MissingFromCarriedFaces(*font, Utf16(value)), u"") << key << " = " << Utf8(value);
        }
    }
    EXPECT_EQ(labels.size(), databuild::GameLanguages().size()) << "every language has its own Play";
    // The Chinese glyphs' font goes with the licence it is passed on under.
    std::ifstream notice(m_Player.Data() + "/Fonts/wqy-microhei-copyright.txt");
    const std::string noticeText((std::istreambuf_iterator<char>(notice)), std::istreambuf_iterator<char>());
    EXPECT_NE(noticeText.find("Apache License"), std::string::npos);
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}

// No resource is read while another is: the start-up's loads (the sound
// table, a script asset referring to its clips) and every resource again
// in the menu, by folder "" and by class.
TEST_F(BuiltMenu, EveryResourceLoadsInTheMenuWithoutARecursiveRead)
{
    constexpr const char* kRecursive = "Recursive Serialization";
    EXPECT_EQ(m_StartText.find(kRecursive), std::string::npos) << m_StartText;
    // What nobody holds goes first, so that the resources are read again.
    VE::Resources::UnloadUnusedAssets();
    for (int i = 0; i < 3; ++i)
        Frame();
    ambrel::ArrayOf<VE::EngineObject*>* all =
        VE::Resources::LoadAll(ambrel::NewString(""), VE::TypeOf<VE::EngineObject>());
    ASSERT_NE(all, nullptr);
    EXPECT_GT(all->length, 0u);
    for (VE::SystemType* type : {VE::TypeOf<ui::Text>(), VE::TypeOf<VE::AudioClip>()})
        EXPECT_NE(VE::Resources::LoadAll(ambrel::NewString(""), type), nullptr);
    EXPECT_FALSE(m_Console.ConsoleContains(kRecursive)) << m_Console.ConsoleText();
}
} // namespace

// The title's Editor button opens the level editor, and the editor's Menu
// button brings the title back: a player reaches the editor without code.
TEST_F(BuiltMenu, TheTitleOpensTheLevelEditorAndItsMenuButtonComesBack)
{
    auto* editor = ScriptAt<ui::Button>(kTitle + "/Editor");
    ASSERT_NE(editor, nullptr);
    editor->get_onClick()->Invoke();
    const int editorScene = 3;
    for (int i = 0; i < 300 && GetLevelLoadingState().loadedLevel != editorScene; ++i)
        Frame();
    ASSERT_EQ(GetLevelLoadingState().loadedLevel, editorScene) << m_Console.ConsoleText();
    for (int i = 0; i < 30; ++i)
        Frame();
    auto* menu = ScriptAt<ui::Button>("Toolbar/Menu button");
    ASSERT_NE(menu, nullptr);
    menu->get_onClick()->Invoke();
    for (int i = 0; i < 300 && GetLevelLoadingState().loadedLevel != 1; ++i)
        Frame();
    EXPECT_EQ(GetLevelLoadingState().loadedLevel, 1) << m_Console.ConsoleText();
}
