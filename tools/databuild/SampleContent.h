#pragma once
// What the sample scenes of the data builder share: the objects a sample
// added (destroyed with it) and a builder that adds them to the writer.
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Camera;
class Material;
class Mesh;
class Object;
class SerializedFileWriter;
class Shader;
class Texture2D;
struct ColorRGBA;
struct Vector3f;
namespace Velto
{
class GameObject;
}
namespace TextRenderingPrivate
{
class Font;
}

namespace databuild
{
class SampleContent
{
public:
    SampleContent() = default;
    SampleContent(SampleContent&& other) noexcept;
    ~SampleContent();
    SampleContent(const SampleContent&) = delete;
    SampleContent& operator=(const SampleContent&) = delete;

    std::vector<Velto::GameObject*> roots;
    std::vector<Object*> assets;
};

// Adds a sample's objects to the writer from pathID on; its game objects go
// to the sample's layer.
struct SampleBuilder
{
    SerializedFileWriter& writer;
    int64_t& pathID;
    size_t& objectCount;
    SampleContent& content;
    int layer;

    template <typename T> T* Asset(T* object)
    {
        AddAsset(static_cast<Object*>(object));
        return object;
    }
    void AddAsset(Object* object);
    Shader* MakeShader(const char* name, const char* text);
    // A material of the shader with _Color and, when given, _MainTex.
    Material* MakeMaterial(Shader* shader, const char* name, const ColorRGBA& color, Texture2D* texture);
    // A game object with its components, on the sample's layer.
    Velto::GameObject& Root(Velto::GameObject& go);
    // An orthographic camera at position that clears to background, sees
    // only the sample's layer and draws after the scene's own cameras.
    Camera& OrthographicCamera(const char* name, const Vector3f& position, float size, const ColorRGBA& background);
};

// A unit cube around the origin with normals and texture coordinates (not
// added to any writer).
Mesh* MakeContentCube(const char* name);
// A 4 x 4 opaque white texture, so that a sample's look does not hang on
// the built-in default textures.
Texture2D* MakeContentWhiteTexture(const char* name);
// Stands for the built-in font in the built-in resources file: references
// to it are written as references into that file. Null when the build has
// no font among its built-in resources.
TextRenderingPrivate::Font* AddBuiltinFontStandIn(SerializedFileWriter& writer, SampleContent& content);
// The managed object of an engine object, made from its managed class when
// the object has none yet (for the script fields a sample writes).
ScriptingObjectPtr ManagedWrapperOf(Object* object);
// Disables every camera or light (by class) a sample did not make, so that
// its picture depends on nothing else in the scene.
void DisableOtherBehaviours(ClassID classID);
} // namespace databuild
