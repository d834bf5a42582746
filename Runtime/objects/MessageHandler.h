/*
 * Declares the message records, the payload they carry and the registry that routes them. A sender
 * wraps its value in a MessageData and passes it with a record to SendMessageToComponent; the
 * registry's bit for the receiver's class and the message's ID decides whether that class's
 * ClassMessageHandlers is called. The start-up functions have to run in order: message list,
 * registry with IDs, handler registrations, then the final matrix. Before that last step the
 * matrix is empty and nothing is delivered.
 */
#pragma once
// Engine messages: named notifications delivered to the components of a game
// object. Whether a class handles a message is one bit of a message x class
// matrix built at start-up; delivery is an indexed call.
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class Object;

// What a message's data carries.
enum MessageParameterType : int
{
    // These values share one int field with class IDs, such as 53 or 226 in the message records,
    // so the two ranges must not overlap. As a handler's declared type, 0 also means that no type
    // is checked.
    kMessageParamNone = 0,
    kMessageParamInt = 100000,
    kMessageParamBool = 100001,
    kMessageParamFloat = 100002,
    kMessageParamManagedObject = 100003,
    kMessageParamCollision = 100004,
    kMessageParamVelocityChange = 100005,
    kMessageParamAnimatorMove = 100006,
    kMessageParamCollision2D = 100007,
    kMessageParamAudioMixerFloat = 100008,
    kMessageParamAudioMixerEffect = 100009,
};

// Bit flags that can be combined: 5 means sent to scripts, and only to enabled ones.
enum MessageOptions : int
{
    kMessageSendToScripts = 1,
    // The record gets no ID, so it can be neither registered for nor delivered through the matrix.
    kMessageNoMessageID = 2,
    kMessageSendToEnabledScriptsOnly = 4,
};

struct EngineMessage
{
    const char* name;
    const char* scriptParameterName; // managed parameter type name, when it differs
    // Also the slot in a class's handler table and the message's position in the matrix.
    int messageID;                   // -1 until assigned
    // Either a MessageParameterType value or, for an engine object, its class ID.
    int parameterType;
    int options;
};

// A tagged value: type tells which member of the union is meaningful, or that the managed
// reference is used instead. The static functions below set the tag and the value together.
struct MessageData
{
    int type = kMessageParamNone;
    union Value
    {
        int32_t intValue;
        bool boolValue;
        float floatValue;
        void* pointer;
    } value;
    ScriptingObjectPtr scriptingObjectData = nullptr;

    // Clears the union through its pointer member, so data without a payload reads as a null
    // pointer.
    MessageData() { value.pointer = nullptr; }
    static MessageData Int(int v)
    {
        MessageData d;
        d.type = kMessageParamInt;
        d.value.intValue = v;
        return d;
    }
    static MessageData Bool(bool v)
    {
        MessageData d;
        d.type = kMessageParamBool;
        d.value.boolValue = v;
        return d;
    }
    static MessageData Float(float v)
    {
        MessageData d;
        d.type = kMessageParamFloat;
        d.value.floatValue = v;
        return d;
    }
    // An engine object (type = its class ID) or a native record.
    static MessageData Pointer(void* p, int type)
    {
        MessageData d;
        d.type = type;
        d.value.pointer = p;
        return d;
    }
    // The object goes into scriptingObjectData and the union stays null, so GetPointer does not
    // return it.
    static MessageData Managed(ScriptingObjectPtr object)
    {
        MessageData d;
        d.type = kMessageParamManagedObject;
        d.scriptingObjectData = object;
        return d;
    }
    // The getters do not check type; the reader must know the payload from the message. The type
    // check in FinalizeMessageHandlers compares declarations, not the data actually sent.
    int GetInt() const { return value.intValue; }
    bool GetBool() const { return value.boolValue; }
    float GetFloat() const { return value.floatValue; }
    // Casts straight from void*, so T has to be the type the pointer had when it was passed to
    // Pointer; a cast to a different base would not adjust the address.
    template <class T> T* GetPointer() const { return static_cast<T*>(value.pointer); }
};
// On a 64-bit target this is 4 bytes of type, 4 of padding, 8 for the union and 8 for the
// reference.
static_assert(sizeof(MessageData) == 24, "message data: type, 8-byte value, managed reference");

typedef void (*MessageHandlerFunction)(Object* receiver, int messageID, MessageData* data);
// Answers whether the receiver takes the message, without delivering it; WillHandleMessage passes
// empty data.
typedef bool (*MessageQueryFunction)(Object* receiver, int messageID, MessageData* data);

// One class's handlers. After finalizing, the empty slots and an unset catch-all have been filled
// from its base classes.
struct ClassMessageHandlers
{
    // May be shorter than the number of messages, and slots may be null, so check HasHandler
    // before indexing.
    std::vector<MessageHandlerFunction> handlers; // indexed by message ID
    // Kept the same length as handlers, so one index serves both.
    std::vector<int> parameterTypes;              // declared per message, 0 = none
    MessageHandlerFunction catchAll = nullptr;
    MessageQueryFunction catchAllQuery = nullptr;

    bool HasHandler(int messageID) const
    {
        // The sign test comes first, because a negative ID converted to size_t would become a very
        // large index.
        return messageID >= 0 && static_cast<size_t>(messageID) < handlers.size() && handlers[messageID] != nullptr;
    }
    // Whether the class's bit for the message can ever be on: a handler of
    // its own, or the catch-all for a message that reaches scripts.
    bool MayHandle(int messageID, int messageOptions) const
    {
        // A catch-all counts only for messages with the kMessageSendToScripts bit; a slot handler
        // counts whatever the options are.
        return HasHandler(messageID) || (catchAll != nullptr && (messageOptions & kMessageSendToScripts) != 0);
    }
    void HandleMessage(Object* receiver, int messageID, MessageData* data) const;
    // Unlike the matrix bit, which holds for the whole class, this can ask the individual receiver
    // through the catch-all's query.
    bool WillHandleMessage(Object* receiver, int messageID) const;
};

class MessageHandlerRegistry
{
public:
    int GetMessageCount() const { return static_cast<int>(m_Messages.size()); }
    int GetClassCount() const { return m_ClassCount; }
    // Does not check the range: valid IDs run from 0 to GetMessageCount() - 1.
    const EngineMessage& GetMessage(int messageID) const { return m_Messages[messageID]; }
    // Returns -1 for an unknown name.
    int MessageNameToID(const char* name) const;

    bool HasBit(ClassID classID, int messageID) const
    {
        // Converting to unsigned turns a negative class ID into a large number, so one comparison
        // covers both ends. The class count is 0 until the matrix is built, which makes every
        // answer false.
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) || messageID < 0)
            return false;
        // Bits are grouped by message: with 10 classes, message 0 takes bits 0 to 9 and message 1
        // takes bits 10 to 19.
        const size_t bit = static_cast<size_t>(classID) + static_cast<size_t>(m_ClassCount) * messageID;
        // The bound is tested before the word is read, so an ID past the last message gives false
        // and not a read outside the matrix.
        return bit < m_MatrixBits && ((m_Matrix[bit >> 5] >> (bit & 31)) & 1u);
    }
    // Does not check the range; a true HasBit for the class shows that the index is valid.
    const ClassMessageHandlers& GetClassHandlers(ClassID classID) const { return m_Classes[classID]; }
    // Switches one class's interest in one message on or off; a class without
    // a handler for it stays off.
    void SetBit(ClassID classID, int messageID, bool value);
    // The registrations collected until FinalizeMessageHandlers.
    std::vector<ClassMessageHandlers>& GetPendingTables() { return *m_Pending; }

private:
    // The start-up steps are free functions that fill the private tables directly, so they need
    // this access.
    friend void AssignMessageIDs();
    friend void FinalizeMessageHandlers();
    friend void CreateMessageHandlerRegistry();
    friend void CleanupMessageHandlerRegistry();

    // Copies of the records, indexed by ID; changing a global record afterwards does not change
    // these.
    std::vector<EngineMessage> m_Messages;
    std::vector<std::pair<std::string, int>> m_NameToID; // sorted by name
    // A copy of the pending tables made after inheritance was applied.
    std::vector<ClassMessageHandlers> m_Classes;
    // Owned through a raw pointer and freed by CleanupMessageHandlerRegistry, so copying a
    // registry would share it. Finalizing swaps in an empty set and does not leave it null.
    std::vector<ClassMessageHandlers>* m_Pending = nullptr; // until FinalizeMessageHandlers
    int m_ClassCount = 0;
    std::vector<uint32_t> m_Matrix;
    // The exact number of bits in use; the last word of m_Matrix may have spare bits beyond it.
    size_t m_MatrixBits = 0;
};

// The engine messages (one record each, IDs assigned at start-up).
extern EngineMessage kForceRecreateCollider;
extern EngineMessage kOnAnimatorIK;
extern EngineMessage kOnAnimatorMove;
extern EngineMessage kOnAnimatorMoveBuiltin;
extern EngineMessage kOnApplicationFocus;
extern EngineMessage kOnApplicationPause;
extern EngineMessage kOnApplicationQuit;
extern EngineMessage kOnBecameInvisible;
extern EngineMessage kOnBecameVisible;
extern EngineMessage kOnBeforeTransformParentChanged;
extern EngineMessage kOnCanvasGroupChanged;
extern EngineMessage kOnCanvasHierarchyChanged;
extern EngineMessage kOnChangeAudioMixerBypassGroupEffects;
extern EngineMessage kOnChangeAudioMixerBypassSingleEffect;
extern EngineMessage kOnChangeAudioMixerFloat;
extern EngineMessage kOnChangeAudioMixerMute;
extern EngineMessage kOnChangeAudioMixerSolo;
extern EngineMessage kOnCollisionEnter;
extern EngineMessage kOnCollisionEnter2D;
extern EngineMessage kOnCollisionExit;
extern EngineMessage kOnCollisionExit2D;
extern EngineMessage kOnCollisionStay;
extern EngineMessage kOnCollisionStay2D;
extern EngineMessage kOnConnectedToServer;
extern EngineMessage kOnControllerColliderHit;
extern EngineMessage kOnDidAddComponent;
extern EngineMessage kOnDidDeleteBillboard;
extern EngineMessage kOnDidDeleteMotion;
extern EngineMessage kOnDidModifyAnimatorController;
extern EngineMessage kOnDidModifyAudioMixer;
extern EngineMessage kOnDidModifyAvatar;
extern EngineMessage kOnDidModifyBillboardBounds;
extern EngineMessage kOnDidModifyMesh;
extern EngineMessage kOnDidModifyMeshBounds;
extern EngineMessage kOnDidModifyMeshDelete;
extern EngineMessage kOnDidModifyMeshValidity;
extern EngineMessage kOnDidModifyMotion;
extern EngineMessage kOnDidRemoveComponent;
extern EngineMessage kOnDidVelocityChange;
extern EngineMessage kOnDisconnectedFromMasterServer;
extern EngineMessage kOnDisconnectedFromServer;
extern EngineMessage kOnFailedToConnect;
extern EngineMessage kOnFailedToConnectToMasterServer;
extern EngineMessage kOnJointBreak;
extern EngineMessage kOnLayersChanged;
extern EngineMessage kOnLevelWasLoaded;
extern EngineMessage kOnMasterServerEvent;
extern EngineMessage kOnMovieEvent;
extern EngineMessage kOnParticleCollision;
extern EngineMessage kOnPlayerConnected;
extern EngineMessage kOnPlayerDisconnected;
extern EngineMessage kOnPostRender;
extern EngineMessage kOnPreCull;
extern EngineMessage kOnPreRender;
extern EngineMessage kOnRectTransformDimensionsChange;
extern EngineMessage kOnRectTransformRemoved;
extern EngineMessage kOnServerInitialized;
extern EngineMessage kOnTerrainChanged;
extern EngineMessage kOnTransformChanged;
extern EngineMessage kOnTransformChildrenChanged;
extern EngineMessage kOnTransformParentChanged;
extern EngineMessage kOnTriggerEnter;
extern EngineMessage kOnTriggerEnter2D;
extern EngineMessage kOnTriggerExit;
extern EngineMessage kOnTriggerExit2D;
extern EngineMessage kOnTriggerStay;
extern EngineMessage kOnTriggerStay2D;
extern EngineMessage kOnWillRenderObject;
extern EngineMessage kOnDestroyedComponent;

// Start-up: the list of message records (a start-up entry), the registry and
// the IDs, the handler registrations, the final matrix.
void BuildEngineMessageList();
// Builds the message list if needed, replaces any existing registry and assigns the IDs.
void CreateMessageHandlerRegistry();
// Needs both the message list and the registry to exist already.
void AssignMessageIDs();
void FinalizeMessageHandlers();
void CleanupMessageHandlerRegistry();

// A parameterType of 0 declares nothing and skips the type check; any other value must equal the
// message's own type, or the class does not receive the message.
void RegisterMessageHandler(ClassID classID, const EngineMessage& message, MessageHandlerFunction handler,
                            int parameterType);
// The handler is used for script messages that have no handler in their own slot; without a query,
// WillHandleMessage answers false for those.
void RegisterAllMessagesHandler(ClassID classID, MessageHandlerFunction handler, MessageQueryFunction query);

MessageHandlerRegistry& GetMessageHandlerRegistry();
// Tests for a registry without creating one, unlike GetMessageHandlerRegistry.
bool HasMessageHandlerRegistry();
// This and the two lookups below expect an assigned ID; the -1 of a record without one fails their
// assertion.
const char* GetMessageName(int messageID);
int GetMessageParameterType(int messageID);
EngineMessage GetEngineMessage(int messageID);

// Delivers a message to one object when its class handles it.
void SendMessageToComponent(Object* object, const EngineMessage& message, MessageData& data);
