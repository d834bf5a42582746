/*
 * Feeds the position, velocity and orientation of its game object to the sound system and puts the
 * object's script filters into the effects branch. Registering notes the start position, joins the
 * manager's list, attaches the filters and sends a first set of attributes. From then on either
 * Update or FixedUpdate sends them, never both, as m_VelocityUpdateMode decides. The position kept
 * from one sending gives the velocity of the next.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioFilterHooks.h"
#include "Runtime/Audio/internal/AudioCheck.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"

namespace
{
const char kListenerFile[] = "Runtime/Audio/AudioListener";

FMOD_VECTOR ToFMOD(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}

Vector3f UnitOrZero(const Vector3f& v)
{
    // Lengths up to 1e-5 give the zero vector, since normalizing them would divide by almost
    // nothing.
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

void ListenerDidAddComponent(Object* receiver, int, MessageData*)
{
    // A script added later may bring a new filter, so the chain is brought up to date at once.
    static_cast<AudioListener*>(receiver)->AttachScriptFilters();
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(AudioBehaviour)
VELTO_IMPLEMENT_OBJECT_CLASS(AudioListener)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AudioListener)

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_LastPosition(0.0f, 0.0f, 0.0f)
{
    m_WorldToLocal.MakeIdentity();
}

AudioListener::~AudioListener() = default;

void AudioListener::InitializeClass()
{
    RegisterMessageHandler(kClassAudioListener, kOnDidAddComponent, &ListenerDidAddComponent, kMessageParamNone);
}

Vector3f AudioListener::GetPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void AudioListener::RegisterWithManagers()
{
    // Taken before the first ApplyAttributes, so that call measures no movement instead of a jump
    // from an old position.
    m_LastPosition = GetPosition();
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr)
        return;
    manager->AddListener(*this);
    AttachScriptFilters();
    ApplyAttributes();
}

void AudioListener::UnregisterFromManagers()
{
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->RemoveListener(*this);
}

void AudioListener::Update()
{
    // 0 means undecided; the answer is looked up once and then kept.
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = GetListenerVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        ApplyAttributes();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = GetListenerVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        ApplyAttributes();
}

void AudioListener::ApplyAttributes()
{
    Transform* transform = GetTransformPtr();
    AudioManager* manager = GetAudioManagerPointer();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const GameClock clock = GetGameClock();
    // Turns the step into units per second: 0.5 units in 0.02 s give 25. A delta near zero uses
    // the factor 1 to avoid dividing by it.
    const float inverseDelta = clock.deltaTime > 1e-5f ? 1.0f / clock.deltaTime : 1.0f;
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    // Directions through the rotation only: a scaled listener still hears with unit vectors.
    const Vector3f up = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->SetListener3DAttributes(ToFMOD(position), ToFMOD(velocity), ToFMOD(up), ToFMOD(forward));
    m_LastPosition = position;
}

void AudioListener::AttachScriptFilters()
{
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    if (!audio::GetFilterDSPs(GetGameObjectPtr(), dsps, true))
        return;
    for (FMOD::DSP* dsp : dsps)
    {
        // A filter a source took first stays with it.
        if (audio::GetFilterSource(dsp) != nullptr)
            continue;
        audio::SetFilterListener(dsp, this);
        // The unit leaves its present chain before it is added, so a repeated attach moves it
        // rather than inserting it twice.
        AUDIO_FMOD_CHECK(kListenerFile, dsp->remove());
        AUDIO_FMOD_CHECK(kListenerFile, GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}
