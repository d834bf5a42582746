// Script filters on sources and on the listener run on the sound system's
// own mixer thread while the main thread adds and destroys filter scripts,
// sizes the sample arrays again, reloads the clips being played and plays
// and stops; and a normal shutdown with background loads still on the
// loader thread ends without the stuck-loop guard. Meant for the thread
// sanitizer as much as for the checks.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilterHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/internal/AudioManagerHooks.h"
#include "Runtime/Mono/FeatureServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/log/CallbackArray.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/Audio/AudioTestSupport.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace audio_test;

namespace stresstest
{
std::atomic<int> gCalls{0};
std::atomic<bool> gOffMainThread{false};

struct Scaler : VeltoEngine::MonoBehaviour
{
    void OnAudioFilterRead(ambrel::ArrayOf<float>* data, int32_t)
    {
        gOffMainThread = gOffMainThread || !IsMainThread();
        for (float& v : *data)
            v *= 0.75f;
        ++gCalls;
    }
};
} // namespace stresstest

AMBREL_MANAGED_NAME(stresstest::Scaler, "AudioStress", "Scaler")

AMBREL_REGISTER(AudioStressTestClasses)
{
    ambrel::DefineClass<stresstest::Scaler>("Assembly - AudioTests.dll", "AudioStress", "Scaler")
        .Parent("VeltoEngine", "MonoBehaviour");
}

namespace
{
// Waits for the mixer thread to get somewhere; a broken mixer fails the
// check after a long while instead of hanging the run.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class AudioThreadStressTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        audio::SetSystemCreatedHookForTests(nullptr); // the library's own mixer and loader threads
        audio::RegisterScriptFilterHooks();
        monotest::StartBridgeForTests();
        images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                  ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - AudioTests.dll"),
                  ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll")};
        SetScriptingManagerTables(&images, &common);
        {
            objects_test::LogCapture quiet;
            FillCommonScriptingClasses(common);
        }
        RegisterModules(lists);
        lists.initialize.Invoke();
        ASSERT_NE(Service<IAudioFilters>::Get(), nullptr);
        stresstest::gCalls = 0;
        stresstest::gOffMainThread = false;
    }
    void TearDown() override
    {
        for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
            if (Object* go = Object::IDToPointer(*it))
                DestroyObjectImmediate(go, true);
        gameObjects.clear();
        AudioTest::TearDown();
        lists.cleanup.Invoke();
        SetScriptingManagerTables(nullptr, nullptr);
    }
    Velto::GameObject& Make(const char* name, const char* component)
    {
        Velto::GameObject& go = CreateGameObjectWithHideFlags(name, false, 0, "Transform", component, nullptr);
        gameObjects.push_back(go.GetInstanceID());
        return go;
    }
    MonoBehaviour* AddFilterScript(Velto::GameObject& go)
    {
        ScriptingClassPtr klass = FindScriptingClass("Assembly - AudioTests.dll", "AudioStress", "Scaler");
        return CastToMonoBehaviour(AddComponent(go, kClassMonoBehaviour, klass, nullptr));
    }
    // Returns once the mixer thread has run the filters a few more times.
    bool FiltersRanAgain()
    {
        const int calls = stresstest::gCalls;
        return Eventually([calls] { return stresstest::gCalls.load() >= calls + 3; });
    }

    ModuleCallbackLists lists;
    std::vector<ScriptingImagePtr> images;
    CommonScriptingClasses common;
    std::vector<InstanceID> gameObjects;
};

TEST_F(AudioThreadStressTest, SourceAndListenerFiltersRunWhileScriptsComeAndGoArraysGrowAndClipsReload)
{
    StartManager();
    AudioClip* clip = MakeClip(WriteFile("long.wav", ConstantWav(48000 * 4, 1, 48000, 0.5f)));
    clip->m_Length = 4.0f;
    clip->ReloadSound();
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);

    Velto::GameObject& ear = Make("Ear", "AudioListener");
    AddFilterScript(ear);
    ear.Activate();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 3; ++i)
    {
        Velto::GameObject& go = Make("Source", "AudioSource");
        AudioSource& source = *go.QueryComponent<AudioSource>();
        source.SetPlayOnAwake(false);
        source.SetClip(clip);
        source.SetLoop(true);
        AddFilterScript(go);
        go.Activate();
        source.Play();
        sources.push_back(&source);
    }
    Frame();
    ASSERT_TRUE(FiltersRanAgain()) << "the filters run on the mixer thread";
    EXPECT_TRUE(stresstest::gOffMainThread.load());

    AudioScriptBufferManager* buffers = manager->GetScriptBufferManager();
    ASSERT_NE(buffers, nullptr);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        buffers->Reallocate();
        GetGlobalCallbacks().reallocateScriptBuffers.Invoke();
        // A filter script more on the listener, and one of a source's goes
        // and comes back while the source plays through it.
        MonoBehaviour* extra = AddFilterScript(ear);
        AudioSource& source = *sources[size_t(round) % sources.size()];
        Velto::GameObject& go = source.GetGameObject();
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (auto* script = dynamic_instanceid_cast<MonoBehaviour>(&go.GetComponentAtIndex(i)))
            {
                DestroyObjectImmediate(script, true);
                break;
            }
        AddFilterScript(go);
        source.Play();
        if (round % 8 == 7)
        {
            // The clip every source plays opens again under them.
            clip->ReloadSound();
            for (AudioSource* s : sources)
                s->Play();
        }
        Frame();
        ASSERT_TRUE(FiltersRanAgain());
        DestroyObjectImmediate(extra, true);
        Frame();
    }
    for (AudioSource* s : sources)
        s->Stop();
    Frame();
    DestroyManager(); // the mixer stops while filters may be running
}

TEST_F(AudioThreadStressTest, AShutdownWithBackgroundLoadsOnTheLoaderThreadEndsWithoutTheLoopGuard)
{
    StartManager();
    const std::string file = WriteFile("big.wav", ConstantWav(48000 * 3, 2, 48000, 0.25f));
    Velto::GameObject& ear = Make("Ear", "AudioListener");
    AddFilterScript(ear);
    ear.Activate();
    std::vector<AudioClip*> clips;
    for (int i = 0; i < 12; ++i)
    {
        AudioClip* clip = MakeClip(file, kAudioClipDecompressOnLoad, 3.0f, 2);
        clip->m_LoadInBackground = true;
        clip->LoadAudioData();
        clips.push_back(clip);
    }
    // Some start playing as soon as they are in; the rest are still queued.
    Velto::GameObject& go = Make("Source", "AudioSource");
    AudioSource& source = *go.QueryComponent<AudioSource>();
    source.SetPlayOnAwake(false);
    source.SetClip(clips.back());
    go.Activate();
    source.Play();
    Frame();
    size_t pending = 0;
    for (AudioClip* clip : clips)
        if (clip->GetLoadState() != SoundHandle::kLoadStateLoaded)
            ++pending;
    EXPECT_GT(pending, 0u) << "loads still in flight when the shutdown starts";
    // A stuck loop would end the process here with "Stuck in loop at ...".
    for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectImmediate(object, true);
    gameObjects.clear();
    DestroyManager();
    for (AudioClip* clip : clips)
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateUnloaded) << "nothing outlives the sound system";
}
} // namespace
