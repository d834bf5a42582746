// The Avatar asset: its stored form through every read kind and its layout,
// the name table, damaged blobs, reloading, the users it tells, the repair
// of its human index, and the human trait names.
#include "Runtime/animation/Avatar.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/AnimationBuilders.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace animation_test;

namespace
{
// Ties the avatar's life to the scope, so a test that returns early on a failed ASSERT still
// destroys it. The default argument makes a fresh avatar with no constant, which is what the read
// targets below start from.
struct AvatarHolder
{
    explicit AvatarHolder(Avatar* a = NewObject<Avatar>()) : avatar(a) {}
    ~AvatarHolder() { DestroySingleObject(avatar); }
    Avatar* operator->() { return avatar; }
    Avatar& operator*() { return *avatar; }
    Avatar* avatar;
};

// A humanoid avatar: a character root above the human's root, hips and
// spine, with a name table.
Avatar* HumanAvatar()
{
    // The human skeleton lacks the character root, so its nodes sit one place lower than in the
    // whole skeleton: Root, Hips and Spine are 0, 1 and 2 there but 1, 2 and 3 here, after Hero.
    // The human skeleton index maps one to the other, so the tests expect it to hold 1, 2, 3.
    Avatar* avatar = NewObject<Avatar>();
    avatar->SetName("Hero");
    // Everything the constant points to is allocated from the avatar's own allocator, so the parts
    // need no separate owner.
    kinetra::memory::Allocator& a = avatar->GetAllocator();
    const std::vector<databuild::BoneDescription> human = {
        {"Root"}, {"Hips", 0, databuild::MakeXform(0, 1, 0)}, {"Spine", 1, databuild::MakeXform(0, 0.2f, 0)}};
    const std::vector<databuild::BoneDescription> whole = {{"Hero"},
                                                           {"Root", 0},
                                                           {"Hips", 1, databuild::MakeXform(0, 1, 0)},
                                                           {"Spine", 2, databuild::MakeXform(0, 0.2f, 0)}};
    // The second list names the human bone for each node in turn. Root has none, hence -1, and
    // Spine is node 2, the number ExpectSameAvatar looks up through kSpine.
    kinetra::Human* h = databuild::BuildHuman(human, {-1, kinetra::human::kHips, kinetra::human::kSpine}, a);
    h->m_Scale = 1.25f;
    kinetra::Skeleton* skeleton = databuild::BuildSkeleton(whole, a);
    kinetra::SkeletonPose* pose = databuild::BuildLocalPose(whole, *skeleton, a);
    kinetra::AvatarConstant* c =
        kinetra::CreateAvatarConstant(skeleton, pose, nullptr, h, nullptr, -1, kinetra::xform(), a);
    // One entry per node of the whole skeleton: ExpectSameAvatar walks this array with the
    // skeleton's node index, so a shorter one would be read past its end.
    kinetra::memory::AllocateArray(a, c->m_SkeletonNameIDCount, c->m_SkeletonNameIDArray, 4);
    for (uint32_t i = 0; i < 4; ++i)
        c->m_SkeletonNameIDArray[i] = databuild::AnimationNameID(whole[i].name);
    // The size is measured last, once the name array hangs off the constant; measured earlier it
    // would not cover that array.
    avatar->SetAsset(c, kinetra::blob::ComputeBlobSize(*c));
    // The keys are the same hashes as in m_SkeletonNameIDArray, so each node's name can be looked
    // up. Four distinct names give the table size of 4 that a test checks.
    for (const auto& b : whole)
        avatar->GetTOS()[databuild::AnimationNameID(b.name)] = b.name.c_str();
    return avatar;
}

// Takes the source first and the copy read back second. The literal numbers fit HumanAvatar only,
// so a change to its bones needs a change here. A failed ASSERT leaves just this function, and the
// calling test runs on.
void ExpectSameAvatar(Avatar& a, Avatar& b)
{
    EXPECT_STREQ(b.GetName(), a.GetName());
    EXPECT_EQ(b.GetAssetSize(), a.GetAssetSize());
    EXPECT_EQ(b.GetTOS(), a.GetTOS());
    ASSERT_NE(b.GetAsset(), nullptr);
    EXPECT_EQ(b.IsHuman(), a.IsHuman());
    const kinetra::AvatarConstant& x = *a.GetAsset();
    const kinetra::AvatarConstant& y = *b.GetAsset();
    // The counts must agree before the loop, which indexes both skeletons up to the first one's
    // count.
    ASSERT_EQ(y.m_AvatarSkeleton->m_Count, x.m_AvatarSkeleton->m_Count);
    for (uint32_t i = 0; i < x.m_AvatarSkeleton->m_Count; ++i)
    {
        EXPECT_EQ(y.m_AvatarSkeleton->m_ID[i], x.m_AvatarSkeleton->m_ID[i]);
        EXPECT_EQ(y.m_AvatarSkeleton->m_Node[i].m_ParentId, x.m_AvatarSkeleton->m_Node[i].m_ParentId);
        EXPECT_EQ(y.m_SkeletonNameIDArray[i], x.m_SkeletonNameIDArray[i]);
    }
    ASSERT_FALSE(y.m_Human.IsNull());
    EXPECT_EQ(y.m_Human->m_Scale, x.m_Human->m_Scale);
    EXPECT_EQ(y.m_Human->m_HumanBoneIndex[kinetra::human::kSpine], 2);
    ASSERT_EQ(y.m_HumanSkeletonIndexCount, 3u);
    // Human node 2, Spine, is node 3 of the whole skeleton because Hero comes before Root.
    EXPECT_EQ(y.m_HumanSkeletonIndexArray[2], 3);
    // Node 1 of the human skeleton is Hips, built with a local offset of 1 in y. The literal
    // checks that the value itself arrived, not merely that two avatars agree.
    EXPECT_EQ(y.m_Human->m_SkeletonPose->m_X[1].t.y, 1.0f);
}

// The stored layout with a name table of any pairs, duplicates included.
struct NameEntry
{
    // A list of these can repeat a key, which a real map could not be made to write.
    uint32_t first = 0;
    std::string second;
    // This is the type name the layout test finds at m_TOS.Array.data in a real avatar.
    static const char* GetTypeString() { return "pair"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(first, "first");
        t.Transfer(second, "second");
        // Pads after the text, so the next key starts on a 4-byte boundary whatever the length of
        // the string.
        t.Align();
    }
};
struct AvatarLayout
{
    std::string name = "Dup";
    kinetra::memory::ChainedAllocator arena{4096};
    kinetra::AvatarConstant* constant = nullptr;
    uint32_t size = 0;
    serialize_detail::StoredMap<NameEntry> names;
    template <class TF> void Transfer(TF& t)
    {
        // The names have to stay those that Avatar itself stores, and so does the order: name,
        // size, constant, name table. The blob call takes care of both the size and the constant.
        t.Transfer(name, "m_Name");
        kinetra::blob::TransferOwnedBlob(t, arena, constant, "m_Avatar", size, "m_AvatarSize");
        t.Transfer(names, "m_TOS");
    }
};
} // namespace

TEST(AvatarTransfer, EveryFieldTravelsThroughEveryReadKind)
{
    AvatarHolder source(HumanAvatar());
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        AvatarHolder read;
        RoundTrip(*source, *read, kind);
        ExpectSameAvatar(*source, *read);
        // The second read goes into an avatar that is already filled. Its four names must replace
        // the earlier ones rather than pile up beside them.
        RoundTrip(*source, *read, kind);
        EXPECT_EQ(read->GetTOS().size(), 4u);
    }
}

TEST(AvatarTransfer, TheLayoutListsTheFieldsInStoredOrder)
{
    AvatarHolder avatar(HumanAvatar());
    const TypeTree tree = ObjectTree(*avatar);
    EXPECT_STREQ(tree.Root().Type(), "Avatar");
    std::vector<std::string> names;
    for (TypeTreeIterator c = tree.Root().Children(); c; c = c.Next())
        names.push_back(c.Name());
    // The size comes ahead of the constant it belongs to.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_AvatarSize", "m_Avatar", "m_TOS"}));
    const struct
    {
        const char* path;
        const char* type;
    } nodes[] = {
        {"m_AvatarSize", "unsigned int"},
        {"m_Avatar", "AvatarConstant"},
        {"m_TOS", "map"},
        {"m_TOS.Array.data", "pair"},
        {"m_TOS.Array.data.first", "unsigned int"},
        {"m_TOS.Array.data.second", "string"},
    };
    for (const auto& n : nodes)
    {
        TypeTreeIterator node = FindNode(tree, n.path);
        // Stops before a node that was not found is asked for its type.
        ASSERT_TRUE(node) << n.path;
        EXPECT_STREQ(node.Type(), n.type) << n.path;
    }
    // A name adds its key, its length and its text padded to 4.
    const size_t before = WriteObject(*avatar).size();
    // The key must be new to the table, as changing the text of an existing entry would not add a
    // key and a length.
    avatar->GetTOS()[7] = "abcde";
    // The five letters take 8 bytes once padded, so the entry adds 4 + 4 + 8 = 16.
    EXPECT_EQ(WriteObject(*avatar).size() - before, 4u + 4u + 8u);
}

TEST(AvatarTransfer, AKeyStoredTwiceKeepsItsFirstText)
{
    AvatarLayout layout;
    // Key 5 comes first and last with another key between, so the repeat is not simply next to its
    // twin. Three stored entries must leave two.
    layout.names = {{5, "first"}, {3, "other"}, {5, "second"}};
    AvatarHolder avatar;
    // This entry is not in the stored data. If the read merged instead of replacing, the size
    // below would be 3.
    avatar->GetTOS()[9] = "stale";
    ReadLayout(*avatar, layout);
    ASSERT_EQ(avatar->GetTOS().size(), 2u);
    EXPECT_EQ(avatar->GetTOS().at(5), "first");
    EXPECT_EQ(avatar->GetTOS().at(3), "other");
}

TEST(AvatarTransfer, AnAvatarWithoutAConstantReadsBackADefaultOne)
{
    AvatarHolder empty;
    EXPECT_EQ(empty->GetAsset(), nullptr);
    EXPECT_FALSE(empty->IsHuman());
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        AvatarHolder source;
        AvatarHolder read;
        RoundTrip(*source, *read, kind);
        ASSERT_NE(read->GetAsset(), nullptr);
        const kinetra::AvatarConstant& c = *read->GetAsset();
        // Either form of an empty skeleton is accepted; what matters is that the constant itself
        // exists.
        EXPECT_TRUE(c.m_AvatarSkeleton.IsNull() || c.m_AvatarSkeleton->m_Count == 0);
        EXPECT_EQ(read->GetAssetSize(), 0u) << "the size as stored";
        EXPECT_FALSE(read->IsHuman());
    }
}

TEST(AvatarTransfer, ReadingAnAvatarAgainKeepsItsMemory)
{
    AvatarHolder source(HumanAvatar());
    const dynamic_array<uint8_t> data = WriteObject(*source);
    AvatarHolder read;
    uint64_t capacity = 0;
    // Each pass reads the same bytes into the same avatar. A read that kept the previous
    // constant's memory and took more would show as growing capacity.
    for (int i = 0; i < 8; ++i)
    {
        MemoryCacheReader reader(data);
        BinaryReadTransfer r(0, kMemTempAlloc);
        r.GetReader().Init(&reader, 0, data.size());
        read->TransferBinaryRead(r);
        // The first read sets the mark, since until then the avatar has held no constant.
        if (i == 0)
            capacity = read->GetAllocator().GetCapacity();
    }
    EXPECT_EQ(read->GetAllocator().GetCapacity(), capacity);
    ExpectSameAvatar(*source, *read);
}

TEST(AvatarTransfer, ADamagedConstantIsReplacedAndTheNamesStillRead)
{
    const struct
    {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*damage)(kinetra::AvatarConstant&);
    } cases[] = {
        {"a human bone outside the human skeleton",
         [](kinetra::AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[kinetra::human::kHead] = 999; }},
        {"a parent after its child", [](kinetra::AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_ParentId = 3; }},
        {"a human index pointing outside the avatar",
         [](kinetra::AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 40; }},
        {"a joint frame that is not there",
         [](kinetra::AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node[2].m_AxesId = 4; }},
    };
    for (const auto& c : cases)
    {
        // A new source for each case keeps the damage from adding up.
        AvatarHolder source(HumanAvatar());
        c.damage(*source->GetAsset());
        for (ReadKind kind : kAllReadKinds)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", " << ReadKindName(kind));
            // The capture lives for one read only, so the count of 1 below means one message per
            // read, not per case.
            velto::test::ScopedLogCapture log;
            AvatarHolder read;
            RoundTrip(*source, *read, kind);
            ASSERT_NE(read->GetAsset(), nullptr);
            EXPECT_TRUE(kinetra::CheckConstant(*read->GetAsset()));
            // The replacement has no human part, even though the source had one.
            EXPECT_FALSE(read->IsHuman());
            EXPECT_EQ(log.Count("is damaged"), 1u);
            // The name table is stored behind the constant, so it comes out right only if the
            // reader moves past the whole damaged blob.
            EXPECT_EQ(read->GetTOS(), source->GetTOS()) << "the fields after the blob are read in step";
        }
    }
}

TEST(AvatarConsistency, AHumanIndexOfTheWrongLengthIsRebuilt)
{
    AvatarHolder avatar(HumanAvatar());
    kinetra::AvatarConstant& c = *avatar->GetAsset();
    // The human skeleton has 3 nodes, so an index of 5 cannot fit it. The array comes from the
    // avatar's allocator like the rest of the constant.
    int32_t* wrong = kinetra::memory::NewArray<int32_t>(avatar->GetAllocator(), 5);
    for (int i = 0; i < 5; ++i)
        wrong[i] = -1;
    c.m_HumanSkeletonIndexArray.Set(wrong);
    c.m_HumanSkeletonIndexCount = 5;
    avatar->CheckConsistency();
    // The reference taken before the check still serves here, because the constant is repaired in
    // place.
    ASSERT_EQ(c.m_HumanSkeletonIndexCount, 3u);
    EXPECT_EQ(c.m_HumanSkeletonIndexArray[0], 1);
    EXPECT_EQ(c.m_HumanSkeletonIndexArray[1], 2);
    EXPECT_EQ(c.m_HumanSkeletonIndexArray[2], 3);
    // A sound array is left as it is.
    const int32_t* kept = c.m_HumanSkeletonIndexArray.Get();
    avatar->CheckConsistency();
    EXPECT_EQ(c.m_HumanSkeletonIndexArray.Get(), kept);
}

namespace
{
// The handler is a plain function with no state of its own, so it records here. The test clears
// the list before each step it wants to observe.
std::vector<std::pair<Object*, std::string>> gHeard;
void HearAvatar(Object* receiver, int messageID, MessageData*)
{
    gHeard.emplace_back(receiver, GetMessageName(messageID));
}

// An animator stands here.
class AvatarUser : public Velto::Component
{
    // The class number 319 appears here, in the handler registration and in the registrar below,
    // and has to be the same in all three.
    VELTO_OBJECT_CLASS(AvatarUser, Velto::Component, 319, "AvatarUser", false)
public:
    AvatarUser(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(319, kOnDidModifyAvatar, &HearAvatar, kOnDidModifyAvatar.parameterType);
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(AvatarUser)
const objects_test::TestClassRegistrar gAvatarUser(319, &AvatarUser::RegisterClass, &AvatarUser::InitializeClass);
} // namespace

TEST(AvatarUsers, AreToldLastFirstWhenTheAvatarLoadsAndWhenItGoes)
{
    objects_test::EnsureObjectModel();
    Velto::GameObject& go = objects_test::NewGameObject("Animators");
    Velto::Component& first = objects_test::AddTestComponent<AvatarUser>(go);
    Velto::Component& second = objects_test::AddTestComponent<AvatarUser>(go);
    // A bare pointer rather than an AvatarHolder, because the test destroys the avatar itself
    // halfway through.
    Avatar* avatar = HumanAvatar();
    DependentLink a(&first), b(&second);
    avatar->AddUser(a);
    avatar->AddUser(b);
    // Drops whatever was heard during the setup, so the list holds only what PostLoad sends.
    gHeard.clear();
    avatar->PostLoad(0);
    // The users were added as first, then second, and hear in the opposite order.
    const std::vector<std::pair<Object*, std::string>> expected = {{&second, "OnDidModifyAvatar"},
                                                                   {&first, "OnDidModifyAvatar"}};
    EXPECT_EQ(gHeard, expected);
    gHeard.clear();
    DestroySingleObject(avatar);
    // The components outlive the avatar, so both can still receive the message. Going away also
    // undoes the links, which the two checks below confirm.
    EXPECT_EQ(gHeard, expected);
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(b.IsLinked());
    objects_test::DestroyNow(&go);
}

TEST(HumanTraitNames, ListTheBodyThenTheLeftAndRightHands)
{
    // The lists are filled by this call, so it comes before they are read.
    BuildHumanTraitNames();
    const auto& muscles = GetHumanTraitMuscleNames();
    const auto& bones = GetHumanTraitBoneNames();
    // Muscles: 52 for the body (0 to 51), then 20 for each hand, starting at 52 and 72. Bones: 24
    // for the body (0 to 23), then 15 for each hand, starting at 24 and 39.
    ASSERT_EQ(muscles.size(), 92u);
    ASSERT_EQ(bones.size(), 54u);
    const struct
    {
        const std::vector<EngineString>& list;
        size_t index;
        const char* name;
    } cases[] = {
        {muscles, 0, "Spine Front-Back"},
        {muscles, 52, "Left Thumb 1 Stretched"},
        {muscles, 53, "Left Thumb Spread"},
        {muscles, 72, "Right Thumb 1 Stretched"},
        {muscles, 91, "Right Little 3 Stretched"},
        {bones, 0, "Hips"},
        {bones, 23, "Jaw"},
        {bones, 24, "Left Thumb Proximal"},
        {bones, 39, "Right Thumb Proximal"},
        {bones, 53, "Right Little Distal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.list[c.index], c.name) << c.index;
}

// Writes the seeds of the avatar fuzz target (run by hand after a layout
// change).
TEST(AvatarTransfer, DISABLED_WriteFuzzSeeds)
{
    auto save = [](const std::string& name, const dynamic_array<uint8_t>& bytes)
    {
        const std::string path = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/avatar_transfer/" + name;
        // Opening a file does not create directories, so the corpus folder must already exist.
        FILE* f = std::fopen(path.c_str(), "wb");
        // A failed ASSERT returns from the lambda only, and the loop goes on to the next seed.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    AvatarHolder avatar(HumanAvatar());
    // Writes four seeds, one for each pairing of byte order and type trees, from
    // avatar_little_plain to avatar_big_trees.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = big;
            options.typeTrees = trees;
            SerializedFileWriter writer(options);
            writer.AddObject(avatar.avatar, 1);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            EXPECT_TRUE(writer.Write(bytes));
            save(std::string("avatar") + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain"), bytes);
        }
}
