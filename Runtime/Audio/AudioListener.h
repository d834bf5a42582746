#pragma once
// The ear of the scene: while it runs it registers with the audio manager and
// hands its position, velocity and orientation to the sound system every
// frame. Script filters on its game object process everything sources send
// through the effects branch. Main thread only.
#include "Runtime/Audio/AudioManager.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/Behaviour.h"

// The common base of listeners and sources.
class AudioBehaviour : public Behaviour
{
    VELTO_OBJECT_CLASS(AudioBehaviour, Behaviour, kClassAudioBehaviour, "AudioBehaviour", true)
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

class AudioListener : public AudioBehaviour, public AudioListenerLink
{
    VELTO_OBJECT_CLASS(AudioListener, AudioBehaviour, kClassAudioListener, "AudioListener", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;

    static void InitializeClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    void Update() override;
    void FixedUpdate() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    Behaviour& GetAudioBehaviour() override { return *this; }
    void ReapplyFilters() override { AttachScriptFilters(); }

    void ApplyAttributes();
    void AttachScriptFilters();
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    Vector3f GetPosition() const;

private:
    Vector3f m_LastPosition;
    int m_VelocityUpdateMode = 0;
    Matrix4x4f m_WorldToLocal;
};
