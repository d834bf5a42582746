/*
 * Turns live particles into vertices, either as quads or as copies of meshes.
 * BuildParticleDrawContext first condenses view, camera, sheet and renderer settings into one
 * context, which the vertex writers read and do not change. For quads, FillBillboardVertices picks
 * a filler by render mode, and each filler writes four vertices per particle in world space. For
 * meshes, the usable sources are collected, one layout is built to fit them all, and
 * WriteMeshParticle writes a chosen mesh in the particles' own space.
 */
#include "Runtime/particles/internal/ParticleVertices.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "core/math/Quaternion.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/particles/internal/ParticleCurves.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kQuarterTurn = 0.78539812f;
constexpr uint32_t kMeshChoiceOffset = 0xBC524E5Fu; // -1135456673

Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// The size a quad is drawn at: the particle's, unless the limit at its
// depth is smaller. A negative limit (behind a perspective camera) never
// clamps.
float LimitedSize(const ParticleDrawContext& c, const Vector3f& position, float size)
{
    const Matrix4x4f& mv = c.modelView;
    // Only the depth is needed, so just the third row of modelView is applied. In front of the
    // camera z is negative and so is the perspective factor, which makes the limit grow with
    // distance: factor -2 at z -5 allows size 10.
    const float z = mv.Get(2, 0) * position.x + mv.Get(2, 1) * position.y + mv.Get(2, 2) * position.z + mv.Get(2, 3);
    const float limit = c.orthographicMaxSize + c.perspectiveSizeFactor * z;
    return (limit >= 0.0f && limit < size) ? limit : size;
}

struct SheetFrame
{
    float uLeft, uRight, vBottom, vTop;
};

// Frames count left to right and from the top row down, while v grows upwards. On a 4 by 2 sheet
// frame 5 is column 1, row 1: u 0.25 to 0.5, v 0 to 0.5. Nothing bounds the frame: 8 falls one row
// below the sheet, at v -0.5 to 0.
SheetFrame FrameRect(const ParticleDrawContext& c, uint32_t frame)
{
    const uint32_t tilesX = static_cast<uint32_t>(c.tilesX);
    const float column = static_cast<float>(frame % tilesX);
    const float row = static_cast<float>(frame / tilesX);
    SheetFrame r;
    r.uLeft = c.tileWidth * column;
    r.uRight = r.uLeft + c.tileWidth;
    r.vBottom = 1.0f - c.tileHeight - c.tileHeight * row;
    r.vTop = r.vBottom + c.tileHeight;
    return r;
}

// The sheet frame of a sheet position, and the blend towards the next.
uint32_t SheetFrameOf(const ParticleDrawContext& c, float sheet, float& blend)
{
    // With 8 tiles a position of 0.3 gives 2.4: frame 2, blended 0.4 towards frame 3. Position 1
    // gives frame 8 with blend 0, one past the last index.
    float f = sheet * static_cast<float>(c.tileCount);
    // A sheet position outside [0, 1] (or NaN) must not reach the integer
    // conversion: past the sheet's last frame is as far as it goes.
    const float last = static_cast<float>(c.tileCount);
    if (!(f >= 0.0f))
        f = 0.0f;
    else if (f > last)
        f = last;
    const uint32_t n = static_cast<uint32_t>(f);
    blend = f - static_cast<float>(n);
    return n;
}

// The corners' texture coordinates: current frame in texcoord 0, the next
// in the tangent's first two components, the blend in its third.
void WriteCornerUVs(const ParticleDrawContext& c, const ParticleRenderValues& values, size_t i, ParticleVertex* v)
{
    if (!c.hasSheet)
    {
        static const float kCorners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k)
        {
            v[k].uv = Vector2f(kCorners[k][0], kCorners[k][1]);
            v[k].tangent = Vector4f(kCorners[k][0], kCorners[k][1], 0.0f, 0.0f);
        }
        return;
    }
    float blend = 0.0f;
    const uint32_t n = SheetFrameOf(c, values.sheetFrame[i], blend);
    const SheetFrame a = FrameRect(c, n);
    const SheetFrame b = FrameRect(c, n + 1);
    // Corner order is top left, top right, bottom right, bottom left. It has to match the order of
    // the fillers' offsets, or the image would be turned or mirrored.
    v[0].uv = Vector2f(a.uLeft, a.vTop);
    v[1].uv = Vector2f(a.uRight, a.vTop);
    v[2].uv = Vector2f(a.uRight, a.vBottom);
    v[3].uv = Vector2f(a.uLeft, a.vBottom);
    v[0].tangent = Vector4f(b.uLeft, b.vTop, blend, 0.0f);
    v[1].tangent = Vector4f(b.uRight, b.vTop, blend, 0.0f);
    v[2].tangent = Vector4f(b.uRight, b.vBottom, blend, 0.0f);
    v[3].tangent = Vector4f(b.uLeft, b.vBottom, blend, 0.0f);
}

// Corners at P + offset k (world), normals bent by those offsets.
void WriteQuad(const ParticleDrawContext& c, const Vector3f& p, const Vector3f (&offsets)[4], uint32_t color,
               ParticleVertex* v)
{
    for (int k = 0; k < 4; ++k)
    {
        v[k].position = p + offsets[k];
        v[k].normal = c.baseNormal + offsets[k] * c.cornerNormalWeight;
        v[k].color = color;
    }
}

// The corners are turned in view space and then taken to world; opposite corners are negations, so
// two of them give all four. At size 2 and rotation 0, o0 is (-1, 1), the top left; a quarter turn
// moves it to (1, 1), so positive rotation is clockwise on screen. out must already point at the
// vertices of particle first.
void FillFacing(const ParticleDrawContext& c, const ParticleArrays& ps, const ParticleRenderValues& values,
                ParticleVertex* out, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i, out += 4)
    {
        const Vector3f p = c.localToWorld.MultiplyPoint3(ps.position[i]);
        const float h = LimitedSize(c, ps.position[i], values.size[i]) * 0.5f;
        const float s = h * std::sin(ps.rotation[i]);
        const float co = h * std::cos(ps.rotation[i]);
        const Vector3f o0 = Rotate(c.cameraToWorld, Vector3f(s - co, s + co, 0.0f));
        const Vector3f o1 = Rotate(c.cameraToWorld, Vector3f(s + co, co - s, 0.0f));
        const Vector3f offsets[4] = {o0, o1, -o0, -o1};
        WriteQuad(c, p, offsets, values.color[i], out);
        WriteCornerUVs(c, values, i, out);
    }
}

void FillFlat(const ParticleDrawContext& c, const ParticleArrays& ps, const ParticleRenderValues& values,
              ParticleVertex* out, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i, out += 4)
    {
        const Vector3f p = c.localToWorld.MultiplyPoint3(ps.position[i]);
        const float h = LimitedSize(c, ps.position[i], values.size[i]) * 0.5f;
        // The added 45 degrees put the corners on the diagonals of the two spans at rotation 0.
        // With unit spans a corner lies h from the centre: size 2 gives a distance of 1, where
        // FillFacing has 1.414.
        const float a = ps.rotation[i] + kQuarterTurn;
        const float z = h * std::cos(a);
        const float s = h * std::sin(a);
        const Vector3f o0 = Rotate(c.cameraToWorld, c.xSpan * z + c.ySpan * s);
        const Vector3f o1 = Rotate(c.cameraToWorld, c.ySpan * z - c.xSpan * s);
        const Vector3f offsets[4] = {o0, o1, -o0, -o1};
        WriteQuad(c, p, offsets, values.color[i], out);
        WriteCornerUVs(c, values, i, out);
    }
}

void FillStretched(const ParticleDrawContext& c, const ParticleRendererSettings& settings, const ParticleArrays& ps,
                   const ParticleRenderValues& values, ParticleVertex* out, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i, out += 4)
    {
        const Vector3f p = c.localToWorld.MultiplyPoint3(ps.position[i]);
        const float s = LimitedSize(c, ps.position[i], values.size[i]);
        // The particle's velocity as the camera sees it. Both terms have to be in view space,
        // where cameraVelocity already is.
        const Vector3f u = Rotate(c.modelView, ps.velocity[i] + ps.moduleVelocity[i]) -
                           c.cameraVelocity * settings.cameraVelocityScale;
        const float uu = SqrMagnitude(u);
        Vector3f tail = p;
        // Stays in use when the particle hardly moves: head and tail then coincide and the quad
        // has no area.
        Vector3f half(s * 0.5f, 0.0f, 0.0f);
        if (uu > 1e-5f)
        {
            const Vector3f center = c.view.MultiplyPoint3(p);
            // Scaling u by g gives a streak of speed * velocityScale + size * lengthScale. With
            // speed 4, velocityScale 0.5, size 1 and lengthScale 2, g is 0.5 + 2 / 4 = 1 and the
            // streak is 4 long. The length uses the unlimited size, the width the limited one.
            const float g = settings.velocityScale + settings.lengthScale * values.size[i] / std::sqrt(uu);
            const Vector3f t = center - u * g;
            // The x and y of the cross product of t and center, which lay the width across both
            // the streak and the line of sight. When the streak points straight at the view origin
            // both are 0, and skipping the division leaves a zero width instead of NaN.
            float dx = center.z * t.y - center.y * t.z;
            float dy = center.x * t.z - center.z * t.x;
            const float len = std::sqrt(dx * dx + dy * dy);
            if (len != 0.0f)
            {
                dx /= len;
                dy /= len;
            }
            half = Vector3f(dx * s * 0.5f, dy * s * 0.5f, 0.0f);
            tail = c.cameraToWorld.MultiplyPoint3(t);
        }
        const Vector3f hw = Rotate(c.cameraToWorld, half);
        // Vertices 0 and 3 are the head, 1 and 2 the tail, so without a sheet u runs from head to
        // tail and v across the width.
        out[0].position = p + hw;
        out[1].position = tail + hw;
        out[2].position = tail - hw;
        out[3].position = p - hw;
        const Vector3f bentOut = c.baseNormal + hw * c.cornerNormalWeight;
        const Vector3f bentIn = c.baseNormal - hw * c.cornerNormalWeight;
        out[0].normal = out[1].normal = bentOut;
        out[2].normal = out[3].normal = bentIn;
        out[0].color = out[1].color = out[2].color = out[3].color = values.color[i];
        WriteCornerUVs(c, values, i, out);
    }
}
} // namespace

bool GetCurrentParticleCamera(ParticleCameraInfo& out)
{
    out = ParticleCameraInfo();
    const Camera* camera = GetCameraManager().GetCurrentCamera();
    if (camera == nullptr)
        return false;
    out.present = true;
    out.orthographic = camera->GetOrthographic();
    out.nearClip = camera->GetNear();
    out.velocity = camera->GetVelocity();
    const Rectf viewport = camera->GetScreenViewportRect();
    // Measured at the near plane, which the perspective limit relies on when it divides by
    // nearClip.
    const Vector3f left = camera->ScreenToWorldPoint(Vector3f(viewport.x, viewport.y, out.nearClip));
    const Vector3f right = camera->ScreenToWorldPoint(Vector3f(viewport.x + viewport.width, viewport.y, out.nearClip));
    out.viewportWorldWidth = Magnitude(right - left);
    return true;
}

void BuildParticleDrawContext(ParticleDrawContext& c, const Matrix4x4f& view, const Matrix4x4f& localToWorld,
                              const ParticleCameraInfo& camera, const ParticleRendererSettings& settings, int renderMode,
                              int tilesX, int tilesY, bool hasSheet)
{
    c.view = view;
    c.localToWorld = localToWorld;
    c.modelView = view * localToWorld;
    if (!Matrix4x4f::InvertAffine(view, c.cameraToWorld))
        c.cameraToWorld.MakeIdentity();
    const Vector3f& v = camera.velocity;
    c.cameraVelocity = Vector3f(view.Get(0, 0) * v.x + view.Get(0, 1) * v.y + view.Get(0, 2) * v.z,
                                view.Get(1, 0) * v.x + view.Get(1, 1) * v.y + view.Get(1, 2) * v.z,
                                view.Get(2, 0) * v.x + view.Get(2, 1) * v.y + view.Get(2, 2) * v.z);

    // The largest size allowed at the near plane, as a share of the viewport's width. Width 2,
    // maxParticleSize 0.5 and nearClip 0.5 give w 1 and a perspective factor of -2, so 5 units
    // away the limit is 10, again half of the 20 units visible there.
    const float w = camera.viewportWorldWidth * settings.maxParticleSize;
    if (!camera.present)
    {
        c.orthographicMaxSize = std::numeric_limits<float>::infinity();
        c.perspectiveSizeFactor = 0.0f;
    }
    else if (camera.orthographic)
    {
        c.orthographicMaxSize = w;
        c.perspectiveSizeFactor = 0.0f;
    }
    else
    {
        c.orthographicMaxSize = 0.0f;
        c.perspectiveSizeFactor = camera.nearClip != 0.0f ? -w / camera.nearClip : 0.0f;
    }

    // At least 1, because FrameRect takes a remainder by tilesX and the tile sizes divide by both
    // counts.
    c.tilesX = tilesX > 0 ? tilesX : 1;
    c.tilesY = tilesY > 0 ? tilesY : 1;
    c.tileCount = c.tilesX * c.tilesY;
    c.tileWidth = 1.0f / static_cast<float>(c.tilesX);
    c.tileHeight = 1.0f / static_cast<float>(c.tilesY);
    c.hasSheet = hasSheet;

    c.xSpan = c.ySpan = Vector3f(0, 0, 0);
    if (renderMode == kParticleRenderHorizontal)
    {
        // World axes brought into view space; FillFlat takes them back through cameraToWorld, so
        // the quad stays in the world's x-z plane as the camera turns.
        c.xSpan = Rotate(view, Vector3f(-1.0f, 0.0f, 0.0f));
        c.ySpan = Rotate(view, Vector3f(0.0f, 0.0f, 1.0f));
    }
    else if (renderMode == kParticleRenderVertical)
    {
        c.ySpan = Rotate(view, Vector3f(0.0f, 1.0f, 0.0f));
        const Vector3f flat(view.Get(2, 2), 0.0f, -view.Get(0, 2));
        const float len = Magnitude(flat);
        c.xSpan = len > 1e-5f ? Rotate(view, flat / len) : Vector3f(0, 0, 0);
    }

    // Blends between bent and flat normals: at 0 the sine is 0 and a normal is the weighted corner
    // offset alone, at 1 the angle is 90 degrees and the corners share the flat direction.
    const float a = settings.normalDirection * 90.0f * kDegreesToRadians;
    // The flat direction in view space: towards the camera for the facing
    // modes, the quad's own plane normal for the flat ones.
    Vector3f direction(0.0f, 0.0f, 1.0f);
    if (renderMode == kParticleRenderHorizontal || renderMode == kParticleRenderVertical)
    {
        const Vector3f n = Cross(c.xSpan, c.ySpan);
        const float len = Magnitude(n);
        direction = len > 1e-5f ? n / len : Vector3f(0, 0, 0);
    }
    c.baseNormal = Rotate(c.cameraToWorld, direction * std::sin(a));
    // Facing corners lie the root of 2 times farther out than flat ones of the same size;
    // 0.70710677 evens that out, so both bend their normals equally.
    c.cornerNormalWeight = (renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f) * std::cos(a);
}

// out has to hold (end - first) * 4 vertices and begins with those of particle first. A mode not
// listed writes nothing.
void FillBillboardVertices(const ParticleDrawContext& context, const ParticleRendererSettings& settings,
                           const ParticleArrays& particles, const ParticleRenderValues& values, uint8_t* out,
                           size_t first, size_t end, int renderMode)
{
    ParticleVertex* v = reinterpret_cast<ParticleVertex*>(out);
    switch (renderMode)
    {
    case kParticleRenderBillboard:
        FillFacing(context, particles, values, v, first, end);
        break;
    case kParticleRenderStretched:
        FillStretched(context, settings, particles, values, v, first, end);
        break;
    case kParticleRenderHorizontal:
    case kParticleRenderVertical:
        FillFlat(context, particles, values, v, first, end);
        break;
    default:
        break;
    }
}

// ---- mesh particles

int CollectParticleMeshes(const ParticleSystemRenderer& renderer, ParticleMeshSource out[kParticleMaxMeshes])
{
    // Collection stops at the first slot that cannot be drawn, so the entries match renderer slots
    // 0 to count - 1, and usable meshes behind a gap are left out. The entries borrow pointers
    // into the renderer's indices and the mesh's vertex data, and must not outlive them.
    int count = 0;
    for (int i = 0; i < int(kParticleMaxMeshes); ++i)
    {
        const Mesh* mesh = renderer.GetCachedMesh(i);
        const dynamic_array<uint16_t>& indices = renderer.GetCachedMeshIndices(i);
        if (mesh == nullptr || indices.empty())
            break;
        VertexData& data = const_cast<VertexData&>(mesh->GetVertexData());
        // A chunk's 16-bit indices address 65536 vertices: a larger mesh
        // cannot be drawn as one particle.
        if (data.GetDataPtr() == nullptr || data.GetVertexCount() == 0 || data.GetVertexCount() > 65536)
            break;
        ParticleMeshSource& s = out[count++];
        s = ParticleMeshSource();
        s.mesh = mesh;
        s.vertexCount = data.GetVertexCount();
        s.indices = indices.data();
        s.indexCount = static_cast<uint32_t>(indices.size());
        const auto channel = [&](int c, int format, int dimension) -> const uint8_t* {
            StrideIterator<uint8_t> it = data.MakeStrideIterator<uint8_t>(c, format, dimension);
            s.strides[c] = it.stride;
            return it.pointer;
        };
        s.position = channel(kShaderChannelVertex, kChannelFormatFloat, 3);
        s.normal = channel(kShaderChannelNormal, kChannelFormatFloat, 3);
        s.tangent = channel(kShaderChannelTangent, kChannelFormatFloat, 4);
        s.color = channel(kShaderChannelColor, kChannelFormatColor, 4);
        for (int t = 0; t < 4; ++t)
        {
            const ChannelInfo& info = data.GetChannel(kShaderChannelTexCoord0 + t);
            if (info.format != kChannelFormatFloat || info.dimension == 0)
                continue;
            s.uv[t] = channel(kShaderChannelTexCoord0 + t, kChannelFormatFloat, 1);
            s.uvDimension[t] = s.uv[t] != nullptr ? info.dimension : 0;
        }
        if (s.position == nullptr)
        {
            // Takes the half-filled entry back out of the count.
            --count;
            break;
        }
    }
    return count;
}

// One layout serves all the meshes, so each can be written into the same buffer. Colour is
// included whatever the shader asks for, as it carries the particle's colour, and tangents bring
// normals with them.
void BuildParticleMeshLayout(const ParticleMeshSource* meshes, int count, uint32_t shaderChannels,
                             ParticleMeshLayout& out)
{
    out = ParticleMeshLayout();
    out.tangents = (shaderChannels & kChannelMaskTangent) != 0;
    out.normals = out.tangents || (shaderChannels & kChannelMaskNormal) != 0;
    uint32_t mask = kChannelMaskVertex | kChannelMaskColor;
    if (out.normals)
        mask |= kChannelMaskNormal;
    if (out.tangents)
        mask |= kChannelMaskTangent;
    // A set counts when the shader reads it and some mesh has it. uvSets is the highest such set
    // plus 1, so gaps are laid out too: sets 0 and 2 give 3.
    for (int t = 0; t < 4; ++t)
    {
        if (!(shaderChannels & (kChannelMaskTexCoord0 << t)))
            continue;
        int dimension = 0;
        for (int m = 0; m < count; ++m)
            dimension = std::max(dimension, meshes[m].uvDimension[t]);
        if (dimension > 0)
            out.uvSets = t + 1;
    }
    ChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    for (int t = 0; t < out.uvSets; ++t)
    {
        // A set is at least two floats wide, and beyond that the widest mesh decides: widths 2 and
        // 4 give 4.
        int dimension = 2;
        for (int m = 0; m < count; ++m)
            dimension = std::max(dimension, meshes[m].uvDimension[t]);
        out.uvDimension[t] = dimension;
        formats[kShaderChannelTexCoord0 + t].dimension = static_cast<uint8_t>(dimension);
        mask |= kChannelMaskTexCoord0 << t;
    }
    out.channels = mask;
    ChannelTable table;
    out.stride = static_cast<uint32_t>(BuildDefaultChannelLayout(mask, formats, table));
    for (int c = 0; c < kShaderChannelCount; ++c)
        out.offsets[c] = table[c].offset;
}

// Splits [0, 1] into equal parts and takes the one holding the number drawn from the seed. With 4
// meshes 0.3 gives mesh 1; a value on a border, such as 0.25, goes to the lower part. A count of 0
// also returns 0, so a caller must rule that out before indexing.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount)
{
    if (meshCount <= 1)
        return 0;
    const float r = ParticleRandomFactor(randomSeed, kMeshChoiceOffset);
    const float m = static_cast<float>(meshCount);
    for (int j = 0; j < meshCount; ++j)
        if (static_cast<float>(j) / m <= r && r <= static_cast<float>(j + 1) / m)
            return j;
    return meshCount - 1;
}

// Writes mesh.vertexCount vertices of layout.stride bytes from out on. The layout must have been
// built with this mesh among its sources, or texture coordinates could be cut short. The
// particle's size is used without the camera limit that quads get.
void WriteMeshParticle(const ParticleDrawContext& c, const ParticleMeshLayout& layout, const ParticleMeshSource& mesh,
                       const ParticleArrays& ps, const ParticleRenderValues& values, size_t i, uint8_t* out)
{
    Vector3f axis(0.0f, 1.0f, 0.0f);
    if (ps.hasRotationAxis)
    {
        const float len = Magnitude(ps.rotationAxis[i]);
        if (len > 1e-5f)
            axis = ps.rotationAxis[i] / len;
    }
    const float half = ps.rotation[i] * 0.5f;
    const float sh = std::sin(half);
    Matrix4x4f r;
    r.MakeTranslationRotation(ps.position[i], Quaternionf(axis.x * sh, axis.y * sh, axis.z * sh, std::cos(half)));
    // r holds rotation and position; m adds the size in its upper 3x3 part, which leaves the
    // position unscaled. Points go through m and normals through r, so size does not change a
    // normal's length.
    Matrix4x4f m = r;
    const float size = values.size[i];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.Get(row, col) *= size;

    const uint32_t particleColor = values.color[i];
    uint32_t sheetFrame = 0;
    float blend = 0.0f;
    float column = 0.0f, row = 0.0f;
    if (c.hasSheet)
    {
        sheetFrame = SheetFrameOf(c, values.sheetFrame[i], blend);
        column = static_cast<float>(sheetFrame % static_cast<uint32_t>(c.tilesX));
        row = static_cast<float>(sheetFrame / static_cast<uint32_t>(c.tilesX));
    }

    const auto at = [&](const uint8_t* base, int channel, uint32_t v) { return base + size_t(v) * mesh.strides[channel]; };
    for (uint32_t v = 0; v < mesh.vertexCount; ++v, out += layout.stride)
    {
        Vector3f p;
        std::memcpy(&p, at(mesh.position, kShaderChannelVertex, v), sizeof(p));
        const Vector3f wp = m.MultiplyPoint3(p);
        std::memcpy(out + layout.offsets[kShaderChannelVertex], &wp, sizeof(wp));
        if (layout.normals)
        {
            // The shared layout can have normals that this mesh lacks; zeros then keep old buffer
            // contents from showing through.
            Vector3f n(0, 0, 0);
            if (mesh.normal != nullptr)
            {
                std::memcpy(&n, at(mesh.normal, kShaderChannelNormal, v), sizeof(n));
                n = r.MultiplyVector3(n);
            }
            std::memcpy(out + layout.offsets[kShaderChannelNormal], &n, sizeof(n));
        }
        if (layout.tangents)
        {
            Vector4f t(0, 0, 0, 0);
            if (mesh.tangent != nullptr)
            {
                std::memcpy(&t, at(mesh.tangent, kShaderChannelTangent, v), sizeof(t));
                const Vector3f turned = r.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                t = Vector4f(turned.x, turned.y, turned.z, t.w);
            }
            std::memcpy(out + layout.offsets[kShaderChannelTangent], &t, sizeof(t));
        }
        uint8_t meshColor[4] = {255, 255, 255, 255};
        if (mesh.color != nullptr)
            std::memcpy(meshColor, at(mesh.color, kShaderChannelColor, v), 4);
        uint8_t particleBytes[4];
        std::memcpy(particleBytes, &particleColor, 4);
        uint8_t* color = out + layout.offsets[kShaderChannelColor];
        // The + 1 makes white neutral: mesh 255 gives 256 * p >> 8 = p. Mesh 127 with particle 200
        // gives 128 * 200 >> 8 = 100, and mesh 0 gives 0.
        for (int k = 0; k < 4; ++k)
            color[k] = static_cast<uint8_t>(((uint32_t(meshColor[k]) + 1) * particleBytes[k]) >> 8);
        for (int t = 0; t < layout.uvSets; ++t)
        {
            float uv[4] = {0, 0, 0, 0};
            const int have = mesh.uvDimension[t];
            if (mesh.uv[t] != nullptr)
                std::memcpy(uv, at(mesh.uv[t], kShaderChannelTexCoord0 + t, v), sizeof(float) * size_t(have));
            if (t == 0 && c.hasSheet)
            {
                // Squeezes the mesh's coordinates into the tile. On a 4 by 2 sheet with frame 5,
                // (0.5, 0.5) becomes (1.5 * 0.25, 0.25 + 1 - 0.5 - 0.5) = (0.375, 0.25), the
                // middle of that tile.
                uv[0] = (uv[0] + column) * c.tileWidth;
                uv[1] = uv[1] * c.tileHeight + 1.0f - c.tileHeight - row * c.tileHeight;
                // The blend travels in the third component, so a mesh whose first set has just two
                // gets none.
                if (have >= 3)
                    uv[2] = blend;
            }
            // Copies the layout's width, not the mesh's; components the mesh lacks go out as the
            // zeros uv started with.
            std::memcpy(out + layout.offsets[kShaderChannelTexCoord0 + t], uv,
                        sizeof(float) * size_t(layout.uvDimension[t]));
        }
    }
}
