#pragma once
// The screen manager of this platform. It keeps no copy of the screen: it
// reads and writes the screen state that the shell's view and display code
// update, and keeps the surface size, the requested resolution and the
// orientation consistent.
#include "Runtime/camera/ScreenManager.h"
#include "core/base/Service.h"

#include <cstdint>

struct ScreenState
{
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
    int32_t requestedWidth = -1; // 0 or less: the surface size
    int32_t requestedHeight = -1;
    int32_t orientation = 0;          // content orientation code
    int32_t requestedOrientation = 0; // 1..4, or 5 for automatic rotation
};

ScreenState& GetScreenState();
// Back to the start values (tests).
void ResetScreenState();

class ScreenManagerIPhone : public ScreenManager
{
public:
    ScreenManagerIPhone() = default;

    void RequestResolution(int width, int height, int fullScreen, int refreshRate) override;
    // The new size takes effect through the screen state.
    bool ApplyResolutionNow(int width, int height, bool fullScreen, int refreshRate) override;
    Resolution QueryActiveResolution() const override;
    // 15 while the system idle timer runs, -1 (never sleep) when it is off.
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    // Refused: only the surface updates set the orientation.
    void SetScreenOrientation(int orientation) override;
    // The shell re-asks its root view controller.
    void AskShellForOrientations() override;
};

// Stores the factory of this manager as the engine's (Service<const ScreenManagerFactory>).
void InstallScreenManagerIPhone();

// Stores the surface size and content orientation; returns the orientation
// corrected to the surface's shape.
int UpdateSurfaceSizeAndOrientation(uint32_t width, uint32_t height, int orientation);
// The stored content orientation (0 before the first surface update); safe
// from any thread.
int GetContentOrientationAnyThread();
void SetRenderingSizeFromSurface(int width, int height);
void GetRenderingResolution(int* width, int* height);
int GetRequestedOrientation();
bool IsAutorotationRequested();
// Orientation code 1..4.
bool IsAutorotationAllowed(int orientation);

// The device's DPI, Service<const DeviceDPISource>: filled at engine start
// with the shell's (the main screen's configured DPI until then).
struct DeviceDPISource
{
    float (*dpi)();
};
