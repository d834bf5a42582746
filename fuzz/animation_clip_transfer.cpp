// Animation clips read from arbitrary bytes (seeded by the writer with both
// byte orders, with and without type trees, plain and compressed, and in
// older layouts): reading must fail cleanly or give a clip whose blob is
// sound, whose curves can be sampled, ranged and fired, and whose quantised
// rotations came back finite.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>

namespace
{
using transfer_read::Require;

int gEventsFired = 0;
void CountEvent(AnimationEvent&, Object*, const void*, const void*)
{
    ++gEventsFired;
}

void CheckClip(Object& object)
{
    AnimationClip* clip = dynamic_instanceid_cast<AnimationClip>(&object);
    if (clip == nullptr)
        return;
    if (const kinetra::ClipMuscleConstant* blob = clip->GetRuntimeAsset())
    {
        Require(kinetra::CheckConstant(*blob));
        if (const kinetra::Clip* c = blob->m_Clip.Get())
        {
            kinetra::memory::ChainedAllocator arena(4096);
            kinetra::StreamedClipCache* cache =
                kinetra::CreateStreamedClipCache(*c, kinetra::ClipCurveCount(*c), arena);
            kinetra::ClipValues* values = kinetra::CreateClipValues(*c, arena);
            if (cache && values)
                for (float t : {0.0f, 0.5f, 2.0f, 0.25f, -1.0f})
                    kinetra::SampleClip(*c, t, *cache, *values);
        }
    }
    for (const QuaternionCurve& q : clip->GetRotationCurves())
        for (const QuaternionKey& k : q.keys)
            if (clip->IsCompressed())
                Require(std::isfinite(k.value.x) && std::isfinite(k.value.y) && std::isfinite(k.value.z) &&
                        std::isfinite(k.value.w));
    const std::pair<float, float> range = clip->GetRange();
    (void)clip->GetLength();
    (void)clip->IsHumanMotion();
    (void)clip->GetApparentSpeed();
    static const AnimationEventFire kCountEvent{&CountEvent};
    Service<const AnimationEventFire>::Set(&kCountEvent);
    clip->FireAnimationEvents(nullptr, nullptr, nullptr, false, range.first, range.second);
    clip->FireAnimationEvents(nullptr, nullptr, nullptr, true, range.second, range.first);
    Service<const AnimationEventFire>::Set(nullptr);
    Require(gEventsFired <= 2 * int(clip->GetEvents().size()));
    gEventsFired = 0;
}

bool IsClip(ClassID id)
{
    return id == kClassAnimationClip;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 8, &IsClip, &CheckClip);
    return 0;
}
