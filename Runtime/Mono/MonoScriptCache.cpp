/*
 * Builds and shares one record per managed class, holding its script type and the methods that
 * answer engine messages. Records sit in a process-wide map; acquiring one finds or builds it and
 * adds a reference, all under a single recursive lock. A build classifies the class, gathers its
 * instance methods by name, and checks their signatures against the named slots and registered
 * engine messages, logging most refusals. The registry holds a reference of its own, so a record
 * leaves the map when a release finds no other holder.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/serialization/ScriptingTransferCommandCache.h"
#include "core/base/Mutex.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/HashFunctions.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/MessageHandler.h"

namespace
{
const char kCacheSourceFile[] = "Runtime/Mono/MonoScriptCache";

struct Registry
{
    Mutex lock; // recursive: a build may log, and the log may look a script up
    // The class pointer is part of the key, so two classes whose name hashes collide still get
    // separate records.
    std::map<std::pair<uint32_t, ScriptingClassPtr>, MonoScriptCache*> records;
};

Registry& GetRegistry()
{
    // Lives to process exit: records may be released by the last holders
    // during shutdown.
    static Registry* registry = new Registry();
    return *registry;
}

void FreeRecord(MonoScriptCache* record)
{
    // The transfer commands belong to the record and are destroyed with it; the exchange detaches
    // them first.
    DestroyScriptingTransferCommandCache(record->transferCommands.exchange(nullptr));
    velto::DeleteWithLabel(record, kMemScriptManager);
}

void LogScriptError(const EngineString& message, Object* requester)
{
    // Both the requester and the manager may be absent, since records can be built without a
    // loaded manager. The log entry then carries 0 in place of the instance ID.
    const MonoManager* manager = GetMonoManagerPtr();
    WriteLogEntry(message.c_str(), 0, kCacheSourceFile, 0, kLogModeScriptError,
                  requester ? requester->GetInstanceID() : 0, manager ? manager->GetInstanceID() : 0, 0);
}

ScriptingClassPtr ParamClass(ScriptingMethodPtr method, int index)
{
    return ScriptingClassFromType(ScriptingMethodGetParamType(method, index));
}

const CommonScriptingClasses& Common()
{
    // Used while no common table is published, so callers can read its fields without testing for
    // a missing table.
    static const CommonScriptingClasses empty;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common ? *common : empty;
}

// Recurses to the outermost class before adding its own name, so Item nested in Menu gives
// "Menu+Item".
void AppendNestedName(ScriptingClassPtr klass, EngineString& out)
{
    if (ScriptingClassPtr outer = ScriptingClassGetDeclaringType(klass))
    {
        AppendNestedName(outer, out);
        out += "+";
    }
    out += ScriptingClassGetName(klass);
}

// The first test that applies decides, so the order matters: an abstract class derived from
// MonoBehaviour is reported as abstract, not as a usable script. A base class missing from the
// common table is skipped instead of being compared.
int ComputeScriptType(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = Common();
    if (klass == nullptr)
        return kScriptTypeClassNotFound;
    if (ScriptingClassIsAbstract(klass))
        return kScriptTypeClassIsAbstract;
    if (ScriptingClassIsGeneric(klass))
        return kScriptTypeClassIsGeneric;
    if (common.monoBehaviour && ScriptingClassIsSubclassOf(klass, common.monoBehaviour))
        return kScriptTypeMonoBehaviourDerived;
    if (common.scriptableObject && ScriptingClassIsSubclassOf(klass, common.scriptableObject))
        return kScriptTypeScriptableObjectDerived;
    return kScriptTypeNotInitialized;
}

struct NameLess
{
    // Compares the text, not the addresses. The map stores bare pointers, so the names must
    // outlive it.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, ScriptingMethodPtr, NameLess> MethodNameMap;

// Maps each method name to a single method, so overloads collapse to one entry. If a class and its
// base both declare Update, the list holds the derived one first; filling the map from the end
// writes the base's method, then replaces it with the derived one.
void CollectMethods(ScriptingClassPtr klass, MethodNameMap& byName)
{
    std::vector<ScriptingMethodPtr> all;
    const ScriptingClassPtr stop = Common().veltoEngineObject;
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        ScriptingClassGetMethods(k, all);
        // Tested after the methods are read, so the stop class contributes its own methods too. If
        // the common table has no such class, the walk runs to the root.
        if (k == stop)
            break;
    }
    // From the end: a more derived class, and within one class the first
    // declared, overwrites what came later in the list.
    for (size_t i = all.size(); i-- > 0;)
        if (ScriptingMethodIsInstance(all[i]))
            byName[ScriptingMethodGetName(all[i])] = all[i];
}

// Indexed by slot number, so the order must match the slot constants. Start and Main appear twice
// because a plain method and a coroutine have separate slots, and CheckNamedSlot decides which of
// them a method may fill.
const char* const kSlotNames[kScriptMessageSlotCount] = {
    "Update",        "LateUpdate",           "FixedUpdate",  "Awake",
    "Start",         "Main",                 "OnRenderObject", "OnEnable",
    "OnDisable",     "OnDisableINTERNAL",    "Start",        "Main",
    "OnRenderImage", "OnDrawGizmos",         "OnGUI",        "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties", "OnStateEnter", "OnStateExit", "OnStateUpdate",
    "OnStateMove",   "OnStateIK",            "OnStateMachineEnter", "OnStateMachineExit",
};

// Returns the method to store in the slot, or null to leave the slot empty. For the state machine
// slots the result can be a different method from the one passed in.
ScriptingMethodPtr CheckNamedSlot(int slot, ScriptingMethodPtr method, ScriptingClassPtr klass, Object* requester)
{
    const CommonScriptingClasses& c = Common();
    const int params = ScriptingMethodGetParamCount(method);
    auto check = [&](std::initializer_list<ScriptingClassPtr> types) {
        return CheckMessageMethodSignature(method, klass, types.begin(), static_cast<int>(types.size()), requester)
                   ? method
                   : nullptr;
    };
    switch (slot)
    {
        case kSlotOnRenderImage:
            return check({c.renderTexture, c.renderTexture});
        case kSlotOnSerializeNetworkView:
            // A single parameter is checked as the short form. Any other count is checked against
            // the two-parameter form, so the error for a wrong count asks for two.
            return params == 1 ? check({c.bitStream}) : check({c.bitStream, c.networkMessageInfo});
        case kSlotOnNetworkInstantiate:
            return check({c.networkMessageInfo});
        case kSlotOnAudioFilterRead:
            return check({c.floatSingleArray, c.systemInt32});
        default:
            break;
    }
    // Relies on the state machine slots being the last ones in the table.
    if (slot >= kSlotOnStateEnter)
    {
        // Looked up again below StateMachineBehaviour, whose own methods never count.
        method = FindScriptingMethodBelow(kSlotNames[slot], klass, c.stateMachineBehaviour);
        if (method == nullptr)
            return nullptr;
        const int n = ScriptingMethodGetParamCount(method);
        auto checkFirst = [&](const ScriptingClassPtr* types, int count) {
            return CheckMessageMethodSignature(method, klass, types, count, requester) ? method : nullptr;
        };
        if (slot <= kSlotOnStateIK)
        {
            const ScriptingClassPtr types[] = {c.animator, c.animatorStateInfo, c.systemInt32,
                                               c.animatorControllerPlayable};
            // The last type is optional: three parameters are compared with the first three types
            // and four with all of them. Other counts are kept without a type check.
            if (n == 4 || n == 3)
                return checkFirst(types, n);
            return method;
        }
        const ScriptingClassPtr types[] = {c.animator, c.systemInt32, c.animatorControllerPlayable};
        // The same rule with one type fewer: two parameters leave out the trailing playable.
        if (n == 3 || n == 2)
            return checkFirst(types, n);
        return method;
    }
    const char* className = ScriptingClassGetName(klass);
    // The slots that reach this point take no parameters.
    if (params != 0)
    {
        LogScriptError(EngineString("Script error (") + className + "): " + ScriptingMethodGetName(method) +
                           "() can not take parameters.",
                       requester);
        return nullptr;
    }
    // Without the null test, a return type that has no class would equal a missing iEnumerator
    // entry and pass for a coroutine.
    const bool coroutine =
        c.iEnumerator != nullptr && ScriptingClassFromType(ScriptingMethodGetReturnType(method)) == c.iEnumerator;
    // A plain Start fills both of its slots, while a Start that returns an enumerator is kept in
    // the coroutine slot alone.
    if (!coroutine || slot == kSlotCoroutineStart || slot == kSlotCoroutineMain)
        return method;
    // Not an error, so nothing is logged: the same method is accepted when its coroutine slot is
    // checked.
    if (slot == kSlotStart || slot == kSlotMain)
        return nullptr;
    LogScriptError(EngineString("Script error (") + className + "): " + ScriptingMethodGetName(method) +
                       "() can not be a coroutine.",
                   requester);
    return nullptr;
}

// Whether a parameter of managed class p takes an object of the native
// class: p wraps that class or one of its native bases. Asked of the images
// that found the script's class rather than of a manager's class-ID map, which
// only a loaded manager has (the data builder makes records without one).
bool TakesNativeClass(ScriptingClassPtr p, ClassID nativeClass)
{
    if (p == nullptr || !IsClassRegistered(nativeClass))
        return false;
    // The comparison comes before the exit test, so kClassObject itself is tried as well. If C
    // derives from B, a message carrying a C accepts a parameter that wraps C or B, but not one
    // that wraps a class derived from C. That is the safe direction for the object being passed.
    for (ClassID id = nativeClass;; id = GetSuperClassID(id))
    {
        if (FindDirectClassForClassID(id) == p)
            return true;
        if (id == kClassObject)
            return false;
    }
}

// Decides whether a method can receive an engine message. A method without parameters fits any
// message; a single parameter is tried against the message's script class name, then the common
// object class, then the message's type code. Along the way, expected collects the type name for
// the error text.
ScriptingMethodPtr CheckEngineMessage(const EngineMessage& message, ScriptingMethodPtr method, Object* requester)
{
    const CommonScriptingClasses& c = Common();
    const int params = ScriptingMethodGetParamCount(method);
    const EngineString header = EngineString("Script error: ") + message.name + "\n";
    if (params > 1)
    {
        LogScriptError(header + "The message must have 0 or 1 parameters.\nThe message will be ignored.", requester);
        return nullptr;
    }
    if (params == 0)
        return method;
    if (message.parameterType == kMessageParamNone)
    {
        LogScriptError(header + "The message may not have any parameters.\nThe message will be ignored.", requester);
        return nullptr;
    }
    const ScriptingClassPtr p = ParamClass(method, 0);
    EngineString expected = message.scriptParameterName ? message.scriptParameterName : "";
    if (message.scriptParameterName != nullptr)
    {
        // The common table may not be filled yet, so the engine image is then fetched directly.
        ScriptingImagePtr engine = c.engineImage ? c.engineImage : GetEngineScriptingImage();
        if (engine && p != nullptr && GetScriptingClassFromImage(engine, "VeltoEngine", message.scriptParameterName) == p)
            return method;
    }
    // A parameter of the common object class is accepted for any message that carries a value.
    if (p != nullptr && p == c.systemObject)
        return method;
    const int type = message.parameterType;
    if (type == kMessageParamCollision2D)
    {
        if (p != nullptr && p == c.collision2D)
            return method;
        expected = "Collision2D";
    }
    else if (type == kMessageParamCollision)
    {
        if (p != nullptr && p == c.collision)
            return method;
        expected = "Collision";
    }
    else if (type > 0 && type < kMessageParamInt)
    {
        // In this range the type code is itself a native class ID, which is why it can also be
        // turned into a name for the error.
        if (TakesNativeClass(p, type))
            return method;
        expected = ClassIDToName(type);
    }
    else if (type == kMessageParamManagedObject)
        return method;
    else if ((type == kMessageParamBool && p == c.systemBoolean && p) ||
             (type == kMessageParamInt && p == c.systemInt32 && p) ||
             (type == kMessageParamFloat && p == c.systemSingle && p))
        return method;
    LogScriptError(header + "This message parameter has to be of type: " + expected + "\nThe message will be ignored.",
                   requester);
    return nullptr;
}

MonoScriptCache* BuildRecord(ScriptingClassPtr klass, uint32_t keyHash, Object* requester)
{
    MonoScriptCache* record = velto::NewWithLabel<MonoScriptCache>(kMemScriptManager);
    record->klass = klass;
    record->keyHash = keyHash;
    record->scriptType = ComputeScriptType(klass);
    // Negative types end the build before the method table is sized, so code that indexes methods
    // has to rule them out first.
    if (record->scriptType < 0)
        return record;

    const int messageCount = HasMessageHandlerRegistry() ? GetMessageHandlerRegistry().GetMessageCount() : 0;
    // One array holds both kinds of entry: the named slots, then one entry per registered message.
    // With 28 slots, message 3 is at index 31.
    record->methods.resize_initialized(static_cast<size_t>(kScriptMessageSlotCount + messageCount), nullptr);
    MethodNameMap byName;
    CollectMethods(klass, byName);
    for (int slot = 0; slot < kScriptMessageSlotCount; ++slot)
    {
        auto it = byName.find(kSlotNames[slot]);
        if (it != byName.end())
            record->methods[static_cast<size_t>(slot)] = CheckNamedSlot(slot, it->second, klass, requester);
    }
    for (int i = 0; i < messageCount; ++i)
    {
        const EngineMessage& message = GetMessageHandlerRegistry().GetMessage(i);
        // A skipped message keeps its null entry, so the positions of the later ones still follow
        // from their message numbers.
        if ((message.options & kMessageSendToScripts) == 0 || message.name == nullptr)
            continue;
        auto it = byName.find(message.name);
        if (it != byName.end())
            record->methods[static_cast<size_t>(kScriptMessageSlotCount + i)] =
                CheckEngineMessage(message, it->second, requester);
    }
    const CommonScriptingClasses& c = Common();
    record->isStateMachineBehaviour =
        c.stateMachineBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, c.stateMachineBehaviour);
    record->sharedBetweenAnimators = ScriptingHasAttribute(klass, c.sharedBetweenAnimatorsAttribute);
    return record;
}
} // namespace

MonoScriptCache::MonoScriptCache() : methods(kMemScriptManager) {}

EngineString GetScriptClassKey(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return EngineString("ClassNotFound");
    // Has the form image:namespace:class, such as "Game.dll:Game.UI:Menu+Item". With an empty
    // namespace the two colons stand side by side.
    EngineString key = EngineString(ScriptingClassGetImageName(klass)) + ":" + ScriptingClassGetNamespace(klass) + ":";
    AppendNestedName(klass, key);
    return key;
}

uint32_t GetScriptClassKeyHash(ScriptingClassPtr klass)
{
    const EngineString key = GetScriptClassKey(klass);
    // The hash is part of the registry key, so a lookup by hash and class succeeds only with the
    // value computed here.
    return MurmurHash2(key.data(), key.size(), 0xD00DD00Du);
}

// Adds no reference. Once the lock is released, the result stays valid only while someone holds
// the record, so code that keeps it should use AcquireMonoScriptCache.
MonoScriptCache* FindScriptCache(uint32_t keyHash, ScriptingClassPtr klass)
{
    Registry& registry = GetRegistry();
    MutexAutoLock lock(registry.lock);
    auto it = registry.records.find(std::make_pair(keyHash, klass));
    return it == registry.records.end() ? nullptr : it->second;
}

void RegisterScriptCache(MonoScriptCache* record)
{
    Registry& registry = GetRegistry();
    MutexAutoLock lock(registry.lock);
    // A new key gets an empty slot that is filled here. A record already stored under the key
    // stays, so registering twice changes nothing.
    MonoScriptCache*& slot = registry.records[std::make_pair(record->keyHash, record->klass)];
    if (slot == nullptr)
        slot = record;
}

void ReleaseScriptCache(MonoScriptCache* record)
{
    Registry& registry = GetRegistry();
    MutexAutoLock lock(registry.lock);
    auto it = registry.records.find(std::make_pair(record->keyHash, record->klass));
    // A count above 1 means someone besides the registry still holds the record, so it stays in
    // the map.
    if (it == registry.records.end() || it->second->refCount.load(std::memory_order_acquire) > 1)
        return;
    // Copied out before the erase, which invalidates the iterator. This is the record found under
    // the key, and its count is the one that matters here.
    MonoScriptCache* stored = it->second;
    registry.records.erase(it);
    // The registry's own reference.
    if (stored->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeRecord(stored);
}

size_t GetScriptCacheCount()
{
    Registry& registry = GetRegistry();
    MutexAutoLock lock(registry.lock);
    return registry.records.size();
}

MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, Object* requester)
{
    Registry& registry = GetRegistry();
    // Held from the lookup to the insertion, so two threads asking for the same class cannot both
    // build a record. FindScriptCache takes the lock again, which works because it is recursive.
    MutexAutoLock lock(registry.lock);
    const uint32_t keyHash = GetScriptClassKeyHash(klass);
    if (MonoScriptCache* found = FindScriptCache(keyHash, klass))
        return found;
    // Signature errors are logged during this build, against the requester that caused it. Later
    // requesters find the finished record and log nothing.
    MonoScriptCache* record = BuildRecord(klass, keyHash, requester);
    registry.records[std::make_pair(keyHash, klass)] = record;
    return record;
}

MonoScriptCache* AcquireMonoScriptCache(ScriptingClassPtr klass, Object* requester)
{
    Registry& registry = GetRegistry();
    // Covers the build and the added reference together. Between the two, a release on another
    // thread could otherwise find just the registry's reference and free the record.
    MutexAutoLock lock(registry.lock);
    MonoScriptCache* record = BuildMonoScriptCache(klass, requester);
    MonoScriptCache::Retain(record);
    return record;
}

void MonoScriptCache::Retain(MonoScriptCache* record)
{
    if (record == nullptr)
        return;
    Registry& registry = GetRegistry();
    MutexAutoLock lock(registry.lock);
    record->refCount.fetch_add(1, std::memory_order_relaxed);
    // Puts a record that is not in the map yet under its key; for one that came from
    // BuildMonoScriptCache this changes nothing.
    RegisterScriptCache(record);
}

void MonoScriptCache::Release(MonoScriptCache* record)
{
    if (record == nullptr)
        return;
    // Under the registry's lock, so that no find-and-hold on another thread
    // meets a record between its last release and its removal.
    Registry& registry = GetRegistry();
    MutexAutoLock lock(registry.lock);
    // With the registry and one holder the count is 2, so fetch_sub returns 2 and this branch is
    // skipped. ReleaseScriptCache then sees 1, removes the record from the map, drops the last
    // reference and frees it.
    if (record->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        FreeRecord(record);
        return;
    }
    ReleaseScriptCache(record);
}

// Checks the parameter count first and then the types from left to right, logging the first
// failure and returning false.
bool CheckMessageMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                 const ScriptingClassPtr* expectedTypes, int expectedCount, Object* requester)
{
    const char* className = ScriptingClassGetName(klass);
    const char* methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParamCount(method) != expectedCount)
    {
        const EngineString header = FormatString("Script error (%s): %s.\n", className, methodName);
        LogScriptError(FormatString("%sThe function must have exactly %i parameters.\n%s", header.c_str(),
                                    expectedCount, "The function will be ignored."),
                       requester);
        return false;
    }
    const ScriptingClassPtr systemObject = Common().systemObject;
    for (int i = 0; i < expectedCount; ++i)
    {
        const ScriptingClassPtr p = ParamClass(method, i);
        // The test runs from the expected class to the declared one, so a parameter may be
        // declared as a base of what the engine passes. Swapping the arguments would let in
        // derived parameter types that the passed object need not be.
        const bool passes = (p != nullptr && p == systemObject) ||
                            (p != nullptr && expectedTypes[i] != nullptr && ScriptingClassIsSubclassOf(expectedTypes[i], p));
        if (passes)
            continue;
        EngineString message = FormatString("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        // Lists all the expected types even when just one differs, in the form "A and B."
        for (int t = 0; t < expectedCount; ++t)
        {
            message += ScriptingClassGetName(expectedTypes[t]);
            message += t + 1 < expectedCount ? " and " : ".";
        }
        message += "\nThe function will be ignored.";
        LogScriptError(message, requester);
        return false;
    }
    return true;
}

bool IsValidScriptType(int type)
{
    // ComputeScriptType gives these two values only to classes that are neither abstract nor
    // generic, so those need no test here.
    return type == kScriptTypeMonoBehaviourDerived || type == kScriptTypeScriptableObjectDerived;
}

EngineString FormatScriptTypeError(int type, const char* fullClassName)
{
    // A null name and an empty one both become "Unknown".
    const char* name = fullClassName && *fullClassName ? fullClassName : "Unknown";
    switch (type)
    {
        case kScriptTypeNotInitialized:
            return FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
        case kScriptTypeClassIsAbstract:
            return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
        case kScriptTypeClassIsGeneric:
            return FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
        case kScriptTypeClassNotFound:
            return EngineString("The referenced script on this Behaviour is missing!");
        // Types with no error text, the two valid ones among them, give an empty string.
        default:
            return EngineString();
    }
}
