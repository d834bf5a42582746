/*
 * Draws unit quads through the device's immediate mode: one clears the active target with a shader
 * pass, the other carries texture coordinates for blits. The clear installs its own matrices and
 * puts the device's back afterwards, while the blit quad uses whatever matrices are set when it is
 * called.
 */
#include "Runtime/textures/ShaderClear.h"

#include "core/math/Matrix4x4.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"

void ClearWithShader(uint32_t clearFlags, const float color[4], float depth, int stateKey, void* passContext)
{
    const ClearShaderHooks* hooks = Service<const ClearShaderHooks>::Get();
    GfxDevice* device = PeekGfxDevice();
    // The flag bits select the pass directly, so exactly 8 passes (0 to 7) are required; any other
    // count draws nothing.
    if (device == nullptr || hooks == nullptr || hooks->passCount == nullptr || hooks->applyPass == nullptr ||
        hooks->passCount() != 8)
        return;
    VertexChannelBindings bindings{};
    // Runs before any device state is changed below, so a failure can return with nothing to
    // restore.
    if (!hooks->applyPass(int(clearFlags & 7u), stateKey, passContext, bindings))
        return;
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    const Matrix4x4f world = device->GetWorldMatrix();
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    const float zNear = -1.0f, zFar = 100.0f;
    Matrix4x4f ortho;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    device->SetWorldMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    // The quad sits at the asked depth (0 near, 1 far) of this projection.
    const float clamped = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);
    // Negated because the projection looks down -z: depth 0 gives z 1, 0.5 gives -49.5 and 1 gives
    // -100.
    const float z = -(zNear + clamped * (zFar - zNear));
    device->ImmediateBegin(kPrimitiveQuads, &bindings);
    device->ImmediateColor(color[0], color[1], color[2], color[3]);
    device->ImmediateVertex(0, 0, z);
    device->ImmediateVertex(0, 1, z);
    device->ImmediateVertex(1, 1, z);
    device->ImmediateVertex(1, 0, z);
    device->ImmediateEnd();
    device->SetWireframe(wireframe);
    device->SetWorldMatrix(world);
    device->SetViewMatrix(view);
    device->SetProjectionMatrix(projection);
}

void DrawBlitQuad(GfxDevice& device, const VertexChannelBindings* bindings, bool flip, float uMax, float vMax)
{
    // a is the v along the y 0 edge, b along y 1: with vMax 0.5, flipping gives 0.5 and 0.
    const float a = flip ? vMax : 0.0f, b = flip ? 0.0f : vMax;
    device.ImmediateBegin(kPrimitiveQuads, bindings);
    device.ImmediateColor(1, 1, 1, 1);
    device.ImmediateTexCoordAll(0, a, 0);
    device.ImmediateVertex(0, 0, 0.1f);
    device.ImmediateTexCoordAll(0, b, 0);
    device.ImmediateVertex(0, 1, 0.1f);
    device.ImmediateTexCoordAll(uMax, b, 0);
    device.ImmediateVertex(1, 1, 0.1f);
    device.ImmediateTexCoordAll(uMax, a, 0);
    device.ImmediateVertex(1, 0, 0.1f);
    device.ImmediateEnd();
}
