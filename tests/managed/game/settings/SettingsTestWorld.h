#pragma once
// A playing world for the settings screen and the localized texts: the
// kits' world with the UI library, the localization kit, the game's assembly
// and the tests' own; the audio tests' sound system; preferences in a file of
// their own, empty at the start; the game's five languages as text resources
// (Spanish without a table of its own: it is on offer but cannot load).
// Wake() starts the kit, the settings and the audio manager as a scene load
// does, in that order.
#include "Runtime/ios/PlayerPrefs.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "tests/Audio/AudioSourceTestSupport.h"
#include "tests/managed/kits/KitTestWorld.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace settingstest
{
namespace VE = VeltoEngine;
using SmartLocalization::LanguageManager;
constexpr const char* kTestAssembly = "Assembly - SettingsTests.dll";

class SettingsTest : public audio_test::AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        world = std::make_unique<kittest::KitWorld>(
            std::initializer_list<const char*>{"VeltoEngine.UI.dll", SmartLocalization::kLocalizationAssembly,
                                               Game::kGameAssembly, kTestAssembly},
            "settings");
        ResetStatics();
        world->AddTextResource("Localization/Languages", "en=English\nru=Русский\nes=Español\nzh-Hans=简体中文\n"
                                                         "zh-Hant=繁體中文\n");
        world->AddTextResource("Localization/en", "menu.play=Play\nmenu.settings=Settings\n");
        world->AddTextResource("Localization/ru", "menu.play=Играть\nmenu.settings=Настройки\n");
        world->AddTextResource("Localization/zh-Hans", "menu.play=开始\nmenu.settings=设置\n");
        world->AddTextResource("Localization/zh-Hant", "menu.play=開始\nmenu.settings=設定\n");
    }
    void TearDown() override
    {
        if (LanguageManager::get_HasInstance())
            VE::EngineObject::DestroyImmediate(LanguageManager::s_Instance->get_gameObject());
        world.reset();
        // Finalizers free the native parts of the objects gone (text
        // generators), once no static holds the kit and its listeners.
        ResetStatics();
        ambrel::CollectGarbage();
        ambrel::WaitForPendingFinalizers();
        ResetStatics();
        AudioSourceTest::TearDown();
    }
    static void ResetStatics()
    {
        Game::GameSettings::Instance = nullptr;
        Game::GameAudio::Instance = nullptr;
        LanguageManager::s_Instance = nullptr;
    }

    // A component on a new inactive object, set up, then woken.
    template <typename T, typename Setup>
    T* AddScript(const char* name, Setup&& setup, VE::GameObject* parent = nullptr)
    {
        VE::GameObject* go = world->NewGameObject(name);
        if (parent != nullptr)
            go->get_transform()->SetParent(parent->get_transform(), false);
        go->SetActive(false);
        T* script = go->AddComponent<T>();
        EXPECT_NE(script, nullptr) << ambrel::ManagedName<T>::name;
        setup(script);
        go->SetActive(true);
        return script;
    }
    template <typename T> T* AddScript(const char* name, VE::GameObject* parent = nullptr)
    {
        return AddScript<T>(name, [](T*) {}, parent);
    }

    // The kit (English first), the settings from the stored preferences and
    // the audio manager, then one frame for their starts.
    void Wake()
    {
        kit = AddScript<LanguageManager>("Languages",
                                         [](LanguageManager* m) { m->defaultLanguage = kittest::Str("en"); });
        settings =
            AddScript<Game::GameSettings>("Settings", [this](Game::GameSettings* s) { s->languageManager = kit; });
        audio = AddScript<Game::GameAudio>("Audio");
        world->Frame();
    }
    std::string CurrentCode() { return kittest::Utf8(kit->get_CurrentLanguageCode()); }

    std::unique_ptr<kittest::KitWorld> world;
    LanguageManager* kit = nullptr;
    Game::GameSettings* settings = nullptr;
    Game::GameAudio* audio = nullptr;
};
} // namespace settingstest
