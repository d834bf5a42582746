/*
 * Maps each registered screen to a connection holding its window, view and surface record, and
 * gives the engine access to them through the Shell functions at the end. Several of those go
 * through EnsureDisplay, which makes a missing view and surface on demand. On GLES,
 * RecreateSurface compares the wanted sizes and flags with the record and rebuilds the stale
 * pieces in a fixed order: system surface, target, depth, engine buffers. The manager is a
 * singleton made on first use; it follows screen connect and disconnect notifications and keeps a
 * raw pointer to the main connection, which its map owns.
 */
#include "Classes/DisplayManager.h"

#include "Classes/GLESSurface.h"
#include "Classes/MetalSurface.h"
#include "Classes/VeltoAppController.h"
#include "Platform/eagl/EAGL.h"
#include "core/log/Assert.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Classes/VeltoView.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/player/PlayerSettings.h"

#include <cmath>

namespace
{
// Empty until Instance() is first called and again after Shutdown(); a later Instance() then
// builds a new manager from the screens present at that time.
std::unique_ptr<DisplayManager> g_Instance;
const char kDisplayManagerSource[] = "DisplayManager.mm";

// The system surface's size: the view's bounds at the screen's scale, or
// the whole screen before there is a view.
void SurfacePixelSize(const uikit::UIScreen& screen, const uikit::UIView* view, double& w, double& h)
{
    // These values stand when there is no view; otherwise both are overwritten below.
    w = screen.GetPixelWidth();
    h = screen.GetPixelHeight();
    if (view == nullptr)
        return;
    // Bounds are in points: a view of 375 x 667 at scale 2 gives 750 x 1334 pixels. Fractions are
    // kept here and cut off when the callers convert to uint32_t.
    const double scale = screen.GetScale();
    w = view->GetBounds().size.width * scale;
    h = view->GetBounds().size.height * scale;
}

bool DisableDepthAndStencilSetting()
{
    // Missing settings count as "not disabled", so depth and stencil buffers are then built.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}
} // namespace

DisplayConnection::DisplayConnection(uikit::UIScreen* screen) : m_Screen(screen)
{
    // Starting size until CreateWithWindow or a surface rebuild replaces it.
    m_ScreenWidth = screen->GetPixelWidth();
    m_ScreenHeight = screen->GetPixelHeight();
}

// m_Surface is a raw pointer owned by this object, so it is freed by hand, by the path that
// matches its api. m_Context and m_Layer are members and outlive this body, which the GL releases
// below depend on.
DisplayConnection::~DisplayConnection()
{
    if (m_Surface == nullptr)
        return;
    if (m_Surface->api == apiMetal)
    {
        DestroyDisplaySurfaceMTL(static_cast<VeltoDisplaySurfaceMTL*>(m_Surface));
        m_Surface = nullptr;
        return;
    }
    VeltoDisplaySurfaceGLES* s = GetSurfaceGLES();
    // The GL release functions make s->context current through a GLESContextScope, so they have to
    // run before the record's context pointer is cleared.
    ReleaseSystemSurfaceGLES(s);
    ReleaseTargetSurfaceGLES(s);
    ReleaseDepthBufferGLES(s);
    ReleaseEngineBuffersGLES(s);
    s->layer = nullptr;
    s->context = nullptr;
    delete s;
    m_Surface = nullptr;
    // m_Context is destroyed right after this body; if it is still current, it is unset first so
    // that no dead context stays current.
    if (eagl::EAGLContext::CurrentContext() == m_Context.get())
        eagl::EAGLContext::SetCurrentContext(nullptr);
}

// Null has two meanings here: no surface yet, or a Metal one. The api test makes the cast valid,
// since InitRendering creates no record types besides these two.
VeltoDisplaySurfaceGLES* DisplayConnection::GetSurfaceGLES() const
{
    // A Metal display has no GL surface.
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
        return nullptr;
    return static_cast<VeltoDisplaySurfaceGLES*>(m_Surface);
}

// Borrows both pointers without taking ownership; whoever passes them in must keep them alive as
// long as the connection uses them. The view must not be null.
void DisplayConnection::CreateWithWindow(uikit::UIWindow* window, uikit::UIView* view)
{
    m_Window = window;
    m_View = view;
    const uikit::CGRect& bounds = view->GetBounds();
    // Points are rounded before scaling, so a width of 375.4 at scale 2 gives 750, not 750.8.
    // RecreateSurface later replaces this size with the one from SurfacePixelSize.
    m_ScreenWidth = view->GetContentScaleFactor() * std::round(static_cast<float>(bounds.size.width));
    m_ScreenHeight = view->GetContentScaleFactor() * std::round(static_cast<float>(bounds.size.height));
}

void DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    // The main screen is refused before anything is made: its window and view have to arrive
    // through CreateWithWindow.
    if (m_Screen == &uikit::UIScreen::MainScreen())
    {
        uikit::HandleFailureInMethod("-[DisplayConnection createView:showRightAway:]", kDisplayManagerSource, __LINE__,
                                     "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (m_View != nullptr)
        return;
    const uikit::CGRect bounds = m_Screen->GetBounds();
    auto window = std::make_unique<uikit::UIWindow>(bounds);
    std::unique_ptr<uikit::UIView> view;
    if (useForRendering)
        view = std::make_unique<VeltoView>(bounds, m_Screen->GetScale());
    else
        view = std::make_unique<uikit::UIView>(bounds);
    // Has to precede CreateWithWindow, which multiplies the bounds by the view's content scale
    // factor.
    view->SetContentScaleFactor(m_Screen->GetScale());
    // The raw pointers are stored before ownership moves to the members. Moving a unique_ptr
    // leaves the object where it is, so m_Window and m_View stay valid.
    CreateWithWindow(window.get(), view.get());
    m_OwnedWindow = std::move(window);
    m_OwnedView = std::move(view);
    if (showRightAway)
    {
        m_Window->AddSubview(m_View);
        m_Window->MakeKeyAndVisible();
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    if (show)
        m_Window->MakeKeyAndVisible();
}

// Creates the surface record but no GLES buffers. A new GLES record has zero sizes and no system
// surface, so the first RecreateSurface finds everything stale and builds it. Further calls do
// nothing.
void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    if (VeltoSelectedRenderingAPI() == apiMetal)
    {
        m_Surface = NewDisplaySurfaceMTL(ShellMetalDevice());
        return;
    }
    VeltoDisplaySurfaceGLES* s = new VeltoDisplaySurfaceGLES();
    if (!m_Layer)
        m_Layer = std::make_unique<eagl::CAEAGLLayer>();
    // The record borrows the layer and the context; m_Layer and m_Context own them.
    s->layer = m_Layer.get();
    eagl::EAGLContext* shared = static_cast<eagl::EAGLContext*>(ShellGetGLESContext());
    // The new context joins the shell context's sharegroup, so textures and renderbuffers can be
    // used from both. Framebuffer objects are not shared between GL contexts.
    m_Context.reset(MakeSharedGLESContext(shared, VeltoSelectedRenderingAPI()));
    s->context = m_Context.get();
    s->api = VeltoSelectedRenderingAPI();
    m_Surface = s;
}

// Brings the surface in line with p. A render size of 0 or less means "as large as the screen";
// pieces whose inputs did not change are kept.
void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& p)
{
    // Guarantees a record, so m_Surface needs no null check from here on.
    InitRendering();
    if (m_Surface->api == apiMetal)
    {
        RecreateSurfaceMetal(p);
        return;
    }
    VeltoDisplaySurfaceGLES* s = GetSurfaceGLES();
    SurfacePixelSize(*m_Screen, m_View, m_ScreenWidth, m_ScreenHeight);
    const uint32_t sysW = static_cast<uint32_t>(m_ScreenWidth), sysH = static_cast<uint32_t>(m_ScreenHeight);
    // All comparisons read the old values in the record and must stay ahead of the assignments
    // below, or no change would be noticed.
    const bool systemChanged = s->systemWidth != sysW || s->systemHeight != sysH;
    const bool samplesChanged = IsGLESMultisamplingSupported() && s->msaaSamples != p.msaaSampleCount;
    // With renderW -1, an old target of 640 on an old system width of 1334 counts as resized and
    // becomes 1334 below. A target already at 1334 does not, unless the screen itself changed.
    const bool targetResized = (p.renderW >= 1 && s->targetWidth != static_cast<uint32_t>(p.renderW)) ||
                               (p.renderH >= 1 && s->targetHeight != static_cast<uint32_t>(p.renderH)) ||
                               (p.renderW <= 0 && s->targetWidth != s->systemWidth) ||
                               (p.renderH <= 0 && s->targetHeight != s->systemHeight) || systemChanged;
    const bool rebuildTarget = targetResized || samplesChanged || p.useCVTextureCache != s->useCVTextureCache;
    const bool rebuildDepth = targetResized || samplesChanged || p.disableDepthAndStencil != s->disableDepthAndStencil;
    s->disableDepthAndStencil = p.disableDepthAndStencil;
    s->systemWidth = sysW;
    s->systemHeight = sysH;
    s->targetWidth = p.renderW > 0 ? static_cast<uint32_t>(p.renderW) : sysW;
    s->targetHeight = p.renderH > 0 ? static_cast<uint32_t>(p.renderH) : sysH;
    // Where multisampling is missing the count is forced to 0; samplesChanged is held false by the
    // same test, so a request for 4 samples does not cause a rebuild on each call.
    s->msaaSamples = IsGLESMultisamplingSupported() ? p.msaaSampleCount : 0;
    s->useCVTextureCache = p.useCVTextureCache;
    s->srgb = p.srgb;
    // The layer needs its new size before BuildSystemSurfaceGLES takes renderbuffer storage from
    // it.
    m_Layer->SetPixelSize(static_cast<int>(sysW), static_cast<int>(sysH));
    // WantsWindowDrawingGLES reads the target size, sample count and cache flag from the record,
    // so it is asked after they are updated. HasSystemSurfaceGLES covers the first build.
    const bool rebuildSystem =
        systemChanged || !HasSystemSurfaceGLES(s) || s->drawsIntoWindow != WantsWindowDrawingGLES(s);
    if (rebuildSystem)
        BuildSystemSurfaceGLES(s);
    if (rebuildTarget)
        BuildTargetSurfaceGLES(s);
    // Depth attaches to the multisample, target or system framebuffer, whichever is drawn into, so
    // it follows both builds. A new system surface also forces it, because releasing the old one
    // may have deleted the depth renderbuffer.
    if (rebuildDepth || rebuildSystem)
        BuildDepthBufferGLES(s);
    // Last, because these engine surfaces wrap the GL names made above.
    if (rebuildTarget || rebuildSystem || rebuildDepth)
        BuildEngineBuffersGLES(s);
}

// Only records the wish. On GLES, Present carries it out after the current frame is shown, so
// buffers are not replaced in the middle of a frame.
void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::RecreateSurfaceMetal(const RenderingSurfaceParams& p)
{
    auto* s = static_cast<VeltoDisplaySurfaceMTL*>(m_Surface);
    SurfacePixelSize(*m_Screen, m_View, m_ScreenWidth, m_ScreenHeight);
    const uint32_t sysW = static_cast<uint32_t>(m_ScreenWidth), sysH = static_cast<uint32_t>(m_ScreenHeight);
    const bool systemChanged = s->systemWidth != sysW || s->systemHeight != sysH;
    const int samples = IsMultisampleSupportedMTL() ? p.msaaSampleCount : 0;
    // On a screen 1170 pixels wide, renderW 0 or -1 gives 1170 and renderW 585 gives 585. The
    // final size is worked out first, so one comparison with the record is enough.
    const uint32_t targetW = p.renderW > 0 ? static_cast<uint32_t>(p.renderW) : sysW;
    const uint32_t targetH = p.renderH > 0 ? static_cast<uint32_t>(p.renderH) : sysH;
    const bool targetResized = s->targetWidth != targetW || s->targetHeight != targetH || systemChanged;
    const bool rebuildTarget =
        targetResized || s->msaaSamples != samples || p.useCVTextureCache != s->useCVTextureCache || systemChanged;
    const bool rebuildDepth = targetResized || s->msaaSamples != samples;
    // The record is filled in before RecreateSurfaceMTL, which receives it together with the flags
    // saying what to rebuild.
    s->systemWidth = sysW;
    s->systemHeight = sysH;
    s->targetWidth = targetW;
    s->targetHeight = targetH;
    s->msaaSamples = samples;
    s->useCVTextureCache = p.useCVTextureCache;
    s->srgb = p.srgb;
    s->disableDepthAndStencil = p.disableDepthAndStencil;
    RecreateSurfaceMTL(s, systemChanged, rebuildTarget, rebuildDepth);
}

void DisplayConnection::Present()
{
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
    {
        auto* metal = static_cast<VeltoDisplaySurfaceMTL*>(m_Surface);
        // Ads and movies are views over the main screen's game view.
        PreparePresentMTL(metal, m_Screen == &uikit::UIScreen::MainScreen());
        PresentSurfaceMTL(metal);
        return;
    }
    VeltoDisplaySurfaceGLES* s = GetSurfaceGLES();
    if (s == nullptr)
        return;
    // Ads and movies are views over the main screen's game view.
    PreparePresentGLES(s, m_Screen == &uikit::UIScreen::MainScreen());
    // Drawing into the window holds while the window keeps the frame's size
    // and nobody starts reading frames back; else the next frame goes
    // offscreen again (and back once it may).
    if (!PresentSurfaceGLES(s) || s->drawsIntoWindow != WantsWindowDrawingGLES(s))
    {
        // The system surface changes kind or is made again here. Depth may hang on its framebuffer
        // or belong to the window, and the engine buffers name its renderbuffer, so both follow.
        BuildSystemSurfaceGLES(s);
        BuildDepthBufferGLES(s);
        BuildEngineBuffersGLES(s);
    }
    if (m_NeedRecreateSurface)
    {
        // Only the size changes; samples, sRGB, depth and cache settings are carried over from the
        // record. Fractions of the requested size are dropped.
        RenderingSurfaceParams p = {s->msaaSamples, static_cast<int32_t>(m_RequestedWidth),
                                    static_cast<int32_t>(m_RequestedHeight), s->srgb, s->disableDepthAndStencil,
                                    s->useCVTextureCache};
        RecreateSurface(p);
        m_NeedRecreateSurface = false;
        // Keeps the size really built: a request of -1 x -1 on a 1334 x 750 screen reads back as
        // 1334 x 750.
        m_RequestedWidth = s->targetWidth;
        m_RequestedHeight = s->targetHeight;
    }
}

DisplayManager::DisplayManager()
{
    uikit::NotificationCenter& center = uikit::NotificationCenter::Default();
    // The callbacks capture this, so the destructor has to remove both observers.
    m_ConnectObserver = center.AddObserver(uikit::UIScreenDidConnectNotification, [this](const uikit::Notification& n) {
        ScreenDidConnect(static_cast<uikit::UIScreen*>(const_cast<void*>(n.object)));
    });
    m_DisconnectObserver =
        center.AddObserver(uikit::UIScreenDidDisconnectNotification, [this](const uikit::Notification& n) {
            ScreenDidDisconnect(static_cast<uikit::UIScreen*>(const_cast<void*>(n.object)));
        });
    for (uikit::UIScreen* screen : uikit::UIScreen::Screens())
        RegisterScreen(screen);
    m_Main = Display(&uikit::UIScreen::MainScreen());
    // Makes sure m_Main is set even if the screen list does not contain the main screen.
    if (m_Main == nullptr)
    {
        auto connection = std::make_unique<DisplayConnection>(&uikit::UIScreen::MainScreen());
        m_Main = connection.get();
        m_Connections[&uikit::UIScreen::MainScreen()] = std::move(connection);
    }
}

DisplayManager::~DisplayManager()
{
    // Observers go first, so no notification can reach a manager whose connections are being torn
    // down.
    uikit::NotificationCenter::Default().RemoveObserver(m_ConnectObserver);
    uikit::NotificationCenter::Default().RemoveObserver(m_DisconnectObserver);
    // Secondary displays first: their contexts share the main one's objects.
    for (auto it = m_Connections.begin(); it != m_Connections.end();)
        it = it->second.get() != m_Main ? m_Connections.erase(it) : std::next(it);
    m_Connections.clear();
}

void DisplayManager::RegisterScreen(uikit::UIScreen* screen)
{
    // Null and already known screens are ignored. Replacing an existing entry would destroy its
    // surface and leave pointers such as m_Main dangling.
    if (screen != nullptr && m_Connections.find(screen) == m_Connections.end())
        m_Connections[screen] = std::make_unique<DisplayConnection>(screen);
}

void DisplayManager::ScreenDidConnect(uikit::UIScreen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInVelto();
}

void DisplayManager::ScreenDidDisconnect(uikit::UIScreen* screen)
{
    // Unknown screens are ignored, and the main connection stays for the manager's lifetime.
    auto found = m_Connections.find(screen);
    if (found == m_Connections.end() || found->second.get() == m_Main)
        return;
    if (VeltoDisplaySurfaceBase* s = found->second->GetSurface())
    {
        // Nothing still queued may draw into the buffers about to go.
        if (GfxDevice* device = PeekRealGfxDevice())
            device->FinishRendering();
        if (const DetachCamerasFromSurface* cameras = Service<const DetachCamerasFromSurface>::Get())
            cameras->detach(s->colorBuffer, s->depthBuffer);
    }
    m_Connections.erase(found);
    // Destroying the connection leaves no current context if its own was current, so the main
    // display's is made current again.
    if (m_Main != nullptr)
        if (VeltoDisplaySurfaceGLES* main = m_Main->GetSurfaceGLES())
            eagl::EAGLContext::SetCurrentContext(main->context);
    UpdateDisplayListInVelto();
}

void DisplayManager::UpdateDisplayListInVelto()
{
    SetDisplaysChangedFlag();
}

DisplayManager& DisplayManager::Instance()
{
    if (!g_Instance)
        g_Instance.reset(new DisplayManager());
    return *g_Instance;
}

void DisplayManager::Shutdown()
{
    g_Instance.reset();
}

DisplayConnection* DisplayManager::Display(uikit::UIScreen* screen)
{
    // Uses find rather than operator[], which would add an empty entry for an unknown screen.
    auto found = m_Connections.find(screen);
    return found != m_Connections.end() ? found->second.get() : nullptr;
}

void DisplayManager::Present()
{
    // Connections without a surface are skipped: nothing has asked to render to them yet. The
    // order is that of the screen pointers, not of connection.
    for (auto& entry : m_Connections)
        if (entry.second->GetSurface() != nullptr)
            entry.second->Present();
}

namespace
{
// Returns a display with its view and surface made if missing, or null when the screen is not
// registered.
DisplayConnection* EnsureDisplay(void* screen)
{
    DisplayConnection* display = DisplayManager::Instance().Display(static_cast<uikit::UIScreen*>(screen));
    if (display == nullptr)
        return nullptr;
    if (display->GetView() == nullptr)
        display->CreateView(true);
    VeltoDisplaySurfaceGLES* s = display->GetSurfaceGLES();
    // Before the first build there is no surface, so metal is false even when Metal is selected,
    // and RecreateSurface below makes the Metal record. Later calls see that record and skip the
    // rebuild.
    const bool metal = display->GetSurface() != nullptr && display->GetSurface()->api == apiMetal;
    if (!metal && (s == nullptr || !HasSystemSurfaceGLES(s)))
    {
        // No multisampling, render size taken from the screen, no sRGB and no texture cache; only
        // the depth setting comes from the player settings.
        RenderingSurfaceParams p = {0, -1, -1, 0, DisableDepthAndStencilSetting() ? 1 : 0, 0};
        display->RecreateSurface(p);
        // Leaves the main display's context current, whichever display was just built.
        if (VeltoDisplaySurfaceGLES* main = DisplayManager::Instance().MainDisplay()->GetSurfaceGLES())
            eagl::EAGLContext::SetCurrentContext(main->context);
    }
    return display;
}
} // namespace

int ShellDisplayCount()
{
    return static_cast<int>(DisplayManager::Instance().DisplayCount());
}

// Either output pointer may be null. An unregistered screen yields null buffers.
void ShellDisplayRenderBuffers(void* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    DisplayConnection* display = EnsureDisplay(screen);
    VeltoDisplaySurfaceBase* s = display != nullptr ? display->GetSurface() : nullptr;
    if (color != nullptr)
        *color = s != nullptr ? s->colorBuffer : nullptr;
    if (depth != nullptr)
        *depth = s != nullptr ? s->depthBuffer : nullptr;
}

// Reports the screen surface's size in pixels, not the render target's: a 667 x 375 target on a
// 1334 x 750 screen gives 1334 x 750. Both pointers are written without a check and must be valid.
void ShellDisplaySize(void* screen, int* width, int* height)
{
    DisplayConnection* display = EnsureDisplay(screen);
    VeltoDisplaySurfaceBase* s = display != nullptr ? display->GetSurface() : nullptr;
    *width = s != nullptr ? static_cast<int>(s->systemWidth) : 0;
    *height = s != nullptr ? static_cast<int>(s->systemHeight) : 0;
}

// Does not build anything: the result is null until the main surface exists, and on Metal.
void* ShellMainDisplayGLESContext()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    VeltoDisplaySurfaceGLES* s = main != nullptr ? main->GetSurfaceGLES() : nullptr;
    return s != nullptr ? s->context : nullptr;
}

// Asks whether the screen is registered, without making a view or surface as EnsureDisplay would.
bool ShellDisplayAvailable(void* screen)
{
    return DisplayManager::Instance().Display(static_cast<uikit::UIScreen*>(screen)) != nullptr;
}

void ShellSetDisplayRenderingResolution(void* screen, int width, int height)
{
    DisplayConnection* display = EnsureDisplay(screen);
    if (display == nullptr)
        return;
    // The main display's request goes through RequestResolution, the others' through their own
    // connection.
    if (display == DisplayManager::Instance().MainDisplay())
        RequestResolution(width, height);
    else
        display->RequestRenderingResolution(width, height);
}
