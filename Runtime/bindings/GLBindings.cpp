// VeltoEngine.GL: immediate-mode primitives, the three matrix stacks, clears
// and projection helpers on the main thread's device.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/Camera.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/GraphicsHelper.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// A push stores the matrix at depth - 1 and then deepens; the top is the
// entry at depth - 1. Depth 1 with identity at start-up.
struct MatrixStack
{
    static constexpr int kCapacity = 16;
    Matrix4x4f entries[kCapacity];
    int depth = 1;

    MatrixStack() { entries[0] = Matrix4x4f::identity; }
    void Push(const Matrix4x4f& m)
    {
        VELTO_FAIL_IF(depth >= kCapacity, "Matrix stack full depth reached");
        entries[depth - 1] = m;
        ++depth;
    }
    void Pop()
    {
        VELTO_FAIL_IF(depth <= 1, "Matrix stack empty");
        --depth;
    }
    const Matrix4x4f& Top() const { return entries[depth - 1]; }
};

MatrixStack gWorldStack, gViewStack, gProjectionStack;

const VertexChannelBindings* CurrentPassChannels()
{
    return static_cast<const VertexChannelBindings*>(GetMaterialSetPassRecord().channelBindings);
}

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}
void GL_CUSTOM_INTERNAL_CALL_Vertex(const Vector3f* v)
{
    GetGfxDevice().ImmediateVertex(v->x, v->y, v->z);
}
void GL_CUSTOM_INTERNAL_CALL_Color(const ColorRGBA* c)
{
    GetGfxDevice().ImmediateColor(c->r, c->g, c->b, c->a);
}
void GL_CUSTOM_TexCoord2(float x, float y)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}
void GL_CUSTOM_MultiTexCoord2(int32_t unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}

void GL_CUSTOM_Begin(int32_t mode)
{
    GfxPrimitiveType primitive;
    switch (mode)
    {
        case 1:
            primitive = kPrimitiveLines;
            break;
        case 4:
            primitive = kPrimitiveTriangles;
            break;
        case 5:
            primitive = kPrimitiveTriangleStrip;
            break;
        case 7:
            primitive = kPrimitiveQuads;
            break;
        default:
            RaiseVeltoException("Invalid mode for GL.Begin");
    }
    GetGfxDevice().ImmediateBegin(primitive, CurrentPassChannels());
}
void GL_CUSTOM_End()
{
    GetGfxDevice().ImmediateEnd();
}

// A 0..1 by 0..1 orthographic projection (near -1, far 100) and an identity view.
void GL_CUSTOM_LoadOrtho()
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
}
void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetProjectionMatrix(*matrix);
}
void GL_CUSTOM_LoadIdentity()
{
    GetGfxDevice().SetViewMatrix(Matrix4x4f::identity);
}
void GL_CUSTOM_PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    gViewStack.Push(device.GetViewMatrix());
    gWorldStack.Push(device.GetWorldMatrix());
    gProjectionStack.Push(device.GetProjectionMatrix());
}
void GL_CUSTOM_PopMatrix()
{
    gWorldStack.Pop();
    gViewStack.Pop();
    gProjectionStack.Pop();
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(gViewStack.Top());
    device.SetWorldMatrix(gWorldStack.Top());
    device.SetProjectionMatrix(gProjectionStack.Top());
}

Matrix4x4f GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, ScriptingBool renderIntoTexture)
{
    Matrix4x4f result = *projection;
    const bool usesGLProjection = GetGfxCaps().usesGLProjection;
    GetGfxDevice().CalculateDeviceProjectionMatrix(result, usesGLProjection,
                                                   !usesGLProjection && renderIntoTexture != 0);
    return result;
}

void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(ScriptingBool clearDepth, ScriptingBool clearColor, const ColorRGBA* color,
                                            float depth)
{
    uint32_t flags = 0;
    if (clearColor != 0)
        flags |= kGfxClearColor;
    if (clearDepth != 0)
        flags |= kGfxClearDepth | kGfxClearStencil;
    const float rgba[4] = {color->r, color->g, color->b, color->a};
    GraphicsHelper::Clear(flags, rgba, depth, 0);
}
// Nothing for a null or destroyed camera; the camera skips a missing skybox.
void GL_CUSTOM_ClearWithSkybox(ScriptingBool clearDepth, ScriptingObjectPtr camera)
{
    Camera* native = camera ? static_cast<Camera*>(GetCachedPtrOfScriptingObject(camera)) : nullptr;
    if (native != nullptr)
        native->ClearWithSkybox(clearDepth != 0);
}
} // namespace

void RegisterGLBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.GL::Vertex3", &GL_CUSTOM_Vertex3},
        {"VeltoEngine.GL::INTERNAL_CALL_Vertex", &GL_CUSTOM_INTERNAL_CALL_Vertex},
        {"VeltoEngine.GL::INTERNAL_CALL_Color", &GL_CUSTOM_INTERNAL_CALL_Color},
        {"VeltoEngine.GL::TexCoord2", &GL_CUSTOM_TexCoord2},
        {"VeltoEngine.GL::MultiTexCoord2", &GL_CUSTOM_MultiTexCoord2},
        {"VeltoEngine.GL::Begin", &GL_CUSTOM_Begin},
        {"VeltoEngine.GL::End", &GL_CUSTOM_End},
        {"VeltoEngine.GL::LoadOrtho", &GL_CUSTOM_LoadOrtho},
        {"VeltoEngine.GL::INTERNAL_CALL_LoadProjectionMatrix", &GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix},
        {"VeltoEngine.GL::LoadIdentity", &GL_CUSTOM_LoadIdentity},
        {"VeltoEngine.GL::PushMatrix", &GL_CUSTOM_PushMatrix},
        {"VeltoEngine.GL::PopMatrix", &GL_CUSTOM_PopMatrix},
        {"VeltoEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix", &GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix},
        {"VeltoEngine.GL::INTERNAL_CALL_Internal_Clear", &GL_CUSTOM_INTERNAL_CALL_Internal_Clear},
        {"VeltoEngine.GL::ClearWithSkybox", &GL_CUSTOM_ClearWithSkybox},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
