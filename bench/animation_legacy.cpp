// Legacy animation per frame: one Animation component over 100 child
// transforms playing four clips at once (two layers of two states, every
// state animating each child's position and rotation: 200 bound curves with
// nine keys each). One frame is the component's update at the next time:
// the states advance, the curves are sampled, blended by layer and written.
// Against the same curves sampled and blended by hand with fixed weights
// into a plain array (the floor). Counter: heap allocations per frame.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/RegistrationLists.h"
#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"
#include "tests/support/ScopedServiceTable.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kChildren = 100;
constexpr int kStates = 4;
constexpr int kKeys = 9; // over one second, looping
constexpr double kFrame = 1.0 / 60.0;

GameClock gClock;
GameClock BenchClock()
{
    return gClock;
}

// Clip s moves child c along x and turns it about y, each key a little
// further than the one before.
AnimationClip* MakeClip(int s)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(("state" + std::to_string(s)).c_str());
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapLoop);
    for (int c = 0; c < kChildren; ++c)
    {
        Vector3Curve position;
        QuaternionCurve rotation;
        position.path = rotation.path = "C" + std::to_string(c);
        for (int k = 0; k < kKeys; ++k)
        {
            const float t = float(k) / float(kKeys - 1);
            const float v = std::sin(float(c + s) + 3 * t);
            const Vector3f slope(1, 0, 0);
            position.keys.push_back(KeyframeVec3{t, Vector3f(v, float(s), 0), slope, slope});
            const float half = 0.5f * v;
            const Quaternionf q(0, std::sin(half), 0, std::cos(half));
            rotation.keys.push_back(QuaternionKey{t, q, Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)});
        }
        clip->GetPositionCurves().push_back(position);
        clip->GetRotationCurves().push_back(rotation);
    }
    clip->ClearRange();
    return clip;
}

struct Scene
{
    Velto::GameObject* root = nullptr;
    Animation* animation = nullptr;
    std::vector<AnimationClip*> clips;
    double time = 0;

    Scene()
    {
        root = &CreateGameObject("Figure", "Transform", "Animation", nullptr);
        for (int c = 0; c < kChildren; ++c)
            CreateGameObject("C" + std::to_string(c), "Transform", nullptr)
                .GetTransform()
                .SetParent(&root->GetTransform(), 0);
        for (int s = 0; s < kStates; ++s)
            clips.push_back(MakeClip(s));
        animation = root->QueryComponent<Animation>();
        animation->SetClips(clips);
        const float weights[kStates] = {0.6f, 0.4f, 0.3f, 0.3f};
        for (int s = 0; s < kStates; ++s)
        {
            AnimationState* state = animation->GetStateAt(s);
            state->SetLayer(s < 2 ? 0 : 1);
            state->SetEnabled(true);
            state->SetWeightNow(false, weights[s]);
        }
        Frame(); // binds and sorts
    }
    ~Scene()
    {
        DestroyGameObjectHierarchy(*root);
        for (AnimationClip* c : clips)
            DestroySingleObject(c);
    }
    void Frame()
    {
        time += kFrame;
        gClock.curTime = time;
        animation->UpdateAnimation(time);
    }
    size_t BoundCurves() const { return animation->GetBoundCurves().size(); }
};

Scene* gScene = nullptr;
velto::test::ScopedServiceTable<PlayerServiceFunctions> gPlayer;

void BM_LegacyAnimationFrame(benchmark::State& state)
{
    long allocations = 0;
    for (auto _ : state)
    {
        g_Allocations = 0;
        StartCounting();
        gScene->Frame();
        StopCounting();
        allocations += g_Allocations.load();
    }
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["bound_curves"] = double(gScene->BoundCurves());
}

// The floor: the same keys sampled (Hermite, found by a linear search) and
// blended with the frame's final weights into plain positions and rotations.
struct HandCurves
{
    std::vector<std::vector<KeyframeVec3>> positions[kStates];
    std::vector<std::vector<QuaternionKey>> rotations[kStates];
};

template <class Key, class Value> Value Hermite(const std::vector<Key>& keys, float t)
{
    size_t i = 1;
    while (i + 1 < keys.size() && keys[i].time < t)
        ++i;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float dt = b.time - a.time;
    const float s = std::min(std::max((t - a.time) / dt, 0.0f), 1.0f), s2 = s * s, s3 = s2 * s;
    return a.value * (2 * s3 - 3 * s2 + 1) + a.outSlope * ((s3 - 2 * s2 + s) * dt) + b.value * (-2 * s3 + 3 * s2) +
           b.inSlope * ((s3 - s2) * dt);
}

void BM_HandWrittenBlend(benchmark::State& state)
{
    HandCurves curves;
    for (int s = 0; s < kStates; ++s)
        for (int c = 0; c < kChildren; ++c)
        {
            curves.positions[s].push_back(gScene->clips[s]->GetPositionCurves()[c].keys);
            curves.rotations[s].push_back(gScene->clips[s]->GetRotationCurves()[c].keys);
        }
    // Layer 1 (0.3 + 0.3) first, layer 0 shares the remaining 0.4.
    const float weights[kStates] = {0.4f * 0.6f, 0.4f * 0.4f, 0.3f, 0.3f};
    std::vector<Vector3f> positions(kChildren);
    std::vector<Quaternionf> rotations(kChildren);
    double time = 0;
    for (auto _ : state)
    {
        time += kFrame;
        const float t = float(std::fmod(time, 1.0));
        for (int c = 0; c < kChildren; ++c)
        {
            Vector3f p(0, 0, 0);
            Quaternionf r(0, 0, 0, 0);
            for (int s = 0; s < kStates; ++s)
            {
                p = p + Hermite<KeyframeVec3, Vector3f>(curves.positions[s][c], t) * weights[s];
                Quaternionf q = Hermite<QuaternionKey, Quaternionf>(curves.rotations[s][c], t);
                if (Dot(q, r) < 0)
                    q = q * -1.0f;
                r = r + q * weights[s];
            }
            positions[c] = p;
            rotations[c] = r * (1.0f / std::sqrt(Dot(r, r)));
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(rotations.data());
    }
}

bool SetUp()
{
    StartObjectModelClasses();
    gPlayer.Override().getGameClock = &BenchClock;
    gScene = new Scene();
    return gScene->BoundCurves() == size_t(2 * kChildren);
}

void TearDown()
{
    delete gScene;
    gScene = nullptr;
}
} // namespace

BENCHMARK(BM_LegacyAnimationFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenBlend)->Unit(benchmark::kMicrosecond);

namespace
{
const BenchPair kPairs[] = {
    {"legacy animation, 200 curves of 4 states per frame vs the same blend by hand", "BM_LegacyAnimationFrame",
     "BM_HandWrittenBlend"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
