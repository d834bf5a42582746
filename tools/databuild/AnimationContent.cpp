/*
 * Builds an animation sample for the file writer: a skinned blob driven by an Animator and a prop
 * driven by a legacy Animation, with a camera and a light. AddAnimationContent leads: it makes the
 * mesh, materials and clips, creates the objects, wires their components, and has RootHierarchy
 * write the blob and the prop once they are complete. One bone table feeds the mesh's skin and the
 * scene's transforms, so the two agree. Clips find their targets by object path or blend shape
 * name, so renaming a bone, shape or prop part means changing its clip too.
 */
#include "tools/databuild/AnimationContent.h"

#include "Runtime/GI/Light.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/camera/Camera.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Texture2D.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"
#include "tools/databuild/ShaderContent.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace databuild
{
namespace
{
using L = AnimationContentLayout;
using C = AnimationContentColors;
constexpr float kPi = 3.14159265f;
constexpr float kDegrees = kPi / 180.0f;

ColorRGBA Rgb(const float (&c)[3])
{
    return ColorRGBA(c[0], c[1], c[2], 1.0f);
}

// The bones in hierarchy order: each one's parent (an earlier index) and
// its position in the character's space.
struct BoneSpot
{
    const char* name;
    const char* path; // below the character's game object
    int parent;
    Vector3f position;
};
// These constants are positions in kBoneSpots, and the same numbers serve as bone indices in the
// skin weights, the bind poses and the renderer's bone list. Reordering the table means changing
// them along with it.
constexpr int kRoot = 0, kBody = 1, kHead = 2, kEyeL = 3, kEyeR = 4;
const BoneSpot kBoneSpots[L::kBones] = {
    {"Root", "Root", -1, Vector3f(0, 0, 0)},
    {"Body", "Root/Body", kRoot, Vector3f(0, L::kBodyRadiusY, 0)},
    {"Head", "Root/Body/Head", kBody, Vector3f(0, 1.9f, 0)},
    {"EyeL", "Root/Body/Head/EyeL", kHead, Vector3f(-L::kEyeX, L::kEyeY, 0)},
    {"EyeR", "Root/Body/Head/EyeR", kHead, Vector3f(L::kEyeX, L::kEyeY, 0)},
};

// The mesh as it is built: vertices with up to two bone weights each.
struct MeshParts
{
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    std::vector<BoneInfluence> skin;
    std::vector<uint32_t> indices[3]; // body, eye whites, pupils

    // Appends one vertex to the parallel arrays. weightB is boneB's share and boneA gets the rest,
    // so the two weights add up to 1.
    uint32_t Add(const Vector3f& p, const Vector3f& n, int boneA, int boneB, float weightB)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(0.5f);
        uvs.push_back(0.5f);
        BoneInfluence b{{1, 0, 0, 0}, {boneA, boneB, 0, 0}};
        b.weight[0] = 1.0f - weightB;
        b.weight[1] = weightB;
        skin.push_back(b);
        return uint32_t(positions.size() - 1);
    }
};

// Eases from 0 at a to 1 at b with zero slope at both ends. a and b must differ, since their
// difference is a divisor. A quarter of the way gives 0.0625 * 2.5 = 0.15625.
float SmoothStep(float a, float b, float x)
{
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Rings of an ellipse around (cx, cy) from its centre out; z bulges towards
// the camera (-z) by depth at the centre. bone(p) gives a vertex's bones.
template <class Bones>
void AddDisc(MeshParts& m, int part, float cx, float cy, float rx, float ry, float z, float depth, int rings,
             int segments, Bones bones)
{
    const uint32_t first = uint32_t(m.positions.size());
    for (int r = 0; r <= rings; ++r)
    {
        const float f = float(r) / float(rings);
        // Ring 0 is the single centre vertex, so a disc has 1 + rings * segments vertices: the
        // body's 6 rings of 40 make 241.
        const int count = r == 0 ? 1 : segments;
        for (int s = 0; s < count; ++s)
        {
            const float a = 2.0f * kPi * float(s) / float(segments);
            const float dx = std::cos(a) * f, dy = std::sin(a) * f;
            // Height of a unit half sphere, 1 at the centre and 0 at the rim. It shapes the normal
            // even where depth is 0, so the flat eye discs are shaded as if they were rounded.
            const float dome = std::sqrt(std::max(0.0f, 1.0f - f * f));
            const Vector3f p(cx + rx * dx, cy + ry * dy, z - depth * dome);
            const Vector3f n = Normalize(Vector3f(dx * 0.8f, dy * 0.8f, -dome - 0.2f));
            int a0, a1;
            float w;
            bones(p, a0, a1, w);
            m.Add(p, n, a0, a1, w);
        }
    }
    // The centre's fan, then quads between rings, wound clockwise as seen
    // from the camera.
    auto ring = [&](int r, int s) { return r == 0 ? first : first + 1 + uint32_t((r - 1) * segments + (s % segments)); };
    std::vector<uint32_t>& out = m.indices[part];
    // ring wraps s at the seam, so s + 1 on the last segment returns to the ring's first vertex:
    // with 40 segments, ring(2, 40) is first + 41, the same as ring(2, 0).
    for (int s = 0; s < segments; ++s)
        out.insert(out.end(), {ring(0, 0), ring(1, s + 1), ring(1, s)});
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            out.insert(out.end(), {ring(r, s), ring(r, s + 1), ring(r + 1, s + 1), ring(r, s), ring(r + 1, s + 1),
                                   ring(r + 1, s)});
}

// The body follows Root at its foot, Body in its middle and Head at its
// top; each eye follows its eye bone.
void BodyBones(const Vector3f& p, int& a, int& b, float& w)
{
    // The two bands meet without a jump: at Body's height the lower one ends with full weight on
    // Body and the upper one starts there. Up to y = 0.1 a vertex is entirely Root's, and from
    // Head's height up entirely Head's.
    if (p.y < kBoneSpots[kBody].position.y)
    {
        a = kRoot, b = kBody;
        w = SmoothStep(0.1f, kBoneSpots[kBody].position.y, p.y);
    }
    else
    {
        a = kBody, b = kHead;
        w = SmoothStep(kBoneSpots[kBody].position.y, kBoneSpots[kHead].position.y, p.y);
    }
}

Mesh* MakeBlobMesh()
{
    MeshParts m;
    const float bodyY = L::kBodyRadiusY;
    AddDisc(m, 0, 0.0f, bodyY, L::kBodyRadiusX, L::kBodyRadiusY, 0.0f, 0.35f, 6, 40, &BodyBones);
    // The body goes in first, so the vertices from here to eyeEnd are exactly the eyes', the range
    // that Blink moves.
    const uint32_t firstEye = uint32_t(m.positions.size());
    for (int side = 0; side < 2; ++side)
    {
        const float x = side ? L::kEyeX : -L::kEyeX;
        const int bone = side ? kEyeR : kEyeL;
        auto eyeBones = [bone](const Vector3f&, int& a, int& b, float& w) { a = bone, b = 0, w = 0; };
        // The camera looks from -z. The body's dome reaches z = -0.35, the eye whites lie at -0.36
        // and the pupils at -0.38, so each layer is in front of the one before. Deepening the body
        // would bury the eyes.
        AddDisc(m, 1, x, L::kEyeY, L::kEyeRadiusX, L::kEyeRadiusY, -0.36f, 0.0f, 2, 24, eyeBones);
        AddDisc(m, 2, x + 0.03f, L::kEyeY - 0.04f, L::kEyeRadiusX * 0.5f, L::kEyeRadiusY * 0.5f, -0.38f, 0.0f, 1,
                20, eyeBones);
    }
    const uint32_t eyeEnd = uint32_t(m.positions.size());

    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    mesh->SetName("Animation Sample Blob");
    // The skin first: a mesh with bones keeps the skinned channels in a
    // stream of their own, which the vertices are then laid out for.
    dynamic_array<BoneInfluence>& skin = mesh->GetSkinWritable();
    skin.resize_initialized(m.skin.size(), BoneInfluence{});
    std::copy(m.skin.begin(), m.skin.end(), skin.begin());
    mesh->SetVertices(m.positions.data(), m.positions.size());
    mesh->SetNormals(m.normals.data(), m.normals.size());
    mesh->SetUv(0, m.uvs.data(), m.positions.size(), 2);
    mesh->SetSubMeshCount(3, false);
    for (uint32_t part = 0; part < 3; ++part)
        mesh->SetIndices(m.indices[part].data(), uint32_t(m.indices[part].size()), part, kMeshTopologyTriangles, 0);
    // The figure rests without rotation or scale, so moving by -position is the whole step from
    // character space into bone space. Bind poses and name hashes are pushed in table order, which
    // the skin's bone indices refer to.
    for (const BoneSpot& bone : kBoneSpots)
    {
        Matrix4x4f bind;
        bind.MakeTranslation(-bone.position);
        mesh->GetBindPoseWritable().push_back(bind);
        mesh->GetBoneNameHashes().push_back(AnimationNameID(bone.path));
    }
    mesh->SetRootBoneNameHash(AnimationNameID(kBoneSpots[kRoot].path));

    // "Blink" pulls every eye vertex towards its eye's middle line;
    // "Squash" scales the whole figure about its foot.
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    const char* names[L::kBlendShapes] = {"Blink", "Squash"};
    for (int s = 0; s < L::kBlendShapes; ++s)
    {
        const uint32_t from = s == 0 ? firstEye : 0, to = s == 0 ? eyeEnd : uint32_t(m.positions.size());
        shapes.shapes.push_back(MeshBlendShape{uint32_t(shapes.vertices.size()), to - from, false, false});
        for (uint32_t i = from; i < to; ++i)
        {
            const Vector3f& p = m.positions[i];
            BlendShapeVertex v;
            v.index = i;
            // Offsets are the change at full weight. Blink leaves kBlinkHeight of the distance to
            // the middle line: were it 0.1, a vertex 0.2 above the line would move by -0.18 and
            // end 0.02 above. Squash ends at p.x * kSquashWidth and p.y * kSquashHeight, so the
            // foot at y = 0 keeps its height.
            if (s == 0)
                v.vertex = Vector3f(0, (L::kEyeY - p.y) * (1.0f - L::kBlinkHeight), 0);
            else
                v.vertex = Vector3f(p.x * (L::kSquashWidth - 1.0f), p.y * (L::kSquashHeight - 1.0f), 0);
            shapes.vertices.push_back(v);
        }
        // A weight of 100 applies the offsets in full, which is why the clips key these channels
        // from 0 to 100.
        shapes.fullWeights.push_back(100.0f);
        shapes.channels.push_back(MeshBlendShapeChannel{names[s], AnimationNameID(names[s]), s, 1});
    }
    mesh->RecalculateBounds();
    return mesh;
}

ClipChannel BlendShapeChannel(const char* shape, std::vector<CurveKey> keys)
{
    ClipChannel c;
    c.kind = ClipChannel::kFloat;
    c.attribute = std::string("blendShape.") + shape;
    c.classID = kClassSkinnedMeshRenderer;
    c.customType = kBindingBlendShape;
    c.components = {std::move(keys)};
    return c;
}

// A bone's scale channel: x and y follow the keys' (x, y) pairs, z stays 1.
ClipChannel ScaleChannel(const char* path, const std::vector<CurveKey>& x, const std::vector<CurveKey>& y)
{
    ClipChannel c;
    c.kind = ClipChannel::kScale;
    c.path = path;
    // z takes its end time from the last x key, so its two keys span the same time as x. With no x
    // keys, both fall at 0.
    const float end = x.empty() ? 0.0f : x.back().time;
    c.components = {x, y, {{0, 1, 0, 0}, {end, 1, 0, 0}}};
    return c;
}

// Flat keys: a piecewise curve whose keys have zero slopes.
std::vector<CurveKey> Flat(std::initializer_list<std::pair<float, float>> points)
{
    std::vector<CurveKey> keys;
    // With zero slopes the curve eases out of one key and into the next without overshooting, and
    // two neighbouring keys of equal value hold it still.
    for (const auto& [t, v] : points)
        keys.push_back(CurveKey{t, v, 0, 0});
    return keys;
}

Material* MakeLit(SampleBuilder& b, Shader* shader, const char* name, const float (&color)[3], Texture2D* white)
{
    return b.MakeMaterial(shader, name, Rgb(color), white);
}

Velto::GameObject& Child(const char* name, Transform& parent, const Vector3f& localPosition)
{
    Velto::GameObject& go = CreateGameObject(name, "Transform", nullptr);
    go.GetTransform().SetParent(&parent, kLocalPositionStays);
    go.GetTransform().SetLocalPosition(localPosition);
    return go;
}

// Writes a game object and everything below it, on the sample's layer.
void RootHierarchy(SampleBuilder& b, Velto::GameObject& go, bool isRoot)
{
    go.SetLayer(b.layer);
    if (isRoot)
        b.content.roots.push_back(&go);
    // Path IDs run on depth first: the object, its components, then its children's subtrees. The
    // walk takes the children attached at this moment, so the hierarchy has to be complete before
    // the call.
    b.writer.AddObject(&go, b.pathID++);
    ++b.objectCount;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        b.writer.AddObject(&go.GetComponentAtIndex(i), b.pathID++);
        ++b.objectCount;
    }
    Transform& t = go.GetTransform();
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        RootHierarchy(b, t.GetChild(i).GetGameObject(), false);
}
} // namespace

AnimationClip* MakeBlobIdleClip()
{
    // Breathing: the body a little taller and narrower half-way through.
    std::vector<ClipChannel> channels = {
        ScaleChannel("Root/Body", Flat({{0, 1}, {0.5f, 0.97f}, {L::kIdleLength, 1}}),
                     Flat({{0, 1}, {0.5f, 1.04f}, {L::kIdleLength, 1}})),
    };
    // First and last keys agree, so the loop restarts without a jump. Scaling Body also carries
    // Head and the eyes, which hang below it.
    AnimationClip* clip = BuildAnimationClip(channels, 0, L::kIdleLength, true);
    clip->SetName("Blob Idle");
    return clip;
}

AnimationClip* MakeBlobBlinkClip()
{
    std::vector<ClipChannel> channels = {
        BlendShapeChannel("Blink", Flat({{0, 0}, {0.08f, 100}, {0.2f, 100}, {L::kBlinkLength, 0}})),
    };
    AnimationClip* clip = BuildAnimationClip(channels, 0, L::kBlinkLength, false);
    clip->SetName("Blob Blink");
    return clip;
}

AnimationClip* MakeBlobSquashClip()
{
    // The blend shape flattens the figure; the root bone widens it a little
    // more on the way down.
    std::vector<ClipChannel> channels = {
        BlendShapeChannel("Squash", Flat({{0, 0}, {0.25f, 100}, {0.35f, 100}, {L::kSquashLength, 0}})),
        ScaleChannel("Root", Flat({{0, 1}, {0.3f, 1.1f}, {L::kSquashLength, 1}}),
                     Flat({{0, 1}, {0.3f, 0.95f}, {L::kSquashLength, 1}})),
    };
    // The root scale peaks at 0.3 s, inside the shape's hold from 0.25 to 0.35 s. Both are back at
    // rest by kSquashLength, so the controller's cut to Idle doesn't show a jump.
    AnimationClip* clip = BuildAnimationClip(channels, 0, L::kSquashLength, false);
    clip->SetName("Blob Squash");
    return clip;
}

AnimationClip* MakePropLegacyClip()
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName("Prop Spin");
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapLoop);
    // One bob: up from rest and back, with smooth turns at both ends.
    Vector3Curve bob;
    bob.path = "";
    const float half = L::kPropPeriod * 0.5f;
    for (int k = 0; k <= 2; ++k)
    {
        // The curve sets the prop's position outright, not an offset, so the keys include kPropX
        // and kPropY and rest where AddAnimationContent places the prop.
        const Vector3f at(L::kPropX, L::kPropY + (k == 1 ? L::kPropBob : 0.0f), 0);
        bob.keys.push_back(KeyframeVec3{half * float(k), at, Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    }
    clip->GetPositionCurves().push_back(bob);
    // One turn about the spinner's y axis: keys every quarter turn with the
    // rotation's derivative as their slopes.
    QuaternionCurve spin;
    // Has to match the names of the Tilt and Spinner objects made in AddAnimationContent.
    spin.path = "Tilt/Spinner";
    const float rate = 2.0f * kPi / L::kPropPeriod; // radians per second
    for (int k = 0; k <= 4; ++k)
    {
        // This half is half the turn angle and hides the half period above. It grows by pi / 4 per
        // key: k = 1 gives y = w = 0.7071, and k = 4 gives (0, 0, 0, -1), the starting orientation
        // with opposite sign. Keeping that sign lets the components run smoothly through the whole
        // turn.
        const float t = L::kPropPeriod * float(k) / 4.0f, half = rate * t * 0.5f;
        const Quaternionf q(0, std::sin(half), 0, std::cos(half));
        // The derivative of sin(rate * t / 2) is cos(rate * t / 2) * rate / 2, hence the factor
        // 0.5. Using it on both sides of a key avoids a kink in the speed there.
        const Quaternionf slope(0, std::cos(half) * rate * 0.5f, 0, -std::sin(half) * rate * 0.5f);
        spin.keys.push_back(QuaternionKey{t, q, slope, slope});
    }
    clip->GetRotationCurves().push_back(spin);
    clip->ClearRange();
    return clip;
}

ControllerDescription BlobControllerDescription()
{
    // Idle -> Blink at the end of the idle loop; Blink -> Squash while
    // "Bouncy" is set, else back to Idle; Squash -> Idle. Every transition
    // waits for the end of its state's clip and cuts.
    auto atEnd = [](const char* destination) {
        TransitionDescription t;
        t.destination = destination;
        t.hasExitTime = true;
        t.exitTime = 1.0f;
        t.duration = 0.0f;
        return t;
    };
    StateDescription idle, blink, squash;
    idle.name = "Idle";
    // Leaf numbers are positions in the clip list given to MakeBlobController: 0 idle, 1 blink, 2
    // squash.
    idle.motions = {BlendTreeDescription::Leaf(0)};
    idle.transitions = {atEnd("Blink")};
    blink.name = "Blink";
    blink.motions = {BlendTreeDescription::Leaf(1)};
    blink.loop = false;
    TransitionDescription toSquash = atEnd("Squash");
    toSquash.conditions = {{kinetra::kConditionIf, "Bouncy", 0}};
    // Both transitions fall due at the same exit time, so the conditional one is listed ahead of
    // the unconditional return to Idle.
    blink.transitions = {toSquash, atEnd("Idle")};
    squash.name = "Squash";
    squash.motions = {BlendTreeDescription::Leaf(2)};
    squash.loop = false;
    squash.transitions = {atEnd("Idle")};
    StateMachineDescription machine;
    machine.name = "Base";
    machine.states = {idle, blink, squash};
    ControllerDescription c;
    c.stateMachines = {machine};
    c.layers = {{"Base"}};
    // Bouncy starts out set, so unless something clears it the figure cycles through Idle, Blink
    // and Squash.
    c.parameters = {{"Bouncy", kinetra::kBoolType, 1.0f}};
    return c;
}

AnimatorController* MakeBlobController(const std::vector<AnimationClip*>& clips)
{
    AnimatorController* controller = BuildAnimatorController(BlobControllerDescription(), clips);
    controller->SetName("Blob Controller");
    controller->PostLoad(0);
    return controller;
}

SampleContent AddAnimationContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled)
{
    SampleContent content;
    // When disabled, the caller's counters and the other samples' cameras and lights are left
    // untouched.
    if (!enabled)
        return content;
    // Runs before this sample's own camera and light are created, so those aren't affected.
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, L::kLayer};
    Shader* standard = b.MakeShader("Standard", FindBuiltinShaderSource("Standard.shader"));
    Texture2D* white = b.Asset(MakeContentWhiteTexture("Animation Sample White"));
    Mesh* blobMesh = b.Asset(MakeBlobMesh());
    Mesh* cube = b.Asset(MakeContentCube("Animation Sample Cube"));
    Material* body = MakeLit(b, standard, "Animation Sample Body", C::kBody, white);
    Material* eyeWhite = MakeLit(b, standard, "Animation Sample Eye", C::kEyeWhite, white);
    Material* pupil = MakeLit(b, standard, "Animation Sample Pupil", C::kPupil, white);
    Material* propMaterial = MakeLit(b, standard, "Animation Sample Prop", C::kProp, white);

    b.OrthographicCamera("Animation Sample Camera", Vector3f(0.0f, L::kCameraY, -10.0f), L::kOrthographicSize,
                         Rgb(L::kBackground))
        .SetRenderingPath(kRenderPathForward);

    Velto::GameObject& sun = CreateGameObject("Animation Sample Light", "Transform", "Light", nullptr);
    sun.GetTransform().SetRotation(QuaternionFromEuler(Vector3f(35.0f * kDegrees, 25.0f * kDegrees, 0.0f)));
    Light& light = *static_cast<Light*>(sun.FindComponentExact(kClassLight));
    light.SetType(kLightDirectional);
    light.SetColor(ColorRGBA(1.0f, 0.97f, 0.9f, 1.0f));
    light.SetIntensity(1.0f);
    // Limits the light to the sample's layer, the one RootHierarchy sets on the objects it writes.
    light.SetCullingMask(1u << L::kLayer);
    b.Root(sun);

    // The character: the renderer on its game object, the bones below.
    AnimationClip* idleClip = b.Asset(MakeBlobIdleClip());
    AnimationClip* blinkClip = b.Asset(MakeBlobBlinkClip());
    AnimationClip* squashClip = b.Asset(MakeBlobSquashClip());
    AnimatorController* controller = b.Asset(MakeBlobController({idleClip, blinkClip, squashClip}));
    Velto::GameObject& blob = CreateGameObject("Blob", "Transform", "SkinnedMeshRenderer", "Animator", nullptr);
    blob.GetTransform().SetPosition(Vector3f(0.0f, L::kBlobY, 0.0f));
    std::vector<Transform*> bones;
    for (const BoneSpot& spot : kBoneSpots)
    {
        Transform& parent = spot.parent < 0 ? blob.GetTransform() : *bones[size_t(spot.parent)];
        // The table is in character space, while a child is placed relative to its parent. The
        // rest pose has no rotation or scale, so subtracting is enough: Head's local y is 1.9 -
        // kBodyRadiusY.
        const Vector3f parentAt = spot.parent < 0 ? Vector3f(0, 0, 0) : kBoneSpots[spot.parent].position;
        bones.push_back(&Child(spot.name, parent, spot.position - parentAt).GetTransform());
    }
    SkinnedMeshRenderer& skinned =
        *static_cast<SkinnedMeshRenderer*>(blob.FindComponentExact(kClassSkinnedMeshRenderer));
    skinned.SetMesh(blobMesh);
    skinned.SetBones(bones);
    skinned.SetRootBone(bones[kRoot]);
    skinned.SetUpdateWhenOffscreen(true);
    // One slot per submesh, in the order of MeshParts::indices: body, eye whites, pupils.
    skinned.SetMaterialCount(3);
    skinned.SetMaterial(body->GetInstanceID(), 0);
    skinned.SetMaterial(eyeWhite->GetInstanceID(), 1);
    skinned.SetMaterial(pupil->GetInstanceID(), 2);
    static_cast<Animator*>(blob.FindComponentExact(kClassAnimator))->SetController(controller);
    RootHierarchy(b, blob, true);

    // The prop: the Animation on its root bobs it; the spinner turns about
    // the tilted frame's y axis.
    Velto::GameObject& prop = CreateGameObject("Prop", "Transform", "Animation", nullptr);
    prop.GetTransform().SetPosition(Vector3f(L::kPropX, L::kPropY, 0.0f));
    Velto::GameObject& tilt = Child("Tilt", prop.GetTransform(), Vector3f(0, 0, 0));
    // The tilt needs an object of its own because the spin curve sets the Spinner's whole local
    // rotation; a tilt stored there would be overwritten once the clip plays.
    tilt.GetTransform().SetLocalRotation(QuaternionFromEuler(Vector3f(-30.0f * kDegrees, 0.0f, 20.0f * kDegrees)));
    Velto::GameObject& spinner = CreateGameObject("Spinner", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    spinner.GetTransform().SetParent(&tilt.GetTransform(), kLocalPositionStays);
    spinner.GetTransform().SetLocalPosition(Vector3f(0, 0, 0));
    spinner.GetTransform().SetLocalScale(Vector3f(0.8f, 0.8f, 0.8f));
    static_cast<MeshFilter*>(spinner.FindComponentExact(kClassMeshFilter))->SetSharedMesh(cube->GetInstanceID());
    MeshRenderer& propRenderer = *static_cast<MeshRenderer*>(spinner.FindComponentExact(kClassMeshRenderer));
    propRenderer.SetMaterialCount(1);
    propRenderer.SetMaterial(propMaterial->GetInstanceID(), 0);
    AnimationClip* spin = b.Asset(MakePropLegacyClip());
    Animation& animation = *static_cast<Animation*>(prop.FindComponentExact(kClassAnimation));
    animation.SetClips({spin});
    animation.SetDefaultClip(spin);
    animation.SetWrapMode(kWrapLoop);
    animation.SetPlayAutomatically(true);
    RootHierarchy(b, prop, true);
    return content;
}
} // namespace databuild
