// The game's sound player: the table's clip for an id (one of its rows,
// drawn with the engine's integer random range), played as a one-shot at
// the origin with the effect volume; the listener check of PlayChecked and
// the errors of a missing clip, table or settings.
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/math/Random.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/services/GameSettings.h"
#include "tests/Audio/AudioSourceTestSupport.h"
#include "tests/managed/game/GameTestWorld.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
using Game::SoundEntry;
using Game::SoundId;
using Game::SoundPlayer;
using Game::SoundTable;

// Runs the call and returns the class name of the managed exception it throws, or an empty string
// if it throws none, so a missing exception fails the comparison. Other C++ exceptions pass
// through.
std::string ExceptionOf(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        return e.GetObject()->klass->name;
    }
    return std::string();
}

// The player's volume, listener and table, the settings instance and the global random state are
// shared by the whole process. SetUp gives them known values, except the table, which tests set
// themselves, and TearDown puts them back so no test sees another's.
class SoundPlayerTest : public audio_test::AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        // The world must exist before the managed settings and the clip wrappers can be made.
        world =
            std::make_unique<gameworld::GameTestWorld>(gameworld::WorldOptions{.assemblies = {Game::kGameAssembly}});
        for (int i = 0; i < 4; ++i)
        {
            const std::string file = "clip" + std::to_string(i) + ".wav";
            clips[i] = LoadedClip(file.c_str(), audio_test::ConstantWav(4800, 1, 48000, 0.1f * float(i + 1)));
            // 4800 samples at 48000 per second last 0.1 seconds.
            clips[i]->m_Length = 0.1f;
        }
        settings = VE::New<Game::GameSettings>();
        settings->soundVolume = 0.8f;
        // The settings are a plain new object that no scene wakes, so the instance is assigned by
        // hand.
        Game::GameSettings::Instance = settings;
        SoundPlayer::volume = 1.0f;
        SoundPlayer::listener = nullptr;
        // A copy by value, so the fixed seed that follows does not disturb it. The seed makes the
        // draws the same on each run.
        savedRandom = *GetGlobalRandom();
        InitRandomState(*GetGlobalRandom(), 77u);
    }
    void TearDown() override
    {
        *GetGlobalRandom() = savedRandom;
        SoundPlayer::soundTable = nullptr;
        SoundPlayer::listener = nullptr;
        SoundPlayer::volume = 1.0f;
        Game::GameSettings::Instance = nullptr;
        // Ids are kept, not pointers: a one-shot that is already gone resolves to null and is
        // skipped.
        for (InstanceID id : made)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectImmediate(go, true);
        AudioSourceTest::TearDown();
        world.reset();
    }

    // The cast is unchecked, so Managed has to be the wrapper type that belongs to the native
    // object.
    template <class Managed> static Managed* Wrap(Object* native)
    {
        return reinterpret_cast<Managed*>(GetOrCreateScriptingObject(native));
    }
    // A table whose rows carry these (clip index, id) pairs.
    SoundTable* Table(std::initializer_list<std::pair<int, SoundId>> rows)
    {
        auto* table = VE::ScriptableObject::CreateInstance<SoundTable>();
        table->entries = ambrel::NewList(VE::ManagedClassOf<SoundEntry>());
        // Rows are added in the order given, and the draw test relies on that order to predict the
        // clip.
        for (const auto& [clip, id] : rows)
        {
            auto* entry = VE::New<SoundEntry>();
            entry->id = id;
            entry->clip = Wrap<VE::AudioClip>(clips[clip]);
            ambrel::ListAdd(table->entries, entry);
        }
        return table;
    }
    // The one-shot game objects made since the last call.
    std::vector<Velto::GameObject*> OneShots()
    {
        std::vector<Velto::GameObject*> found;
        std::vector<Object*> all;
        FindAllObjectsDerivedFrom(kClassGameObject, all, false);
        for (Object* o : all)
            if (auto* go = static_cast<Velto::GameObject*>(o);
                std::string(go->GetName()) == VE::AudioSource::kOneShotName)
            {
                found.push_back(go);
                made.push_back(go->GetInstanceID());
            }
        for (Velto::GameObject* go : found)
            go->SetName("counted");
        return found;
    }

    std::unique_ptr<gameworld::GameTestWorld> world;
    AudioClip* clips[4] = {};
    Game::GameSettings* settings = nullptr;
    RandomState savedRandom{};
    std::vector<InstanceID> made;
};

TEST_F(SoundPlayerTest, ARowOfTheIdIsDrawnWithTheIntegerRandomRange)
{
    // The Launch row sits between the Split rows, so the draw has to count only rows of the wanted
    // id. The Split clips in row order are 0, 1 and 2.
    SoundTable* table = Table({{0, SoundId::Split}, {3, SoundId::Launch}, {1, SoundId::Split}, {2, SoundId::Split}});
    std::map<AudioClip*, int> seen;
    AudioClip* variants[] = {clips[0], clips[1], clips[2]};
    for (int i = 0; i < 300; ++i)
    {
        // Advancing a copy of the state predicts the draw without using it up. With a draw of 7,
        // for instance, 7 % 3 is 1 and the second Split clip must come back.
        RandomState expected = *GetGlobalRandom();
        const uint32_t draw = RandomNext(expected);
        VE::AudioClip* clip = table->GetClip(SoundId::Split);
        ASSERT_NE(clip, nullptr);
        auto* native =
            static_cast<AudioClip*>(GetCachedPtrOfScriptingObject(reinterpret_cast<ScriptingObjectPtr>(clip)));
        ASSERT_EQ(native, variants[draw % 3]) << i;
        ++seen[native];
    }
    EXPECT_EQ(seen.size(), 3u) << "each variant plays";
    // 300 draws over three variants give about 100 each, and 60 leaves a wide margin. As the seed
    // is fixed, the counts do not vary between runs.
    for (const auto& [clip, count] : seen)
        EXPECT_GT(count, 60);

    // One row: always that clip. None: null.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(GetCachedPtrOfScriptingObject(reinterpret_cast<ScriptingObjectPtr>(table->GetClip(SoundId::Launch))),
                  clips[3]);
    EXPECT_EQ(table->GetClip(SoundId::Pickup), nullptr);
}

TEST_F(SoundPlayerTest, PlayMakesAOneShotAtTheOriginWithTheEffectVolume)
{
    SoundPlayer::soundTable = Table({{2, SoundId::TargetHit}});
    struct Case
    {
        float master, sound, expected;
    };
    // The source's volume is the product of the two levels, so 0.5 and 0.5 give 0.25. At 0 the
    // source is still made, only silent.
    for (const Case c : {Case{1.0f, 0.8f, 0.8f}, Case{0.5f, 0.5f, 0.25f}, Case{1.0f, 0.0f, 0.0f}})
    {
        SCOPED_TRACE(c.expected);
        SoundPlayer::volume = c.master;
        settings->soundVolume = c.sound;
        SoundPlayer::Play(SoundId::TargetHit);
        // Shots of earlier passes were renamed, so exactly one is left to find in each pass.
        const std::vector<Velto::GameObject*> shots = OneShots();
        ASSERT_EQ(shots.size(), 1u) << "made at volume 0 too";
        EXPECT_EQ(shots[0]->GetTransform().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        AudioSource* source = shots[0]->QueryComponent<AudioSource>();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetClip(), clips[2]);
        EXPECT_FLOAT_EQ(source->GetVolume(), c.expected);
    }
}

TEST_F(SoundPlayerTest, AnIdWithoutRowsIsLoggedByNameAndPlaysNothing)
{
    SoundPlayer::soundTable = Table({{0, SoundId::Launch}});
    velto::test::ScopedLogCapture log;
    SoundPlayer::Play(SoundId::Split);
    // No enumerator is called for 12, so the message carries the number where a name would stand.
    SoundPlayer::Play(static_cast<SoundId>(12));
    EXPECT_TRUE(OneShots().empty());
    EXPECT_EQ(log.CountExact(std::string(SoundPlayer::kMissingClipText) + "Split"), 1u);
    EXPECT_EQ(log.CountExact(std::string(SoundPlayer::kMissingClipText) + "12"), 1u);
}

TEST_F(SoundPlayerTest, PlayCheckedNeedsAListenerInTheScene)
{
    SoundPlayer::soundTable = Table({{1, SoundId::Pickup}});
    {
        velto::test::ScopedLogCapture log;
        // A failed lookup is not remembered as done: the second call searches and logs again.
        SoundPlayer::PlayChecked(SoundId::Pickup);
        SoundPlayer::PlayChecked(SoundId::Pickup);
        EXPECT_TRUE(OneShots().empty());
        EXPECT_EQ(log.CountExact(SoundPlayer::kNoListenerText), 2u) << "once per call";
    }
    AudioListener& listener = MakeListener("Ears");
    SoundPlayer::PlayChecked(SoundId::Pickup);
    EXPECT_EQ(OneShots().size(), 1u);
    // The listener found is kept in the static, which is the reference that goes stale below.
    EXPECT_EQ(GetCachedPtrOfScriptingObject(reinterpret_cast<ScriptingObjectPtr>(SoundPlayer::listener.Get())),
              &listener);

    // Looked up again once its object is gone.
    Velto::GameObject* ears = &listener.GetGameObject();
    // Taken off the fixture's list before it is destroyed, so the list holds no pointer to a freed
    // object.
    gameObjects.erase(std::remove(gameObjects.begin(), gameObjects.end(), ears), gameObjects.end());
    DestroyObjectImmediate(ears, true);
    velto::test::ScopedLogCapture log;
    // The table still has a Pickup row, so the dead listener alone must stop the sound.
    SoundPlayer::PlayChecked(SoundId::Pickup);
    EXPECT_EQ(log.CountExact(SoundPlayer::kNoListenerText), 1u);
}

TEST_F(SoundPlayerTest, AMissingTableOrSettingsIsANullReference)
{
    SoundPlayer::soundTable = nullptr;
    EXPECT_EQ(ExceptionOf([] { SoundPlayer::Play(SoundId::Launch); }), "NullReferenceException");
    // The table is valid again, so the second failure comes from the settings alone.
    SoundPlayer::soundTable = Table({{0, SoundId::Launch}});
    Game::GameSettings::Instance = nullptr;
    EXPECT_EQ(ExceptionOf([] { SoundPlayer::Play(SoundId::Launch); }), "NullReferenceException");
    // The call that failed on the settings must not leave a half-made shot behind.
    EXPECT_TRUE(OneShots().empty());
}
} // namespace
