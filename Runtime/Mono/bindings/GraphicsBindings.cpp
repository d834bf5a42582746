// VeltoEngine.Graphics: drawing a mesh now, procedural indirect draws, blits,
// render targets from render buffers and random-write targets.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
// Read in place through pointers the managed caller passes, so field order and sizes must match
// the managed struct.
struct ManagedRenderBuffer
{
    // Decides where the buffer comes from: Internal_SetRTSimple takes an ID that finds no
    // RenderTexture to mean the screen.
    int32_t renderTextureInstanceID;
    RenderSurfaceBase* surface;
};
// On a 64-bit target this is 4 bytes of ID, 4 of padding and 8 of pointer: 16. With 4-byte
// pointers the sum would be 8 and the build would stop here.
static_assert(sizeof(ManagedRenderBuffer) == 16, "VeltoEngine.RenderBuffer layout");

// Draws with the state recorded by the last material SetPass, so a script has to call that first.
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f* matrix,
                                                         int32_t submesh)
{
    const MaterialSetPassRecord& pass = GetMaterialSetPassRecord();
    // The shader is looked up again by ID, so a record whose shader no longer exists counts as no
    // pass. The bindings are dereferenced below and must not be null.
    if (dynamic_instanceid_cast<Shader>(Object::IDToPointer(pass.shaderInstanceID)) == nullptr ||
        pass.channelBindings == nullptr)
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return;
    }
    // Resolved only after the pass check, so with no pass set the logged error comes first,
    // whatever the mesh is.
    Mesh* native = ResolveSelf<Mesh>(mesh);
    DrawMeshNow(*static_cast<const VertexChannelBindings*>(pass.channelBindings), *native, *matrix, submesh);
}

void Graphics_CUSTOM_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr bufferWithArgs, int32_t argsOffset)
{
    // Reads the native pointer from the managed object's first field, 16 bytes in, after Mono's
    // two-pointer object header on 64-bit. A null wrapper and a wrapper with a null pointer both
    // end in the error below.
    const ComputeBuffer* buffer =
        bufferWithArgs ? *reinterpret_cast<ComputeBuffer**>(reinterpret_cast<char*>(bufferWithArgs) + 16) : nullptr;
    if (buffer == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    GetGfxDevice().DrawNullGeometryIndirect(static_cast<GfxPrimitiveType>(topology), buffer->GetBufferID(),
                                            uint32_t(argsOffset));
}

void Graphics_CUSTOM_Internal_SetNullRT()
{
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// Colour and depth come both from render textures or both from the screen.
void Graphics_CUSTOM_Internal_SetRTSimple(const ManagedRenderBuffer* color, const ManagedRenderBuffer* depth,
                                          int32_t mip, int32_t face)
{
    // Only the ID is consulted, not the surface pointer.
    const bool colorFromTexture =
        dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(color->renderTextureInstanceID)) != nullptr;
    const bool depthFromTexture =
        dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(depth->renderTextureInstanceID)) != nullptr;
    // One texture and one screen buffer are refused in either direction, and the current target
    // stays as it was. Two textures or two screen buffers go through.
    if (colorFromTexture && !depthFromTexture)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                    "depth buffer from the screen.");
        return;
    }
    if (!colorFromTexture && depthFromTexture)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                    "color buffer from the screen.");
        return;
    }
    // ID and surface travel together, for screen buffers as well.
    RenderTexture::Buffer c{color->renderTextureInstanceID, color->surface};
    RenderTexture::Buffer d{depth->renderTextureInstanceID, depth->surface};
    RenderTexture::SetRenderTargetFromBuffers(c, d, mip, face);
}

void Graphics_CUSTOM_ClearRandomWriteTargets()
{
    GetGfxDevice().ClearRandomWriteTargets();
}

void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int32_t index, ScriptingObjectPtr uav)
{
    // The native pointer is fetched with ResolvePtrSelf, not with the ResolveSelf used for engine
    // objects such as Mesh. The device then receives the buffer's ID, not its address.
    ComputeBuffer* buffer = ResolvePtrSelf<ComputeBuffer>(uav);
    GetGfxDevice().SetRandomWriteTargetBuffer(index, buffer->GetBufferID());
}
} // namespace

void RegisterGraphicsBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
         &Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2},
        {"VeltoEngine.Graphics::DrawProceduralIndirect", &Graphics_CUSTOM_DrawProceduralIndirect},
        {"VeltoEngine.Graphics::Internal_SetNullRT", &Graphics_CUSTOM_Internal_SetNullRT},
        {"VeltoEngine.Graphics::Internal_SetRTSimple", &Graphics_CUSTOM_Internal_SetRTSimple},
        {"VeltoEngine.Graphics::ClearRandomWriteTargets", &Graphics_CUSTOM_ClearRandomWriteTargets},
        {"VeltoEngine.Graphics::Internal_SetRandomWriteTargetBuffer",
         &Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer},
    };
    // Until this has run, the names above are not bound to their functions by this file.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
