/*
 * Creates the engine objects that samples are made of and registers them with a serialized file.
 * The builder's methods share one running path ID, so the order of calls fixes the IDs in the
 * file, and they record what they make in a SampleContent, which destroys it all at the end of its
 * life. The free functions make a mesh or a texture without registering it; the caller passes
 * those to the builder.
 */
#include "tools/databuild/SampleContent.h"
#include "tools/databuild/MetalPrograms.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/Texture2D.h"

#include <cmath>

namespace databuild
{
// The moved-from vectors are left empty, so the source's destructor destroys nothing.
SampleContent::SampleContent(SampleContent&& other) noexcept
    : roots(std::move(other.roots)), assets(std::move(other.assets))
{
}

SampleContent::~SampleContent()
{
    // Game objects go before the assets their components refer to, and both lists run from newest
    // to oldest, so a material goes before the shader and texture added ahead of it.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        DestroyGameObjectHierarchy(**it);
    for (auto it = assets.rbegin(); it != assets.rend(); ++it)
        DestroySingleObject(*it);
}

void SampleBuilder::AddAsset(Object* object)
{
    content.assets.push_back(object);
    writer.AddObject(object, pathID++);
}

Shader* SampleBuilder::MakeShader(const char* name, const char* text)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetName(name);
    shader->SetScript(EngineString(AddMetalPrograms(text).c_str()));
    return Asset(shader);
}

Material* SampleBuilder::MakeMaterial(Shader* shader, const char* name, const ColorRGBA& color, Texture2D* texture)
{
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetName(name);
    material->SetColor(FastPropertyName::IndexForName("_Color"), color);
    if (texture != nullptr)
        material->SetTexture(FastPropertyName::IndexForName("_MainTex"), texture);
    return Asset(material);
}

ScriptingObjectPtr ManagedWrapperOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(object))
        return wrapper;
    // The managed class is looked up under the engine class's own name. If there is none the
    // result is null, as it is for a null object.
    ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", object->GetClassName());
    ScriptingObjectPtr wrapper = klass ? NewScriptingObject(klass) : nullptr;
    return wrapper ? ConnectScriptingWrapper(wrapper, *object) : nullptr;
}

Velto::GameObject& SampleBuilder::Root(Velto::GameObject& go)
{
    // The layer is set on this object alone; children are neither moved to the layer nor written.
    go.SetLayer(layer);
    content.roots.push_back(&go);
    writer.AddObject(&go, pathID++);
    ++objectCount;
    // Components take the IDs right after their object: with pathID at 20 and two components, the
    // object gets 20, the components 21 and 22, and objectCount grows by 3.
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        writer.AddObject(&go.GetComponentAtIndex(i), pathID++);
        ++objectCount;
    }
    return go;
}

Camera& SampleBuilder::OrthographicCamera(const char* name, const Vector3f& position, float size,
                                          const ColorRGBA& background)
{
    Velto::GameObject& cameraObject = CreateGameObject(name, "Transform", "Camera", nullptr);
    cameraObject.GetTransform().SetPosition(position);
    Camera& camera = *static_cast<Camera*>(cameraObject.FindComponentExact(kClassCamera));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(size);
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(background);
    // One bit per layer, so layer must lie in 0 to 31; layer 10 gives the mask 0x400.
    camera.SetCullingMask(1u << layer);
    camera.SetDepth(10.0f);
    Root(cameraObject);
    return camera;
}

Mesh* MakeContentCube(const char* name)
{
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    const Vector3f axes[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    // Faces do not share vertices, because each corner needs a separate normal per face: 6 x 4 =
    // 24 vertices and 36 indices.
    for (const Vector3f& n : axes)
    {
        // Any axis at right angles to n will do: x for the top and bottom faces, y for the others.
        // With v = n x u, u x v is n again, so all six faces wind the same way.
        const Vector3f u = std::fabs(n.y) > 0.5f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f v = Cross(n, u);
        const uint32_t base = uint32_t(positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            // For n = (0, 0, 1), u is (0, 1, 0) and v is (-1, 0, 0), so the corner (-1, -1) lands
            // at (0.5, -0.5, 0.5).
            positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
            normals.push_back(n);
            uvs.push_back((c[0] + 1) * 0.5f);
            uvs.push_back((c[1] + 1) * 0.5f);
        }
        for (uint32_t q : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + q);
    }
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    mesh->SetName(name);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uvs.data(), positions.size(), 2);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    return mesh;
}

Texture2D* MakeContentWhiteTexture(const char* name)
{
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName(name);
    texture->InitTexture(4, 4, kTexFormatRGBA32);
    std::vector<Color32> pixels(16, Color32(255, 255, 255, 255));
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->Apply(false, false);
    return texture;
}

TextRenderingPrivate::Font* AddBuiltinFontStandIn(SerializedFileWriter& writer, SampleContent& content)
{
    size_t rowCount = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(rowCount);
    for (size_t i = 0; i < rowCount; ++i)
        if (rows[i].classID == kClassFont)
        {
            Font* font = NewObject<Font>();
            // References to this font's instance ID become references to the row's local ID in the
            // external file. The font itself is never added to the writer, but content still owns
            // and destroys it.
            writer.MapExternalObject(font->GetInstanceID(), writer.AddExternal(BuiltinResourceManager::kResourcePath),
                                     rows[i].localID);
            content.assets.push_back(font);
            return font;
        }
    return nullptr;
}

void DisableOtherBehaviours(ClassID classID)
{
    std::vector<Object*> found;
    // Takes whatever exists at the time of the call, so it has to run before the sample makes its
    // own camera or light.
    FindAllObjectsDerivedFrom(classID, found, false);
    for (Object* o : found)
        if (Behaviour* b = dynamic_cast<Behaviour*>(o))
            b->SetEnabled(false);
}
} // namespace databuild
