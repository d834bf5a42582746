#pragma once
// What the audio manager and the sound channels ask of a source: the
// AudioSource component derives from it; a channel tells its owner when it
// ends. Main thread only.
#include "Runtime/Audio/sound/AudioListNode.h"

class Behaviour;
class Object;
class SoundChannelInstance;

class AudioSourceLink
{
public:
    AudioSourceLink() : m_SourceNode(this), m_PendingNode(this) {}
    virtual ~AudioSourceLink() = default;

    virtual Behaviour& GetAudioBehaviour() = 0;
    // The channel a scheduled start is set on; null when none plays.
    virtual SoundChannelInstance* GetScheduledChannel() = 0;
    virtual void MarkScheduled() = 0;
    virtual void UpdateChannels3D() = 0;
    virtual void UpdatePauseState() = 0;
    virtual void AssignGroupParents() = 0;
    // Lets go of every sound-system object before the system closes.
    virtual void Cleanup() = 0;
    // Starts again in a new sound system (the post-load step with mode 0).
    virtual void RestartAfterReset() = 0;
    // The gain the 3D rolloff callback answers for its channels.
    virtual float GetAttenuation() const = 0;
    // One of its channels ended or was stopped while it waited.
    virtual void RemoveChannel(SoundChannelInstance* channel) = 0;

    // The source of an object of class AudioSource (or derived), else null.
    static AudioSourceLink* FromObject(Object* object);

    AudioListNode<AudioSourceLink> m_SourceNode;
    AudioListNode<AudioSourceLink> m_PendingNode;
    double m_PendingDelay = 0.0; // seconds; > 0 absolute on the pause-free clock, < 0 from now
};
