#pragma once
// A camera's post-processing chain: filter components with an image callback
// receive a source render texture and write a destination one; the last of a
// chain writes the camera's real target. Two lists (after opaque geometry and
// after everything), the temporaries they ping-pong through, and the blits
// filters, command buffers and scripts draw with. Main thread.
#include "core/math/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto
{
class Component;
}
class Material;
class RenderTexture;
class Texture;

// Calls the component's image callback with (source, destination).
typedef void (*ImageFilterCallback)(Velto::Component* component, RenderTexture* source, RenderTexture* destination);

struct ImageFilterRecord
{
    Velto::Component* component = nullptr;
    ImageFilterCallback callback = nullptr;
    bool transformsToLDR = false;
    bool opaque = false;
};

class ImageFilters
{
public:
    ImageFilters() = default;
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Keeps each list in the game object's component order.
    void AddImageFilter(const ImageFilterRecord& record);
    // Removes every matching record from both lists.
    void RemoveImageFilter(Velto::Component* component, ImageFilterCallback callback);

    // Takes the two temporaries when there is anything to run or forcing.
    void Prepare(bool forceIntoTexture, bool hdr, int antiAliasing);
    // One step of the chain; the camera calls it after opaque geometry and at
    // the end of its render. The final step gives the temporaries back.
    void Run(RenderTexture* finalTarget, bool forced, bool opaqueStep, bool renderedToScreen, bool hdr);

    const std::vector<ImageFilterRecord>& GetOpaqueFilters() const { return m_Opaque; }
    const std::vector<ImageFilterRecord>& GetFinalFilters() const { return m_Final; }
    RenderTexture* GetFirstTemporary() const { return m_First; }
    RenderTexture* GetSecondTemporary() const { return m_Second; }
    // The temporary the camera draws its scene into.
    RenderTexture* GetCameraRenderTarget(bool forced, bool opaqueRendering) const;
    RenderTexture* GetLastTarget() const { return m_LastTarget; }

    // Gives both temporaries back (a camera that stops rendering mid-way).
    void ReleaseTemporaries();

private:
    std::vector<ImageFilterRecord> m_Opaque;
    std::vector<ImageFilterRecord> m_Final;
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
    RenderTexture* m_LastTarget = nullptr;
};

// A temporary of the current camera's pixel size (half on either axis when
// asked), 24-bit depth when asked, the device's HDR or default format.
RenderTexture* GetImageEffectTemporary(bool withDepth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight);

// A full-screen draw of source into destination through the material's pass
// (-1: every pass); setTarget binds the destination first.
void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool setTarget, int cubeFace);
// The plain copy; without a source, copies the current target's camera
// rectangle into the destination. cubeFace: the face of a cube destination.
void BlitCopy(Texture* source, RenderTexture* destination, int cubeFace = -1);
// The plain copy of a render texture into a destination (null: the camera's
// target) of the same size that the viewport covers whole, done by the
// device without a draw; false, nothing done, when it cannot be.
bool CopyTexels(RenderTexture* source, RenderTexture* destination);
// Every pass once, with tapCount texture coordinate sets offset by offsets
// in source texels.
void BlitMultiTap(Texture* source, RenderTexture* destination, Material* material, int tapCount,
                  const Vector2f* offsets, int cubeFace);
// Makes the destination (the back buffer for null) the active target.
void SetBlitDestination(RenderTexture* destination, uint32_t flags, int cubeFace);
// While a filter callback runs.
bool IsInsideImageFilterCall();
// Temporaries that filter callbacks still held from the pool when they
// returned, summed since the last call (a filter gives back within its call
// what it takes); the count starts again at 0.
size_t TakeImageFilterTemporariesKept();
// Shutdown: the cached copy material goes.
void ForgetImageFilterMaterials();

// Script components with "OnRenderImage" join their camera's filters
// through this (the scripting layer's Service<const ScriptImageFilterHost>).
void InstallScriptImageFilterHost();
// The callback of a script component's record.
void CallScriptImageFilter(Velto::Component* component, RenderTexture* source, RenderTexture* destination);

// The filter lists of each camera, by instance ID, made on first use.
ImageFilters& GetCameraImageFilters(int cameraInstanceID);
ImageFilters* FindCameraImageFilters(int cameraInstanceID);
void ForgetCameraImageFilters(int cameraInstanceID);
// Lists of cameras that no longer exist go (once per frame), all at shutdown.
void ReleaseImageFiltersOfDestroyedCameras();
void ReleaseAllCameraImageFilters();
