// CPU skinning (blend shapes, bones, the fast and generic paths) and the
// skinned renderer that drives it.
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "tests/meshes/MeshTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using meshes_test::ScopedRecordingDevice;
using velto::test::ScopedLogCapture;

// Packed position, normal, tangent vertices.
struct PNT
{
    // Ten floats with no padding, 40 bytes a vertex. The normal starts at byte 12 and the tangent
    // at byte 24, and Record states the same offsets by hand, so a change to this layout has to be
    // made there too.
    float p[3], n[3], t[4];
};

// The record only points into both vectors, so they must stay alive and unresized until the
// skinning is done, and out must already have as many elements as in. Bones per vertex,
// influences, matrices and blend shape weights are left for the caller to fill in, and the caller
// also releases the record.
SkinMeshInfo* Record(const std::vector<PNT>& in, std::vector<PNT>& out, int bones, int blends)
{
    SkinMeshInfo* info = AllocateSkinMeshInfo(bones, blends);
    info->source = in.data();
    info->destination = out.data();
    info->inStride = info->outStride = sizeof(PNT);
    info->normalOffset = 12;
    info->tangentOffset = 24;
    info->hasNormals = info->hasTangents = true;
    info->vertexCount = int(in.size());
    info->boneCount = bones;
    return info;
}

TEST(CPUSkinning, BlendShapeFramesApplyByTheirFullWeights)
{
    // Both deltas lie in one shared array and name vertex 0, since d.index is kept from the first
    // push. Each shape picks its delta by first index and count, {0, 1} and {1, 1}, and the
    // channel's last two values pick its frames: first frame 0, two frames.
    BlendShapeData data;
    BlendShapeVertex d;
    d.vertex = Vector3f(2, 0, 0);
    d.index = 0;
    data.vertices.push_back(d);
    d.vertex = Vector3f(0, 4, 0);
    data.vertices.push_back(d);
    data.shapes.push_back(MeshBlendShape{0, 1, false, false});
    data.shapes.push_back(MeshBlendShape{1, 1, false, false});
    data.fullWeights.push_back(50.0f);
    data.fullWeights.push_back(100.0f);
    data.channels.push_back(MeshBlendShapeChannel{"Two", 1, 0, 2});
    struct Case
    {
        float weight;
        Vector3f moved;
    };
    // Weight 75 lies halfway between the full weights 50 and 100, so it gives half of (2, 0, 0)
    // plus half of (0, 4, 0), which is (1, 2, 0). Weight 25 is half of the first frame, and 150
    // stops at the last frame instead of extrapolating. A scaled 0.00005 would leave x at about
    // 0.000002, which the comparison with zero rejects, so a weight that small has to count as
    // none.
    const Case cases[] = {{75, Vector3f(1, 2, 0)}, {25, Vector3f(1, 0, 0)}, {50, Vector3f(2, 0, 0)},
                          {150, Vector3f(0, 4, 0)}, {0.00005f, Vector3f(0, 0, 0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        std::vector<PNT> in(1, PNT{{0, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}}), out(1);
        // With no bones in the record, whatever moves the vertex comes from the blend shapes
        // alone.
        SkinMeshInfo* info = Record(in, out, 0, 1);
        info->blendShapeCount = 1;
        info->blendShapes = &data;
        info->blendShapeWeights[0] = c.weight;
        DeformSkinnedMesh(*info);
        EXPECT_FLOAT_EQ(out[0].p[0], c.moved.x);
        EXPECT_FLOAT_EQ(out[0].p[1], c.moved.y);
        ReleaseSkinMeshInfo(info);
    }
    // One frame of full weight 100: weight 50 moves half, 150 all of it.
    data.channels[0].frameCount = 1;
    // The second frame's shape and full weight stay in their arrays; only the frame count keeps
    // them out. The remaining delta (2, 0, 0) gives x = 1 at weight 50 and x = 2 at 150, where
    // extrapolating would give 3.
    data.fullWeights[0] = 100.0f;
    for (float w : {50.0f, 150.0f})
    {
        std::vector<PNT> in(1, PNT{}), out(1);
        SkinMeshInfo* info = Record(in, out, 0, 1);
        info->blendShapeCount = 1;
        info->blendShapes = &data;
        info->blendShapeWeights[0] = w;
        DeformSkinnedMesh(*info);
        EXPECT_FLOAT_EQ(out[0].p[0], w == 50.0f ? 1.0f : 2.0f);
        ReleaseSkinMeshInfo(info);
    }
}

TEST(CPUSkinning, BonesBlendAndTheFastPathMatchesTheGenericOne)
{
    std::vector<PNT> in;
    for (int i = 0; i < 33; ++i)
        in.push_back(PNT{{float(i), 1, 2}, {0, 1, 0}, {1, 0, 0, -1}});
    // Two different translations at equal weights average to (1, 1, 0), so ignoring either bone,
    // or using one twice, changes the result.
    Matrix4x4f bones[2];
    bones[0].MakeTranslation(Vector3f(2, 0, 0));
    bones[1].MakeTranslation(Vector3f(0, 2, 0));
    std::vector<BoneInfluence2> two(in.size(), BoneInfluence2{{0.5f, 0.5f}, {0, 1}});
    std::vector<PNT> fast(in.size()), generic(in.size());
    for (std::vector<PNT>* out : {&fast, &generic})
    {
        SkinMeshInfo* info = Record(in, *out, 2, 0);
        info->bonesPerVertex = 2;
        info->boneInfluences = two.data();
        // The record has its own room for as many matrices as Record was asked for, here two, so
        // the copy must not exceed that count. The cast to void* marks the raw copy over a class
        // type as intended.
        std::memcpy(static_cast<void*>(info->boneMatrices), bones, sizeof(bones));
        // The fast path reports whether it took the record. Without this check a refusal would
        // show up only as unexplained differences from the generic output.
        if (out == &fast)
            EXPECT_TRUE(SkinVerticesFast(*info));
        else
            SkinVerticesGeneric(*info);
        ReleaseSkinMeshInfo(info);
    }
    // Vertex 3 starts at (3, 1, 2). Its x is 0.5 * (3 + 2) + 0.5 * 3 = 4 and its y is 0.5 * 1 +
    // 0.5 * (1 + 2) = 2.
    EXPECT_FLOAT_EQ(fast[3].p[0], 4.0f);
    EXPECT_FLOAT_EQ(fast[3].p[1], 2.0f);
    for (size_t k = 0; k < in.size(); ++k)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_FLOAT_EQ(fast[k].p[c], generic[k].p[c]);
            EXPECT_FLOAT_EQ(fast[k].n[c], generic[k].n[c]);
        }
    EXPECT_EQ(generic[32].t[3], -1.0f) << "tangent w is kept, the last vertex through the stack copy";

    // One vertex, identity bone, four-bone records: exactly the input.
    std::vector<PNT> one(1, in[5]), back(1);
    // The three unused slots have weight 0 but still name bone 0, so every index stays within the
    // single matrix.
    BoneInfluence b{{1, 0, 0, 0}, {0, 0, 0, 0}};
    SkinMeshInfo* info = Record(one, back, 1, 0);
    info->bonesPerVertex = 4;
    info->boneInfluences = &b;
    info->boneMatrices[0] = Matrix4x4f(Matrix4x4f::IdentityTag{});
    SkinVerticesGeneric(*info);
    // Comparing bytes is stricter than comparing floats: it covers the normal and the whole
    // tangent as well, and even a zero that changed sign would fail.
    EXPECT_EQ(std::memcmp(&back[0], &one[0], sizeof(PNT)), 0);
    ReleaseSkinMeshInfo(info);
}

// Plain pointers with no cleanup of their own. Destroying go's hierarchy also takes the bone,
// which is its child; the mesh is a separate object that each test destroys afterwards.
struct SkinnedObject
{
    Velto::GameObject* go;
    SkinnedMeshRenderer* renderer;
    Mesh* mesh;
    Transform* bone;
};

// Builds a triangle in the z = 0 plane, each vertex bound with full weight to bone 0. With an
// identity bind pose and the bone at its parent's origin, a test can read the bone's local offset
// straight off the skinned positions.
SkinnedObject MakeSkinned()
{
    Mesh* mesh = NewObject<Mesh>();
    const std::vector<Vector3f> p = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    // The influences are set before the vertices here.
    // AMeshGivenItsBonesAfterItsVerticesSkinsOnTheCPU uses the opposite order on purpose and gets
    // a different result, so the order matters.
    mesh->GetSkinWritable().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    mesh->SetVertices(p.data(), p.size());
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
    mesh->GetBindPoseWritable().push_back(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    // Each channel has a frame of its own, numbered by the count of channels before the push (0,
    // 1, 2), but the three shapes name the same range {0, 1}. Any channel at weight 100 therefore
    // applies the one delta pushed below.
    for (const char* name : {"A", "B", "C"})
    {
        shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
        shapes.fullWeights.push_back(100.0f);
        shapes.channels.push_back(MeshBlendShapeChannel{name, 0, int32_t(shapes.channels.size()), 1});
    }
    // Only vertex 2 is moved, by 1 along z, so vertex 0 shows the bone's effect alone.
    BlendShapeVertex d;
    d.vertex = Vector3f(0, 0, 1);
    d.index = 2;
    shapes.vertices.push_back(d);
    // The list of component names has variable length and ends at the nullptr.
    Velto::GameObject& go = CreateGameObject("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
    Velto::GameObject& boneObject = CreateGameObject("Bone", "Transform", nullptr);
    boneObject.GetTransform().SetParent(&go.GetTransform(), kLocalPositionStays);
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(go.FindComponentExact(kClassSkinnedMeshRenderer));
    renderer->SetMesh(mesh);
    renderer->SetBones({&boneObject.GetTransform()});
    return {&go, renderer, mesh, &boneObject.GetTransform()};
}

TEST(SkinnedMeshRenderer, BlendShapeWeightsAreBoundedByTheChannels)
{
    SkinnedObject o = MakeSkinned();
    ScopedLogCapture log;
    // Setting the last channel first means the lower ones have never been written and must read as
    // 0.
    o.renderer->SetBlendShapeWeight(2, 50.0f);
    EXPECT_EQ(o.renderer->GetBlendShapeWeight(0), 0.0f);
    EXPECT_EQ(o.renderer->GetBlendShapeWeight(2), 50.0f);
    o.renderer->SetBlendShapeWeight(3, 1.0f);
    // The largest unsigned value would wrap to 0 if a size were computed as index + 1, so it is
    // tried as well as the first index past the end.
    o.renderer->SetBlendShapeWeight(0xFFFFFFFFu, 1.0f);
    EXPECT_EQ(log.Count("Array index (3) is out of bounds (size=3)"), 1u);
    EXPECT_EQ(log.Count("is out of bounds"), 2u);
    // The active count reaches up to the last channel with a weight that counts; it is not the
    // number of such channels. Here 0 and 0.00005 both count as none, giving 0, while 30 on
    // channel 2 alone gives 3.
    o.renderer->SetBlendShapeWeight(2, 0.0f);
    o.renderer->SetBlendShapeWeight(1, 0.00005f);
    EXPECT_EQ(o.renderer->GetActiveBlendShapeCount(), 0);
    o.renderer->SetBlendShapeWeight(2, 30.0f);
    EXPECT_EQ(o.renderer->GetActiveBlendShapeCount(), 3);
    DestroyGameObjectHierarchy(*o.go);
    DestroySingleObject(o.mesh);
}

TEST(SkinnedMeshRenderer, RenderSkinsIntoItsOwnBufferFromTheBones)
{
    ScopedRecordingDevice device;
    SkinnedObject o = MakeSkinned();
    o.bone->SetLocalPosition(Vector3f(0, 0, 3));
    o.renderer->SetBlendShapeWeight(0, 100.0f);
    VertexChannelBindings channels;
    channels.sourceMask = kChannelMaskVertex;
    // Drops what was recorded during setup, so the single draw expected below can only come from
    // Render.
    device->ClearCalls();
    o.renderer->Render(0, channels);
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].streams[0].buffer, o.renderer->GetSkinnedVertexBuffer());
    // Positions are three floats apart, so element 2 is the z of vertex 0 and element 8 the z of
    // vertex 2. The latter is 0 + 1 from the shape + 3 from the bone = 4.
    const float* skinned = reinterpret_cast<const float*>(o.renderer->GetSkinnedVertices().data());
    EXPECT_FLOAT_EQ(skinned[2], 3.0f) << "the bone moves the vertex";
    EXPECT_FLOAT_EQ(skinned[8], 4.0f) << "blend shape, then bone";
    // Bounds follow the bones in root space.
    AABB world;
    o.renderer->GetWorldAABB(world);
    EXPECT_FLOAT_EQ(world.GetMax().z, 3.0f + 1.0f) << "bone bounds include the shaped position";
    // A bone index past the bind poses is refused at every preparation.
    o.mesh->GetSkinWritable()[0].boneIndex[0] = 4;
    ScopedLogCapture log;
    // The influences were fine for the Render above, so the check cannot be done once and
    // remembered. A refused preparation returns null and leaves no record to release.
    EXPECT_EQ(o.renderer->PrepareSkin(0), nullptr);
    EXPECT_EQ(log.Count("Bone influences do not match bones."), 1u);
    DestroyGameObjectHierarchy(*o.go);
    DestroySingleObject(o.mesh);
}
// A renderer that watches a root bone reads the bone's pose at each
// registration; the pose it read must not stand in for the bone later.
TEST(SkinnedMeshRenderer, TheBoundsFollowTheRootBoneWhereverTheyAreRefreshed)
{
    ScopedRecordingDevice device;
    SkinnedObject o = MakeSkinned();
    o.renderer->SetRootBone(o.bone);
    // Asks the renderer anew on each call, which may itself refresh the bounds; the tests below
    // depend on when that happens.
    auto centreX = [&]
    {
        AABB world;
        o.renderer->GetWorldAABB(world);
        return world.m_Center.x;
    };
    Renderer::ProcessPendingSceneRegistrations(true);
    const float start = centreX();
    // Only the bone moves. The renderer's own transform is untouched, so the change has to be
    // noticed through the root bone.
    o.bone->SetLocalPosition(Vector3f(3, 0, 0));
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_NEAR(centreX(), start + 3.0f, 1e-4f) << "the bone moved alone: the registration refreshes";
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_NEAR(centreX(), start + 3.0f, 1e-4f) << "nothing moved";
    // Moved after a registration that read the pose and kept the bounds: the
    // refresh the renderer's own move asks for reads the bone again.
    o.go->GetTransform().SetPosition(Vector3f(10, 0, 0));
    // The bone is a child of the moved object and keeps its local x of 3, so it now stands at 10 +
    // 3 = 13. No registration has run since the move, so this read has to bring the bounds up to
    // date by itself.
    EXPECT_NEAR(centreX(), start + 13.0f, 1e-4f) << "refreshed outside a registration";
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_NEAR(centreX(), start + 13.0f, 1e-4f);
    DestroyGameObjectHierarchy(*o.go);
    DestroySingleObject(o.mesh);
}

// Renderers that watch a root bone queue themselves again at each
// registration and wait for the next pass that takes the deferred ones; the
// waiting list is handed over whole between passes and must stay a list one
// can leave (destroyed) and walk again.
TEST(SkinnedMeshRenderer, RenderersWatchingARootBoneWaitForEachPassThatTakesTheDeferredOnes)
{
    ScopedRecordingDevice device;
    // Clears registrations left pending by whatever ran earlier. The counts below are taken
    // relative to what remains, so renderers outside this test do not disturb them.
    Renderer::ProcessPendingSceneRegistrations(true);
    const size_t before = Renderer::GetDeferredCount();
    SkinnedObject a = MakeSkinned(), b = MakeSkinned();
    a.renderer->SetRootBone(a.bone);
    b.renderer->SetRootBone(b.bone);
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_EQ(Renderer::GetDeferredCount(), before + 2);
    Renderer::ProcessPendingSceneRegistrations(false);
    EXPECT_EQ(Renderer::GetDeferredCount(), before + 2) << "a pass without the deferred ones leaves them";
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_EQ(Renderer::GetDeferredCount(), before + 2) << "taken and queued again";
    // The renderer is destroyed while it sits in the waiting list, so it has to unlink itself and
    // leave the other one reachable.
    DestroyGameObjectHierarchy(*a.go);
    EXPECT_EQ(Renderer::GetDeferredCount(), before + 1);
    AABB world;
    b.renderer->GetWorldAABB(world);
    const float start = world.m_Center.x;
    b.bone->SetLocalPosition(Vector3f(3, 0, 0));
    Renderer::ProcessPendingSceneRegistrations(true);
    // Reads the bounds stored in the scene, not GetWorldAABB, which could refresh them on demand.
    // Only the registration pass can have moved these.
    EXPECT_NEAR(GetRendererScene().GetBounds(b.renderer->GetSceneHandle()).m_Center.x, start + 3.0f, 1e-4f)
        << "the one left is still registered from the waiting list";
    EXPECT_EQ(Renderer::GetDeferredCount(), before + 1);
    DestroyGameObjectHierarchy(*b.go);
    EXPECT_EQ(Renderer::GetDeferredCount(), before);
    DestroySingleObject(a.mesh);
    DestroySingleObject(b.mesh);
}

// The renderer keeps what its bone references led to between frames; a
// replaced or destroyed bone must still be seen through the reference.
TEST(SkinnedMeshRenderer, BonesAreFollowedThroughTheirReferencesWhenReplacedOrDestroyed)
{
    ScopedRecordingDevice device;
    SkinnedObject o = MakeSkinned();
    // The two bones stand at z = 5 and z = 3, so the skinned z tells which one was followed.
    Velto::GameObject& other = CreateGameObject("Other", "Transform", nullptr);
    other.GetTransform().SetParent(&o.go->GetTransform(), kLocalPositionStays);
    other.GetTransform().SetLocalPosition(Vector3f(0, 0, 5));
    o.bone->SetLocalPosition(Vector3f(0, 0, 3));
    // Returns the z of vertex 0, which is 0 in the mesh and so equals the z of the bone. A refused
    // preparation gives -1, which neither bone produces. FinishPendingSkin has to come before the
    // read, because queued work may not be done yet.
    auto skinnedZ = [&]
    {
        SkinMeshInfo* info = o.renderer->PrepareSkin(0);
        if (info == nullptr)
            return -1.0f;
        o.renderer->QueueSkin(info);
        o.renderer->FinishPendingSkin();
        return reinterpret_cast<const float*>(o.renderer->GetSkinnedVertices().data())[2];
    };
    EXPECT_FLOAT_EQ(skinnedZ(), 3.0f);
    o.renderer->SetBones({&other.GetTransform()});
    EXPECT_FLOAT_EQ(skinnedZ(), 5.0f) << "the replaced bone";
    o.renderer->SetRootBone(&other.GetTransform());
    EXPECT_EQ(o.renderer->GetRootBone(), &other.GetTransform());
    o.renderer->SetRootBone(o.bone);
    EXPECT_EQ(o.renderer->GetRootBone(), o.bone) << "the replaced root bone";

    // This is the renderer's only skinning bone; the root bone is o.bone by now and is still
    // alive. The two references are thus tested one at a time.
    DestroyGameObjectHierarchy(other);
    {
        ScopedLogCapture log;
        EXPECT_EQ(o.renderer->PrepareSkin(0), nullptr) << "the destroyed bone is not followed";
    }
    // o.bone dangles from here on and must not be used again.
    DestroyGameObjectHierarchy(*o.bone->GetGameObjectPtr());
    EXPECT_EQ(o.renderer->GetRootBone(), &o.go->GetTransform()) << "without its root bone, its own transform";
    DestroyGameObjectHierarchy(*o.go);
    DestroySingleObject(o.mesh);
}

// A device that skins on the GPU: emulated here with the CPU kernels over the
// source buffer, so the GPU path's inputs can be compared with the CPU result.
struct GPUStub
{
    int unused;
};

// QueueSkin reaches SkinOnGPU through the renderer, which reads the poses stored by the last
// UpdateSkinPoseBuffer and the influences the test has filled in. Both must be in place before a
// skin is queued.
class GPUSkinningDevice : public velto::test::RecordingGfxDevice
{
public:
    // The stub only lends its address as a non-null handle and is never read as a pose buffer. It
    // is a member of the device, which is why deleting the handle does nothing.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override { return reinterpret_cast<GPUSkinPoseBuffer*>(&stub); }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) override {}
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f* bones, int boneCount) override
    {
        // Copied, because SkinOnGPU needs the matrices after this call has returned.
        poses.assign(bones, bones + boneCount);
    }
    void SkinOnGPU(VertexBuffer* source, VertexBuffer*, VertexBuffer* destination, GPUSkinPoseBuffer*, int vertexCount,
                   int bonesPerVertex, uint32_t, bool) override
    {
        ++gpuSkins;
        const auto* src = static_cast<velto::test::RecordingVertexBuffer*>(source);
        auto* dst = static_cast<velto::test::RecordingVertexBuffer*>(destination);
        dst->data.resize(src->data.size());
        // The stride is derived from the buffer size, for example 36 bytes over 3 vertices is 12.
        // This holds only for a source with a single stream whose position comes first.
        const size_t stride = src->data.size() / size_t(vertexCount);
        for (int k = 0; k < vertexCount; ++k)
        {
            Vector3f p;
            std::memcpy(&p, src->data.data() + k * stride, 12);
            const BoneInfluence& b = influences[size_t(k)];
            // A plain weighted sum of the vertex moved by each bone. The weights are not
            // normalised, so they must already add up to 1.
            Vector3f out(0, 0, 0);
            for (int i = 0; i < bonesPerVertex; ++i)
                out += poses[size_t(b.boneIndex[i])].MultiplyPoint3(p) * b.weight[i];
            std::memcpy(dst->data.data() + k * stride, &out, 12);
        }
    }
    GPUStub stub;
    std::vector<Matrix4x4f> poses;
    std::vector<BoneInfluence> influences;
    int gpuSkins = 0;
};

TEST(SkinnedMeshRenderer, GPUAndCPUSkinningGiveTheSameVertices)
{
    auto device = std::make_unique<GPUSkinningDevice>();
    SetGfxDevice(device.get());
    SkinnedObject o = MakeSkinned();
    o.renderer->SetQuality(4);
    o.renderer->PostLoad(kPostLoadCreatedByCode); // takes a pose buffer from the device
    o.bone->SetLocalPosition(Vector3f(1, 2, 3));
    // The device ignores the skin buffer it is handed and reads this copy instead, so it has to
    // match the mesh vertex for vertex.
    device->influences.assign(o.mesh->GetSkin().begin(), o.mesh->GetSkin().end());
    ASSERT_TRUE(o.renderer->CanUseGPUSkinning());
    SkinMeshInfo* gpu = o.renderer->PrepareSkin(8);
    ASSERT_NE(gpu, nullptr);
    EXPECT_TRUE(gpu->gpu) << "no active blend shapes: the GPU may skin";
    o.renderer->QueueSkin(gpu);
    // The GPU path runs inside QueueSkin, with no FinishPendingSkin needed before the result is
    // read.
    EXPECT_EQ(device->gpuSkins, 1);
    const auto* skinned = static_cast<velto::test::RecordingVertexBuffer*>(o.renderer->GetSkinnedVertexBuffer());
    // The result is copied out before the CPU run, so later skinning cannot overwrite the values
    // to compare against.
    std::vector<float> gpuResult(skinned->data.size() / 4);
    std::memcpy(gpuResult.data(), skinned->data.data(), skinned->data.size());
    o.renderer->SetGPUSkinningAllowed(false);
    ASSERT_TRUE(o.renderer->SkinNow());
    o.renderer->FinishPendingSkin();
    const float* cpu = reinterpret_cast<const float*>(o.renderer->GetSkinnedVertices().data());
    // In floats, to step through both results; only the position of each vertex is compared, as
    // that is all the emulated device writes.
    const size_t stride = o.mesh->GetVertexData().GetStream(0).stride / 4;
    for (uint32_t k = 0; k < o.mesh->GetVertexCount(); ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(cpu[k * stride + c], gpuResult[k * stride + c], 1e-5f);
    // Active blend shapes keep a renderer on the CPU.
    o.renderer->SetGPUSkinningAllowed(true);
    o.renderer->SetBlendShapeWeight(0, 50.0f);
    SkinMeshInfo* blended = o.renderer->PrepareSkin(8);
    ASSERT_NE(blended, nullptr);
    EXPECT_FALSE(blended->gpu);
    // This record was never queued, so the test has to release it. The queued one above was handed
    // over to the renderer.
    ReleaseSkinMeshInfo(blended);
    DestroyGameObjectHierarchy(*o.go);
    DestroySingleObject(o.mesh);
    // The global device pointer does not own the device, so it is cleared before the unique_ptr
    // destroys it. The renderer goes first, while the device that gave it a pose buffer is still
    // there.
    SetGfxDevice(nullptr);
}

TEST(SkinnedMeshRenderer, AMeshGivenItsBonesAfterItsVerticesSkinsOnTheCPU)
{
    // Vertices and texture coordinates first: they share the first stream,
    // which the device's skinning does not take.
    auto device = std::make_unique<GPUSkinningDevice>();
    SetGfxDevice(device.get());
    Mesh* mesh = NewObject<Mesh>();
    const std::vector<Vector3f> p = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const float uv[6] = {0, 0, 1, 0, 0, 1};
    mesh->SetVertices(p.data(), p.size());
    mesh->SetUv(0, uv, 3, 2);
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
    mesh->GetSkinWritable().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    mesh->GetBindPoseWritable().push_back(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    // Guards the premise: if the texture coordinates were laid out in another stream, the checks
    // below would no longer test the shared one.
    ASSERT_NE(mesh->GetVertexData().GetStream(0).channelMask & kChannelMaskTexCoords, 0u);
    Velto::GameObject& go = CreateGameObject("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
    Velto::GameObject& bone = CreateGameObject("Bone", "Transform", nullptr);
    bone.GetTransform().SetParent(&go.GetTransform(), kLocalPositionStays);
    bone.GetTransform().SetLocalPosition(Vector3f(0, 0, 2));
    auto* renderer = static_cast<SkinnedMeshRenderer*>(go.FindComponentExact(kClassSkinnedMeshRenderer));
    renderer->SetMesh(mesh);
    renderer->SetBones({&bone.GetTransform()});
    renderer->PostLoad(kPostLoadCreatedByCode);
    // The renderer as a whole may use the GPU, so the refusal seen in info->gpu comes from this
    // mesh's layout and not from a missing pose buffer or setting.
    ASSERT_TRUE(renderer->CanUseGPUSkinning());
    SkinMeshInfo* info = renderer->PrepareSkin(8);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->gpu);
    renderer->QueueSkin(info);
    renderer->FinishPendingSkin();
    EXPECT_EQ(device->gpuSkins, 0);
    const float* skinned = reinterpret_cast<const float*>(renderer->GetSkinnedVertices().data());
    // In floats: position at 0 to 2, then the texture coordinate from 3. For vertex 1 the z is 0 +
    // 2 from the bone, and element 3 must still be uv[2] = 1, so skinning has to carry the rest of
    // the vertex across unchanged.
    const size_t stride = mesh->GetVertexData().GetStream(0).stride / 4;
    for (uint32_t k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(skinned[k * stride + 2], 2.0f) << "vertex " << k << " follows the bone";
        EXPECT_FLOAT_EQ(skinned[k * stride + 3], uv[2 * k]) << "its texture coordinate stays in place";
    }
    DestroyGameObjectHierarchy(go);
    DestroySingleObject(mesh);
    SetGfxDevice(nullptr);
}
} // namespace
