/*
 * Routes state and state-machine messages to script behaviours. SendStateMessage and
 * SendStateMachineMessage each pack an argument list and a key of identifier and layer, and both
 * end in SendStateMachineBehaviourMessage. That function looks up the key's range, turns its
 * entries into behaviour references and invokes the method named after the message on each
 * behaviour that has it. Nothing is kept here between calls: tables and script access come from
 * the sender record.
 */
#include "Runtime/animation/kinetra/StateMachineMessages.h"

#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

namespace kinetra
{
namespace
{
// The range table must be sorted by exactly this order, or the binary search misses keys.
// Identifiers compare unsigned, layers signed.
bool KeyLess(const StateKey& a, const StateKey& b)
{
    if (a.m_StateID != b.m_StateID)
        return a.m_StateID < b.m_StateID;
    return a.m_LayerIndex < b.m_LayerIndex;
}
} // namespace

const char* StateMachineMessageName(uint32_t message)
{
    // Takes one flag at a time: a combination such as kEnterMessages (25) matches no case and
    // gives null.
    switch (message)
    {
    case kOnStateEnter: return "OnStateEnter";
    case kOnStateExit: return "OnStateExit";
    case kOnStateUpdate: return "OnStateUpdate";
    case kOnStateMove: return "OnStateMove";
    case kOnStateIK: return "OnStateIK";
    case kOnStateMachineEnter: return "OnStateMachineEnter";
    case kOnStateMachineExit: return "OnStateMachineExit";
    default: return nullptr;
    }
}

const StateRange* FindStateMachineBehaviourRange(const StateMachineBehaviourVectorDescription& description,
                                                 const StateKey& key)
{
    const StateMachineBehaviourRange* first = description.m_StateMachineBehaviourRanges.begin();
    size_t count = description.m_StateMachineBehaviourRanges.size();
    while (count > 0)
    {
        const size_t half = count / 2;
        // Entries before first are below the key, and entries from first + count on are not. With
        // 5 ranges, half is 2; if entry 2 is below the key, the search goes on at entry 3 with
        // count 2.
        if (KeyLess(first[half].first, key))
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    // The search stops at the first entry not below the key, which may be a larger key or the end.
    // The end test comes first so that nothing past the table is read.
    if (first == description.m_StateMachineBehaviourRanges.end() || KeyLess(key, first->first))
        return nullptr;
    return &first->second;
}

bool SendStateMachineBehaviourMessage(const StateMachineBehaviourSenderRecord& record, const StateKey& key,
                                      const void* const* arguments, int32_t argumentCount, uint32_t message,
                                      bool stateMessage)
{
    const IStateMachineBehaviourSender* sender = record.m_Sender;
    if (sender == nullptr || record.m_Scripts == nullptr)
        return false;
    uint32_t behaviourCount = 0;
    const int32_t* behaviours = sender->GetBehaviours(behaviourCount);
    const StateMachineBehaviourVectorDescription* description = sender->GetBehaviourDescription();
    if (description == nullptr)
        return false;
    const StateRange* range = FindStateMachineBehaviourRange(*description, key);
    if (range == nullptr)
        return false;
    const char* method = StateMachineMessageName(message);
    const dynamic_array<uint32_t>& indices = description->m_StateMachineBehaviourIndices;
    bool delivered = false;
    // The caller's arguments plus room for the playable.
    const void* own[8];
    const int32_t n = argumentCount < 7 ? argumentCount : 7;
    for (uint32_t k = 0; k < range->m_Count; ++k)
    {
        // Leaving here keeps earlier deliveries, so the result can be true although the sender is
        // now invalid.
        if (!sender->IsValid())
            break;
        // A range reaching past the index table ends there.
        const uint64_t at = uint64_t(range->m_StartIndex) + k;
        // The sum is 64-bit so it cannot wrap: start 4294967295 with k = 1 gives 4294967296, not
        // 0.
        if (at >= indices.size())
            break;
        const uint32_t i = indices[at];
        if (i >= behaviourCount || behaviours == nullptr)
            continue;
        void* behaviour = record.m_Scripts->ResolveEnabledBehaviour(behaviours[i]);
        if (behaviour == nullptr)
            continue;
        if (method == nullptr)
        {
            WarningStringObject(FormatString("Unknow Message ID: %x", message), record.m_AnimatorInstanceID);
            continue;
        }
        const int32_t parameters = record.m_Scripts->FindMethod(behaviour, method);
        if (parameters < 0)
            continue;
        for (int32_t a = 0; a < n; ++a)
            own[a] = arguments[a];
        int32_t count = n;
        // With any other parameter count the method is still invoked, with the caller's arguments
        // alone.
        if ((parameters == 4 && stateMessage) || (parameters == 3 && !stateMessage))
            own[count++] = record.m_PlayableObject;
        if (record.m_Scripts->Invoke(behaviour, method, own, count))
            delivered = true;
    }
    return delivered;
}

bool SendStateMessage(const StateMachineBehaviourSenderRecord& record, const void* stateInfo, uint32_t fullPathID,
                      int32_t layerIndex, uint32_t message)
{
    // The layer is passed by address, so the arguments hold only during the call.
    const void* arguments[3] = {record.m_Animator, stateInfo, &layerIndex};
    StateKey key;
    key.m_StateID = fullPathID;
    key.m_LayerIndex = layerIndex;
    return SendStateMachineBehaviourMessage(record, key, arguments, 3, message, true);
}

bool SendStateMachineMessage(const StateMachineBehaviourSenderRecord& record, uint32_t pathID, int32_t layerIndex,
                             uint32_t message)
{
    // Scripts get the identifier as signed, while the key stays unsigned to match the table's
    // order: 0xFFFFFFFF arrives as -1.
    int32_t asInt = int32_t(pathID);
    const void* arguments[2] = {record.m_Animator, &asInt};
    StateKey key;
    key.m_StateID = pathID;
    key.m_LayerIndex = layerIndex;
    return SendStateMachineBehaviourMessage(record, key, arguments, 2, message, false);
}

bool IsSenderValid(const StateMachineBehaviourSenderRecord& record)
{
    return record.m_Sender != nullptr && record.m_Sender->IsValid();
}

// Not the opposite of IsSenderValid: without a sender both return false.
bool IsControllerInvalidated(const StateMachineBehaviourSenderRecord* record)
{
    return record != nullptr && record->m_Sender != nullptr && !record->m_Sender->IsValid();
}
} // namespace kinetra
