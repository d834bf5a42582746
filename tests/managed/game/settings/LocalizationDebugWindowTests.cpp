// The localization debug window's state in a playing world: on start it
// switches to the device's language when the kit offers it and takes the
// loaded table and the languages on offer; each language change refreshes
// the table; without language data it reports that once and shows nothing.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/game/ui/LocalizedText.h"
#include "tests/managed/game/settings/SettingsTestWorld.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace settingstest;
using Game::LocalizationDebugWindow;

class LocalizationDebugWindowTest : public SettingsTest
{
protected:
    std::string Value(LocalizationDebugWindow* window, const char* key)
    {
        ambrel::Object* value = nullptr;
        if (!ambrel::DictionaryTryGetValue(window->currentLanguageValues, kittest::Str(key), &value))
            return "<none>";
        return kittest::Utf8(static_cast<ambrel::String*>(value));
    }
};

TEST_F(LocalizationDebugWindowTest, StartTakesTheTableAndTheLanguagesAndAChangeRefreshesTheTable)
{
    Wake();
    kit->ChangeLanguage(kittest::Str("ru"));
    auto* window = AddScript<LocalizationDebugWindow>("Debug");
    world->Frame();
    // The device's language when a table of it loads (Spanish has none), else
    // the language it was in.
    ambrel::String* code = LanguageManager::CodeForSystemLanguage(VE::Application::get_systemLanguage());
    const std::string device = code != nullptr ? kittest::Utf8(code) : "";
    EXPECT_EQ(CurrentCode(), device.empty() || device == "es" ? "ru" : device);
    ASSERT_NE(window->availableLanguages, nullptr);
    EXPECT_EQ(window->availableLanguages->size, 5);
    ASSERT_NE(window->currentLanguageValues, nullptr);
    EXPECT_EQ(Value(window, "menu.play"), kittest::Utf8(kit->GetTextValue(kittest::Str("menu.play"))));
    EXPECT_EQ(ambrel::DictionaryCount(window->currentLanguageValues), 2);

    kit->ChangeLanguage(kittest::Str("zh-Hant"));
    EXPECT_EQ(Value(window, "menu.play"), "開始");
    VE::EngineObject::DestroyImmediate(window->get_gameObject());
    kit->ChangeLanguage(kittest::Str("ru")); // nothing listens any more
    EXPECT_EQ(CurrentCode(), "ru");
}

TEST_F(LocalizationDebugWindowTest, WithoutLanguageDataItReportsItAndTakesNothing)
{
    world.reset(); // a world whose resources hold no language data
    world = std::make_unique<kittest::KitWorld>(std::initializer_list<const char*>{
        "VeltoEngine.UI.dll", SmartLocalization::kLocalizationAssembly, Game::kGameAssembly});
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                      velto::test::ScopedLogCapture::Console::kSilence);
    auto* window = AddScript<LocalizationDebugWindow>("Debug");
    world->Frame();
    EXPECT_EQ(log.CountExact(LocalizationDebugWindow::kNoLanguagesText), 1u);
    EXPECT_EQ(window->availableLanguages, nullptr);
    EXPECT_EQ(window->currentLanguageValues, nullptr);
}
} // namespace
