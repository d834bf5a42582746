/*
 * Finds which particles a renderer draws, orders them and turns them into vertices for the
 * device's dynamic vertex buffer. A system without a renderer is drawn by the nearest system above
 * it that has one, so counting, bounds, axis setup and gathering share one walk down the transform
 * tree, and FindDrawingSystem climbs the same links upwards. GroupParticleBatch cuts a run of
 * renderers into groups, DrawParticleBatch opens one chunk for a group that fits, and
 * DrawParticleSystem fills it or goes through chunks of its own. The particle total is counted
 * before the draw and sizes the temporary arrays and the shared chunk, so particle counts must not
 * change in between.
 */
#include "Runtime/particles/internal/ParticleDrawing.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/memory/MemoryManager.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/internal/ParticleVertices.h"

namespace
{
// Bounds the sort's stack scratch. SortParticles asks for 8 bytes per particle plus 15, so 248
// particles (1984 + 15 = 1999) still use the stack and 249 go to the heap.
constexpr size_t kStackSortBytes = 1999;
// Upper limit of a distance key. It is just below zero, so the sign bit stays set in every
// distance key and the unsigned compare of the bits ranks them by magnitude.
constexpr float kBehindKey = -1.1920929e-7f;

struct SortEntry
{
    uint32_t index;
    uint32_t key; // the key float's bits
};
static_assert(sizeof(SortEntry) == 8, "a sort entry is 8 bytes");

// Copies the bytes instead of casting the pointer, which would break the aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

Matrix4x4f Identity()
{
    return Matrix4x4f(Matrix4x4f::IdentityTag{});
}

bool HasRenderer(const ParticleSystem& system)
{
    return FindParticleRenderer(system) != nullptr;
}

// Visits the renderer-less systems below a game object, depth first.
template <class F> void VisitRendererlessChildren(const ParticleSystem& system, F&& visit)
{
    // A system without a game object has no transform to walk, so it simply has no children here.
    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Velto::GameObject& child = transform->GetChild(i).GetGameObject();
        ParticleSystem* childSystem = child.QueryComponent<ParticleSystem>();
        // Skipping a child also skips everything below it: a child with its own renderer draws its
        // own subtree, and a child without a system breaks the chain, just as it does in
        // FindDrawingSystem.
        if (childSystem == nullptr || HasRenderer(*childSystem))
            continue;
        visit(*childSystem);
        VisitRendererlessChildren(*childSystem, visit);
    }
}

LazyVertexFormat& ParticleVertexFormat()
{
    static LazyVertexFormat format{kParticleVertexChannels, nullptr};
    return format;
}

VertexDeclaration* ParticleDeclaration(const VertexChannelBindings& channels)
{
    return ParticleVertexFormat().Get()->GetVertexDeclaration(channels.sourceMask);
}

// Raw temporary memory, aligned to 16 bytes, with no constructors run. A count of zero still asks
// for one element, so each call can be paired with a FreeWithLabel under the same label.
template <class T> T* AllocateTemp(size_t n)
{
    return static_cast<T*>(AllocateWithLabel(sizeof(T) * (n > 0 ? n : 1), kMemTempAlloc, 0, 16, __FILE__, __LINE__));
}

// The render copy of one draw, freed with it.
struct DrawValues
{
    ParticleRenderValues values;
    explicit DrawValues(size_t n)
    {
        // Clear comes before the arrays are assigned, and capacity is set before
        // DrawParticleSystem may call AllocateSheetFrames. The colour and size arrays hold nothing
        // meaningful until UpdateRenderValues has filled them.
        values.Clear();
        values.capacity = n;
        values.color = AllocateTemp<uint32_t>(n);
        values.size = AllocateTemp<float>(n);
    }
    ~DrawValues()
    {
        FreeWithLabel(values.color, kMemTempAlloc);
        FreeWithLabel(values.size, kMemTempAlloc);
        values.ReleaseSheetFrames();
    }
    // A copy would free the same arrays twice.
    DrawValues(const DrawValues&) = delete;
    DrawValues& operator=(const DrawValues&) = delete;
};

// All drawn particles in one temporary block (the system's own and its
// renderer-less children's), world space.
struct MergedParticles
{
    ParticleArrays particles;
    uint8_t* block = nullptr;
    MergedParticles(size_t n, bool withAxis)
    {
        // The axis flag has to be set before BytesPerParticle is asked, so that the block is sized
        // for the same set of arrays that AssignExternal then lays out in it.
        particles.hasRotationAxis = withAxis;
        block = AllocateTemp<uint8_t>(n * particles.BytesPerParticle());
        particles.AssignExternal(block, n);
    }
    ~MergedParticles() { FreeWithLabel(block, kMemTempAlloc); }
    MergedParticles(const MergedParticles&) = delete;
    MergedParticles& operator=(const MergedParticles&) = delete;
};

// Appends one system's particles at start and fills their render values;
// local-space systems are brought into world space.
size_t AppendForDraw(ParticleSystem& system, ParticleArrays& merged, ParticleRenderValues& values, size_t start,
                     bool meshMode)
{
    const ParticleArrays& own = system.GetParticles();
    const size_t n = own.GetParticleCount();
    if (n == 0)
        return 0;
    // The caller's arrays must have room for start + n particles. The rotation axis is only
    // carried along in mesh mode, the one case where the merged block was made with it.
    merged.AppendFrom(own, start, meshMode, false);
    if (system.GetMainSettings().moveWithTransform)
    {
        const Matrix4x4f& m = system.GetState().localToWorld;
        for (size_t i = start; i < start + n; ++i)
        {
            // Positions take the full matrix; velocities and the axis are directions, so they must
            // not pick up the translation.
            merged.position[i] = m.MultiplyPoint3(merged.position[i]);
            merged.velocity[i] = m.MultiplyVector3(merged.velocity[i]);
            merged.moduleVelocity[i] = m.MultiplyVector3(merged.moduleVelocity[i]);
            if (meshMode)
                merged.rotationAxis[i] = m.MultiplyVector3(merged.rotationAxis[i]);
        }
    }
    // Each system fills its own range with its own modules, which is possible only while its
    // particles still lie together. The merged sort therefore comes afterwards and has to move the
    // values too.
    system.UpdateRenderValues(merged, values, start, start + n);
    return n;
}

void DrawMeshParticles(GfxDevice& device, const ParticleDrawContext& context, const ParticleSystemRenderer& renderer,
                       const ParticleArrays& particles, const ParticleRenderValues& values,
                       const VertexChannelBindings& channels)
{
    ParticleMeshSource meshes[kParticleMaxMeshes];
    const int meshCount = CollectParticleMeshes(renderer, meshes);
    if (meshCount == 0)
        return;
    ParticleMeshLayout layout;
    BuildParticleMeshLayout(meshes, meshCount, channels.sourceMask, layout);
    LazyVertexFormat format{layout.channels, nullptr};
    VertexDeclaration* declaration = format.Get()->GetVertexDeclaration(channels.sourceMask);
    device.SetWorldMatrix(context.localToWorld);
    DynamicVBO& vbo = device.GetDynamicVBO();
    const size_t n = particles.GetParticleCount();
    // The mesh follows from the particle's seed and not from its place in the array, so sorting
    // does not change which mesh a particle shows. The choice is kept in a byte and read twice,
    // once to size the chunk and once to fill it.
    std::vector<uint8_t> choice(n);
    for (size_t i = 0; i < n; ++i)
        choice[i] = static_cast<uint8_t>(ChooseParticleMesh(particles.randomSeed[i], meshCount));
    size_t first = 0;
    while (first < n)
    {
        // A particle joins while its vertices still fit what 16-bit indices
        // address; a chunk always takes at least one.
        uint32_t vertexTotal = 0, indexTotal = 0;
        size_t end = first;
        while (end < n)
        {
            const ParticleMeshSource& mesh = meshes[choice[end]];
            // The vertex test includes the mesh about to join, the index test only what is already
            // there, so a chunk closes after its indices first pass the limit. With a mesh of 24
            // vertices and 36 indices, 888 particles give 31968 indices and one more joins: 889
            // particles, 32004 indices, 21336 vertices.
            const bool fits = vertexTotal + mesh.vertexCount <= kParticleMeshChunkVertices &&
                              indexTotal <= kParticleMeshChunkIndices;
            if (end > first && !fits)
                break;
            vertexTotal += mesh.vertexCount;
            indexTotal += mesh.indexCount;
            ++end;
        }
        DynamicVBOChunk chunk;
        // Without a chunk the rest of this draw is dropped; chunks already drawn stay.
        if (!vbo.GetChunk(chunk, layout.stride, vertexTotal, indexTotal, kPrimitiveTriangles))
            return;
        uint8_t* out = chunk.vertices;
        uint16_t* indices = chunk.indices;
        // Vertices written so far in this chunk. Each mesh's indices start at zero, so they are
        // shifted by base to reach the particle's own copy of the vertices.
        uint32_t base = 0;
        for (size_t i = first; i < end; ++i)
        {
            const ParticleMeshSource& mesh = meshes[choice[i]];
            WriteMeshParticle(context, layout, mesh, particles, values, i, out);
            out += size_t(mesh.vertexCount) * layout.stride;
            for (uint32_t k = 0; k < mesh.indexCount; ++k)
                *indices++ = static_cast<uint16_t>(mesh.indices[k] + base);
            base += mesh.vertexCount;
        }
        vbo.ReleaseChunk(chunk, vertexTotal, indexTotal);
        vbo.DrawChunk(chunk, channels, declaration);
        first = end;
    }
}

void DrawBillboardChunks(GfxDevice& device, const ParticleDrawContext& context, const ParticleRendererSettings& settings,
                         const ParticleArrays& particles, const ParticleRenderValues& values,
                         const VertexChannelBindings& channels)
{
    // With an identity world matrix the vertices are taken as world positions, whatever space the
    // particles are simulated in.
    device.SetWorldMatrix(Identity());
    DynamicVBO& vbo = device.GetDynamicVBO();
    VertexDeclaration* declaration = ParticleDeclaration(channels);
    const size_t n = particles.GetParticleCount();
    for (size_t first = 0; first < n; first += kParticlesPerChunk)
    {
        // Four vertices per particle and no indices, as the chunk is drawn as quads. 12000
        // particles give runs of 5333, 5333 and 1334.
        const size_t run = std::min<size_t>(kParticlesPerChunk, n - first);
        const uint32_t vertices = static_cast<uint32_t>(run * 4);
        DynamicVBOChunk chunk;
        if (!vbo.GetChunk(chunk, kParticleVertexStride, vertices, 0, kPrimitiveQuads))
            return;
        FillBillboardVertices(context, settings, particles, values, chunk.vertices, first, first + run,
                              settings.renderMode);
        vbo.ReleaseChunk(chunk, vertices, 0);
        vbo.DrawChunk(chunk, channels, declaration);
    }
}
} // namespace

ParticleSystemRenderer* FindParticleRenderer(const ParticleSystem& system)
{
    Velto::GameObject* go = system.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

// Climbs one parent at a time and needs a ParticleSystem on every step: a plain game object
// between two systems ends the search with null.
ParticleSystem* FindDrawingSystem(ParticleSystem& system)
{
    ParticleSystem* current = &system;
    while (current != nullptr && !HasRenderer(*current))
    {
        Transform* transform = current->GetGameObjectPtr() != nullptr ? current->GetTransformPtr() : nullptr;
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObject().QueryComponent<ParticleSystem>() : nullptr;
    }
    return current;
}

void CollectRendererlessChildren(ParticleSystem& system, std::vector<ParticleSystem*>& out)
{
    VisitRendererlessChildren(system, [&](ParticleSystem& child) { out.push_back(&child); });
}

size_t CountDrawnParticles(ParticleSystem& system, bool includeOwn)
{
    // includeOwn only matters for a system that has a renderer; the particles of one without are
    // counted either way.
    size_t total = (includeOwn || !HasRenderer(system)) ? system.GetParticleCount() : 0;
    VisitRendererlessChildren(system, [&](ParticleSystem& child) { total += child.GetParticleCount(); });
    return total;
}

// Bounds pass through world space unless they are the drawing system's own local-space bounds,
// which are already in the target space. With no drawing system the result stays in world space.
// Only the system's own box may overwrite the output, because the children are merged after it.
void MergeDrawnBounds(ParticleSystem& system, MinMaxAABB& box, bool first)
{
    ParticleSystem* drawing = FindDrawingSystem(system);
    Transform* space = drawing != nullptr && drawing->GetGameObjectPtr() != nullptr ? drawing->GetTransformPtr()
                                                                                     : nullptr;
    const auto merge = [&](ParticleSystem& s, bool write) {
        const ParticleSystemRunState& st = s.GetState();
        AABB b = MinMaxAABB(st.boundsMin, st.boundsMax).ToAABB();
        // Local-space bounds of a child are in its own space: through the
        // world into the drawing renderer's.
        if (s.GetMainSettings().moveWithTransform && &s != drawing && s.GetGameObjectPtr() != nullptr)
            b = TransformAABBNoScale(b, s.GetTransform().GetPosition(), s.GetTransform().GetRotation());
        if ((!s.GetMainSettings().moveWithTransform || &s != drawing) && space != nullptr)
            b = InverseTransformAABBNoScale(b, space->GetPosition(), space->GetRotation());
        if (write)
            box = MinMaxAABB(b.GetMin(), b.GetMax());
        else
        {
            box.Encapsulate(b.GetMin());
            box.Encapsulate(b.GetMax());
        }
    };
    merge(system, first);
    VisitRendererlessChildren(system, [&](ParticleSystem& child) { merge(child, false); });
}

// Follows the same own-or-children rule as CountDrawnParticles. It must run before particles are
// gathered for mesh drawing, since AppendForDraw then copies and rotates the axis.
void EnsureRotationAxisForDraw(ParticleSystem& system, bool includeOwn)
{
    if (includeOwn || !HasRenderer(system))
        system.EnsureRotationAxis();
    VisitRendererlessChildren(system, [](ParticleSystem& child) { child.EnsureRotationAxis(); });
}

// Sorts small index and key pairs first and moves the particles only once their final places are
// known, so each particle is swapped few times however many compares the sort makes. Zero or one
// particle returns early.
void SortParticles(const Matrix4x4f& m, ParticleArrays& particles, int sortMode, ParticleRenderValues* values)
{
    // Modes outside 1..3 have no keys: drawn as they are.
    if (sortMode < kParticleSortByDistance || sortMode > kParticleSortOldestFirst)
        return;
    const size_t n = particles.GetParticleCount();
    if (n < 2)
        return;
    const size_t bytes = sizeof(SortEntry) * n + 15;
    alignas(16) uint8_t stack[kStackSortBytes];
    // One heap block serves both arrays: the entries in the first half, the destinations from
    // sizeof(SortEntry) * n on.
    uint8_t* heap = bytes > kStackSortBytes ? AllocateTemp<uint8_t>(sizeof(SortEntry) * 2 * n) : nullptr;
    uint32_t stackDestination[kStackSortBytes / sizeof(SortEntry)];
    SortEntry* entries = reinterpret_cast<SortEntry*>(heap != nullptr ? heap : stack);
    uint32_t* destination =
        heap != nullptr ? reinterpret_cast<uint32_t*>(heap + sizeof(SortEntry) * n) : stackDestination;

    // The camera's view axis in the matrix's space: the key is the depth.
    const Vector3f axis(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    // Makes the key the signed offset from the camera along its z axis. The view looks down
    // negative z, so particles in front get negative keys.
    const float d = -Dot(axis, Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)));
    for (size_t i = 0; i < n; ++i)
    {
        float key;
        if (sortMode == kParticleSortByDistance)
        {
            key = Dot(axis, particles.position[i]) + d;
            // Particles behind the camera, and a NaN key, for which the compare is false, take the
            // limit and sort last. In front, depth 10 gives -10 (bits C1200000) and depth 2 gives
            // -2 (bits C0000000); the larger bits go first, so the farther one is drawn first.
            key = key < kBehindKey ? key : kBehindKey;
        }
        else if (sortMode == kParticleSortYoungestFirst)
            key = 100.0f - particles.agePercent[i];
        else
            key = particles.agePercent[i];
        entries[i] = SortEntry{static_cast<uint32_t>(i), FloatBits(key)};
    }
    // Integer compares of the bits: a total order, whatever the floats
    // (NaN included) hold.
    std::sort(entries, entries + n, [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; });
    // Inverts the sorted list: destination[i] is the place where the particle now at i has to go.
    for (size_t k = 0; k < n; ++k)
        destination[entries[k].index] = static_cast<uint32_t>(k);
    for (size_t i = 0; i < n; ++i)
    {
        // Each swap puts one particle in its final place j, and the loop stays on i until the
        // right one has arrived. For destinations 2, 0, 1 it swaps 0 with 2, then 0 with 1, and is
        // done after two swaps.
        while (destination[i] != i)
        {
            const uint32_t j = destination[i];
            particles.Swap(i, j);
            if (values != nullptr)
                values->Swap(i, j);
            std::swap(destination[i], destination[j]);
        }
    }
    if (heap != nullptr)
        FreeWithLabel(heap, kMemTempAlloc);
}

void DrawParticleSystem(ParticleSystem& system, ParticleSystemRenderer& renderer, const VertexChannelBindings& channels,
                        uint8_t* destination, size_t total)
{
    const ParticleRendererSettings& settings = renderer.GetSettings();
    const bool meshMode = settings.renderMode == kParticleRenderMesh;
    const size_t own = system.GetParticleCount();
    // total counts the system and its renderer-less children, so a smaller own count means that
    // children have particles to draw and everything has to be gathered into one world-space
    // block.
    const bool merged = own < total;
    if (meshMode)
        EnsureRotationAxisForDraw(system, true);
    // Stays identity for merged particles, which AppendForDraw has already brought into world
    // space.
    Matrix4x4f local = Identity();
    if (!merged && system.GetMainSettings().moveWithTransform && system.GetGameObjectPtr() != nullptr)
        local = system.GetTransform().GetLocalToWorldMatrixNoScale();

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    Matrix4x4f cameraToWorld;
    // A view matrix that can't be inverted falls back to identity, so the draw goes on with the
    // sort seen from the origin.
    if (!Matrix4x4f::InvertAffine(view, cameraToWorld))
        cameraToWorld = Identity();

    DrawValues draw(total);
    ParticleRenderValues& values = draw.values;
    // Built in place only when needed. The particles pointer may point into it, so it has to live
    // until the vertices are written.
    std::optional<MergedParticles> gathered;
    ParticleArrays* particles = &system.GetParticles();
    if (merged)
    {
        gathered.emplace(total, meshMode);
        particles = &gathered->particles;
        size_t at = AppendForDraw(system, *particles, values, 0, meshMode);
        VisitRendererlessChildren(system, [&](ParticleSystem& child) {
            at += AppendForDraw(child, *particles, values, at, meshMode);
        });
        if (settings.sortMode != kParticleSortNone)
            SortParticles(cameraToWorld, *particles, settings.sortMode, &values);
    }
    else
    {
        // Must come before UpdateRenderValues, and before the context is built, which looks at
        // whether sheetFrame is set.
        if (system.GetUVModule().GetEnabled())
            values.AllocateSheetFrames();
        if (settings.sortMode != kParticleSortNone)
        {
            // The camera's frame in the particles' own space.
            Matrix4x4f worldToLocal, sortMatrix;
            if (!Matrix4x4f::InvertAffine(local, worldToLocal))
                worldToLocal = Identity();
            MultiplyAffineMatrices(worldToLocal, cameraToWorld, sortMatrix);
            // Reorders the system's live arrays, not a copy. The render values are computed after
            // this, so there are none to swap along.
            SortParticles(sortMatrix, *particles, settings.sortMode, nullptr);
        }
        system.UpdateRenderValues(*particles, values, 0, total);
    }

    ParticleCameraInfo camera;
    GetCurrentParticleCamera(camera);
    int tilesX = 1, tilesY = 1;
    system.GetSheetTiles(tilesX, tilesY);
    ParticleDrawContext context;
    BuildParticleDrawContext(context, view, local, camera, settings, settings.renderMode, tilesX, tilesY,
                             values.sheetFrame != nullptr);

    if (meshMode)
        DrawMeshParticles(device, context, renderer, *particles, values, channels);
    else if (destination != nullptr)
        FillBillboardVertices(context, settings, *particles, values, destination, 0, total, settings.renderMode);
    else
        DrawBillboardChunks(device, context, settings, *particles, values, channels);
}

// Greedy: entries join the open group while its total stays within 5333. Counts 3000, 2000, 1000,
// 6000 give the groups {0, 2, 5000}, {2, 1, 1000} and {3, 1, 6000}; an entry too large for one
// chunk stands alone. A run without particles gives no group.
void GroupParticleBatch(const int64_t* counts, int n, std::vector<ParticleBatchGroup>& out)
{
    out.clear();
    size_t t = 0;
    int first = 0;
    for (int i = 0; i < n;)
    {
        if (counts[i] < 0)
        {
            // The entry adds no particles but may still lie inside a group's range, so
            // DrawParticleBatch tests for a missing system again.
            ++i;
            continue;
        }
        const size_t c = static_cast<size_t>(counts[i]);
        if (t + c <= kParticlesPerChunk)
        {
            t += c;
            ++i;
        }
        else if (t == 0)
        {
            out.push_back({i, 1, c});
            first = ++i;
        }
        else
        {
            // Closes the group without advancing i: the same entry is looked at again with an
            // empty total, so the next pass must take it one way or the other.
            out.push_back({first, i - first, t});
            first = i;
            t = 0;
        }
    }
    if (t > 0)
        out.push_back({first, n - first, t});
}

// Every entry's renderer must be a ParticleSystemRenderer, as it is cast unchecked. total must
// equal the sum of the counts drawn below, because the shared chunk is sized, released and drawn
// by it.
void DrawParticleBatch(const RenderBatchEntry* entries, int count, size_t total, const VertexChannelBindings& channels)
{
    if (count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const bool applied = entries[0].renderer->ApplyPropertyBlock(device);
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunk chunk;
    // A larger total can't share a chunk; each system then gets a null destination and its
    // billboards go through chunks of their own.
    const bool chunked = total <= kParticlesPerChunk;
    const uint32_t vertices = static_cast<uint32_t>(total * 4);
    if (chunked && !vbo.GetChunk(chunk, kParticleVertexStride, vertices, 0, kPrimitiveQuads))
    {
        if (applied)
            Renderer::DropPropertyBlock(device);
        return;
    }
    size_t offset = 0;
    for (int i = 0; i < count; ++i)
    {
        ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(entries[i].renderer);
        Velto::GameObject* go = renderer->GetGameObjectPtr();
        ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
        if (system == nullptr || !IsDrawnRenderMode(renderer->GetSettings().renderMode))
            continue;
        const size_t n = CountDrawnParticles(*system, true);
        if (n == 0)
            continue;
        DrawParticleSystem(*system, *renderer, channels,
                           chunked ? chunk.vertices + offset * 4 * kParticleVertexStride : nullptr, n);
        // Counted in particles, so the next system's vertices start right after this one's: after
        // 100 particles, at vertex 400.
        offset += n;
    }
    if (!chunked)
        return;
    vbo.ReleaseChunk(chunk, vertices, 0);
    device.SetWorldMatrixAndType(Identity(), 0);
    vbo.DrawChunk(chunk, channels, ParticleDeclaration(channels));
    // A single entry saved no draw call and is left out of the batching statistics. Each particle
    // counts as two triangles and four vertices.
    if (count >= 2)
    {
        GfxDeviceStats::BatchCounters& batch = device.GetFrameStats().counters.dynamicBatching;
        batch.batches += 1;
        batch.objects += static_cast<uint32_t>(count);
        batch.triangles += static_cast<uint32_t>(total * 2);
        batch.vertices += vertices;
    }
}
