// Particle vertices: the corners, texture coordinates and normals of each
// billboard mode, the size limit of perspective and orthographic cameras,
// the stretched quad's length and width, sheet frames, and mesh particles.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/particles/internal/ParticleCurves.h"
#include "Runtime/particles/internal/ParticleVertices.h"
#include "tests/particles/rendering/ParticleRenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace particles_test;

// The render copy of a test's particles, with or without sheet positions.
struct Values
{
    // These vectors own the data and values holds raw pointers into them, so a Values must outlive
    // the Fill that reads it. It is passed by reference because a copy would still point into the
    // first one's vectors.
    std::vector<uint32_t> color;
    std::vector<float> size, sheet;
    ParticleRenderValues values;
    Values(const ParticleArrays& p, std::vector<float> sheetFrames = {})
        : color(p.color.begin(), p.color.end()), size(p.size.begin(), p.size.end()), sheet(std::move(sheetFrames))
    {
        // The pointers are taken once the vectors have their final size; growing one afterwards
        // would leave its pointer dangling.
        values.color = color.data();
        values.size = size.data();
        // Null is the sign for "no sheet": Fill tests this pointer to tell the draw context
        // whether there are sheet positions. data() of an empty vector need not be null, so
        // emptiness is asked for directly.
        values.sheetFrame = sheet.empty() ? nullptr : sheet.data();
        values.capacity = color.size();
    }
};

// Builds the draw context first, then the vertices from it, four per particle. For an unturned
// facing quad index 0 is the top left, 1 the top right, 2 the bottom right and 3 the bottom left;
// the tests rely on that order.
std::vector<ParticleVertex> Fill(const ParticleArrays& p, Values& v, int mode, const ParticleRendererSettings& settings,
                                 const ParticleCameraInfo& camera = ParticleCameraInfo(),
                                 const Matrix4x4f& view = Matrix4x4f(Matrix4x4f::IdentityTag{}), int tilesX = 1,
                                 int tilesY = 1)
{
    ParticleDrawContext c;
    BuildParticleDrawContext(c, view, Matrix4x4f(Matrix4x4f::IdentityTag{}), camera, settings, mode, tilesX, tilesY,
                             v.values.sheetFrame != nullptr);
    // The fill gets a bare byte pointer and no size, so room for four vertices per particle has to
    // exist before the call.
    std::vector<ParticleVertex> out(p.GetParticleCount() * 4);
    FillBillboardVertices(c, settings, p, v.values, reinterpret_cast<uint8_t*>(out.data()), 0, p.GetParticleCount(),
                          mode);
    return out;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what, float eps = 1e-5f)
{
    // The tolerance is absolute and applies per component. EXPECT instead of ASSERT lets one call
    // report x, y and z together.
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

ParticleArrays& OneParticle(ParticleArrays& p, Vector3f at, float size, float rotation = 0.0f)
{
    // The fill sets up the particle and the three fields are then written over it. Values has to
    // be built after this call, since it copies size and colour and would miss later changes.
    FillParticles(p, 1);
    p.position[0] = at;
    p.size[0] = size;
    p.rotation[0] = rotation;
    return p;
}
} // namespace

TEST(ParticleVertices, FacingBillboardCornersTextureCoordinatesAndBentNormals)
{
    const float h = 0.5f;
    const struct
    {
        // Radians, turning clockwise with x to the right and y up: a quarter turn takes corner 0
        // from (-0.5, 0.5) to (0.5, 0.5), a half turn takes it to (0.5, -0.5).
        float rotation;
        Vector3f corner0;
    } rotations[] = {{0.0f, Vector3f(-h, h, 0)}, {1.5707964f, Vector3f(h, h, 0)}, {3.1415927f, Vector3f(h, -h, 0)}};
    for (const auto& r : rotations)
    {
        ParticleArrays p;
        OneParticle(p, Vector3f(0, 0, -4), 1.0f, r.rotation);
        Values v(p);
        ParticleRendererSettings s;
        s.normalDirection = 0.0f; // fully bent towards the corners
        const std::vector<ParticleVertex> q = Fill(p, v, kParticleRenderBillboard, s);
        ExpectNear(q[0].position, r.corner0 + Vector3f(0, 0, -4), "corner 0");
        ExpectNear(q[2].position, -r.corner0 + Vector3f(0, 0, -4), "corner 2 opposite");
        // Fully bent, the normal has no part along z. For the unturned quad it is (-0.5, 0.5, 0) x
        // 0.7071, about (-0.354, 0.354, 0), which has length 0.5: the bent normal is not of unit
        // length.
        ExpectNear(q[0].normal, r.corner0 * 0.70710677f, "normal bent by the corner's offset");
        EXPECT_NEAR(Magnitude(q[1].position - q[0].position), 1.0f, 1e-5f) << "the side is the size";
    }

    ParticleArrays p;
    OneParticle(p, Vector3f(2, 1, 0), 1.0f);
    Values v(p);
    // The camera 10 units along +z, looking back at the origin: its view
    // matrix moves the world by -10 along z.
    Matrix4x4f view(Matrix4x4f::IdentityTag{});
    view.Get(2, 3) = -10.0f;
    const std::vector<ParticleVertex> q = Fill(p, v, kParticleRenderBillboard, ParticleRendererSettings(),
                                               ParticleCameraInfo(), view);
    const Vector3f corners[4] = {Vector3f(-h, h, 0), Vector3f(h, h, 0), Vector3f(h, -h, 0), Vector3f(-h, -h, 0)};
    // v is 1 along the top edge and 0 along the bottom one, so texture rows count upwards.
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        // The expected corners hold no trace of the view's -10: the vertices are in world space,
        // not in camera space.
        ExpectNear(q[k].position, Vector3f(2, 1, 0) + corners[k], "world corner");
        EXPECT_EQ(q[k].uv.x, uvs[k][0]);
        EXPECT_EQ(q[k].uv.y, uvs[k][1]);
        // The tangent carries the next frame's texture coordinates in x and y and the blend in z.
        // Without a sheet it repeats the quad's own coordinates.
        EXPECT_EQ(q[k].tangent.x, uvs[k][0]);
        EXPECT_EQ(q[k].tangent.z, 0.0f) << "no blend without a sheet";
        ExpectNear(q[k].normal, Vector3f(0, 0, 1), "flat normal", 1e-6f);
        EXPECT_EQ(q[k].color, 0xFFFFFFFFu);
    }
}

TEST(ParticleVertices, HorizontalAndVerticalQuadsLieInTheirPlanesWithCornersHalfTheSizeOut)
{
    const struct
    {
        int mode;
        int flatAxis; // the world axis the corners never leave 0 on
    } modes[] = {{kParticleRenderHorizontal, 1}, {kParticleRenderVertical, 2}};
    for (const auto& m : modes)
    {
        ParticleArrays p;
        OneParticle(p, Vector3f(0, 0, 0), 1.0f);
        Values v(p);
        const std::vector<ParticleVertex> q = Fill(p, v, m.mode, ParticleRendererSettings());
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(q[k].position[m.flatAxis], 0.0f, 1e-6f) << m.mode << " corner " << k;
            // Here the size is the diagonal, not the side: at size 1 a corner is 0.5 from the
            // centre and the side is about 0.707. A facing billboard of size 1 has a side of 1 and
            // corners 0.707 out.
            EXPECT_NEAR(Magnitude(q[k].position), 0.5f, 1e-5f) << m.mode << " corner " << k;
            // The two axes that span the plane, found by wrapping round: flat axis 1 gives 2 and
            // 0, flat axis 2 gives 0 and 1.
            const int a = (m.flatAxis + 1) % 3, b = (m.flatAxis + 2) % 3;
            EXPECT_NEAR(std::fabs(q[k].position[a]), std::fabs(q[k].position[b]), 1e-5f) << "on a diagonal";
        }
        ExpectNear(q[0].position, -q[2].position, "opposite corners");
    }
}

TEST(ParticleVertices, TheSizeLimitFollowsDepthForPerspectiveCamerasOnly)
{
    // Near plane 1 unit out and 2 units wide: 10 units wide at depth 5.
    ParticleCameraInfo perspective;
    perspective.present = true;
    perspective.nearClip = 1.0f;
    perspective.viewportWorldWidth = 2.0f;
    ParticleCameraInfo orthographic = perspective;
    orthographic.orthographic = true;
    // An orthographic view is equally wide at every depth, so 10 units give the same limit of 5 at
    // depth 1 and at depth 50.
    orthographic.viewportWorldWidth = 10.0f;
    const struct
    {
        const char* what;
        const ParticleCameraInfo* camera;
        // With the identity view the camera looks along -z, so z = -5 is depth 5. The default
        // settings allow half the viewport's width: at depth 10 that is 2 x 10 / 1 = 20 units
        // wide, hence a limit of 10. At z = 5 the depth is negative and gives no usable width.
        float z, size, drawn;
    } cases[] = {
        {"limited to half the viewport", &perspective, -5.0f, 100.0f, 5.0f},
        {"small particles keep their size", &perspective, -5.0f, 3.0f, 3.0f},
        {"twice as far, twice the limit", &perspective, -10.0f, 100.0f, 10.0f},
        {"behind the camera never clamps", &perspective, 5.0f, 100.0f, 100.0f},
        {"orthographic near", &orthographic, -1.0f, 100.0f, 5.0f},
        {"orthographic far", &orthographic, -50.0f, 100.0f, 5.0f},
    };
    for (const auto& c : cases)
    {
        ParticleArrays p;
        OneParticle(p, Vector3f(0, 0, c.z), c.size);
        Values v(p);
        const std::vector<ParticleVertex> q = Fill(p, v, kParticleRenderBillboard, ParticleRendererSettings(), *c.camera);
        EXPECT_NEAR(q[1].position.x - q[0].position.x, c.drawn, 1e-4f) << c.what;
    }
}

TEST(ParticleVertices, StretchedQuadsRunFromTheParticleAlongItsRelativeVelocity)
{
    ParticleRendererSettings s;
    // Without a velocity scale the length is the length scale times the size, 2 x 1, whatever the
    // speed.
    s.velocityScale = 0.0f;
    s.lengthScale = 2.0f;
    // At 1 the camera's whole velocity is taken off the particle's. In the last case (1, 0, 0) -
    // (1, 0, 0) leaves no motion and the quad shrinks to length 0, though its width stays 1.
    s.cameraVelocityScale = 1.0f;
    const struct
    {
        const char* what;
        Vector3f velocity, cameraVelocity;
        float length, width;
    } cases[] = {
        {"slow", Vector3f(1, 0, 0), Vector3f(0, 0, 0), 2.0f, 1.0f},
        {"fast: the length does not grow without a velocity scale", Vector3f(50, 0, 0), Vector3f(0, 0, 0), 2.0f, 1.0f},
        {"moving with the camera", Vector3f(1, 0, 0), Vector3f(1, 0, 0), 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        ParticleArrays p;
        OneParticle(p, Vector3f(0, 0, -10), 1.0f);
        p.velocity[0] = c.velocity;
        Values v(p);
        ParticleCameraInfo camera;
        camera.velocity = c.cameraVelocity;
        const std::vector<ParticleVertex> q = Fill(p, v, kParticleRenderStretched, s, camera);
        // Corners 0 and 3 form the head edge, 1 and 2 the tail, so 0 to 1 measures the length and
        // 0 to 3 the width.
        EXPECT_NEAR(Magnitude(q[1].position - q[0].position), c.length, 1e-4f) << c.what;
        EXPECT_NEAR(Magnitude(q[0].position - q[3].position), c.width, 1e-4f) << c.what;
        ExpectNear((q[0].position + q[3].position) * 0.5f, Vector3f(0, 0, -10), "the head is at the particle");
        // At length 0 head and tail coincide and there is no side to compare. The other cases move
        // along +x, so their tail must have the smaller x.
        if (c.length > 0.0f)
        {
            EXPECT_LT(q[1].position.x, q[0].position.x) << "the tail trails behind the motion";
        }
    }
}

TEST(ParticleVertices, SheetFramesGiveTheCurrentAndNextTilesAndTheBlend)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float sheet;
        // A position is a fraction of the whole sheet: 0.6 x 4 tiles = 2.4 means frame 2 with a
        // blend of 0.4. Frames run left to right from the top row while v runs upwards, so row 1
        // of 2 has its bottom at v = 0.
        float uLeft, vBottom, nextULeft, nextVBottom, blend;
    } cases[] = {
        {0.6f, 0.0f, 0.0f, 0.5f, 0.0f, 0.4f},  // frame 2 (column 0, row 1), next frame 3
        {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f},  // frame 0 in the top row
        {nan, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f},   // a broken position draws the first frame
        {-3.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f}, // so does one below the sheet
    };
    for (const auto& c : cases)
    {
        ParticleArrays p;
        OneParticle(p, Vector3f(0, 0, 0), 1.0f);
        Values v(p, {c.sheet});
        const std::vector<ParticleVertex> q =
            Fill(p, v, kParticleRenderBillboard, ParticleRendererSettings(), ParticleCameraInfo(),
                 Matrix4x4f(Matrix4x4f::IdentityTag{}), 2, 2);
        // Corners 0 and 2 are the tile's top left and bottom right, which together fix its
        // rectangle; 0.5 is the side of a tile on a 2 x 2 sheet.
        EXPECT_NEAR(q[0].uv.x, c.uLeft, 1e-6f) << c.sheet;
        EXPECT_NEAR(q[0].uv.y, c.vBottom + 0.5f, 1e-6f) << c.sheet;
        EXPECT_NEAR(q[2].uv.x, c.uLeft + 0.5f, 1e-6f) << c.sheet;
        EXPECT_NEAR(q[2].uv.y, c.vBottom, 1e-6f) << c.sheet;
        EXPECT_NEAR(q[3].tangent.x, c.nextULeft, 1e-6f) << c.sheet;
        EXPECT_NEAR(q[3].tangent.y, c.nextVBottom, 1e-6f) << c.sheet;
        // The blend has to be equal at the four corners, or it would vary across the quad when
        // interpolated.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(q[k].tangent.z, c.blend, 1e-5f) << c.sheet;
    }
}

TEST(ParticleVertices, MeshParticlesAreScaledTurnedAndTintedCopiesOfTheChosenMesh)
{
    objects_test::EnsureObjectModel();
    Scene scene;
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    mesh->SetVertices(positions, 3);
    // Tangents, colours and texture coordinates are left out on purpose of the checks below: the
    // layout, the zero tangent and the white mesh colour depend on their absence.
    mesh->SetNormals(normals, 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
    ParticleSystem& system = scene.AddSystem("Mesh particles", true);
    ParticleSystemRenderer& renderer = RendererOf(system);
    // The renderer names its mesh by instance ID; the cached meshes are rebuilt after the
    // reference is set, before they are collected.
    renderer.SetMeshReference(0, mesh->GetInstanceID());
    renderer.RebuildCachedMeshes();

    ParticleMeshSource sources[kParticleMaxMeshes];
    ASSERT_EQ(CollectParticleMeshes(renderer, sources), 1);
    ParticleMeshLayout layout;
    BuildParticleMeshLayout(sources, 1,
                            kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTangent | kChannelMaskTexCoord0,
                            layout);
    // The stride is 44 bytes. Colour is in it though the mask does not ask for it, and texture
    // coordinates are missing though it does, because the one mesh has none.
    EXPECT_EQ(layout.stride, 12u + 12u + 4u + 16u) << "vertex, normal, colour, tangent; no mesh has texcoords";

    ParticleArrays p;
    p.EnsureRotationAxis();
    OneParticle(p, Vector3f(1, 0, 0), 2.0f, 3.1415927f); // half a turn about y
    p.color[0] = 0x80402010u;
    Values v(p);
    ParticleDrawContext c;
    BuildParticleDrawContext(c, Matrix4x4f(Matrix4x4f::IdentityTag{}), Matrix4x4f(Matrix4x4f::IdentityTag{}),
                             ParticleCameraInfo(), ParticleRendererSettings(), kParticleRenderMesh, 1, 1, false);
    std::vector<uint8_t> out(layout.stride * 3);
    WriteMeshParticle(c, layout, sources[0], p, v.values, 0, out.data());
    const auto read = [&](int vertex, int channel, void* to, size_t bytes) {
        // The layout is known only at run time, so fields are copied out by byte offset: vertex 1
        // starts at byte 44, plus the channel's offset.
        std::memcpy(to, out.data() + size_t(vertex) * layout.stride + layout.offsets[channel], bytes);
    };
    Vector3f at, normal;
    Vector4f tangent;
    uint32_t color;
    read(1, kShaderChannelVertex, &at, sizeof(at));
    read(1, kShaderChannelNormal, &normal, sizeof(normal));
    read(1, kShaderChannelTangent, &tangent, sizeof(tangent));
    read(1, kShaderChannelColor, &color, sizeof(color));
    // The order is scale, turn, move: (1, 0, 0) becomes (2, 0, 0), then (-2, 0, 0), then (-1, 0,
    // 0). Moving before the turn would end at (-3, 0, 0).
    ExpectNear(at, Vector3f(-1, 0, 0), "x 2, turned half round, moved by 1", 1e-5f);
    ExpectNear(normal, Vector3f(0, 0, -1), "the normal turns but does not scale", 1e-5f);
    EXPECT_EQ(tangent.x, 0.0f);
    EXPECT_EQ(tangent.w, 0.0f) << "a mesh without tangents gives zero tangents";
    // Without the + 1 white would darken the tint: 255 x 0x80 >> 8 is 0x7F, while 256 x 0x80 >> 8
    // is 0x80.
    EXPECT_EQ(color, 0x80402010u) << "white mesh colour: (255 + 1) x byte >> 8 is the byte";
    DestroySingleObject(mesh);
}

TEST(ParticleVertices, TheMeshChoiceSplitsTheRandomFactorIntoEqualRanges)
{
    for (uint32_t seed = 0; seed < 2000; ++seed)
    {
        // The comparison holds only while ChooseParticleMesh draws on this same factor, so the
        // second argument has to match the one it uses.
        const float r = ParticleRandomFactor(seed, 0xBC524E5Fu);
        // A factor of exactly 0.5 still belongs to the first mesh.
        EXPECT_EQ(ChooseParticleMesh(seed, 2), r <= 0.5f ? 0 : 1) << seed;
        const int three = ChooseParticleMesh(seed, 3);
        // Index 1 of 3 must come from a factor between 1/3 and 2/3. Both ends are inclusive, so a
        // factor on a boundary may go to either neighbour.
        EXPECT_TRUE(float(three) / 3.0f <= r && r <= float(three + 1) / 3.0f) << seed;
    }
    EXPECT_EQ(ChooseParticleMesh(12345, 1), 0);
}
