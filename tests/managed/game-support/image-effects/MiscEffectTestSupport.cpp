/*
 * Makes test textures on the engine side, hands them to tests as managed wrappers, and reads
 * materials and textures back through their native objects. NativeOf is the bridge for the
 * readers: it turns a managed object's instance ID into the engine pointer. m_Made ties the other
 * two methods together, as MakeTexture adds to it and TearDown empties it.
 */
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"

#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureFormat.h"
#include "tools/databuild/SampleContent.h"

namespace effecttest
{
void MiscEffectTest::TearDown()
{
    // The list holds native pointers, so the textures go before the base class takes down the
    // stage.
    for (::Object* made : m_Made)
        DestroySingleObject(made);
    m_Made.clear();
    EffectTest::TearDown();
}

VeltoEngine::Texture2D* MiscEffectTest::MakeTexture(int width, int height,
                                                    const std::function<Color32(int x, int y)>& texel)
{
    ::Texture2D* texture = NewObject<::Texture2D>();
    texture->Reset();
    texture->InitTexture(width, height, kTexFormatRGBA32);
    std::vector<Color32> pixels(size_t(width * height));
    // Texels are stored row by row from y = 0: in a texture 64 wide, (3, 1) lands at index 67.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y * width + x)] = texel(x, y);
    texture->SetPixels32(0, pixels.data(), width * height);
    texture->Apply(false, false);
    m_Made.push_back(texture);
    return reinterpret_cast<VeltoEngine::Texture2D*>(databuild::ManagedWrapperOf(texture));
}

::Object* MiscEffectTest::NativeOf(VeltoEngine::EngineObject* object)
{
    return object != nullptr ? ::Object::IDToPointer(object->m_InstanceID) : nullptr;
}

void MiscEffectTest::ExpectCurveTexture(VeltoEngine::Texture2D* texture, int height)
{
    // A null or non-texture object ends this helper at the assert, but the calling test runs on.
    auto* native = dynamic_instanceid_cast<::Texture2D>(NativeOf(texture));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetDataWidth(), 256);
    EXPECT_EQ(native->GetDataHeight(), height);
    EXPECT_EQ(native->GetTextureFormat(), 5);
    EXPECT_EQ(native->CountMipmaps(), 1) << "a curve has no mipmaps";
    EXPECT_EQ(native->GetStoredColorSpace(), 0) << "a curve is sampled linear";
    EXPECT_EQ(native->GetWrapMode(), 1) << "a curve is clamped at its ends";
    EXPECT_EQ(native->GetHideFlags(), 52);
}

float MiscEffectTest::FloatOf(VeltoEngine::Material* material, int32_t property)
{
    auto* native = dynamic_instanceid_cast<::Material>(NativeOf(material));
    // An ASSERT can't be used in a function that returns a value, so a missing material records a
    // failure and reads as 0.
    EXPECT_NE(native, nullptr);
    return native != nullptr ? native->GetFloat(property) : 0.0f;
}

ColorRGBA MiscEffectTest::VectorOf(VeltoEngine::Material* material, int32_t property)
{
    auto* native = dynamic_instanceid_cast<::Material>(NativeOf(material));
    EXPECT_NE(native, nullptr);
    return native != nullptr ? native->GetColor(property) : ColorRGBA(0, 0, 0, 0);
}
} // namespace effecttest
