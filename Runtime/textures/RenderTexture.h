#pragma once
// The texture the GPU renders into: a colour surface, an optional resolved
// copy of a multisampled one and a depth surface, created lazily through the
// device from a few settings; the active render target; the temporary pool's
// operations; the lower-resolution blit texture of the final screen blit.
struct RenderSurfaceBase;
#include "core/math/Rect.h"
#include "Runtime/objects/Texture.h"

#include <cstdint>

class GfxDevice;

class RenderTexture : public Texture
{
    VELTO_OBJECT_CLASS(RenderTexture, Texture, kClassRenderTexture, "RenderTexture", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    // Settings: each refuses to change a created texture.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool srgb);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }
    // Engine-only flags (never serialized).
    void SetEngineFlagA(bool value) { m_FlagA = value; }
    void SetEngineFlagB(bool value) { m_FlagB = value; }
    void SetDiscardHint(bool value) { m_FlagC = value; }
    void SetEngineFlagD(bool value) { m_FlagD = value; }
    bool GetEngineFlagD() const { return m_FlagD; }
    bool GetDiscardHint() const { return m_FlagC; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    TextureID GetDepthTextureID() const { return m_DepthTexID; }

    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // Creates when needed; null for null, without render textures or when
    // creation fails.
    static RenderTexture* EnsureCreated(RenderTexture* texture);
    static RenderTexture* GetCreatedTarget(RenderTexture* texture) { return EnsureCreated(texture); }
    static bool IsEnabled();
    // Engine-internal rendering (a reflection probe's capture) raises this
    // while it renders into render textures, and lowers it again after.
    static void AdjustTemporaryEnableCount(bool raise);
    static int GetTemporaryEnableCount();
    static void ReleaseAll();
    void DiscardContents();
    static void DiscardSurfaces(RenderTexture* texture, bool color, bool depth);
    void MarkRestoreExpected();
    void GrabPixels(int x, int y, int width, int height);
    void SetTexelFlip(bool upright);

    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedSurface() const { return m_ResolvedSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    bool IsDepthSampleable() const { return m_DepthIsTexture; }

    // Binds the texture (the back buffer for null); flags bit 0 keeps the
    // viewport, bit 2 / bit 3 make the colour / depth contents "don't care".
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, uint32_t flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                                  RenderTexture** textures, int mipLevel, int cubeFace, uint32_t flags);
    // A script's render buffer: the render texture's instance ID and one of
    // its surfaces.
    struct Buffer
    {
        InstanceID renderTexture = 0;
        RenderSurfaceBase* surface = nullptr;
    };
    // Binds two buffers; a colour buffer without a render texture, or the
    // back buffer's, makes the back buffer active.
    static bool SetRenderTargetFromBuffers(const Buffer& color, const Buffer& depth, int mipLevel, int cubeFace);

    // Texture.
    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void ApplySettings() override;
    void UnloadFromGfxDevice() override {}
    void UploadToGfxDevice() override {}

    // Object.
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    size_t GetMemoryUsage() const override;
    size_t GetMemorySize() const { return m_MemorySize; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void UpdateTexelSizeAndMipCount(bool mipMap);
    void DestroySurfaces();

    int m_Width = 256;
    int m_Height = 256;
    int m_AntiAliasing = 1;
    int m_VolumeDepth = 1;
    int m_ColorFormat = 0;
    int m_DepthFormat = 2;
    int m_Dimension = 2;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_FlagA = false, m_FlagB = false, m_FlagC = false, m_FlagD = false;
    TextureID m_DepthTexID;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    size_t m_MemorySize = 0;
    bool m_DepthIsTexture = false;
    bool m_InList = false;
    bool m_Logged3DActive = false;
};

// The global shader property sheet's texture setter (scale, then offset),
// provided by the shaders subsystem (Service<const GlobalTextureSetter>).
struct GlobalTextureSetter
{
    void (*set)(const char* name, Texture* texture, float scaleX, float scaleY, float offsetX, float offsetY);
};
// Makes the texture the global shader texture of that name with scale (1, 1)
// and offset (0, 0); nothing until the shaders subsystem is there.
void SetGlobalTextureProperty(Texture* texture, const char* name);

// The render texture in active slot 0 (null for the back buffer).
RenderTexture* GetActiveRenderTexture();
// Bytes the device's render textures take while created.
size_t GetRenderTextureMemoryTotal();

// Pending load and store actions of surfaces (0 load / store, 2 don't care),
// handed to the device when the surfaces are bound.
void SetSurfaceLoadAction(RenderSurfaceBase* surface, int action);
void SetSurfaceStoreAction(RenderSurfaceBase* surface, int action);
int GetSurfaceLoadAction(const RenderSurfaceBase* surface);
int GetSurfaceStoreAction(const RenderSurfaceBase* surface);
// Binds the surfaces, giving the device their pending actions ("don't
// care" loads are discards) and resetting them.
void SetRenderTargetsWithActions(GfxDevice& device, int colorCount, RenderSurfaceBase** colors,
                                 RenderSurfaceBase* depth, int mipLevel, int cubeFace, uint32_t flags);

// What the camera code provides: the current camera's pixel size, for
// render textures of size -1 (Service<const RenderTextureCameraSize>); its
// viewport and its check of the surfaces a released texture gives up
// (Service<const RenderTextureCameraHooks>).
struct RenderTextureCameraSize
{
    bool (*currentCameraPixelSize)(int& width, int& height) = nullptr;
};
struct RenderTextureCameraHooks
{
    bool (*currentCameraViewport)(RectInt& viewport) = nullptr;
    void (*surfaceReleased)(RenderSurfaceBase* surface) = nullptr;
};

// The lower-resolution surface of the final screen blit, sampled through a
// texture ID the platform layer binds. Reports the Texture class ID.
class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~LowerResBlitTexture() override;
    // Leaves the device's texture map before the ID is released.
    void OnBeforeDestroy() override;
    ClassID GetClassID() const override { return kClassTexture; }
    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void ApplySettings() override {}
    void UnloadFromGfxDevice() override {}
    void UploadToGfxDevice() override {}
    // Stores the size and makes the ID stand for the native surface.
    void Bind(int width, int height, NativeTexturePtr nativeSurface);

private:
    int m_Width = 0;
    int m_Height = 0;
};

// The screen manager's one instance, made on first request.
LowerResBlitTexture* GetLowerResBlitTexture();
void DestroyLowerResBlitTexture();
