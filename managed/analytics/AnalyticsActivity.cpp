// The analytics client's hidden component: the engine's application
// messages reach the session through it.
#include "Platform/ambrel/New.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Objects.h"

namespace VeltoEngine::Analytics
{
void AnalyticsActivityComponent::Update()
{
    if (m_Session == nullptr)
        return;
    bool activity = false;
    if (m_UseMouse)
        activity = VeltoEngine::Input::GetMouseButtonDown(0);
    else if (VeltoEngine::Input::get_touchCount() > 0)
        activity = VeltoEngine::Input::GetTouch(0).m_Phase == VeltoEngine::TouchPhase(0);
    if (activity)
        m_Session->CountActivity();
}

void AnalyticsActivityComponent::OnLevelWasLoaded(int32_t level)
{
    if (m_Session != nullptr)
        m_Session->LevelLoaded(level);
}

void AnalyticsActivityComponent::OnApplicationPause(bool paused)
{
    if (m_Session == nullptr)
        return;
    if (paused)
        m_Session->Pause();
    else
        m_Session->Resume();
}

void AnalyticsActivityComponent::OnApplicationQuit()
{
    if (m_Session != nullptr)
        m_Session->Stop();
}

AnalyticsActivityComponent* AnalyticsActivityComponent::Create(AnalyticsSession* session)
{
    using VeltoEngine::GameObject;
    using VeltoEngine::HideFlags;
    auto* object = ambrel::New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kObjectName));
    object->set_hideFlags(HideFlags::HideAndDontSave);
    auto* component = object->AddComponent<AnalyticsActivityComponent>();
    if (component == nullptr)
        return nullptr;
    VeltoEngine::EngineObject::DontDestroyOnLoad(object);
    component->m_UseMouse = VeltoEngine::Application::get_isWebPlayer() || VeltoEngine::Application::get_isEditor();
    component->set_hideFlags(HideFlags(3));
    component->m_GameObject = object;
    component->m_Session = session;
    return component;
}
} // namespace VeltoEngine::Analytics
