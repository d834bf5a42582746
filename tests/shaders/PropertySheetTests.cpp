// Property sheets and texture environments.
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/objects/PlaceholderClasses.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/PropertySheet.h"
#include "tests/shaders/ShaderTestSupport.h"

#include "core/memory/MemoryManager.h"

#include <cstring>
#include <thread>

using namespace shaders_test;

namespace
{
int N(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

// A texture with a fixed size and dimension.
class SizedTexture : public Texture
{
public:
    // No image or device object stands behind this texture: the sheet needs just its size,
    // dimension, id and usage mode.
    SizedTexture(int w, int h, int dimension) : Texture(kMemTexture, kCreateObjectDefault), m_W(w), m_H(h), m_D(dimension) {}
    int GetDimension() const override { return m_D; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_W; }
    int GetDataHeight() const override { return m_H; }
    void UnloadFromGfxDevice() override {}
    void UploadToGfxDevice() override {}
    // A fixed id that the tests look for in a texture environment to see whether this texture was
    // bound.
    TextureID GetTextureID() const override { return 77; }
    ClassID GetClassID() const override { return kClassTexture; }
    void SetUsage(int mode) { m_UsageMode = mode; }

private:
    int m_W, m_H, m_D;
};
} // namespace

TEST(PropertySheets, EntriesAreGroupedByKindAtStableOffsets)
{
    EnsureShaderWorld();
    ShaderPropertySheet sheet;
    const float v[4] = {1, 2, 3, 4};
    sheet.SetFloat(N("_SheetA"), 1.0f);
    sheet.SetVector(N("_SheetB"), v);
    sheet.SetFloat(N("_SheetC"), 3.0f);
    // The names are ordered by kind, not by time of setting: both floats come first although the
    // vector was set between them.
    EXPECT_EQ(sheet.GetNames(), (std::vector<int32_t>{N("_SheetA"), N("_SheetC"), N("_SheetB")}));
    // Where each kind begins: floats at 0, vectors at 2, and the remaining kinds at 3 because they
    // are empty.
    const int expectedBounds[] = {0, 2, 3, 3, 3, 3};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(sheet.GetKindBegin(k), expectedBounds[k]);
    // Offsets run parallel to the names but follow the order of setting. _SheetA takes bytes 0 to
    // 3, _SheetB takes 4 to 19, and _SheetC lands at 20. Adding a float thus shifts entries
    // without moving stored values.
    EXPECT_EQ(sheet.GetOffsets(), (std::vector<int32_t>{0, 20, 4}));
    EXPECT_EQ(*sheet.FindFloat(N("_SheetC")), 3.0f);
    EXPECT_EQ(sheet.FindVector(N("_SheetB"))[3], 4.0f);
    EXPECT_EQ(sheet.FindFloat(N("_SheetB")), nullptr) << "kinds are separate";
}

TEST(PropertySheets, TexturesKeepTheirDerivedVectors)
{
    EnsureShaderWorld();
    ShaderPropertySheet sheet;
    const int tex = N("_MainTex");
    SizedTexture texture(256, 128, 2);
    sheet.SetTexture(tex, &texture);
    const int st = N("_MainTex_ST"), texel = N("_MainTex_TexelSize"), hdr = N("_MainTex_HDR");
    // Nobody set these three vectors: assigning the texture created them, and the flag tells them
    // apart from vectors set directly.
    for (int name : {st, texel, hdr})
    {
        const int entry = sheet.IndexOfName(name, ShaderPropertySheet::kVector);
        ASSERT_GE(entry, 0);
        EXPECT_EQ(sheet.GetEntryFlags(entry), ShaderPropertySheet::kFlagTextureDerived);
    }
    const float* size = sheet.FindVector(texel);
    // The texel size holds 1/256 and 1/128, followed by the width and height themselves.
    EXPECT_FLOAT_EQ(size[0], 0.00390625f);
    EXPECT_FLOAT_EQ(size[1], 0.0078125f);
    EXPECT_EQ(size[2], 256.0f);
    EXPECT_EQ(size[3], 128.0f);
    EXPECT_EQ(sheet.FindTexture(tex)->texEnv->boundTextureID, 77u);
    // Scale and offset share the _ST vector: scale fills the first two components, offset the last
    // two, and setting one leaves the other alone.
    sheet.SetTextureScale(tex, 2.0f, 3.0f);
    sheet.SetTextureOffset(tex, 0.5f, 0.25f);
    const float* scaleOffset = sheet.FindVector(st);
    EXPECT_EQ(std::vector<float>(scaleOffset, scaleOffset + 4), (std::vector<float>{2, 3, 0.5f, 0.25f}));
    // Clearing the texture does not remove the derived entries; the texel size goes back to a
    // default of 1.
    sheet.SetTexture(tex, nullptr);
    EXPECT_EQ(sheet.FindVector(texel)[0], 1.0f);
}

TEST(PropertySheets, DecodeValuesAndScaleSnapping)
{
    float out[4];
    Prismel::GetTextureDecodeValues(2, true, out);
    // In linear space the factor 5 is raised to the power 2.2, which gives 34.493244, and the
    // exponent itself goes into the second component.
    EXPECT_FLOAT_EQ(out[0], 34.493244f);
    EXPECT_FLOAT_EQ(out[1], 2.2f);
    Prismel::GetTextureDecodeValues(4, false, out);
    EXPECT_EQ(out[2], -1.0f);
    Prismel::TexEnv env;
    // Both values lie within a millionth of 1 and snap to exactly 1, while the 1.01 below is far
    // enough away to be kept.
    env.SetScale(1.0000005f, 0.9999995f);
    EXPECT_EQ(env.scale[0], 1.0f);
    EXPECT_EQ(env.scale[1], 1.0f);
    env.SetScale(1.01f, 1.0f);
    EXPECT_EQ(env.scale[0], 1.01f);
}

// _HDR follows the texture's own usage mode; its colour-space flag counts in
// linear rendering only.
TEST(PropertySheets, TheDecodeVectorFollowsTheTexturesUsageMode)
{
    EnsureShaderWorld();
    struct Row
    {
        int usageMode;
        int storedColorSpace;
        bool linear;
        float x, y, z;
    };
    // The third to fifth rows belong together: the texture's colour-space flag changes nothing
    // while linear is false, and turns 5, 1 into 34.493244, 2.2 once it is true.
    const Row rows[] = {
        {0, 0, false, 1, 0.01f, 0}, {1, 0, false, 2, 0.01f, 0},      {2, 0, false, 5, 1, 0},
        {2, 1, false, 5, 1, 0},     {2, 1, true, 34.493244f, 2.2f, 0}, {4, 0, false, 2, 0.01f, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << row.usageMode << " linear " << row.linear);
        struct Space
        {
            static bool Linear(int32_t& space)
            {
                space = kLinearColorSpace;
                return true;
            }
            static bool Capable() { return true; }
        };
        if (row.linear)
        {
            // Static because the service is given a pointer to it, which has to stay valid for as
            // long as it is registered.
            static const PlayerSettingsColorSpaceSource kSettingsColorSpace{&Space::Linear};
            Service<const PlayerSettingsColorSpaceSource>::Set(&kSettingsColorSpace);
            static const GraphicsColorSpaceCapabilitySource kLinearCapable{&Space::Capable};
            Service<const GraphicsColorSpaceCapabilitySource>::Set(&kLinearCapable);
        }
        // Created and assigned after the services are in place, so the colour space is already
        // settled when the sheet derives its vectors.
        SizedTexture texture(4, 4, 2);
        texture.SetUsage(row.usageMode);
        texture.SetStoredColorSpaceNoApply(row.storedColorSpace);
        ShaderPropertySheet sheet;
        sheet.SetTexture(N("_MainTex"), &texture);
        const float* hdr = sheet.FindVector(N("_MainTex_HDR"));
        EXPECT_FLOAT_EQ(hdr[0], row.x);
        EXPECT_FLOAT_EQ(hdr[1], row.y);
        EXPECT_FLOAT_EQ(hdr[2], row.z);
        sheet.SetTexture(N("_MainTex"), nullptr);
        EXPECT_FLOAT_EQ(sheet.FindVector(N("_MainTex_HDR"))[0], 1.0f) << "no texture: mode 0";
        // The services are global. Left registered, they would make the next row, and later tests,
        // run in linear space.
        Service<const PlayerSettingsColorSpaceSource>::Set(nullptr);
        Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);
    }
}

TEST(PropertySheets, ACopyOwnsItsTextureEnvironments)
{
    EnsureShaderWorld();
    // Sheets are reference counted and end through Release, so these two are allocated with a
    // memory label instead of living on the stack.
    auto* source = velto::NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
    // The test never deletes the environment: the sheet it is added to takes it over.
    source->AddTextureProperty(N("_CopyTex"), new Prismel::TexEnv("white", 2));
    auto* copy = velto::NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader, *source);
    SizedTexture texture(4, 4, 2);
    copy->SetTexture(N("_CopyTex"), &texture);
    // The source still shows no texture after the copy was given one, which proves that the two do
    // not share an environment.
    EXPECT_EQ(source->FindTexture(N("_CopyTex"))->texEnv->textureID, 0u);
    EXPECT_EQ(copy->FindTexture(N("_CopyTex"))->texEnv->textureID, 77u);
    // An environment points back to the sheet that holds it, and a copied one has to name the
    // copy, not the source.
    EXPECT_EQ(copy->FindTexture(N("_CopyTex"))->texEnv->owner, copy);
    source->Release();
    copy->Release();
}

TEST(PropertySheets, AWrongDimensionIsBoundAndReported)
{
    EnsureShaderWorld();
    ShaderPropertySheet sheet;
    sheet.AddTextureProperty(N("_FlatTex"), new Prismel::TexEnv("white", 2));
    // Dimension 4 is a cubemap, while the property was declared with dimension 2.
    SizedTexture cube(8, 8, 4);
    velto::test::ScopedLogCapture log;
    sheet.SetTexture(N("_FlatTex"), &cube);
    // One assignment logs the message in two forms, with and without the property name, and each
    // is expected once.
    EXPECT_EQ(log.Count("Error assigning cubemap texture to 2D texture property: Dimensions must match"), 1u);
    EXPECT_EQ(log.Count("Error assigning cubemap texture to 2D texture property '_FlatTex': Dimensions must match"), 1u);
    // The mismatch is reported but not refused: the cubemap is bound all the same.
    EXPECT_EQ(sheet.FindTexture(N("_FlatTex"))->texEnv->boundTextureID, 77u);
}

// Sheets handed to another thread are released from both sides.
TEST(PropertySheets, ReferencesReleasedOnTwoThreads)
{
    EnsureShaderWorld();
    // Which thread lets go last depends on timing, so many rounds are run to meet both orders.
    for (int round = 0; round < 200; ++round)
    {
        auto* sheet = velto::NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
        sheet->SetFloat(N("_Shared"), 1.0f);
        // Placed in memory from the labelled allocator with 16-byte alignment, since Release, not
        // a delete in this test, disposes of the program.
        auto* program = new (VELTO_MALLOC_ALIGNED(kMemShader, sizeof(Prismel::Program), 16)) Prismel::Program(1, 1);
        // With this second reference each thread has one to give up, and whichever release comes
        // last destroys the object.
        sheet->AddRef();
        program->AddRef();
        std::thread other([&] {
            sheet->Release();
            program->Release();
        });
        // Released before the join so that both threads can be inside Release at the same moment.
        sheet->Release();
        program->Release();
        other.join();
    }
}
