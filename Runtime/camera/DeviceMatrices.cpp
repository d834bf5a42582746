/*
 * Saves device matrices around a piece of drawing and builds the 2D projections used in between.
 * The two guard classes copy the matrices when constructed and write them back when destroyed, so
 * code inside the scope may call LoadPixelMatrix or LoadFullScreenOrtho, which overwrite
 * projection and view and restore nothing themselves. Both of those fold the half-texel shift into
 * the projection when the device caps ask for it.
 */
#include "Runtime/camera/DeviceMatrices.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"

DeviceMatrixState::DeviceMatrixState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_World(device.GetWorldMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceMatrixState::~DeviceMatrixState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
}

DeviceViewProjectionState::DeviceViewProjectionState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjectionState::~DeviceViewProjectionState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
}

void RecomputeDeviceFrustumPlanes(GfxDevice& device, Plane* planes)
{
    // The world matrix is left out, so the planes come out in world space.
    ExtractFrustumPlanes(device.GetDeviceProjectionMatrix() * device.GetViewMatrix(), planes);
}

Vector2f GetHalfTexelOffset()
{
    if (!GetGfxCaps().needsHalfTexelOffset)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(0.5f, -0.5f);
}

void ApplyHalfTexelOffset(Matrix4x4f& matrix, bool negateY)
{
    Vector2f offset = GetHalfTexelOffset();
    if (negateY)
        offset.y = -offset.y;
    // Scaling by the diagonal makes the shift count in input units: an x of 10 is projected as 9.5
    // would have been. This holds for a matrix without rotation or perspective, such as the ortho
    // from MakeRectOrtho.
    matrix.Get(0, 3) -= offset.x * matrix.Get(0, 0);
    matrix.Get(1, 3) -= offset.y * matrix.Get(1, 1);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool negateY)
{
    Matrix4x4f projection = MakeRectOrtho(rect);
    ApplyHalfTexelOffset(projection, negateY);
    device.SetProjectionMatrix(projection);
    if (setViewIdentity)
        device.SetViewMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
}

void LoadFullScreenOrtho(uint32_t flags, GfxDevice& device, float nearPlane, float farPlane)
{
    float cx = 0.0f, cy = 0.0f;
    if (GetGfxCaps().needsHalfTexelOffset && (flags & 1) == 0)
    {
        const RectInt viewport = device.GetViewport();
        // The projection spans 0 to 1, so half a pixel is 0.5 / width: 0.0025 for a viewport 200
        // wide. An empty viewport gets no shift, which avoids dividing by zero.
        cx = viewport.width != 0 ? 0.5f / float(viewport.width) : 0.0f;
        cy = viewport.height != 0 ? -0.5f / float(viewport.height) : 0.0f;
    }
    Matrix4x4f projection;
    projection.MakeOrthographic(cx, cx + 1.0f, cy, cy + 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
}

void SetupScreenPixelMatrix(int screenWidth, int screenHeight)
{
    GfxDevice& device = GetGfxDevice();
    const Rectf rect(0.0f, 0.0f, float(screenWidth), float(screenHeight));
    device.SetViewport(RoundRectfToRectInt(rect));
    LoadPixelMatrix(rect, device, true, false);
}

void SetViewportFromRect(const Rectf& rect)
{
    GetGfxDevice().SetViewport(RoundRectfToRectInt(rect));
}
