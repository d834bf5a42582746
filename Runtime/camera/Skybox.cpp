/*
 * Draws a skybox material around a camera and owns the geometry used for it. RenderSkybox sets the
 * projection, view and world matrices and the sun values, then picks the shape by pass count: a
 * subshader with exactly six passes gets one cube face per pass, any other gets a sphere. Both
 * shapes sit in one shared holder that is built on first use and kept until ReleaseSkyboxBuffers;
 * their vertices are copied into the dynamic vertex buffer on each draw. The Skybox component
 * itself only carries a material reference.
 */
#include "Runtime/camera/Skybox.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/DeviceMatrices.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "core/base/Service.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <cmath>
#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(Skybox)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Skybox)

Skybox::Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Skybox::~Skybox() = default;

// SetMaterial stores an instance ID, and the pointer is asked of the PPtr on each call. A null
// result can go straight to RenderSkybox, which draws nothing for it.
Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Get();
}

namespace
{

struct FaceVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
// The channel mask in DrawSkyboxFace describes this layout: 12 bytes of position, 4 of colour, 8
// of texture coordinates. A field added here needs its channel there.
static_assert(sizeof(FaceVertex) == 24);

struct SphereVertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
};
// Position, normal and colour, 12 + 12 + 4 bytes, matching the channel mask in DrawSkyboxSphere.
static_assert(sizeof(SphereVertex) == 28);

struct SkyboxGeometry
{
    std::vector<FaceVertex> faces;
    std::vector<SkyboxVertex> sphere;
};
// Null until Geometry() first needs it and again after ReleaseSkyboxBuffers, so a later draw
// simply builds it anew.
SkyboxGeometry* gGeometry = nullptr;

// A zero-length vector comes back unchanged, which avoids dividing by zero.
SkyboxVertex Normalized(const SkyboxVertex& p)
{
    const float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return l > 0.0f ? SkyboxVertex{p.x / l, p.y / l, p.z / l} : p;
}

// The halfway point is pushed back out to the unit sphere: between (1,0,0) and (0,1,0) it is
// (0.5,0.5,0), which becomes about (0.707,0.707,0). Without this, subdividing would only add
// points on the flat octahedron faces.
SkyboxVertex Mid(const SkyboxVertex& a, const SkyboxVertex& b)
{
    return Normalized(SkyboxVertex{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f});
}

float Distance2(const SkyboxVertex& a, const SkyboxVertex& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Writes 36 vertices, six per face, so face f starts at index 6 * f; DrawSkyboxFace relies on
// that. The faces come in the order +z, -z, +x, -x, +y, -y, and this order decides which shader
// pass paints which side.
void BuildFaces(std::vector<FaceVertex>& out)
{
    static const float kCorners[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    };
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Two triangles per face that share the diagonal from corner 0 to corner 2.
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    out.clear();
    for (int f = 0; f < 6; ++f)
        for (int k : kOrder)
            out.push_back(FaceVertex{kCorners[f][k][0], kCorners[f][k][1], kCorners[f][k][2], 0xFFFFFFFFu, kUV[k][0],
                                     kUV[k][1]});
}

// Cuts each triangle whose three corners all lie within threshold of the plane y = 0 into three,
// and copies the others as they are. With corner heights 0.1, 0.2 and 0.3, a triangle is split at
// threshold 0.5 but kept at 0.25.
void SplitHorizon(std::vector<SkyboxVertex>& tris, float threshold)
{
    std::vector<SkyboxVertex> out;
    out.reserve(tris.size() * 2);
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
    {
        const SkyboxVertex t[3] = {tris[i], tris[i + 1], tris[i + 2]};
        const float maxY = std::max(std::fabs(t[0].y), std::max(std::fabs(t[1].y), std::fabs(t[2].y)));
        if (maxY > threshold)
        {
            out.insert(out.end(), t, t + 3);
            continue;
        }
        // The most horizontal edge (p, q) and the corner o opposite it, kept
        // in the triangle's winding: (o, p, q).
        int best = 0;
        float bestDy = 1e30f;
        for (int e = 0; e < 3; ++e)
        {
            // Index e names the corner opposite the edge being measured, so the smallest height
            // difference gives the corner o directly.
            const float dy = std::fabs(t[(e + 1) % 3].y - t[(e + 2) % 3].y);
            if (dy < bestDy)
            {
                bestDy = dy;
                best = e;
            }
        }
        const SkyboxVertex& o = t[best];
        const SkyboxVertex& p = t[(best + 1) % 3];
        const SkyboxVertex& q = t[(best + 2) % 3];
        // Only the two edges that meet at o are halved; the flat edge (p, q) stays whole. That
        // leaves a small triangle at o and the quad m1, p, q, m2.
        const SkyboxVertex m1 = Mid(o, p), m2 = Mid(o, q);
        out.push_back(o), out.push_back(m1), out.push_back(m2);
        // The quad is cut along its shorter diagonal, m1-q or p-m2, which avoids needlessly thin
        // triangles. Both branches keep the winding of the source triangle.
        if (Distance2(m1, q) <= Distance2(p, m2))
        {
            out.push_back(m1), out.push_back(p), out.push_back(q);
            out.push_back(m1), out.push_back(q), out.push_back(m2);
        }
        else
        {
            out.push_back(m1), out.push_back(p), out.push_back(m2);
            out.push_back(p), out.push_back(q), out.push_back(m2);
        }
    }
    tris.swap(out);
}

// Starts from an octahedron of 8 triangles and splits each into four, three times over: 8, 32,
// 128, then 512 triangles, or 1536 vertices. No index buffer is used, so shared corners are
// repeated.
void BuildSphere(std::vector<SkyboxVertex>& tris)
{
    static const float kOctahedron[8][3][3] = {
        {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, -1}, {-1, 0, 0}},
    };
    tris.clear();
    for (const auto& t : kOctahedron)
        for (const auto& v : t)
            tris.push_back(Normalized(SkyboxVertex{v[0], v[1], v[2]}));
    for (int level = 0; level < 3; ++level)
    {
        std::vector<SkyboxVertex> out;
        out.reserve(tris.size() * 4);
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
        {
            const SkyboxVertex a = tris[i], b = tris[i + 1], c = tris[i + 2];
            const SkyboxVertex ab = Mid(a, b), bc = Mid(b, c), ca = Mid(c, a);
            // Three corner triangles and the middle one (bc, ca, ab), all wound like (a, b, c).
            const SkyboxVertex split[12] = {a, ab, ca, ab, b, bc, bc, ca, ab, c, ca, bc};
            out.insert(out.end(), split, split + 12);
        }
        tris.swap(out);
    }
    // The second pass works on the output of the first, so triangles close to the horizon are
    // refined twice and those a little higher once.
    SplitHorizon(tris, 0.5f);
    SplitHorizon(tris, 0.25f);
}

// The first call pays for building both shapes. The creation is not locked, so calls must stay on
// one thread.
SkyboxGeometry& Geometry()
{
    if (gGeometry == nullptr)
    {
        gGeometry = new SkyboxGeometry;
        BuildFaces(gGeometry->faces);
        BuildSphere(gGeometry->sphere);
    }
    return *gGeometry;
}

// Copies the vertices into a dynamic-VBO chunk and draws them as triangles.
void DrawTriangles(const void* vertices, uint32_t count, uint32_t stride, uint32_t channelMask,
                   const VertexChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Without room for the chunk the draw is dropped. The chunk has to be filled and released with
    // its final vertex count before DrawChunk may use it.
    DynamicVBOChunk chunk;
    if (!vbo.GetChunk(chunk, stride, count, 0, kPrimitiveTriangles))
        return;
    std::memcpy(chunk.vertices, vertices, size_t(count) * stride);
    vbo.ReleaseChunk(chunk, count, 0);
    LazyVertexFormat format;
    format.channels = channelMask;
    // The vertex declaration combines the channels the data holds with those the pass's shader
    // reads (sourceMask).
    vbo.DrawChunk(chunk, channels, format.Get()->GetVertexDeclaration(channels.sourceMask));
}
} // namespace

Material* GetEnvironmentSkyboxMaterial()
{
    // A registered source must have its skybox function set, as the pointer is called without a
    // test.
    const EnvironmentSkyboxSource* source = Service<const EnvironmentSkyboxSource>::Get();
    return source != nullptr ? source->skybox() : nullptr;
}

// The reference points into the shared holder and dangles after ReleaseSkyboxBuffers.
const std::vector<SkyboxVertex>& GetSkyboxSphereVertices()
{
    return Geometry().sphere;
}

void ReleaseSkyboxBuffers()
{
    delete gGeometry;
    gGeometry = nullptr;
}

void SetupSkyboxLighting(GfxDevice& device)
{
    SkyboxSun sun{{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    const SkyboxSunSource* source = Service<const SkyboxSunSource>::Get();
    // A source that answers false may already have written part of sun, so the black default is
    // put back whole.
    if (source != nullptr && !source->sun(sun))
        sun = SkyboxSun{{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    // The fourth component is 0 because this is a direction, not a position.
    SetBuiltinVector(device, BuiltinVectorIndex("_WorldSpaceLightPos0"), sun.direction[0], sun.direction[1],
                     sun.direction[2], 0.0f);
    SetBuiltinVector(device, BuiltinVectorIndex("_LightColor0"), sun.color[0], sun.color[1], sun.color[2],
                     sun.color[3]);
    static const char* const kProbe[7] = {"velto_SHAr", "velto_SHAg", "velto_SHAb", "velto_SHBr",
                                          "velto_SHBg", "velto_SHBb", "velto_SHC"};
    // The probe values are cleared, so a skybox shader that reads them gets zeros and not what an
    // earlier draw left there.
    for (const char* name : kProbe)
        SetBuiltinVector(device, BuiltinVectorIndex(name), 0.0f, 0.0f, 0.0f, 0.0f);
}

// The face number doubles as the pass index, so pass 2 draws vertices 12 to 17, the +x face. A
// number outside 0 to 5 draws nothing, which also keeps the pointer below inside the 36 vertices.
void DrawSkyboxFace(Material& material, int face)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetRuntime() == nullptr || face < 0 || face > 5)
        return;
    const int sub = shader->GetActiveSubShaderIndex();
    const VertexChannelBindings* channels = material.SetPass(face, GetSharedPassContext(), sub);
    if (channels == nullptr)
        return;
    const FaceVertex* v = Geometry().faces.data() + 6 * face;
    DrawTriangles(v, 6, sizeof(FaceVertex), kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0, *channels);
}

void DrawSkyboxSphere(Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetRuntime() == nullptr)
        return;
    const std::vector<SkyboxVertex>& sphere = Geometry().sphere;
    std::vector<SphereVertex> vertices(sphere.size());
    // On a unit sphere the outward normal equals the position, so the same three numbers serve
    // twice; the colour is opaque white. The array is built once and reused by every pass.
    for (size_t i = 0; i < sphere.size(); ++i)
        vertices[i] = SphereVertex{sphere[i].x, sphere[i].y, sphere[i].z, sphere[i].x, sphere[i].y, sphere[i].z,
                                   0xFFFFFFFFu};
    const int subIndex = shader->GetActiveSubShaderIndex();
    const Prismel::SubShader& sub = *shader->GetRuntime()->subShaders[size_t(subIndex)];
    for (size_t p = 0; p < sub.passes.size(); ++p)
    {
        // Passes of other types are skipped, while a pass that SetPass refuses does not stop the
        // ones after it.
        const int type = sub.passes[p]->passType;
        if (type != 0 && type != 1 && type != 4)
            continue;
        const VertexChannelBindings* channels = material.SetPass(int(p), GetSharedPassContext(), subIndex);
        if (channels == nullptr)
            continue;
        DrawTriangles(vertices.data(), uint32_t(vertices.size()), sizeof(SphereVertex),
                      kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor, *channels);
    }
}

void RenderSkybox(Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Constructed before any matrix is set and alive until the function returns, so the early
    // return for a missing shader also runs its destructor.
    DeviceMatrixState saved(device);
    // The shape is drawn at ten times the far distance. With near 0.3 and far 1000, n is 0.003 and
    // f is 10000.
    const float n = 0.01f * camera.GetNear();
    const float f = 10.0f * camera.GetFar();
    Matrix4x4f projection;
    if (!camera.GetOrthographic())
    {
        projection = camera.GetImplicitProjectionMatrix(n, camera.GetFar());
        // These entries replace the depth part so that no far plane cuts the sky. At distance d
        // the depth is 0.999999 - 1.999999 * n / d: it is -1 at d = n and approaches, but does not
        // reach, 1 however far the shape lies.
        projection.Get(2, 2) = -0.999999f;
        projection.Get(2, 3) = -1.999999f * n;
        projection.Get(3, 2) = -1.0f;
    }
    else
    {
        // An orthographic camera still gets a perspective sky, since parallel rays would show a
        // single point of it. The x and y scales of 1 give a field of view of about 90 degrees,
        // whatever the camera's size.
        projection = Matrix4x4f(Matrix4x4f::IdentityTag{});
        projection.Get(2, 2) = -0.999999f;
        projection.Get(3, 2) = -1.0f;
        projection.Get(2, 3) = -1.999999f * n;
        projection.Get(3, 3) = 1.0f;
    }
    device.SetProjectionMatrix(projection);
    Matrix4x4f world;
    world.MakeScale(Vector3f(f, f, f));
    const Vector3f position = camera.GetPosition();
    // Centring the shape on the camera means that moving the camera does not shift the sky; only
    // turning it does.
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetWorldMatrix(world);
    SetupSkyboxLighting(device);
    RepairMaterialSheet(*material);
    Shader* shader = material->GetShader();
    // The subshader list is tested here because GetActiveSubShader and the draw functions below
    // expect at least one.
    if (shader == nullptr || shader->GetRuntime() == nullptr || shader->GetRuntime()->subShaders.empty())
        return;
    const Prismel::SubShader& sub = shader->GetRuntime()->GetActiveSubShader();
    if (sub.passes.size() == 6)
        for (int face = 0; face < 6; ++face)
            DrawSkyboxFace(*material, face);
    else
        DrawSkyboxSphere(*material);
}
