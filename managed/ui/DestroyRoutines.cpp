/*
 * Picks immediate or deferred destruction: Destroy goes by whether the application is playing,
 * DestroyImmediateInEditor by whether it runs in the editor. In play mode inside the editor the
 * two therefore differ.
 */
#include "managed/ui/DestroyRoutines.h"

#include "managed/engine-api/Application.h"
#include "managed/ui/UIComponentBase.h"

namespace VeltoEngine::UI
{
void DestroyRoutines::Destroy(EngineObject* obj)
{
    if (!ambrel::IsAlive(obj))
        return;
    if (!Application::get_isPlaying())
    {
        EngineObject::DestroyImmediate(obj);
        return;
    }
    // Only a game object is detached. For a component the cast gives null, and the object it sits
    // on keeps its place in the hierarchy.
    if (auto* go = As<GameObject>(obj))
        go->get_transform()->SetParent(nullptr);
    EngineObject::Destroy(obj);
}

void DestroyRoutines::DestroyImmediateInEditor(EngineObject* obj)
{
    if (!ambrel::IsAlive(obj))
        return;
    if (Application::get_isEditor())
        EngineObject::DestroyImmediate(obj);
    else
        EngineObject::Destroy(obj);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIDestroyRoutines)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    DefineClass(kUIAssembly, kUINamespace, "DestroyRoutines", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&DestroyRoutines::Destroy>("Destroy")
        .Method<&DestroyRoutines::DestroyImmediateInEditor>("DestroyImmediateInEditor");
}
