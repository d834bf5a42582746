// The particle renderer's stored form read from arbitrary bytes: the first
// byte picks the reader (native, swapped or type-checked against the
// current layout), the rest is the object data. After the read and the
// consistency check the settings must be usable, and vertices and sorting
// with whatever modes were read must stay within their arrays.
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/particles/internal/ParticleDrawing.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/internal/ParticleVertices.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using transfer_read::Require;

// Checks a renderer's settings after they were read from damaged data by using them twice: on the
// renderer itself, for its cached meshes and bounds, and here in a drawing pass with made-up
// particles. The entry point owns the renderer and lends its settings by reference, so this pass
// must finish before the renderer is destroyed. Here the particles are filled, sorted, given a
// draw context and turned into vertices in that order, and each step uses what the one before it
// left.
void DrawOnTheCPU(const ParticleRendererSettings& settings)
{
    constexpr size_t kCount = 9;
    ParticleArrays particles;
    particles.Resize(kCount);
    std::vector<uint32_t> colors(kCount, 0xFFFFFFFFu);
    std::vector<float> sizes(kCount), sheet(kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        particles.position[i] = Vector3f(float(i), 1.0f, -float(i) - 1.0f);
        particles.velocity[i] = Vector3f(1.0f, float(i), 0.0f);
        particles.moduleVelocity[i] = Vector3f(0, 0, 0);
        particles.rotation[i] = float(i);
        particles.size[i] = sizes[i] = 0.5f + float(i);
        particles.color[i] = colors[i];
        particles.randomSeed[i] = uint32_t(i);
        // Runs 0, 11, 22 and so on up to 88, so the ages differ and stay below 100.
        particles.agePercent[i] = float(i * 11 % 100);
        particles.invStartLifetime[i] = 1.0f;
        // Gives -0.5 for the first particle and 1.5 for the last.
        sheet[i] = float(i) / 4.0f - 0.5f; // some outside the sheet
    }
    ParticleRenderValues values;
    values.color = colors.data();
    values.size = sizes.data();
    values.sheetFrame = sheet.data();
    // The value arrays are borrowed by pointer, so the capacity must equal the length of the
    // vectors behind them.
    values.capacity = kCount;
    SortParticles(Matrix4x4f(Matrix4x4f::IdentityTag{}), particles, settings.sortMode, &values);
    ParticleCameraInfo camera;
    camera.present = true;
    camera.viewportWorldWidth = 0.4f;
    ParticleDrawContext context;
    BuildParticleDrawContext(context, Matrix4x4f(Matrix4x4f::IdentityTag{}), Matrix4x4f(Matrix4x4f::IdentityTag{}),
                             camera, settings, settings.renderMode, 3, 2, true);
    // Four vertices for each particle, 36 in all, which is the room the range from 0 to kCount
    // needs.
    std::vector<ParticleVertex> out(kCount * 4);
    FillBillboardVertices(context, settings, particles, values, reinterpret_cast<uint8_t*>(out.data()), 0, kCount,
                          settings.renderMode);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once per process, so the classes are registered before the first
    // NewObject and not again for later inputs.
    static bool started = [] {
        StartObjectModelClasses();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    ParticleSystemRenderer* renderer = NewObject<ParticleSystemRenderer>();
    renderer->Reset();
    transfer_read::ReadStoredForm(*renderer, kind, data + 1, size - 1);
    renderer->CheckConsistency();
    const ParticleRendererSettings& s = renderer->GetSettings();
    // A NaN makes these comparisons false, so it fails here just as a negative value does.
    Require(s.maxParticleSize >= 0.0f);
    Require(s.normalDirection >= 0.0f && s.normalDirection <= 1.0f);
    renderer->RebuildCachedMeshes();
    // An empty slot is allowed; a filled one must hold whole triangles, so 36 indices pass and 35
    // do not.
    for (int i = 0; i < kParticleRendererMeshSlots; ++i)
        Require(renderer->GetCachedMesh(i) == nullptr || renderer->GetCachedMeshIndices(i).size() % 3 == 0);
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    DrawOnTheCPU(s);
    DestroySingleObject(renderer);
    return 0;
}
