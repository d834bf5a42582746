/*
 * Builds a playable 2D scene in memory, a ball to throw at a target across a windy valley, and
 * writes it to a serialized file. One outline function shapes the ground mesh, the colliders and
 * the target's height, so picture and physics agree. The scene is built in full first; then its
 * hierarchies are put on the sample's layer and written, followed by the assets. The returned
 * SampleScene owns these objects and destroys them. The script entries added at the end hold
 * callbacks that look up clips and materials in the live scene, so it must still exist when they
 * run.
 */
#include "tools/databuild/SampleScene.h"
#include "tools/databuild/SampleContent.h"
#include "tools/databuild/AudioContent.h"

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/ShaderPropertyNames.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/text/GUIText.h"
#include "Runtime/textures/Texture2D.h"

#include "managed/game/SampleScripts.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace databuild
{
namespace
{
using L = SampleSceneLayout;

// Points along the outline from x0 to x1, both included.
std::vector<Vector2f> OutlinePoints(float x0, float x1, int segments)
{
    std::vector<Vector2f> points;
    // Gives segments + 1 points, and segments must not be zero. x1 may be less than x0, in which
    // case the points run from right to left, as they do for the left wall.
    for (int i = 0; i <= segments; ++i)
    {
        const float x = x0 + (x1 - x0) * float(i) / float(segments);
        points.push_back(Vector2f(x, SampleOutlineY(x)));
    }
    return points;
}

Texture2D* TextureFromImage(const Image& image, const char* name)
{
    // LoadImage takes an encoded picture, so the pixels go through PNG in memory. The caller owns
    // the result, which is null when the picture cannot be loaded.
    std::vector<uint8_t> png;
    EncodeImageToPNG(image, png);
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName(name);
    if (!texture->LoadImage(png.data(), png.size()))
    {
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

// White texels: a disc on the left half, a square on the right, each with a
// one-texel transparent border so that sprites do not bleed.
Texture2D* MakeShapeTexture()
{
    constexpr int kHalf = 32;
    Image image(2 * kHalf, kHalf, kTexFormatRGBA32);
    for (int y = 0; y < kHalf; ++y)
        for (int x = 0; x < 2 * kHalf; ++x)
        {
            uint8_t alpha = 0;
            if (x < kHalf)
            {
                // Distances are taken from the texel's centre to the disc's centre at (16, 16),
                // and the radius is 15, one texel short of the half's edge.
                const float dx = float(x) + 0.5f - kHalf * 0.5f, dy = float(y) + 0.5f - kHalf * 0.5f;
                const float edge = kHalf * 0.5f - 1.0f - std::sqrt(dx * dx + dy * dy);
                // The edge fades over one texel. In row 15, the texel at x = 1 is about 14.51 from
                // the centre, so edge is 0.49 and alpha 253; at x = 0 the distance is about 15.51
                // and alpha is 0.
                alpha = uint8_t(std::lround(255.0f * std::fmin(std::fmax(edge + 0.5f, 0.0f), 1.0f)));
            }
            else if (x > kHalf && x < 2 * kHalf - 1 && y > 0 && y < kHalf - 1)
                alpha = 255;
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            // Transparent texels are white too, so that filtering across the edge does not mix in
            // a dark fringe.
            p[0] = p[1] = p[2] = 255;
            p[3] = alpha;
        }
    return TextureFromImage(image, "Sample Shapes");
}

// The lit materials' albedo: white, so that their colour shows as it is.
Texture2D* MakeWhiteTexture()
{
    Image image(4, 4, kTexFormatRGBA32);
    for (int y = 0; y < 4; ++y)
        std::memset(image.GetRowPtr(y), 255, 16);
    return TextureFromImage(image, "Sample White");
}

Sprite* MakeSprite(Texture2D* texture, const char* name, bool disc, float worldSize)
{
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    sprite->SetName(name);
    // The rectangle picks the left or right half of the shape texture. Pixels per unit is 32 /
    // worldSize, so the whole 32-texel half spans worldSize, transparent border included: at size
    // 1 the visible square is 30 / 32 = 0.9375 units wide. worldSize must not be zero.
    sprite->Initialize(texture, Rectf(disc ? 0.0f : 32.0f, 0.0f, 32.0f, 32.0f), Vector2f(0.5f, 0.5f),
                       32.0f / worldSize, 0, kSpriteMeshFullRect, Vector4f(0, 0, 0, 0));
    return sprite;
}

// The solid side of the outline as columns from the bottom up to the curve,
// facing the camera; beyond the walls' tops the columns reach the top edge.
Mesh* MakeGroundMesh()
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Sample Valley");
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    constexpr int kColumns = 64;
    constexpr float kOuterX = 3.2f, kTop = 10.0f;
    // Heights are capped at kTop so that the steep outline cannot rise past the top edge of the
    // mesh.
    auto top = [](float x) { return std::fabs(x) >= L::kWallTopX ? kTop : std::fmin(SampleOutlineY(x), kTop); };
    auto add = [&](float x, float y)
    {
        positions.push_back(Vector3f(x, y, 0.0f));
        normals.push_back(Vector3f(0.0f, 0.0f, -1.0f));
        // Texture coordinates span the mesh's whole rectangle, so x = 0 gets u = 0.5 and the
        // bottom edge gets v = 0.
        uvs.push_back((x + kOuterX) / (2.0f * kOuterX));
        uvs.push_back((y - L::kGroundBottom) / (kTop - L::kGroundBottom));
    };
    // Each step adds a bottom vertex at index 2i and a top one at 2i + 1, 130 vertices for the 65
    // steps. The first and last x are exactly minus and plus kWallTopX, so the end columns reach
    // kTop and meet the side strips without a gap.
    for (int i = 0; i <= kColumns; ++i)
    {
        const float x = -L::kWallTopX + 2.0f * L::kWallTopX * float(i) / float(kColumns);
        add(x, L::kGroundBottom);
        add(x, top(x));
    }
    // Four vertices per side, in the order inner bottom, inner top, outer bottom, outer top. The
    // inner two repeat the positions of the end columns.
    for (float side : {-1.0f, 1.0f})
    {
        add(side * L::kWallTopX, L::kGroundBottom);
        add(side * L::kWallTopX, kTop);
        add(side * kOuterX, L::kGroundBottom);
        add(side * kOuterX, kTop);
    }
    // Takes the corners as bottom left, top left, bottom right, top right, as the camera sees
    // them. Passing left and right swapped would turn the quad's back to the camera.
    auto quad = [&](uint32_t bl, uint32_t tl, uint32_t br, uint32_t tr)
    {
        // Clockwise as the camera sees it: the device's front faces.
        indices.insert(indices.end(), {bl, tr, br, bl, tl, tr});
    };
    for (uint32_t i = 0; i < uint32_t(kColumns); ++i)
        quad(2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3);
    // The side vertices start at 130. On the left side 130 and 131 are the inner edge and 132 and
    // 133 the outer one, so the outer pair goes first; on the right side the inner pair, 134 and
    // 135, is already the left edge.
    const uint32_t sides = 2 * (kColumns + 1);
    quad(sides + 2, sides + 3, sides + 0, sides + 1); // left: the outer edge is the left one
    quad(sides + 4, sides + 5, sides + 6, sides + 7);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uvs.data(), positions.size(), 2);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    mesh->RecalculateBounds();
    return mesh;
}

Material* MakeMaterial(Shader* shader, const char* name, const ColorRGBA& color, Texture2D* albedo = nullptr)
{
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetName(name);
    if (albedo != nullptr)
    {
        const int textureName = FastPropertyName::IndexForName("_MainTex");
        VeltoTexEnv env;
        env.m_Texture = PPtr<Texture>(albedo);
        // Put into the saved properties as well as through the setter, for the same reason as the
        // colour below.
        material->GetSavedProperties().m_TexEnvs[textureName] = env;
        material->SetTexture(textureName, albedo);
    }
    // Saved as the file's value whether or not the shader was parsed here.
    const int colorName = FastPropertyName::IndexForName("_Color");
    material->GetSavedProperties().m_Colors[colorName] = color;
    material->SetColor(colorName, color);
    return material;
}

template <class T> T& Get(Velto::GameObject& go)
{
    // The component must be there: the result of the search is dereferenced unchecked.
    return *static_cast<T*>(go.FindComponentDerivedFrom(T::kClassID));
}

Velto::GameObject& Make(const char* name, float x, float y, std::initializer_list<const char*> components)
{
    // The Transform comes first and the named components follow in list order, which is also the
    // order WriteHierarchy numbers them in. The list may be empty, as for a plain parent object.
    Velto::GameObject& go = CreateGameObject(name, "Transform", nullptr);
    go.GetTransform().SetPosition(Vector3f(x, y, 0.0f));
    for (const char* component : components)
        AddComponentByName(go, component, nullptr);
    return go;
}

void SetSprite(Velto::GameObject& go, Sprite* sprite, Material* material, const ColorRGBA& tint, int16_t order)
{
    SpriteRenderer& renderer = Get<SpriteRenderer>(go);
    renderer.SetSprite(sprite->GetInstanceID());
    // The slot has to exist before slot 0 can be filled.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    renderer.SetColor(tint);
    // Higher orders draw over lower ones: clouds use 0, the target's face and the wind's shade 1,
    // and the ball 2, so the ball stays visible in front of them.
    renderer.SetSortingOrder(order);
}

void SetMesh(Velto::GameObject& go, Mesh* mesh, Material* material)
{
    Get<MeshFilter>(go).SetSharedMesh(mesh->GetInstanceID());
    MeshRenderer& renderer = Get<MeshRenderer>(go);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
}

void SetLayerRecursively(Velto::GameObject& go, int layer)
{
    // Covers the object and its descendants; a child left on another layer would be missed by the
    // sample camera's mask.
    go.SetLayer(layer);
    Transform& t = go.GetTransform();
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        SetLayerRecursively(t.GetChild(i).GetGameObject(), layer);
}

void WriteHierarchy(SerializedFileWriter& writer, Velto::GameObject& go, int64_t& pathID, size_t& count)
{
    // Numbers an object, then its components, then each child's subtree in the same way. With
    // pathID at 40 and two components, the object takes 40, the components 41 and 42, and the
    // first child starts at 43.
    writer.AddObject(&go, pathID++);
    ++count;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        writer.AddObject(&go.GetComponentAtIndex(i), pathID++);
        ++count;
    }
    Transform& t = go.GetTransform();
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        WriteHierarchy(writer, t.GetChild(i).GetGameObject(), pathID, count);
}

// A 2D source that waits for its script.
void AddSampleSource(Velto::GameObject& go, AudioClip* clip)
{
    AddComponentByName(go, "AudioSource", nullptr);
    AudioSource& source = Get<AudioSource>(go);
    // Without this the clip would sound as soon as the scene loads.
    source.SetPlayOnAwake(false);
    source.SetClip(clip);
}

AudioClip* FindSampleClip(const char* name)
{
    // Returns the first clip with exactly this name, or null, which is the normal case when the
    // scene was built without sounds.
    std::vector<Object*> clips;
    FindAllObjectsDerivedFrom(kClassAudioClip, clips, false);
    for (Object* clip : clips)
        if (std::strcmp(static_cast<AudioClip*>(clip)->GetName(), name) == 0)
            return static_cast<AudioClip*>(clip);
    return nullptr;
}

Shader* FindShader(const char* name)
{
    std::vector<Object*> mappers;
    FindAllObjectsDerivedFrom(kClassScriptMapper, mappers, false);
    // The first mapper that knows the name decides. The shader belongs to the mapper's side and is
    // not added to the scene's assets.
    for (Object* object : mappers)
        if (Shader* shader = static_cast<ScriptMapper*>(object)->FindShader(name))
            return shader;
    return nullptr;
}
} // namespace

float SampleOutlineY(float x)
{
    // Only even powers are used, so the valley is symmetric about x = 0. The x^2 term shapes the
    // bowl, and the x^8 term stays tiny near the middle and then shoots up into walls: x^8 is
    // about 0.004 at x = 0.5 but 256 at x = 2.
    const float x2 = x * x, x4 = x2 * x2;
    return L::kBowl * x2 + L::kWall * x4 * x4;
}

SampleScene::SampleScene(SampleScene&& other) noexcept
    : roots(std::move(other.roots)), assets(std::move(other.assets)), scripted(std::move(other.scripted))
{
    // The source must end up empty, or its destructor would destroy the objects that now belong to
    // this scene.
    other.roots.clear();
    other.assets.clear();
    other.scripted.clear();
}

SampleScene& SampleScene::operator=(SampleScene&& other) noexcept
{
    // What this scene held is destroyed before the other's objects are taken over. The check
    // matters because a self-assignment would otherwise destroy the objects it is about to keep.
    // Rebuilding in place relies on the move constructor being noexcept, since a throw in between
    // would leave no valid object here.
    if (this != &other)
    {
        this->~SampleScene();
        new (this) SampleScene(std::move(other));
    }
    return *this;
}

SampleScene::~SampleScene()
{
    // Objects go before the assets their renderers and colliders use. Assets go in reverse order
    // because the textures stand at the front of the list, ahead of the sprites and materials that
    // refer to them. The scripted list needs no work of its own: it repeats pointers that are also
    // in roots.
    for (Velto::GameObject* root : roots)
        DestroyObjectImmediate(root, true);
    for (auto it = assets.rbegin(); it != assets.rend(); ++it)
        DeleteObject(*it);
}

SampleScene AddSampleScene(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount,
                           const std::filesystem::path& dataFolder)
{
    SampleScene scene;
    // A build without one of the scene's classes writes no sample scene.
    for (const char* name : {"Camera", "Light", "MeshFilter", "MeshRenderer", "SpriteRenderer", "Rigidbody2D", "CircleCollider2D",
                             "PolygonCollider2D", "EdgeCollider2D", "BoxCollider2D", "AreaEffector2D", "GUILayer", "GUIText"})
    {
        // A name that is not registered and a class that has no factory both count as missing,
        // since Make could not create the component.
        const ClassRecord* record = GetClassRecord(NameToClassID(name));
        if (record == nullptr || record->factory == nullptr)
            return scene;
    }
    Shader* standard = FindShader("Standard");
    Shader* sprites = FindShader("Sprites/Default");
    Texture2D* shapes = MakeShapeTexture();
    Texture2D* white = MakeWhiteTexture();
    if (standard == nullptr || sprites == nullptr || shapes == nullptr || white == nullptr)
    {
        // The scene does not own the textures yet, so whichever of them was made is deleted here.
        // This return and the one above leave the writer, pathID and objectCount untouched.
        for (Texture2D* texture : {shapes, white})
            if (texture != nullptr)
                DeleteObject(texture);
        return scene;
    }
    // The first scene's own cameras give way to the sample's.
    std::vector<Object*> cameras;
    // Comes after the checks, so that a build that gets no sample keeps its own cameras, and
    // before the sample camera is made, which would otherwise be switched off too.
    FindAllObjectsDerivedFrom(kClassCamera, cameras, false);
    for (Object* camera : cameras)
        static_cast<Camera*>(camera)->SetEnabled(false);
    // Their lights keep off the sample's layer, which has its own.
    std::vector<Object*> lights;
    FindAllObjectsDerivedFrom(kClassLight, lights, false);
    for (Object* object : lights)
    {
        Light* light = static_cast<Light*>(object);
        // Clears one bit and leaves the light's other layers as they were.
        light->SetCullingMask(light->GetCullingMask() & ~(1u << L::kLayer));
    }

    Sprite* disc = MakeSprite(shapes, "Sample Ball", true, 2.0f * L::kBallRadius);
    // The cloud and the square are one unit in size, so an object's scale gives its width and
    // height directly in world units.
    Sprite* cloud = MakeSprite(shapes, "Sample Cloud", true, 1.0f);
    Sprite* square = MakeSprite(shapes, "Sample Square", false, 1.0f);
    Material* spriteMaterial = MakeMaterial(sprites, "Sample Sprite", ColorRGBA(1, 1, 1, 1));
    Material* groundMaterial = MakeMaterial(standard, "Sample Ground", ColorRGBA(0.35f, 0.55f, 0.25f, 1), white);
    Material* targetMaterial = MakeMaterial(sprites, "Sample Target", ColorRGBA(0.95f, 0.75f, 0.2f, 1));
    Mesh* ground = MakeGroundMesh();
    // From here on the scene's destructor cleans these up. Textures stay in front, because the
    // destructor walks the list backwards and should reach their users first.
    scene.assets = {shapes, white, disc, cloud, square, spriteMaterial, groundMaterial, targetMaterial, ground};
    // Without its sounds the scene still plays, silently.
    SampleSounds sounds;
    std::string soundError;
    // An empty folder skips the sounds altogether. A failure only turns audible off; its message
    // is dropped, and the listener and both sources are then left out.
    const bool audible = !dataFolder.empty() && MakeSampleSounds(dataFolder, sounds, &soundError);
    if (audible)
        for (AudioClip* clip : sounds.All())
            scene.assets.push_back(clip);

    Velto::GameObject& cameraGO = Make("Sample Camera", L::kCameraX, L::kCameraY, {"Camera", "GUILayer"});
    // Make places objects at z = 0, where the whole scene lies, so the camera has to be moved back
    // to look at it along +z.
    cameraGO.GetTransform().SetPosition(Vector3f(L::kCameraX, L::kCameraY, -10.0f));
    Camera& camera = Get<Camera>(cameraGO);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(L::kOrthographicSize);
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.55f, 0.75f, 0.95f, 1.0f));
    camera.SetCullingMask(1u << L::kLayer);
    camera.SetDepth(1.0f);
    if (audible)
        AddComponentByName(cameraGO, "AudioListener", nullptr);

    // Sunlight from the upper left, in front of the scene.
    Velto::GameObject& sun = Make("Sample Light", 0.0f, 8.0f, {"Light"});
    // Tilted down by 35 degrees and turned by 25, so the light runs right, down and away from the
    // camera onto the ground, whose normals point along -z. A directional light shines the same
    // from wherever it stands, so the position above does not affect the picture.
    sun.GetTransform().SetLocalEulerAngles(Vector3f(35.0f, 25.0f, 0.0f));
    Light& light = Get<Light>(sun);
    light.SetType(kLightDirectional);
    light.SetColor(ColorRGBA(1.0f, 0.96f, 0.88f, 1.0f));
    light.SetIntensity(1.0f);
    light.SetCullingMask(1u << L::kLayer);

    // The ground's polygon and the walls' edges come from the same outline.
    Velto::GameObject& valley = Make("Valley", 0.0f, 0.0f, {"MeshFilter", "MeshRenderer", "PolygonCollider2D"});
    SetMesh(valley, ground, groundMaterial);
    // 25 points from left to right along the curve, then the two bottom corners from right to
    // left, 27 in all. The order goes once around the shape, so its outline does not cross itself.
    std::vector<Vector2f> outline = OutlinePoints(-L::kGroundHalfWidth, L::kGroundHalfWidth, 24);
    outline.push_back(Vector2f(L::kGroundHalfWidth, L::kGroundBottom));
    outline.push_back(Vector2f(-L::kGroundHalfWidth, L::kGroundBottom));
    Get<PolygonCollider2D>(valley).m_Points.SetOnePath(outline.data(), int(outline.size()));
    for (float side : {-1.0f, 1.0f})
    {
        Velto::GameObject& wall = Make(side < 0 ? "Left Wall" : "Right Wall", 0.0f, 0.0f, {"EdgeCollider2D"});
        // Starts at the x where the ground polygon's curve ends, so the ball meets no gap between
        // the two, and follows the outline to the top of the wall.
        std::vector<Vector2f> edge = OutlinePoints(side * L::kGroundHalfWidth, side * L::kWallTopX, 12);
        // One last point carries the wall straight up to y = 12, above the mesh's top edge at 10,
        // so a high throw is still held in.
        edge.push_back(Vector2f(side * L::kWallTopX, 12.0f));
        Get<EdgeCollider2D>(wall).SetPoints(edge.data(), int(edge.size()));
        // As children of the valley the walls are layered and written along with it and need no
        // entry in roots. Both sit at the origin, so keeping the local position does not move
        // them.
        wall.GetTransform().SetParent(&valley.GetTransform(), kLocalPositionStays);
    }

    Velto::GameObject& ball =
        Make("Ball", L::kBallX, L::kBallY, {"SpriteRenderer", "Rigidbody2D", "CircleCollider2D"});
    SetSprite(ball, disc, spriteMaterial, ColorRGBA(0.85f, 0.2f, 0.2f, 1.0f), 2);
    Get<CircleCollider2D>(ball).SetRadius(L::kBallRadius);
    Rigidbody2D& body = Get<Rigidbody2D>(ball);
    // Without gravity the ball hangs at its starting place until something sets it moving.
    body.SetGravityScale(0.0f);
    body.m_LinearDrag = 0.4f;
    // Much stronger than the linear drag, so spin dies away well before the ball's travel does.
    body.m_AngularDrag = 6.0f;
    // The throw's sound; the launcher plays it.
    if (audible)
        AddSampleSource(ball, sounds.tone);

    // Standing on its left foot; the right one sinks into the wall.
    const float targetY = SampleOutlineY(L::kTargetX - 0.5f * L::kTargetWidth) + 0.5f * L::kTargetHeight;
    // targetY is the box's centre: the ground's height under its left edge plus half its own
    // height. With ground at 2 and a height of 1 the centre is at 2.5 and the bottom edge at 2.
    Velto::GameObject& target = Make("Target", L::kTargetX, targetY, {"BoxCollider2D"});
    Get<BoxCollider2D>(target).SetSize(Vector2f(L::kTargetWidth, L::kTargetHeight));
    // The first hit's sound; the target script plays it.
    if (audible)
        AddSampleSource(target, sounds.burst);
    // Its face: a sprite of its own material, which the target's script recolours.
    Velto::GameObject& face = Make("Face", L::kTargetX, targetY, {"SpriteRenderer"});
    // The size is put on the face and not on the target, whose scale would also stretch the box
    // collider.
    face.GetTransform().SetLocalScale(Vector3f(L::kTargetWidth, L::kTargetHeight, 1.0f));
    // The target's script setup takes the material from the first child, so the face has to stay
    // the first child of the target.
    face.GetTransform().SetParent(&target.GetTransform(), kWorldPositionStays);
    SetSprite(face, square, targetMaterial, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), 1);

    Velto::GameObject& wind = Make("Wind", L::kWindX, L::kWindY, {"BoxCollider2D", "AreaEffector2D"});
    BoxCollider2D& area = Get<BoxCollider2D>(wind);
    area.SetSize(Vector2f(L::kWindWidth, L::kWindHeight));
    // As a trigger the area does not block the ball, and being used by the effector makes it the
    // region where the force acts.
    area.m_IsTrigger = true;
    area.m_UsedByEffector = true;
    AreaEffector2D& effector = Get<AreaEffector2D>(wind);
    effector.SetForceMagnitude(L::kWindForce);
    effector.SetForceAngle(L::kWindAngle);
    // The force angle is then measured against the world's axes, not the object's own rotation.
    effector.m_UseGlobalAngle = true;
    Velto::GameObject& windShade = Make("Wind Area", L::kWindX, L::kWindY, {"SpriteRenderer"});
    // The same width and height as the trigger box, so the pale rectangle shows exactly where the
    // wind blows.
    windShade.GetTransform().SetLocalScale(Vector3f(L::kWindWidth, L::kWindHeight, 1.0f));
    windShade.GetTransform().SetParent(&wind.GetTransform(), kWorldPositionStays);
    SetSprite(windShade, square, spriteMaterial, ColorRGBA(1.0f, 1.0f, 1.0f, 0.3f), 1);

    Velto::GameObject& clouds = Make("Clouds", 0.0f, 0.0f, {});
    // Each row is x, y and width. The height is 0.7 of the width, so the first puff is 1.1 wide
    // and 0.77 high.
    const float cloudPlaces[][3] = {{-1.6f, 7.6f, 1.1f}, {-0.9f, 7.8f, 0.8f}, {1.3f, 6.9f, 1.0f}, {1.9f, 7.1f, 0.7f}};
    for (const auto& place : cloudPlaces)
    {
        Velto::GameObject& puff = Make("Cloud", place[0], place[1], {"SpriteRenderer"});
        puff.GetTransform().SetLocalScale(Vector3f(place[2], place[2] * 0.7f, 1.0f));
        puff.GetTransform().SetParent(&clouds.GetTransform(), kWorldPositionStays);
        SetSprite(puff, cloud, spriteMaterial, ColorRGBA(1.0f, 1.0f, 1.0f, 0.9f), 0);
    }

    // A caption over the scene in the upper left (viewport units), in the
    // built-in font; the camera's GUI layer draws it.
    Velto::GameObject& caption = Make("Caption", 0.03f, 0.97f, {"GUIText"});
    Get<GUIText>(caption).SetText("Velto <b>bold</b> <i>italic</i> <color=#ff0000>red</color>\n"
                                  "Throw the ball at the target:\nthe wind over the valley\npushes it down.");
    Get<GUIText>(caption).SetColor(Color32(30, 40, 70, 255));

    // Only top-level objects are listed: walls, face, shade and puffs are reached through their
    // parents. The order here sets the order of path IDs in the file.
    scene.roots = {&cameraGO, &sun, &valley, &ball, &target, &wind, &clouds, &caption};
    scene.scripted = {&ball, &target};
    for (Velto::GameObject* root : scene.roots)
    {
        // Make leaves objects on the layer they were created with, so this step puts them where
        // the sample camera and light can see them, ahead of writing.
        SetLayerRecursively(*root, L::kLayer);
        WriteHierarchy(writer, *root, pathID, objectCount);
    }
    // Assets are numbered after the last game object, in list order, with the clips at the end
    // when there are any.
    for (Object* asset : scene.assets)
    {
        writer.AddObject(asset, pathID++);
        ++objectCount;
    }
    return scene;
}
} // namespace databuild

namespace databuild
{
bool StartScriptingForSampleScene(const std::string& dataFolder, std::string* error)
{
    // A runtime that is already running is kept as it is, and dataFolder is then not looked at.
    if (IsScriptingRuntimeInitialized())
        return true;
    const std::filesystem::path managed = std::filesystem::path(dataFolder) / "Managed";
    std::error_code ec;
    // The error code is not examined here; a folder that could not be made shows up when the
    // metadata file is written into it.
    std::filesystem::create_directories(managed / "Metadata", ec);
    std::string reason;
    // The file has to be in place before the runtime starts, because the runtime is pointed at
    // this same Managed folder.
    if (!ambrel::WriteMetadataFile((managed / "Metadata" / "global-metadata.dat").c_str(), &reason))
    {
        // error may be null, in which case the caller learns just that the start failed.
        if (error)
            *error = "cannot write the managed metadata: " + reason;
        return false;
    }
    const char* argv[] = {"velto-databuild"};
    if (!InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv))
    {
        if (error)
            *error = "the managed runtime did not start";
        return false;
    }
    return true;
}

void AppendSampleSceneScripts(std::vector<ScriptComponentEntry>& scripts)
{
    // Each entry names a game object, the script class to attach and a callback that fills the
    // script's fields. The callbacks capture nothing and run after this function has returned, so
    // they find what they need by name or through the component's game object.
    scripts.push_back({"Ball", sample::kSampleAssembly, sample::kSampleNamespace, "Launcher",
                       [](MonoBehaviour& component, const ScriptComponentLookup&)
                       {
                           // The instance is treated as the C++ layout of the script class, so the
                           // class name in the entry must match the type in the cast, or the
                           // writes below would land on the wrong fields.
                           auto* launcher = reinterpret_cast<sample::Launcher*>(component.GetInstance());
                           launcher->throwVelocity = VeltoEngine::Vector2{L::kThrowX, L::kThrowY};
                           // In a silent build no clip is found, and ManagedWrapperOf turns the
                           // null into a null field.
                           launcher->launchChirp = reinterpret_cast<VeltoEngine::AudioClip*>(
                               ManagedWrapperOf(FindSampleClip("Sample Chirp")));
                       }});
    scripts.push_back({"Target", sample::kSampleAssembly, sample::kSampleNamespace, "Target",
                       [](MonoBehaviour& component, const ScriptComponentLookup&)
                       {
                           auto* target = reinterpret_cast<sample::Target*>(component.GetInstance());
                           target->hitColor = VeltoEngine::Color{0.2f, 0.45f, 0.95f, 1.0f};
                           Transform& t = component.GetGameObject().GetTransform();
                           // Reaches the face through the target's first child and takes the
                           // material that SetSprite put in slot 0. With no child or no renderer
                           // the material is null and so is the script's field.
                           const auto* renderer =
                               t.GetChildrenCount() > 0
                                   ? static_cast<const Renderer*>(
                                         t.GetChild(0).GetGameObject().FindComponentDerivedFrom(kClassRenderer))
                                   : nullptr;
                           Material* material = renderer ? renderer->GetMaterial(0).Get() : nullptr;
                           target->material = reinterpret_cast<VeltoEngine::Material*>(ManagedWrapperOf(material));
                           target->thud = reinterpret_cast<VeltoEngine::AudioClip*>(
                               ManagedWrapperOf(FindSampleClip("Sample Thud")));
                       }});
}
} // namespace databuild
