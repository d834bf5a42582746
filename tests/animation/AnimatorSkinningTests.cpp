// Skinned meshes below an animator without transform hierarchy: the bones are
// nodes of the animator's skeleton, found through the animation module, and
// their skin matrices come from the module's job over the animator's pose.
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/Avatar.h"
#include "Runtime/animation/KinetraAnimation.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "tests/animation/AnimatorTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/AnimationBuilders.h"

#include <gtest/gtest.h>

#include <atomic>

using databuild::AnimationNameID;
using databuild::BoneDescription;
using databuild::MakeXform;
using velto::test::ScopedLogCapture;

namespace
{
constexpr int kKeepBuffer = 1; // PrepareSkin: no device buffer

// The avatar's name is part of the text, so this string matches only while the avatar is called
// "Figure"; the test that swaps in another avatar spells out its own version.
const char* const kMismatch =
    "The input bones do not match the skeleton of the Avatar(Figure).\nPlease check if the Avatar is generated in "
    "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.";

// The figure's skeleton: its root, hips one unit up, the spine half a unit
// above the hips, and the body (the renderer's own transform) at the root.
const std::vector<BoneDescription> kBindBones = {
    {""}, {"Hips", 0, MakeXform(0, 1, 0)}, {"Hips/Spine", 1, MakeXform(0, 0.5f, 0)}, {"Body", 0}};

// Each test starts from a figure with an animator and a child body with a skinned renderer. The
// mesh names its bones by path hash, the animator's avatar holds the nodes with those hashes, and
// PrepareSkin has to bring the two together because no bone transforms exist.
class AnimatorSkinning : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        // The tests reach the skinning code through this service pointer and call it without a
        // null check, so a missing registration has to stop the fixture here.
        ASSERT_NE(Service<IAnimatorSkinning>::Get(), nullptr);
        m_Avatar = MakeAvatar();
        m_Figure = &CreateGameObject("Figure", "Transform", "Animator", nullptr);
        Velto::GameObject& body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
        // The renderer has to sit below the animator to be skinned from its pose. Parenting also
        // means that destroying the figure's hierarchy in TearDown takes the body with it.
        body.GetTransform().SetParent(&m_Figure->GetTransform(), 0);
        m_Animator = m_Figure->QueryComponent<Animator>();
        ASSERT_NE(m_Animator, nullptr);
        m_Animator->SetAvatar(m_Avatar);
        m_Animator->SetHasTransformHierarchy(false);
        m_Renderer = body.QueryComponent<SkinnedMeshRenderer>();
        // The order here sets the mesh's own bone numbers: hips 0, spine 1. They differ from the
        // skeleton's node numbers, where the root is 0, hips 1 and spine 2, so a mapping that
        // passed mesh numbers straight through would be noticed.
        m_Mesh = MakeMesh({AnimationNameID("Hips"), AnimationNameID("Hips/Spine")});
        m_Renderer->SetMesh(m_Mesh);
    }
    void TearDown() override
    {
        // The animator still refers to the avatar and the renderer to the mesh, so the figure that
        // carries both goes before the two assets.
        DestroyGameObjectHierarchy(*m_Figure);
        DestroySingleObject(m_Mesh);
        DestroySingleObject(m_Avatar);
    }

    // The default pose moves the spine one unit along x from where it was
    // bound.
    static Avatar* MakeAvatar()
    {
        Avatar* avatar = NewObject<Avatar>();
        avatar->SetName("Figure");
        kinetra::memory::Allocator& a = avatar->GetAllocator();
        std::vector<BoneDescription> posed = kBindBones;
        // Only the local position of node 2 changes. With the hips at (0, 1, 0) the spine is bound
        // at (0, 1.5, 0) but stands at (1, 1.5, 0) in the default pose, so a skin matrix made from
        // the bind pose by mistake would show no offset.
        posed[2].local = MakeXform(1, 0.5f, 0);
        kinetra::Skeleton* skeleton = databuild::BuildSkeleton(kBindBones, a);
        kinetra::SkeletonPose* bind = databuild::BuildLocalPose(kBindBones, *skeleton, a);
        kinetra::SkeletonPose* defaults = databuild::BuildLocalPose(posed, *skeleton, a);
        kinetra::AvatarConstant* c =
            kinetra::CreateAvatarConstant(skeleton, bind, defaults, nullptr, nullptr, -1, kinetra::xform(), a);
        // These are the bare node names, whereas the skeleton's own IDs hash the whole path, as in
        // "Hips/Spine". The array needs one entry for each of the four entries of kBindBones, in
        // the same order.
        const char* names[] = {"", "Hips", "Spine", "Body"};
        kinetra::memory::AllocateArray(a, c->m_SkeletonNameIDCount, c->m_SkeletonNameIDArray, 4);
        for (uint32_t i = 0; i < 4; ++i)
            c->m_SkeletonNameIDArray[i] = AnimationNameID(names[i]);
        // The size is computed from the constant, so the name array has to be in place before this
        // call.
        avatar->SetAsset(c, kinetra::blob::ComputeBlobSize(*c));
        return avatar;
    }

    // Two vertices on the hips, one on the spine, bound where the skeleton
    // stands.
    static Mesh* MakeMesh(const std::vector<uint32_t>& boneHashes)
    {
        Mesh* mesh = NewObject<Mesh>();
        const std::vector<Vector3f> p = {Vector3f(0, 1, 0), Vector3f(0, 1.5f, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(p.data(), p.size());
        const uint32_t tri[3] = {0, 1, 2};
        mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
        // Every vertex starts with full weight on mesh bone 0; the next statement moves vertex 1
        // to bone 1. With a single influence of weight 1, the expected positions are one matrix
        // times one point, with no blending.
        mesh->GetSkinWritable().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        mesh->GetSkinWritable()[1].boneIndex[0] = 1;
        Matrix4x4f hips, spine;
        // A bind pose undoes the bone's place at binding time. The hips were bound at height 1,
        // hence -1, and the spine at 1 + 0.5, hence -1.5.
        hips.MakeTranslation(Vector3f(0, -1, 0));
        spine.MakeTranslation(Vector3f(0, -1.5f, 0));
        mesh->GetBindPoseWritable().push_back(hips);
        mesh->GetBindPoseWritable().push_back(spine);
        // The hashes are not checked against the two bind poses above. One test passes a single
        // hash on purpose to get a mesh whose counts disagree.
        for (uint32_t h : boneHashes)
            mesh->GetBoneNameHashes().push_back(h);
        return mesh;
    }

    Avatar* m_Avatar = nullptr;
    Velto::GameObject* m_Figure = nullptr;
    Animator* m_Animator = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    Mesh* m_Mesh = nullptr;
};

// Reads the skinned buffer as packed groups of three floats, so vertex 2 starts at float 6. That
// holds for meshes with positions and no other vertex channel, as MakeMesh builds them; a normal
// or tangent would change the stride. The buffer has to be filled by SkinJob first.
Vector3f SkinnedVertex(const SkinnedMeshRenderer& renderer, int index)
{
    const float* v = reinterpret_cast<const float*>(renderer.GetSkinnedVertices().data()) + 3 * index;
    return Vector3f(v[0], v[1], v[2]);
}
} // namespace

TEST_F(AnimatorSkinning, BonesThatAreSkeletonNodesSkinFromThePoseWithTheRootsScaleKept)
{
    // Scale 2 at the figure's root: the body node (the root bone) carries it,
    // and the skin matrices keep it.
    m_Figure->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    ScopedLogCapture log;
    SkinMeshInfo* info = m_Renderer->PrepareSkin(kKeepBuffer);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->boneCount, 2);
    // The matrices are written by a job, so reading them before this wait could give unfinished
    // values.
    WaitForJobSyncPoint(info->boneMatrixFence);
    Matrix4x4f hips, spine;
    // The hips stand where they were bound, so pose and bind pose cancel and just the root's scale
    // is left.
    hips.MakeScale(Vector3f(2, 2, 2));
    spine.MakeScale(Vector3f(2, 2, 2));
    // The spine's posed place (1, 1.5, 0) combined with its bind offset (0, -1.5, 0) leaves (1, 0,
    // 0), and the root's scale of 2 makes that (2, 0, 0).
    spine.SetPosition(Vector3f(2, 0, 0));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(info->boneMatrices[0], hips, 1e-5f));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(info->boneMatrices[1], spine, 1e-5f))
        << "the spine stands one unit (two, scaled) off its bind place";
    SkinJob(info);
    EXPECT_TRUE(CompareApproximately(SkinnedVertex(*m_Renderer, 0), Vector3f(0, 2, 0)));
    // Vertex 1 is bound at (0, 1.5, 0): scaled it is (0, 3, 0), and the spine's offset of (2, 0,
    // 0) brings it to (2, 3, 0). The other two follow the hips and are merely doubled, so (1, 1,
    // 0) becomes (2, 2, 0).
    EXPECT_TRUE(CompareApproximately(SkinnedVertex(*m_Renderer, 1), Vector3f(2, 3, 0)));
    EXPECT_TRUE(CompareApproximately(SkinnedVertex(*m_Renderer, 2), Vector3f(2, 2, 0)));
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(AnimatorSkinning, BonesAreMappedOnceAndAMismatchIsReportedOnceWithTheAvatar)
{
    uint16_t out[3] = {};
    // Spine comes before hips, the reverse of the skeleton's order, so the results 2 and 1 show
    // that the output follows the order of the request and holds skeleton node numbers.
    const uint32_t hashes[] = {AnimationNameID("Hips/Spine"), AnimationNameID("Hips"), AnimationNameID("Tail")};
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        // One missing bone makes the whole call return false, yet the bones that were found still
        // get their node numbers. The missing one gets 0xFFFF, so a caller has to look at the
        // return value before it uses the array as indices.
        EXPECT_FALSE(Service<IAnimatorSkinning>::Get()->GetBoneIndices(*m_Animator, hashes, 3, out));
        EXPECT_EQ(out[0], 2);
        EXPECT_EQ(out[1], 1);
        EXPECT_EQ(out[2], 0xFFFF);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, kMismatch);
        // The report carries the avatar's instance ID, not the animator's or the renderer's.
        EXPECT_EQ(entries[0].instanceID, m_Avatar->GetInstanceID());
        EXPECT_TRUE(Service<IAnimatorSkinning>::Get()->GetBoneIndices(*m_Animator, hashes, 0, out))
            << "no bones: nothing to miss";
    }
    // A mesh with a bone the skeleton lacks: one report, however often the
    // renderer skins.
    Mesh* other = MakeMesh({AnimationNameID("Hips"), AnimationNameID("Tail")});
    m_Renderer->SetMesh(other);
    ScopedLogCapture log;
    // Three skins with one message mean that the failed lookup is remembered and not repeated for
    // each skin. PrepareSkin may return null or an info without bones here; the loop accepts both
    // and releases the info when there is one.
    for (int i = 0; i < 3; ++i)
        if (SkinMeshInfo* info = m_Renderer->PrepareSkin(kKeepBuffer))
        {
            EXPECT_EQ(info->boneCount, 0) << "no bone transforms to fall back on";
            ReleaseSkinMeshInfo(info);
        }
    EXPECT_EQ(log.Count(kMismatch), 1u);
    // The fixture's mesh goes back on the renderer first, so that it does not refer to a destroyed
    // mesh.
    m_Renderer->SetMesh(m_Mesh);
    DestroySingleObject(other);
}

TEST_F(AnimatorSkinning, TheMappingIsMadeAgainWhenTheAnimatorLetsGoOfItsBindings)
{
    // This first skin makes a good mapping for the old avatar. Without it there would be nothing
    // stale for the second half of the test to catch.
    SkinMeshInfo* info = m_Renderer->PrepareSkin(kKeepBuffer);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->boneCount, 2);
    // The job writes into the info's matrices, so it has to finish before they are released.
    WaitForJobSyncPoint(info->boneMatrixFence);
    ReleaseSkinMeshInfo(info);

    // A figure whose skeleton has no spine: the old node indices must not
    // be used on it.
    Avatar* stubby = MakeAvatar();
    stubby->SetName("Stubby");
    const uint32_t spine = AnimationNameID("Hips/Spine");
    // Renaming the spine's hash in place keeps the node count and order as they were. The old
    // index 2 would therefore still be in range and give a plausible matrix, so only a fresh
    // lookup by hash can reveal that the bone is gone.
    kinetra::Skeleton* skeleton = stubby->GetAsset()->m_AvatarSkeleton.Get();
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == spine)
            skeleton->m_ID[i] = AnimationNameID("Hips/Tail");
    ScopedLogCapture log;
    // Changing the avatar is what has to drop the mapping; the renderer and its mesh are left
    // alone.
    m_Animator->SetAvatar(stubby);
    info = m_Renderer->PrepareSkin(kKeepBuffer);
    if (info != nullptr)
    {
        EXPECT_EQ(info->boneCount, 0) << "the spine is no node of the new skeleton";
        ReleaseSkinMeshInfo(info);
    }
    EXPECT_EQ(log.Count("The input bones do not match the skeleton of the Avatar(Stubby).\nPlease check if the Avatar "
                        "is generated in optimized mode, or if the Avatar is valid for the attached "
                        "SkinnedMeshRenderer."),
              1u);
    // The animator is moved off the second avatar before that is destroyed, and TearDown then
    // finds the fixture's own avatar in place.
    m_Animator->SetAvatar(m_Avatar);
    DestroySingleObject(stubby);
}

TEST_F(AnimatorSkinning, AMeshWithoutAHashForEachBindPoseSaysSoAndMapsNothing)
{
    // One hash stands against two bind poses. The hash that is given does exist in the skeleton,
    // so the zero bone count below comes from the differing counts and not from a failed name
    // lookup.
    Mesh* other = MakeMesh({AnimationNameID("Hips")});
    m_Renderer->SetMesh(other);
    ScopedLogCapture log;
    if (SkinMeshInfo* info = m_Renderer->PrepareSkin(kKeepBuffer))
    {
        EXPECT_EQ(info->boneCount, 0);
        ReleaseSkinMeshInfo(info);
    }
    ASSERT_EQ(log.Count("Bones do not match bindpose."), 1u);
    m_Renderer->SetMesh(m_Mesh);
    DestroySingleObject(other);
}

TEST_F(AnimatorSkinning, AnAnimatorWithItsTransformHierarchyMapsNothingAndSaysNothing)
{
    m_Animator->SetHasTransformHierarchy(true);
    const uint32_t hashes[] = {AnimationNameID("Hips")};
    // The 7 is a marker. It has to survive the call, which shows that a refused animator leaves
    // the output untouched, unlike a missing bone, which is overwritten with 0xFFFF.
    uint16_t out[1] = {7};
    ScopedLogCapture log;
    EXPECT_FALSE(Service<IAnimatorSkinning>::Get()->GetBoneIndices(*m_Animator, hashes, 1, out));
    EXPECT_EQ(out[0], 7);
    SkinMeshInfo* info = m_Renderer->PrepareSkin(kKeepBuffer);
    // Null is not accepted here, unlike in the mismatch tests: this renderer still gets an info,
    // only one with no bones.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneCount, 0) << "its bones are transforms, and it has none";
    ReleaseSkinMeshInfo(info);
    EXPECT_EQ(log.Entries().size(), 0u);
    // Not an animator at all.
    EXPECT_FALSE(Service<IAnimatorSkinning>::Get()->GetBoneIndices(*m_Renderer, hashes, 1, out));
    EXPECT_EQ(Service<IAnimatorSkinning>::Get()->GetAnimatorJobFence(*m_Renderer), nullptr);
    // The fence comes back as the address of the animator's own, not a copy, so whoever schedules
    // a skin job can both wait on it and store the new job in it.
    EXPECT_EQ(Service<IAnimatorSkinning>::Get()->GetAnimatorJobFence(*m_Animator), &m_Animator->GetJobFence());
}

TEST_F(AnimatorSkinning, WithoutAPoseTheJobGivesIdentityMatricesAndSaysSo)
{
    // Never bound (its game object is inactive): no skeleton pose.
    m_Figure->Deactivate(0);
    // The first round has an animator without a pose, the second no animator at all; the job has
    // to treat both alike.
    for (Velto::Component* animator : {static_cast<Velto::Component*>(m_Animator), (Velto::Component*)nullptr})
    {
        Matrix4x4f out[2];
        // Filling the output with a scale of 3 makes the identity check mean something: the job
        // must have written both matrices and not just left them.
        out[0].MakeScale(Vector3f(3, 3, 3));
        out[1].MakeScale(Vector3f(3, 3, 3));
        // These are the skeleton nodes of hips and spine, a valid mapping, so the missing pose is
        // the one thing that stops the job.
        const uint16_t indices[2] = {1, 2};
        void* block = AllocateWithLabel(sizeof(SkinMatrixJob), kMemTempJobAlloc, 0, 16, "", __LINE__);
        SkinMatrixJob* job =
            new (block) SkinMatrixJob{animator, indices, 0, 2, m_Mesh->AcquireSharedMeshData(), out};
        ScopedLogCapture log;
        RunSkinMatrixJob(job);
        EXPECT_EQ(log.Count("no animated pose. thread failure."), 1u);
        EXPECT_TRUE(out[0].IsIdentity());
        EXPECT_TRUE(out[1].IsIdentity());
    }
}

TEST_F(AnimatorSkinning, OnTheWorkersTheJobFollowsTheAnimatorsFenceAndBecomesIt)
{
    CreateWorkerJobQueue();
    // A pending evaluation: the skin job must run after it.
    static std::atomic<int> evaluated;
    evaluated = 0;
    // The job is stored in the animator's fence, where a real evaluation would be, so PrepareSkin
    // finds it pending.
    SubmitJob(m_Animator->GetJobFence(), [](void*) { evaluated = 1; }, nullptr, kJobKickImmediate);
    SkinMeshInfo* info = m_Renderer->PrepareSkin(kKeepBuffer);
    ASSERT_NE(info, nullptr);
    const JobSyncPoint skinFence = info->boneMatrixFence;
    EXPECT_FALSE(skinFence.IsEmpty());
    // Group and generation together identify a job, so both have to match. If the animator kept
    // its old fence, its next update could rewrite the pose while the skin job still reads it.
    EXPECT_EQ(m_Animator->GetJobFence().group, skinFence.group) << "the animator's next update waits for the skin job";
    EXPECT_EQ(m_Animator->GetJobFence().generation, skinFence.generation);
    // This waits through the animator's fence, which now stands for the skin job. Finding the flag
    // set afterwards shows that the earlier job was not lost when the fence was replaced.
    WaitForJobSyncPoint(m_Animator->GetJobFence());
    EXPECT_EQ(evaluated, 1);
    Matrix4x4f spine;
    // The figure is not scaled in this test, so the spine's offset is the plain one unit.
    spine.MakeTranslation(Vector3f(1, 0, 0));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(info->boneMatrices[1], spine, 1e-5f));
    ReleaseSkinMeshInfo(info);
    DestroyWorkerJobQueue();
}

namespace
{
// The animator tests' figure without transform hierarchy, its arm a node of
// the avatar's skeleton, and a body below it skinned to the arm.
class AnimatorSkinningOverFrames : public animation_test::AnimatorFixture
{
protected:
    void SetUp() override
    {
        // The base fixture makes the root and the animator that the rest of this method uses, so
        // it has to run first.
        AnimatorFixture::SetUp();
        m_Avatar = NewObject<Avatar>();
        m_Avatar->SetName("Figure");
        kinetra::memory::Allocator& a = m_Avatar->GetAllocator();
        // Both bones sit directly below the root, so path and bare name are the same string and
        // the names can be hashed for the name array as they are.
        const std::vector<BoneDescription> bones = {{""}, {"Arm", 0}, {"Body", 0}};
        kinetra::Skeleton* skeleton = databuild::BuildSkeleton(bones, a);
        kinetra::SkeletonPose* pose = databuild::BuildLocalPose(bones, *skeleton, a);
        kinetra::AvatarConstant* c =
            kinetra::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, kinetra::xform(), a);
        kinetra::memory::AllocateArray(a, c->m_SkeletonNameIDCount, c->m_SkeletonNameIDArray, 3);
        for (uint32_t i = 0; i < 3; ++i)
            c->m_SkeletonNameIDArray[i] = AnimationNameID(bones[i].name);
        m_Avatar->SetAsset(c, kinetra::blob::ComputeBlobSize(*c));
        m_Animator->SetAvatar(m_Avatar);
        m_Animator->SetHasTransformHierarchy(false);

        Velto::GameObject& body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
        body.GetTransform().SetParent(&m_Root->GetTransform(), 0);
        m_Renderer = body.QueryComponent<SkinnedMeshRenderer>();
        m_Mesh = NewObject<Mesh>();
        const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
        m_Mesh->SetVertices(p, 3);
        const uint32_t tri[3] = {0, 1, 2};
        m_Mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
        m_Mesh->GetSkinWritable().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        // With an identity bind pose and an unscaled figure the skin matrix is the arm's pose
        // itself, so its position can be compared with the arm's directly.
        m_Mesh->GetBindPoseWritable().push_back(Matrix4x4f(Matrix4x4f::IdentityTag{}));
        m_Mesh->GetBoneNameHashes().push_back(AnimationNameID("Arm"));
        m_Renderer->SetMesh(m_Mesh);
    }
    void TearDown() override
    {
        // The base fixture is torn down before the mesh and avatar made here, the reverse of the
        // setup order.
        AnimatorFixture::TearDown();
        DestroySingleObject(m_Mesh);
        DestroySingleObject(m_Avatar);
    }
    // The arm's skin matrix as the renderer's next skin gets it.
    Matrix4x4f ArmMatrix()
    {
        SkinMeshInfo* info = m_Renderer->PrepareSkin(kKeepBuffer);
        Matrix4x4f m;
        // When there is no single mapped bone, the caller gets this zero matrix. Its position is
        // 0, which fails the test's check that the arm has moved.
        m.MakeZero();
        if (info == nullptr || info->boneCount != 1)
            return m;
        WaitForJobSyncPoint(info->boneMatrixFence);
        // The matrix is copied out after the wait and before the release, because it lives in the
        // info's storage.
        m = info->boneMatrices[0];
        ReleaseSkinMeshInfo(info);
        return m;
    }

    Avatar* m_Avatar = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    Mesh* m_Mesh = nullptr;
};
} // namespace

TEST_F(AnimatorSkinningOverFrames, TheSkinFollowsThePoseTheAnimatorWrote)
{
    UseController({ArmClip()});
    ScopedLogCapture log;
    Frame(0.0f);
    Frame(0.5f);
    ASSERT_TRUE(m_Animator->IsSkeletonPoseWritten());
    const float atHalf = ArmMatrix().GetPosition().x;
    EXPECT_NEAR(atHalf, m_Arm->GetLocalPosition().x, 1e-5f) << "where the written pose put the arm";
    Frame(0.25f);
    const float later = ArmMatrix().GetPosition().x;
    EXPECT_NEAR(later, m_Arm->GetLocalPosition().x, 1e-5f);
    EXPECT_GT(atHalf, 0.0f);
    // A matrix kept from the earlier skin would make the two values equal, so the strict
    // comparison catches a skin that does not follow the pose.
    EXPECT_GT(later, atHalf) << "each frame's skin reads that frame's pose";
    EXPECT_EQ(log.Count("no animated pose"), 0u);
}

namespace
{
// A figure whose one bone stands at the origin where the mesh was bound and
// twenty units along x in the avatar's default pose, which is the pose the
// animator holds before its first evaluation.
class PosedSkinCulling : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        if (GetScreenManagerPtr() == nullptr)
            InitializeScreenManager();
        // The 200 by 100 surface gives the camera a view twice as wide as it is high.
        SetRenderingSizeFromSurface(200, 100);
        SetGfxDevice(&m_Device);
        GetCameraManager().Clear();

        m_Avatar = NewObject<Avatar>();
        m_Avatar->SetName("Figure");
        kinetra::memory::Allocator& a = m_Avatar->GetAllocator();
        const std::vector<BoneDescription> bind = {{""}, {"Arm", 0}, {"Body", 0}};
        std::vector<BoneDescription> posed = bind;
        // Only the default pose is moved. The mesh's rest bounds stay around the origin, so
        // culling by them and culling by the pose give opposite answers.
        posed[1].local = MakeXform(kPosedX, 0, 0);
        kinetra::Skeleton* skeleton = databuild::BuildSkeleton(bind, a);
        kinetra::SkeletonPose* bindPose = databuild::BuildLocalPose(bind, *skeleton, a);
        kinetra::SkeletonPose* defaults = databuild::BuildLocalPose(posed, *skeleton, a);
        kinetra::AvatarConstant* c =
            kinetra::CreateAvatarConstant(skeleton, bindPose, defaults, nullptr, nullptr, -1, kinetra::xform(), a);
        kinetra::memory::AllocateArray(a, c->m_SkeletonNameIDCount, c->m_SkeletonNameIDArray, 3);
        for (uint32_t i = 0; i < 3; ++i)
            c->m_SkeletonNameIDArray[i] = AnimationNameID(bind[i].name);
        m_Avatar->SetAsset(c, kinetra::blob::ComputeBlobSize(*c));

        m_Figure = &CreateGameObject("Figure", "Transform", "Animator", nullptr);
        m_Animator = m_Figure->QueryComponent<Animator>();
        m_Animator->SetAvatar(m_Avatar);
        m_Animator->SetHasTransformHierarchy(false);
        Velto::GameObject& body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
        body.GetTransform().SetParent(&m_Figure->GetTransform(), 0);
        m_Renderer = body.QueryComponent<SkinnedMeshRenderer>();

        m_Mesh = NewObject<Mesh>();
        const Vector3f p[3] = {Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0, 0.5f, 0)};
        m_Mesh->SetVertices(p, 3);
        const uint32_t tri[3] = {0, 1, 2};
        m_Mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
        m_Mesh->GetSkinWritable().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        m_Mesh->GetBindPoseWritable().push_back(Matrix4x4f(Matrix4x4f::IdentityTag{}));
        m_Mesh->GetBoneNameHashes().push_back(AnimationNameID("Arm"));
        m_Renderer->SetMesh(m_Mesh);

        Velto::GameObject& eye = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = eye.QueryComponent<Camera>();
        // Half of 30 degrees covers about 2.7 units at the camera's distance of 10, or about 5.4
        // if doubled for the 2 to 1 surface. Both are far less than the 20 units between the two
        // places, so no view can hold both.
        m_Camera->SetFieldOfView(30.0f);
    }
    void TearDown() override
    {
        DestroyGameObjectHierarchy(m_Camera->GetGameObject());
        DestroyGameObjectHierarchy(*m_Figure);
        DestroySingleObject(m_Mesh);
        DestroySingleObject(m_Avatar);
        GetCameraManager().Clear();
        // The device is a member of the fixture, so the global pointer to it has to be dropped
        // before the fixture is destroyed.
        SetGfxDevice(nullptr);
    }
    bool SeenFrom(float cameraX)
    {
        m_Camera->GetGameObject().GetTransform().SetPosition(Vector3f(cameraX, 0, -10));
        // Renderers enter the scene through a pending list; without this flush the cull could miss
        // the new one and report it as unseen for the wrong reason.
        Renderer::ProcessPendingSceneRegistrations(true);
        CullResults results;
        m_Camera->StandaloneCull(nullptr, std::string(), results);
        // The visible nodes are filled by jobs, so the list may be read only after this wait.
        results.WaitForJobs();
        for (const VisibleNode& node : results.visibleNodes)
            if (node.renderer == m_Renderer)
                return true;
        return false;
    }

    static constexpr float kPosedX = 20.0f;
    velto::test::RecordingGfxDevice m_Device;
    Avatar* m_Avatar = nullptr;
    Velto::GameObject* m_Figure = nullptr;
    Animator* m_Animator = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    Mesh* m_Mesh = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

TEST_F(PosedSkinCulling, TheBoundsFollowThePoseSoTheMeshIsCulledWhereItIsDrawn)
{
    ScopedLogCapture log;
    // A camera looking at the pose sees it; one looking at the bind place,
    // where the mesh is not drawn, does not.
    EXPECT_TRUE(SeenFrom(kPosedX)) << "the pose is on screen";
    EXPECT_FALSE(SeenFrom(0.0f)) << "only the rest bounds are on screen";
    const AABB& bounds = m_Renderer->GetSkinnedAABB();
    EXPECT_NEAR(bounds.m_Center.x, kPosedX, 1e-4f);
    // The triangle runs from -0.5 to 0.5 in x, so its half width stays 0.5 and only the centre
    // moves.
    EXPECT_NEAR(bounds.m_Extent.x, 0.5f, 1e-4f);
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(PosedSkinCulling, WithUpdateWhenOffscreenTheBoundsFollowEachNewPose)
{
    m_Renderer->SetUpdateWhenOffscreen(true);
    // This cull lets the bounds settle at +20, so the checks after the turn also prove that they
    // are computed again.
    EXPECT_TRUE(SeenFrom(kPosedX));
    // The figure turned half round: the pose now stands at -x.
    m_Figure->GetTransform().SetRotation(Quaternionf(0, 1, 0, 0));
    EXPECT_FALSE(SeenFrom(kPosedX));
    EXPECT_TRUE(SeenFrom(-kPosedX));
}
