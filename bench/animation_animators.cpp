// Animators per frame: 200 characters, each an Animator over a 30-bone
// transform hierarchy with a skinned mesh, playing a controller whose one
// state blends two clips by a parameter (every bone turns, the root moves).
// One frame is the director's time advance, its evaluate and write phases
// (the animators' jobs on the workers) and the skin matrices of every
// renderer (a job each). Against the same frame with one worker (the
// scaling), and against a hand-written single-threaded pose evaluation of the
// same clips: both clips sampled, blended per bone with the same weights,
// the local transforms made global down the hierarchy and multiplied by the
// bind poses (the floor). The same twice more with animators that keep no
// transform hierarchy: they pose their avatar's 30-bone skeleton, and the
// renderers' skin matrices come from the animation module's job over that
// pose. Counters: the workers, the characters the animators posed, and each
// part of the frame in microseconds.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/Avatar.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "core/math/Quaternion.h"
#include "core/threads/JobQueue.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/support/ScopedServiceTable.h"
#include "tools/databuild/AnimationBuilders.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kAnimators = 200;
constexpr int kBones = 30;
constexpr int kRingVertices = 8;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;
constexpr int kClipKeys = 9; // over one second, looping
constexpr int kKeepDeviceBuffer = 1; // PrepareSkin: no device buffer (there is no device)

// The skeleton: a spine of ten bones from the root, and two limbs of ten
// branching off its sixth bone. Bone i sits kBoneLength above its parent.
constexpr float kBoneLength = 0.2f;
int Parent(int bone)
{
    if (bone == 0)
        return -1;
    if (bone == 10 || bone == 20)
        return 5;
    return bone - 1;
}

std::string BoneName(int bone)
{
    return "B" + std::to_string(bone);
}

// The path below the animated game object, as the clips name it.
std::string BonePath(int bone)
{
    std::string path = BoneName(bone);
    for (int p = Parent(bone); p >= 0; p = Parent(p))
        path = BoneName(p) + "/" + path;
    return path;
}

Vector3f RestOffset(int bone)
{
    if (bone == 0)
        return Vector3f(0, 0, 0);
    if (bone == 10 || bone == 20)
        return Vector3f(bone == 10 ? -kBoneLength : kBoneLength, 0, 0);
    return Vector3f(0, kBoneLength, 0);
}

// Clip c turns bone b about z by amplitude * sin(2 pi t + phase); the root
// also sways along x.
float Amplitude(int clip, int bone)
{
    return (clip == 0 ? 0.25f : 0.6f) / (1.0f + 0.1f * float(bone));
}
float Phase(int clip, int bone)
{
    return float(bone) * (clip == 0 ? 0.3f : 0.7f);
}

// Hermite keys of f over one second with their exact slopes.
template <class F, class D> std::vector<databuild::CurveKey> Keys(F f, D d)
{
    std::vector<databuild::CurveKey> keys;
    for (int k = 0; k < kClipKeys; ++k)
    {
        const float t = float(k) / float(kClipKeys - 1);
        keys.push_back({t, f(t), d(t), d(t)});
    }
    return keys;
}

AnimationClip* MakeClip(int c)
{
    std::vector<databuild::ClipChannel> channels;
    for (int b = 0; b < kBones; ++b)
    {
        databuild::ClipChannel rotation;
        rotation.kind = databuild::ClipChannel::kRotation;
        rotation.path = BonePath(b);
        const float a = Amplitude(c, b), p = Phase(c, b), w = 2.0f * kPi;
        // q = (0, 0, sin(h), cos(h)) with h = a sin(w t + p) / 2.
        auto half = [=](float t) { return 0.5f * a * std::sin(w * t + p); };
        auto halfRate = [=](float t) { return 0.5f * a * w * std::cos(w * t + p); };
        auto zero = [](float) { return 0.0f; };
        rotation.components = {Keys(zero, zero), Keys(zero, zero),
                               Keys([=](float t) { return std::sin(half(t)); },
                                    [=](float t) { return std::cos(half(t)) * halfRate(t); }),
                               Keys([=](float t) { return std::cos(half(t)); },
                                    [=](float t) { return -std::sin(half(t)) * halfRate(t); })};
        channels.push_back(rotation);
    }
    databuild::ClipChannel sway;
    sway.kind = databuild::ClipChannel::kPosition;
    sway.path = BonePath(0);
    const float reach = c == 0 ? 0.05f : 0.15f;
    sway.components = {Keys([=](float t) { return reach * std::sin(2.0f * kPi * t); },
                            [=](float t) { return reach * 2.0f * kPi * std::cos(2.0f * kPi * t); }),
                       Keys([](float) { return 0.0f; }, [](float) { return 0.0f; }),
                       Keys([](float) { return 0.0f; }, [](float) { return 0.0f; })};
    channels.push_back(sway);
    AnimationClip* clip = databuild::BuildAnimationClip(channels, 0, 1, true);
    clip->SetName(c == 0 ? "Walk" : "Run");
    return clip;
}

databuild::ControllerDescription Description()
{
    databuild::StateDescription move;
    move.name = "Move";
    move.motions = {databuild::BlendTreeDescription::Blend1d("Speed", {0, 1}, {0, 1})};
    databuild::StateMachineDescription machine;
    machine.name = "Base";
    machine.states = {move};
    databuild::ControllerDescription c;
    c.stateMachines = {machine};
    c.layers = {{"Base"}};
    c.parameters = {{"Speed", kinetra::kFloatType, 0.5f}};
    return c;
}

float SpeedOf(int animator)
{
    return 0.5f + 0.5f * std::sin(float(animator) * 0.37f);
}

// A tube of kRingVertices around every bone, each vertex following its bone
// and the bone's parent.
Mesh* MakeMesh()
{
    std::vector<Vector3f> positions, normals;
    std::vector<BoneInfluence> skin;
    std::vector<Vector3f> at(kBones);
    for (int b = 0; b < kBones; ++b)
        at[b] = (Parent(b) < 0 ? Vector3f(0, 0, 0) : at[Parent(b)]) + RestOffset(b);
    std::vector<uint32_t> indices;
    for (int b = 0; b < kBones; ++b)
    {
        for (int v = 0; v < kRingVertices; ++v)
        {
            const float a = 2.0f * kPi * float(v) / float(kRingVertices);
            const Vector3f n(std::cos(a), 0, std::sin(a));
            positions.push_back(at[b] + n * 0.05f);
            normals.push_back(n);
            BoneInfluence influence{{0.7f, 0.3f, 0, 0}, {b, Parent(b) < 0 ? b : Parent(b), 0, 0}};
            skin.push_back(influence);
        }
        if (Parent(b) < 0)
            continue;
        const uint32_t lo = uint32_t(Parent(b) * kRingVertices), hi = uint32_t(b * kRingVertices);
        for (uint32_t v = 0; v < uint32_t(kRingVertices); ++v)
        {
            const uint32_t w = (v + 1) % uint32_t(kRingVertices);
            indices.insert(indices.end(), {lo + v, hi + v, hi + w, lo + v, hi + w, lo + w});
        }
    }
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Bench Tube");
    // The skin first, so the skinned channels get a stream of their own.
    mesh->GetSkinWritable().resize_initialized(skin.size(), BoneInfluence{});
    std::copy(skin.begin(), skin.end(), mesh->GetSkinWritable().begin());
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    for (int b = 0; b < kBones; ++b)
    {
        Matrix4x4f bind;
        bind.MakeTranslation(-at[b]);
        mesh->GetBindPoseWritable().push_back(bind);
        mesh->GetBoneNameHashes().push_back(databuild::AnimationNameID(BonePath(b)));
    }
    mesh->RecalculateBounds();
    return mesh;
}

// The skeleton as an avatar: node 0 stands for the animated game object,
// node b + 1 for bone b, at its rest offset.
Avatar* MakeAvatar()
{
    std::vector<databuild::BoneDescription> nodes = {{""}};
    for (int b = 0; b < kBones; ++b)
    {
        const Vector3f at = RestOffset(b);
        nodes.emplace_back(BonePath(b), Parent(b) + 1, databuild::MakeXform(at.x, at.y, at.z));
    }
    Avatar* avatar = NewObject<Avatar>();
    avatar->SetName("Bench Skeleton");
    kinetra::memory::Allocator& a = avatar->GetAllocator();
    kinetra::Skeleton* skeleton = databuild::BuildSkeleton(nodes, a);
    kinetra::SkeletonPose* pose = databuild::BuildLocalPose(nodes, *skeleton, a);
    kinetra::SkeletonPose* defaults = databuild::BuildLocalPose(nodes, *skeleton, a);
    kinetra::AvatarConstant* c =
        kinetra::CreateAvatarConstant(skeleton, pose, defaults, nullptr, nullptr, -1, kinetra::xform(), a);
    kinetra::memory::AllocateArray(a, c->m_SkeletonNameIDCount, c->m_SkeletonNameIDArray, uint32_t(nodes.size()));
    c->m_SkeletonNameIDArray[0] = databuild::AnimationNameID("");
    for (int b = 0; b < kBones; ++b)
        c->m_SkeletonNameIDArray[b + 1] = databuild::AnimationNameID(BoneName(b));
    avatar->SetAsset(c, kinetra::blob::ComputeBlobSize(*c));
    return avatar;
}

GameClock gClock;
GameClock BenchClock()
{
    return gClock;
}

struct Character
{
    Velto::GameObject* go = nullptr;
    Animator* animator = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    Transform* root = nullptr;
    Matrix4x4f skin[kBones];
};

// Where a frame's time goes: the time advance (with the state machines'
// step), the evaluate phase, the write phase and the skin matrices.
constexpr int kPhases = 4;
const char* const kPhaseNames[kPhases] = {"advance_us", "evaluate_us", "write_us", "skin_us"};
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point& at)
{
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - at).count();
    at = now;
    return seconds;
}

// With skeleton set, the animators keep no transform hierarchy: they pose
// the avatar's skeleton, and the renderers' skin matrices come from the
// animation module's job over that pose.
struct Scene
{
    bool skeleton = false;
    double phaseSeconds[kPhases] = {};
    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
    Avatar* avatar = nullptr;
    Mesh* mesh = nullptr;
    std::vector<std::unique_ptr<Character>> characters;

    explicit Scene(bool skeleton_) : skeleton(skeleton_)
    {
        clips = {MakeClip(0), MakeClip(1)};
        controller = databuild::BuildAnimatorController(Description(), clips);
        controller->PostLoad(0);
        mesh = MakeMesh();
        avatar = skeleton ? MakeAvatar() : nullptr;
        for (int i = 0; i < kAnimators; ++i)
        {
            auto c = std::make_unique<Character>();
            c->go = &CreateGameObject("Character " + std::to_string(i), "Transform", "SkinnedMeshRenderer",
                                      "Animator", nullptr);
            c->go->GetTransform().SetPosition(Vector3f(float(i % 20), 0, float(i / 20)));
            c->renderer = c->go->QueryComponent<SkinnedMeshRenderer>();
            c->renderer->SetMesh(mesh);
            c->animator = c->go->QueryComponent<Animator>();
            if (skeleton)
            {
                c->animator->SetAvatar(avatar);
                c->animator->SetHasTransformHierarchy(false);
                c->animator->SetController(controller);
                c->animator->SetFloatID(Animator::StringToHash("Speed"), SpeedOf(i));
                characters.push_back(std::move(c));
                continue;
            }
            std::vector<Transform*> bones;
            for (int b = 0; b < kBones; ++b)
            {
                Velto::GameObject& bone = CreateGameObject(BoneName(b), "Transform", nullptr);
                Transform& parent = Parent(b) < 0 ? c->go->GetTransform() : *bones[size_t(Parent(b))];
                bone.GetTransform().SetParent(&parent, kLocalPositionStays);
                bone.GetTransform().SetLocalPosition(RestOffset(b));
                bones.push_back(&bone.GetTransform());
            }
            c->root = bones[0];
            c->renderer->SetBones(bones);
            c->renderer->SetRootBone(bones[0]);
            c->animator->SetController(controller);
            c->animator->SetFloatID(Animator::StringToHash("Speed"), SpeedOf(i));
            characters.push_back(std::move(c));
        }
    }
    ~Scene()
    {
        for (auto& c : characters)
            DestroyGameObjectHierarchy(*c->go);
        DestroySingleObject(controller);
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
        DestroySingleObject(mesh);
        if (avatar)
            DestroySingleObject(avatar);
    }

    // The player loop's animation steps of one frame, then the skin
    // matrices of every renderer as one job group.
    float Frame()
    {
        ++gClock.frameCount;
        gClock.deltaTime = kFrame;
        gClock.curTime += kFrame;
        const PlayerLoopCallback steps[kPhases - 1] = {
            FindPlayerLoopCallback(kStagePreFixedUpdate, kOrderDirector),
            FindPlayerLoopCallback(kStageAnimation, kOrderDirector),
            FindPlayerLoopCallback(kStageAnimation, kOrderDirectorWrite),
        };
        Clock::time_point at = Clock::now();
        for (int k = 0; k < kPhases - 1; ++k)
        {
            if (steps[k] != nullptr)
                steps[k]();
            phaseSeconds[k] += Since(at);
        }
        if (skeleton)
            SkinFromPoses();
        else
        {
            JobSyncPoint sync;
            SubmitJobForRange(
                sync,
                [](void* user, unsigned index) {
                    Character& c = *(*static_cast<std::vector<std::unique_ptr<Character>>*>(user))[index];
                    c.renderer->CalculateSkinMatrices(c.root->GetWorldToLocalMatrixNoScale(), c.skin, kBones);
                },
                &characters, uint32_t(characters.size()));
            WaitForJobSyncPoint(sync);
        }
        phaseSeconds[kPhases - 1] += Since(at);
        float sum = 0;
        for (auto& c : characters)
            sum += c->skin[kBones - 1].m_Data[12];
        return sum;
    }

    // Only the scene being measured plays: the other's characters are
    // inactive, so their animators leave the director's lists.
    void SetActive(bool active)
    {
        for (auto& c : characters)
            c->go->SetActive(active);
    }

    // The renderers queue the module's skin-matrix jobs after their
    // animators' fences (without device buffers); the matrices are read once
    // every job is done.
    void SkinFromPoses()
    {
        std::vector<SkinMeshInfo*> infos(characters.size(), nullptr);
        for (size_t i = 0; i < characters.size(); ++i)
            infos[i] = characters[i]->renderer->PrepareSkin(kKeepDeviceBuffer);
        for (size_t i = 0; i < characters.size(); ++i)
            if (SkinMeshInfo* info = infos[i])
            {
                WaitForJobSyncPoint(info->boneMatrixFence);
                std::copy(info->boneMatrices, info->boneMatrices + kBones, characters[i]->skin);
                ReleaseSkinMeshInfo(info);
            }
    }

    // Characters whose skin matrices the animator turned away from the
    // rest pose: all of them once the animators play.
    int PosedCount() const
    {
        int posed = 0;
        for (const auto& c : characters)
        {
            bool turned = false;
            for (int b = 1; b < kBones; ++b)
                turned = turned || std::fabs(c->skin[b].m_Data[1]) > 1e-3f; // a turn about z
            posed += turned ? 1 : 0;
        }
        return posed;
    }
};

Scene* gScene = nullptr;
Scene* gSkeletonScene = nullptr;
velto::test::ScopedServiceTable<PlayerServiceFunctions> gPlayer;

bool SetUp()
{
    StartObjectModelClasses();
    gPlayer.Override().getGameClock = &BenchClock;
    CreateWorkerJobQueue();
    gScene = new Scene(false);
    gSkeletonScene = new Scene(true);
    return true;
}

void TearDown()
{
    delete gSkeletonScene;
    delete gScene;
    gScene = gSkeletonScene = nullptr;
    DestroyWorkerJobQueue();
}

// The frame with a queue of workers workers (-1: the default count).
void AnimatorsFrame(benchmark::State& state, Scene& scene, int workers)
{
    (&scene == gScene ? gSkeletonScene : gScene)->SetActive(false);
    scene.SetActive(true);
    DestroyWorkerJobQueue();
    if (workers < 0)
        CreateWorkerJobQueue();
    else
        CreateWorkerJobQueue(uint32_t(workers));
    for (int warm = 0; warm < 60; ++warm)
        benchmark::DoNotOptimize(scene.Frame());
    for (double& seconds : scene.phaseSeconds)
        seconds = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Frame());
    for (int k = 0; k < kPhases; ++k)
        state.counters[kPhaseNames[k]] = scene.phaseSeconds[k] / double(state.iterations()) * 1e6;
    state.counters["workers"] = double(GetJobWorkerCount());
    state.counters["posed"] = double(scene.PosedCount());
    state.SetItemsProcessed(state.iterations() * kAnimators);
    // The scene waits for and drops its fences while their queue lives.
    scene.SetActive(false);
    DestroyWorkerJobQueue();
    CreateWorkerJobQueue();
}

void BM_AnimatorsFrame(benchmark::State& state)
{
    AnimatorsFrame(state, *gScene, -1);
}

void BM_AnimatorsFrameOneWorker(benchmark::State& state)
{
    AnimatorsFrame(state, *gScene, 1);
}

void BM_SkeletonAnimatorsFrame(benchmark::State& state)
{
    AnimatorsFrame(state, *gSkeletonScene, -1);
}

void BM_SkeletonAnimatorsFrameOneWorker(benchmark::State& state)
{
    AnimatorsFrame(state, *gSkeletonScene, 1);
}

// The floor: each animator's two clips sampled into their value rows,
// blended per bone with the controller's weights (rotations normalized, the
// root's position mixed), made global down the hierarchy and multiplied by
// the bind poses; one thread, no graph, no bindings, no transforms.
void BM_HandWrittenPoses(benchmark::State& state)
{
    kinetra::memory::KinetraAllocator heap{kMemAnimation};
    struct Played
    {
        const kinetra::Clip* clip;
        kinetra::StreamedClipCache* cache;
        kinetra::ClipValues* values;
    };
    std::vector<Played> played;
    for (int i = 0; i < kAnimators * 2; ++i)
    {
        const kinetra::Clip& clip = *gScene->clips[size_t(i % 2)]->GetRuntimeAsset()->m_Clip;
        played.push_back({&clip, kinetra::CreateStreamedClipCache(clip, kinetra::ClipCurveCount(clip), heap),
                          kinetra::CreateClipValues(clip, heap)});
    }
    const dynamic_array<Matrix4x4f>& binds = gScene->mesh->GetBindPose();
    std::vector<Matrix4x4f> global(kBones), skin(size_t(kAnimators) * kBones);
    float t = 0;
    for (auto _ : state)
    {
        t = std::fmod(t + kFrame, 1.0f);
        for (int i = 0; i < kAnimators; ++i)
        {
            const float w1 = SpeedOf(i), w0 = 1.0f - w1;
            Played& a = played[size_t(i) * 2];
            Played& b = played[size_t(i) * 2 + 1];
            kinetra::SampleClip(*a.clip, t, *a.cache, *a.values);
            kinetra::SampleClip(*b.clip, t, *b.cache, *b.values);
            const float* va = a.values->m_Values.Get();
            const float* vb = b.values->m_Values.Get();
            Matrix4x4f rootInverse;
            for (int bone = 0; bone < kBones; ++bone)
            {
                const float* qa = va + bone * 4;
                const float* qb = vb + bone * 4;
                const float s = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3] < 0 ? -w1 : w1;
                Quaternionf q(w0 * qa[0] + s * qb[0], w0 * qa[1] + s * qb[1], w0 * qa[2] + s * qb[2],
                              w0 * qa[3] + s * qb[3]);
                q = Normalize(q);
                Vector3f p = RestOffset(bone);
                if (bone == 0)
                {
                    const float* pa = va + kBones * 4;
                    const float* pb = vb + kBones * 4;
                    p = Vector3f(w0 * pa[0] + w1 * pb[0], w0 * pa[1] + w1 * pb[1], w0 * pa[2] + w1 * pb[2]);
                }
                Matrix4x4f local;
                local.MakeTranslationRotation(p, q);
                global[size_t(bone)] = Parent(bone) < 0 ? local : global[size_t(Parent(bone))] * local;
                if (bone == 0)
                    Matrix4x4f::InvertAffine(global[0], rootInverse);
                skin[size_t(i) * kBones + size_t(bone)] = rootInverse * global[size_t(bone)] * binds[size_t(bone)];
            }
        }
        benchmark::DoNotOptimize(skin.data());
        benchmark::ClobberMemory();
    }
    for (Played& p : played)
    {
        kinetra::DestroyStreamedClipCache(p.cache, heap);
        kinetra::DestroyClipValues(p.values, heap);
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

BENCHMARK(BM_AnimatorsFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatorsFrameOneWorker)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkeletonAnimatorsFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkeletonAnimatorsFrameOneWorker)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenPoses)->UseRealTime()->Unit(benchmark::kMicrosecond);

const BenchPair kPairs[] = {
    {"200 animators per frame: the workers vs one worker", "BM_AnimatorsFrame/real_time",
     "BM_AnimatorsFrameOneWorker/real_time"},
    {"200 animators per frame vs their poses evaluated by hand", "BM_AnimatorsFrame/real_time",
     "BM_HandWrittenPoses/real_time"},
    {"200 skeleton-only animators per frame: the workers vs one worker", "BM_SkeletonAnimatorsFrame/real_time",
     "BM_SkeletonAnimatorsFrameOneWorker/real_time"},
    {"200 skeleton-only animators per frame vs their poses evaluated by hand",
     "BM_SkeletonAnimatorsFrame/real_time", "BM_HandWrittenPoses/real_time"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
