#pragma once
// A scene written from a description: game objects by path ("Canvas/Title/
// Play"), a parent before its children, with their engine components and
// their place, and the script components on them, whose fields may reference
// any object of the scene, a script on one, or an asset written with it. The
// content files describe their scenes with it; the builder writes them.
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/objects/ScriptingTypes.h"
#include "tools/databuild/SampleContent.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MonoBehaviour;
namespace UI
{
class RectTransform;
}

namespace databuild
{
struct ScriptComponentEntry;

// Where an element sits in its parent's rect.
struct RectPlace
{
    Vector2f anchorMin{0.5f, 0.5f};
    Vector2f anchorMax{0.5f, 0.5f};
    Vector2f pivot{0.5f, 0.5f};
    Vector2f position{0.0f, 0.0f};
    Vector2f size{100.0f, 100.0f};
};
// A size at a position from the parent's centre.
RectPlace Centred(Vector2f size, Vector2f position = Vector2f(0.0f, 0.0f));
void PlaceRect(UI::RectTransform& rect, const RectPlace& place);
// Adds the game object and its components to the builder's writer (a child:
// its root takes it along when the content goes).
void WriteWithComponents(SampleBuilder& b, Velto::GameObject& go);

// What a scene's setups and fills reach once its objects exist.
class SceneRefs
{
public:
    Velto::GameObject* Object(const std::string& path) const;
    // The managed objects of the game object at path and of its transform;
    // null when there is none.
    ScriptingObjectPtr GameObjectOf(const std::string& path) const;
    ScriptingObjectPtr TransformOf(const std::string& path) const;
    // The instance of the script of that class on the object at path.
    ScriptingObjectPtr ScriptOn(const std::string& path, const char* className) const;
    template <typename T> T* Script(const std::string& path) const
    {
        return reinterpret_cast<T*>(ScriptOn(path, ambrel::ManagedName<T>::name));
    }
    template <typename T> T* GameObject(const std::string& path) const
    {
        return reinterpret_cast<T*>(GameObjectOf(path));
    }
    template <typename T> T* Transform(const std::string& path) const
    {
        return reinterpret_cast<T*>(TransformOf(path));
    }
    // An asset a setup added under that name; null when none.
    ::Object* Asset(const std::string& name) const;
    // The built-in font's stand-in, when the scene asked for it.
    TextRenderingPrivate::Font* font = nullptr;
    // The Data folder being written, for the files a setup writes beside it.
    std::string dataFolder;

    std::map<std::string, Velto::GameObject*> objects;
    std::map<std::string, ::Object*> assets;
};

struct SceneObject
{
    std::string path;
    // Engine classes the object carries besides its transform, in order.
    std::vector<std::string> components = {};
    // A rect transform placed so; a plain transform at position when none.
    std::optional<RectPlace> rect = std::nullopt;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    bool active = true;
    std::string tag = {};
    // The object's layer; the builder's own when below 0.
    int layer = -1;
    // Sets the engine components up once the object exists; assets it makes
    // go to the builder (b.Asset) and, named, to refs.assets.
    std::function<void(Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)> setup = nullptr;
};

// A script component on the object at path, added after the objects, in the
// order listed; fill runs once every script of the scene has its instance.
struct SceneScript
{
    std::string path;
    std::string assembly;
    std::string nameSpace;
    std::string className;
    std::function<void(MonoBehaviour& component, const SceneRefs& refs)> fill = nullptr;
};

struct SceneObjects
{
    std::vector<SceneObject> objects;
    std::vector<SceneScript> scripts;
    // A stand-in for the built-in font (SceneRefs::font) for the scene's texts.
    bool builtinFont = false;
    // Objects of the first scene listed among the resources, as (resource
    // path, object path): prefabs that scripts load by path or by type.
    std::vector<std::pair<std::string, std::string>> resources = {};
};

// The path of a game object from its root.
std::string SceneObjectPath(Velto::GameObject& go);

// Makes and writes the objects (into written); they stay with the builder's
// content. The entries appended put the scripts onto them (their gameObject
// is the path) for the builder's script writer; refs serve their fills.
void AddSceneObjects(const SceneObjects& scene, SampleBuilder& b, const std::shared_ptr<SceneRefs>& refs,
                     std::vector<Velto::GameObject*>& written, std::vector<ScriptComponentEntry>& entries);
} // namespace databuild
