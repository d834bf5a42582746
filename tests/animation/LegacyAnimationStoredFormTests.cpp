// The legacy Animation component's stored form: every read kind gives back
// what was written, culling types 2 and 3 read as 1 and unknown ones as 0
// with a warning, and an older layout's "only if visible" flag becomes the
// culling type.
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

using namespace animation_test;

namespace
{
// Builds one Animation with two clips and a setting in each stored field that the tests compare.
// The round-trip tests write this component and read it into a fresh one, so a difference can only
// come from the transfer. The older-layout test does without it and feeds a hand-made layout to
// the reader instead. The fixture owns its three objects and destroys them when the test's scope
// ends.
struct Fixture
{
    Fixture()
    {
        objects_test::EnsureObjectModel();
        walk = NewObject<AnimationClip>();
        wave = NewObject<AnimationClip>();
        animation = NewObject<Animation>();
        animation->SetClips({walk, wave});
        // The default is the second clip, so a reader that simply took the first list entry would
        // be caught.
        animation->SetDefaultClip(wave);
        animation->SetWrapMode(kWrapPingPong);
        animation->SetPlayAutomatically(false);
        animation->SetAnimatePhysics(true);
        animation->SetCullingType(kCullBasedOnRenderers);
    }
    ~Fixture()
    {
        // The component goes first, while the clips it refers to still exist.
        for (Object* o : std::initializer_list<Object*>{animation, walk, wave})
            DestroySingleObject(o);
    }
    AnimationClip* walk;
    AnimationClip* wave;
    Animation* animation;
};

TEST(LegacyAnimationStoredForm, EveryReadKindGivesBackWhatWasWritten)
{
    Fixture f;
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        // A new component for each kind keeps values read by one kind from hiding a field that the
        // next one skips.
        Animation* read = NewObject<Animation>();
        RoundTrip(*f.animation, *read, kind);
        // Clips are compared by instance ID, so the reference must lead back to the same object,
        // not to one that merely looks alike.
        EXPECT_EQ(read->GetDefaultClip().GetInstanceID(), f.wave->GetInstanceID());
        // This stops the test on a wrong count, because the next lines index entries 0 and 1.
        ASSERT_EQ(read->GetClips().size(), 2u);
        EXPECT_EQ(read->GetClips()[0].GetInstanceID(), f.walk->GetInstanceID());
        EXPECT_EQ(read->GetClips()[1].GetInstanceID(), f.wave->GetInstanceID());
        EXPECT_EQ(read->GetWrapMode(), int32_t(kWrapPingPong));
        EXPECT_FALSE(read->GetPlayAutomatically());
        EXPECT_TRUE(read->GetAnimatePhysics());
        EXPECT_EQ(read->GetCullingType(), kCullBasedOnRenderers);
        DestroySingleObject(read);
    }
}

TEST(LegacyAnimationStoredForm, TheLayoutListsItsFieldsInOrder)
{
    Fixture f;
    const TypeTree tree = ObjectTree(*f.animation);
    // A change to the stored fields that raises the version has to be reflected here; the older
    // flag layout further down declares version 2.
    EXPECT_EQ(tree.Root()->m_Version, 3);
    std::vector<std::string> names;
    // The walk visits the root's direct children only, so the parts nested inside a field, such as
    // the elements of m_Animations, do not appear in the list.
    for (TypeTreeIterator c = tree.Root().Children(); c; c = c.Next())
        names.push_back(c.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Animation", "m_Animations",
                                                "m_WrapMode", "m_PlayAutomatically", "m_AnimatePhysics",
                                                "m_CullingType"}));
}

TEST(LegacyAnimationStoredForm, StoredCullingTypesTwoAndThreeReadAsOne)
{
    Fixture f;
    // The two arrays run in parallel: at i = 2 the component stores 2 and the reader must give
    // back expected[2], which is 1.
    const int32_t stored[] = {0, 1, 2, 3};
    const int32_t expected[] = {0, 1, 1, 1};
    for (size_t i = 0; i < std::size(stored); ++i)
        for (ReadKind kind : kAllReadKinds)
        {
            SCOPED_TRACE(std::to_string(stored[i]) + " " + ReadKindName(kind));
            f.animation->SetCullingType(stored[i]);
            Animation* read = NewObject<Animation>();
            // The capture opens after the component is made and the type is set, so it holds only
            // what the round trip logs.
            velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
            RoundTrip(*f.animation, *read, kind);
            EXPECT_EQ(read->GetCullingType(), expected[i]);
            EXPECT_TRUE(log.Entries().empty()) << "known and older types read quietly";
            DestroySingleObject(read);
        }
}

// A type no layout ever stored is damage: it reads as always animating (the
// default) and says so once, naming the component.
TEST(LegacyAnimationStoredForm, AnUnknownStoredCullingTypeAnimatesAlwaysWithAWarning)
{
    Fixture f;
    // The values sit just above the last known type (4), just below the first (-1), well outside
    // (77) and at the lowest int32, where a range test or a conversion to text is most likely to
    // go wrong.
    for (int32_t stored : {4, -1, 77, std::numeric_limits<int32_t>::min()})
        for (ReadKind kind : kAllReadKinds)
        {
            SCOPED_TRACE(std::to_string(stored) + " " + ReadKindName(kind));
            // The setter has to keep the raw number. The warning checked below quotes it, and
            // comes from the component that reads.
            f.animation->SetCullingType(stored);
            Animation* read = NewObject<Animation>();
            velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
            RoundTrip(*f.animation, *read, kind);
            EXPECT_EQ(read->GetCullingType(), kCullAlwaysAnimate);
            const std::vector<velto::test::LogEntry> entries = log.Entries();
            // Exactly one entry is required, which also makes entries[0] valid for the checks that
            // follow.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].message.find("culling type " + std::to_string(stored)), std::string::npos)
                << entries[0].message;
            EXPECT_EQ(entries[0].mode, kLogModeWarning);
            // The warning belongs to the component being read, not to the fixture's component that
            // was written.
            EXPECT_EQ(entries[0].instanceID, read->GetInstanceID());
            DestroySingleObject(read);
        }
}

// The layout before the culling type: a flag, under its later or earlier name.
struct VisibleOnlyLayout
{
    bool onlyIfVisible;
    // The field name is data rather than a literal, so one struct can stand for both older
    // spellings of the flag.
    const char* name;
    template <class TF> void Transfer(TF& t)
    {
        // Version 2 is below the current 3, which is how the reader can tell that it meets a flag
        // and not a culling type.
        t.SetVersion(2);
        t.Transfer(onlyIfVisible, name);
    }
};

TEST(LegacyAnimationStoredForm, AnOlderLayoutsVisibleOnlyFlagBecomesTheCullingType)
{
    objects_test::EnsureObjectModel();
    const struct
    {
        bool flag;
        const char* name;
        int32_t culling;
    } cases[] = {{true, "m_AnimateOnlyIfVisible", kCullBasedOnRenderers},
                 {false, "m_AnimateOnlyIfVisible", kCullAlwaysAnimate},
                 {true, "m_AnimateIfVisible", kCullBasedOnRenderers}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animation* read = NewObject<Animation>();
        // The component starts with the opposite of the expected result. With flag true it starts
        // at kCullAlwaysAnimate and must end at kCullBasedOnRenderers, so a reader that ignores
        // the flag fails.
        read->SetCullingType(c.flag ? kCullAlwaysAnimate : kCullBasedOnRenderers);
        VisibleOnlyLayout layout{c.flag, c.name};
        ReadLayout(*read, layout);
        EXPECT_EQ(read->GetCullingType(), c.culling);
        DestroySingleObject(read);
    }
}

// Writes the seeds of the component's fuzz target (run by hand with
// --gtest_also_run_disabled_tests after a layout change).
TEST(LegacyAnimationStoredForm, DISABLED_WriteFuzzSeeds)
{
    Fixture f;
    // The two loops give four files, one for each byte order with and without type trees.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = big;
            options.typeTrees = trees;
            SerializedFileWriter writer(options);
            // The component gets file ID 1 and walk gets 2. The wave clip is not added, although
            // the component refers to it as its default and as its second clip.
            writer.AddObject(f.animation, 1);
            writer.AddObject(f.walk, 2);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes));
            // With big false and trees true the file is named animation_little_trees. The names
            // are fixed, so a new run overwrites the earlier seeds.
            const std::string path = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/animation_component_transfer/" +
                                     "animation" + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain");
            // Binary mode keeps the bytes unchanged on platforms that translate line ends. fopen
            // does not create directories, so the corpus directory must exist or the next check
            // stops the test.
            FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
}
} // namespace
