// The five looks of the level groups: each group's backdrop (a sky in two
// colours with its own pattern: hills, bands, waves, dunes, stars) behind
// its levels, and the looks of the trigger objects the levels scatter. The
// pieces' colours come with the level files (their tint), chosen there by
// group as well.
#include "tools/databuild/GameContentParts.h"

#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "managed/game/common/ShaderProperties.h"
#include "managed/game/level/LevelBackdrop.h"
#include "tools/databuild/GameAssets.h"

#include <string>
#include <vector>

namespace databuild
{
namespace
{
constexpr const char* kPatternProperty = "_Pattern";

// Sky from _SecondColor (low) to _Color (high); the group's pattern in
// _TintColor, its alpha how strongly. Each group's shader holds its own
// pattern only: a software rasterizer runs every branch of a fragment
// shader, a branch on a uniform included, and the five patterns' sines
// cost the play scene more than all the rest of its drawing.
constexpr const char* kBackdropSky =
    "    highp vec2 p = v_Pos;\n"
    "    lowp vec4 sky = mix(_SecondColor, _Color, clamp(p.y / 24.0 + 0.5, 0.0, 1.0));\n"
    "    highp float m = 0.0;\n";
// The hills (group 1) and the dunes (group 4) are two curves, a near one
// under a far one: the pattern is the near curve's step plus half the far
// curve's. Where one of the steps is the same over the whole width the
// pattern needs the other curve alone (below).
struct PatternCurves
{
    const char *nearStep, *farStep;
};
const PatternCurves kHills = {"step(p.y, -5.5 + 1.1 * sin(p.x * 0.7) + 0.5 * sin(p.x * 1.9 + 1.0))",
                              "0.5 * step(p.y, -2.5 + 1.4 * sin(p.x * 0.45 + 2.0))"};
const PatternCurves kDunes = {"step(p.y, -4.0 + 1.8 * sin(p.x * 0.33 + 0.5))",
                              "0.5 * step(p.y, -0.5 + 1.2 * sin(p.x * 0.5 + 2.5))"};
const PatternCurves* const kGroupCurves[] = {&kHills, nullptr, nullptr, &kDunes, nullptr};
// Hills, bands, waves, dunes, stars: group 1 to 5 (_Pattern 0 to 4); the
// curves' patterns are written from kGroupCurves.
constexpr const char* kBackdropPatterns[] = {
    nullptr,
    "    m = 0.6 * step(0.5, fract((p.x + p.y) * 0.18));\n",
    "    m = step(fract(p.y * 0.45 + 0.2 * sin(p.x * 1.1)), 0.14);\n",
    nullptr,
    "    highp vec2 cell = floor(p * 1.3);\n"
    "    highp float h = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453);\n"
    "    m = step(0.92, h) * step(length(fract(p * 1.3) - 0.5), 0.1 + 0.08 * h);\n",
};
constexpr const char* kBackdropMix =
    "    c = v_Color * mix(sky, vec4(_TintColor.rgb, 1.0), clamp(m, 0.0, 1.0) * _TintColor.a);";
// Above the hills and the dunes the sky is its colours alone, more than
// half of the screen, and below their lowest valleys the pattern's colour
// whole: those parts are drawn apart, their colour worked out at the
// vertices (it varies with the height alone), and their pixels pay for no
// pattern.
constexpr const char* kSkyAloneVertex =
    "    v_Color = in_COLOR0 * mix(_SecondColor, _Color, clamp(in_POSITION0.y / 24.0 + 0.5, 0.0, 1.0));";
constexpr const char* kPatternWholeVertex =
    "    lowp vec4 sky = mix(_SecondColor, _Color, clamp(in_POSITION0.y / 24.0 + 0.5, 0.0, 1.0));\n"
    "    v_Color = in_COLOR0 * mix(sky, vec4(_TintColor.rgb, 1.0), _TintColor.a);";
// Taller than the play camera shows at any screen shape (its view reaches about
// 12.75 units above and below the middle at 2 : 3); the colours keep to 24 units.
constexpr float kSkyWidth = 48.0f, kSkyHeight = 27.0f, kSkyTop = kSkyHeight * 0.5f;

struct GroupBackdrop
{
    ColorRGBA high, low, pattern;
    bool dark;
    // Below patternBottom the pattern is whole, above patternTop nowhere
    // (the sky's bottom and top: the pattern is everywhere). Between them,
    // for the curves, both are needed from bothBottom to bothTop only:
    // below, the far curve is above every point, above, the near curve is
    // below every point.
    float patternBottom, patternTop, bothBottom = 0, bothTop = 0;
};
// Over the quad's width the near hills lie between -7.1 and -3.9006, the
// far ones between -3.9 and -1.1; the near dunes between -5.8 and -2.2, the
// far ones between -1.7 and 0.7. The cuts keep 0.05 from each.
const GroupBackdrop kBackdrops[] = {
    {ColorRGBA(0.55f, 0.8f, 0.95f, 1), ColorRGBA(0.85f, 0.93f, 0.85f, 1), ColorRGBA(0.45f, 0.7f, 0.4f, 0.5f), false,
     -7.2f, -1.0f, -3.95f, -3.85f},
    {ColorRGBA(0.3f, 0.25f, 0.5f, 1), ColorRGBA(0.95f, 0.6f, 0.5f, 1), ColorRGBA(1.0f, 0.85f, 0.75f, 0.12f), false,
     -kSkyTop, kSkyTop},
    {ColorRGBA(0.1f, 0.35f, 0.5f, 1), ColorRGBA(0.35f, 0.75f, 0.8f, 1), ColorRGBA(0.8f, 0.95f, 1.0f, 0.25f), false,
     -kSkyTop, kSkyTop},
    {ColorRGBA(0.95f, 0.75f, 0.45f, 1), ColorRGBA(1.0f, 0.9f, 0.65f, 1), ColorRGBA(0.85f, 0.55f, 0.3f, 0.45f), false,
     -5.9f, 0.8f, -2.15f, -1.75f},
    {ColorRGBA(0.03f, 0.05f, 0.15f, 1), ColorRGBA(0.15f, 0.17f, 0.32f, 1), ColorRGBA(1.0f, 0.97f, 0.8f, 0.9f), true,
     -kSkyTop, kSkyTop},
};

// A flat quad of that size about the origin, white, facing the camera, in
// bands one above the other cut at the heights given (rising, inside it),
// one submesh each, the lowest first.
Mesh* MakeBackdropQuad(const char* name, float width, float height, const std::vector<float>& cuts)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName(name);
    const float x = width * 0.5f, y = height * 0.5f;
    std::vector<float> heights = {-y};
    heights.insert(heights.end(), cuts.begin(), cuts.end());
    heights.push_back(y);
    std::vector<Vector3f> positions;
    std::vector<float> uvs;
    for (size_t band = 0; band + 1 < heights.size(); ++band)
        for (const Vector3f& p : {Vector3f(-x, heights[band], 0), Vector3f(x, heights[band], 0),
                                  Vector3f(x, heights[band + 1], 0), Vector3f(-x, heights[band + 1], 0)})
        {
            positions.push_back(p);
            uvs.insert(uvs.end(), {p.x / width + 0.5f, p.y / height + 0.5f});
        }
    const std::vector<ColorRGBA> colors(positions.size(), ColorRGBA(1, 1, 1, 1));
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetColors(colors.data(), colors.size());
    mesh->SetUv(0, uvs.data(), positions.size(), 2);
    const uint32_t bands = uint32_t(heights.size() - 1);
    mesh->SetSubMeshCount(bands, false);
    for (uint32_t band = 0; band < bands; ++band)
    {
        const uint32_t v = band * 4;
        const uint32_t indices[] = {v, v + 2, v + 1, v, v + 3, v + 2};
        mesh->SetIndices(indices, 6, band, kMeshTopologyTriangles, 0);
    }
    mesh->RecalculateBounds();
    return mesh;
}

// The scene's asset of that name, made by make the first time.
template <typename T, typename Make> T* Shared(SceneRefs& refs, const std::string& name, Make make)
{
    if (::Object* made = refs.Asset(name))
        return static_cast<T*>(made);
    T* asset = make();
    refs.assets[name] = asset;
    return asset;
}

void SetMaterials(Velto::GameObject& go, const std::vector<Material*>& materials)
{
    auto* renderer = go.QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer->SetMaterial(materials[i]->GetInstanceID(), int(i));
}

// Which of the curves' steps a band of the pattern works out: both, or one
// with the other's value there.
enum class CurveBand
{
    Both,
    NearOnly, // the far curve above every point: its step is 1
    FarOnly,  // the near curve below every point: its step is 0
};

std::string PatternCode(int group, CurveBand band)
{
    const PatternCurves* curves = kGroupCurves[group - 1];
    if (curves == nullptr)
        return kBackdropPatterns[group - 1];
    switch (band)
    {
        case CurveBand::NearOnly:
            return std::string("    m = ") + curves->nearStep + " + 0.5;\n";
        case CurveBand::FarOnly:
            return std::string("    m = ") + curves->farStep + ";\n";
        default:
            return std::string("    m = ") + curves->nearStep + "\n      + " + curves->farStep + ";\n";
    }
}

Material* BackdropMaterial(SampleBuilder& b, SceneRefs& refs, int group, CurveBand band = CurveBand::Both)
{
    const GroupBackdrop& look = kBackdrops[group - 1];
    const std::string suffix = band == CurveBand::NearOnly ? " near" : band == CurveBand::FarOnly ? " far" : "";
    return Shared<Material>(refs, "Backdrop " + std::to_string(group) + suffix, [&] {
        const std::string name = "Game/Backdrop " + std::to_string(group) + suffix;
        Shader* shader = Shared<Shader>(refs, name + " shader", [&] {
            const std::string fragment = std::string(kBackdropSky) + PatternCode(group, band) + kBackdropMix;
            const std::string text = UnlitShader(name.c_str(),
                                                 {{Game::kMainColorProperty, "Color"},
                                                  {Game::kSecondColorProperty, "Color"},
                                                  {"_TintColor", "Color"},
                                                  {kPatternProperty, "Float"}},
                                                 fragment.c_str(), false);
            return b.MakeShader(name.c_str(), text.c_str());
        });
        Material* material =
            b.MakeMaterial(shader, ("Backdrop " + std::to_string(group) + suffix).c_str(), look.high, nullptr);
        material->SetColor(FastPropertyName::IndexForName(Game::kSecondColorProperty), look.low);
        material->SetColor(FastPropertyName::IndexForName("_TintColor"), look.pattern);
        material->SetFloat(FastPropertyName::IndexForName(kPatternProperty), float(group - 1));
        return material;
    });
}

// A part of the group's sky whose colour the vertex code works out: above
// the pattern or below it.
Material* SkyPartMaterial(SampleBuilder& b, SceneRefs& refs, int group, bool whole)
{
    const GroupBackdrop& look = kBackdrops[group - 1];
    const std::string name = whole ? "Game/Backdrop whole" : "Game/Backdrop sky";
    return Shared<Material>(refs, name + " " + std::to_string(group), [&] {
        Shader* shader = Shared<Shader>(refs, name + " shader", [&] {
            const std::vector<std::pair<std::string, std::string>> colours = {
                {Game::kMainColorProperty, "Color"}, {Game::kSecondColorProperty, "Color"}, {"_TintColor", "Color"}};
            const std::string text = UnlitShader(name.c_str(), colours, "    c = v_Color;", false,
                                                 whole ? kPatternWholeVertex : kSkyAloneVertex);
            return b.MakeShader(name.c_str(), text.c_str());
        });
        Material* material = b.MakeMaterial(shader, (name + " " + std::to_string(group)).c_str(), look.high, nullptr);
        material->SetColor(FastPropertyName::IndexForName(Game::kSecondColorProperty), look.low);
        material->SetColor(FastPropertyName::IndexForName("_TintColor"), look.pattern);
        return material;
    });
}

struct TriggerLook
{
    const char* kind;
    ColorRGBA inner, outer;
};
const TriggerLook kTriggerLooks[] = {
    {"RestPickup", ColorRGBA(0.45f, 0.95f, 0.45f, 0.9f), ColorRGBA(1.0f, 1.0f, 1.0f, 0.7f)},
    {"SlowZone", ColorRGBA(0.35f, 0.5f, 1.0f, 0.65f), ColorRGBA(0.8f, 0.9f, 1.0f, 0.35f)},
    {"SizeChanger", ColorRGBA(1.0f, 0.6f, 0.15f, 0.9f), ColorRGBA(1.0f, 0.95f, 0.5f, 0.6f)},
};

// Rings from the centre out, _Color and _SecondColor by turns.
constexpr const char* kTriggerFragment =
    "    highp float r = length(v_Uv - vec2(0.5)) * 2.0;\n"
    "    c = v_Color * mix(_Color, _SecondColor, step(0.5, fract(r * 2.5)));\n"
    "    c.a *= step(r, 1.0);";
} // namespace

void DescribeLevelBackdrop(SceneObjects& scene, const std::string& root, int group)
{
    SceneDescription d(scene);
    const std::string path = root + "/Backdrop";
    scene.objects.push_back({path, {"MeshFilter", "MeshRenderer"}});
    // Behind every piece and the fills (at 2), inside the camera's reach.
    scene.objects.back().position = Vector3f(0.0f, 0.0f, 8.0f);
    scene.objects.back().setup = [group](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        // Wider than the widest window the camera's height shows.
        const GroupBackdrop& look = kBackdrops[group - 1];
        std::vector<float> cuts;
        std::vector<Material*> materials;
        if (look.patternBottom > -kSkyTop)
        {
            cuts.push_back(look.patternBottom);
            materials.push_back(SkyPartMaterial(b, refs, group, true));
        }
        if (kGroupCurves[group - 1] != nullptr)
        {
            cuts.insert(cuts.end(), {look.bothBottom, look.bothTop});
            materials.push_back(BackdropMaterial(b, refs, group, CurveBand::NearOnly));
        }
        materials.push_back(BackdropMaterial(b, refs, group));
        if (kGroupCurves[group - 1] != nullptr)
            materials.push_back(BackdropMaterial(b, refs, group, CurveBand::FarOnly));
        if (look.patternTop < kSkyTop)
        {
            cuts.push_back(look.patternTop);
            materials.push_back(SkyPartMaterial(b, refs, group, false));
        }
        std::string key = "Backdrop quad";
        for (float cut : cuts)
            key += " " + std::to_string(cut);
        Mesh* mesh = Shared<Mesh>(refs, key, [&] { return b.Asset(MakeBackdropQuad("Backdrop", kSkyWidth, kSkyHeight, cuts)); });
        go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        SetMaterials(go, materials);
    };
    const bool dark = kBackdrops[group - 1].dark;
    d.Game(path, "LevelBackdrop", [dark](MonoBehaviour& c, const SceneRefs&) { InstanceAs<Game::LevelBackdrop>(c)->dark = dark; });
}

void DescribeTriggerLook(SceneObjects& scene, const std::string& path, const char* kind)
{
    scene.objects.push_back({path, {"MeshFilter", "MeshRenderer"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, -0.5f);
    const std::string kindName = kind;
    scene.objects.back().setup = [kindName](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        Mesh* mesh = Shared<Mesh>(refs, "Trigger disc", [&] { return b.Asset(MakeGameDiscMesh("Trigger disc", 0.6f, 32)); });
        go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        for (const TriggerLook& look : kTriggerLooks)
        {
            if (kindName != look.kind)
                continue;
            Material* material = Shared<Material>(refs, "Trigger " + kindName, [&] {
                Shader* shader = Shared<Shader>(refs, "Game/Trigger shader", [&] {
                    const std::string text = UnlitShader(
                        "Game/Trigger", {{Game::kMainColorProperty, "Color"}, {Game::kSecondColorProperty, "Color"}},
                        kTriggerFragment, true);
                    return b.MakeShader("Game/Trigger", text.c_str());
                });
                Material* m = b.MakeMaterial(shader, ("Trigger " + kindName).c_str(), look.inner, nullptr);
                m->SetColor(FastPropertyName::IndexForName(Game::kSecondColorProperty), look.outer);
                return m;
            });
            SetMaterials(go, {material});
        }
    };
}
} // namespace databuild
