#pragma once
// What the tests of the antialiasing, edge detection, displacement, colour
// and vignette effects share beyond the effect stage: textures made for a
// test (destroyed with it), the engine side of a material's values, and the
// scene's colours as the camera draws them.
#include "core/math/Color.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Textures.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"

#include <cstdlib>
#include <functional>
#include <vector>

class Texture2D;

namespace effecttest
{
// Within 8 of (r, g, b) in every channel.
inline bool Near(Color32 got, int r, int g, int b, int tolerance = 8)
{
    return std::abs(got.r - r) <= tolerance && std::abs(got.g - g) <= tolerance && std::abs(got.b - b) <= tolerance;
}
// The scene's red square as the camera draws it.
inline bool RedAsDrawn(Color32 c)
{
    return Near(c, 230, 40, 40);
}

class MiscEffectTest : public EffectTest
{
protected:
    void TearDown() override;
    // An RGBA32 texture without mipmaps, texel (x, y) from the function (y
    // upwards); its managed wrapper.
    VeltoEngine::Texture2D* MakeTexture(int width, int height, const std::function<Color32(int x, int y)>& texel);
    // A horizontal ramp: black on the left to white on the right.
    VeltoEngine::Texture2D* GreyRamp()
    {
        return MakeTexture(64, 2, [](int x, int) { return Grey(x * 255 / 63); });
    }
    static Color32 Grey(int v) { return Color32(uint8_t(v), uint8_t(v), uint8_t(v), 255); }

    // The effect T on the stage's camera, with the effects' shaders or
    // without any; its native component in `native`.
    template <typename T> T* Add(MonoBehaviour*& native, bool withShaders = true)
    {
        static const std::vector<databuild::ImageEffectShaderRow> noRows;
        const ambrel::Class* klass = VeltoEngine::ManagedClassOf<T>();
        native = AddEffect(klass->nameSpace.c_str(), klass->name.c_str(),
                           withShaders ? databuild::ImageEffectShaderRows() : noRows);
        return native != nullptr ? reinterpret_cast<T*>(native->GetInstance()) : nullptr;
    }

    // The material's values as the engine holds them.
    static float FloatOf(VeltoEngine::Material* material, int32_t property);
    static ColorRGBA VectorOf(VeltoEngine::Material* material, int32_t property);
    static ::Object* NativeOf(VeltoEngine::EngineObject* object);
    // A curve an effect bakes: 256 texels wide and `height` rows, 32-bit
    // ARGB (format 5), one mip, linear, clamped, hide flags 52.
    static void ExpectCurveTexture(VeltoEngine::Texture2D* texture, int height);

private:
    std::vector<::Object*> m_Made;
};
} // namespace effecttest
