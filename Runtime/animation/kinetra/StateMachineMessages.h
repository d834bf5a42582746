#pragma once
// State-machine behaviours: script components attached to states and state
// machines of a controller, told when their state is entered, updated, left,
// moved or solved, and when their state machine is entered or left. The
// controller asset keeps a sorted table from (state, layer) to a range of
// behaviour indices; the controller playable is the sender that reaches
// them. Delivery runs script code, so it happens on the main thread only,
// and the sender's validity is asked before every behaviour because a
// callback may destroy the animator or its controller.
#include <cstdint>

#include "core/memory/dynamic_array.h"

namespace kinetra
{
// Message flags (the bit number indexes kStateMachineMessageNames).
enum StateMachineMessage : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
    kNoMessage = 128,
    // The combinations the evaluation reports.
    kEnterMessages = kOnStateEnter | kOnStateMove | kOnStateIK,   // 25
    kExitMessages = kOnStateExit | kOnStateMove | kOnStateIK,     // 26
    kUpdateMessages = kOnStateUpdate | kOnStateMove | kOnStateIK, // 28
};

// The script method of a single message flag; null for any other value.
const char* StateMachineMessageName(uint32_t message);

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = 0;
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;
};

struct StateMachineBehaviourRange
{
    StateKey first;
    StateRange second;
};

// Owned by the controller asset: ranges sorted by state identifier (as an
// unsigned number), then layer; a range's behaviours are
// indices[start ... start + count - 1], indices into the controller's list.
struct StateMachineBehaviourVectorDescription
{
    dynamic_array<StateMachineBehaviourRange> m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices;
};

// The range of a key by binary search; null when absent.
const StateRange* FindStateMachineBehaviourRange(const StateMachineBehaviourVectorDescription& description,
                                                 const StateKey& key);

// What the controller playable offers the evaluation. Slot order: validity,
// a second query not used here, the behaviour references, the description.
class IStateMachineBehaviourSender
{
public:
    // False once the controller or its animator has gone away.
    virtual bool IsValid() const = 0;
    virtual bool IsSecondaryQuery() const = 0;
    // The controller's behaviour references (instance IDs) and their count.
    virtual const int32_t* GetBehaviours(uint32_t& count) const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// How a behaviour reference reaches its script: the scripting side fills it
// (the tests with a fake).
class IStateMachineBehaviourScripts
{
public:
    // The behaviour object of the reference, null when it is gone, has no
    // managed instance or is disabled.
    virtual void* ResolveEnabledBehaviour(int32_t reference) = 0;
    // The parameter count of the behaviour's method of the name, -1 without
    // one.
    virtual int32_t FindMethod(void* behaviour, const char* method) = 0;
    // Invokes the method with the arguments; false when it threw (the
    // exception is logged with the behaviour's instance ID).
    virtual bool Invoke(void* behaviour, const char* method, const void* const* arguments, int32_t argumentCount) = 0;

protected:
    ~IStateMachineBehaviourScripts() = default;
};

// What one send needs: the animator (its managed object, its instance ID for
// warnings), the controller playable's managed object, the sender and the
// scripts.
struct StateMachineBehaviourSenderRecord
{
    void* m_Animator = nullptr;
    int32_t m_AnimatorInstanceID = 0;
    void* m_PlayableObject = nullptr;
    const IStateMachineBehaviourSender* m_Sender = nullptr;
    IStateMachineBehaviourScripts* m_Scripts = nullptr;
};

// Delivers one message to the behaviours of the key; true when at least one
// invocation completed without an exception. arguments are the caller's
// (three for a state message, two for a state-machine message); a method
// that takes one more also gets the controller playable's object.
bool SendStateMachineBehaviourMessage(const StateMachineBehaviourSenderRecord& record, const StateKey& key,
                                      const void* const* arguments, int32_t argumentCount, uint32_t message,
                                      bool stateMessage);
// (animator, state information, layer) to the state's full path and layer.
bool SendStateMessage(const StateMachineBehaviourSenderRecord& record, const void* stateInfo, uint32_t fullPathID,
                      int32_t layerIndex, uint32_t message);
// (animator, identifier) to the state machine's path and layer.
bool SendStateMachineMessage(const StateMachineBehaviourSenderRecord& record, uint32_t pathID, int32_t layerIndex,
                             uint32_t message);
bool IsSenderValid(const StateMachineBehaviourSenderRecord& record);
// True when a sender exists and reports invalid.
bool IsControllerInvalidated(const StateMachineBehaviourSenderRecord* record);
} // namespace kinetra
