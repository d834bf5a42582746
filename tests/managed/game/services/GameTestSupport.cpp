#include "tests/managed/game/services/GameTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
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
#include "managed/game/common/GameAssembly.h"
#include "managed/game/services/GameCenterService.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Skins.h"
#include "tests/Mono/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstdio>
#include <unistd.h>

namespace gametest
{
namespace
{
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;

void ResetGameStatics()
{
    Game::GameSettings::Instance = nullptr;
    Game::SkinCollection::Instance = nullptr;
    Game::SkinCollection::current = nullptr;
    Game::SkinModel::fallbackIndex = 0;
    Game::GameCenterService::Instance = nullptr;
}
} // namespace

ambrel::Object* gLastArgument = nullptr;

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

void Recorder::Call(ambrel::Object* argument)
{
    Journal().push_back(ambrel::StringToUTF8(label));
    gLastArgument = argument;
    if (action != nullptr)
        reinterpret_cast<void (*)(ambrel::Object*)>(action)(argument);
}

Game::MessengerCallback* RecorderCallback(const char* label, void (*action)(ambrel::Object*))
{
    auto* recorder = VE::New<Recorder>();
    recorder->label = ambrel::NewString(label);
    recorder->action = reinterpret_cast<void*>(action);
    return Game::GameMessenger::Callback(recorder, "Call");
}

void StartRuntime()
{
    apitest::StartEngineApi();
}

GameWorld::GameWorld()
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
    for (const char* name : {"VeltoEngine.dll", Game::kGameAssembly, kTestAssembly})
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
    prefsPath = testing::TempDir() + "game-prefs-" + std::to_string(::getpid()) + ".txt";
    PlayerPrefs::SetStorePath(prefsPath);
    PlayerPrefs::DeleteAll();
    ResetGameStatics();
    Journal().clear();
    gLastArgument = nullptr;
}

GameWorld::~GameWorld()
{
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetScriptingManagerTables(nullptr, nullptr);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetStorePath(std::string());
    std::remove(prefsPath.c_str());
    ResetGameStatics();
}

void GameWorld::Frame(double dt)
{
    clock.Advance(dt);
    PlayerLoop();
}

VE::GameObject* GameWorld::NewGameObject(const char* name)
{
    auto* go = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString(name));
    m_Roots.push_back(go->m_InstanceID);
    return go;
}

void DestroyNow(VE::EngineObject* object)
{
    VE::EngineObject::DestroyImmediate(object);
}

std::string ExceptionOf(const std::function<void()>& fn)
{
    return bindingtest::ExceptionMessage(fn);
}
} // namespace gametest

AMBREL_REGISTER(GameTestClasses)
{
    using namespace ambrel;
    using gametest::Recorder;
    DefineClass<Recorder>(gametest::kTestAssembly, "GameTests", "Recorder")
        .Field("label", &Recorder::label)
        .Field("action", &Recorder::action)
        .Method<&Recorder::Call>("Call");
}
