// ProceduralTexture: placeholder, baked and generated uploads, the kept CPU
// copy of readable materials, GetPixels32's refusals and its stored form.
#include "Runtime/gfx/GfxTextureSettings.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "tests/textures/TextureTestSupport.h"
#include "tools/databuild/SubstanceContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
using textures_test::TexturesTest;

// Fixture for the tests below. Each test gets a freshly built sample material with its diffuse and
// normal textures, so it may change flags, owners and pixels freely. The base's recording device
// lets a test check what was uploaded or deleted.
class ProceduralTextures : public TexturesTest
{
protected:
    void SetUp() override
    {
        // The base comes up before the sample is built, and TearDown mirrors this by destroying
        // the sample's objects before the base goes down.
        TexturesTest::SetUp();
        sample = databuild::BuildSampleProceduralMaterial(databuild::BuildSampleSubstancePackage(2), nullptr,
                                                          LoadNothing);
    }
    void TearDown() override
    {
        // These four objects belong to the fixture. A clone or a read-back texture made inside a
        // test is not in this list, so that test has to destroy it itself.
        for (Object* o : std::initializer_list<Object*>{sample.material, sample.diffuse, sample.normal, sample.archive})
            DestroySingleObject(o);
        TexturesTest::TearDown();
    }
    // A result of w x h RGBA pixels (every level) filled with value.
    static SubstanceTextureResult Result(int w, int h, int mips, uint8_t value)
    {
        // The buffer comes from SubstanceSystem::OnMalloc and stays with the caller: an upload
        // does not take it over, so each test hands r.pixels to SubstanceSystem::OnFree
        // afterwards.
        SubstanceTextureResult r;
        // A mip count of 0 stands for the full chain. The buffer is sized for all its levels, yet
        // r.mipCount below still says 0, so the upload has to work out the count. For 4 x 4 that
        // is 3 levels: 64 + 16 + 4 = 84 bytes.
        const int levels = mips == 0 ? CalculateMipMapCount(w, h) : mips;
        const size_t size = CalculateImageChainSize(w, h, kTexFormatRGBA32, levels);
        r.pixels = SubstanceSystem::OnMalloc(size, 16);
        std::memset(r.pixels, value, size);
        r.width = uint16_t(w);
        r.height = uint16_t(h);
        r.mipCount = uint8_t(mips);
        return r;
    }
    // A new texture read from what t writes (the caller destroys it).
    static ProceduralTexture* WrittenAndReadBack(ProceduralTexture& t)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer w(0, &sink);
        t.TransferBinaryWrite(w);
        // Writing has to be completed before the reader is set up, because the reader takes
        // data.size() as the end of what it may read.
        w.CompleteWriting();
        ProceduralTexture* read = NewObject<ProceduralTexture>();
        MemoryCacheReader source(data);
        BinaryReadTransfer r(0, kMemBaseObject);
        r.GetReader().Init(&source, 0, data.size());
        // Only the transfer runs here, no PostLoad step. A test that needs values derived from the
        // stored ones, such as the texture format, calls PostLoadOnLoadingThread on the result
        // itself.
        read->TransferBinaryRead(r);
        return read;
    }
    databuild::SampleProceduralMaterial sample;
};

TEST_F(ProceduralTextures, GeneratedOutputsReplaceThePlaceholder)
{
    // The diffuse has no baked pixels, so PostLoad has nothing of its own to send and falls back
    // to the placeholder.
    ProceduralTexture& t = *sample.diffuse;
    t.PostLoad(kPostLoadFromFile);
    ASSERT_FALSE(device.uploads.empty());
    EXPECT_EQ(device.uploads.back().width, 1);
    EXPECT_EQ(device.uploads.back().format, kTexFormatARGB32);
    EXPECT_EQ(device.uploads.back().bytes, (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(device.uploads.back().flags, 1u);
    EXPECT_EQ(t.GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder);
    EXPECT_FALSE(t.HoldsPixels());

    // Counts the deletions recorded so far. The tests compare differences between two counts, so
    // deletions from earlier steps don't matter.
    const auto deletes = [this]
    {
        const std::vector<std::string> names = device.Names();
        return std::count(names.begin(), names.end(), "DeleteTexture");
    };
    const auto deletesBefore = deletes();
    // The mip count passed in is 0. 256 halves down to 1 in 8 steps, which gives 9 levels, and the
    // upload stores that 9 in the caller's result.
    SubstanceTextureResult r = Result(256, 256, 0, 7);
    t.UploadGeneratedOutput(r);
    EXPECT_EQ(deletes(), deletesBefore + 1) << "the placeholder's texture goes first";
    EXPECT_EQ(r.mipCount, 9) << "the full chain is written back";
    EXPECT_EQ(device.uploads.back().mipCount, 9);
    EXPECT_EQ(device.uploads.back().flags, 2u) << "a new size";
    EXPECT_EQ(t.GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    SubstanceSystem::OnFree(r.pixels);
    // A non-square output: the texel size is one over each side.
    SubstanceTextureResult wide = Result(64, 16, 1, 3);
    t.UploadGeneratedOutput(wide);
    EXPECT_EQ(t.GetTexelSizeX(), 1.0f / 64.0f);
    EXPECT_EQ(t.GetTexelSizeY(), 1.0f / 16.0f);
    SubstanceSystem::OnFree(wide.pixels);
    // This upload brings the texture back to 256 x 256 with 9 levels after the 64 x 16 one. The
    // identical result that follows is the one that can be updated in place.
    SubstanceTextureResult again = Result(256, 256, 9, 9);
    t.UploadGeneratedOutput(again);
    SubstanceSystem::OnFree(again.pixels);
    again = Result(256, 256, 9, 9);
    // Taken after the size has been restored, so the deletion caused by that change is not counted
    // against the in-place update.
    const auto deletesInPlace = deletes();
    t.UploadGeneratedOutput(again);
    EXPECT_EQ(device.uploads.back().flags, 0u) << "same size, mips and format: updated in place";
    EXPECT_EQ(deletes(), deletesInPlace);
    SubstanceSystem::OnFree(again.pixels);
    // Width, height and format stay the same and only the level count drops from 9 to 1, which
    // shows that the level count takes part in the choice between updating and recreating.
    again = Result(256, 256, 1, 9);
    t.UploadGeneratedOutput(again);
    EXPECT_EQ(device.uploads.back().flags, 2u) << "another mip count alone makes a new texture";
    EXPECT_EQ(deletes(), deletesInPlace + 1);
    SubstanceSystem::OnFree(again.pixels);
    EXPECT_TRUE(t.GetBakedData().empty()) << "the owner is not readable";
}

// The device receives the whole upload: the placeholder is one opaque red
// texel of a 2D texture (4 bytes, format 5, one level, upload flags 1,
// colour space 0); baked pixels go up as a 2D texture with upload flags 2.
TEST_F(ProceduralTextures, EachUploadHandsTheDeviceAWhole2DRecord)
{
    ProceduralTexture& t = *sample.diffuse;
    // A recorded call starts with the texture's ID, then lists dimension, byte count, size,
    // format, level count, upload flags and colour space. The ID is read when args is called, so
    // it has to be called after the upload.
    const auto args = [&](const char* rest)
    { return std::to_string(t.GetTextureID()) + ", " + rest; };
    t.UploadPlaceholder();
    EXPECT_EQ(device.LastArgs("UploadTexture2D"), args("2, 4, 1 x 1, 5, 1, 1, 0")) << "placeholder";
    EXPECT_EQ(device.uploads.back().bytes, (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
    // Two levels of 16 x 8 RGBA pixels take 16 x 8 x 4 = 512 bytes plus 8 x 4 x 4 = 128 bytes, 640
    // in all. The expected record below must show the whole chain, not level 0 alone.
    t.SetBakedData(std::vector<uint8_t>(CalculateImageChainSize(16, 8, kTexFormatRGBA32, 2), 3),
                   TextureParameters{16, 8, 2, kTexFormatRGBA32});
    t.UploadBakedData();
    EXPECT_EQ(device.LastArgs("UploadTexture2D"),
              args(("2, " + std::to_string(CalculateImageChainSize(16, 8, kTexFormatRGBA32, 2)) + ", 16 x 8, " +
                    std::to_string(kTexFormatRGBA32) + ", 2, 2, 0")
                       .c_str()))
        << "baked";
}

// Keeps the sampler settings of each texture as they were last set.
class SettingsDevice : public textures_test::TextureDevice
{
public:
    void SetTextureParams(TextureID texture, const GfxTextureSettings& s) override
    {
        // The base still handles the call, so this device records everything the fixture's own
        // device does and adds the settings on top.
        TextureDevice::SetTextureParams(texture, s);
        settings[texture] = s;
    }
    // Keyed by texture ID. A later call for the same texture overwrites the entry, so a lookup
    // gives the settings of the latest upload.
    std::map<TextureID, GfxTextureSettings> settings;
};

TEST_F(ProceduralTextures, EachUploadSetsMipMapsFromItsOwnLevelCount)
{
    SettingsDevice settingsDevice;
    // From here on uploads go to this local device and not to the fixture's. The fixture's device
    // has to be set again before the test returns, because settingsDevice dies with this scope.
    SetGfxDevice(&settingsDevice);
    ProceduralTexture& t = *sample.diffuse;
    const auto mipMapped = [&]
    {
        auto it = settingsDevice.settings.find(t.GetTextureID());
        // A failed EXPECT only reports and execution goes on, so the return below checks the
        // iterator again before reading through it.
        EXPECT_NE(it, settingsDevice.settings.end());
        return it != settingsDevice.settings.end() && it->second.hasMipMap;
    };
    t.UploadPlaceholder();
    EXPECT_FALSE(mipMapped()) << "placeholder";
    EXPECT_EQ(settingsDevice.settings[t.GetTextureID()].colorSpace, 0) << "placeholder";
    // One level means no mip maps. Three levels are the full chain of a 4 x 4 texture: 4, 2 and 1.
    for (int mips : {1, 3})
    {
        t.SetBakedData(std::vector<uint8_t>(CalculateImageChainSize(4, 4, kTexFormatRGBA32, mips), 1),
                       TextureParameters{4, 4, mips, kTexFormatRGBA32});
        t.UploadBakedData();
        EXPECT_EQ(mipMapped(), mips != 1) << "baked, " << mips << " levels";
        EXPECT_EQ(t.HasMipMap(), mips != 1) << "baked, " << mips << " levels";
    }
    // The 0 in the middle matters: it means the full chain, 4 levels for 8 x 8, so the texture
    // must count as mip mapped. Testing the raw count for being above 1 would get this case wrong.
    // Placing it after a single-level upload also shows that the setting changes back.
    for (int mips : {1, 0, 2})
    {
        SubstanceTextureResult r = Result(8, 8, mips, 5);
        t.UploadGeneratedOutput(r);
        EXPECT_EQ(mipMapped(), mips != 1) << "generated, mip count " << mips;
        EXPECT_EQ(t.HasMipMap(), mips != 1) << "generated, mip count " << mips;
        SubstanceSystem::OnFree(r.pixels);
    }
    // Puts the fixture's device back before settingsDevice is destroyed, so that TearDown does not
    // work with a dead device.
    SetGfxDevice(&device);
}

TEST_F(ProceduralTextures, ReadableOwnerKeepsLevelZeroForGetPixels32)
{
    // Keeping a CPU copy takes both steps: the flag sits on the material, and the texture finds it
    // through its owner.
    sample.material->SetFlags(kPMFlagReadable);
    sample.diffuse->SetOwner(sample.material);
    // The result holds 84 bytes over three levels, but only the 4 x 4 x 4 = 64 bytes of level 0
    // are kept.
    SubstanceTextureResult r = Result(4, 4, 0, 0x42);
    sample.diffuse->UploadGeneratedOutput(r);
    SubstanceSystem::OnFree(r.pixels);
    EXPECT_EQ(sample.diffuse->GetBakedData().size(), 64u);
    std::vector<uint8_t> rgba(64);
    velto::test::ScopedLogCapture log;
    ASSERT_TRUE(sample.diffuse->GetPixels32(rgba.data()));
    EXPECT_EQ(rgba, std::vector<uint8_t>(64, 0x42));
    // A smaller destination gets a scaled copy and nothing past its end.
    Image small(2, 2, kTexFormatRGBA32);
    std::memset(small.GetImageData() + 16, 0xEE, 16); // the padding
    // The kept level is 4 x 4 and the destination 2 x 2, so the pixels have to be scaled. Since
    // all of them are 0x42, scaling cannot change the value, and the check does not depend on the
    // filter used.
    ASSERT_TRUE(sample.diffuse->ExtractImage(&small, 0));
    EXPECT_EQ(small.GetImageData()[0], 0x42);
    EXPECT_EQ(small.GetImageData()[16], 0xEE);
    EXPECT_TRUE(log.Messages().empty());
}

// GetPixels32 writes level 0, width x height x 4 bytes, and nothing after
// it, though the kept bytes run on into the next level.
TEST_F(ProceduralTextures, GetPixels32WritesLevelZeroAndNothingPastIt)
{
    sample.material->SetFlags(kPMFlagReadable);
    sample.diffuse->SetOwner(sample.material);
    std::vector<uint8_t> kept(2 * 2 * 4, 0x42);
    kept.insert(kept.end(), 4, 0xAB); // the 1 x 1 level
    sample.diffuse->SetBakedData(kept, TextureParameters{2, 2, 2, kTexFormatRGBA32});
    // Twenty bytes are as many as the texture keeps. Copying all of them would leave 0xAB in the
    // last four, whereas a copy of level 0 stops after 2 x 2 x 4 = 16 and leaves 0xEE there.
    std::vector<uint8_t> rgba(20, 0xEE);
    ASSERT_TRUE(sample.diffuse->GetPixels32(rgba.data()));
    std::vector<uint8_t> expected(16, 0x42);
    expected.insert(expected.end(), 4, 0xEE);
    EXPECT_EQ(rgba, expected);
}

// With a readable owner the texture format still decides: the two 32-bit formats keep their 64
// bytes of level 0, while the two compressed ones are uploaded without leaving anything on the
// CPU.
TEST_F(ProceduralTextures, OnlyUncompressedOutputsOfAReadableOwnerKeepTheirLevelZero)
{
    sample.material->SetFlags(kPMFlagReadable);
    sample.diffuse->SetOwner(sample.material);
    const std::pair<int, bool> formats[] = {{kTexFormatRGBA32, true}, {kTexFormatARGB32, true},
                                            {kTexFormatPVRTC_RGBA4, false}, {kTexFormatDXT1, false}};
    for (const auto& [format, kept] : formats)
    {
        // Emptied before each round, so that a size of 0 means this upload kept nothing and 64
        // cannot be left over from the round before.
        sample.diffuse->GetBakedData().clear();
        // The format comes from the texture's description, not from the result, which carries no
        // format of its own here.
        sample.diffuse->GetDescription().textureFormat = format;
        SubstanceTextureResult r = Result(4, 4, 1, 0x42);
        sample.diffuse->UploadGeneratedOutput(r);
        SubstanceSystem::OnFree(r.pixels);
        EXPECT_EQ(sample.diffuse->GetBakedData().size(), kept ? 64u : 0u) << format;
    }
}

TEST_F(ProceduralTextures, GetPixels32Refusals)
{
    sample.diffuse->SetOwner(sample.material);
    std::vector<uint8_t> rgba(64);
    struct Case
    {
        int format;
        uint32_t flags;
        const char* message;
    };
    // The first two rows each break one condition and meet the other, so each message is tied to a
    // single cause. No row breaks both, so the test does not fix which message would win then.
    const Case cases[] = {
        {0, kPMFlagReadable, "Substance bricks should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {1, 0, "The isReadable property of Substance bricks should be set to true in order to use GetPixels32 on its "
               "texture outputs."},
        {1, kPMFlagReadable, nullptr}, // no pixels kept: false, silently
    };
    for (const Case& c : cases)
    {
        sample.diffuse->GetDescription().format = c.format;
        sample.material->SetFlags(c.flags);
        velto::test::ScopedLogCapture log;
        EXPECT_FALSE(sample.diffuse->GetPixels32(rgba.data()));
        // The whole log is compared, so a refusal must give exactly its one message, and the last
        // row must give none.
        EXPECT_EQ(log.Messages(), c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    // The last row leaves the texture in format 1 with a readable owner, so the missing pixels are
    // the reason for this refusal. Unlike GetPixels32, ExtractImage reports that case.
    velto::test::ScopedLogCapture log;
    Image image(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(sample.diffuse->ExtractImage(&image, 0));
    EXPECT_EQ(log.Messages().back(), "Texture data not accessible.");
}

TEST_F(ProceduralTextures, GetPixels32GivesRGBAFromKeptRGBAOrARGBPixelsOnly)
{
    sample.material->SetFlags(kPMFlagReadable);
    sample.diffuse->SetOwner(sample.material);
    sample.diffuse->GetDescription().format = 1;
    // Two pixels with distinct bytes, so any byte that lands in the wrong place shows up.
    const std::vector<uint8_t> kept = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case
    {
        int format;
        bool ok;
        std::vector<uint8_t> rgba;
    };
    // In ARGB the alpha byte comes first and has to move to the end: {1, 2, 3, 4} becomes {2, 3,
    // 4, 1}. The other two formats are refused without a message.
    const Case cases[] = {
        {kTexFormatRGBA32, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {kTexFormatARGB32, true, {2, 3, 4, 1, 6, 7, 8, 5}},
        {kTexFormatRGB24, false, {}},
        {kTexFormatDXT1, false, {}},
    };
    for (const Case& c : cases)
    {
        sample.diffuse->SetBakedData(kept, TextureParameters{2, 1, 1, c.format});
        std::vector<uint8_t> rgba(8, 0xEE);
        velto::test::ScopedLogCapture log;
        EXPECT_EQ(sample.diffuse->GetPixels32(rgba.data()), c.ok) << c.format;
        if (c.ok)
        {
            EXPECT_EQ(rgba, c.rgba) << c.format;
        }
        EXPECT_TRUE(log.Messages().empty()) << c.format;
    }
    // A stored size past the kept bytes (a damaged file) gives nothing.
    sample.diffuse->SetBakedData(kept, TextureParameters{2, 2, 1, kTexFormatRGBA32});
    // 2 x 2 pixels need 16 bytes and 8 are kept. The size has to be checked before the copy, or it
    // would read past the end of the kept bytes.
    std::vector<uint8_t> rgba(16, 0xEE);
    EXPECT_FALSE(sample.diffuse->GetPixels32(rgba.data())) << "8 bytes kept for 2 x 2";
}

// Flag 2: a GPU texture exists; flag 4: the texture must still be bound into
// its material in place of the one it replaces. No other bit is touched.
TEST_F(ProceduralTextures, FlagTwoFollowsTheGPUTextureAndFlagFourTheRebind)
{
    ProceduralTexture& t = *sample.diffuse;
    // Starting from 0 lets the checks below compare the whole field, so a stray bit fails them
    // too.
    t.GetDescription().flags = 0;
    t.UploadPlaceholder();
    EXPECT_EQ(t.GetDescription().flags, 2) << "placeholder";
    t.DeleteGPUTexture();
    EXPECT_EQ(t.GetDescription().flags, 0);
    EXPECT_EQ(t.GetDescription().uploadState, ProceduralTexture::kUploadNothing);
    t.SetBakedData(std::vector<uint8_t>(16, 0x10), TextureParameters{2, 2, 1, kTexFormatRGBA32});
    t.UploadBakedData();
    EXPECT_EQ(t.GetDescription().flags, 2) << "baked";

    // The source has flag 2 from its baked upload. The clone takes it over and gets flag 4 as
    // well, 6 in all, until its first generated output arrives.
    ProceduralTexture* clone = ProceduralTexture::Create(t, *sample.material);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDescription().flags, 2 | 4) << "the source's flags and the rebind";
    SubstanceTextureResult r = Result(2, 2, 1, 5);
    clone->UploadGeneratedOutput(r);
    SubstanceSystem::OnFree(r.pixels);
    EXPECT_EQ(clone->GetDescription().flags, 2) << "bound: only the GPU texture's flag stays";
    DestroySingleObject(clone);
}

// A clone's first generated output takes the place of the texture it was
// cloned from in every property of its material that shows that texture,
// and only there; a property with no texture bound is passed over.
TEST_F(ProceduralTextures, AClonesFirstOutputReplacesItsSourceInTheMaterialsProperties)
{
    ProceduralMaterial& m = *sample.material;
    ProceduralTexture& source = *sample.diffuse;
    const int mainTex = FastPropertyName::IndexForName("_MainTex");
    const int detail = FastPropertyName::IndexForName("_DetailAlbedoMap");
    const int bump = FastPropertyName::IndexForName("_BumpMap");
    const int empty = FastPropertyName::IndexForName("_EmissionMap");
    // Sets the texture both in the material's saved properties and in its property sheet, so the
    // two agree before the clone replaces anything.
    auto bind = [&](int name, Texture* texture)
    {
        m.GetSavedProperties().m_TexEnvs[name].m_Texture = PPtr<Texture>(texture);
        m.GetWritableProperties().SetTexture(name, texture);
    };
    bind(mainTex, &source);
    bind(detail, &source);
    bind(bump, sample.normal);
    // This property exists in the sheet but holds no texture. The replacement walks over the
    // properties and must pass this one without reading through a null texture.
    m.GetWritableProperties().SetTexture(empty, nullptr);

    ProceduralTexture* clone = ProceduralTexture::Create(source, m);
    ASSERT_NE(clone, nullptr);
    // Creating the clone does not touch the material. It goes on showing the source until the
    // clone has pixels of its own.
    EXPECT_EQ(m.GetTexture(mainTex), &source) << "nothing changes before an output arrives";
    SubstanceTextureResult r = Result(2, 2, 1, 5);
    clone->UploadGeneratedOutput(r);
    SubstanceSystem::OnFree(r.pixels);
    EXPECT_EQ(m.GetTexture(mainTex), clone);
    EXPECT_EQ(m.GetTexture(detail), clone) << "every property showing the source";
    EXPECT_EQ(m.GetTexture(bump), sample.normal) << "another texture stays bound";
    EXPECT_EQ(m.GetTexture(empty), nullptr);

    // Bound once: a later output leaves a property set back to the source.
    bind(mainTex, &source);
    r = Result(2, 2, 1, 6);
    clone->UploadGeneratedOutput(r);
    SubstanceSystem::OnFree(r.pixels);
    EXPECT_EQ(m.GetTexture(mainTex), &source);
    // Drops the saved texture entries before the clone that some of them may refer to is
    // destroyed.
    m.GetSavedProperties().m_TexEnvs.clear();
    DestroySingleObject(clone);
}

TEST_F(ProceduralTextures, TheLoadingThreadsPostLoadTakesTheFormatAndUsageMode)
{
    ProceduralTexture& t = *sample.normal;
    // Pairs of the stored setting and the texture format it selects. Settings 1 and 3 share format
    // 4, which is kTexFormatRGBA32, and setting 0 gives 33, which is kTexFormatPVRTC_RGBA4.
    const std::pair<int, int> formats[] = {{0, 33}, {1, 4}, {2, 32}, {3, 4}};
    for (const auto& [setting, format] : formats)
    {
        t.GetDescription().format = setting;
        t.PostLoadOnLoadingThread();
        EXPECT_EQ(t.GetDescription().textureFormat, format) << setting;
    }
    // Pairs of the stored usage mode and the one in force afterwards. Mode 3 turns into 4 and the
    // others stay. The result has to appear both on the texture and in its description.
    const std::pair<int, int> modes[] = {{0, 0}, {2, 2}, {3, 4}, {4, 4}};
    for (const auto& [stored, kept] : modes)
    {
        t.SetUsageMode(stored);
        t.PostLoadOnLoadingThread();
        EXPECT_EQ(t.GetUsageMode(), kept) << stored;
        EXPECT_EQ(t.GetDescription().usageMode, kept) << stored;
    }
}

TEST_F(ProceduralTextures, ExtractImageWritesTheKeptPixelsAtTheDestinationsOwnRows)
{
    sample.material->SetFlags(kPMFlagReadable);
    sample.diffuse->SetOwner(sample.material);
    sample.diffuse->GetDescription().format = 1;
    const std::vector<uint8_t> kept = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    sample.diffuse->SetBakedData(kept, TextureParameters{2, 2, 1, kTexFormatRGBA32});
    EXPECT_FALSE(sample.diffuse->ExtractImage(nullptr, 0)) << "no destination";
    // Padding of 0, 4 and 12 bytes gives rows 8, 12 and 20 bytes apart. With 4, the second row's
    // bytes 9 to 16 belong at offset 12. Copying the pixels as one block would put them at offset
    // 8, into the padding.
    for (int pad : {0, 4, 12})
    {
        const int rowBytes = 8 + pad;
        std::vector<uint8_t> buffer(size_t(rowBytes) * 2, 0xEE);
        // The reference points into buffer and does not own it, so what ExtractImage writes can be
        // read from buffer directly.
        ImageReference destination(2, 2, rowBytes, kTexFormatRGBA32, buffer.data());
        ASSERT_TRUE(sample.diffuse->ExtractImage(&destination, 0)) << pad;
        for (int y = 0; y < 2; ++y)
        {
            const uint8_t* row = buffer.data() + y * rowBytes;
            EXPECT_EQ(std::vector<uint8_t>(row, row + 8), std::vector<uint8_t>(kept.begin() + y * 8, kept.begin() + y * 8 + 8))
                << "row " << y << ", " << pad << " bytes of padding";
            EXPECT_EQ(std::vector<uint8_t>(row + 8, row + rowBytes), std::vector<uint8_t>(size_t(pad), 0xEE))
                << "the padding stays as it was";
        }
    }
}

TEST_F(ProceduralTextures, ExtractImageOfAStoredSizePastTheStoredPixelsAllocatesNothing)
{
    sample.material->SetFlags(kPMFlagReadable);
    sample.diffuse->SetOwner(sample.material);
    sample.diffuse->GetDescription().format = 1;
    // A damaged file: a size of 4e12 bytes over 16 bytes of pixels.
    sample.diffuse->SetBakedData(std::vector<uint8_t>(16, 0x10),
                                 TextureParameters{1000000, 1000000, 1, kTexFormatRGBA32});
    velto::test::ScopedLogCapture log;
    // The destination's size differs from the stored one, which calls for a scaled copy. The
    // refusal has to come before any memory is requested for that copy, since a failed allocation
    // would add a second message.
    Image small(3, 2, kTexFormatRGBA32);
    EXPECT_FALSE(sample.diffuse->ExtractImage(&small, 0));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture data not accessible."})
        << "only the refusal, no failed allocation";
}

TEST_F(ProceduralTextures, BakedPixelsUploadAtPostLoadAndLeaveTheCPU)
{
    ProceduralTexture& t = *sample.normal;
    t.SetBakedData(std::vector<uint8_t>(4 * 4 * 4, 0x10), TextureParameters{4, 4, 1, kTexFormatRGBA32});
    // A readable owner makes no difference here. Unlike a generated output, baked pixels leave the
    // CPU once they are uploaded, so GetPixels32 below has nothing to give and says so without a
    // message.
    sample.material->SetFlags(kPMFlagReadable);
    t.SetOwner(sample.material);
    t.PostLoad(kPostLoadFromFile);
    EXPECT_EQ(t.GetDescription().uploadState, ProceduralTexture::kUploadBaked);
    EXPECT_EQ(device.uploads.back().width, 4);
    EXPECT_TRUE(t.GetBakedData().empty());
    // HoldsPixels does not depend on the CPU copy, which is empty by now. It is true after a baked
    // upload and false while the placeholder is shown.
    EXPECT_TRUE(t.HoldsPixels());
    std::vector<uint8_t> rgba(64);
    velto::test::ScopedLogCapture log;
    EXPECT_FALSE(t.GetPixels32(rgba.data()));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(ProceduralTextures, ADeviceUploadSendsTheBakedPixelsAndNothingWithoutThem)
{
    ProceduralTexture& t = *sample.normal;
    t.SetBakedData(std::vector<uint8_t>(4 * 2 * 4, 0x10), TextureParameters{4, 2, 1, kTexFormatRGBA32});
    const size_t before = device.uploads.size();
    t.UploadToGfxDevice();
    // Stops the test if nothing was sent, because the checks below would otherwise read an older
    // upload or an empty list.
    ASSERT_EQ(device.uploads.size(), before + 1);
    EXPECT_EQ(device.uploads.back().width, 4);
    EXPECT_EQ(device.uploads.back().height, 2);
    EXPECT_EQ(device.uploads.back().flags, 2u);
    EXPECT_EQ(t.GetTexelSizeX(), 1.0f / 4.0f) << "one over each baked side";
    EXPECT_EQ(t.GetTexelSizeY(), 1.0f / 2.0f);
    // The diffuse has no baked parameters: nothing to send.
    sample.diffuse->UploadToGfxDevice();
    EXPECT_EQ(device.uploads.size(), before + 1);
}

// A result without pixels or with a side of 0 has nothing to upload: the
// texture keeps what it shows.
TEST_F(ProceduralTextures, AResultWithoutPixelsOrSizeLeavesTheTextureAsItWas)
{
    ProceduralTexture& t = *sample.diffuse;
    t.UploadPlaceholder();
    const size_t uploads = device.uploads.size();
    SubstanceTextureResult kept = Result(4, 4, 1, 3);
    const std::pair<const char*, std::function<void(SubstanceTextureResult&)>> cases[] = {
        {"no pixels", [](SubstanceTextureResult& r) { r.pixels = nullptr; }},
        {"width 0", [](SubstanceTextureResult& r) { r.width = 0; }},
        {"height 0", [](SubstanceTextureResult& r) { r.height = 0; }},
    };
    for (const auto& [what, damage] : cases)
    {
        // A shallow copy that shares the pixel buffer. Setting the copy's pointer to null leaves
        // kept.pixels intact for the last upload and for OnFree.
        SubstanceTextureResult r = kept;
        damage(r);
        t.UploadGeneratedOutput(r);
        EXPECT_EQ(device.uploads.size(), uploads) << what;
        EXPECT_EQ(t.GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder) << what;
        EXPECT_FALSE(t.HoldsPixels()) << what;
    }
    // The same result without damage goes through, so the refusals above came from the damaged
    // field and not from the texture's state.
    t.UploadGeneratedOutput(kept);
    EXPECT_EQ(device.uploads.size(), uploads + 1) << "the whole result uploads";
    SubstanceSystem::OnFree(kept.pixels);
}

TEST_F(ProceduralTextures, BakedParametersPastTheStoredBytesShowThePlaceholder)
{
    ProceduralTexture& t = *sample.normal;
    // 64 x 64 pixels need 64 x 64 x 4 = 16384 bytes and only 16 are stored. Uploading by the
    // parameters would read far past them, so they have to be checked against the stored size
    // first.
    t.SetBakedData(std::vector<uint8_t>(16, 0x10), TextureParameters{64, 64, 1, kTexFormatRGBA32});
    t.PostLoad(kPostLoadFromFile);
    EXPECT_EQ(t.GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder);
    EXPECT_EQ(device.uploads.back().width, 1);
    EXPECT_FALSE(t.HoldsPixels());
}

// Stored sides up to 16384, at least one level and no more than the sides
// have, in a format there is: anything else shows the placeholder.
TEST_F(ProceduralTextures, BakedParametersOutsideTheirBoundsShowThePlaceholder)
{
    struct Case
    {
        TextureParameters stored;
        bool baked;
    };
    // Most rows come in pairs on either side of a limit. A 4 x 4 texture has the levels 4, 2 and
    // 1, so 3 levels pass and 4 do not.
    const Case cases[] = {
        {{16384, 1, 1, kTexFormatRGBA32}, true},  {{16385, 1, 1, kTexFormatRGBA32}, false},
        {{1, 16384, 1, kTexFormatRGBA32}, true},  {{1, 16385, 1, kTexFormatRGBA32}, false},
        {{4, 4, 3, kTexFormatRGBA32}, true},      {{4, 4, 4, kTexFormatRGBA32}, false},
        {{4, 4, 0, kTexFormatRGBA32}, false},     {{4, 0, 1, kTexFormatRGBA32}, false},
        {{-4, 4, 1, kTexFormatRGBA32}, false},    {{4, 4, 1, 9999}, false},
    };
    for (const Case& c : cases)
    {
        ProceduralTexture& t = *sample.normal;
        const TextureParameters& p = c.stored;
        // Sides and levels are raised to at least 1 to give this calculation valid input, and the
        // bytes are counted as RGBA whatever the row's format. A refusal can then come only from
        // the parameters, not from too few bytes.
        const uint32_t fits = CalculateImageChainSize(std::max(p.width, 1), std::max(p.height, 1), kTexFormatRGBA32,
                                                      std::max(p.mipLevels, 1)); // enough bytes for every case
        t.SetBakedData(std::vector<uint8_t>(fits, 0x10), p);
        // Called directly and not through PostLoad, which shows that UploadBakedData itself turns
        // to the placeholder when it refuses the parameters.
        t.UploadBakedData();
        EXPECT_EQ(t.GetDescription().uploadState,
                  c.baked ? ProceduralTexture::kUploadBaked : ProceduralTexture::kUploadPlaceholder)
            << p.width << " x " << p.height << ", " << p.mipLevels << " levels, format " << p.textureFormat;
    }
}

TEST_F(ProceduralTextures, AWrittenTextureReadsBackWithItsOutputsDescription)
{
    ProceduralTexture& t = *sample.diffuse;
    // The two flags have opposite values in each round, so a transfer that swapped them or read
    // one into both would fail.
    for (const auto& [grey, inverted] : {std::pair<uint8_t, uint8_t>{0, 1}, {1, 0}})
    {
        SCOPED_TRACE(testing::Message() << "grey " << int(grey) << ", inverted " << int(inverted));
        SubstanceOutputDescriptor& d = t.GetDescription();
        d.type = 3;
        d.alphaSource = 2;
        // The halves of this 64-bit value are 5 and 6. Losing the upper half or swapping the two
        // would therefore change it.
        d.alphaSourceUID = 0x0000000500000006ull;
        d.alphaSourceIsGrayscale = grey;
        d.alphaSourceIsInverted = inverted;
        d.mipmaps = 4;
        d.format = 1;
        t.SetBakedData(std::vector<uint8_t>(16, 9), TextureParameters{2, 2, 1, kTexFormatRGBA32});
        ProceduralTexture* read = WrittenAndReadBack(t);
        const SubstanceOutputDescriptor& e = read->GetDescription();
        EXPECT_EQ(e.type, 3);
        EXPECT_EQ(e.alphaSource, 2);
        EXPECT_EQ(e.alphaSourceUID, 0x0000000500000006ull);
        EXPECT_EQ(e.alphaSourceIsGrayscale, grey);
        EXPECT_EQ(e.alphaSourceIsInverted, inverted);
        EXPECT_EQ(e.mipmaps, 4);
        EXPECT_EQ(e.format, 1);
        EXPECT_EQ(read->GetBakedData(), std::vector<uint8_t>(16, 9));
        EXPECT_EQ(read->GetBakedParameters().width, 2);
        DestroySingleObject(read);
    }
}

// "Nothing" is 0 x 0 with no levels in format 62: a new texture's uploaded
// and baked parameters, and the uploaded ones after a reset.
TEST_F(ProceduralTextures, NothingUploadedOrBakedIsZeroSizeInFormat62)
{
    const auto nothing = [](const TextureParameters& p)
    { return p.width == 0 && p.height == 0 && p.mipLevels == 0 && p.textureFormat == 62; };
    ProceduralTexture* fresh = NewObject<ProceduralTexture>();
    EXPECT_TRUE(nothing(fresh->GetUploadedParameters()));
    EXPECT_TRUE(nothing(fresh->GetBakedParameters()));
    // Written and read back without any upload, to show that the empty parameters survive storage
    // as they are and do not turn into format 0.
    ProceduralTexture* read = WrittenAndReadBack(*fresh);
    EXPECT_TRUE(nothing(read->GetBakedParameters())) << "as stored";
    DestroySingleObject(read);
    DestroySingleObject(fresh);

    ProceduralTexture& t = *sample.diffuse;
    SubstanceTextureResult r = Result(4, 4, 1, 1);
    t.UploadGeneratedOutput(r);
    SubstanceSystem::OnFree(r.pixels);
    // Makes sure the upload filled the parameters in, so that the check after the reset cannot
    // pass on values that were empty all along.
    EXPECT_FALSE(nothing(t.GetUploadedParameters()));
    t.ResetUploadedParameters();
    EXPECT_TRUE(nothing(t.GetUploadedParameters()));
}

// The numbers other code and stored data read: upload states 1 placeholder,
// 3 baked, 4 generated, 0 nothing; class IDs 186 and 185.
TEST_F(ProceduralTextures, UploadStatesAndClassIDsHaveTheirNumbers)
{
    ProceduralTexture& t = *sample.diffuse;
    EXPECT_EQ(int(t.GetClassID()), 186);
    EXPECT_FALSE(t.ShouldSkipReferenceScan()) << "it refers to its material, unlike other textures";
    EXPECT_EQ(int(sample.material->GetClassID()), 185);
    // The steps run in order on the same texture, each starting from the state the one before
    // left. Deletion comes last, so its 0 is a change from 4 and not the initial value.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"placeholder", [&] { t.UploadPlaceholder(); }},
        {"baked",
         [&]
         {
             t.SetBakedData(std::vector<uint8_t>(16, 1), TextureParameters{2, 2, 1, kTexFormatRGBA32});
             t.UploadBakedData();
         }},
        {"generated",
         [&]
         {
             SubstanceTextureResult r = Result(2, 2, 1, 2);
             t.UploadGeneratedOutput(r);
             SubstanceSystem::OnFree(r.pixels);
         }},
        {"deleted", [&] { t.DeleteGPUTexture(); }},
    };
    // Entry i is the state expected after steps[i], so the two lists must keep the same order and
    // length.
    const int states[] = {1, 3, 4, 0};
    for (size_t i = 0; i < std::size(states); ++i)
    {
        steps[i].second();
        EXPECT_EQ(t.GetDescription().uploadState, states[i]) << steps[i].first;
    }
}

TEST_F(ProceduralTextures, StoredFormatAboveThreeReadsAsZero)
{
    ProceduralTexture& t = *sample.diffuse;
    // (stored "Format", read back, its texture format)
    const int cases[][3] = {{3, 3, kTexFormatRGBA32}, {4, 0, kTexFormatPVRTC_RGBA4}, {7, 0, kTexFormatPVRTC_RGBA4}};
    for (const auto& [stored, format, textureFormat] : cases)
    {
        t.GetDescription().format = stored;
        // The upper 32 bits hold the package's ID: 0x0000000A00000000 shifted right by 32 is 10,
        // the value PackageUid must return after reading.
        t.GetDescription().textureUID = 0x0000000A00000000ull;
        ProceduralTexture* read = WrittenAndReadBack(t);
        // The transfer alone does not derive the texture format, so this step has to run before
        // textureFormat is checked.
        read->PostLoadOnLoadingThread();
        EXPECT_EQ(read->GetDescription().format, format) << stored;
        EXPECT_EQ(read->GetDescription().textureFormat, textureFormat) << stored;
        EXPECT_EQ(read->GetDescription().PackageUid(), 10u);
        EXPECT_EQ(read->GetName(), std::string("bricks_diffuse"));
        DestroySingleObject(read);
    }
}
} // namespace
