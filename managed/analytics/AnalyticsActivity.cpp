// The analytics client's hidden component: the engine's application
// messages reach the session through it.
#include "Platform/ambrel/New.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Objects.h"

namespace VeltoEngine::Analytics
{
// Passes engine messages on to the analytics session through the lifecycle interface. Create
// builds the hidden object and fills in the session, and until then every handler does nothing
// because the session is null. Update counts at most one activity per call.
void AnalyticsActivityComponent::Update()
{
    if (m_Session == nullptr)
        return;
    bool activity = false;
    // One input source is used, chosen once in Create. Touch 0 is asked for only when a touch
    // exists, and further fingers are not looked at.
    if (m_UseMouse)
        activity = VeltoEngine::Input::GetMouseButtonDown(0);
    else if (VeltoEngine::Input::get_touchCount() > 0)
        activity = VeltoEngine::Input::GetTouch(0).m_Phase == VeltoEngine::TouchPhase(0);
    if (activity)
        IAnalyticsLifecycle::CountActivity::Call(m_Session);
}

void AnalyticsActivityComponent::OnLevelWasLoaded(int32_t level)
{
    if (m_Session != nullptr)
        IAnalyticsLifecycle::LevelLoaded::Call(m_Session, level);
}

void AnalyticsActivityComponent::OnApplicationPause(bool paused)
{
    if (m_Session == nullptr)
        return;
    if (paused)
        IAnalyticsLifecycle::Pause::Call(m_Session);
    else
        IAnalyticsLifecycle::Resume::Call(m_Session);
}

void AnalyticsActivityComponent::OnApplicationQuit()
{
    if (m_Session != nullptr)
        IAnalyticsLifecycle::Stop::Call(m_Session);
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
    // The session's facts must be set before Create is called, since they are read here.
    component->m_UseMouse =
        IPlatformFacts::IsWebPlayer::Call(session->m_Facts) || IPlatformFacts::IsEditor::Call(session->m_Facts);
    component->set_hideFlags(HideFlags(3));
    component->m_GameObject = object;
    // AnalyticsSession does not derive from the interface struct in C++, so the cast goes through
    // their common base, ambrel::Object; the runtime registration makes the interface calls work.
    component->m_Session = static_cast<IAnalyticsLifecycle*>(static_cast<ambrel::Object*>(session));
    return component;
}
} // namespace VeltoEngine::Analytics
