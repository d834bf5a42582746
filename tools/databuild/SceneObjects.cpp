/*
 * Builds a described scene in two passes: the objects are created, placed, set up and written in
 * list order, then the scripts become entries whose fills run later. SceneRefs is the state both
 * share: objects are entered in it by path as they are made, and parents, setups and fills find
 * them there. A lookup that misses returns null, so callers have to allow for it.
 */
#include "tools/databuild/SceneObjects.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "core/log/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "core/math/Quaternion.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "tools/databuild/DataBuilder.h"

namespace databuild
{
// Anchors and pivot keep RectPlace's defaults of 0.5, which is what makes the position count from
// the parent's centre.
RectPlace Centred(Vector2f size, Vector2f position)
{
    RectPlace place;
    place.size = size;
    place.position = position;
    return place;
}

// Anchors and pivot go first because size delta and anchored position are measured against them.
// Where both anchors coincide, as in Centred, the size delta is the rect's own size.
void PlaceRect(UI::RectTransform& rect, const RectPlace& place)
{
    rect.SetAnchorMin(place.anchorMin);
    rect.SetAnchorMax(place.anchorMax);
    rect.SetPivot(place.pivot);
    rect.SetSizeDelta(place.size);
    rect.SetAnchoredPosition(place.position);
    rect.SetLocalRotation(Quaternionf::identity());
    rect.SetLocalScale(Vector3f(1, 1, 1));
}

// Takes one path ID for the object and one for each component, in component order: starting at 40,
// an object with three components uses 40 to 43 and leaves pathID at 44. Components added
// afterwards are not written by this call.
void WriteWithComponents(SampleBuilder& b, Velto::GameObject& go)
{
    b.writer.AddObject(&go, b.pathID++);
    ++b.objectCount;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        b.writer.AddObject(&go.GetComponentAtIndex(i), b.pathID++);
        ++b.objectCount;
    }
}

std::string SceneObjectPath(Velto::GameObject& go)
{
    std::string path = go.GetName();
    // Walks up to the root, putting each parent's name in front: "Play", then "Title/Play", then
    // "Canvas/Title/Play".
    for (Transform* parent = go.GetTransform().GetParent(); parent != nullptr; parent = parent->GetParent())
        path = std::string(parent->GetGameObject().GetName()) + "/" + path;
    return path;
}

Velto::GameObject* SceneRefs::Object(const std::string& path) const
{
    const auto it = objects.find(path);
    return it != objects.end() ? it->second : nullptr;
}

ScriptingObjectPtr SceneRefs::GameObjectOf(const std::string& path) const
{
    return ManagedWrapperOf(Object(path));
}

ScriptingObjectPtr SceneRefs::TransformOf(const std::string& path) const
{
    Velto::GameObject* go = Object(path);
    return go != nullptr ? ManagedWrapperOf(&go->GetTransform()) : nullptr;
}

ScriptingObjectPtr SceneRefs::ScriptOn(const std::string& path, const char* className) const
{
    Velto::GameObject* go = Object(path);
    if (go == nullptr)
        return nullptr;
    // Engine components fail the cast and are passed over. The namespace is not compared, so of
    // two scripts with the same class name the first in component order is returned.
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(&go->GetComponentAtIndex(i)))
            if (MonoScript* script = behaviour->GetScript();
                script != nullptr && script->GetScriptClassName() == className)
                return behaviour->GetInstance();
    return nullptr;
}

::Object* SceneRefs::Asset(const std::string& name) const
{
    const auto it = assets.find(name);
    return it != assets.end() ? it->second : nullptr;
}

namespace
{
// The builder may run without the player's managers: a fresh manager knows
// the default tags then.
int TagNumber(const std::string& tag)
{
    if (TagManager* tags = GetTagManagerPtr())
        return tags->StringToTag(tag);
    TagManager* fresh = NewObject<TagManager>();
    fresh->Reset();
    const int number = fresh->StringToTag(tag);
    DestroySingleObject(fresh);
    return number;
}
} // namespace

void AddSceneObjects(const SceneObjects& scene, SampleBuilder& b, const std::shared_ptr<SceneRefs>& refs,
                     std::vector<Velto::GameObject*>& written, std::vector<ScriptComponentEntry>& entries)
{
    // Done before the objects so that their setups can use refs->font as well as the fills.
    if (scene.builtinFont)
        refs->font = AddBuiltinFontStandIn(b.writer, b.content);
    for (const SceneObject& object : scene.objects)
    {
        // "Canvas/Title/Play" splits into the name "Play" and the parent path "Canvas/Title"; a
        // path without a slash is a root.
        const size_t slash = object.path.rfind('/');
        const std::string name = slash == std::string::npos ? object.path : object.path.substr(slash + 1);
        Velto::GameObject* parent = slash == std::string::npos ? nullptr : refs->Object(object.path.substr(0, slash));
        // A child described before (or without) its parent would stand at
        // the scene's root, where nobody looks for it.
        if (slash != std::string::npos && parent == nullptr)
        {
            ErrorString("Scene object \"" + object.path + "\" has no described parent: it is left out");
            // Nothing is entered in refs for it, so objects described beneath it are left out in
            // turn.
            continue;
        }
        // Held inactive until it sits in its place and is set up: a component
        // added to an active object wakes, and a rigid body that woke keeps its
        // body in the physics world after the object goes under an inactive
        // holder, and after the object is destroyed.
        Velto::GameObject& go =
            CreateGameObjectWithHideFlags(name, false, 0, object.rect ? "RectTransform" : "Transform", nullptr);
        go.SetSelfActive(false);
        go.ClearActiveCache();
        for (const std::string& component : object.components)
            AddComponentByName(go, component.c_str(), nullptr);
        Transform& transform = go.GetTransform();
        // The parent comes before the place, as the anchors and local position below are relative
        // to it.
        if (parent != nullptr)
            transform.SetParent(&parent->GetTransform(), kLocalPositionStays);
        if (object.rect)
            PlaceRect(*CastToRectTransform(&transform), *object.rect);
        else
            transform.SetLocalPosition(object.position);
        // A negative tag number leaves the object's tag as it was.
        if (!object.tag.empty())
            if (const int tag = TagNumber(object.tag); tag >= 0)
                go.SetTag(uint16_t(tag));
        // Entered before the setup runs, so a setup can look up its own object and those described
        // earlier, but not later ones. A repeated path replaces the entry, and later children go
        // under the newer object.
        refs->objects[object.path] = &go;
        if (object.setup)
            object.setup(go, b, *refs);
        go.SetSelfActive(object.active);
        go.ClearActiveCache();
        // Roots go with the content; children with their roots.
        if (parent == nullptr)
            b.Root(go);
        else
        {
            go.SetLayer(b.layer);
            WriteWithComponents(b, go);
        }
        // Comes after the builder's layer is given to a child above, so a described layer wins, 0
        // included.
        if (object.layer >= 0)
            go.SetLayer(object.layer);
        written.push_back(&go);
    }
    for (const SceneScript& script : scene.scripts)
    {
        std::function<void(MonoBehaviour&, const ScriptComponentLookup&)> fill = nullptr;
        // An empty fill stays empty instead of being wrapped, since calling an empty std::function
        // throws. The closure holds its own share of refs, which keeps the lookups alive after
        // this function returns.
        if (script.fill)
            fill = [refs, f = script.fill](MonoBehaviour& component, const ScriptComponentLookup&)
            { f(component, *refs); };
        entries.push_back({script.path, script.assembly, script.nameSpace, script.className, std::move(fill)});
    }
}
} // namespace databuild
