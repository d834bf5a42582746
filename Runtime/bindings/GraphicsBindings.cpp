// VeltoEngine.Graphics: drawing a mesh now, procedural indirect draws, blits,
// render targets from render buffers and random-write targets.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/effects/GUIElements.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
// Checks and unwraps the arguments of managed drawing calls, then hands them to the mesh, blit,
// render texture and device code. Managed textures and materials are turned into native pointers
// through their cached pointer, compute buffers through their pointer field, and render buffers
// arrive as this struct, read in place. Drawing a mesh depends on earlier state: it uses the
// shader and channel bindings recorded by the last material SetPass. The failure checks stand
// before the first use of what they guard.
struct ManagedRenderBuffer
{
    // Identifies the owning render texture; Internal_SetRTSimple treats an ID that resolves to no
    // RenderTexture as the screen.
    int32_t renderTextureInstanceID;
    RenderSurfaceBase* surface;
};
// On a 64-bit platform this is 4 bytes of ID, 4 of padding and an 8-byte pointer. Managed code
// passes the struct by address, so a changed field here must be matched there.
static_assert(sizeof(ManagedRenderBuffer) == 16, "VeltoEngine.RenderBuffer layout");

void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f* matrix,
                                                         int32_t submesh)
{
    // Written by an earlier SetPass, not by this call; the mesh is drawn with whatever pass was
    // set last.
    const MaterialSetPassRecord& pass = GetMaterialSetPassRecord();
    // The shader is looked up again by its ID, so a record whose shader has since been destroyed
    // fails the check instead of being drawn with.
    VELTO_FAIL_IF(dynamic_instanceid_cast<Shader>(Object::IDToPointer(pass.shaderInstanceID)) == nullptr ||
                      pass.channelBindings == nullptr,
                  "DrawMesh requires material.SetPass before!");
    Mesh* native = ResolveSelf<Mesh>(mesh);
    // The record keeps its bindings as an untyped pointer; the cast relies on SetPass having
    // stored a VertexChannelBindings there.
    DrawMeshNow(*static_cast<const VertexChannelBindings*>(pass.channelBindings), *native, *matrix, submesh);
}

void Graphics_CUSTOM_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr bufferWithArgs, int32_t argsOffset)
{
    // A null wrapper and a wrapper with an empty pointer field both give null here, so the one
    // check below covers both.
    const ComputeBuffer* buffer =
        bufferWithArgs ? *reinterpret_cast<ComputeBuffer**>(reinterpret_cast<char*>(bufferWithArgs) + 16) : nullptr;
    VELTO_FAIL_IF(buffer == nullptr, "Graphics.DrawProceduralIndirect with null buffer");
    // The device is given the buffer's ID, not the object. The offset is passed on without a range
    // check.
    DrawProceduralIndirect(topology, buffer->GetBufferID(), argsOffset);
}

Texture* NativeTexture(ScriptingObjectPtr texture)
{
    // Null stays null rather than raising. The cast is unchecked, so the managed signature has to
    // guarantee the type.
    return texture ? static_cast<Texture*>(GetCachedPtrOfScriptingObject(texture)) : nullptr;
}
RenderTexture* NativeRenderTexture(ScriptingObjectPtr texture)
{
    return texture ? static_cast<RenderTexture*>(GetCachedPtrOfScriptingObject(texture)) : nullptr;
}

void Graphics_CUSTOM_Blit(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    // A null source or destination is passed on as null; what it means is left to BlitCopy.
    BlitCopy(NativeTexture(source), NativeRenderTexture(dest));
}

ScriptingBool Graphics_CUSTOM_INTERNAL_CopyTexels(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    return CopyTexels(NativeRenderTexture(source), NativeRenderTexture(dest));
}

void Graphics_CUSTOM_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr mat,
                                           int32_t pass, ScriptingBool setRT)
{
    Material* material = mat ? static_cast<Material*>(GetCachedPtrOfScriptingObject(mat)) : nullptr;
    // The material is required, unlike the two textures. The check also catches a managed material
    // whose native object is gone and whose cached pointer is null.
    VELTO_FAIL_IF(material == nullptr, "Graphics.Blit: material is null");
    Blit(NativeTexture(source), NativeRenderTexture(dest), material, pass, setRT != 0, -1);
}

void Graphics_CUSTOM_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr mat,
                                           ScriptingArrayPtr offsets)
{
    Material* material = mat ? static_cast<Material*>(GetCachedPtrOfScriptingObject(mat)) : nullptr;
    VELTO_FAIL_IF(material == nullptr, "Graphics.BlitMultiTap: material is null");
    // A missing array is an error, while an empty one is accepted and goes on with a count of 0.
    VELTO_FAIL_IF(offsets == nullptr, "Graphics.BlitMultiTap: offsets is null");
    const int count = GetScriptingArrayLength(offsets);
    // An empty array has no element 0 to take the address of, so it passes null. Otherwise the
    // taps point straight into the managed array, with no copy: four offsets give a count of 4 and
    // the address of the first.
    const Vector2f* taps =
        count > 0 ? static_cast<const Vector2f*>(GetScriptingArrayElementAddress(offsets, 0, sizeof(Vector2f))) : nullptr;
    BlitMultiTap(NativeTexture(source), NativeRenderTexture(dest), material, count, taps, -1);
}

// GUILayer and GUITexture: the camera's GUI hit test and the element's texture.
ScriptingObjectPtr GUILayer_CUSTOM_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition)
{
    GUILayer* layer = ResolveSelf<GUILayer>(self);
    // Only x and y take part in the test: a position of (120, 80, 5) is tested as (120, 80, 0).
    return GetOrCreateScriptingObject(layer->HitTest(Vector3f(screenPosition->x, screenPosition->y, 0.0f)));
}

void GUITexture_Set_Custom_PropTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // A null texture goes through as null, so scripts can clear the element's texture.
    ResolveSelf<GUITexture>(self)->SetTexture(NativeTexture(texture));
}

void Graphics_CUSTOM_Internal_SetNullRT()
{
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// Colour and depth come both from render textures or both from the screen.
void Graphics_CUSTOM_Internal_SetRTSimple(const ManagedRenderBuffer* color, const ManagedRenderBuffer* depth,
                                          int32_t mip, int32_t face)
{
    // Both sides are classified by looking the ID up, not by their surface pointer. An ID of some
    // other kind of object also counts as the screen.
    const bool colorFromTexture =
        dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(color->renderTextureInstanceID)) != nullptr;
    const bool depthFromTexture =
        dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(depth->renderTextureInstanceID)) != nullptr;
    // Two checks, one for each direction, so the message can name the buffer that came from the
    // screen. With a texture colour and a screen depth this one fires; two textures or two screen
    // buffers pass both.
    VELTO_FAIL_IF(colorFromTexture && !depthFromTexture,
                  "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                  "depth buffer from the screen.");
    VELTO_FAIL_IF(!colorFromTexture && depthFromTexture,
                  "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                  "color buffer from the screen.");
    // Copied field by field into the native type, so that one may be laid out differently from the
    // managed struct.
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
    ComputeBuffer* buffer = ResolvePtrSelf<ComputeBuffer>(uav);
    // The index goes to the device as it came, without a range check here.
    GetGfxDevice().SetRandomWriteTargetBuffer(index, buffer->GetBufferID());
}
} // namespace

void RegisterGraphicsBindings()
{
    // The names are looked up by the managed side, so they must match its declarations. The two
    // GUI element calls share this table.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
         &Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2},
        {"VeltoEngine.Graphics::DrawProceduralIndirect", &Graphics_CUSTOM_DrawProceduralIndirect},
        {"VeltoEngine.Graphics::Blit", &Graphics_CUSTOM_Blit},
        {"VeltoEngine.Graphics::INTERNAL_CopyTexels", &Graphics_CUSTOM_INTERNAL_CopyTexels},
        {"VeltoEngine.Graphics::Internal_BlitMaterial", &Graphics_CUSTOM_Internal_BlitMaterial},
        {"VeltoEngine.Graphics::Internal_BlitMultiTap", &Graphics_CUSTOM_Internal_BlitMultiTap},
        {"VeltoEngine.Graphics::Internal_SetNullRT", &Graphics_CUSTOM_Internal_SetNullRT},
        {"VeltoEngine.Graphics::Internal_SetRTSimple", &Graphics_CUSTOM_Internal_SetRTSimple},
        {"VeltoEngine.Graphics::ClearRandomWriteTargets", &Graphics_CUSTOM_ClearRandomWriteTargets},
        {"VeltoEngine.Graphics::Internal_SetRandomWriteTargetBuffer",
         &Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer},
        {"VeltoEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_CUSTOM_INTERNAL_CALL_HitTest},
        {"VeltoEngine.GUITexture::set_texture", &GUITexture_Set_Custom_PropTexture},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
