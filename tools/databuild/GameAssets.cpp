/*
 * Makes the game's content from code: meshes, sprites, shaders and materials, the thrown body,
 * launcher, target and burst, and the text and sound resources. The Describe functions append
 * object and script descriptions to a SceneObjects; the setup callbacks stored there make the
 * engine assets later, and the fill callbacks set script fields by looking up objects, scripts and
 * assets. Setups share assets through the name-keyed refs.assets, so a fill that needs an asset
 * relies on the setup that registers it having run. The functions that take a ResourceManager work
 * without a scene, register what they make by path and return objects to the caller.
 */
#include "tools/databuild/GameAssets.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "core/utility/CRC32.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/Canvas.h"
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/ShaderProperties.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/AimAids.h"
#include "managed/game/play/BodyFace.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Skins.h"
#include "managed/ui/Image.h"
#include "tools/databuild/AudioContent.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/GameAssetsData.h"
#include "tools/databuild/ShaderContent.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

namespace databuild
{
namespace
{
namespace VE = VeltoEngine;
constexpr float kPi = 3.14159265f;
// The body's collider; the skins' discs and the face are drawn to it.
constexpr float kBodyRadius = 0.25f;

// The cast is unchecked: T has to be the class that the component's script entry names. A
// component without a managed instance gives null, which AddSoundTableResource tests for.
template <typename T> T* InstanceAs(MonoBehaviour& component)
{
    return reinterpret_cast<T*>(component.GetInstance());
}

// "Level/Body" gives "Level", while a root object such as "Body" gives an empty string, which
// Under reads as no holder.
std::string HolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The counterpart of HolderOf: an empty holder yields the bare name, so that a root object's path
// gets no leading slash.
std::string Under(const std::string& holder, const std::string& name)
{
    return holder.empty() ? name : holder + "/" + name;
}

// The path must be that of a described object. Without a fill the script's fields are left to the
// managed class itself.
void AddGameScript(SceneObjects& scene, const std::string& path, const char* className,
                   std::function<void(MonoBehaviour&, const SceneRefs&)> fill = nullptr)
{
    scene.scripts.push_back({path, Game::kGameAssembly, Game::kGameNamespace, className, std::move(fill)});
}

// Hashes the name's bytes without the terminating zero. Bones and blend shapes both use it, so
// renaming one changes its hash too.
uint32_t NameHash(const char* name)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}

// A managed curve through (time, value) keys with flat ends.
VE::AnimationCurve* NewCurve(std::initializer_list<std::pair<float, float>> points)
{
    auto* keys = static_cast<ambrel::ArrayOf<VE::Keyframe>*>(
        ambrel::NewArray(ambrel::ClassOf<VE::Keyframe>(), uintptr_t(points.size())));
    // The keys are all written before any slope is computed, because a middle key's slope reads
    // the key after it.
    size_t i = 0;
    for (const auto& [time, value] : points)
        (*keys)[i++].Ctor(time, value);
    // Slopes between neighbours, so that the curve is smooth but stays in range.
    for (size_t k = 0; k < keys->length; ++k)
    {
        VE::Keyframe& key = (*keys)[k];
        if (k == 0 || k + 1 == keys->length)
            key.m_InSlope = key.m_OutSlope = 0.0f;
        else
        {
            const VE::Keyframe& a = (*keys)[k - 1];
            const VE::Keyframe& b = (*keys)[k + 1];
            // For the keys (0, 0), (0.5, 0.3), (1, 1) the middle slope is (1 - 0) / (1 - 0) = 1.
            // Times have to increase from key to key; two neighbours at the same time would make
            // the divisor zero.
            key.m_InSlope = key.m_OutSlope = (b.m_Value - a.m_Value) / (b.m_Time - a.m_Time);
        }
    }
    return ambrel::New<VE::AnimationCurve>(keys);
}

// Gives the managed object that stands for an engine object. The cast is unchecked, so T has to be
// the managed class matching the object's engine class.
template <typename T> T* Wrapper(::Object* object)
{
    return reinterpret_cast<T*>(ManagedWrapperOf(object));
}

// ---- textures, sprites, meshes ------------------------------------------------------------------------
Texture2D* MakeDiscTexture(const char* name, int size, Color32 color = Color32(255, 255, 255, 255))
{
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatRGBA32);
    std::vector<Color32> pixels(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Adding 0.5 samples at the texel's centre, and u and v run from -1 to 1 over the
            // texture. At size 32 the first column has u = 0.5 / 32 * 2 - 1 = -0.96875, the last
            // one the same value with a plus sign.
            const float u = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float v = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
            // The distance inside the rim in texels, less one half. A texel half a unit inside is
            // clear and one 1.5 units inside is opaque, so the edge fades over one texel and does
            // not touch the texture's border.
            const float edge = (1.0f - std::sqrt(u * u + v * v)) * float(size) * 0.5f - 0.5f;
            const auto a = uint8_t(std::lround(255.0f * std::clamp(edge, 0.0f, 1.0f)));
            // The coverage is scaled by the colour's own alpha: half coverage of 128 with a colour
            // alpha of 128 gives 128 * 128 / 255 = 64. The product is computed as int, so it does
            // not overflow a byte.
            pixels[size_t(y) * size + x] = Color32(color.r, color.g, color.b, uint8_t(a * color.a / 255));
        }
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->Apply(false, false);
    return texture;
}

// The sprite covers the whole square texture with its pivot in the middle. The texture's width
// over worldSize is the pixels per unit: 32 texels at 0.12 units give about 267. A worldSize of
// zero is not allowed.
Sprite* MakeDiscSprite(Texture2D* texture, const char* name, float worldSize)
{
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    sprite->SetName(name);
    const float size = float(texture->GetDataWidth());
    sprite->Initialize(texture, Rectf(0, 0, size, size), Vector2f(0.5f, 0.5f), size / worldSize, 0, kSpriteMeshFullRect,
                       Vector4f(0, 0, 0, 0));
    return sprite;
}

} // namespace

// A fan around a centre vertex, with one vertex per segment on the rim: 32 segments give 33
// vertices and 32 triangles. The UVs map the disc into the unit square with its centre at (0.5,
// 0.5), which the target and burst shaders need to compute their radius. Few segments give a
// polygon, as the launcher does with 6.
Mesh* MakeGameDiscMesh(const char* name, float radius, int segments)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName(name);
    std::vector<Vector3f> positions{Vector3f(0, 0, 0)}, normals{Vector3f(0, 0, -1)};
    std::vector<float> uvs{0.5f, 0.5f};
    std::vector<uint32_t> indices;
    for (int i = 0; i < segments; ++i)
    {
        const float a = 2.0f * kPi * float(i) / float(segments);
        positions.push_back(Vector3f(std::cos(a) * radius, std::sin(a) * radius, 0));
        normals.push_back(Vector3f(0, 0, -1));
        uvs.push_back(0.5f + 0.5f * std::cos(a));
        uvs.push_back(0.5f + 0.5f * std::sin(a));
        // Rim vertices are numbered from 1 because 0 is the centre. The modulo closes the fan:
        // with 32 segments the last one has here = 32 and next = 32 % 32 + 1 = 1. Listing next
        // before here makes the triangle face -z like the normals.
        const uint32_t here = uint32_t(i + 1), next = uint32_t((i + 1) % segments + 1);
        indices.insert(indices.end(), {0, next, here});
    }
    // The game's shaders take the vertex colour into account, so white leaves the material's
    // colour as it is; in the pulse shader a red of 1 gives 0.6 + 0.4 = 1.
    const std::vector<ColorRGBA> colors(positions.size(), ColorRGBA(1, 1, 1, 1));
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetColors(colors.data(), colors.size());
    mesh->SetUv(0, uvs.data(), positions.size(), 2);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    mesh->RecalculateBounds();
    return mesh;
}
// The order of the quads is a rule that the later steps use: vertices 0 to 3 are one eye, 4 to 7
// the other and 8 to 11 the mouth. The skin array is sized by the layout's vertex count, so that
// count has to match the twelve vertices added here. Adding or moving a quad also means changing
// the shape loop's test for an eye.
Mesh* MakeFaceMesh()
{
    // Two eyes (quads skinned to the eyes' bone) and a mouth (a quad skinned
    // to the mouth's bone). Shape 0 closes the eyes and narrows the face
    // along the pull; shape 1 opens the mouth wide.
    using F = FaceMeshLayout;
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Body Face");
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA> colors;
    std::vector<uint32_t> indices;
    dynamic_array<BoneInfluence>& skin = mesh->GetSkinWritable();
    skin.resize_initialized(size_t(F::kVertices), BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    // Adds one quad with corners bottom left, bottom right, top right, top left, and binds its
    // four vertices wholly to one bone. The two index triples make it face -z.
    auto quad = [&](float cx, float cy, float hw, float hh, int bone)
    {
        const uint32_t base = uint32_t(positions.size());
        const float xs[4] = {-hw, hw, hw, -hw}, ys[4] = {-hh, -hh, hh, hh};
        for (int c = 0; c < 4; ++c)
        {
            // The influence goes to the vertex about to be added, so this line has to stay ahead
            // of the push onto positions.
            skin[positions.size()] = BoneInfluence{{1, 0, 0, 0}, {bone, 0, 0, 0}};
            positions.push_back(Vector3f(cx + xs[c], cy + ys[c], 0));
            normals.push_back(Vector3f(0, 0, -1));
            tangents.push_back(Vector4f(1, 0, 0, 1));
            colors.push_back(ColorRGBA(0.1f, 0.08f, 0.12f, 1));
        }
        indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    };
    quad(-F::kEyeX, F::kEyeY, F::kEyeHalfWidth, F::kEyeHalfHeight, 0);
    quad(F::kEyeX, F::kEyeY, F::kEyeHalfWidth, F::kEyeHalfHeight, 0);
    quad(0, F::kMouthY, F::kMouthHalfWidth, F::kMouthHalfHeight, 1);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetTangents(tangents.data(), tangents.size());
    mesh->SetColors(colors.data(), colors.size());
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    // The bones sit at the eyes' and the mouth's centres.
    const float boneY[F::kBones] = {F::kEyeY, F::kMouthY};
    const char* boneNames[F::kBones] = {F::kEyesBone, F::kMouthBone};
    for (int bone = 0; bone < F::kBones; ++bone)
    {
        Matrix4x4f bind;
        // The bind pose takes a point from the mesh's space to the bone's, hence the minus sign.
        // DescribeThrownBody places the bones at these same heights, so the face is undistorted at
        // rest; change a height in one place and the quads shift.
        bind.MakeTranslation(Vector3f(0, -boneY[bone], 0));
        mesh->GetBindPoseWritable().push_back(bind);
        mesh->GetBoneNameHashes().push_back(NameHash(boneNames[bone]));
    }
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    const char* names[F::kBlendShapes] = {kFaceStretchShape, kFaceMouthShape};
    for (int s = 0; s < F::kBlendShapes; ++s)
    {
        // The shapes share one vertex array, and each holds just the vertices it moves. The first
        // shape has the eyes' 8 entries from index 0, the second the mouth's 4 entries from index
        // 8.
        const uint32_t first = uint32_t(shapes.vertices.size());
        for (int v = 0; v < F::kVertices; ++v)
        {
            // Corners 2 and 3 of each quad are the top ones, by the order in which the quad lambda
            // adds them.
            const bool eye = v < 8, top = (v % 4) >= 2;
            BlendShapeVertex d;
            d.index = uint32_t(v);
            // With h as the half height, an eye's top corner goes from h to 0.1h and its bottom
            // corner from -h to -0.1h, so a tenth of the height is left. The mouth's corners go
            // from h to 2h and from -h to -4h, which makes it three times as high, and each side
            // moves outwards by 0.02.
            if (s == 0 && eye)
                d.vertex = Vector3f(0, top ? -F::kEyeHalfHeight * 0.9f : F::kEyeHalfHeight * 0.9f, 0);
            else if (s == 1 && !eye)
                d.vertex = Vector3f((v % 4 == 0 || v % 4 == 3) ? -0.02f : 0.02f,
                                    top ? F::kMouthHalfHeight : -F::kMouthHalfHeight * 3.0f, 0);
            else
                continue;
            shapes.vertices.push_back(d);
        }
        shapes.shapes.push_back(MeshBlendShape{first, uint32_t(shapes.vertices.size()) - first, true, false});
        // Each channel has a single frame, reached at weight 100. The frame index is s, so shapes,
        // weights and channels have to be added in step.
        shapes.fullWeights.push_back(100.0f);
        shapes.channels.push_back(MeshBlendShapeChannel{names[s], NameHash(names[s]), s, 1});
    }
    mesh->RecalculateBounds();
    return mesh;
}

// ---- shaders and materials ----------------------------------------------------------------------------
namespace
{
// Whether the code names that identifier (not as a part of a longer one).
bool Names(const char* code, const std::string& identifier)
{
    // The cast is needed because isalnum is undefined for negative char values. Underscores count
    // as part of a name as they do in shader code.
    const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const std::string text = code;
    // A match inside a longer name is passed over and the search goes on one character later:
    // "_Angle" is not found in "_AngleScale", but a separate "_Angle" after it is.
    for (size_t at = text.find(identifier); at != std::string::npos; at = text.find(identifier, at + 1))
    {
        const size_t end = at + identifier.size();
        if ((at == 0 || !part(text[at - 1])) && (end == text.size() || !part(text[end])))
            return true;
    }
    return false;
}
} // namespace

// An unlit shader over vertex colour: the vertex code gives v_Color, v_Uv
// and the object-space position v_Pos, the fragment code the colour c; the
// uniforms are the properties (when the vertex code has lines of its own,
// run after those, a property is the vertex stage's unless only the
// fragment code names it).
std::string UnlitShader(const char* name, const std::vector<std::pair<std::string, std::string>>& properties,
                        const char* fragment, bool transparent, const char* vertex)
{
    // The uniforms are gathered per stage, because each stage's source declares its own; the
    // property and bind lines are common to the pass.
    std::string props, binds, uniforms, vertexUniforms;
    int slot = 0;
    for (const auto& [property, kind] : properties)
    {
        // Any kind other than "Color" is treated as a float, with 0 as its default; colours
        // default to white.
        if (kind == "Color")
            props += "        " + property + " (\"" + property + "\", Color) = (1, 1, 1, 1)\n";
        else
            props += "        " + property + " (\"" + property + "\", Float) = 0\n";
        // Slots are numbered in the order of the properties, and floats are bound through a Vector
        // line as well.
        binds += "                    Vector " + std::to_string(slot++) + " [" + property + "]\n";
        const std::string uniform =
            std::string("uniform highp ") + (kind == "Color" ? "vec4 " : "float ") + property + ";\n";
        // In the piece shader the vertex lines name _Angle, so it goes to the vertex stage, while
        // _Color and _TintColor are named by the fragment code alone and go there. A property
        // named by neither goes to the vertex stage. Without vertex lines they all go to the
        // fragment stage.
        const bool inVertex = vertex != nullptr && (Names(vertex, property) || !Names(fragment, property));
        (inVertex ? vertexUniforms : uniforms) += uniform;
    }
    std::string text = "Shader \"" + std::string(name) + "\" {\n    Properties {\n" + props + "    }\n";
    // Transparent shaders draw in the later queue, blend by alpha and leave depth unwritten, so
    // that things behind them are not cut out. A fragment that lowers c.a therefore needs this
    // flag to have an effect.
    text += std::string("    SubShader {\n        Tags { \"Queue\" = \"") + (transparent ? "Transparent" : "Geometry") +
            "\" \"RenderType\" = \"" + (transparent ? "Transparent" : "Opaque") + "\" }\n";
    text += "        Cull Off\n        Lighting Off\n";
    text += transparent ? "        ZWrite Off\n        Blend SrcAlpha OneMinusSrcAlpha\n" : "";
    // Both stages' code stands in the vertex program, divided by the VERTEX and FRAGMENT
    // conditions; the fragment program holds just the "!!GLES3" marker.
    text += "        Pass {\n            Program \"vp\" {\n                SubProgram \"gles3 \" {\n"
            "                    Bind \"vertex\" Vertex\n                    Bind \"color\" Color\n"
            "                    Bind \"texcoord\" TexCoord0\n" +
            binds +
            "                    \"!!GLES3#version 300 es\n#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\n";
    // The extra vertex lines go at the end of main, after the standard outputs are set, so that
    // they can replace one of them, as kAngleDirection does with v_Uv.
    text += vertexUniforms +
            "in highp vec4 in_POSITION0;\nin lowp vec4 in_COLOR0;\nin highp vec2 in_TEXCOORD0;\n"
            "out lowp vec4 v_Color;\nout highp vec2 v_Uv;\nout highp vec2 v_Pos;\nvoid main() {\n"
            "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n    v_Color = in_COLOR0;\n"
            "    v_Uv = in_TEXCOORD0;\n    v_Pos = in_POSITION0.xy;\n" +
            (vertex != nullptr ? std::string(vertex) + "\n" : std::string()) + "}\n#endif\n#ifdef FRAGMENT\n" +
            uniforms +
            "in lowp vec4 v_Color;\nin highp vec2 v_Uv;\nin highp vec2 v_Pos;\n"
            "layout(location = 0) out lowp vec4 out_Color;\nvoid main() {\n    lowp vec4 c;\n" +
            fragment +
            "\n    out_Color = c;\n}\n#endif\n\"\n                }\n            }\n"
            "            Program \"fp\" {\n                SubProgram \"gles3 \" {\n                    \"!!GLES3\"\n"
            "                }\n            }\n        }\n    }\n    Fallback Off\n}\n";
    return text;
}

namespace
{
// _Angle is a fraction of a turn counter-clockwise from straight up (the
// scripts write (360 - degrees clockwise) / 360); the vertex code gives that
// direction in v_Uv, which the fills of pieces and force areas have no other
// use for. The same at every vertex, it reaches each pixel as it left, and
// the pixels pay for no sine.
constexpr const char* kAngleDirection = "    highp float turn = 6.2831853 * _Angle;\n"
                                        "    v_Uv = vec2(-sin(turn), cos(turn));";

// Everything needed to make one shader and its material. The main colour is handed to
// MakeMaterial, while the second one is used where the properties include a second or tint colour
// and is otherwise ignored.
struct MaterialRecipe
{
    const char* material;
    const char* shader;
    std::vector<std::pair<std::string, std::string>> properties;
    std::string fragment;
    bool transparent;
    ColorRGBA main;
    ColorRGBA second;             // _SecondColor and _TintColor
    const char* vertex = nullptr; // the vertex code's own lines, if any
};

// Built once, on the first call. The properties are named through the game's constants but the
// fragment code spells the uniforms out, so renaming a constant also means editing the shader
// text.
const std::vector<MaterialRecipe>& MaterialRecipes()
{
    using Game::kMainColorProperty;
    using Game::kSecondColorProperty;
    // For the direction made from the angle, 0.25 gives turn = 1.57 and the vector (-1, 0), which
    // points left: a quarter turn counter-clockwise from up.
    const std::string angle = Game::SplineForceArea::kAngleProperty, tint = Game::SplineForceArea::kColorProperty;
    static const std::vector<MaterialRecipe> recipes = {
        // A level piece's fill: its colour, lighter toward _Angle in the tint.
        {kPieceMaterial,
         "Game/Piece",
         {{kMainColorProperty, "Color"}, {kSecondColorProperty, "Color"}, {tint, "Color"}, {angle, "Float"}},
         "    highp vec2 dir = v_Uv;\n"
         "    highp float side = clamp(dot(normalize(v_Pos + vec2(1e-4)), dir) * 0.5 + 0.5, 0.0, 1.0);\n"
         "    c = v_Color * _Color * mix(vec4(1.0), _TintColor, 0.35 * side);",
         false,
         ColorRGBA(0.42f, 0.36f, 0.3f, 1),
         ColorRGBA(0.8f, 0.75f, 0.65f, 1),
         kAngleDirection},
        // A force area's fill: stripes across its push in the tint.
        {kForceAreaMaterial,
         "Game/Force area",
         {{kMainColorProperty, "Color"}, {kSecondColorProperty, "Color"}, {tint, "Color"}, {angle, "Float"}},
         "    highp vec2 dir = v_Uv;\n"
         "    highp float stripe = step(0.5, fract(dot(v_Pos, dir) * 2.0));\n"
         "    c = v_Color * mix(_Color, _TintColor, stripe);",
         true,
         ColorRGBA(0.3f, 0.7f, 1.0f, 0.3f),
         ColorRGBA(0.85f, 0.95f, 1.0f, 0.5f),
         kAngleDirection},
        // A target: its colour, ringed in the second (uv over the disc), fading out.
        {kTargetMaterial,
         "Game/Target",
         {{kMainColorProperty, "Color"},
          {kSecondColorProperty, "Color"},
          {Game::MaterialFader::kFadeProgressProperty, "Float"}},
         "    highp float r = length(v_Uv - vec2(0.5)) * 2.0;\n"
         "    c = v_Color * mix(_Color, _SecondColor, step(0.55, r));\n"
         "    c.a *= 1.0 - clamp(_FadeProgress, 0.0, 1.0);",
         true,
         ColorRGBA(1.0f, 0.45f, 0.3f, 1),
         ColorRGBA(1.0f, 0.85f, 0.3f, 1)},
        // Vertex red is the pulse's input: brighter with it.
        {kPulseMaterial,
         "Game/Pulse",
         {{kMainColorProperty, "Color"}},
         "    c = _Color * vec4(vec3(0.6 + 0.4 * v_Color.r), v_Color.a);",
         false,
         ColorRGBA(0.5f, 0.8f, 0.45f, 1),
         ColorRGBA(0, 0, 0, 0)},
        {kBodyMaterial,
         "Game/Body",
         {{kMainColorProperty, "Color"}},
         "    c = v_Color * _Color;",
         false,
         ColorRGBA(1, 1, 1, 1),
         ColorRGBA(0, 0, 0, 0)},
        {kBurstMaterial,
         "Game/Burst",
         {{kMainColorProperty, "Color"}, {kSecondColorProperty, "Color"}},
         "    highp float r = length(v_Uv - vec2(0.5)) * 2.0;\n"
         "    c = v_Color * mix(_Color, _SecondColor, clamp(r, 0.0, 1.0));\n"
         "    c.a *= 1.0 - smoothstep(0.7, 1.0, r);",
         true,
         ColorRGBA(1, 0.6f, 0.3f, 1),
         ColorRGBA(1, 0.9f, 0.4f, 1)},
        // The shaded sector: from straight up, counter-clockwise, _Angle of a
        // turn around the object's origin in _Color.
        {kShadedAngleMaterial,
         "Game/Shaded angle",
         {{Game::ShadedAngle::kColorProperty, "Color"}, {Game::ShadedAngle::kAngleProperty, "Float"}},
         "    highp float at = fract(atan(-v_Pos.x, v_Pos.y) / 6.2831853 + 1.0);\n"
         "    c = v_Color * _Color;\n"
         "    c.a *= step(at, _Angle);",
         true,
         ColorRGBA(0, 0, 1, 0.5f),
         ColorRGBA(0, 0, 0, 0)},
    };
    return recipes;
}
} // namespace

// Reads the same table that makes the materials, so the list follows any recipe added or removed.
std::vector<std::string> GameMaterialNames()
{
    std::vector<std::string> names;
    for (const MaterialRecipe& recipe : MaterialRecipes())
        names.emplace_back(recipe.material);
    return names;
}

void AddGameMaterials(SampleBuilder& b, SceneRefs& refs)
{
    // The piece material stands for the whole set, since the loop below adds the recipes together.
    // Putting an asset under that name by other means would keep the rest from being made.
    if (refs.Asset(kPieceMaterial) != nullptr)
        return; // the scene has them already
    for (const MaterialRecipe& recipe : MaterialRecipes())
    {
        const std::string text =
            UnlitShader(recipe.shader, recipe.properties, recipe.fragment.c_str(), recipe.transparent, recipe.vertex);
        Shader* shader = b.MakeShader(recipe.shader, text.c_str());
        Material* material = b.MakeMaterial(shader, recipe.material, recipe.main, nullptr);
        // Setting a colour by property name covers both the second colour and the tint; a piece
        // has both and gets the same value in each.
        for (const auto& [property, kind] : recipe.properties)
            if (property == Game::kSecondColorProperty || property == Game::SplineForceArea::kColorProperty)
                material->SetColor(FastPropertyName::IndexForName(property.c_str()), recipe.second);
        // Registered under the material's name, which GameMaterial later uses to find it.
        refs.assets[recipe.material] = material;
    }
}

namespace
{
// The game's materials of the scene, made once by whichever setup needs one first.
Material* GameMaterial(SampleBuilder& b, SceneRefs& refs, const char* name)
{
    // The first request makes the whole set and later ones find it in the map. A name that no
    // recipe has is still not found after that, so callers pass the names used in the recipes.
    if (refs.Asset(name) == nullptr)
        AddGameMaterials(b, refs);
    return static_cast<Material*>(refs.Asset(name));
}

// Made on the first request and then shared by the scene's sprites. The asset map holds meshes,
// sprites and materials in one name space and the cast is unchecked, so a name may not be used for
// two kinds of asset.
Material* SpriteMaterial(SampleBuilder& b, SceneRefs& refs)
{
    constexpr const char* kName = "Game sprites";
    if (::Object* made = refs.Asset(kName))
        return static_cast<Material*>(made);
    Shader* shader = b.MakeShader("Sprites/Default", FindBuiltinShaderSource("Sprites-Default.shader"));
    Material* material = b.MakeMaterial(shader, kName, ColorRGBA(1, 1, 1, 1), nullptr);
    refs.assets[kName] = material;
    return material;
}

Sprite* DotSprite(SampleBuilder& b, SceneRefs& refs)
{
    constexpr const char* kName = "Aim dot";
    if (::Object* made = refs.Asset(kName))
        return static_cast<Sprite*>(made);
    // The texture has the same name as the sprite, but just the sprite goes into the map, so
    // looking up "Aim dot" gives the sprite. The fill of AimDots relies on that.
    Texture2D* texture = b.Asset(MakeDiscTexture("Aim dot", 32));
    Sprite* sprite = b.Asset(MakeDiscSprite(texture, kName, 0.12f));
    refs.assets[kName] = sprite;
    return sprite;
}

// The slot has to exist before it is set, so the count comes first. Any further material slots the
// renderer had are dropped.
void SetRendererMaterial(Renderer& renderer, Material* material)
{
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
}

// The id serves as the model object's name, as the item's id in the collection and, after "Skin ",
// as the name of its material and picture. Changing it changes all of these together.
struct SkinLook
{
    const char* id;
    ColorRGBA color;
};
const SkinLook kSkins[] = {
    {"classic", ColorRGBA(1.0f, 0.78f, 0.2f, 1)}, {"berry", ColorRGBA(0.85f, 0.25f, 0.45f, 1)},
    {"mint", ColorRGBA(0.35f, 0.85f, 0.6f, 1)},   {"sky", ColorRGBA(0.35f, 0.6f, 1.0f, 1)},
    {"night", ColorRGBA(0.35f, 0.3f, 0.55f, 1)},
};
} // namespace

const std::vector<std::string>& GameSkinIds()
{
    // The ids come in the order of the skin table and are collected once, on the first call.
    static const std::vector<std::string> ids = []
    {
        std::vector<std::string> v;
        for (const SkinLook& skin : kSkins)
            v.push_back(skin.id);
        return v;
    }();
    return ids;
}

// Adds one object per skin below the holder, all with the same disc mesh but each with its own
// material and picture. FillSkinCollection has to be given the same holder, as it finds the models
// by these paths.
void DescribeSkinModels(SceneObjects& scene, const std::string& holder)
{
    for (const SkinLook& skin : kSkins)
    {
        scene.objects.push_back({Under(holder, skin.id), {"MeshFilter", "MeshRenderer"}});
        // Copied for the callback, which runs after this loop has ended; a reference to the loop's
        // locals would be dangling by then.
        const ColorRGBA color = skin.color;
        const std::string id = skin.id;
        scene.objects.back().setup = [color, id](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
        {
            constexpr const char* kMeshName = "Body disc";
            Mesh* mesh = static_cast<Mesh*>(refs.Asset(kMeshName));
            // The first skin's setup makes the disc and the others reuse it, so five models need
            // one mesh.
            if (mesh == nullptr)
            {
                mesh = b.Asset(MakeGameDiscMesh(kMeshName, kBodyRadius, 32));
                refs.assets[kMeshName] = mesh;
            }
            go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
            // Each skin its own material of the body's shader.
            Material* base = GameMaterial(b, refs, kBodyMaterial);
            // A material per skin, not a tint on the shared one, since changing the shared body
            // material would recolour the face and the other skins as well.
            Material* own =
                b.MakeMaterial(const_cast<Shader*>(base->GetShader()), ("Skin " + id).c_str(), color, nullptr);
            SetRendererMaterial(*go.QueryComponent<MeshRenderer>(), own);
            // Its picture in the skin screen's grid.
            const std::string picture = "Skin " + id;
            // The picture is kept by name, so describing the skins under a second holder in the
            // same scene does not make it again.
            if (refs.Asset(picture) == nullptr)
            {
                // Adding 0.5 rounds to the nearest value instead of cutting off: 0.78 * 255 + 0.5
                // = 199.4 gives 199, where plain conversion would give 198. A component of 1 gives
                // 255.5 and so still 255. Components above 1 would not fit.
                const Color32 tint(uint8_t(color.r * 255.0f + 0.5f), uint8_t(color.g * 255.0f + 0.5f),
                                   uint8_t(color.b * 255.0f + 0.5f), 255);
                Texture2D* texture = b.Asset(MakeDiscTexture(picture.c_str(), 64, tint));
                refs.assets[picture] = b.Asset(MakeDiscSprite(texture, picture.c_str(), 1.0f));
            }
        };
    }
}

void FillSkinCollection(MonoBehaviour& collection, const SceneRefs& refs, const std::string& holder)
{
    // Needs the models described under this holder and their setups run, because those register
    // the "Skin <id>" pictures looked up below.
    auto* skins = InstanceAs<Game::SkinCollection>(collection);
    const size_t n = std::size(kSkins);
    skins->skins = static_cast<ambrel::ArrayOf<Game::SkinItem*>*>(
        ambrel::NewArray(ambrel::ClassOf<Game::SkinItem>(), uintptr_t(n)));
    for (size_t i = 0; i < n; ++i)
    {
        auto* item = ambrel::New<Game::SkinItem>();
        item->id = ambrel::NewString(kSkins[i].id);
        item->model = refs.GameObject<VE::GameObject>(Under(holder, kSkins[i].id));
        item->sprite = Wrapper<VE::Sprite>(refs.Asset(std::string("Skin ") + kSkins[i].id));
        // The first skin in the table is the one owned from the start, so reordering the table
        // changes which one that is.
        item->owned = i == 0;
        (*skins->skins)[i] = item;
    }
}

// ---- the thrown body --------------------------------------------------------------------------------------
void DescribeThrownBody(SceneObjects& scene, const std::string& path)
{
    // For the path "Level/Body" the face is "Level/Body/Pivot/Visual/Face" and the dot and skins
    // are "Level/Aim dot" and "Level/Body skins". Those two are siblings of the body, not
    // children, so they do not move or turn with it.
    const std::string holder = HolderOf(path);
    const std::string pivot = path + "/Pivot", visual = pivot + "/Visual", face = visual + "/Face";
    const std::string eyes = face + "/" + FaceMeshLayout::kEyesBone, mouth = face + "/" + FaceMeshLayout::kMouthBone;
    // The dots' row follows the arrow, which AimArrow turns along the throw.
    const std::string arrowCanvas = path + "/Arrow canvas", arrow = arrowCanvas + "/Arrow", aim = arrow + "/Aim";
    const std::string dot = Under(holder, "Aim dot"), skins = Under(holder, "Body skins");

    // Objects are listed parent before child. The lines after each push change the last entry
    // through back(), so they have to stay directly below the push they belong to.
    scene.objects.push_back({path, {"Rigidbody2D", "CircleCollider2D"}});
    scene.objects.back().tag = Game::playerTag;
    scene.objects.back().layer = kBodyLayer;
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    { go.QueryComponent<CircleCollider2D>()->SetRadius(kBodyRadius); };
    scene.objects.push_back({pivot});
    scene.objects.push_back({visual});
    // The face in front of the skin's model.
    scene.objects.push_back({face, {"SkinnedMeshRenderer"}});
    // Moved towards -z, the side that the disc's and the face's normals point to.
    scene.objects.back().position = Vector3f(0, 0, -0.02f);
    scene.objects.push_back({eyes});
    scene.objects.back().position = Vector3f(0, FaceMeshLayout::kEyeY, 0);
    scene.objects.push_back({mouth});
    scene.objects.back().position = Vector3f(0, FaceMeshLayout::kMouthY, 0);
    // The face's mesh once its bones exist.
    scene.objects.back().setup = [face, eyes](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        // This setup sits on the mouth, the last of the face's objects in the list, and reaches
        // back to the face and the eyes by path. Put on the face itself, it would look for bones
        // listed after it.
        Mesh* mesh = b.Asset(MakeFaceMesh());
        auto* renderer = refs.Object(face)->QueryComponent<SkinnedMeshRenderer>();
        renderer->SetMesh(mesh);
        // The order must be that of the bone numbers in MakeFaceMesh: eyes 0, mouth 1. Swapped,
        // the eyes' quads would follow the mouth's bone.
        std::vector<Transform*> bones = {&refs.Object(eyes)->GetTransform(), &go.GetTransform()};
        renderer->SetBones(bones);
        renderer->SetRootBone(bones[0]);
        SetRendererMaterial(*renderer, GameMaterial(b, refs, kBodyMaterial));
    };
    // The arrow: a filled image on a world-space canvas of its own, sized in
    // world units, its foot at the body's centre.
    scene.objects.push_back({arrowCanvas, {"Canvas"}, Centred(Vector2f(1, 1))});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    { static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas))->SetRenderMode(::UI::kRenderWorld); };
    scene.objects.push_back({arrow, {"CanvasRenderer"}, RectPlace{}});
    // The pivot at the middle of the lower side puts the foot of the arrow on the body's centre,
    // so turning it swings the tip around the body. It is 0.12 wide and 0.8 long in world units.
    scene.objects.back().rect->size = Vector2f(0.12f, 0.8f);
    scene.objects.back().rect->pivot = Vector2f(0.5f, 0.0f);
    scene.objects.push_back({aim});
    scene.objects.push_back({dot, {"SpriteRenderer"}});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        // The dot that AimDots gets as its prefab. Calling DotSprite here also registers the
        // sprite that the script's fill looks up.
        auto* renderer = go.QueryComponent<SpriteRenderer>();
        SetRendererMaterial(*renderer, SpriteMaterial(b, refs));
        renderer->SetSprite(DotSprite(b, refs)->GetInstanceID());
        renderer->SetColor(ColorRGBA(1, 1, 1, 0.8f));
    };
    // The fallback models under an inactive holder beside the body (made
    // here unless the scene has it): they are copied, never drawn as they are.
    if (std::none_of(scene.objects.begin(), scene.objects.end(),
                     [&](const SceneObject& object) { return object.path == skins; }))
    {
        // Adding the holder a second time would describe two objects with one path, and scripts
        // find objects by path, so it is added just when the scene does not list it.
        scene.objects.push_back({skins});
        scene.objects.back().active = false;
    }
    DescribeSkinModels(scene, skins);

    AddGameScript(scene, path, "ThrownBody");
    AddGameScript(scene, path, "BodyLives");
    // The fills capture the path strings by value, since they run after this function has
    // returned.
    AddGameScript(scene, path, "ImpactSquash",
                  [=](MonoBehaviour& c, const SceneRefs& refs)
                  {
                      auto* squash = InstanceAs<Game::ImpactSquash>(c);
                      squash->pivot = refs.Transform<VE::Transform>(pivot);
                      squash->visual = refs.Transform<VE::Transform>(visual);
                      squash->thrownBody = refs.Script<Game::ThrownBody>(path);
                  });
    AddGameScript(scene, visual, "SkinModel",
                  [=](MonoBehaviour& c, const SceneRefs& refs)
                  {
                      auto* model = InstanceAs<Game::SkinModel>(c);
                      // The fallback models are stored in the order of the skin table, so an index
                      // means the same skin here as in GameSkinIds and FillSkinCollection.
                      model->modelOffset = 0.0f;
                      const size_t n = std::size(kSkins);
                      model->fallbackModels = static_cast<ambrel::ArrayOf<VE::GameObject*>*>(
                          ambrel::NewArray(VE::ManagedClassOf<VE::GameObject>(), uintptr_t(n)));
                      for (size_t i = 0; i < n; ++i)
                          (*model->fallbackModels)[i] = refs.GameObject<VE::GameObject>(Under(skins, kSkins[i].id));
                  });
    AddGameScript(scene, face, "FaceStretch",
                  [=](MonoBehaviour& c, const SceneRefs& refs)
                  {
                      auto* stretch = InstanceAs<Game::FaceStretch>(c);
                      stretch->thrownBody = refs.Script<Game::ThrownBody>(path);
                      stretch->face =
                          Wrapper<VE::SkinnedMeshRenderer>(refs.Object(face)->QueryComponent<SkinnedMeshRenderer>());
                      stretch->stretchWeight = 60.0f;
                      // The curve starts slowly and then steepens: half of the input gives 0.3 of
                      // the output, and all of it gives 1.
                      stretch->stretchCurve = NewCurve({{0.0f, 0.0f}, {0.5f, 0.3f}, {1.0f, 1.0f}});
                      // The expression: the mouth opens fast and closes slowly.
                      stretch->expressionCurve = NewCurve({{0.0f, 0.0f}, {0.15f, 1.0f}, {0.6f, 0.8f}, {1.0f, 0.0f}});
                  });
    AddGameScript(scene, face, "BlinkFace",
                  [=](MonoBehaviour& c, const SceneRefs& refs)
                  {
                      auto* blink = InstanceAs<Game::BlinkFace>(c);
                      blink->thrownBody = refs.Script<Game::ThrownBody>(path);
                      blink->blinkDuration = 0.25f;
                      // NewCurve gives the middle key a slope of (0 - 0) / (1 - 0) = 0, so the
                      // curve is level at its peak and falls as it rose.
                      blink->blinkCurve = NewCurve({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
                  });
    AddGameScript(scene, face, "LookOffsets",
                  [=](MonoBehaviour& c, const SceneRefs& refs)
                  {
                      auto* look = InstanceAs<Game::LookOffsets>(c);
                      look->thrownBody = refs.Script<Game::ThrownBody>(path);
                      look->offsetScale = 0.04f;
                      // Two keys with flat ends make an S-shaped ease from 0 to 1: an input of
                      // 0.25 gives about 0.16 and one of 0.5 gives 0.5.
                      look->falloffCurve = NewCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
                      look->parts = static_cast<ambrel::ArrayOf<VE::Transform*>*>(
                          ambrel::NewArray(VE::ManagedClassOf<VE::Transform>(), 2));
                      (*look->parts)[0] = refs.Transform<VE::Transform>(eyes);
                      (*look->parts)[1] = refs.Transform<VE::Transform>(mouth);
                  });
    AddGameScript(scene, aim, "AimDots",
                  [=](MonoBehaviour& c, const SceneRefs& refs)
                  {
                      auto* dots = InstanceAs<Game::AimDots>(c);
                      dots->thrownBody = refs.Script<Game::ThrownBody>(path);
                      dots->dotPrefab = refs.GameObject<VE::GameObject>(dot);
                      // Walls of the default layer bend the row.
                      dots->hitMask.m_Mask = 1 << 0;
                      // A list with one sprite, the one that the dot object's setup put into the
                      // asset map under this name.
                      dots->dotSprites = ambrel::NewList(VE::ManagedClassOf<VE::Sprite>());
                      ambrel::ListAdd(dots->dotSprites, Wrapper<VE::Sprite>(refs.Asset("Aim dot")));
                  });
    scene.scripts.push_back({arrow, VE::UI::kUIAssembly, "VeltoEngine.UI", "Image",
                             [](MonoBehaviour& c, const SceneRefs&)
                             {
                                 // Starts with nothing filled, so the arrow is not seen until its
                                 // fraction is raised. It takes no raycasts, so it does not get in
                                 // the way of pointer input.
                                 auto* image = InstanceAs<VE::UI::Image>(c);
                                 image->m_Type = VE::UI::ImageType::Filled;
                                 image->m_FillShape = VE::UI::FillMethod::Vertical;
                                 image->m_FillStart = 0;
                                 image->m_FillFraction = 0.0f;
                                 image->m_RaycastTarget = false;
                                 image->m_Color = VE::Color{1.0f, 1.0f, 1.0f, 0.7f};
                             }});
    // The canvas carries AimArrow while the image it drives is on the child, so the script is
    // handed a reference to the image.
    AddGameScript(scene, arrowCanvas, "AimArrow",
                  [=](MonoBehaviour& c, const SceneRefs& refs)
                  {
                      auto* aimArrow = InstanceAs<Game::AimArrow>(c);
                      aimArrow->thrownBody = refs.Script<Game::ThrownBody>(path);
                      aimArrow->arrowImage = refs.Script<VE::UI::Image>(arrow);
                  });
}

// ---- the launcher -----------------------------------------------------------------------------------------
namespace
{
// A clip of the launcher's scale over one second: (time, x, y) keys.
AnimationClip* ScaleClip(SampleBuilder& b, const char* name, std::initializer_list<std::array<float, 3>> keys,
                         bool loop)
{
    // Each key gives x and y; z is held at 1 with a key at the same times, so that the three
    // components have equal key counts.
    ClipChannel channel;
    channel.kind = ClipChannel::kScale;
    channel.components.resize(3);
    // The clip ends at its latest key: 2 for "Launcher wait" and 0.3 for "Launcher launch". Taking
    // the maximum means that the order of the keys does not affect the length.
    float stop = 0.0f;
    for (const auto& k : keys)
    {
        channel.components[0].push_back({k[0], k[1], 0, 0});
        channel.components[1].push_back({k[0], k[2], 0, 0});
        channel.components[2].push_back({k[0], 1.0f, 0, 0});
        stop = std::max(stop, k[0]);
    }
    AnimationClip* clip = b.Asset(BuildAnimationClip({channel}, 0, stop, loop));
    clip->SetName(name);
    return clip;
}
} // namespace

void DescribeLauncher(SceneObjects& scene, const std::string& path)
{
    // The setup builds the whole look of the launcher: a hexagon, its material, five scale clips
    // and a controller with four states. The PullAnimatorDriver script is added to the same
    // object, and its parameter names are used in the controller.
    scene.objects.push_back({path, {"Animator", "MeshFilter", "MeshRenderer"}});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        constexpr const char* kMeshName = "Launcher disc";
        // Six segments make a hexagon of radius 0.4. The mesh is not put into the asset map, so
        // each launcher described has its own.
        Mesh* mesh = b.Asset(MakeGameDiscMesh(kMeshName, 0.4f, 6));
        go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        Material* base = GameMaterial(b, refs, kBodyMaterial);
        Material* own = b.MakeMaterial(const_cast<Shader*>(base->GetShader()), "Launcher",
                                       ColorRGBA(0.55f, 0.4f, 0.3f, 1), nullptr);
        SetRendererMaterial(*go.QueryComponent<MeshRenderer>(), own);
        // Clips: 0 waiting (a slow breath), 1 ready (a bounce), 2 and 3 the
        // pull's ends (none and full: squashed), 4 the launch (a stretch).
        const std::vector<AnimationClip*> clips = {
            ScaleClip(b, "Launcher wait", {{{0, 1, 1}}, {{1, 1.03f, 0.97f}}, {{2, 1, 1}}}, true),
            ScaleClip(b, "Launcher ready", {{{0, 1, 1}}, {{0.25f, 0.9f, 1.12f}}, {{0.5f, 1, 1}}}, true),
            ScaleClip(b, "Launcher pull none", {{{0, 1, 1}}, {{1, 1, 1}}}, true),
            ScaleClip(b, "Launcher pull full", {{{0, 1.25f, 0.75f}}, {{1, 1.25f, 0.75f}}}, true),
            ScaleClip(b, "Launcher launch", {{{0, 0.8f, 1.3f}}, {{0.3f, 1, 1}}}, false),
        };
        using kinetra::kConditionIf;
        using kinetra::kConditionIfNot;
        // Makes one transition. The destination has to be spelled exactly like a state's name
        // below, and the blend takes 0.1 unless another duration is given.
        auto when = [](const char* to, std::vector<ConditionDescription> conditions, float duration = 0.1f)
        {
            TransitionDescription t;
            t.destination = to;
            t.conditions = std::move(conditions);
            t.duration = duration;
            return t;
        };
        StateDescription wait;
        wait.name = "Wait";
        // The leaf names a clip by its position in the list above and repeats that clip's length,
        // here 2. Reordering the clips or changing their last key means changing these numbers as
        // well.
        wait.motions = {BlendTreeDescription::Leaf(0, 2.0f)};
        wait.transitions = {when("Ready", {{kConditionIf, Game::kReadyParameter}})};
        StateDescription ready;
        ready.name = "Ready";
        ready.motions = {BlendTreeDescription::Leaf(1, 0.5f)};
        // Pull is entered above 0.05 and left for Ready below 0.05. At exactly 0.05 neither
        // condition holds, so the machine stays where it is.
        ready.transitions = {
            when("Pull", {{kinetra::kConditionGreater, Game::PullAnimatorDriver::kPullParameter, 0.05f}}),
            when("Wait", {{kConditionIfNot, Game::kReadyParameter}})};
        StateDescription pull;
        pull.name = "Pull";
        // Blends the two pull clips by the parameter. A pull of 0.5 lies halfway between the
        // scales (1, 1) and (1.25, 0.75), which is (1.125, 0.875).
        pull.motions = {BlendTreeDescription::Blend1d(Game::PullAnimatorDriver::kPullParameter, {0.0f, 1.0f}, {2, 3})};
        // The launch cuts in without a blend. The way back to Ready also asks for the launch flag
        // to be off, so that a pull falling to 0 as the launch begins does not lead there instead.
        pull.transitions = {when("Launch", {{kConditionIf, Game::PullAnimatorDriver::kLaunchParameter}}, 0.0f),
                            when("Ready", {{kinetra::kConditionLess, Game::PullAnimatorDriver::kPullParameter, 0.05f},
                                           {kConditionIfNot, Game::PullAnimatorDriver::kLaunchParameter}})};
        StateDescription launch;
        launch.name = "Launch";
        launch.motions = {BlendTreeDescription::Leaf(4, 0.3f)};
        launch.loop = false;
        // Has no conditions: the exit time alone leads back to Wait, once the launch clip has
        // played through.
        TransitionDescription back = when("Wait", {});
        back.hasExitTime = true;
        back.exitTime = 1.0f;
        launch.transitions = {back};
        StateMachineDescription machine;
        machine.name = "Base";
        machine.states = {wait, ready, pull, launch};
        ControllerDescription description;
        description.stateMachines = {machine};
        description.layers = {{"Base"}};
        // The parameters start at false and 0, so neither the way to Ready nor the way to Pull is
        // open at first. The names come from the same constants that the conditions use.
        description.parameters = {{Game::kReadyParameter, kinetra::kBoolType, 0.0f},
                                  {Game::PullAnimatorDriver::kPullParameter, kinetra::kFloatType, 0.0f},
                                  {Game::PullAnimatorDriver::kLaunchParameter, kinetra::kBoolType, 0.0f}};
        // Needs the clips in the order the motions number them, so the two are passed together.
        AnimatorController* controller = b.Asset(BuildAnimatorController(description, clips));
        controller->SetName("Launcher");
        controller->PostLoad(0);
        go.QueryComponent<Animator>()->SetController(controller);
    };
    AddGameScript(scene, path, "PullAnimatorDriver");
}

// ---- the target's look -------------------------------------------------------------------------------------
void DescribeTargetLook(SceneObjects& scene, const std::string& path)
{
    scene.objects.push_back({path, {"MeshFilter", "MeshRenderer"}});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        // All targets of the scene share one disc of radius 0.5. The target shader changes to the
        // second colour at 0.55 of the radius, so the ring begins 0.275 units from the centre.
        constexpr const char* kMeshName = "Target disc";
        Mesh* mesh = static_cast<Mesh*>(refs.Asset(kMeshName));
        if (mesh == nullptr)
        {
            mesh = b.Asset(MakeGameDiscMesh(kMeshName, 0.5f, 32));
            refs.assets[kMeshName] = mesh;
        }
        go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        // The ring in the second colour around the inner disc; the burst takes both.
        SetRendererMaterial(*go.QueryComponent<MeshRenderer>(), GameMaterial(b, refs, kTargetMaterial));
    };
}

// ---- the burst --------------------------------------------------------------------------------------------
void DescribeBurst(SceneObjects& scene, const std::string& path)
{
    scene.objects.push_back({path, {"ParticleSystem"}});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        // A single puff: 20 particles at the start, none after that and no looping. At speed 3 for
        // 0.6 seconds a particle covers 3 * 0.6 = 1.8 units.
        ParticleSystem& system = *go.QueryComponent<ParticleSystem>();
        if (ParticleSystemRenderer* renderer = go.QueryComponent<ParticleSystemRenderer>())
        {
            // The break tints the copy's own instance of it.
            SetRendererMaterial(*renderer, GameMaterial(b, refs, kBurstMaterial));
        }
        system.GetMainSettings().randomSeed = 4711u;
        system.GetMainSettings().moveWithTransform = false;
        system.GetMainSettings().looping = false;
        // The same as the particles' lifetime below. Since they are all born at time 0, the
        // system's run and its particles end together; a longer lifetime would outlast the run.
        system.GetMainSettings().lengthInSec = 0.6f;
        InitialModule& initial = system.GetInitialModule();
        initial.startLifetime.minMaxState = kMinMaxScalar;
        initial.startLifetime.SetScalar(0.6f);
        initial.startSpeed.minMaxState = kMinMaxScalar;
        initial.startSpeed.SetScalar(3.0f);
        initial.startSize.minMaxState = kMinMaxScalar;
        initial.startSize.SetScalar(0.25f);
        EmissionData& emission = system.GetEmissionModule().data;
        emission.rate.minMaxState = kMinMaxScalar;
        // With no steady rate the particles come from the burst alone, so clearing the burst entry
        // would leave nothing to see.
        emission.rate.SetScalar(0.0f);
        // Says how many slots of the two burst arrays count, so a second burst needs this raised
        // as well as its count and time set.
        emission.burstEntries = 1;
        emission.burstCount[0] = 20;
        emission.burstTime[0] = 0.0f;
        ShapeModule& shape = system.GetShapeModule();
        shape.SetEnabled(true);
        shape.type = kShapeCircleArea;
        shape.radius = 0.2f;
    };
}

// ---- music ------------------------------------------------------------------------------------------------
void DescribeGameMusic(SceneObjects& scene, GameMusic music)
{
    // Any value other than Menu gives the level's music.
    const bool menu = music == GameMusic::Menu;
    const std::string name = menu ? "Menu music" : "Level music";
    scene.objects.push_back({"Music"});
    scene.objects.back().setup = [menu, name](Velto::GameObject&, SampleBuilder& b, SceneRefs& refs)
    {
        std::string error;
        const StereoSamples samples = menu ? SynthesizeMenuLoop() : SynthesizeLevelLoop();
        // When the clip cannot be made, nothing is registered under the name, while the music
        // object and its script stay in the scene. The error text is not passed on.
        if (::AudioClip* clip = MakeSynthClip(refs.dataFolder, name.c_str(),
                                              menu ? "menu-music.wav" : "level-music.wav", samples, &error))
            refs.assets[name] = b.Asset(clip);
    };
    AddGameScript(scene, "Music", "MusicChanger",
                  [name](MonoBehaviour& c, const SceneRefs& refs)
                  { InstanceAs<Game::MusicChanger>(c)->music = Wrapper<VE::AudioClip>(refs.Asset(name)); });
}

// ---- texts ------------------------------------------------------------------------------------------------
const std::vector<GameLanguage>& GameLanguages()
{
    // The order here is the order of the lines in the language list resource. The code becomes
    // part of a resource path, and the system language picks the name of the comment file.
    static const std::vector<GameLanguage> languages = {
        {"en", "English", Game::GameSettings::kLanguageEnglish},
        {"ru", "Русский", Game::GameSettings::kLanguageRussian},
        {"es", "Español", Game::GameSettings::kLanguageSpanish},
        {"zh-Hans", "简体中文", Game::GameSettings::kLanguageChineseSimplified},
        {"zh-Hant", "繁體中文", Game::GameSettings::kLanguageChineseTraditional},
    };
    return languages;
}

// Registers one language list, then a text table and a comment file for each language: 1 + 2 * 5 =
// 11 resources. The objects are also returned, so that the caller has them for writing.
std::vector<Object*> AddGameTextResources(ResourceManager& resources)
{
    std::vector<Object*> assets;
    auto add = [&](const std::string& path, const std::string& text)
    {
        // Resource paths are looked up in lower case.
        std::string lower = path;
        // Works byte by byte, so "Localization/zh-Hans" becomes "localization/zh-hans". The
        // parameter is an unsigned char because tolower is undefined for negative values. The
        // asset's name is the lowered path too.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        ::TextAsset* asset = NewObject<::TextAsset>();
        asset->Reset();
        asset->SetName(lower.c_str());
        asset->SetScriptText(EngineString(text.c_str()));
        resources.AddResource(EngineString(lower.c_str()), PPtr<Object>(asset));
        assets.push_back(asset);
    };
    // One "code=name" line per language, such as "en=English", each ended by a line break, the
    // last one included.
    std::string list;
    for (const GameLanguage& language : GameLanguages())
        list += std::string(language.code) + "=" + language.displayName + "\n";
    add("Localization/Languages", list);
    for (const GameLanguage& language : GameLanguages())
    {
        add(std::string("Localization/") + language.code, LanguageTable(language.code));
        // The comment files are registered without the "Localization/" folder and are named after
        // the system language, not after the code.
        add(std::string(CommentFileLanguageName(language.systemLanguage)) + "-comments", CommentFile(language.code));
    }
    return assets;
}

std::vector<Object*> AddGameResources(ResourceManager& resources, MonoManager& mono,
                                      const std::filesystem::path& dataFolder)
{
    // The returned list has the texts first and then the sound objects, including the clips.
    std::vector<Object*> made = AddGameTextResources(resources);
    for (Object* object : AddGameSoundTable(resources, mono, dataFolder))
        made.push_back(object);
    return made;
}

// ---- the sound table --------------------------------------------------------------------------------------
std::vector<Object*> AddSoundTableResource(ResourceManager& resources, MonoManager& mono,
                                           const std::vector<SoundTableClip>& clips)
{
    std::vector<Object*> made;
    ScriptingClassPtr klass = FindScriptingClass(Game::kGameAssembly, Game::kGameNamespace, "SoundTable");
    // Without the managed class there is no table to make, so nothing is registered and the list
    // comes back empty.
    if (klass == nullptr)
        return made;
    MonoScript* script = NewObject<MonoScript>();
    script->Reset();
    script->Init(EngineString(), "SoundTable", Game::kGameNamespace, Game::kGameAssembly, false);
    script->SetName("SoundTable");
    // The script is added to the mono manager's set of scripts as well as being referenced by the
    // table.
    mono.GetScripts().insert(script->GetInstanceID());
    MonoBehaviour* table = NewObject<MonoBehaviour>();
    table->Reset();
    table->SetName("SoundTable");
    table->SetScript(klass, nullptr, script);
    auto* instance = InstanceAs<Game::SoundTable>(*table);
    if (instance == nullptr)
    {
        DestroySingleObject(table);
        DestroySingleObject(script);
        return made;
    }
    // The list has to be created before entries are added. The entries keep the order of the clips
    // passed in, and an empty clip list still gives a table, just without entries.
    instance->entries = ambrel::NewList(ambrel::ClassOf<Game::SoundEntry>());
    for (const SoundTableClip& c : clips)
    {
        auto* entry = ambrel::New<Game::SoundEntry>();
        entry->id = Game::SoundId(c.id);
        entry->clip = Wrapper<VE::AudioClip>(c.clip);
        ambrel::ListAdd(instance->entries, entry);
    }
    // Resource paths are looked up in lower case. The clips and the script
    // are loaded before the table that references them.
    resources.AddResource("soundtable", PPtr<Object>(table));
    ResourceManager_Dependency dependency;
    dependency.m_Object = PPtr<Object>(table);
    dependency.m_Dependencies.push_back(PPtr<Object>(script));
    for (const SoundTableClip& c : clips)
        dependency.m_Dependencies.push_back(PPtr<Object>(c.clip));
    resources.AddDependency(dependency);
    // The clips are not in the returned list, since they belong to the caller; AddGameSoundTable
    // puts them into its own list.
    made.push_back(script);
    made.push_back(table);
    return made;
}

std::vector<Object*> AddGameSoundTable(ResourceManager& resources, MonoManager& mono,
                                       const std::filesystem::path& dataFolder)
{
    // The order of the result is clips, then script, then table, which puts what the table refers
    // to ahead of it.
    std::vector<Object*> made;
    std::vector<SoundTableClip> clips;
    for (const GameSound& sound : GameSounds())
    {
        std::string error;
        ::AudioClip* clip = MakeSynthClip(dataFolder, sound.name, sound.file, sound.synthesize(), &error);
        // A sound that cannot be made is left out of both the result and the table, and the others
        // go on.
        if (clip == nullptr)
            continue;
        made.push_back(clip);
        // The id travels as a plain integer and is turned back into a SoundId when the table's
        // entry is made.
        clips.push_back({int32_t(sound.id), clip});
    }
    // When no table can be made this adds nothing, but the clips made above are still returned.
    for (Object* object : AddSoundTableResource(resources, mono, clips))
        made.push_back(object);
    return made;
}
} // namespace databuild
