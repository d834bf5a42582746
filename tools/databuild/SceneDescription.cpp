/*
 * Appends entries to a SceneObjects description; no engine object is made here. Labels, buttons
 * and canvases are put together from the plainer calls, and their fills and setups are closures
 * that run later, while the scene is built. Objects are built in the order of the calls, so a
 * parent has to be described before its children.
 */
#include "tools/databuild/SceneDescription.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/text/Font.h"
#include "Runtime/ui/Canvas.h"
#include "managed/engine-api/Events.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/ui/Button.h"
#include "managed/ui/Text.h"
#include "managed/ui/UIComponentBase.h"

namespace databuild
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

std::string Numbered(const char* stem, int32_t i)
{
    return std::string(stem) + " " + std::to_string(i);
}

ScriptingObjectPtr ScriptInstanceOf(MonoBehaviour& component)
{
    return component.GetInstance();
}

SceneDescription::SceneDescription(SceneObjects& scene) : m_Scene(scene)
{
    // Text's fill hands refs.font to its label, and AddSceneObjects sets that only for a scene
    // with this flag.
    m_Scene.builtinFont = true;
}

void SceneDescription::Object(const std::string& path, std::vector<std::string> components, bool active)
{
    m_Scene.objects.push_back({path, std::move(components)});
    m_Scene.objects.back().active = active;
}

void SceneDescription::Rect(const std::string& path, Vector2f size, Vector2f position, bool active)
{
    m_Scene.objects.push_back({path, {"CanvasRenderer"}, Centred(size, position)});
    m_Scene.objects.back().active = active;
}

void SceneDescription::UI(const std::string& path, const char* className, SceneFill fill)
{
    m_Scene.scripts.push_back({path, ui::kUIAssembly, "VeltoEngine.UI", className, std::move(fill)});
}

void SceneDescription::Game(const std::string& path, const char* className, SceneFill fill)
{
    m_Scene.scripts.push_back({path, Game::kGameAssembly, Game::kGameNamespace, className, std::move(fill)});
}

void SceneDescription::Text(const std::string& path, const char* value)
{
    Rect(path, Vector2f(100, 100));
    // The fill runs after this call has returned, so it keeps its own copy of the characters;
    // value must not be null.
    const std::string text = value;
    UI(path, "Text",
       [text](MonoBehaviour& c, const SceneRefs& refs)
       {
           auto* t = reinterpret_cast<ui::Text*>(c.GetInstance());
           t->m_Text = ambrel::NewString(text.c_str());
           t->m_FontData->font = reinterpret_cast<VE::Font*>(ManagedWrapperOf(refs.font));
           t->m_RaycastTarget = false;
       });
}

void SceneDescription::Button(const std::string& path, Vector2f size, Vector2f position, const std::string& target,
                              const char* targetClass, const char* method)
{
    Rect(path, size, position);
    UI(path, "Image");
    // Null names become empty strings that the fill can copy and test. An empty method means no
    // listener, but the button keeps its image and click sound.
    const std::string targetClassName = targetClass != nullptr ? targetClass : "";
    const std::string methodName = method != nullptr ? method : "";
    UI(path, "Button",
       [=](MonoBehaviour& c, const SceneRefs& refs)
       {
           if (methodName.empty())
               return;
           auto* button = reinterpret_cast<ui::Button*>(c.GetInstance());
           auto* listener = static_cast<VE::Events::PersistentListener*>(
               ambrel::NewObject(VE::ManagedClassOf<VE::Events::PersistentListener>()));
           listener->Ctor();
           // The target may be described after the button, since fills run once all scripts exist.
           // If the path or class isn't found, the listener is added with a null target.
           listener->m_Target = reinterpret_cast<VE::EngineObject*>(refs.ScriptOn(target, targetClassName.c_str()));
           listener->m_MethodName = ambrel::NewString(methodName.c_str());
           listener->m_Mode = VE::Events::ListenerMode::NoArgument;
           ambrel::ListAdd(button->get_onClick()->m_PersistentListenerGroup->m_ListenerList, listener);
       });
    // Every button of the game clicks when pressed.
    Game(path, "ClickSound");
}

void SceneDescription::Canvas(const std::string& path, bool active)
{
    RectPlace place = Centred(Vector2f(640, 960));
    m_Scene.objects.push_back({path, {"Canvas"}, place});
    m_Scene.objects.back().active = active;
    // The cast result is used unchecked: this relies on "Canvas" being in the component list
    // above.
    m_Scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    { static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas))->SetRenderMode(::UI::kRenderOverlay); };
    UI(path, "GraphicRaycaster");
    // With path "Menu" the children are "Menu/Events" and "Menu/Curtain lifter"; the active
    // argument goes to the canvas entry alone.
    Object(path + "/Events");
    UI(path + "/Events", "EventSystem");
    UI(path + "/Events", "TouchInputModule");
    Object(path + "/Curtain lifter");
    Game(path + "/Curtain lifter", "CurtainLifter");
}

} // namespace databuild
