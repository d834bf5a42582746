#pragma once
// One connection per screen: its window, view and the display surface the
// engine renders into. Builds each surface on first use, rebuilds the pieces
// whose inputs changed, and presents every display each frame.
// Main thread only.
#include "Platform/uikit/UIKit.h"
#include "core/base/Service.h"
#include "Runtime/ios/ShellFunctions.h"

#include <cstdint>
#include <map>
#include <memory>

struct RenderSurfaceBase;
struct RenderSurfaceGLES;
struct VideoTextureCache;
struct VideoCacheTexture;
namespace avf
{
struct CVPixelBuffer;
}
namespace eagl
{
class CAEAGLLayer;
class EAGLContext;
} // namespace eagl

// The surface record's common part.
struct VeltoDisplaySurfaceBase
{
    RenderSurfaceBase* colorBuffer = nullptr;
    RenderSurfaceBase* depthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    VideoTextureCache* textureCache = nullptr;
    VideoCacheTexture* textureCacheTexture = nullptr;
    avf::CVPixelBuffer* pixelBuffer = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
    uint32_t systemWidth = 0, systemHeight = 0;
    int32_t msaaSamples = 0;
    int32_t useCVTextureCache = 0;
    int32_t srgb = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t allowScreenshot = 0;
    int32_t api = 0;
};

struct VeltoDisplaySurfaceGLES : VeltoDisplaySurfaceBase
{
    eagl::CAEAGLLayer* layer = nullptr;
    eagl::EAGLContext* context = nullptr;
    uint32_t systemFB = 0;
    uint32_t systemColorRB = 0;
    uint32_t targetFB = 0;
    uint32_t targetColorRT = 0;
    uint32_t msaaFB = 0;
    uint32_t msaaColorRB = 0;
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
    uint32_t depthRB = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
    // The screen is the window's own surface (framebuffer 0, its depth and
    // stencil the window's): no systemFB, and the present blits nothing.
    bool drawsIntoWindow = false;
};

struct RenderingSurfaceParams
{
    int32_t msaaSampleCount;
    int32_t renderW;
    int32_t renderH;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t useCVTextureCache;
};

class DisplayConnection
{
public:
    explicit DisplayConnection(uikit::UIScreen* screen);
    ~DisplayConnection();

    void CreateWithWindow(uikit::UIWindow* window, uikit::UIView* view);
    // A window and view of its own on a secondary screen (the main screen's
    // come from the application); an existing view is kept.
    void CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    // The Metal display surface's side of RecreateSurface.
    void RecreateSurfaceMetal(const RenderingSurfaceParams& params);
    void RequestRenderingResolution(double width, double height);
    void GetRequestedRenderingSize(double* width, double* height) const
    {
        *width = m_RequestedWidth;
        *height = m_RequestedHeight;
    }
    void Present();

    uikit::UIScreen* GetScreen() const { return m_Screen; }
    uikit::UIView* GetView() const { return m_View; }
    uikit::UIWindow* GetWindow() const { return m_Window; }
    VeltoDisplaySurfaceBase* GetSurface() const { return m_Surface; }
    VeltoDisplaySurfaceGLES* GetSurfaceGLES() const;
    // The layer the surface's renderbuffer comes from (owned here).
    eagl::CAEAGLLayer* GetLayer() const { return m_Layer.get(); }
    void GetScreenSize(double* width, double* height) const
    {
        *width = m_ScreenWidth;
        *height = m_ScreenHeight;
    }

private:
    uikit::UIScreen* m_Screen;
    uikit::UIWindow* m_Window = nullptr;
    uikit::UIView* m_View = nullptr;
    // Made by CreateView; the main screen's are the application's.
    std::unique_ptr<uikit::UIWindow> m_OwnedWindow;
    std::unique_ptr<uikit::UIView> m_OwnedView;
    std::unique_ptr<eagl::CAEAGLLayer> m_Layer;
    std::unique_ptr<eagl::EAGLContext> m_Context;
    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1, m_RequestedHeight = -1;
    double m_ScreenWidth = 0, m_ScreenHeight = 0;
    VeltoDisplaySurfaceBase* m_Surface = nullptr;
};

class DisplayManager
{
public:
    ~DisplayManager();
    static DisplayManager& Instance();
    // Drops every connection (tests; process end).
    static void Shutdown();

    DisplayConnection* MainDisplay() { return m_Main; }
    DisplayConnection* Display(uikit::UIScreen* screen);
    size_t DisplayCount() const { return m_Connections.size(); }
    void StartFrameRendering() {}
    void EndFrameRendering() {}
    void Present();

    void RegisterScreen(uikit::UIScreen* screen);
    void ScreenDidConnect(uikit::UIScreen* screen);
    void ScreenDidDisconnect(uikit::UIScreen* screen);
    // Tells the engine the connected displays changed (read at its next frame).
    void UpdateDisplayListInVelto();

private:
    DisplayManager();
    int m_ConnectObserver = 0;
    int m_DisconnectObserver = 0;
    std::map<uikit::UIScreen*, std::unique_ptr<DisplayConnection>> m_Connections;
    DisplayConnection* m_Main = nullptr;
};

// Cameras that render into a display's buffers let go of them before the
// display goes, through Service<const DetachCamerasFromSurface> (null:
// nothing to detach).
struct DetachCamerasFromSurface
{
    void (*detach)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
};

// The engine's view of the displays.
int ShellDisplayCount();
bool ShellDisplayAvailable(void* screen);
void* ShellMainDisplayGLESContext();
