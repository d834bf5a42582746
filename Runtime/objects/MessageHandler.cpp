/*
 * Defines the engine message records and turns per-class handler registrations into a bit matrix
 * that decides delivery. BuildEngineMessageList gathers the records, CreateMessageHandlerRegistry
 * gives them IDs, the register functions collect handlers in pending tables, and
 * FinalizeMessageHandlers applies inheritance and fills the matrix. After that,
 * SendMessageToComponent tests one bit and calls through the class's table. IDs must exist before
 * handlers register, because the ID is the slot index, and nothing is delivered until the matrix
 * is built. The message list and the registry are shared through two file-level pointers that are
 * used without locking.
 */
#include "Runtime/objects/MessageHandler.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/ObjectModelRegistration.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

// Each record gives the name, the managed parameter type name or null, the ID, the parameter type
// and the option bits. The ID starts at -1 and is overwritten by AssignMessageIDs, so these
// globals cannot be const.
EngineMessage kForceRecreateCollider = {"ForceRecreateCollider", nullptr, -1, 0, 0};
// Options 5 is kMessageSendToScripts (1) plus kMessageSendToEnabledScriptsOnly (4); the type
// 100000 is kMessageParamInt.
EngineMessage kOnAnimatorIK = {"OnAnimatorIK", nullptr, -1, 100000, 5};
EngineMessage kOnAnimatorMove = {"OnAnimatorMove", nullptr, -1, 0, 5};
// With options 0 a catch-all handler never turns the class's bit on, so this message reaches only
// classes with a handler in its own slot.
EngineMessage kOnAnimatorMoveBuiltin = {"OnAnimatorMoveBuiltin", nullptr, -1, 100006, 0};
EngineMessage kOnApplicationFocus = {"OnApplicationFocus", nullptr, -1, 100001, 1};
EngineMessage kOnApplicationPause = {"OnApplicationPause", nullptr, -1, 100001, 1};
EngineMessage kOnApplicationQuit = {"OnApplicationQuit", nullptr, -1, 0, 1};
EngineMessage kOnBecameInvisible = {"OnBecameInvisible", nullptr, -1, 0, 1};
EngineMessage kOnBecameVisible = {"OnBecameVisible", nullptr, -1, 0, 1};
EngineMessage kOnBeforeTransformParentChanged = {"OnBeforeTransformParentChanged", nullptr, -1, 0, 1};
EngineMessage kOnCanvasGroupChanged = {"OnCanvasGroupChanged", nullptr, -1, 0, 1};
EngineMessage kOnCanvasHierarchyChanged = {"OnCanvasHierarchyChanged", nullptr, -1, 0, 1};
EngineMessage kOnChangeAudioMixerBypassGroupEffects = {"OnChangeAudioMixerBypassGroupEffects", nullptr, -1, 100009, 0};
EngineMessage kOnChangeAudioMixerBypassSingleEffect = {"OnChangeAudioMixerBypassSingleEffect", nullptr, -1, 100009, 0};
EngineMessage kOnChangeAudioMixerFloat = {"OnChangeAudioMixerFloat", nullptr, -1, 100008, 0};
EngineMessage kOnChangeAudioMixerMute = {"OnChangeAudioMixerMute", nullptr, -1, 100009, 0};
EngineMessage kOnChangeAudioMixerSolo = {"OnChangeAudioMixerSolo", nullptr, -1, 100009, 0};
EngineMessage kOnCollisionEnter = {"OnCollisionEnter", nullptr, -1, 100004, 1};
EngineMessage kOnCollisionEnter2D = {"OnCollisionEnter2D", nullptr, -1, 100007, 1};
EngineMessage kOnCollisionExit = {"OnCollisionExit", nullptr, -1, 100004, 1};
EngineMessage kOnCollisionExit2D = {"OnCollisionExit2D", nullptr, -1, 100007, 1};
EngineMessage kOnCollisionStay = {"OnCollisionStay", nullptr, -1, 100004, 1};
EngineMessage kOnCollisionStay2D = {"OnCollisionStay2D", nullptr, -1, 100007, 1};
EngineMessage kOnConnectedToServer = {"OnConnectedToServer", nullptr, -1, 0, 1};
EngineMessage kOnControllerColliderHit = {"OnControllerColliderHit", nullptr, -1, 100003, 1};
EngineMessage kOnDidAddComponent = {"OnDidAddComponent", nullptr, -1, 2, 0};
EngineMessage kOnDidDeleteBillboard = {"OnDidDeleteBillboard", nullptr, -1, 226, 0};
EngineMessage kOnDidDeleteMotion = {"OnDidDeleteMotion", nullptr, -1, 0, 0};
EngineMessage kOnDidModifyAnimatorController = {"OnDidModifyAnimatorController", nullptr, -1, 0, 0};
EngineMessage kOnDidModifyAudioMixer = {"OnDidModifyAudioMixer", nullptr, -1, 0, 0};
EngineMessage kOnDidModifyAvatar = {"OnDidModifyAvatar", nullptr, -1, 0, 0};
EngineMessage kOnDidModifyBillboardBounds = {"OnDidModifyBillboardBounds", nullptr, -1, 226, 0};
EngineMessage kOnDidModifyMesh = {"OnDidModifyMesh", nullptr, -1, 0, 0};
EngineMessage kOnDidModifyMeshBounds = {"OnDidModifyMeshBounds", nullptr, -1, 0, 0};
EngineMessage kOnDidModifyMeshDelete = {"OnDidModifyMeshDelete", nullptr, -1, 43, 0};
EngineMessage kOnDidModifyMeshValidity = {"OnDidModifyMeshValidity", nullptr, -1, 0, 0};
EngineMessage kOnDidModifyMotion = {"OnDidModifyMotion", nullptr, -1, 0, 0};
EngineMessage kOnDidRemoveComponent = {"OnDidRemoveComponent", nullptr, -1, 2, 0};
// Options 4 lacks kMessageSendToScripts, so MayHandle ignores a catch-all for this message, just
// as it does for options 0.
EngineMessage kOnDidVelocityChange = {"OnDidVelocityChange", nullptr, -1, 100005, 4};
// The payload is a plain int (100000), while the second field names the managed type that stands
// for it.
EngineMessage kOnDisconnectedFromMasterServer = {"OnDisconnectedFromMasterServer", "NetworkDisconnection", -1, 100000,
                                                 1};
EngineMessage kOnDisconnectedFromServer = {"OnDisconnectedFromServer", "NetworkDisconnection", -1, 100000, 1};
EngineMessage kOnFailedToConnect = {"OnFailedToConnect", "NetworkConnectionError", -1, 100000, 1};
EngineMessage kOnFailedToConnectToMasterServer = {"OnFailedToConnectToMasterServer", "NetworkConnectionError", -1,
                                                  100000, 1};
EngineMessage kOnJointBreak = {"OnJointBreak", nullptr, -1, 100002, 1};
EngineMessage kOnLayersChanged = {"OnLayersChanged", nullptr, -1, 0, 0};
EngineMessage kOnLevelWasLoaded = {"OnLevelWasLoaded", nullptr, -1, 100000, 1};
EngineMessage kOnMasterServerEvent = {"OnMasterServerEvent", "MasterServerEvent", -1, 100000, 1};
EngineMessage kOnMovieEvent = {"OnMovieEvent", nullptr, -1, 100000, 1};
// A nonzero type below 100000, such as 1 here or 56 for the trigger messages, is the class ID of
// the object the data points to.
EngineMessage kOnParticleCollision = {"OnParticleCollision", nullptr, -1, 1, 1};
EngineMessage kOnPlayerConnected = {"OnPlayerConnected", "NetworkPlayer", -1, 100000, 1};
EngineMessage kOnPlayerDisconnected = {"OnPlayerDisconnected", "NetworkPlayer", -1, 100000, 1};
EngineMessage kOnPostRender = {"OnPostRender", nullptr, -1, 0, 5};
EngineMessage kOnPreCull = {"OnPreCull", nullptr, -1, 0, 5};
EngineMessage kOnPreRender = {"OnPreRender", nullptr, -1, 0, 5};
EngineMessage kOnRectTransformDimensionsChange = {"OnRectTransformDimensionsChange", nullptr, -1, 0, 1};
EngineMessage kOnRectTransformRemoved = {"OnRectTransformRemoved", nullptr, -1, 0, 1};
EngineMessage kOnServerInitialized = {"OnServerInitialized", "NetworkPlayer", -1, 100000, 1};
EngineMessage kOnTerrainChanged = {"OnTerrainChanged", "TerrainChangedFlags", -1, 100000, 1};
EngineMessage kOnTransformChanged = {"OnTransformChanged", nullptr, -1, 100000, 0};
EngineMessage kOnTransformChildrenChanged = {"OnTransformChildrenChanged", nullptr, -1, 0, 1};
EngineMessage kOnTransformParentChanged = {"OnTransformParentChanged", nullptr, -1, 0, 1};
EngineMessage kOnTriggerEnter = {"OnTriggerEnter", nullptr, -1, 56, 1};
EngineMessage kOnTriggerEnter2D = {"OnTriggerEnter2D", nullptr, -1, 53, 1};
EngineMessage kOnTriggerExit = {"OnTriggerExit", nullptr, -1, 56, 1};
EngineMessage kOnTriggerExit2D = {"OnTriggerExit2D", nullptr, -1, 53, 1};
EngineMessage kOnTriggerStay = {"OnTriggerStay", nullptr, -1, 56, 1};
EngineMessage kOnTriggerStay2D = {"OnTriggerStay2D", nullptr, -1, 53, 1};
EngineMessage kOnWillRenderObject = {"OnWillRenderObject", nullptr, -1, 0, 5};
// Options 2 is kMessageNoMessageID: the record is skipped when IDs are handed out and keeps -1, so
// RegisterMessageHandler drops handlers for it and HasBit answers false.
EngineMessage kOnDestroyedComponent = {"OnDestroyedComponent", nullptr, -1, 0, 2};

namespace
{
// A new record must be added here as well as defined above; otherwise its ID stays -1 and it is
// not delivered. The order does not affect the IDs, which follow the names. It only decides which
// record comes first when two share a name.
EngineMessage* const kDefinedMessages[] = {
    &kOnTriggerEnter,
    &kForceRecreateCollider,
    &kOnAnimatorIK,
    &kOnAnimatorMove,
    &kOnAnimatorMoveBuiltin,
    &kOnApplicationFocus,
    &kOnApplicationPause,
    &kOnApplicationQuit,
    &kOnBecameInvisible,
    &kOnBecameVisible,
    &kOnBeforeTransformParentChanged,
    &kOnCanvasGroupChanged,
    &kOnCanvasHierarchyChanged,
    &kOnChangeAudioMixerBypassGroupEffects,
    &kOnChangeAudioMixerBypassSingleEffect,
    &kOnChangeAudioMixerFloat,
    &kOnChangeAudioMixerMute,
    &kOnChangeAudioMixerSolo,
    &kOnCollisionEnter,
    &kOnCollisionEnter2D,
    &kOnCollisionExit,
    &kOnCollisionExit2D,
    &kOnCollisionStay,
    &kOnCollisionStay2D,
    &kOnConnectedToServer,
    &kOnControllerColliderHit,
    &kOnDidAddComponent,
    &kOnDidDeleteBillboard,
    &kOnDidDeleteMotion,
    &kOnDidModifyAnimatorController,
    &kOnDidModifyAudioMixer,
    &kOnDidModifyAvatar,
    &kOnDidModifyMesh,
    &kOnDidModifyMeshBounds,
    &kOnDidModifyMeshDelete,
    &kOnDidModifyMeshValidity,
    &kOnDidModifyMotion,
    &kOnDidRemoveComponent,
    &kOnDidVelocityChange,
    &kOnDisconnectedFromMasterServer,
    &kOnDisconnectedFromServer,
    &kOnFailedToConnect,
    &kOnFailedToConnectToMasterServer,
    &kOnJointBreak,
    &kOnLayersChanged,
    &kOnLevelWasLoaded,
    &kOnMasterServerEvent,
    &kOnMovieEvent,
    &kOnParticleCollision,
    &kOnPlayerConnected,
    &kOnPlayerDisconnected,
    &kOnPostRender,
    &kOnPreCull,
    &kOnPreRender,
    &kOnRectTransformDimensionsChange,
    &kOnRectTransformRemoved,
    &kOnServerInitialized,
    &kOnTerrainChanged,
    &kOnTransformChanged,
    &kOnTransformChildrenChanged,
    &kOnTransformParentChanged,
    &kOnTriggerEnter2D,
    &kOnTriggerExit,
    &kOnTriggerExit2D,
    &kOnTriggerStay,
    &kOnTriggerStay2D,
    &kOnWillRenderObject,
    &kOnDestroyedComponent,
    &kOnDidModifyBillboardBounds,
};

// Points at the global records rather than copying them, so that AssignMessageIDs can write the
// IDs back into them.
std::vector<EngineMessage*>* gMessageList = nullptr;
// Null before creation and after cleanup. SendMessageToComponent and HasMessageHandlerRegistry
// test it directly, while GetMessageHandlerRegistry creates the registry on demand.
MessageHandlerRegistry* gRegistry = nullptr;

void BuildMessageListEntry(void*)
{
    BuildEngineMessageList();
}

void FreeMessageListEntry(void*)
{
    // Only the list is freed, as the records it points to are globals. Clearing the pointer lets
    // BuildEngineMessageList allocate a new list later.
    velto::DeleteWithLabel(gMessageList, kMemDefault);
    gMessageList = nullptr;
}

} // namespace

void AddMessageListStartupEntry()
{
    // If this entry has not run by the time the registry is created, CreateMessageHandlerRegistry
    // builds the list itself.
    AddStartupShutdownEntry(&BuildMessageListEntry, &FreeMessageListEntry, 0, nullptr);
}

namespace
{
void GrowPending(std::vector<ClassMessageHandlers>& pending, ClassID classID)
{
    // Grows at once to the largest component class ID, so most registrations need no further
    // resize. With a largest ID of 200, registering class 10 gives 201 tables, and registering
    // class 250 gives 251. The table never shrinks here, but growing it invalidates references to
    // its elements.
    const size_t wanted = static_cast<size_t>(std::max<int>(classID, GetLargestComponentClassID())) + 1;
    if (pending.size() < wanted)
        pending.resize(wanted);
}

std::vector<ClassMessageHandlers>& Pending()
{
    return GetMessageHandlerRegistry().GetPendingTables();
}
} // namespace

void BuildEngineMessageList()
{
    // The list is allocated once and its contents are replaced on each call, so building twice
    // leaves no duplicates.
    if (gMessageList == nullptr)
        gMessageList = velto::NewWithLabel<std::vector<EngineMessage*>>(kMemDefault);
    gMessageList->assign(std::begin(kDefinedMessages), std::end(kDefinedMessages));
}

void CreateMessageHandlerRegistry()
{
    // AssignMessageIDs walks the list without a null check, so it has to exist first.
    if (gMessageList == nullptr)
        BuildEngineMessageList();
    // An earlier registry is dropped together with its pending registrations and its matrix;
    // handlers must then be registered and finalized again. The message IDs come out the same,
    // since they depend only on the names.
    CleanupMessageHandlerRegistry();
    gRegistry = velto::NewWithLabel<MessageHandlerRegistry>(kMemDefault);
    gRegistry->m_Pending = velto::NewWithLabel<std::vector<ClassMessageHandlers>>(kMemDefault);
    // Runs last because it works on gRegistry directly. From here on the records carry the IDs
    // that RegisterMessageHandler uses as slots.
    AssignMessageIDs();
}

void CleanupMessageHandlerRegistry()
{
    if (gRegistry == nullptr)
        return;
    // The registry has no destructor that frees the pending tables, so they go first, while the
    // pointer to them can still be read.
    velto::DeleteWithLabel(gRegistry->m_Pending, kMemDefault);
    velto::DeleteWithLabel(gRegistry, kMemDefault);
    // With the pointer null, SendMessageToComponent does nothing, but a later
    // GetMessageHandlerRegistry call would create a new registry with an empty matrix.
    gRegistry = nullptr;
}

bool HasMessageHandlerRegistry()
{
    return gRegistry != nullptr;
}

MessageHandlerRegistry& GetMessageHandlerRegistry()
{
    if (gRegistry == nullptr)
        CreateMessageHandlerRegistry();
    return *gRegistry;
}

void AssignMessageIDs()
{
    // Both gRegistry and gMessageList must be set before this runs; neither is checked.
    MessageHandlerRegistry& registry = *gRegistry;
    struct Less
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    // The comparator makes the map order and match names by their text instead of by pointer
    // value. That order becomes the ID order: ForceRecreateCollider gets 0, OnAnimatorIK 1 and
    // OnAnimatorMove 2.
    std::map<const char*, EngineMessage*, Less> byName;
    for (EngineMessage* message : *gMessageList)
    {
        if (message->options & kMessageNoMessageID)
            continue;
        // The first record with a given name represents it. Later ones with the same name are only
        // compared with it and then share its ID.
        auto found = byName.find(message->name);
        if (found == byName.end())
        {
            byName[message->name] = message;
            continue;
        }
        const EngineMessage& first = *found->second;
        // The script type names agree when both are null or both have the same text; one null and
        // one set counts as a conflict.
        const bool sameScriptType = (first.scriptParameterName == nullptr && message->scriptParameterName == nullptr) ||
                                    (first.scriptParameterName != nullptr && message->scriptParameterName != nullptr &&
                                     std::strcmp(first.scriptParameterName, message->scriptParameterName) == 0);
        // A conflict is reported but does not stop the assignment: the first definition's type and
        // options are the ones kept in the registry.
        if (first.parameterType != message->parameterType || !sameScriptType)
            ErrorString(std::string("There are conflicting definitions of the message: ") + message->name +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        if (first.options != message->options)
            ErrorString(std::string("There are conflicting options of the message: ") + message->name);
    }

    // Clearing first lets the function run again on the same registry without piling up entries.
    registry.m_Messages.clear();
    registry.m_NameToID.clear();
    int id = 0;
    for (auto& entry : byName)
    {
        // The registry keeps its own copy whose index in m_Messages equals its ID, which is what
        // GetMessage relies on.
        EngineMessage copy = *entry.second;
        copy.messageID = id;
        registry.m_Messages.push_back(copy);
        // Entries are appended in map order, so the vector is already sorted the way the binary
        // search in MessageNameToID expects.
        registry.m_NameToID.emplace_back(entry.first, id);
        ++id;
    }
    // Writes the IDs back to the global records, including those that share a name. A name that
    // was left out of the map is not found, and its record gets -1.
    for (EngineMessage* message : *gMessageList)
        message->messageID = registry.MessageNameToID(message->name);
}

void MessageHandlerRegistry::SetBit(ClassID classID, int messageID, bool value)
{
    // The unsigned comparison rejects negative class IDs and those past the last class in one
    // test. Before FinalizeMessageHandlers the class count is 0, so every call returns here.
    if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) || messageID < 0)
        return;
    // Switching on needs a handler in the class's slot, its own or an inherited one. Without this
    // test a set bit could lead to a delivery with nothing to call. Switching off has no such
    // condition.
    if (value && !m_Classes[classID].HasHandler(messageID))
        return;
    // Each message owns a run of m_ClassCount bits. With 10 classes, class 4 and message 7 give
    // bit 4 + 10 * 7 = 74, which is bit 10 of word 2.
    const size_t bit = static_cast<size_t>(classID) + static_cast<size_t>(m_ClassCount) * messageID;
    if (bit >= m_MatrixBits)
        return;
    if (value)
        m_Matrix[bit >> 5] |= 1u << (bit & 31);
    else
        m_Matrix[bit >> 5] &= ~(1u << (bit & 31));
}

int MessageHandlerRegistry::MessageNameToID(const char* name) const
{
    // The comparison uses strcmp, the same order in which AssignMessageIDs filled the vector; a
    // different order on either side would make lookups miss.
    auto it = std::lower_bound(m_NameToID.begin(), m_NameToID.end(), name,
                               [](const std::pair<std::string, int>& entry, const char* key)
                               { return std::strcmp(entry.first.c_str(), key) < 0; });
    // lower_bound returns the first entry not below the name, which may be a different name, so
    // equality is checked before its ID is used.
    if (it == m_NameToID.end() || it->first != name)
        return -1;
    return it->second;
}

void RegisterMessageHandler(ClassID classID, const EngineMessage& message, MessageHandlerFunction handler,
                            int parameterType)
{
    // Comes before the ID is read: if the registry does not exist yet, this call creates it and
    // assigns the IDs, and the reference to a global record then shows the new value.
    std::vector<ClassMessageHandlers>& pending = Pending();
    GrowPending(pending, classID);
    // A message without an ID has no slot, and -1 converted to size_t would be a huge index.
    if (message.messageID < 0)
        return;
    ClassMessageHandlers& table = pending[classID];
    const size_t slot = static_cast<size_t>(message.messageID);
    // Both vectors grow together and stay the same length. New slots hold a null handler and type
    // 0, meaning nothing registered and nothing declared.
    if (table.handlers.size() < slot + 1)
    {
        table.handlers.resize(slot + 1, nullptr);
        table.parameterTypes.resize(slot + 1, 0);
    }
    // Registering the same class and message again replaces the earlier handler and its declared
    // type.
    table.handlers[slot] = handler;
    table.parameterTypes[slot] = parameterType;
}

void RegisterAllMessagesHandler(ClassID classID, MessageHandlerFunction handler, MessageQueryFunction query)
{
    std::vector<ClassMessageHandlers>& pending = Pending();
    GrowPending(pending, classID);
    // A class has one catch-all, so a later registration replaces both the handler and its query.
    pending[classID].catchAll = handler;
    pending[classID].catchAllQuery = query;
}

void FinalizeMessageHandlers()
{
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    std::vector<ClassMessageHandlers>& pending = *registry.m_Pending;

    // Stays -1 when no class is registered; the tables are then resized to 0 and the matrix is
    // empty.
    ClassID largest = -1;
    for (ClassID i = 0; i < kClassCount; ++i)
    {
        if (IsClassRegistered(i))
            largest = i;
    }
    // Sizes the tables to exactly the registered range. Registrations for class IDs above the
    // largest registered class are dropped here.
    pending.resize(static_cast<size_t>(largest + 1));

    // Inheritance: empty slots take the nearest ancestor's handler.
    for (ClassID i = 0; i <= largest; ++i)
    {
        // Unregistered IDs inside the range keep their tables but inherit nothing.
        const ClassRecord* record = GetClassRecord(i);
        if (record == nullptr)
            continue;
        ClassMessageHandlers& table = pending[i];
        // Walks from the nearest base upwards and stops before kClassObject, so handlers
        // registered for that class are not inherited. Each ancestor's class ID must lie within
        // the resized tables, as it is used as an index unchecked.
        for (const ClassRecord* ancestor = record->base; ancestor != nullptr && ancestor->classID != kClassObject;
             ancestor = ancestor->base)
        {
            const ClassMessageHandlers& base = pending[ancestor->classID];
            if (table.handlers.size() < base.handlers.size())
            {
                table.handlers.resize(base.handlers.size(), nullptr);
                table.parameterTypes.resize(base.handlers.size(), 0);
            }
            for (size_t m = 0; m < base.handlers.size(); ++m)
            {
                // Only empty slots are filled, so a class's own handler wins over a base's and a
                // nearer base wins over a farther one. The result does not depend on class ID
                // order, because every class walks its whole chain.
                if (table.handlers[m] == nullptr && base.handlers[m] != nullptr)
                {
                    table.handlers[m] = base.handlers[m];
                    // The declared type travels with the handler, so the check below also covers
                    // inherited handlers.
                    table.parameterTypes[m] = base.parameterTypes[m];
                }
            }
            // The catch-all and its query are taken as a pair from the same ancestor; a class with
            // its own catch-all keeps its own query, even a null one.
            if (table.catchAll == nullptr && base.catchAll != nullptr)
            {
                table.catchAll = base.catchAll;
                table.catchAllQuery = base.catchAllQuery;
            }
        }
    }

    // The matrix.
    registry.m_Classes = pending;
    const int classCount = static_cast<int>(registry.m_Classes.size());
    const int messageCount = registry.GetMessageCount();
    registry.m_ClassCount = classCount;
    registry.m_MatrixBits = static_cast<size_t>(classCount) * static_cast<size_t>(messageCount);
    // Rounds up to whole 32-bit words: 5 classes and 7 messages need 35 bits, so (35 + 31) / 32
    // gives 2 words. All bits start off.
    registry.m_Matrix.assign((registry.m_MatrixBits + 31) / 32, 0u);
    for (int c = 0; c < classCount; ++c)
    {
        const ClassMessageHandlers& table = registry.m_Classes[c];
        for (int m = 0; m < messageCount; ++m)
        {
            const EngineMessage& message = registry.m_Messages[m];
            bool handles = table.MayHandle(m, message.options);
            // A table can be shorter than the message count, since it only grows to the highest
            // registered slot. A class that handles the message through its catch-all alone may
            // have no type entry here.
            if (handles && static_cast<size_t>(m) < table.parameterTypes.size())
            {
                const int declared = table.parameterTypes[m];
                // A declared type of 0 is not checked. Any other type has to match the message's
                // own: a handler declaring 100001 for a message of type 100000 is reported.
                if (declared != 0 && declared != message.parameterType)
                {
                    ErrorString(FormatString("The message: %s in the class with classID: %d uses a parameter "
                                             "type that is different from the message's parameter type: %d "
                                             "!= %d.",
                                             message.name, c, declared, message.parameterType));
                    // After a mismatch the bit stays off, so the handler remains in the table but
                    // SendMessageToComponent never calls it with data of the wrong kind.
                    handles = false;
                }
            }
            if (handles)
            {
                // The same formula as in HasBit and SetBit; all three have to change together.
                const size_t bit = static_cast<size_t>(c) + static_cast<size_t>(classCount) * m;
                registry.m_Matrix[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }

    velto::DeleteWithLabel(registry.m_Pending, kMemDefault);
    // A fresh empty set keeps GetPendingTables valid. Finalizing again would build the classes
    // only from what was registered since, not add to the current tables.
    registry.m_Pending = velto::NewWithLabel<std::vector<ClassMessageHandlers>>(kMemDefault);
}

void ClassMessageHandlers::HandleMessage(Object* receiver, int messageID, MessageData* data) const
{
    // A specific handler takes precedence, and the catch-all is not called as well. With neither,
    // the message is dropped silently.
    if (HasHandler(messageID))
        handlers[messageID](receiver, messageID, data);
    else if (catchAll != nullptr)
        catchAll(receiver, messageID, data);
}

bool ClassMessageHandlers::WillHandleMessage(Object* receiver, int messageID) const
{
    // A handler in the slot settles the answer without asking the receiver.
    if (HasHandler(messageID))
        return true;
    // A catch-all without a query cannot say which messages it takes, so the answer is no, even
    // though HandleMessage would still call it.
    if (catchAll == nullptr || catchAllQuery == nullptr)
        return false;
    // GetMessage does not check its index, so the ID must be an assigned one. A message such as
    // OnTransformChanged, with options 0, stops here.
    if ((GetMessageHandlerRegistry().GetMessage(messageID).options & kMessageSendToScripts) == 0)
        return false;
    MessageData empty;
    // The query gets data of type kMessageParamNone, so it can judge only by the receiver and the
    // ID, not by a payload.
    return catchAllQuery(receiver, messageID, &empty);
}

namespace
{
// Message IDs come from the registry; one outside it is a caller's mistake.
const EngineMessage& RegisteredMessage(int messageID)
{
    // Creates the registry if there is none, so the lookups below also work before start-up has
    // reached it.
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    VELTO_ASSERT(messageID >= 0 && messageID < registry.GetMessageCount());
    return registry.GetMessage(messageID);
}
} // namespace

const char* GetMessageName(int messageID)
{
    // The returned pointer is the record's string literal, which outlives the registry.
    return RegisteredMessage(messageID).name;
}

int GetMessageParameterType(int messageID)
{
    return RegisteredMessage(messageID).parameterType;
}

EngineMessage GetEngineMessage(int messageID)
{
    // Returns a copy, which stays usable after the registry is cleaned up or rebuilt.
    return RegisteredMessage(messageID);
}

void SendMessageToComponent(Object* object, const EngineMessage& message, MessageData& data)
{
    // Reads gRegistry itself instead of calling GetMessageHandlerRegistry, so a message sent
    // before creation or after cleanup is ignored and does not bring a registry into being.
    if (object == nullptr || gRegistry == nullptr)
        return;
    const ClassID classID = object->GetCachedClassID();
    // The bit test must come first: it rejects an ID of -1 and class IDs outside the matrix, while
    // GetClassHandlers indexes without a check. The handler receives the caller's own data, so
    // changes it makes are visible to the sender.
    if (gRegistry->HasBit(classID, message.messageID))
        gRegistry->GetClassHandlers(classID).HandleMessage(object, message.messageID, &data);
}
