// The GI sample's data: the builder's files load into the precomputed-data
// store and solve into a red bounce on the floor by the wall, which turns
// green when the light does.
#include "tools/databuild/GIContent.h"

#include "Platform/enlighten/EnlightenUpdateManager.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "tests/support/ProcessTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace databuild;

// Rounds to the nearest step, so 0.5 becomes 127.5 and then 128. The input must lie between 0 and
// 1, because a larger value would not fit in the byte.
uint8_t Byte(float v)
{
    return uint8_t(std::lround(v * 255.0f));
}

// Paints the whole albedo buffer in one colour, four bytes a texel with full alpha. The size comes
// from the system's data, so the layout's output size plays no part here.
void FillAlbedo(RadiosityData& data, const float (&albedo)[3])
{
    int32_t w = 0, h = 0;
    ASSERT_TRUE(data.GetAlbedoSize(w, h));
    uint8_t* texels = data.GetAlbedoBuffer();
    ASSERT_NE(texels, nullptr);
    for (int32_t i = 0; i < w * h; ++i)
    {
        texels[i * 4] = Byte(albedo[0]);
        texels[i * 4 + 1] = Byte(albedo[1]);
        texels[i * 4 + 2] = Byte(albedo[2]);
        texels[i * 4 + 3] = 255;
    }
}

// A directional light tilted 45 degrees, equally far down y and along positive z. The two equal
// parts make a unit vector, as 0.7071 squared twice is 1.
Enlighten::InputLight Sun(float r, float g, float b)
{
    Enlighten::InputLight light;
    light.m_Type = Enlighten::kInputLightDirectional;
    light.m_Direction = {0.0f, -0.70710678f, 0.70710678f, 0.0f};
    light.m_Colour = {r, g, b, 1.0f};
    return light;
}

// Decodes one texel of the floor's solved output, in the middle column and the last row but one.
// Call it only after FlushCommands, when the updates have been carried out.
void FloorTexelNearTheWall(Enlighten::BaseSystem* floor, float rgb[3])
{
    auto* cpu = static_cast<Enlighten::CpuSystem*>(floor);
    uint32_t packed;
    const int x = GISampleLayout::kOutputSize / 2, y = GISampleLayout::kOutputSize - 2;
    // Rows are stepped by the system's own row size, which may be larger than the width times
    // four. Copying the four bytes avoids any demand on alignment.
    std::memcpy(&packed, static_cast<uint8_t*>(cpu->GetOutputPointer(0)) + y * cpu->GetOutputRowBytes(0) + x * 4, 4);
    Enlighten::DecodeRgbm(packed, Enlighten::kRgbmOutputRange, rgb);
}

TEST(GIContent, TheSamplesDataLoadsAndItsBounceFollowsTheLight)
{
    const std::filesystem::path data = velto::test::MakeProcessTempFolder("gi-content") / "Data";
    DataBuildReport report;
    std::string error;
    ASSERT_TRUE(WriteGIContent(data, report, &error)) << error;
    EXPECT_EQ(report.files.size(), 13u);
    const std::string folder = (data / GISampleLayout::kFolder).string();

    RadiosityDataManager store;
    const Hash128 hashes[2] = {GISampleFloorDataHash(), GISampleWallDataHash()};
    for (const Hash128& hash : hashes)
        ASSERT_TRUE(LoadSystemDataSequence(store, hash, folder.c_str()));
    ASSERT_TRUE(store.LoadProbeSetData(GISampleProbeSetHash(), folder.c_str()));
    // Both systems and the probe set are added first and committed together, before the lookups
    // below.
    store.CommitAddedData();

    RadiosityData* floorData = store.FindSystemData(hashes[0]);
    RadiosityData* wallData = store.FindSystemData(hashes[1]);
    FillAlbedo(*floorData, GISampleLayout::kFloorAlbedo);
    FillAlbedo(*wallData, GISampleLayout::kWallAlbedo);
    // The system's GUID is the first 16 bytes of its core: the input-system
    // hash.
    const Hash128 floorId = GISampleFloorSystemHash();
    EXPECT_EQ(std::memcmp(floorData->systemCore, &floorId, 16), 0);

    Enlighten::IUpdateManager* kit = Enlighten::MultithreadCpuUpdateManager::Create({});
    Enlighten::BaseSystem* floor =
        kit->AllocateSystem(floorData->systemCore, floorData->inputWorkspace, floorData->visibilityData, 1);
    Enlighten::BaseSystem* wall =
        kit->AllocateSystem(wallData->systemCore, wallData->inputWorkspace, wallData->visibilityData, 1);
    ASSERT_TRUE(floor && wall);
    ASSERT_TRUE(kit->EnqueueAddSystem(floor) && kit->EnqueueAddSystem(wall));
    // The parameters carry pointers into the data's buffers, so the albedo has to be filled before
    // this point and the store has to outlive the solver's use of it.
    for (RadiosityData* d : {floorData, wallData})
        kit->EnqueueSetSystemParameter(d->systemCore->m_SystemId, &Enlighten::BaseSystem::SetAlbedoData,
                                       Enlighten::SystemAlbedoData{0, d->GetAlbedoBuffer(), d->GetEmissiveBuffer(), 97.0f});
    kit->EnqueueUpdateLight({1, 1}, Sun(1, 1, 1), 1, 0, 0, 1);
    // Several updates are run so that the light can build up in the output before it is read.
    for (int i = 0; i < 3; ++i)
        kit->Update();
    kit->FlushCommands();
    float white[3];
    FloorTexelNearTheWall(floor, white);
    // The light is white, so red at more than twice the green must come from the surfaces: it is
    // the bounce off the wall.
    EXPECT_GT(white[0], 2.0f * white[1]);

    // The new light has an ID of its own, so the white one must be removed, or both would shine.
    kit->EnqueueRemoveLight({1, 1});
    kit->EnqueueUpdateLight({2, 2}, Sun(0, 1, 0), 1, 0, 0, 1);
    for (int i = 0; i < 3; ++i)
        kit->Update();
    kit->FlushCommands();
    float green[3];
    FloorTexelNearTheWall(floor, green);
    // Green light carries no red, so what is left is the fading remainder of the earlier solution.
    // If red was 0.4 under white light, it must now be below 0.1.
    EXPECT_LT(green[0], 0.25f * white[0]);
    EXPECT_GT(green[1], green[0]);
    kit->Release();
}

} // namespace
