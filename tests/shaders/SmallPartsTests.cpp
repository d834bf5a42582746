// Property blocks, compute buffers, the time and colour-space vectors, and
// the capability record with the graphics-level check.
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/shaders/BuiltinShaderValues.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/TimeManager.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <cmath>

using namespace shaders_test;

TEST(PropertyBlocks, ShapesAreKeptAndMismatchesRefused)
{
    EnsureShaderWorld();
    ShaderPropertyBlock block;
    EXPECT_EQ(block.GetHash(), ShaderPropertyBlock::EmptyHash());
    const float v[4] = {1, 2, 3, 4};
    block.SetVector(10, v);
    velto::test::ScopedLogCapture log;
    // Name 10 already holds a vector, so the float is refused with one log message and the vector
    // keeps its values.
    block.SetFloat(10, 5.0f);
    EXPECT_EQ(log.Count("The material property is different from already stored property."), 1u);
    EXPECT_EQ(block.FindVector(10)[0], 1.0f);
    // Setting one component of a name not yet stored creates all four values as zero first, which
    // gives 0, 0, 7, 0.
    block.SetComponent(11, 4, 2, 7.0f);
    EXPECT_EQ(std::vector<float>(block.FindVector(11), block.FindVector(11) + 4), (std::vector<float>{0, 0, 7, 0}));
    // The second call differs in its middle argument too, yet it replaces the entry where the
    // float above was refused.
    block.SetTexture(12, 2, 99);
    block.SetTexture(12, 3, 100);
    EXPECT_EQ(block.Find(12, 1, 1)[0], 100u);
    // Names 10, 11 and 12 make three; neither the refused float nor the repeated texture added a
    // descriptor.
    EXPECT_EQ(block.GetDescriptorCount(), 3u);

    ShaderPropertyBlock view;
    // Builds a second block straight from the first one's descriptor and value arrays. Its stored
    // hash stays 0 until ComputeHash runs, which then gives the same result as for the first
    // block.
    view.Construct(block.GetDescriptors(), block.GetDescriptorCount(), block.GetValues(), block.GetValueCount());
    EXPECT_EQ(view.GetHash(), 0u);
    EXPECT_EQ(view.FindVector(11)[2], 7.0f);
    EXPECT_EQ(view.ComputeHash(), block.ComputeHash());
}

// Render loops batch draws whose blocks have equal hashes: blocks that only
// share their value words, or differ in a keyword, must never compare equal.
TEST(PropertyBlocks, TheHashCoversNamesShapesAndKeywords)
{
    EnsureShaderWorld();
    const float v[4] = {0, 0.75f, 0, 0};
    // All four hold the same value words and differ from tint in one respect: glow in the name,
    // floats in the shape (four single values instead of one vector), keyworded in the keyword.
    ShaderPropertyBlock tint, glow, floats, keyworded;
    tint.SetVector(20, v);
    glow.SetVector(21, v);
    floats.AddValues(20, v, 1, 1, 4);
    keyworded.SetVector(20, v);
    keyworded.SetKeyword("VELTO_ETC1_EXTERNAL_ALPHA", true);
    const uint32_t hashes[4] = {tint.ComputeHash(), glow.ComputeHash(), floats.ComputeHash(), keyworded.ComputeHash()};
    // Starting j at i + 1 compares each of the six pairs once.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(hashes[i], hashes[j]) << i << " and " << j;
    // The other half of the rule: equal content must hash equally. Without this check a hash that
    // was different for every block would pass.
    ShaderPropertyBlock same;
    same.SetVector(20, v);
    EXPECT_EQ(same.ComputeHash(), hashes[0]);

    // The state has three values: 1 for on, 0 for set to off, -1 for a keyword the block doesn't
    // hold. Switching off keeps the entry, so the count below stays 1.
    EXPECT_EQ(keyworded.GetKeywordState("VELTO_ETC1_EXTERNAL_ALPHA"), 1);
    keyworded.SetKeyword("VELTO_ETC1_EXTERNAL_ALPHA", false);
    EXPECT_EQ(keyworded.GetKeywordState("VELTO_ETC1_EXTERNAL_ALPHA"), 0);
    EXPECT_EQ(keyworded.GetKeywordState("OTHER"), -1);
    EXPECT_EQ(keyworded.GetKeywords().size(), 1u);
    EXPECT_FALSE(keyworded.IsEmpty());
    keyworded.Clear();
    EXPECT_TRUE(keyworded.IsEmpty());
    // Checks the stored hash and a newly computed one, since Clear has to reset both.
    EXPECT_EQ(keyworded.GetHash(), ShaderPropertyBlock::EmptyHash());
    EXPECT_EQ(keyworded.ComputeHash(), ShaderPropertyBlock::EmptyHash());
}

namespace
{
int32_t gSpace = kLinearColorSpace;
// Stands in for the player settings: the return value says that a colour space was supplied, and
// the argument receives it.
bool Space(int32_t& s)
{
    s = gSpace;
    return true;
}
bool Capable()
{
    return true;
}
} // namespace

TEST(PropertyBlocks, ColourComponentsRoundTripInLinearSpace)
{
    // Static, so that the object outlives the test body while the service holds its address.
    static const PlayerSettingsColorSpaceSource kSettingsColorSpace{&Space};
    Service<const PlayerSettingsColorSpaceSource>::Set(&kSettingsColorSpace);
    static const GraphicsColorSpaceCapabilitySource kLinearCapable{&Capable};
    Service<const GraphicsColorSpaceCapabilitySource>::Set(&kLinearCapable);
    ShaderPropertyBlock block;
    const float set[4] = {0.25f, 0.5f, 0.75f, 0.5f};
    for (int i = 0; i < 4; ++i)
        block.SetColorComponent(20, 4, i, set[i]);
    ColorRGBA out;
    ASSERT_TRUE(block.GetColor(20, out));
    // The colour channels get a tolerance because they are converted on the way in and back on the
    // way out; alpha is not converted and must match exactly.
    EXPECT_NEAR(out.r, 0.25f, 1e-4f);
    EXPECT_NEAR(out.g, 0.5f, 1e-4f);
    EXPECT_NEAR(out.b, 0.75f, 1e-4f);
    EXPECT_EQ(out.a, 0.5f) << "alpha as given";
    EXPECT_FALSE(block.GetColor(21, out));
    // The services are global, and TimeAndColourSpaceVectors expects to start without settings.
    Service<const PlayerSettingsColorSpaceSource>::Set(nullptr);
    Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);
}

// Adds nothing to the fixture; it gives the device tests here a suite name of their own.
class DeviceTest : public ShaderTest
{
};

namespace
{
// Keeps only upload sizes and the number of count copies. It never reads the data.
class ComputeRecordingDevice : public velto::test::RecordingGfxDevice
{
public:
    void SetComputeBufferData(ComputeBufferID, const void*, size_t size) override { uploads.push_back(size); }
    void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) override { ++copies; }
    std::vector<size_t> uploads;
    int copies = 0;
};
} // namespace

TEST_F(DeviceTest, ComputeBufferUploadsWholeElements)
{
    ComputeRecordingDevice computeDevice;
    // Replaces the fixture's device for the inner block. The block ends before the device is put
    // back, so the buffers are destroyed while the device they were made on is current.
    SetGfxDevice(&computeDevice);
    {
        // Ten elements of 16 bytes hold 160 bytes. An upload of 100 is cut to six whole elements,
        // 96 bytes, and one of 1000 to the full 160. Null data or a size of zero uploads nothing.
        ComputeBuffer buffer(10, 16, 0);
        EXPECT_NE(buffer.GetBufferID(), 0u);
        std::vector<uint8_t> data(1000);
        buffer.SetData(data.data(), 100);
        buffer.SetData(data.data(), 1000);
        buffer.SetData(nullptr, 16);
        buffer.SetData(data.data(), 0);
        EXPECT_EQ(computeDevice.uploads, (std::vector<size_t>{96, 160}));
        // The two sources differ in the last argument, and only the one made with 2 has its count
        // copied. A null source is ignored as well.
        ComputeBuffer counterless(1, 4, 1);
        ComputeBuffer counted(1, 4, 2);
        ComputeBuffer::CopyCount(&counterless, &buffer, 0);
        ComputeBuffer::CopyCount(nullptr, &buffer, 0);
        EXPECT_EQ(computeDevice.copies, 0);
        ComputeBuffer::CopyCount(&counted, &buffer, 4);
        EXPECT_EQ(computeDevice.copies, 1);
        ComputeBuffer huge(UINT64_MAX / 2, 8, 0);
        // 1000 bytes are 125 whole elements of 8, far below the element count, so nothing is cut
        // off.
        huge.SetData(data.data(), 1000);
        EXPECT_EQ(computeDevice.uploads.back(), 1000u) << "no overflow in count x stride";
    }
    SetGfxDevice(device);
}

TEST_F(DeviceTest, TimeAndColourSpaceVectors)
{
    // With a time of 20, _Time.x is 20 / 20 = 1 and w is 3 x 20 = 60. The step of 0.001 is raised
    // to 0.005, which makes its inverse 200, and the smoothed step of 0.5 is lowered to 0.2.
    UpdateBuiltinTimeAndColorSpaceParams(20.0f, 0.001f, 0.5f);
    auto vec = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return device->GetBuiltinParamValues().vectors[index];
    };
    const BuiltinVector t = vec("_Time");
    EXPECT_FLOAT_EQ(t.x, 1.0f);
    EXPECT_FLOAT_EQ(t.w, 60.0f);
    EXPECT_FLOAT_EQ(vec("_PiTime").x, std::fmod(20.0f, 3.1415927f));
    const BuiltinVector dt = vec("velto_DeltaTime");
    EXPECT_FLOAT_EQ(dt.x, 0.005f);
    EXPECT_FLOAT_EQ(dt.y, 200.0f);
    EXPECT_FLOAT_EQ(dt.z, 0.2f);
    EXPECT_FLOAT_EQ(vec("velto_ColorSpaceGrey").x, 0.5f) << "no settings: not linear";
    EXPECT_FLOAT_EQ(vec("velto_LightGammaCorrectionConsts").z, 8.0f) << "no settings: not gamma";
    static const PlayerSettingsColorSpaceSource kSettingsColorSpace{&Space};
    Service<const PlayerSettingsColorSpaceSource>::Set(&kSettingsColorSpace);
    static const GraphicsColorSpaceCapabilitySource kLinearCapable{&Capable};
    Service<const GraphicsColorSpaceCapabilitySource>::Set(&kLinearCapable);
    UpdateBuiltinTimeAndColorSpaceParams(1.0f, 0.02f, 0.02f);
    EXPECT_FLOAT_EQ(vec("velto_ColorSpaceLuminance").w, 1.0f);
    Service<const PlayerSettingsColorSpaceSource>::Set(nullptr);
    Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);
}

// Without a time given, the vectors follow the time manager: its time plus
// the level-load offset, its delta time and its smoothed delta time.
TEST_F(DeviceTest, TimeVectorsFollowTheTimeManagersClocks)
{
    player_test::ManualClock clock;
    TimeManager* time = NewObject<TimeManager>();
    time->Reset();
    // The slot is global, so its manager is kept and put back before the test's own is destroyed;
    // the slot never points at a dead object.
    Object* savedManager = GetGlobalManagerPointer(kTimeManagerSlot);
    SetManagerSlot(kTimeManagerSlot, time);
    time->ResetTime(true);
    time->DidChangePauseState();
    // Five frames before the level load give the clock some time for the load offset to take away.
    for (int i = 0; i < 5; ++i)
    {
        clock.Advance(0.02);
        time->Update();
    }
    time->ResetAfterLevelLoad();
    // After the load, frames of changing length: the smoothed step trails
    // the last one.
    for (double step : {0.02, 0.02, 0.02, 0.02, 0.15})
    {
        clock.Advance(step);
        time->Update();
    }
    // These two conditions give the checks below their meaning: with no offset, or with equal
    // steps, a wrong source would yield the same numbers.
    ASSERT_LT(time->GetLevelLoadOffset(), 0.0);
    ASSERT_GT(std::fabs(time->GetSmoothDeltaTime() - time->GetDeltaTime()), 0.01f);

    // The negative time is what selects the time manager's values.
    UpdateBuiltinTimeAndColorSpaceParams(-1.0f);
    auto vec = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return device->GetBuiltinParamValues().vectors[index];
    };
    const float t = static_cast<float>(time->GetCurTime() + time->GetLevelLoadOffset());
    EXPECT_FLOAT_EQ(vec("_Time").y, t);
    EXPECT_LT(t, static_cast<float>(time->GetCurTime()) - 0.05f) << "time since the level loaded";
    const BuiltinVector dt = vec("velto_DeltaTime");
    EXPECT_FLOAT_EQ(dt.x, time->GetDeltaTime());
    EXPECT_FLOAT_EQ(dt.z, time->GetSmoothDeltaTime());
    EXPECT_FLOAT_EQ(dt.w, 1.0f / time->GetSmoothDeltaTime());

    SetManagerSlot(kTimeManagerSlot, savedManager);
    DestroySingleObject(time);
}

TEST(GraphicsCaps, DefaultsDerivedFlagsAndTheLevelCheck)
{
    GfxCaps caps;
    EXPECT_EQ(caps.shaderCapsLevel, 20);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7] && caps.supportsRenderTextureFormat[9]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.hasGrabPass);
    EXPECT_EQ(caps.randomWriteFormatTable[187], 0xFF);
    // The capabilities are filled in before FinishInitialization, which derives further flags from
    // them. With the same record, 449 leaves hasLegacyDeferred false, 450 turns it on, and a later
    // 0 doesn't turn it off.
    caps.shaderCapsLevel = 30;
    caps.hasRenderTextures = caps.hasRenderTargetStencil = caps.hasTwoSidedStencil = true;
    caps.supportsRenderTextureFormat[1] = true;
    caps.FinishInitialization(449);
    EXPECT_FALSE(caps.hasLegacyDeferred);
    caps.FinishInitialization(450);
    EXPECT_TRUE(caps.hasLegacyDeferred);
    caps.FinishInitialization(0);
    EXPECT_TRUE(caps.hasLegacyDeferred);
    EXPECT_FALSE(caps.hasDeferredShading);

    // An empty message means the level is supported. For renderer 11 the API level counts first:
    // level 2 gets the general refusal, while level 3 is then held to version 3.1. Renderer 17
    // needs 3.2, so 3.1 is refused and 3.2 passes.
    struct Case
    {
        int renderer, level, major, minor;
        const char* message;
    } cases[] = {
        {11, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Mesa) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 3, 3, 1, ""},
        {11, 2, 0, 0, "Your GPU (Mesa) or driver doesn't support OpenGL ES 3"},
        {8, 1, 2, 0, ""},
        {17, 0, 3, 1, "OpenGL 3.2 is required. Your GPU (Mesa) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 0, 3, 2, ""},
        {16, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        // A new record for each row, so that no version or level carries over.
        GfxCaps k;
        k.rendererString = "Mesa";
        k.gles.apiLevel = c.level;
        k.glMajorVersion = c.major;
        k.glMinorVersion = c.minor;
        EXPECT_EQ(CheckGraphicsLevelSupport(k, c.renderer), c.message) << c.renderer << " " << c.major << "." << c.minor;
    }
}
