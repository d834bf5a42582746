// VeltoEngine.ProceduralMaterial as a script uses it: a new seed set by name
// and the textures asked for again give other pixels in a later update.
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "managed/engine-api/ProceduralMaterials.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tools/databuild/SubstanceContent.h"

#include <gtest/gtest.h>

namespace
{
namespace VE = VeltoEngine;

// Keeps what the base device records and adds a copy of the bytes last uploaded to each texture,
// so that a test can compare pixels between two generations.
class UploadDevice : public velto::test::RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount,
                                            uploadFlags, colorSpace);
        // A later upload to the same texture replaces the entry, so a test that needs the earlier
        // pixels has to copy them out first.
        last[texture] = std::vector<uint8_t>(data, data + size);
    }
    std::map<uint32_t, std::vector<uint8_t>> last;
};

TEST(ProceduralMaterialScript, SeedSetByNameRegeneratesOtherPixels)
{
    apitest::StartEngineApi();
    bindingtest::StartObjectModel();
    bindingtest::InstallMonoManager();
    UploadDevice device;
    SetGfxDevice(&device);
    CreateSubstanceSystem();
    databuild::SampleProceduralMaterial s =
        databuild::BuildSampleProceduralMaterial(databuild::BuildSampleSubstancePackage(2), nullptr, LoadGenerate);
    // Set before PostLoad, so the first generation already uses it. The value acts as a power of
    // two: 3 on both axes gives the 8 by 8 texture expected below.
    s.material->GetInputs()[0].value.scalar[0] = s.material->GetInputs()[0].value.scalar[1] = 3;
    s.diffuse->PostLoad(kPostLoadFromFile);
    s.normal->PostLoad(kPostLoadFromFile);
    s.material->PostLoad(kPostLoadFromFile);
    GetSubstanceSystem()->WaitForIdle();
    const uint32_t id = s.diffuse->GetTextureID();
    // Reading an ID that was never uploaded yields an empty vector, which the size check then
    // catches.
    const std::vector<uint8_t> first = device.last[id];
    // The whole mip chain at four bytes a texel: 64 + 16 + 4 + 1 = 85 texels, so 340 bytes.
    ASSERT_EQ(first.size(), size_t(8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);

    auto* managed = reinterpret_cast<VE::ProceduralMaterial*>(GetOrCreateScriptingObject(s.material));
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(managed->klass, VE::ManagedClassOf<VE::ProceduralMaterial>()) << "the class of ID 185";
    // An unknown name only has to be tolerated: the call returns and the next one still works.
    managed->SetInputFloat(ambrel::NewString("no such input"), 5.0f);
    managed->SetInputFloat(ambrel::NewString("$randomseed"), 99.4f);
    EXPECT_EQ(s.material->GetInputs()[1].value.scalar[0], 99.0f) << "an integer input rounds";
    managed->RebuildTextures();
    // The upload has to be finished before the pixels are compared, or the old ones would still be
    // there.
    GetSubstanceSystem()->WaitForIdle();
    EXPECT_NE(device.last[id], first);
    // Seed 0 has to bring back the first pixels byte for byte, so the change above came from the
    // seed and generation is repeatable.
    managed->SetInputFloat(ambrel::NewString("$randomseed"), 0.0f);
    managed->RebuildTextures();
    GetSubstanceSystem()->WaitForIdle();
    EXPECT_EQ(device.last[id], first);
    for (Object* o : std::initializer_list<Object*>{s.material, s.diffuse, s.normal, s.archive})
        DestroySingleObject(o);
    // The device is a local of this test, so pending work is drained before it is detached and
    // goes out of scope.
    GetSubstanceSystem()->WaitForIdle();
    SetGfxDevice(nullptr);
}
} // namespace
