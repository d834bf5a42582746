// Texture2D, Cubemap and Texture3D: initialisation, uploads on the recording
// device, copy-on-write, sampler settings, limits and the stored forms.
#include "Runtime/objects/serialize/SerializeTraits.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture3D.h"
#include "Runtime/textures/TextureUpload.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/textures/TextureTestSupport.h"

#include <cstring>

using namespace textures_test;
using velto::test::ScopedLogCapture;

namespace
{
// Builds textures in memory, runs them against the fixture's recording device, and checks the
// uploads it noted, the captured log text and the objects' own state. Most tests create an object,
// initialise it, call Upload or Apply, then look at the newest entry in device.uploads or at the
// call counts, so the order of calls inside a test matters. The stored forms are covered twice: by
// round trips of real objects, and by StoredTexture and StoredVolume, which write layouts with
// chosen counts for the real classes to read. Objects are freed by hand with DestroySingleObject,
// and later tests share the process-wide limits and the object table.
Texture2D* NewTexture(int w, int h, int format = kTexFormatRGBA32, uint32_t flags = 0)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a pointer. A failed init is therefore reported, but the texture is still handed
    // back.
    EXPECT_TRUE(t->InitTexture(w, h, format, flags));
    return t;
}
} // namespace

class Texture2DTest : public TexturesTest
{
};

TEST_F(Texture2DTest, InitRefusesSizesAboveTheLimitAndInvalidFormats)
{
    // One object goes through the whole table, so each init also has to cope with whatever the
    // previous one left behind.
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    struct Case
    {
        int w, h, format;
        bool ok;
        const char* message;
    };
    // The limit is inclusive: 16384 passes and 16385 is refused with the same message as a
    // negative side. Rows with a null message are expected to succeed, and their log is not looked
    // at.
    const Case cases[] = {
        {16384, 1, kTexFormatAlpha8, true, nullptr},
        {16385, 1, kTexFormatAlpha8, false, "Texture has out of range width / height"},
        {-1, 4, kTexFormatAlpha8, false, "Texture has out of range width / height"},
        {4, 4, 23, false, "TextureFormat is invalid!"},
        {4, 4, 0, false, "TextureFormat is invalid!"},
        {4, 4, kTexFormatDXT5, true, nullptr},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        EXPECT_EQ(t->InitTexture(c.w, c.h, c.format, 0), c.ok) << c.w << " " << c.format;
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        }
    }
    // The last table row left DXT5 data, so the texture is set up again as RGBA32 before its fresh
    // pixels are inspected. The loop runs over the allocated size, so any bytes beyond the image
    // must carry the 0xCD fill too.
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, 0));
    for (size_t i = 0; i < t->GetPixelData()->GetAllocatedSize(); ++i)
        ASSERT_EQ(t->GetPixelData()->GetData()[i], 0xCD);
    DestroySingleObject(t);
}

TEST_F(Texture2DTest, UploadSendsTheRecordAndRegistersTheID)
{
    Texture2D* t = NewTexture(8, 4, kTexFormatRGBA32, kTextureCreateMipMaps);
    // 8 x 4 halves to 4 x 2, 2 x 1 and 1 x 1, which makes four levels.
    EXPECT_EQ(t->CountMipmaps(), 4);
    t->Apply(true, false);
    ASSERT_EQ(device.uploads.size(), 1u);
    // Taken by value: later uploads can make the vector reallocate, and the ID in this copy is
    // still needed after the texture is destroyed.
    const Upload u = device.uploads[0];
    EXPECT_EQ(u.texture, t->GetTextureID());
    EXPECT_EQ(u.width, 8);
    EXPECT_EQ(u.mipCount, 4);
    EXPECT_EQ(u.flags, 3u | 16u) << "create, readable";
    // The full chain at four bytes per texel is 128 + 32 + 8 + 4 = 172 bytes.
    EXPECT_EQ(u.bytes.size(), size_t(CalculateMipMapsSize(8, 4, kTexFormatRGBA32)));
    EXPECT_EQ(Texture::FindTextureByID(t->GetTextureID()), t);
    t->Upload();
    // The first upload carried 3 and this one carries 1: bit 2 marks creation and is gone once the
    // device has the texture. The 16 stays for as long as the texture is readable.
    EXPECT_EQ(device.uploads.back().flags, 1u | 16u) << "update once uploaded";

    // Making it non-readable uploads and drops the CPU pixels; a plain unload
    // then keeps the GPU copy.
    t->Apply(false, true);
    EXPECT_EQ(t->GetPixelData(), nullptr);
    // Clears the record so that the count below covers the unload alone.
    device.ClearCalls();
    t->UnloadFromGfxDevice();
    EXPECT_EQ(device.Count("DeleteTexture"), 0u);
    DestroySingleObject(t);
    EXPECT_EQ(Texture::FindTextureByID(u.texture), nullptr);
}

TEST_F(Texture2DTest, SizesTheDeviceCannotUseGetScaledAndPaddedCopies)
{
    // With support level 1 the mip chain decides: 100 x 60 keeps its size without mips, but with
    // them it goes up to the next powers of two, 128 x 64.
    GetTextureCaps().npotSupport = 1;
    Texture2D* plain = NewTexture(100, 60);
    EXPECT_EQ(plain->GetGLWidth(), 100) << "restricted support suffices without mips";
    EXPECT_EQ(plain->GetWrapMode(), 1);
    DestroySingleObject(plain);

    Texture2D* mipped = NewTexture(100, 60, kTexFormatRGBA32, kTextureCreateMipMaps);
    EXPECT_EQ(mipped->GetGLWidth(), 128);
    EXPECT_EQ(mipped->GetGLHeight(), 64);
    mipped->Upload();
    // One Upload call sends two textures, the scaled copy first and the padded one second. The
    // plain texture above was never uploaded, so these two are the whole list.
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].texture, mipped->GetSecondTextureID() == device.uploads[1].texture
                                             ? device.uploads[0].texture
                                             : 0u);
    EXPECT_EQ(device.uploads[0].width, 128);
    EXPECT_EQ(device.uploads[1].texture, mipped->GetSecondTextureID());
    EXPECT_EQ(mipped->GetTextureID(), mipped->GetSecondTextureID()) << "materials bind the padded copy";
    DestroySingleObject(mipped);

    // At level 2 any side length is usable, and only the 4 x 4 blocks of the compressed formats
    // still force a change: 10 rounds up to 12.
    GetTextureCaps().npotSupport = 2;
    Texture2D* dxt = NewTexture(10, 10, kTexFormatDXT1);
    EXPECT_EQ(dxt->GetGLWidth(), 12);
    // Sides that are not multiples of the block get padded copies: for ETC
    // the stored level is shorter than its block grid and nothing is read
    // past it.
    for (int format : {kTexFormatDXT1, kTexFormatETC_RGB4})
    {
        Texture2D* odd = NewTexture(10, 10, format, kTextureCreateMipMaps);
        odd->Upload();
        EXPECT_EQ(device.uploads.back().width, 12) << format;
        DestroySingleObject(odd);
    }
    DestroySingleObject(dxt);
}

TEST_F(Texture2DTest, WritesGoToAPrivateCopyWhileAnUploadHoldsTheRecord)
{
    Texture2D* t = NewTexture(2, 2);
    SharedTextureData* inFlight = t->GetPixelData();
    // The extra reference plays the part of an upload still in progress. A record with more than
    // one holder must not be written in place.
    inFlight->AddRef();
    const uint8_t before = inFlight->GetData()[0];
    // The new pixel is all zeros while fresh data is 0xCD, so a write that reached the shared
    // record would show in its first byte.
    t->SetPixel(0, 0, 0, ColorRGBA(0, 0, 0, 0));
    EXPECT_NE(t->GetPixelData(), inFlight);
    EXPECT_EQ(inFlight->GetData()[0], before) << "the upload keeps the old bytes";
    EXPECT_EQ(t->GetPixelData()->GetData()[0], 0);
    // Gives back the reference taken by hand. The texture has moved on to its own copy, so
    // destroying it would not free this record.
    inFlight->Release();
    DestroySingleObject(t);
}

TEST_F(Texture2DTest, SamplerSettingsAndGlobalAnisotropy)
{
    Texture2D* t = NewTexture(4, 4);
    // Drops whatever creating the texture sent, so the counts below belong to the two
    // SetFilterMode calls.
    device.ClearCalls();
    t->SetFilterMode(t->GetFilterMode());
    EXPECT_EQ(device.Count("SetTextureParams"), 0u) << "an unchanged value does not reach the device";
    t->SetFilterMode(0);
    EXPECT_EQ(device.Count("SetTextureParams"), 1u);

    {
        ScopedLogCapture log;
        // Both ends are out of range on purpose. The call reports each and then clamps, so 0 and
        // 40 end up as 1 and 16.
        Texture::SetGlobalAnisoLimits(0, 40);
        EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
        EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
        int lo, hi;
        Texture::GetGlobalAnisoLimits(lo, hi);
        EXPECT_EQ(lo, 1) << "clamped after the report";
        EXPECT_EQ(hi, 16);
    }
    Texture::SetAnisoFilteringMode(2, true);
    int lo, hi;
    Texture::GetGlobalAnisoLimits(lo, hi);
    EXPECT_EQ(lo, 9);
    // The limits are static and outlive the texture, so mode 2 with its minimum of 9 is not left
    // in force for the tests that follow.
    Texture::SetAnisoFilteringMode(1, true);

    // Values are clamped to the nearest end of the range: 5 becomes 2 and -3 becomes 0.
    GLTextureSettings s;
    s.m_FilterMode = 5;
    s.m_WrapMode = -3;
    s.CheckConsistency();
    EXPECT_EQ(s.m_FilterMode, 2);
    EXPECT_EQ(s.m_WrapMode, 0);
    DestroySingleObject(t);
}

TEST_F(Texture2DTest, MasterLimitAndMaximumSizeDropLevels)
{
    // 64 x 16 has seven levels down to 1 x 1, and the buffer is sized for the whole chain.
    std::vector<uint8_t> data(CalculateMipMapsSize(64, 16, kTexFormatRGBA32, 7));
    // The last argument asks for three levels to be dropped, but the smaller side may not go below
    // 8. 16 >> 1 is 8 and is allowed, 16 >> 2 is 4 and is not, so one level goes and six of the
    // seven remain.
    UploadTexture2DWithMipLimit(1, data.data(), data.size(), 64, 16, 7, kTexFormatRGBA32, 3, 0, 0, 3);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 32) << "one level dropped: 16 >> 2 would be below 8";
    EXPECT_EQ(device.uploads[0].mipCount, 6);

    GetTextureCaps().maxTextureSize = 2048;
    // A single level of 4096 x 4096 has no smaller level to fall back on when the device takes at
    // most 2048. The upload still happens, with a 1 x 1 placeholder, so the texture ID stays
    // usable.
    std::vector<uint8_t> big(size_t(4096) * 4096 * 4);
    UploadTexture2DWithMipLimit(2, big.data(), big.size(), 4096, 4096, 1, kTexFormatRGBA32, 3, 0, 0, 0);
    EXPECT_EQ(device.uploads[1].width, 1) << "the placeholder texel";
    EXPECT_EQ(device.uploads[1].format, kTexFormatARGB32);
    EXPECT_EQ(device.uploads[1].bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
}

TEST_F(Texture2DTest, StoredFormRoundTripsAndSwapsPackedTexels)
{
    for (const bool trees : {false, true})
        for (const bool big : {false, true})
        {
            // 4 x 2 texels of two bytes give the 16 bytes written and compared below.
            Texture2D* a = NewTexture(4, 2, kTexFormatRGB565);
            uint8_t* p = a->GetPixelData()->GetData();
            // Each byte holds its own index, so a moved or swapped byte shows. After a big-endian
            // round trip the first texel, stored as 0, 1, comes back as 1, 0; the index i ^ 1 in
            // the check expresses exactly that exchange within a pair.
            for (int i = 0; i < 16; ++i)
                p[i] = uint8_t(i);
            a->SetFilterMode(2);
            Texture2D* b = CreateTexture2DObject(kMemTexture);
            ASSERT_TRUE(player_test::RoundTrip(*a, *b, big, trees));
            ASSERT_NE(b->GetPixelData(), nullptr);
            EXPECT_EQ(b->GetDataWidth(), 4);
            EXPECT_EQ(b->GetTextureFormat(), kTexFormatRGB565);
            EXPECT_EQ(b->GetFilterMode(), 2);
            // The pixel bytes are stored as they are; a byte-swapped read swaps
            // the 16-bit texels of the packed formats.
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(b->GetPixelData()->GetData()[i], p[big ? i ^ 1 : i]) << "trees " << trees << " big " << big;
            DestroySingleObject(a);
            DestroySingleObject(b);
        }
}

namespace
{
// Texture2D's stored fields with the image data and counts of the test's choice.
struct StoredTexture
{
    // The defaults agree with each other: 4 x 4 texels of four bytes in one level are 64 bytes. A
    // test changes one or two fields, and the reader then has that contradiction alone to judge.
    int width = 4, height = 4, completeImageSize = 64, format = kTexFormatRGBA32, mipCount = 1;
    int imageCount = 1;
    // Number of pixel bytes really written. It is separate from completeImageSize so that a file
    // can claim one size and carry another.
    uint32_t bytes = 64;
    bool oldMipFlag = false;
    // Selects the layout: 2 stores a level count, while 1 stores the older yes/no mip flag in the
    // same place.
    int version = 2;
    // The sequence of calls is the file layout, so fields must keep their order, names and flags.
    // It is a template so that the same description serves whatever transfer type it is given.
    // Fields no test varies are locals with fixed values.
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        SharedString name;
        t.Transfer(name, "m_Name", 1);
        t.Transfer(width, "m_Width", 16);
        t.Transfer(height, "m_Height", 16);
        t.Transfer(completeImageSize, "m_CompleteImageSize", 16);
        t.Transfer(format, "m_TextureFormat", 1);
        // Exactly one of the two fields is written. Writing both would shift everything after it
        // for a reader that goes by the version.
        if (version < 2)
            t.Transfer(oldMipFlag, "m_MipMap");
        else
            t.Transfer(mipCount, "m_MipCount", 16);
        bool readable = true, allowed = true;
        t.Transfer(readable, "m_IsReadable");
        t.Transfer(allowed, "m_ReadAllowed", 16);
        // The bools take one byte each, two in version 2 and three in version 1. Padding here puts
        // the following int back on its boundary in both layouts.
        t.Align();
        t.Transfer(imageCount, "m_ImageCount", 16);
        int dimension = 2;
        t.Transfer(dimension, "m_TextureDimension", 1);
        GLTextureSettings settings;
        t.Transfer(settings, "m_TextureSettings");
        int usage = 0, space = 0;
        t.Transfer(usage, "m_LightmapFormat");
        t.Transfer(space, "m_ColorSpace");
        // 0x5A differs from the 0xCD of fresh pixel memory, so finding it in the texture proves
        // the bytes came from the file. The vector is sized from the same count that is written,
        // so even an odd count reads inside it.
        std::vector<uint8_t> data(bytes, 0x5A);
        t.TransferTypelessData(bytes, "image data", 1);
        t.TransferTypelessDataBytes(bytes, data.data());
    }
};
} // namespace

TEST_F(Texture2DTest, StoredCountsThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* what;
        StoredTexture stored;
        bool hasData;
    };
    // Each variant departs from a consistent record. A 4 x 4 texture needs 64 bytes and has at
    // most three levels, so 16 bytes, nine levels or ten bytes of data are refused. 200 bytes are
    // accepted because the surplus can be ignored. A width of 20000 is over the 16384 limit.
    StoredTexture ok;
    StoredTexture tooSmall;
    tooSmall.completeImageSize = 16;
    tooSmall.bytes = 16;
    StoredTexture tooManyMips;
    tooManyMips.mipCount = 9;
    StoredTexture longer;
    longer.bytes = 200;
    StoredTexture shorter;
    shorter.bytes = 10;
    StoredTexture huge;
    huge.width = 20000;
    StoredTexture old;
    old.version = 1;
    old.oldMipFlag = true;
    // The version 1 flag means the full chain: 4 x 4, 2 x 2 and 1 x 1 take 64 + 16 + 4 = 84 bytes.
    old.completeImageSize = 84;
    old.bytes = 84;
    const Case cases[] = {{"ok", ok, true},           {"chain too small", tooSmall, false},
                          {"mips", tooManyMips, false}, {"longer data", longer, true},
                          {"shorter data", shorter, false}, {"huge", huge, false},
                          {"old mip flag", old, true}};
    for (const Case& c : cases)
    {
        // Transfer is not const and hands out references to the fields, so it works on a copy of
        // the const table entry.
        StoredTexture stored = c.stored;
        Texture2D* t = CreateTexture2DObject(kMemTexture);
        ScopedLogCapture log;
        player_test::ReadFromFile(player_test::FileWithLayout(kClassTexture2D, stored), *t);
        EXPECT_EQ(t->GetPixelData() != nullptr, c.hasData) << c.what;
        if (t->GetPixelData() != nullptr)
        {
            EXPECT_EQ(t->GetPixelData()->GetData()[0], 0x5A) << c.what;
            t->Upload();
            // An upload must not send more than the record holds, which matters most for the rows
            // whose stored counts disagree.
            EXPECT_LE(device.uploads.back().bytes.size(), t->GetPixelData()->GetDataSize()) << c.what;
        }
        if (c.stored.version == 1)
        {
            EXPECT_EQ(t->CountMipmaps(), 3) << "m_MipMap true on 4 x 4 gives the full chain";
        }
        DestroySingleObject(t);
    }
}

TEST_F(Texture2DTest, ScriptCreationDeletesWhatFailed)
{
    std::vector<Object*> before;
    // Other textures may be alive, so the test compares counts before and after instead of
    // expecting none.
    FindAllObjectsDerivedFrom(kClassTexture2D, before, false);
    EXPECT_EQ(CreateTexture2DForScript(-5, 4, kTexFormatRGBA32, false, false, 0), nullptr);
    std::vector<Object*> after;
    FindAllObjectsDerivedFrom(kClassTexture2D, after, false);
    EXPECT_EQ(after.size(), before.size());
    Texture2D* t = CreateTexture2DForScript(4, 4, kTexFormatRGBA32, true, false, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetStoredColorSpace(), 1);
    DestroySingleObject(t);
}

class Texture3DTest : public TexturesTest
{
};

TEST_F(Texture3DTest, InitChecksSizeFormatAndTotal)
{
    Texture3D* t = CreateTexture3DObject(kMemTexture);
    struct Case
    {
        int w, h, d, format;
        bool mips;
        const char* message;
    };
    // Each refused row meets a different check. 2048 cubed passes the side and power-of-two
    // checks, yet it is 2^33 texels, or 2^35 bytes at four each; a 32-bit product would wrap to 0
    // and look small. The successful row must stay last, because the checks after the loop read
    // the volume it leaves.
    const Case cases[] = {
        {4096, 1, 1, 5, false, "Texture3D has out of range width / height / depth"},
        {48, 16, 16, 5, false, "Texture3D has non-power of two size"},
        {16, 16, 16, 10, false, "Invalid texture format for Texture3D"},
        {2048, 2048, 2048, 5, false, "Texture3D is too large"},
        {64, 64, 64, 5, true, nullptr},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        EXPECT_EQ(t->InitTexture(c.w, c.h, c.d, c.format, c.mips), c.message == nullptr) << c.w;
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        }
    }
    EXPECT_EQ(t->CountMipmaps(), 7);
    // Seven levels from 64 cubed down to 1, at four bytes per texel: 1048576 + 131072 + 16384 +
    // 2048 + 256 + 32 + 4.
    EXPECT_EQ(t->GetDataSize(), 1198372u);
    EXPECT_EQ(t->GetData()[0], 0xCD);
    {
        ScopedLogCapture log;
        // Set up again without mips, so level 0 is the only one and the request for level 3 has to
        // be refused.
        ASSERT_TRUE(t->InitTexture(4, 4, 4, 5, false));
        ColorRGBA c(1, 1, 1, 1);
        EXPECT_FALSE(t->SetPixels(1, &c, 3));
        EXPECT_TRUE(log.Contains("Invalid mip level"));
    }
    // 64 colours are exactly the 4 x 4 x 4 texels of level 0.
    std::vector<ColorRGBA> colors(64, ColorRGBA(1, 0, 0, 1));
    EXPECT_TRUE(t->SetPixels(64, colors.data(), 0));
    t->Apply(false);
    EXPECT_EQ(device.Count("UploadTexture3D"), 1u);
    DestroySingleObject(t);
}

TEST_F(Texture3DTest, ScriptCreationDeletesTheHalfMadeObject)
{
    std::vector<Object*> before;
    FindAllObjectsDerivedFrom(kClassTexture3D, before, false);
    ScopedLogCapture log;
    // A side of 3 is not a power of two, so init fails after the object already exists. The
    // creator must then delete it, since the caller gets null and could not.
    EXPECT_EQ(CreateTexture3DForScript(3, 4, 4, 5, false), nullptr);
    std::vector<Object*> after;
    FindAllObjectsDerivedFrom(kClassTexture3D, after, false);
    EXPECT_EQ(after.size(), before.size()) << "nothing left behind";
}

namespace
{
struct StoredVolume
{
    int width = 8, height = 8, depth = 2, format = 5, mipCount = 1;
    bool mipFlag = true;
    // Has no initial value; set it before the volume is transferred, because the data vector is
    // sized from it.
    uint32_t bytes;
    int version = 1;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        SharedString name;
        t.Transfer(name, "m_Name", 1);
        t.Transfer(width, "m_Width", 16);
        t.Transfer(height, "m_Height", 16);
        t.Transfer(depth, "m_Depth", 16);
        t.Transfer(format, "m_Format");
        // Version 1 is the default here, with the flag set, so an untouched volume describes a
        // full mip chain.
        if (version < 2)
            t.Transfer(mipFlag, "m_MipMap");
        else
            t.Transfer(mipCount, "m_MipCount", 16);
        t.Align();
        // The same number is stored as the size field and used as the length of the data, so these
        // two always agree. What a test can falsify is the count against the dimensions.
        t.Transfer(bytes, "m_DataSize", 16);
        GLTextureSettings settings;
        t.Transfer(settings, "m_TextureSettings");
        std::vector<uint8_t> data(bytes, 1);
        t.TransferTypelessData(bytes, "image data", 1);
        t.TransferTypelessDataBytes(bytes, data.data());
    }
};
} // namespace

TEST_F(Texture3DTest, StoredFormsOldAndCurrent)
{
    Texture3D* a = CreateTexture3DObject(kMemTexture);
    // 4 x 4 x 2 goes to 2 x 2 x 1 and then 1 x 1 x 1, three levels; a side that has reached 1
    // stays there.
    ASSERT_TRUE(a->InitTexture(4, 4, 2, 5, true));
    Texture3D* b = CreateTexture3DObject(kMemTexture);
    ASSERT_TRUE(player_test::RoundTrip(*a, *b));
    EXPECT_EQ(b->GetDataSize(), a->GetDataSize());
    EXPECT_EQ(b->CountMipmaps(), 3);
    DestroySingleObject(a);

    StoredVolume old;
    // The levels of 8 x 8 x 2 hold 128, 16, 4 and 1 texels, so the four take 596 bytes.
    old.bytes = 4 * (128 + 16 + 4 + 1);
    // Reads into the object that already holds the round-tripped volume, so the old contents must
    // be replaced.
    player_test::ReadFromFile(player_test::FileWithLayout(kClassTexture3D, old), *b);
    EXPECT_EQ(b->CountMipmaps(), 4);
    EXPECT_EQ(b->GetDataSize(), old.bytes);

    StoredVolume lying;
    lying.version = 2;
    lying.mipCount = 1;
    // One level of 8 x 8 x 2 needs 512 bytes and the file offers 16. The object still holds the
    // previous volume, so the null check also shows that refused data does not leave the old
    // pixels in place.
    lying.bytes = 16;
    ScopedLogCapture log;
    player_test::ReadFromFile(player_test::FileWithLayout(kClassTexture3D, lying), *b);
    EXPECT_EQ(b->GetData(), nullptr) << "a byte count that does not match the size is refused";
    DestroySingleObject(b);
}

class CubemapTest : public TexturesTest
{
};

TEST_F(CubemapTest, FacesMustBeSquarePowersOfTwo)
{
    Cubemap* c = CreateCubemapObject(kMemTexture);
    struct Case
    {
        int w, h;
        const char* message;
    };
    // The 1 x 1 case is valid and comes last, leaving an initialised cubemap for the image count
    // check.
    for (const Case& k : {Case{64, 32, "Cubemap faces must be square"}, Case{48, 48, "Texture has non-power of two size"},
                          Case{1, 1, nullptr}})
    {
        ScopedLogCapture log;
        EXPECT_EQ(c->InitTexture(k.w, k.h, kTexFormatRGBA32, 0, 1), k.message == nullptr);
        if (k.message)
        {
            EXPECT_TRUE(log.Contains(k.message));
        }
    }
    EXPECT_EQ(c->GetImageCount(), 6);
    DestroySingleObject(c);
}

TEST_F(CubemapTest, UploadModesAndNonReadableFaces)
{
    Cubemap* c = CreateCubemapObject(kMemTexture);
    ASSERT_TRUE(c->InitTexture(4, 4, kTexFormatRGBA32, 0));
    c->Upload();
    {
        // Every argument after the texture: six faces of 64 bytes, width 4,
        // RGBA32, one level, create mode (3), linear colour space.
        const std::string args = device.LastArgs("UploadTextureCube");
        // The text before the first comma is the texture ID, which depends on what was created
        // earlier, so the comparison starts after it.
        const size_t afterID = args.find(", ");
        ASSERT_NE(afterID, std::string::npos) << args;
        EXPECT_EQ(args.substr(afterID), ", 384, 64, 4, 4, 1, 3, 0");
    }
    EXPECT_NE(device.LastArgs("UploadTextureCube").find("64, 4, 4, 1, 3"), std::string::npos)
        << device.LastArgs("UploadTextureCube");
    c->Upload();
    EXPECT_NE(device.LastArgs("UploadTextureCube").find("4, 1, 1"), std::string::npos) << "update mode";
    // True asks for creation again, so the mode goes back from 1 to 3 although the device already
    // has the texture.
    c->UploadTexture(true);
    EXPECT_NE(device.LastArgs("UploadTextureCube").find("4, 1, 3"), std::string::npos) << "forced create";
    EXPECT_EQ(c->GetWrapMode(), 1);

    c->SetIsReadable(false);
    // The faces are dropped by this upload, after they have been sent.
    c->Upload();
    EXPECT_EQ(c->GetPixelData(), nullptr);
    ScopedLogCapture log;
    // The count is taken first, so the test can show that an upload without pixels is logged and
    // stops before the device.
    const size_t uploads = device.Count("UploadTextureCube");
    c->Upload();
    EXPECT_TRUE(log.Contains("GetGLWidth() != GetGLHeight() || GetImageCount() != 6"));
    EXPECT_EQ(device.Count("UploadTextureCube"), uploads);
    DestroySingleObject(c);

    Cubemap* dxt = CreateCubemapObject(kMemTexture);
    ASSERT_TRUE(dxt->InitTexture(4, 4, kTexFormatDXT5, kTextureCreateMipMaps));
    ScopedLogCapture log2;
    dxt->RebuildMipMap();
    EXPECT_TRUE(log2.Contains("Rebuilding mipmaps of compressed textures is not supported"));
    DestroySingleObject(dxt);
}

TEST_F(CubemapTest, SourceTexturesRoundTrip)
{
    Cubemap* a = CreateCubemapObject(kMemTexture);
    ASSERT_TRUE(a->InitTexture(2, 2, kTexFormatRGBA32, 0));
    Texture2D* source = NewTexture(2, 2);
    // Three entries for the same texture: the list has its own length, not tied to the six faces,
    // and duplicates must survive.
    a->GetSourceTextures().assign(3, PPtr<Texture2D>(source));
    Cubemap* b = CreateCubemapObject(kMemTexture);
    ASSERT_TRUE(player_test::RoundTrip(*a, *b, false, true));
    EXPECT_EQ(b->GetSourceTextures().size(), 3u);
    EXPECT_EQ(b->GetImageCount(), 6);
    DestroySingleObject(a);
    DestroySingleObject(b);
    DestroySingleObject(source);
}

namespace
{
// Writes the object in the four combinations of byte order and type trees and passes each result
// to the callback under a name ending such as "_big_plain". The bytes live for one iteration, so
// the callback has to use them before it returns.
template <class Save> void SaveCurrentForms(Object& object, Save save)
{
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = big;
            options.typeTrees = trees;
            SerializedFileWriter writer(options);
            writer.AddObject(&object, 1);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes));
            save(std::string(object.GetClassName()) + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain"),
                 bytes);
        }
}
} // namespace

// Writes the seed corpus of fuzz/texture_transfer: every class in its current
// form and the older layouts. Run on demand: --gtest_also_run_disabled_tests.
TEST_F(Texture2DTest, DISABLED_WriteTransferFuzzSeeds)
{
    const std::string folder = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/texture_transfer/";
    // Opening with "wb" replaces a seed of the same name, so the test can be run again, but it
    // does not create the folder. A failed ASSERT here leaves just the lambda, and the test goes
    // on to the next seed.
    auto save = [&](const std::string& name, const dynamic_array<uint8_t>& bytes) {
        FILE* f = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    Texture2D* t = NewTexture(8, 4, kTexFormatRGBA32, kTextureCreateMipMaps);
    SaveCurrentForms(*t, save);
    Texture2D* dxt = NewTexture(8, 8, kTexFormatDXT5, kTextureCreateMipMaps);
    dxt->SetName("dxt");
    {
        SerializedFileWriter writer;
        writer.AddObject(dxt, 1);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes));
        save("Texture2D_dxt5_trees", bytes);
    }
    DestroySingleObject(dxt);
    Cubemap* c = CreateCubemapObject(kMemTexture);
    c->InitTexture(2, 2, kTexFormatRGB24, 0);
    SaveCurrentForms(*c, save);
    Texture3D* v = CreateTexture3DObject(kMemTexture);
    v->InitTexture(4, 2, 2, 5, true);
    SaveCurrentForms(*v, save);
    RenderTexture* r = static_cast<RenderTexture*>(Object::Produce(kClassRenderTexture, 0, kMemTexture,
                                                                   kCreateObjectDefault));
    SaveCurrentForms(*r, save);
    StoredTexture old;
    old.version = 1;
    old.oldMipFlag = true;
    old.completeImageSize = 84;
    old.bytes = 84;
    save("Texture2D_v1_mipmap", player_test::FileWithLayout(kClassTexture2D, old));
    StoredTexture lying;
    // Claims 8 bytes for an image that needs 64 while 64 still follow, which gives the fuzzer a
    // start on the refusal path.
    lying.completeImageSize = 8;
    save("Texture2D_short_chain", player_test::FileWithLayout(kClassTexture2D, lying));
    StoredVolume oldVolume;
    oldVolume.bytes = 4 * (128 + 16 + 4 + 1);
    save("Texture3D_v1_mipmap", player_test::FileWithLayout(kClassTexture3D, oldVolume));
    DestroySingleObject(t);
    DestroySingleObject(c);
    DestroySingleObject(v);
    DestroySingleObject(r);
}

TEST_F(Texture2DTest, MasterLimitChangesAndDeviceReloadsUploadEveryTextureAgain)
{
    Texture2D* t = NewTexture(64, 64, kTexFormatRGBA32, kTextureCreateMipMaps);
    t->Upload();
    // Other live textures (the built-ins) upload too; only this one counts.
    auto last = [&]() -> const Upload* {
        const Upload* found = nullptr;
        for (const Upload& u : device.uploads)
            if (u.texture == t->GetTextureID())
                found = &u;
        return found;
    };
    // Emptied first, so that any match must come from the limit change and not from the Upload
    // above.
    device.uploads.clear();
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_NE(last(), nullptr);
    EXPECT_EQ(last()->width, 32) << "one top level dropped";
    // Restores the static limit for later tests. The list is not cleared here, so had this call
    // uploaded nothing, the check would find the earlier width of 32 and fail.
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_EQ(last()->width, 64);
    device.uploads.clear();
    ReloadGfxResources(kGfxReloadTextures);
    ASSERT_NE(last(), nullptr) << "the texture subsystem installed its reloader";
    // Both low bits must be set: a plain repeat upload carries 1, which would update a texture the
    // reloaded device no longer has.
    EXPECT_EQ(last()->flags & 3u, 3u) << "re-created";
    DestroySingleObject(t);
}
