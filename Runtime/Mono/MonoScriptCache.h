#pragma once
// The shared record of one resolved script class: the managed class, what it
// can be instantiated as, and the engine's message methods it implements, each
// checked once for its signature. Every script asset and script component of
// the class holds the same record.
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <atomic>
#include <cstdint>

class Object;
struct ScriptingTransferCommandCache;

enum MonoScriptType : int
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeBuilding = -1,
    kScriptTypeNotInitialized = -2, // derives from neither
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeClassNotFound = -7,
};

// The named-method slots; engine message i sits at kScriptMessageSlotCount + i.
enum ScriptMethodSlot : int
{
    kSlotUpdate = 0,
    kSlotLateUpdate,
    kSlotFixedUpdate,
    kSlotAwake,
    kSlotStart,
    kSlotMain,
    kSlotRenderObject,
    kSlotOnEnable,
    kSlotOnDisable,
    kSlotOnDisableINTERNAL,
    kSlotCoroutineStart,
    kSlotCoroutineMain,
    kSlotOnRenderImage,
    kSlotOnDrawGizmos,
    kSlotOnGUI,
    kSlotOnValidate,
    kSlotOnSerializeNetworkView,
    kSlotOnNetworkInstantiate,
    kSlotOnDestroy,
    kSlotOnAudioFilterRead,
    kSlotOnDidApplyAnimationProperties,
    kSlotOnStateEnter,
    kSlotOnStateExit,
    kSlotOnStateUpdate,
    kSlotOnStateMove,
    kSlotOnStateIK,
    kSlotOnStateMachineEnter,
    kSlotOnStateMachineExit,
    kScriptMessageSlotCount // 28
};

struct MonoScriptCache
{
    std::atomic<int32_t> refCount{1}; // the registry's own reference
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods;
    int scriptType = kScriptTypeBuilding;
    uint32_t keyHash = 0;
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    // Published once with a compare-and-swap by the script-field transfers.
    std::atomic<ScriptingTransferCommandCache*> transferCommands{nullptr};

    MonoScriptCache();
    ScriptingMethodPtr GetMethod(int slot) const
    {
        return static_cast<size_t>(slot) < methods.size() ? methods[static_cast<size_t>(slot)] : nullptr;
    }

    static void Retain(MonoScriptCache* record);
    static void Release(MonoScriptCache* record);
};

// The text "image:namespace:Outer+Inner" (or "ClassNotFound") and its hash.
EngineString GetScriptClassKey(ScriptingClassPtr klass);
uint32_t GetScriptClassKeyHash(ScriptingClassPtr klass);

// The record of the class, built when none exists; not yet held. The
// requester (script asset or component, may be null) gives the instance ID
// the check messages are logged with.
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, Object* requester);
// Finds or builds the record and holds it, as one step: a record found here
// cannot be freed by a release on another thread before it is held.
MonoScriptCache* AcquireMonoScriptCache(ScriptingClassPtr klass, Object* requester);

bool CheckMessageMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                 const ScriptingClassPtr* expectedTypes, int expectedCount, Object* requester);

bool IsValidScriptType(int type);
EngineString FormatScriptTypeError(int type, const char* fullClassName);

// The registry of records. Keyed by the key hash and the class itself, so two
// classes whose keys hash alike keep their own records; one lock serialises
// the main and the loading thread.
MonoScriptCache* FindScriptCache(uint32_t keyHash, ScriptingClassPtr klass);
// Stores the record unless one of the same key is stored; the stored one stays.
void RegisterScriptCache(MonoScriptCache* record);
// Drops the registry's entry of the record when only the registry holds it.
void ReleaseScriptCache(MonoScriptCache* record);
size_t GetScriptCacheCount();
