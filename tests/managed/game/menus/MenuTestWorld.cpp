#include "tests/managed/game/menus/MenuTestWorld.h"

#include "Platform/kits/localization/LanguageManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "managed/game-support/tween/TweenBase.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/services/PrefabRegistry.h"
#include "tests/Mono/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstdio>
#include <unistd.h>

namespace menutest
{
namespace
{
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;

void ResetGameStatics()
{
    Game::GameSettings::Instance = nullptr;
    Game::PrefabRegistry::Instance = nullptr;
    Game::SceneLoader::Instance = nullptr;
    Game::RatePrompt::Instance = nullptr;
    Game::SelectionSlot::index = 0;
}

void ResetTweens()
{
    using Tween::TweenEngine;
    TweenEngine::Cctor();
    if (VE::EngineObject::op_Implicit(TweenEngine::driver))
        VE::EngineObject::DestroyImmediate(TweenEngine::driver->get_gameObject());
    TweenEngine::driver = nullptr;
    while (TweenEngine::runningTweens->size > 0)
        TweenEngine::Remove(static_cast<Tween::TweenBase*>(ambrel::ListGet(TweenEngine::runningTweens, 0)));
}

std::string PrefsPath()
{
    return testing::TempDir() + "menu-prefs-" + std::to_string(::getpid()) + ".txt";
}
} // namespace

std::string NameOf(VE::EngineObject* object)
{
    if (object == nullptr)
        return "null";
    if (!VE::EngineObject::op_Implicit(object))
        return "destroyed";
    return ambrel::StringToUTF8(object->get_name());
}

size_t SceneLoadsAsked(LogRecorder& log, const char* scene)
{
    return log.Count(std::string("Scene '") + scene + "'");
}

MenuWorld::MenuWorld()
{
    apitest::StartEngineApi();
    objects_test::EnsureObjectModel();
    {
        // The manager's look-ups of engine classes not built yet log.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        bindingtest::InstallMonoManager();
    }
    gImages.clear();
    for (const char* name :
         {"VeltoEngine.dll", "VeltoEngine.UI.dll", "Assembly - GameSupport.dll", "Assembly - SmartLocalization.dll",
          "Assembly - IOSFeatures.dll", "Assembly - Game.dll", kTestAssembly})
        if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), name))
            gImages.push_back(image);
    SetScriptingManagerTables(&gImages, &gCommon);
    static bool filled = false;
    if (!filled)
    {
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        FillCommonScriptingClasses(gCommon);
        filled = true;
    }
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    PlayerPrefs::SetStorePath(PrefsPath());
    PlayerPrefs::DeleteAll();
    ResetGameStatics();
    ResetTweens();
    {
        // Without language data the kit logs and answers every key with itself.
        LogRecorder quiet;
        settings = AddScript<Game::GameSettings>(
            "Settings", nullptr,
            [](Game::GameSettings* s) { s->languageManager = SmartLocalization::LanguageManager::get_Instance(); });
    }
}

MenuWorld::~MenuWorld()
{
    ResetTweens();
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetScriptingManagerTables(nullptr, nullptr);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetStorePath(std::string());
    std::remove(PrefsPath().c_str());
    ResetGameStatics();
}

void MenuWorld::Frame(double dt)
{
    clock.Advance(dt);
    PlayerLoop();
}

void MenuWorld::Frames(int count, double dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

VE::GameObject* MenuWorld::NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Roots.push_back(go->m_InstanceID);
    return go;
}
} // namespace menutest
