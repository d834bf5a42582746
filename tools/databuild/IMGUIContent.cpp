/*
 * Builds a small scene from a camera and a panel object, and supplies the script entry for that
 * panel. AddIMGUIContent records the panel in the content it returns, and AppendIMGUIScripts adds
 * its entry only if that record is there, so it has to run second and on the same content. When
 * the sample is not enabled, the record stays empty and both leave everything as it was.
 */
#include "tools/databuild/IMGUIContent.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/game/SampleScripts.h"

namespace databuild
{
namespace
{
// Shared by the panel object and its script entry, which refers to the object by this name.
constexpr const char* kPanelName = "IMGUI Sample";
constexpr int kLayer = 5;
} // namespace

IMGUIContent AddIMGUIContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled)
{
    IMGUIContent content;
    if (!enabled)
        return content;
    // Done before the sample's own camera is created, so that this camera can't be among those
    // switched off.
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, kLayer};
    Velto::GameObject& cameraObject = CreateGameObject("IMGUI Camera", "Transform", "Camera", nullptr);
    Camera& camera = *static_cast<Camera*>(cameraObject.FindComponentExact(kClassCamera));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.36f, 0.42f, 0.5f, 1.0f));
    camera.SetCullingMask(0);
    camera.SetDepth(10.0f);
    b.Root(cameraObject);
    Velto::GameObject& panel = CreateGameObject(kPanelName, "Transform", nullptr);
    b.Root(panel);
    content.scripted.push_back(&panel);
    return content;
}

void AppendIMGUIScripts(const IMGUIContent& content, std::vector<ScriptComponentEntry>& scripts)
{
    if (content.scripted.empty())
        return;
    scripts.push_back({kPanelName, sample::kSampleAssembly, sample::kSampleNamespace, "IMGUIDebugPanel", nullptr});
}
} // namespace databuild
