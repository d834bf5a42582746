// The stored form of a particle system with its sixteen modules, read from
// arbitrary bytes (seeded by the writer in both byte orders, with and without
// type trees, with an old shape layout, out-of-range values and curves of
// many keys): reading must fail cleanly or give a system whose repairs hold
// every setting in its range, and which can then be stepped, bounded and
// turned into render values. A floor stands in for the physics world, so
// that world collisions (and the voxel cache, with whatever size the file
// gave) run too.
#include "Runtime/particles/ParticlePhysics.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "fuzz/driver/TransferRead.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using transfer_read::Require;

bool InRange(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

// Everything below y = 0 is solid: a segment that ends there hits at its end.
class FloorRaycast : public IRaycast
{
public:
    int BatchSegmentCast(const CollisionRay* rays, int count, CollisionRayHit* hits, uint32_t, bool, int) override
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            const CollisionRay& r = rays[i];
            if (!(r.end.y < 0.0f))
                continue;
            hits[n++] = CollisionRayHit{i, r.end, Vector3f(0, 1, 0), 5, 5};
        }
        return n;
    }
};

void CheckRepaired(Object& object)
{
    ParticleSystem* ps = dynamic_instanceid_cast<ParticleSystem>(&object);
    if (ps == nullptr)
        return;
    const ParticleSystemMainSettings& s = ps->GetMainSettings();
    Require(InRange(s.lengthInSec, 0.1f, 100000.0f));
    Require(s.startDelay >= 0.0f && s.speed >= 0.0f);
    const InitialModule& initial = ps->GetInitialModule();
    Require(initial.GetEnabled());
    Require(InRange(initial.startLifetime.scalar, 0.05f, 100000.0f));
    Require(initial.startSize.scalar >= 0.0f && initial.maxNumParticles >= 0);
    const EmissionData& e = ps->GetEmissionModule().data;
    Require(e.type == kEmissionOverTime || e.type == kEmissionOverDistance);
    Require(e.burstEntries <= 4 && e.rate.scalar >= 0.0f);
    for (int i = 0; i < e.burstEntries; ++i)
        Require(e.burstTime[i] >= 0.0f);
    const ShapeModule& shape = ps->GetShapeModule();
    Require(shape.type >= 0 && shape.type < kShapeTypeCount);
    Require(shape.placementMode >= 0 && shape.placementMode <= 2);
    Require(InRange(shape.angle, 0.0f, 90.0f) && InRange(shape.arc, 0.0f, 360.0f));
    Require(shape.radius >= 0.01f && shape.length >= 0.0f && shape.boxX >= 0.0f);
    const UVModule& uv = ps->GetUVModule();
    Require(uv.tilesX >= 1 && uv.tilesY >= 1 && uv.cycles >= 1.0f);
    Require(uv.rowIndex >= 0 && uv.rowIndex < uv.tilesY);
    Require(InRange(uv.frameOverTime.scalar, 0.0f, 1.0f));
    Require(InRange(ps->GetClampVelocityModule().dampen, 0.0f, 1.0f));
    const CollisionModule& collision = ps->GetCollisionModule();
    Require(InRange(collision.dampen, 0.0f, 1.0f) && InRange(collision.bounce, 0.0f, 2.0f));
    Require(collision.particleRadius >= 0.01f);
    const float voxel = collision.GetEffectiveVoxelSize();
    Require(voxel > 0.0f && std::isfinite(voxel));

    // Step it: the budget stays small here, whatever the file asked for.
    ps->GetInitialModule().maxNumParticles = std::min(ps->GetInitialModule().maxNumParticles, 2000);
    ParticleSystemRunState& st = ps->GetState();
    st.playing = true;
    st.stopEmitting = false;
    for (int frame = 0; frame < 3; ++frame)
    {
        ps->PrepareForUpdate(false, 0.05f);
        ps->UpdateSystem(ps->GetParticles(), false, false, 64, 0.05f);
        ps->UpdateFinished();
    }
    (void)ps->EstimateMaxParticles();
    const size_t n = ps->GetParticleCount();
    std::vector<uint32_t> colors(n + 1);
    std::vector<float> sizes(n + 1);
    ParticleRenderValues values;
    values.color = colors.data();
    values.size = sizes.data();
    values.capacity = n + 1;
    ps->UpdateRenderValues(ps->GetParticles(), values, 0, n);
    values.ReleaseSheetFrames();
    ps->Clear(true);
}

bool IsParticleSystem(ClassID id)
{
    return id == kClassParticleSystem;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    static FloorRaycast floor;
    Service<IRaycast>::Set(&floor);
    transfer_read::ReadEachObject(data, size, 8, &IsParticleSystem, &CheckRepaired);
    return 0;
}
