/*
 * Gives drawing calls short forms that fill in defaults and end in one full form, which passes the
 * work to the engine. Inline wrappers that take a vector, colour or matrix copy it first and hand
 * on a reference to that copy, so the caller's variable stays untouched. A RenderTexture yields a
 * colour and a depth RenderBuffer, and the low-level target call takes one of each. None of these
 * types holds the drawing state in a field of its own, so the order of calls matters: Begin pairs
 * with End, PushMatrix with PopMatrix, and GetTemporary with ReleaseTemporary.
 */
#pragma once
// Immediate drawing and render targets: the static Graphics and GL classes,
// RenderTexture with its temporary pool and the RenderBuffer handle. The
// engine draws; these supply overload defaults and build render-target calls
// from a texture's buffers.
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Textures.h"

#include <cstdint>

namespace VeltoEngine
{
struct Camera;
struct ComputeBuffer;
struct Material;
struct Mesh;
enum class MeshTopology : int32_t;

// The values are written out and the type is fixed at 32 bits, so reordering the names cannot
// change the number a format stands for.
enum class RenderTextureFormat : int32_t
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
};

enum class RenderTextureReadWrite : int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};

// Faces come in axis pairs: face / 2 gives the axis and an odd number is the negative side.
// NegativeY is 3, so 3 / 2 = 1 is Y and the odd value means negative. Unknown sits outside this
// range at -1.
enum class CubemapFace : int32_t
{
    Unknown = -1,
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};

// The render texture's instance ID (0 for none), then the engine's surface.
struct RenderBuffer
{
    int32_t m_RenderTextureInstanceID;
    // A bare pointer with no destructor around it: copying a RenderBuffer copies the address, not
    // the surface.
    void* m_BufferPtr;
};
// With 8-byte pointers the ID takes 4 bytes, 4 bytes of padding follow, and the pointer fills the
// last 8, which makes 16. A changed field would break the match with the managed struct, and the
// build stops here instead.
static_assert(sizeof(RenderBuffer) == 16, "VeltoEngine.RenderBuffer layout");

struct RenderTexture : Texture
{
    void Ctor(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format);
    void Ctor(int32_t width, int32_t height, int32_t depth)
    {
        Ctor(width, height, depth, RenderTextureFormat::Default);
    }

    static void Internal_CreateRenderTexture(RenderTexture* rt);
    // The full form, to which the three shorter overloads below all lead. A new default belongs in
    // those overloads, not here.
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                       RenderTextureReadWrite readWrite, int32_t antiAliasing);
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format)
    {
        return GetTemporary(width, height, depthBuffer, format, RenderTextureReadWrite::Default, 1);
    }
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer)
    {
        return GetTemporary(width, height, depthBuffer, RenderTextureFormat::Default, RenderTextureReadWrite::Default,
                            1);
    }
    static RenderTexture* GetTemporary(int32_t width, int32_t height)
    {
        // No depth buffer is asked for unless the caller names one: GetTemporary(256, 128) becomes
        // GetTemporary(256, 128, 0, Default, Default, 1).
        return GetTemporary(width, height, 0, RenderTextureFormat::Default, RenderTextureReadWrite::Default, 1);
    }
    static void ReleaseTemporary(RenderTexture* temp);

    // These static functions take the texture as an explicit first argument; the property methods
    // below pass their own object as that argument.
    static int32_t Internal_GetWidth(RenderTexture* mono);
    static void Internal_SetWidth(RenderTexture* mono, int32_t width);
    static int32_t Internal_GetHeight(RenderTexture* mono);
    static void Internal_SetHeight(RenderTexture* mono, int32_t height);
    static void Internal_SetSRGBReadWrite(RenderTexture* mono, bool sRGB);
    int32_t get_width() { return Internal_GetWidth(this); }
    void set_width(int32_t value) { Internal_SetWidth(this, value); }
    int32_t get_height() { return Internal_GetHeight(this); }
    void set_height(int32_t value) { Internal_SetHeight(this, value); }
    void set_depth(int32_t value);
    RenderTextureFormat get_format();
    void set_format(RenderTextureFormat value);

    static void INTERNAL_CALL_DiscardContents(RenderTexture* self);
    static void INTERNAL_CALL_MarkRestoreExpected(RenderTexture* self);
    void DiscardContents() { INTERNAL_CALL_DiscardContents(this); }
    void MarkRestoreExpected() { INTERNAL_CALL_MarkRestoreExpected(this); }

    // The caller supplies the record by reference here, while get_colorBuffer and get_depthBuffer
    // return one by value.
    void GetColorBuffer(RenderBuffer& res);
    void GetDepthBuffer(RenderBuffer& res);
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    static void set_active(RenderTexture* value);
};

struct Graphics
{
    static void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4& matrix, int32_t materialIndex);
    static void DrawMeshNow(Mesh* mesh, Matrix4x4 matrix);
    static void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset);
    static void Blit(Texture* source, RenderTexture* dest);
    // The plain copy of a render texture into dest (null: the camera's
    // target) of its size, texel for texel, done by the device without a
    // draw where it can; false when it could not (nothing was copied).
    // The image effects' own fast path: private, not part of the scripts' API.
    static bool CopyTexels(RenderTexture* source, RenderTexture* dest);
    // Both Blit overloads that take a material end here with setRT true.
    static void Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, bool setRT);
    static void Blit(Texture* source, RenderTexture* dest, Material* mat)
    {
        // The -1 keeps this form apart from an explicit choice of pass; handing on 0 would make it
        // the same call as Blit(source, dest, mat, 0).
        Internal_BlitMaterial(source, dest, mat, -1, true);
    }
    static void Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass)
    {
        Internal_BlitMaterial(source, dest, mat, pass, true);
    }
    static void Internal_BlitMultiTap(Texture* source, RenderTexture* dest, Material* mat,
                                      ambrel::ArrayOf<Vector2>* offsets);
    static void BlitMultiTap(Texture* source, RenderTexture* dest, Material* mat, ambrel::ArrayOf<Vector2>* offsets)
    {
        Internal_BlitMultiTap(source, dest, mat, offsets);
    }
    // The face is a plain int32_t here, so a CubemapFace has to be cast on the way in; Unknown
    // then arrives as -1.
    static void Internal_SetRTSimple(RenderBuffer& color, RenderBuffer& depth, int32_t mip, int32_t face);
    static void Internal_SetNullRT();
    // Mip level 0 and no particular cube face.
    static void SetRenderTarget(RenderTexture* rt) { SetRenderTarget(rt, 0, CubemapFace::Unknown); }
    static void SetRenderTarget(RenderTexture* rt, int32_t mipLevel, CubemapFace face);
    static void Internal_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* uav);
    static void SetRandomWriteTarget(int32_t index, ComputeBuffer* uav)
    {
        Internal_SetRandomWriteTargetBuffer(index, uav);
    }
    static void ClearRandomWriteTargets();
};

struct GL
{
    static void Vertex3(float x, float y, float z);
    static void INTERNAL_CALL_Vertex(Vector3& v);
    static void Vertex(Vector3 v) { INTERNAL_CALL_Vertex(v); }
    static void INTERNAL_CALL_Color(Color& c);
    // The type is written with its namespace because inside GL the plain name Color means this
    // function.
    static void Color(VeltoEngine::Color c) { INTERNAL_CALL_Color(c); }
    static void TexCoord2(float x, float y);
    static void MultiTexCoord2(int32_t unit, float x, float y);
    static void Begin(int32_t mode);
    static void End();
    static void LoadOrtho();
    static void LoadIdentity();
    static void PushMatrix();
    static void PopMatrix();
    static void INTERNAL_CALL_LoadProjectionMatrix(Matrix4x4& mat);
    static void LoadProjectionMatrix(Matrix4x4 mat) { INTERNAL_CALL_LoadProjectionMatrix(mat); }
    static Matrix4x4 INTERNAL_CALL_GetGPUProjectionMatrix(Matrix4x4& proj, bool renderIntoTexture);
    // The projection arrives by value, so the caller keeps its matrix as it was and gets the
    // converted one as the result.
    static Matrix4x4 GetGPUProjectionMatrix(Matrix4x4 proj, bool renderIntoTexture)
    {
        return INTERNAL_CALL_GetGPUProjectionMatrix(proj, renderIntoTexture);
    }
    static void INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, VeltoEngine::Color& backgroundColor,
                                             float depth);
    static void Clear(bool clearDepth, bool clearColor, VeltoEngine::Color backgroundColor)
    {
        // Without a depth argument the depth value is 1.0: Clear(true, false, c) equals
        // Clear(true, false, c, 1.0f).
        INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, backgroundColor, 1.0f);
    }
    static void Clear(bool clearDepth, bool clearColor, VeltoEngine::Color backgroundColor, float depth)
    {
        INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, backgroundColor, depth);
    }
    static void ClearWithSkybox(bool clearDepth, Camera* camera);

    // Modes for Begin. They are the numbers OpenGL uses for the same primitives, which is why they
    // have gaps and do not start at 0.
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;
    static constexpr int32_t LINES = 1;
};
} // namespace VeltoEngine

// Ties each C++ type to its managed namespace and name. The lines stand outside the namespace, so
// the C++ names are written in full.
AMBREL_MANAGED_NAME(VeltoEngine::RenderTextureFormat, "VeltoEngine", "RenderTextureFormat")
AMBREL_MANAGED_NAME(VeltoEngine::RenderTextureReadWrite, "VeltoEngine", "RenderTextureReadWrite")
AMBREL_MANAGED_NAME(VeltoEngine::CubemapFace, "VeltoEngine", "CubemapFace")
AMBREL_MANAGED_NAME(VeltoEngine::RenderBuffer, "VeltoEngine", "RenderBuffer")
AMBREL_MANAGED_NAME(VeltoEngine::RenderTexture, "VeltoEngine", "RenderTexture")
