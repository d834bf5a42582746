#pragma once
// The GL objects of a GLES display surface: the screen's renderbuffer from the
// layer, an optional target texture and multisampled colour, the shared depth
// buffer, the engine's render surfaces over them; resolve, discard and
// present at the end of a frame. Main thread only.
#include "Classes/DisplayManager.h"

#include <vector>

namespace eagl
{
class EAGLContext;
}
struct ShellOverlay;

// Made-current-for-a-while: restores the previous context when it ends.
class GLESContextScope
{
public:
    explicit GLESContextScope(eagl::EAGLContext* context);
    explicit GLESContextScope(VeltoDisplaySurfaceBase* surface);
    ~GLESContextScope();
    GLESContextScope(const GLESContextScope&) = delete;
    GLESContextScope& operator=(const GLESContextScope&) = delete;

private:
    eagl::EAGLContext* m_Previous = nullptr;
    bool m_Changed = false;
};

// For the selected API (2 or 3).
void InitRenderingGLES(int api);
bool IsGLESMultisamplingSupported();
// A new context of the shared one's API and sharegroup (or of api alone).
eagl::EAGLContext* MakeSharedGLESContext(eagl::EAGLContext* shared, int api);
void ReportGLESError(const char* file, int line);

// Whether the surface's screen should be the window's own surface: the layer
// can be drawn into the window (eagl::CanDrawIntoWindow) and nothing lies
// between the frame and the screen (a target of another size, multisampling,
// a texture cache, a delegate of the resolved frame, a target that shares
// the back buffer's surfaces).
bool WantsWindowDrawingGLES(const VeltoDisplaySurfaceGLES* surface);
// Whether the screen exists: a framebuffer of its own, or the window's.
bool HasSystemSurfaceGLES(const VeltoDisplaySurfaceGLES* surface);
void BuildSystemSurfaceGLES(VeltoDisplaySurfaceGLES* surface);
void BuildTargetSurfaceGLES(VeltoDisplaySurfaceGLES* surface);
void BuildDepthBufferGLES(VeltoDisplaySurfaceGLES* surface);
void BuildEngineBuffersGLES(VeltoDisplaySurfaceGLES* surface);
void ReleaseSystemSurfaceGLES(VeltoDisplaySurfaceGLES* surface);
void ReleaseTargetSurfaceGLES(VeltoDisplaySurfaceGLES* surface);
void ReleaseDepthBufferGLES(VeltoDisplaySurfaceGLES* surface);
void ReleaseEngineBuffersGLES(VeltoDisplaySurfaceGLES* surface);
// The main screen's surface also shows the shell's overlays.
void PreparePresentGLES(VeltoDisplaySurfaceGLES* surface, bool showsOverlays = false);
// False when a frame drawn into the window found it resized: the surface
// wants rebuilding (WantsWindowDrawingGLES has changed).
bool PresentSurfaceGLES(VeltoDisplaySurfaceGLES* surface);

// Draws the overlays into the framebuffer (pixel size width x height) over
// what is in it, the view measuring pointsWidth x pointsHeight points; the
// context must be current. Nothing is touched when there are none.
void DrawShellOverlaysGLES(unsigned framebuffer, int width, int height, double pointsWidth, double pointsHeight,
                           const std::vector<ShellOverlay>& overlays);
// A present of the overlays alone over black, for the turns the paused
// engine draws no frame while an overlay covers its view.
void PresentShellOverlaysOnlyGLES(VeltoDisplaySurfaceGLES* surface, const std::vector<ShellOverlay>& overlays);
