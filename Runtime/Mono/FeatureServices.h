#pragma once
// What the scripting bridge calls of the feature modules for its script
// components: the immediate-mode GUI runs their OnGUI, audio makes their
// filters, 2D physics builds the managed collision of a collision message.
// Each module implements its interface and stores it with Service<I>::Set
// (core/base/Service.h) when it initialises; null means the
// module is absent and the script component does without it. Main thread.
#include "core/base/Service.h"

struct BehaviourListNode;
struct ScriptingMethod;

// The immediate-mode GUI module (Runtime/IMGUI): runs a script's OnGUI for the
// current GUI event and keeps the list of scripts that have one. Each script's
// control-ID list is the module's record, made and freed through it.
class ObjectGUIState;
class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
    // True when the event ended up used.
    virtual bool DoGUI(ObjectGUIState& state, int layoutType, int skinMode, ScriptingMethod* method, int methodFlag,
                       int instanceID) = 0;
    // Appends the script's node (moving it to the end when already linked).
    virtual void RegisterGUIScript(BehaviourListNode& node) = 0;
    // The deleter outlives the module: a script destroyed after the module's
    // clean-up still frees its list.
    using ObjectGUIStateDeleter = void (*)(ObjectGUIState*);
    virtual ObjectGUIState* CreateObjectGUIState(ObjectGUIStateDeleter& deleter) = 0;
};

// The audio module's script filters (Runtime/Audio): a script component with
// an audio-filter callback owns one, and the mixer runs it as a DSP unit.
class AudioCustomFilter;
class MonoBehaviour;
namespace FMOD
{
class DSP;
}
class IAudioFilters
{
public:
    virtual ~IAudioFilters() = default;
    virtual FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) = 0;
};

// The 2D physics module (Runtime/physics). Its world steps and queries are
// IPhysics2DWorld (Runtime/physics/Physics2D.h).
struct ContactRecord2D;
struct ScriptingObjectHeader;
typedef ScriptingObjectHeader* ScriptingObjectPtr;
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // The managed Collision2D of a collision message's record, oriented
    // toward the side the message is being sent to.
    virtual ScriptingObjectPtr CreateCollision2D(const ContactRecord2D& record) = 0;
};
