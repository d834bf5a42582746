/*
 * Builds two particle sample scenes, one with a burst and a trail, the other with a stream falling
 * on a tilted slab. Small helpers draw the sprite textures in code, wrap numbers as curves and
 * make a particle system with its common settings. Both scenes go through a builder that carries
 * the writer, the path ID, the object count and the content to return. The order matters: shader
 * and textures before the materials, materials before the systems, and a parent before its child.
 */
#include "tools/databuild/ParticleContent.h"

#include "Runtime/camera/Camera.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Texture2D.h"
#include "tools/databuild/ShaderContent.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace databuild
{
namespace
{
using L = ParticleContentLayout;

ColorRGBA Rgb(const float (&c)[3])
{
    return ColorRGBA(c[0], c[1], c[2], 1.0f);
}

// A white shape on transparent, size x size; the alpha falls off at its edge.
using Shape = float (*)(float x, float y); // 1 inside, 0 outside, x and y in [-1, 1]
// Full up to radius 2/3 and 0 from radius 1 on; at 0.8 it gives 0.6. Like the three shapes below
// it reaches 0 by the cell's edge, so neighbouring cells of a sheet don't bleed into each other
// when filtered.
float Disc(float x, float y)
{
    return std::clamp((1.0f - std::sqrt(x * x + y * y)) * 3.0f, 0.0f, 1.0f);
}
// Centred on radius 0.6: visible between 0.35 and 0.85, and full for about 0.08 to either side of
// the centre.
float Ring(float x, float y)
{
    const float r = std::sqrt(x * x + y * y);
    return std::clamp((0.25f - std::fabs(r - 0.6f)) * 6.0f, 0.0f, 1.0f);
}
// The larger of the two distances gives a square outline, 0 from 0.7 outwards.
float Square(float x, float y)
{
    return std::clamp((0.7f - std::max(std::fabs(x), std::fabs(y))) * 6.0f, 0.0f, 1.0f);
}
// The sum of the two distances gives a square standing on its corner, 0 where the sum reaches 0.9.
float Diamond(float x, float y)
{
    return std::clamp((0.9f - std::fabs(x) - std::fabs(y)) * 4.0f, 0.0f, 1.0f);
}

// tiles x tiles cells of size pixels, cell k holding shapes[k].
Texture2D* MakeSheet(const char* name, int size, int tiles, const Shape* shapes)
{
    // The shapes array must hold tiles * tiles entries; its length is not checked. Two tiles of 32
    // pixels make a texture 64 pixels wide.
    const int n = size * tiles;
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName(name);
    texture->InitTexture(n, n, kTexFormatRGBA32);
    std::vector<Color32> pixels(size_t(n) * n);
    // Picture row 0 is at the bottom, so the cell row is counted from the other end. In a sheet of
    // 2 x 2 cells of 32, pixel (40, 10) is in column 1, row 1 and takes shape 3, bottom right.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Frame 0 is the top-left cell; rows of the picture run bottom up.
            const int column = x / size, row = tiles - 1 - y / size;
            // The half samples the pixel's centre, so the shape comes out symmetric: in a 32 pixel
            // cell the values run from -0.96875 to 0.96875.
            const float u = (float(x % size) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float v = (float(y % size) + 0.5f) / float(size) * 2.0f - 1.0f;
            const uint8_t a = uint8_t(shapes[row * tiles + column](u, v) * 255.0f + 0.5f);
            // Transparent pixels are white too, so filtering at a shape's edge mixes in no dark
            // colour.
            pixels[size_t(y) * n + x] = Color32(255, 255, 255, a);
        }
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->Apply(false, false);
    return texture;
}

MinMaxCurve Constant(float value)
{
    MinMaxCurve c;
    c.minMaxState = kMinMaxScalar;
    c.SetScalar(value);
    return c;
}

// Each bound is a curve with a single key, and the scalar stays at 1 so that the keys carry the
// actual values. Assign takes a begin and end pointer, so a lone key is passed as a range of one.
MinMaxCurve Between(float low, float high)
{
    MinMaxCurve c;
    c.minMaxState = kMinMaxTwoScalars;
    const Keyframe lowKey(0.0f, low), highKey(0.0f, high);
    c.minCurve.Assign(&lowKey, &lowKey + 1);
    c.maxCurve.Assign(&highKey, &highKey + 1);
    c.SetScalar(1.0f);
    return c;
}

// Rounds to the nearest byte: 0.55 becomes 140 and 0.15 becomes 38. There is no clamping, so the
// inputs must lie in 0 to 1.
Color32 Bytes(float r, float g, float b, float a = 1.0f)
{
    return Color32(uint8_t(r * 255.0f + 0.5f), uint8_t(g * 255.0f + 0.5f), uint8_t(b * 255.0f + 0.5f),
                   uint8_t(a * 255.0f + 0.5f));
}

// A system with a fixed seed and the sample's material; its renderer is
// kept only when asked.
ParticleSystem& AddSystem(SampleBuilder& b, const char* name, Material* material, bool withRenderer,
                          Velto::GameObject* parent)
{
    Velto::GameObject& go = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
    ParticleSystemRenderer* renderer = go.QueryComponent<ParticleSystemRenderer>();
    // The renderer is not in the list of components above, so it is looked up and may be absent.
    // Without a renderer the material is not used.
    if (!withRenderer && renderer != nullptr)
        DestroyObjectImmediate(renderer, true);
    else if (renderer != nullptr)
    {
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
    }
    // The child keeps its local position, so one left at the origin sits on its parent and moves
    // with it.
    if (parent != nullptr)
        go.GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
    ParticleSystem& system = *go.QueryComponent<ParticleSystem>();
    // The seed depends on the number of roots at this moment: 1311 with one root, 1388 with two.
    // Adding or reordering objects before a system therefore changes its particles, though each
    // build of the same scene repeats them.
    system.GetMainSettings().randomSeed = 1234u + uint32_t(b.content.roots.size()) * 77u;
    system.GetMainSettings().moveWithTransform = false;
    b.Root(go);
    return system;
}

// The orthographic camera of both particle samples.
void AddSampleCamera(SampleBuilder& b, const char* name)
{
    // The camera stands 10 units in front of the plane z = 0 in which the samples are placed. Both
    // samples share its size and background, so a change here shows in both.
    b.OrthographicCamera(name, Vector3f(0.0f, 0.0f, -10.0f), L::kOrthographicSize, Rgb(L::kBackground));
}
} // namespace

SampleContent AddParticleContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled)
{
    SampleContent content;
    // Leaves before other cameras and lights are touched, so a disabled sample changes nothing.
    if (!enabled)
        return content;
    // Must come before the sample's own camera is made, or that one would be switched off with the
    // others.
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, L::kLayer};
    Shader* sprites = b.MakeShader("Sprites/Default", FindBuiltinShaderSource("Sprites-Default.shader"));
    const Shape dot[1] = {&Disc};
    // The order is the frame order of the sheet: top left, top right, bottom left, bottom right.
    const Shape sheetShapes[4] = {&Disc, &Ring, &Square, &Diamond};
    Texture2D* dotTexture = b.Asset(MakeSheet("Particle Sample Dot", 32, 1, dot));
    Texture2D* sheetTexture = b.Asset(MakeSheet("Particle Sample Sheet", 32, 2, sheetShapes));
    Material* dotMaterial = b.MakeMaterial(sprites, "Particle Sample Dot", ColorRGBA(1, 1, 1, 1), dotTexture);
    Material* sheetMaterial = b.MakeMaterial(sprites, "Particle Sample Sheet", ColorRGBA(1, 1, 1, 1), sheetTexture);

    AddSampleCamera(b, "Particle Sample Camera");

    // The burst: 24 orange particles every 2 s, living 0.7 to 1.5 s; each
    // that dies gives off a few yellow sparks.
    ParticleSystem& burst = AddSystem(b, "Particle Burst", dotMaterial, true, nullptr);
    burst.GetTransform().SetPosition(Vector3f(L::kBurstX, L::kBurstY, 0.0f));
    burst.GetMainSettings().lengthInSec = 2.0f;
    InitialModule& bi = burst.GetInitialModule();
    bi.startLifetime = Between(0.7f, 1.5f);
    bi.startSpeed = Between(0.8f, 1.8f);
    bi.startSize = Constant(0.45f);
    bi.startColor.maxColor = Bytes(1.0f, 0.55f, 0.15f);
    EmissionData& be = burst.GetEmissionModule().data;
    // With a rate of 0 the burst entry is the sole source of particles. burstEntries says how many
    // slots of the burst arrays are in use.
    be.rate = Constant(0.0f);
    be.burstEntries = 1;
    be.burstCount[0] = 24;
    be.burstTime[0] = 0.0f;
    ShapeModule& bs = burst.GetShapeModule();
    bs.SetEnabled(true);
    bs.type = kShapeCircleArea;
    bs.radius = 0.2f;

    ParticleSystem& sparks = AddSystem(b, "Particle Burst Sparks", dotMaterial, false, &burst.GetGameObject());
    // The sparks don't start by themselves; they are set off through the burst's sub-emitter slot
    // set below.
    sparks.GetMainSettings().playOnAwake = false;
    sparks.GetMainSettings().lengthInSec = 1.0f;
    InitialModule& si = sparks.GetInitialModule();
    si.startLifetime = Constant(0.6f);
    si.startSpeed = Between(0.5f, 1.5f);
    si.startSize = Constant(0.18f);
    si.startColor.maxColor = Bytes(1.0f, 0.95f, 0.4f);
    EmissionData& se = sparks.GetEmissionModule().data;
    se.rate = Constant(0.0f);
    se.burstEntries = 1;
    // Four sparks for each particle that dies, so up to 96 for one burst of 24.
    se.burstCount[0] = 4;
    ShapeModule& ss = sparks.GetShapeModule();
    ss.SetEnabled(true);
    ss.type = kShapeSphereVolume;
    ss.radius = 0.05f;
    SubModule& sub = burst.GetSubModule();
    sub.SetEnabled(true);
    // The link is by instance ID, so the sparks system has to exist before this line.
    sub.subEmitters[4].SetInstanceID(sparks.GetInstanceID()); // death

    // The trail: 14 stretched particles a second going up, fading from cyan
    // to magenta while they step through the sheet's four shapes.
    ParticleSystem& trail = AddSystem(b, "Particle Trail", sheetMaterial, true, nullptr);
    Transform& tt = trail.GetTransform();
    tt.SetPosition(Vector3f(L::kTrailX, L::kTrailY, 0.0f));
    // sin and cos of 45 degrees, the half angle of a quarter turn; the minus sign turns about x by
    // -90 degrees, which takes +z to +y.
    const float h = std::sqrt(0.5f);
    tt.SetRotation(Quaternionf(-h, 0.0f, 0.0f, h)); // the cone's +z points up
    trail.GetMainSettings().lengthInSec = 3.0f;
    trail.GetMainSettings().prewarm = false;
    InitialModule& ti = trail.GetInitialModule();
    // At 14 particles a second a life of 2 s keeps about 28 alive, and at speed 3 each travels
    // about 6 units.
    ti.startLifetime = Constant(2.0f);
    ti.startSpeed = Constant(3.0f);
    ti.startSize = Constant(0.5f);
    EmissionData& te = trail.GetEmissionModule().data;
    te.rate = Constant(14.0f);
    te.burstEntries = 0;
    ShapeModule& ts = trail.GetShapeModule();
    ts.SetEnabled(true);
    ts.type = kShapeConeBase;
    ts.angle = 20.0f;
    ts.radius = 0.3f;
    ColorModule& color = trail.GetColorModule();
    color.SetEnabled(true);
    color.gradient.minMaxState = kGradientGradient;
    Gradient& g = color.gradient.maxGradient;
    g.key[0] = Bytes(0.2f, 0.9f, 1.0f, 1.0f);
    g.key[1] = Bytes(1.0f, 0.2f, 0.8f, 0.2f);
    // Key times are 16-bit fractions of the life: 0 is birth, 65535 death. Colour and alpha have
    // their own times and counts, so both sets are filled, although they share the key values;
    // alpha falls from 1 to 0.2.
    g.ctime[0] = g.atime[0] = 0;
    g.ctime[1] = g.atime[1] = 65535;
    g.m_NumColorKeys = g.m_NumAlphaKeys = 2;
    UVModule& uv = trail.GetUVModule();
    uv.SetEnabled(true);
    // Must match the 2 x 2 cells the sheet was made with.
    uv.tilesX = uv.tilesY = 2;
    uv.frameOverTime.minMaxState = kMinMaxCurve;
    // Each shape of the sheet once over a life.
    const Keyframe frames[2] = {Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 0.999f, 1.0f, 1.0f)};
    // The curve ends at 0.999 because 1 would stand for frame 4, one past the last; 0.999 * 4 =
    // 3.996 stays in frame 3. With slope 1 at both ends it is nearly straight, so each shape shows
    // for about a quarter of the life, 0.5 s.
    uv.frameOverTime.maxCurve.Assign(frames, frames + 2);
    uv.frameOverTime.SetScalar(1.0f);
    ParticleSystemRenderer& tr = *trail.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    ParticleRendererSettings& s = tr.GetSettingsForWrite();
    s.renderMode = kParticleRenderStretched;
    s.lengthScale = 2.0f;
    s.velocityScale = 0.1f;
    s.sortMode = kParticleSortOldestFirst;
    return content;
}

SampleContent AddParticleCollisionContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount,
                                          bool enabled)
{
    using C = ParticleCollisionLayout;
    SampleContent content;
    if (!enabled)
        return content;
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, L::kLayer};
    Shader* sprites = b.MakeShader("Sprites/Default", FindBuiltinShaderSource("Sprites-Default.shader"));
    const Shape dot[1] = {&Disc};
    Texture2D* dotTexture = b.Asset(MakeSheet("Particle Collision Dot", 32, 1, dot));
    // A plain white texture lets the slab show the material's colour unchanged.
    Texture2D* white = b.Asset(MakeContentWhiteTexture("Particle Collision White"));
    Material* dotMaterial = b.MakeMaterial(sprites, "Particle Collision Dot", ColorRGBA(1, 1, 1, 1), dotTexture);
    Material* slabMaterial =
        b.MakeMaterial(sprites, "Particle Collision Slab", ColorRGBA(0.35f, 0.38f, 0.45f, 1), white);
    AddSampleCamera(b, "Particle Collision Camera");

    // The slab: a scaled cube whose mesh collider is the cube's mesh (the
    // scale is cooked into a copy of it).
    Mesh* cube = b.Asset(MakeContentCube("Particle Collision Cube"));
    Velto::GameObject& slab = CreateGameObject("Particle Collision Slab", "Transform", "MeshFilter", "MeshRenderer",
                                               "MeshCollider", nullptr);
    Transform& st = slab.GetTransform();
    st.SetPosition(Vector3f(C::kSlabX, C::kSlabY, 0.0f));
    // A quaternion takes half the angle, in radians: a tilt of 20 degrees would give 0.1745.
    // Turning about z keeps the slab's slope in the plane the camera sees.
    const float half = C::kSlabTiltDegrees * 0.5f * 3.14159265f / 180.0f;
    st.SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    st.SetLocalScale(Vector3f(C::kSlabWidth, C::kSlabThickness, C::kSlabDepth));
    // The lookups are not tested for null; they rely on the component names given to
    // CreateGameObject above, so the two must be changed together.
    static_cast<MeshFilter*>(slab.FindComponentExact(kClassMeshFilter))->SetSharedMesh(cube->GetInstanceID());
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(slab.FindComponentExact(kClassMeshRenderer));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(slabMaterial->GetInstanceID(), 0);
    // Collider and filter use the same mesh, so the particles land on the surface that is drawn.
    static_cast<MeshCollider*>(slab.FindComponentExact(kClassMeshCollider))->SetSharedMesh(cube->GetInstanceID());
    b.Root(slab);

    // The stream: 25 orange particles a second dropped from rest; they live
    // long enough to land, bounce down the slope and slide off its end.
    ParticleSystem& stream = AddSystem(b, "Particle Collision Stream", dotMaterial, true, nullptr);
    stream.GetTransform().SetPosition(Vector3f(C::kEmitterX, C::kEmitterY, 0.0f));
    stream.GetMainSettings().lengthInSec = 5.0f;
    InitialModule& si = stream.GetInitialModule();
    // With 25 particles a second and a life of 5 s, about 125 are alive once the stream is
    // running.
    si.startLifetime = Constant(5.0f);
    // No starting speed, so gravity alone sets the particles moving; that makes the modifier below
    // essential.
    si.startSpeed = Constant(0.0f);
    si.startSize = Constant(0.3f);
    si.gravityModifier = 1.0f;
    si.startColor.maxColor = Bytes(1.0f, 0.55f, 0.15f);
    EmissionData& se = stream.GetEmissionModule().data;
    se.rate = Constant(25.0f);
    se.burstEntries = 0;
    ShapeModule& ss = stream.GetShapeModule();
    ss.SetEnabled(true);
    ss.type = kShapeSphereVolume;
    ss.radius = 0.15f;
    CollisionModule& collision = stream.GetCollisionModule();
    collision.SetEnabled(true);
    collision.type = kCollisionWorld;
    collision.bounce = 0.5f;
    collision.dampen = 0.1f;
    // Half the start size of 0.3, so a particle meets the slab at its drawn edge. Change the two
    // together, or particles will seem to sink in or hover.
    collision.particleRadius = 0.15f;
    return content;
}
} // namespace databuild
