#pragma once
// Shorthands for describing the game's scenes: plain objects, rects of a
// canvas, labels and buttons, and the UI library's and the game's script
// components on them (their fills set the fields once every script exists).
#include "Platform/ambrel/Ambrel.h"
#include "managed/engine-api/Objects.h"
#include "tools/databuild/SceneObjects.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MonoBehaviour;

namespace databuild
{
using SceneFill = std::function<void(MonoBehaviour&, const SceneRefs&)>;

// "Level 3" from ("Level", 3).
std::string Numbered(const char* stem, int32_t i);

// The script instance of a built component.
ScriptingObjectPtr ScriptInstanceOf(MonoBehaviour& component);
template <typename T> T* InstanceAs(MonoBehaviour& component)
{
    return reinterpret_cast<T*>(ScriptInstanceOf(component));
}

// A managed array of that length, of the class of T.
template <typename T> ambrel::ArrayOf<T*>* NewArrayOf(uintptr_t length)
{
    return static_cast<ambrel::ArrayOf<T*>*>(ambrel::NewArray(VeltoEngine::ManagedClassOf<T>(), length));
}

class SceneDescription
{
public:
    explicit SceneDescription(SceneObjects& scene);

    void Object(const std::string& path, std::vector<std::string> components = {}, bool active = true);
    // A rect of that size at a position from its parent's centre, drawn
    // through a canvas renderer.
    void Rect(const std::string& path, Vector2f size, Vector2f position = Vector2f(0, 0), bool active = true);
    void UI(const std::string& path, const char* className, SceneFill fill = nullptr);
    void Game(const std::string& path, const char* className, SceneFill fill = nullptr);
    // A label in the builder's font; it lets touches through to what lies below.
    void Text(const std::string& path, const char* value = "");
    // A button whose image takes the touches; a click plays the click sound
    // and calls the method of the script on the target object, as a stored
    // listener.
    void Button(const std::string& path, Vector2f size, Vector2f position, const std::string& target = {},
                const char* targetClass = nullptr, const char* method = nullptr);
    // A screen-space overlay canvas over the 640 x 960 screen that touches
    // reach through its graphic raycaster, with the event system and the
    // curtain lifter of a scene the loader brings in.
    void Canvas(const std::string& path, bool active = true);

    SceneObjects& Scene() { return m_Scene; }

private:
    SceneObjects& m_Scene;
};
} // namespace databuild
