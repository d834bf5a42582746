// Damaged scene files run as the player runs its first scene: loaded, woken,
// one frame, destroyed. Edited references and damaged bytes must leave a
// sound hierarchy behind the load, and nothing pointing at freed objects
// behind the destruction.
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "fuzz/driver/SceneRun.h"
#include "tests/objects/serialize/SerializeTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Velto::GameObject;

namespace
{
// The small scene: Root (with a camera) holds A and B, A holds C.
enum ScenePathID : int64_t
{
    kRootGO = 1,
    kRootTransform,
    kCamera,
    kAGO,
    kATransform,
    kBGO,
    kBTransform,
    kCGO,
    kCTransform,
    kMissing = 99,
};

// Where a transform's child count sits in its data: after its game object
// reference (12 bytes), rotation, position and scale.
constexpr size_t kChildCountOffset = 12 + 16 + 12 + 12;

struct LiveScene
{
    GameObject* root;
    GameObject* a;
    GameObject* b;
    GameObject* c;
    Transform& T(GameObject* go) const { return go->GetTransform(); }
};

LiveScene MakeLiveScene()
{
    LiveScene s;
    s.root = &CreateGameObject("Root", "Transform", "Camera", nullptr);
    s.a = &CreateGameObject("A", "Transform", nullptr);
    s.b = &CreateGameObject("B", "Transform", nullptr);
    s.c = &CreateGameObject("C", "Transform", nullptr);
    s.T(s.a).SetParent(&s.T(s.root), kLocalPositionStays);
    s.T(s.b).SetParent(&s.T(s.root), kLocalPositionStays);
    s.T(s.c).SetParent(&s.T(s.a), kLocalPositionStays);
    s.T(s.c).SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    return s;
}

// Writes the scene (after edit, when given) and destroys the live objects,
// whatever links the edit left between them.
dynamic_array<uint8_t> WriteScene(const std::function<void(LiveScene&)>& edit = nullptr,
                                  const std::string& externalPath = std::string())
{
    LiveScene s = MakeLiveScene();
    if (edit)
        edit(s);
    SerializedFileWriter writer;
    if (!externalPath.empty())
        writer.AddExternal(externalPath);
    writer.AddObject(s.root, kRootGO);
    writer.AddObject(&s.T(s.root), kRootTransform);
    writer.AddObject(&s.root->GetComponentAtIndex(1), kCamera);
    writer.AddObject(s.a, kAGO);
    writer.AddObject(&s.T(s.a), kATransform);
    writer.AddObject(s.b, kBGO);
    writer.AddObject(&s.T(s.b), kBTransform);
    writer.AddObject(s.c, kCGO);
    writer.AddObject(&s.T(s.c), kCTransform);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    for (GameObject* go : {s.root, s.a, s.b, s.c})
    {
        go->GetTransform().GetChildrenInternal().clear();
        go->GetTransform().SetFatherInternal(nullptr);
    }
    for (GameObject* go : {s.root, s.a, s.b, s.c})
        DestroyObjectImmediate(go, true);
    return bytes;
}

// Byte range of an object's data in the file.
struct ObjectBytes
{
    size_t start;
    size_t size;
};

std::vector<ObjectBytes> ObjectRanges(const dynamic_array<uint8_t>& bytes, std::vector<int64_t>* pathIDs = nullptr)
{
    int result = -1;
    SerializedFile* file = serialize_test::OpenBytes(bytes, result);
    std::vector<ObjectBytes> ranges;
    if (result == 0)
    {
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            ranges.push_back(ObjectBytes{info.byteStart, info.byteSize});
            if (pathIDs != nullptr)
                pathIDs->push_back(info.pathID);
        }
    }
    file->Release();
    return ranges;
}

ObjectBytes RangeOf(const dynamic_array<uint8_t>& bytes, int64_t pathID)
{
    std::vector<int64_t> ids;
    const std::vector<ObjectBytes> ranges = ObjectRanges(bytes, &ids);
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == pathID)
            return ranges[i];
    ADD_FAILURE() << "no object " << pathID;
    return ObjectBytes{0, 0};
}

// Replaces, in the data of object, every reference to (0, from) by (toFile, to);
// returns how many it replaced.
int ReplaceReference(dynamic_array<uint8_t>& bytes, int64_t object, int64_t from, int32_t toFile, int64_t to)
{
    const ObjectBytes range = RangeOf(bytes, object);
    uint8_t pattern[12] = {};
    std::memcpy(pattern + 4, &from, 8);
    int replaced = 0;
    for (size_t at = range.start; at + 12 <= range.start + range.size; ++at)
    {
        if (std::memcmp(bytes.data() + at, pattern, 12) != 0)
            continue;
        std::memcpy(bytes.data() + at, &toFile, 4);
        std::memcpy(bytes.data() + at + 4, &to, 8);
        ++replaced;
    }
    return replaced;
}

// Every live transform: children that are live transforms naming it as their
// father, once each; a father that lists it; no loop of fathers; a game object
// that lists it; finite values.
void ExpectSoundHierarchy()
{
    std::vector<Object*> all;
    FindAllObjectsDerivedFrom(kClassTransform, all, false);
    const std::set<Object*> live(all.begin(), all.end());
    for (Object* obj : all)
    {
        Transform& t = *static_cast<Transform*>(obj);
        SCOPED_TRACE(t.GetName());
        std::set<Transform*> seen;
        for (Transform* child : t.GetChildrenInternal())
        {
            ASSERT_TRUE(child != nullptr && live.count(child) == 1) << "a child that is no live transform";
            EXPECT_EQ(child->GetParent(), &t);
            EXPECT_TRUE(seen.insert(child).second) << "a child listed twice";
        }
        if (Transform* father = t.GetParent())
        {
            ASSERT_EQ(live.count(father), 1u) << "a father that is no live transform";
            EXPECT_GE(father->FindChildEntry(&t), 0);
            EXPECT_FALSE(t.IsInFatherCycle());
        }
        if (GameObject* go = t.GetGameObjectPtr())
        {
            EXPECT_GE(go->GetComponentIndex(&t), 0);
        }
        for (float v : {t.GetLocalPosition().x, t.GetLocalPosition().y, t.GetLocalPosition().z, t.GetLocalRotation().x,
                        t.GetLocalRotation().w, t.GetLocalScale().x, t.GetLocalScale().z})
            EXPECT_TRUE(std::isfinite(v));
    }
}

// After the scene's game objects went: what is left links only to live
// objects (pointer comparisons only; nothing freed is read).
void ExpectNoLinkToDestroyed()
{
    std::vector<Object*> all;
    FindAllObjectsDerivedFrom(kClassTransform, all, false);
    const std::set<Object*> live(all.begin(), all.end());
    for (Object* obj : all)
    {
        Transform& t = *static_cast<Transform*>(obj);
        if (t.GetParent() != nullptr)
        {
            EXPECT_EQ(live.count(t.GetParent()), 1u) << "a surviving transform names a destroyed father";
        }
        for (Transform* child : t.GetChildrenInternal())
            EXPECT_EQ(live.count(child), 1u) << "a surviving transform lists a destroyed child";
    }
}

class SceneDamage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Data = scene_run::StartPlayer();
        ASSERT_FALSE(m_Data.empty());
        FindAllObjectIDsDerivedFrom(kClassObject, m_Before, true);
    }
    void TearDown() override
    {
        if (!m_Data.empty())
        {
            EXPECT_TRUE(scene_run::StopPlayer(m_Data));
            EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
        }
        m_Quiet.reset();
    }

    // Damaged scenes log every error they meet: kept off the terminal.
    void Silence()
    {
        m_Quiet = std::make_unique<velto::test::ScopedLogCapture>(velto::test::ScopedLogCapture::Source::kConsoleOnly,
                                                                  velto::test::ScopedLogCapture::Console::kSilence);
    }

    std::string SaveScene(const dynamic_array<uint8_t>& bytes)
    {
        const std::string path = m_Data + "/scene" + std::to_string(m_Saved++);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Runs the scene with the checks between the steps; afterwards the live
    // objects are the ones from before.
    void Run(const dynamic_array<uint8_t>& bytes)
    {
        scene_run::Probes probes;
        probes.afterFrame = &ExpectSoundHierarchy;
        probes.afterUnload = &ExpectNoLinkToDestroyed;
        scene_run::LoadRunAndDestroy(SaveScene(bytes), probes);
        if (m_Quiet)
            m_Quiet->Clear();
        std::vector<InstanceID> after;
        FindAllObjectIDsDerivedFrom(kClassObject, after, true);
        EXPECT_EQ(after, m_Before) << "the scene left objects behind";
    }

    std::string m_Data;
    std::vector<InstanceID> m_Before;
    int m_Saved = 0;
    std::unique_ptr<velto::test::ScopedLogCapture> m_Quiet;
};
} // namespace

TEST_F(SceneDamage, TheWholeSceneLoadsRunsAndGoes)
{
    const dynamic_array<uint8_t> bytes = WriteScene();
    std::vector<InstanceID> during;
    scene_run::Probes probes;
    probes.afterFrame = [&]
    {
        ExpectSoundHierarchy();
        Transform* c = FindGameObjectByPath("Root/A/C");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(c->GetRoot()->GetChildrenCount(), 2u);
    };
    EXPECT_TRUE(scene_run::LoadRunAndDestroy(SaveScene(bytes), probes));
    std::vector<InstanceID> after;
    FindAllObjectIDsDerivedFrom(kClassObject, after, true);
    EXPECT_EQ(after, m_Before);
}

// One byte made a transform's child count one too large: the extra child is
// read from the father reference (null for a root, the father itself for
// the file's last object) and the read then runs out of data. The transform
// goes on unlinked instead of walking what it read.
TEST_F(SceneDamage, AChildCountOneTooLargeFailsTheReadWithoutWalkingWhatItRead)
{
    struct Case
    {
        const char* name;
        int64_t transform;
        int32_t children;
    };
    const Case cases[] = {
        {"root (the extra child is null)", kRootTransform, 2},
        {"last object (the extra child is its father)", kCTransform, 0},
        {"middle (the extra child is its father)", kATransform, 1},
    };
    Silence();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> bytes = WriteScene();
        const ObjectBytes range = RangeOf(bytes, c.transform);
        int32_t count = 0;
        std::memcpy(&count, bytes.data() + range.start + kChildCountOffset, 4);
        ASSERT_EQ(count, c.children);
        ++bytes[range.start + kChildCountOffset];
        Run(bytes);
    }
}

// Edited references that a damaged file may hold: the load mends them (or
// leaves the objects apart), the frame runs, and the destruction leaves
// nothing that points at what it freed.
TEST_F(SceneDamage, EditedReferencesStayHarmless)
{
    struct Case
    {
        const char* name;
        std::function<void(LiveScene&)> edit;
        // (object, from, to file, to) reference replacements in the bytes.
        std::vector<std::array<int64_t, 4>> replace;
    };
    const Case cases[] = {
        {"two transforms each other's father",
         [](LiveScene& s)
         {
             s.T(s.a).SetFatherInternal(&s.T(s.c));
             s.T(s.c).GetChildrenInternal().push_back(&s.T(s.a));
         },
         {}},
        {"a transform its own father",
         [](LiveScene& s)
         {
             s.T(s.b).SetFatherInternal(&s.T(s.b));
             s.T(s.b).GetChildrenInternal().push_back(&s.T(s.b));
         },
         {}},
        {"a loop of three fathers",
         [](LiveScene& s)
         {
             s.T(s.root).SetFatherInternal(&s.T(s.c));
             s.T(s.c).GetChildrenInternal().push_back(&s.T(s.root));
         },
         {}},
        {"a child listed twice", [](LiveScene& s) { s.T(s.root).GetChildrenInternal().push_back(&s.T(s.a)); }, {}},
        {"a child listed by two fathers",
         [](LiveScene& s) { s.T(s.b).GetChildrenInternal().push_back(&s.T(s.c)); },
         {}},
        {"NaN and infinite values",
         [](LiveScene& s)
         {
             s.T(s.a).SetLocalPosition(Vector3f(NAN, INFINITY, -INFINITY));
             s.T(s.a).SetLocalRotation(Quaternionf(NAN, 0.0f, 0.0f, INFINITY));
             s.T(s.c).SetLocalScale(Vector3f(INFINITY, NAN, 1.0f));
         },
         {}},
        {"a child that is a camera", nullptr, {{kRootTransform, kATransform, 0, kCamera}}},
        {"a child that is a game object", nullptr, {{kRootTransform, kATransform, 0, kAGO}}},
        {"a child that is missing", nullptr, {{kRootTransform, kBTransform, 0, kMissing}}},
        {"a father that is a camera", nullptr, {{kCTransform, kATransform, 0, kCamera}}},
        {"a father that is missing", nullptr, {{kCTransform, kATransform, 0, kMissing}}},
        {"a component reference to a missing object", nullptr, {{kCGO, kCTransform, 0, kMissing}}},
        {"a component reference to another object's transform", nullptr, {{kCGO, kCTransform, 0, kBTransform}}},
        {"a component reference to a camera", nullptr, {{kCGO, kCTransform, 0, kCamera}}},
        {"a middle transform's component reference to a missing object", nullptr, {{kAGO, kATransform, 0, kMissing}}},
        {"a transform naming another game object", nullptr, {{kCTransform, kCGO, 0, kBGO}}},
    };
    Silence();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> bytes = WriteScene(c.edit);
        for (const auto& r : c.replace)
            ASSERT_GT(ReplaceReference(bytes, r[0], r[1], static_cast<int32_t>(r[2]), r[3]), 0);
        Run(bytes);
    }
}

// A child that lives in another file: the scene's root lists the other
// file's transform A as its child.
TEST_F(SceneDamage, AChildInAnotherFileStaysHarmless)
{
    Silence();
    const std::string other = SaveScene(WriteScene());
    dynamic_array<uint8_t> bytes = WriteScene(nullptr, other);
    ASSERT_GT(ReplaceReference(bytes, kRootTransform, kATransform, 1, kATransform), 0);
    Run(bytes);
}

// Every byte of every object of the small scene changed two ways (xor 0xFF
// and +1); each copy is loaded, woken, run for a frame and destroyed. One
// test per object, so the sweep spreads over parallel test runs.
class SceneByteSweep : public SceneDamage, public ::testing::WithParamInterface<int>
{
};

TEST_P(SceneByteSweep, EveryByteOfTheObjectChangedTwoWays)
{
    const dynamic_array<uint8_t> original = WriteScene();
    const std::vector<ObjectBytes> ranges = ObjectRanges(original);
    ASSERT_EQ(ranges.size(), 9u);
    const ObjectBytes range = ranges[static_cast<size_t>(GetParam())];
    ASSERT_GT(range.size, 0u);
    Silence();
    for (size_t at = range.start; at < range.start + range.size; ++at)
    {
        for (int way = 0; way < 2; ++way)
        {
            dynamic_array<uint8_t> bytes = original;
            bytes[at] = way == 0 ? static_cast<uint8_t>(bytes[at] ^ 0xFF) : static_cast<uint8_t>(bytes[at] + 1);
            SCOPED_TRACE(testing::Message() << "byte " << at - range.start << (way == 0 ? " xor 0xFF" : " +1"));
            Run(bytes);
            if (HasFatalFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, SceneByteSweep, ::testing::Range(0, 9));
