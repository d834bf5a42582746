// Writes the seed corpus of the particle renderer's fuzz target (run by hand
// with --gtest_also_run_disabled_tests when the stored form changes).
#include "tests/particles/rendering/ParticleRenderTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>

namespace
{
using namespace particles_test;

// The first byte of a seed is its kind and the rest is the renderer's stored form, so a reader has
// to take that byte off before decoding. Kind 1 is written byte-swapped; kinds 0 and 2 differ only
// in the first byte when the settings are equal.
void Save(const std::string& name, uint8_t kind, ParticleSystemRenderer& renderer)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    w.SetSwapOutput(kind == 1);
    renderer.TransferBinaryWrite(w);
    w.CompleteWriting();
    std::ofstream out(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/particle_renderer_transfer/" + name,
                      std::ios::binary);
    out.put(char(kind));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
} // namespace

TEST(ParticleRendererFuzzSeeds, DISABLED_WriteSeeds)
{
    objects_test::EnsureObjectModel();
    Scene scene;
    ParticleSystemRenderer& r = RendererOf(scene.AddSystem("Seed", true));
    r.SetMaterialCount(1);
    Save("default_native", 0, r);
    Save("default_swapped", 1, r);
    Save("default_type_checked", 2, r);
    r.GetSettingsForWrite() = ParticleRendererSettings{1, 1, 0.25f, 0.5f, 0.2f, 3.0f, 1.0f, 0.5f};
    Save("stretched_by_distance", 2, r);
    r.GetSettingsForWrite() = ParticleRendererSettings{4, 3, 1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f};
    r.SetMeshReference(0, 3);
    r.SetMeshReference(3, 7);
    Save("mesh_oldest_first", 0, r);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Modes 9 and 7, NaN sizes and scales and a normal direction of 1.5 are set directly, with no
    // call to CheckConsistency before the write. The mesh references set above are still in slots
    // 0 and 3.
    r.GetSettingsForWrite() = ParticleRendererSettings{9, 7, nan, nan, -1.0f, nan, nan, 1.5f};
    Save("modes_out_of_range", 0, r);
}
