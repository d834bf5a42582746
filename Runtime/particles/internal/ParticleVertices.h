#pragma once
// Particle vertices: four 52-byte vertices per particle for the billboard
// modes (camera-facing, stretched along the velocity, horizontal, vertical),
// and a transformed copy of one of up to four meshes per particle for mesh
// mode. The draw context is computed once per draw from the camera; the
// writers then run per particle without branching on the draw's choices.
#include <cstddef>
#include <cstdint>

#include "core/math/Matrix4x4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "Runtime/particles/internal/ParticleArrays.h"
#include "Runtime/particles/internal/ParticleRendererSettings.h"

class Mesh;
class ParticleSystemRenderer;

// Channels vertex, normal, colour, texcoord 0 and tangent, interleaved.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
    Vector2f uv;      // the corner in the current sheet frame
    Vector4f tangent; // the corner in the next frame, the blend, 0
};
static_assert(sizeof(ParticleVertex) == 52, "a particle vertex is 52 bytes");

enum : uint32_t
{
    kParticleVertexChannels = 0x8F,
    kParticleVertexStride = 52,
    kParticleMaxMeshes = kParticleRendererMeshSlots,
};

// What the draw needs of the camera being rendered.
struct ParticleCameraInfo
{
    bool present = false; // without a camera, sizes are not limited
    bool orthographic = false;
    float nearClip = 0.3f;
    // World distance between the viewport's lower corners at the near plane.
    float viewportWorldWidth = 0.0f;
    Vector3f velocity = Vector3f(0, 0, 0); // world space
};
// From the camera manager's current camera; false (defaults kept) without one.
bool GetCurrentParticleCamera(ParticleCameraInfo& out);

struct ParticleDrawContext
{
    Matrix4x4f view;
    Matrix4x4f localToWorld;
    Matrix4x4f modelView;
    Matrix4x4f cameraToWorld;
    Vector3f cameraVelocity; // view space
    const uint16_t* meshIndices[kParticleMaxMeshes] = {};
    uint32_t meshIndexCounts[kParticleMaxMeshes] = {};
    int tilesX = 1, tilesY = 1;
    float perspectiveSizeFactor = 0.0f;
    float orthographicMaxSize = 0.0f;
    int tileCount = 1;
    float tileWidth = 1.0f, tileHeight = 1.0f;
    Vector3f xSpan = Vector3f(0, 0, 0), ySpan = Vector3f(0, 0, 0);
    bool hasSheet = false;
    float cornerNormalWeight = 0.0f;
    Vector3f baseNormal = Vector3f(0, 0, 0);
};

// Fills everything but the mesh tables.
void BuildParticleDrawContext(ParticleDrawContext& context, const Matrix4x4f& view, const Matrix4x4f& localToWorld,
                              const ParticleCameraInfo& camera, const ParticleRendererSettings& settings, int renderMode,
                              int tilesX, int tilesY, bool hasSheet);

// The vertices of particles [first, end), particle first's four at out;
// modes 4 and above write nothing.
void FillBillboardVertices(const ParticleDrawContext& context, const ParticleRendererSettings& settings,
                           const ParticleArrays& particles, const ParticleRenderValues& values, uint8_t* out,
                           size_t first, size_t end, int renderMode);

// ---- mesh particles

// Strided access to one mesh's channels; missing channels are null.
struct ParticleMeshSource
{
    const Mesh* mesh = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    const uint8_t* position = nullptr;
    const uint8_t* normal = nullptr;
    const uint8_t* tangent = nullptr;
    const uint8_t* color = nullptr;
    const uint8_t* uv[4] = {};
    int uvDimension[4] = {};
    int strides[8] = {}; // by shader channel
};

// The output layout of a mesh draw.
struct ParticleMeshLayout
{
    uint32_t channels = 0;
    uint32_t stride = 0;
    uint8_t offsets[8] = {};
    int uvSets = 0;
    int uvDimension[4] = {};
    bool normals = false;
    bool tangents = false;
};

// The renderer's cached meshes from slot 0 up to the first that is missing,
// has no indices or no vertex data. Returns how many.
int CollectParticleMeshes(const ParticleSystemRenderer& renderer, ParticleMeshSource out[kParticleMaxMeshes]);
// The layout of the channels the shader asks for (its source mask) that the
// meshes can give.
void BuildParticleMeshLayout(const ParticleMeshSource* meshes, int count, uint32_t shaderChannels,
                             ParticleMeshLayout& out);
// The mesh a particle draws: the first j with j/m <= r <= (j+1)/m.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);
// Writes particle i's copy of the mesh at out (layout.stride per vertex).
void WriteMeshParticle(const ParticleDrawContext& context, const ParticleMeshLayout& layout,
                       const ParticleMeshSource& mesh, const ParticleArrays& particles,
                       const ParticleRenderValues& values, size_t i, uint8_t* out);
