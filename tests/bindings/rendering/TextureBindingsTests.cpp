// Textures through the managed API: creation, the size members and their
// overrides, pixel blocks, and the argument errors scripts see.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture3D.h"
#include "managed/engine-api/Textures.h"
#include "tests/bindings/rendering/RenderingApiTestSupport.h"

#include <climits>
#include <functional>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

// A texture class of a test assembly that overrides the size members, as the
// render texture does.
struct SizedTexture : VE::Texture
{
    // 640 is a constant that needs no native texture, so a caller holding a plain VE::Texture*
    // gets it only if the call was dispatched to this class.
    int32_t get_width() { return 640; }
    // Storing the value, where the base class raises kResizeMessage, lets the test tell the
    // override from the base by its effect.
    void set_width(int32_t value) { lastWidth = value; }
    // Static, so the test can read it without an instance of this type: it holds the object as a
    // VE::Texture*. It starts at 0, which keeps the 12 written later distinguishable from a call
    // that never arrived.
    static int32_t lastWidth;
};
int32_t SizedTexture::lastWidth = 0;
} // namespace

// The namespace and class name here have to agree with the DefineClass call below and with the
// FindClassInAnyImage lookup in the test, since the class is found by these strings.
AMBREL_MANAGED_NAME(SizedTexture, "RenderingTests", "SizedTexture")

AMBREL_REGISTER(RenderingTestsSizedTexture)
{
    using namespace ambrel;
    // Only the width pair is registered. The height members are left out on purpose of the test: a
    // call to set_height on this class has to end in the parent's version.
    DefineClass<SizedTexture>("Assembly - RenderingTests.dll", "RenderingTests", "SizedTexture")
        .Parent("VeltoEngine", "Texture")
        .Method<&SizedTexture::get_width>("get_width", kMethodPublic | kMethodVirtual)
        .Method<&SizedTexture::set_width>("set_width", kMethodPublic | kMethodVirtual);
}

namespace
{
class TextureBindings : public renderingtest::RenderingApiTest
{
protected:
    // The textures go first, while the base fixture's environment is still up; the base TearDown
    // runs last.
    void TearDown() override
    {
        made.DestroyAll();
        RenderingApiTest::TearDown();
    }
    // Runs the managed constructor, which creates the native texture, and records that native
    // object for TearDown. If Ctor raises, the push_back is never reached, so nothing half made is
    // recorded.
    VE::Texture2D* NewTexture(int32_t width, int32_t height, bool mipmap = false)
    {
        auto* texture = NewManaged<VE::Texture2D>("Texture2D");
        texture->Ctor(width, height, VE::TextureFormat::RGBA32, mipmap);
        made.push_back(NativeOf<Texture2D>(texture));
        return texture;
    }
    // Native objects to destroy in TearDown. Tests that call NewManaged themselves, as for the
    // linear and the 3D texture, must add their object by hand.
    renderingtest::MadeObjects made;
};

TEST_F(TextureBindings, ScriptMadeTexturesReportTheirSizeAndRefuseResizing)
{
    VE::Texture2D* texture = NewTexture(16, 4);
    Texture2D* native = NativeOf<Texture2D>(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(texture->get_width(), 16);
    EXPECT_EQ(texture->get_height(), 4);
    EXPECT_EQ(native->GetStoredColorSpace(), 1) << "the short constructor samples as sRGB (stored 1)";
    const VE::Vector2 texel = texture->get_texelSize();
    EXPECT_FLOAT_EQ(texel.x, 1.0f / 16);
    EXPECT_FLOAT_EQ(texel.y, 1.0f / 4);

    // Each lambda has its own type, so both are wrapped in std::function to share one initializer
    // list.
    for (auto resize : {std::function<void()>([&] { texture->set_width(32); }),
                        std::function<void()>([&] { texture->set_height(32); })})
        EXPECT_EQ(ExceptionMessage(resize), std::string("Exception: ") + VE::Texture::kResizeMessage);
    // The refusal must come before any change, so the native size is read again after both
    // attempts.
    EXPECT_EQ(native->GetDataWidth(), 16);
    EXPECT_EQ(native->GetDataHeight(), 4);

    auto* linear = NewManaged<VE::Texture2D>("Texture2D");
    // The last argument asks for linear sampling, which is stored as 0 where the short constructor
    // stores 1.
    linear->CtorLinear(8, 8, VE::TextureFormat::RGBA32, false, true);
    made.push_back(NativeOf<Texture2D>(linear));
    EXPECT_EQ(NativeOf<Texture2D>(linear)->GetStoredColorSpace(), 0);
}

TEST_F(TextureBindings, SizeMembersReachTheOverridesOfADerivedClass)
{
    // The class is looked up by name and instantiated with no Ctor call, so this object is given
    // no native texture here. The calls below therefore rest on dispatch alone.
    auto* sized = reinterpret_cast<VE::Texture*>(NewScriptingObject(
        reinterpret_cast<ScriptingClassPtr>(ambrel::FindClassInAnyImage("RenderingTests", "SizedTexture"))));
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->get_width(), 640);
    sized->set_width(12);
    EXPECT_EQ(SizedTexture::lastWidth, 12);
    // Not overridden: the base's refusal.
    EXPECT_EQ(ExceptionMessage([&] { sized->set_height(1); }),
              std::string("Exception: ") + VE::Texture::kResizeMessage);
}

TEST_F(TextureBindings, PixelsRoundTripAndMipBlocksShrinkToOnePixel)
{
    VE::Texture2D* texture = NewTexture(16, 4, true);
    texture->SetPixel(3, 1, VE::Color{1, 0, 0, 1});
    texture->Apply();
    EXPECT_TRUE(NativeOf<Texture2D>(texture)->IsReadable()) << "Apply() keeps the texture readable";
    ambrel::ArrayOf<VE::Color>* all = texture->GetPixels();
    ASSERT_EQ(all->length, 64u);
    // Pixels are laid out row by row, so (3, 1) in a texture 16 wide is element 1 * 16 + 3 = 19 of
    // the 64.
    EXPECT_EQ((*all)[1 * 16 + 3].r, 1.0f);
    EXPECT_EQ((*all)[1 * 16 + 3].g, 0.0f);

    // Each side halves per mip and stops at 1. For 16 x 4 at mip 3 that is 16 >> 3 = 2 by 4 >> 3 =
    // 0, raised to 1, so 2 pixels. A 4 x 4 chain ends at mip 2, and mip 3 still yields 1 pixel.
    const struct
    {
        int w, h, mip;
        uintptr_t expected;
    } mips[] = {{16, 4, 3, 2}, {4, 4, 3, 1}, {16, 4, 0, 64}};
    velto::test::ScopedLogCapture quiet; // mip 3 is past a 4 x 4 chain: the engine logs it
    for (const auto& row : mips)
    {
        VE::Texture2D* t = row.w == 16 ? texture : NewTexture(row.w, row.h, true);
        EXPECT_EQ(t->GetPixels(row.mip)->length, row.expected) << row.w << "x" << row.h << " mip " << row.mip;
    }
    EXPECT_EQ(texture->GetPixels(0, 0, 0, 4, 0)->length, 0u) << "an empty block reads nothing";
}

// Each row: the call, the message the script gets.
struct PixelErrorRow
{
    const char* what;
    std::function<void(VE::Texture2D*)> call;
    std::string message;
};

TEST_F(TextureBindings, BadBlocksAndUnreadableTexturesRaiseBeforeTouchingPixels)
{
    VE::Texture2D* texture = NewTexture(8, 8);
    texture->SetPixel(0, 0, VE::Color{0, 1, 0, 1});
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and would look like an empty block if
    // only the product were checked. The 1 x 9 block has just 9 of the 64 pixels, so only a
    // comparison side by side rejects it.
    const PixelErrorRow rows[] = {
        {"negative width", [](VE::Texture2D* t) { t->GetPixels(0, 0, -1, 4, 0); },
         "ArgumentException: GetPixels: the block size -1 x 4 is negative"},
        {"negative height", [](VE::Texture2D* t) { t->GetPixels(0, 0, 4, INT_MIN, 0); },
         "ArgumentException: GetPixels: the block size 4 x -2147483648 is negative"},
        {"a product beyond 32 bits", [](VE::Texture2D* t) { t->GetPixels(0, 0, 65536, 65536, 0); },
         "ArgumentException: GetPixels: the block 65536 x 65536 is larger than the 8 x 8 texture"},
        {"a block taller than the texture", [](VE::Texture2D* t) { t->GetPixels(0, 0, 1, 9, 0); },
         "ArgumentException: GetPixels: the block 1 x 9 is larger than the 8 x 8 texture"},
        {"SetPixel of a null texture",
         [](VE::Texture2D*)
         {
             VE::Color c{1, 1, 1, 1};
             VE::Texture2D::INTERNAL_CALL_SetPixel(nullptr, 0, 0, c);
         },
         "NullReferenceException: "},
        {"the width of a null texture", [](VE::Texture2D*) { VE::Texture::Internal_GetWidth(nullptr); },
         "NullReferenceException: "},
    };
    for (const PixelErrorRow& row : rows)
        EXPECT_EQ(ExceptionMessage([&] { row.call(texture); }), row.message) << row.what;

    // The flag and the name are set on the native object; the name reappears in the expected
    // message.
    NativeOf<Texture2D>(texture)->SetIsReadable(false);
    NativeOf<Texture2D>(texture)->SetName("Locked");
    const std::string unreadable = "VeltoException: Texture 'Locked' is not readable, the texture memory can not be "
                                   "accessed from scripts. You can make the texture readable in the Texture Import "
                                   "Settings.";
    for (auto call : {std::function<void()>([&] { texture->GetPixels(); }),
                      std::function<void()>(
                          [&] {
                              texture->SetPixel(0, 0, VE::Color{1, 1, 1, 1});
                          }),
                      std::function<void()>([&] { texture->GetPixelBilinear(0.5f, 0.5f); }),
                      std::function<void()>([&] { texture->Apply(); })})
        EXPECT_EQ(ExceptionMessage(call), unreadable);
    // GetPixels would raise the same error while the flag is off, so it is restored before the
    // pixels are read.
    NativeOf<Texture2D>(texture)->SetIsReadable(true);
    EXPECT_EQ((*texture->GetPixels())[0].g, 1.0f) << "the pixels are as they were";
}

TEST_F(TextureBindings, FailedCreationsRaiseAndLeaveNoObjectBehind)
{
    // Baseline for the leak check, taken before any row has run.
    const size_t before = Object::GetLiveObjectCount();
    // The sizes sit just where one rule decides: 16385 is one above the 2D limit, while 4096 is a
    // power of two and so fails only the 3D size limit, not the rule that the 3 breaks.
    const struct
    {
        const char* what;
        std::function<void()> create;
    } rows[] = {
        {"2D: a side above 16384",
         [] { NewManaged<VE::Texture2D>("Texture2D")->Ctor(16385, 4, VE::TextureFormat::RGBA32, false); }},
        {"2D: no such format",
         [] { NewManaged<VE::Texture2D>("Texture2D")->Ctor(4, 4, static_cast<VE::TextureFormat>(999), false); }},
        {"3D: not a power of two",
         [] { NewManaged<VE::Texture3D>("Texture3D")->Ctor(3, 4, 4, VE::TextureFormat::RGBA32, false); }},
        {"3D: a side above 2048",
         [] { NewManaged<VE::Texture3D>("Texture3D")->Ctor(4096, 4, 4, VE::TextureFormat::RGBA32, false); }},
    };
    velto::test::ScopedLogCapture quiet;
    for (const auto& row : rows)
    {
        EXPECT_EQ(ExceptionMessage(row.create),
                  "VeltoException: Failed to create texture because of invalid parameters.")
            << row.what;
        // Counted inside the loop, so a leaked native object is reported with the row that first
        // left it.
        EXPECT_EQ(Object::GetLiveObjectCount(), before) << row.what;
    }

    // A good 3D texture takes colours without being readable, and applies.
    auto* volume = NewManaged<VE::Texture3D>("Texture3D");
    volume->Ctor(2, 2, 2, VE::TextureFormat::RGBA32, false);
    made.push_back(NativeOf<Texture3D>(volume));
    // One colour per voxel: 2 * 2 * 2 = 8.
    auto* colors = static_cast<ambrel::ArrayOf<VE::Color>*>(
        ambrel::NewArray(ambrel::FindClassInAnyImage("VeltoEngine", "Color"), 8));
    volume->SetPixels(colors);
    volume->Apply();
    EXPECT_EQ(volume->get_width(), 2);
}
TEST_F(TextureBindings, GuiLayersHitNothingWhileNoGuiElementIsDrawn)
{
    // The component names form a variable argument list, and the nullptr ends it.
    Velto::GameObject& go = CreateGameObject("Camera", "Transform", "GUILayer", "GUITexture", nullptr);
    auto* layer = Wrap<VE::GUILayer>(go.FindComponentDerivedFrom(kClassGUILayer));
    auto* element = Wrap<VE::GUITexture>(go.FindComponentDerivedFrom(kClassGUITexture));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(layer->HitTest(VE::Vector3{1, 1, 0}), nullptr);
    // A null texture is accepted while the component lives; the same call raises once the object
    // is destroyed.
    element->set_texture(nullptr);
    // This destroys the native components, but the managed wrappers are still held here. Calls
    // through them must now raise NullReferenceException instead of reaching freed objects. The
    // reference go is dead from here on.
    DestroyObjectImmediate(&go, true);
    EXPECT_EQ(ExceptionMessage([&] { layer->HitTest(VE::Vector3{0, 0, 0}); }), "NullReferenceException: ");
    EXPECT_EQ(ExceptionMessage([&] { element->set_texture(nullptr); }), "NullReferenceException: ");
}
} // namespace
