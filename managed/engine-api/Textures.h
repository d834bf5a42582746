#pragma once
// The managed texture classes: the Texture base (size and sampling), the
// script-made Texture2D with pixel access, Texture3D, the legacy GUI texture
// element and the camera's GUI hit test, and the two markers of image-effect
// render methods. Pixel work, decoding and uploads are the engine's.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
// Passed to the engine unchanged: the engine's own format numbers.
enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RGBAHalf = 17,
    RGBAFloat = 20,
    PVRTC_RGB2 = 30,
    PVRTC_RGBA2 = 31,
    PVRTC_RGB4 = 32,
    PVRTC_RGBA4 = 33,
    ETC_RGB4 = 34,
    ETC2_RGB = 45,
    ETC2_RGBA8 = 47,
};

enum class FilterMode : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};

enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
};

// Abstract base of Texture2D, Texture3D and RenderTexture. width and height
// are virtual managed members whose base bodies are the Base* forms: a
// derived class that registers its own get_width/set_width (RenderTexture)
// is reached through get_width and the like too.
struct Texture : EngineObject
{
    void Ctor() {}

    int32_t get_width() { return ambrel::CallVirtual<&Texture::BaseGetWidth>(this); }
    void set_width(int32_t value) { ambrel::CallVirtual<&Texture::BaseSetWidth>(this, value); }
    int32_t get_height() { return ambrel::CallVirtual<&Texture::BaseGetHeight>(this); }
    void set_height(int32_t value) { ambrel::CallVirtual<&Texture::BaseSetHeight>(this, value); }
    // The bodies of the managed members, which the derived classes fall back on.
    int32_t BaseGetWidth() { return Internal_GetWidth(this); }
    int32_t BaseGetHeight() { return Internal_GetHeight(this); }
    [[noreturn]] void BaseSetWidth(int32_t value);
    [[noreturn]] void BaseSetHeight(int32_t value);

    static int32_t Internal_GetWidth(Texture* texture);
    static int32_t Internal_GetHeight(Texture* texture);
    void set_filterMode(FilterMode value);
    void set_anisoLevel(int32_t value);
    void set_wrapMode(TextureWrapMode value);
    Vector2 get_texelSize();
    void INTERNAL_get_texelSize(Vector2& value);

    static constexpr const char* kResizeMessage = "Not allowed to change the size of a texture through its base class.";
};

struct Texture2D : Texture
{
    // ARGB32 with mipmaps, not linear.
    void Ctor(int32_t width, int32_t height);
    void Ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap);
    void CtorLinear(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear);
    static void Internal_Create(Texture2D* mono, int32_t width, int32_t height, TextureFormat format, bool mipmap,
                                bool linear, void* nativeTex);

    static Texture2D* get_whiteTexture();
    void SetPixel(int32_t x, int32_t y, Color color) { INTERNAL_CALL_SetPixel(this, x, y, color); }
    static void INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, Color& color);
    Color GetPixelBilinear(float u, float v);
    bool LoadImage(ambrel::ArrayOf<uint8_t>* data);
    ambrel::ArrayOf<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel);
    ambrel::ArrayOf<Color>* GetPixels(int32_t miplevel);
    ambrel::ArrayOf<Color>* GetPixels() { return GetPixels(0); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply() { Apply(true, false); }
    void ReadPixels(Rect source, int32_t destX, int32_t destY);
    static void INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, int32_t destX, int32_t destY,
                                         bool recalculateMipMaps);
};

struct Texture3D : Texture
{
    void Ctor(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap);
    static void Internal_Create(Texture3D* mono, int32_t width, int32_t height, int32_t depth, TextureFormat format,
                                bool mipmap);
    void SetPixels(ambrel::ArrayOf<Color>* colors, int32_t miplevel);
    void SetPixels(ambrel::ArrayOf<Color>* colors) { SetPixels(colors, 0); }
    void Apply(bool updateMipmaps);
    void Apply() { Apply(true); }
};

// Scripts only hold cube maps (a material's texture, a skybox's faces).
struct Cubemap : Texture
{
};

struct GUIElement : Behaviour
{
};

struct GUITexture : GUIElement
{
    void set_texture(Texture* value);
};

struct GUILayer : Behaviour
{
    GUIElement* HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, screenPosition); }
    static GUIElement* INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition);
};

// Markers on the render method of a camera image effect.
struct ImageEffectOpaque : Object
{
    void Ctor() {}
};
struct ImageEffectTransformsToLDR : Object
{
    void Ctor() {}
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::TextureFormat, "VeltoEngine", "TextureFormat")
AMBREL_MANAGED_NAME(VeltoEngine::FilterMode, "VeltoEngine", "FilterMode")
AMBREL_MANAGED_NAME(VeltoEngine::TextureWrapMode, "VeltoEngine", "TextureWrapMode")
AMBREL_MANAGED_NAME(VeltoEngine::Texture, "VeltoEngine", "Texture")
AMBREL_MANAGED_NAME(VeltoEngine::Texture2D, "VeltoEngine", "Texture2D")
AMBREL_MANAGED_NAME(VeltoEngine::Texture3D, "VeltoEngine", "Texture3D")
AMBREL_MANAGED_NAME(VeltoEngine::Cubemap, "VeltoEngine", "Cubemap")
AMBREL_MANAGED_NAME(VeltoEngine::GUIElement, "VeltoEngine", "GUIElement")
AMBREL_MANAGED_NAME(VeltoEngine::GUITexture, "VeltoEngine", "GUITexture")
AMBREL_MANAGED_NAME(VeltoEngine::GUILayer, "VeltoEngine", "GUILayer")
AMBREL_MANAGED_NAME(VeltoEngine::ImageEffectOpaque, "VeltoEngine", "ImageEffectOpaque")
AMBREL_MANAGED_NAME(VeltoEngine::ImageEffectTransformsToLDR, "VeltoEngine", "ImageEffectTransformsToLDR")
