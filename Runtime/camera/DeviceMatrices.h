#pragma once
// Saving and restoring the device's matrices, and the small projection and
// viewport helpers the drawing code around cameras shares. Main thread.
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"

class GfxDevice;

// Restores projection, view and world (in that order) when it goes.
class DeviceMatrixState
{
public:
    explicit DeviceMatrixState(GfxDevice& device);
    ~DeviceMatrixState();
    DeviceMatrixState(const DeviceMatrixState&) = delete;
    DeviceMatrixState& operator=(const DeviceMatrixState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_World, m_Projection;
};

// Restores projection and view.
class DeviceViewProjectionState
{
public:
    explicit DeviceViewProjectionState(GfxDevice& device);
    ~DeviceViewProjectionState();
    DeviceViewProjectionState(const DeviceViewProjectionState&) = delete;
    DeviceViewProjectionState& operator=(const DeviceViewProjectionState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};

// The six planes of the device's projection × view (left, right, bottom,
// top, near, far) into `planes`.
void RecomputeDeviceFrustumPlanes(GfxDevice& device, struct Plane* planes);
Vector2f GetHalfTexelOffset();
void ApplyHalfTexelOffset(Matrix4x4f& matrix, bool negateY);
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool negateY);
// flags bit 0: no half-texel offset.
void LoadFullScreenOrtho(uint32_t flags, GfxDevice& device, float nearPlane, float farPlane);
void SetupScreenPixelMatrix(int screenWidth, int screenHeight);
void SetViewportFromRect(const Rectf& rect);
// A per-platform rectangle adjustment; nothing changes here.
inline void AdjustRectForDevice(GfxDevice&, RectInt&) {}
