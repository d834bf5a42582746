/*
 * Builds a small group of objects that scripts later find by name and change. It first makes sure
 * that the classes, the shader and the textures can be had, then makes the remaining assets, then
 * four root objects that use them, and last hands the roots with their components, followed by the
 * assets, to the writer under consecutive path IDs. The returned ManagedRenderContent owns the
 * made objects and destroys them, so it has to live as long as they are needed.
 */
#include "tools/databuild/ManagedRenderContent.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"

namespace databuild
{
namespace
{
using L = ManagedRenderLayout;

// Asks each ScriptMapper object in turn and takes the first match. A null result makes
// AddManagedRenderContent add nothing.
Shader* FindShader(const char* name)
{
    std::vector<Object*> mappers;
    FindAllObjectsDerivedFrom(kClassScriptMapper, mappers, false);
    for (Object* object : mappers)
        if (Shader* shader = static_cast<ScriptMapper*>(object)->FindShader(name))
            return shader;
    return nullptr;
}

// A readable 4 x 4 texture of one colour.
Texture2D* MakeUniformTexture(const char* name, uint8_t r, uint8_t g, uint8_t b)
{
    Image image(4, 4, kTexFormatRGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // RGBA32 takes four bytes a texel, so x = 3 starts at byte 12 of its row. The row
            // pointer is fetched for each y, so no row stride is assumed.
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    std::vector<uint8_t> png;
    // The texture is filled through LoadImage, which is given an encoded image here; PNG is
    // lossless, so the colour arrives unchanged.
    EncodeImageToPNG(image, png);
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName(name);
    if (!texture->LoadImage(png.data(), png.size()))
    {
        // The caller gets null and could not free the texture, so it is deleted here.
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

// A unit quad facing the camera with white vertex colours; collapsed puts
// every vertex at the origin.
Mesh* MakeQuad(const char* name, bool collapsed)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName(name);
    // With h = 0 the corners coincide, but the vertices, uvs, colours and six indices are all
    // there, so new positions alone are enough to give the mesh a shape.
    const float h = collapsed ? 0.0f : 0.5f;
    const Vector3f positions[4] = {Vector3f(-h, -h, 0), Vector3f(h, -h, 0), Vector3f(-h, h, 0), Vector3f(h, h, 0)};
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const Color32 white[4] = {Color32(255, 255, 255, 255), Color32(255, 255, 255, 255), Color32(255, 255, 255, 255),
                              Color32(255, 255, 255, 255)};
    // Both triangles are wound so that the cross product of their edges points to -z, towards the
    // sample's camera at z = -10.
    const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 4, 2);
    mesh->SetColors32(white, 4);
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// The sprite shader samples its main texture: meshes get a white one.
Material* MakeMaterial(Shader* shader, const char* name, const ColorRGBA& color, Texture2D* mainTexture)
{
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetName(name);
    if (mainTexture != nullptr)
    {
        const int textureName = FastPropertyName::IndexForName("_MainTex");
        // The saved entry is set directly as well, for the same reason as the colour below.
        material->GetSavedProperties().m_TexEnvs[textureName].m_Texture = PPtr<Texture>(mainTexture);
        material->SetTexture(textureName, mainTexture);
    }
    // Saved as the file's value whether or not the shader was parsed here.
    const int colorName = FastPropertyName::IndexForName("_Color");
    material->GetSavedProperties().m_Colors[colorName] = color;
    material->SetColor(colorName, color);
    return material;
}

// dx and dy are offsets from the layout's centre: with kCenterX = 100, a dx of -1 lands at x = 99.
// z is 0, so the camera has to be moved back afterwards.
Velto::GameObject& MakeObject(const char* name, float dx, float dy, std::initializer_list<const char*> components)
{
    Velto::GameObject& go = CreateGameObject(name, "Transform", nullptr);
    go.GetTransform().SetPosition(Vector3f(L::kCenterX + dx, L::kCenterY + dy, 0.0f));
    for (const char* component : components)
        AddComponentByName(go, component, nullptr);
    go.SetLayer(L::kLayer);
    return go;
}

// go must have both a MeshFilter and a MeshRenderer, as the lookups are dereferenced unchecked.
// The material count is set first so that slot 0 exists.
void SetMesh(Velto::GameObject& go, Mesh* mesh, Material* material)
{
    static_cast<MeshFilter*>(go.FindComponentDerivedFrom(kClassMeshFilter))->SetSharedMesh(mesh->GetInstanceID());
    Renderer& renderer = *static_cast<Renderer*>(go.FindComponentDerivedFrom(kClassMeshRenderer));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
}

// The object takes the next path ID and its components the ones after it, in index order. Children
// are not visited, which suits the flat roots made here.
void Write(SerializedFileWriter& writer, Velto::GameObject& go, int64_t& pathID, size_t& count)
{
    writer.AddObject(&go, pathID++);
    ++count;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        writer.AddObject(&go.GetComponentAtIndex(i), pathID++);
        ++count;
    }
}
} // namespace

ManagedRenderContent::ManagedRenderContent(ManagedRenderContent&& other) noexcept
    : roots(std::move(other.roots)), assets(std::move(other.assets))
{
    // Both lists of the source have to be empty, or its destructor would destroy objects that now
    // belong to this one.
    other.roots.clear();
    other.assets.clear();
}

ManagedRenderContent::~ManagedRenderContent()
{
    // Roots go first, because their renderers refer to the assets deleted below.
    for (Velto::GameObject* root : roots)
        DestroyObjectImmediate(root, true);
    // Backwards through the list, so the sprite and the materials go before the textures they use.
    for (auto it = assets.rbegin(); it != assets.rend(); ++it)
        DeleteObject(*it);
}

ManagedRenderContent AddManagedRenderContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount)
{
    ManagedRenderContent content;
    for (const char* name : {"Camera", "MeshFilter", "MeshRenderer", "SpriteRenderer"})
    {
        // Checked before anything is made: a class without a factory cannot be instantiated, and
        // the components are later dereferenced without a null test.
        const ClassRecord* record = GetClassRecord(NameToClassID(name));
        if (record == nullptr || record->factory == nullptr)
            return content;
    }
    Shader* sprites = FindShader("Sprites/Default");
    // Each step runs if the one before it worked, so a null white below stands for any failure: no
    // shader, no palette or no white texture.
    Texture2D* palette = sprites != nullptr
                             ? MakeUniformTexture("Managed Render Palette", L::kPaletteR, L::kPaletteG, L::kPaletteB)
                             : nullptr;
    Texture2D* white = palette != nullptr ? MakeUniformTexture("Managed Render White", 255, 255, 255) : nullptr;
    if (white == nullptr)
    {
        // The palette is the one object that can exist on this path, and content does not own it
        // yet.
        if (palette != nullptr)
            DeleteObject(palette);
        return content;
    }

    Mesh* quad = MakeQuad("Managed Render Quad", false);
    Mesh* collapsed = MakeQuad("Managed Render Collapsed", true);
    Material* tint = MakeMaterial(sprites, "Managed Render Tint", ColorRGBA(1, 1, 1, 1), white);
    Material* edited = MakeMaterial(sprites, "Managed Render Edited", ColorRGBA(1, 0, 1, 1), white);
    Material* spriteMaterial = MakeMaterial(sprites, "Managed Render Sprite", ColorRGBA(1, 1, 1, 1), nullptr);
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    sprite->SetName("Managed Render Sprite");
    // Four texels a unit: the sprite is as large as the quads.
    sprite->Initialize(palette, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4.0f, 0, kSpriteMeshFullRect,
                       Vector4f(0, 0, 0, 0));
    // From here on content's destructor is responsible for these. Textures stand first because
    // destruction runs in reverse.
    content.assets = {palette, white, quad, collapsed, tint, edited, spriteMaterial, sprite};

    Velto::GameObject& camera = MakeObject(L::kCamera, 0, 0, {"Camera"});
    camera.GetTransform().SetPosition(Vector3f(L::kCenterX, L::kCenterY, -10.0f));
    Camera& cam = *static_cast<Camera*>(camera.FindComponentDerivedFrom(kClassCamera));
    cam.SetOrthographic(true);
    // Taken as half the height of the view, 2 shows two units above and below the centre. Quads
    // one unit wide at offset 1 span 0.5 to 1.5 and stay clear of the edge.
    cam.SetOrthographicSize(L::kOrthographicSize);
    cam.SetClearFlags(kClearSolidColor);
    cam.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    cam.SetCullingMask(1u << L::kLayer);
    // After the scene's other cameras: its clear leaves only this sample.
    cam.SetDepth(10.0f);

    Velto::GameObject& tinted =
        MakeObject(L::kTintedQuad, -L::kQuadOffset, L::kQuadOffset, {"MeshFilter", "MeshRenderer"});
    SetMesh(tinted, quad, tint);
    Velto::GameObject& moving = MakeObject(L::kMovingSprite, L::kQuadOffset, L::kQuadOffset, {"SpriteRenderer"});
    SpriteRenderer& spriteRenderer =
        *static_cast<SpriteRenderer*>(moving.FindComponentDerivedFrom(kClassSpriteRenderer));
    spriteRenderer.SetSprite(sprite->GetInstanceID());
    spriteRenderer.SetMaterialCount(1);
    spriteRenderer.SetMaterial(spriteMaterial->GetInstanceID(), 0);
    Velto::GameObject& mesh =
        MakeObject(L::kEditedMesh, -L::kQuadOffset, -L::kQuadOffset, {"MeshFilter", "MeshRenderer"});
    // The collapsed mesh covers no area, so the magenta material shows once a script moves the
    // vertices.
    SetMesh(mesh, collapsed, edited);

    content.roots = {&camera, &tinted, &moving, &mesh};
    for (Velto::GameObject* go : content.roots)
        Write(writer, *go, pathID, objectCount);
    // Assets take the path IDs after the four roots and their ten components, so the first one is
    // 14 past the starting ID.
    for (Object* asset : content.assets)
        writer.AddObject(asset, pathID++);
    return content;
}
} // namespace databuild
