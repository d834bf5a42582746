/*
 * Passes one animation event to the script methods of a game object that bear the event's function
 * name. DispatchAnimationEventToScripts walks the components of the target's game object by index,
 * CallHandler builds an invocation for a matching script, and AddEventArgument picks the payload
 * from the type of the method's single parameter. When that type is the managed AnimationEvent,
 * NewManagedEvent fills a native mirror of its fields and copies the bytes behind the object
 * header. The event's pointers to state and clip information are followed during the call, so
 * those records must live until the dispatch returns.
 */
#include "Runtime/animation/AnimationEvents.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/animation/AnimationPlayables.h"
#include "Runtime/animation/legacy/AnimationState.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/GameObject.h"

#include <cstddef>
#include <cstring>

namespace
{
// The managed AnimationEvent's fields after its object header.
struct ManagedEventBlock
{
    float time;
    // The pointer's alignment leaves four bytes of padding after the time, so this field sits at
    // offset 8. Order and width of the fields must match the managed class, as the block is copied
    // into the object byte for byte.
    ScriptingStringPtr functionName;
    ScriptingStringPtr stringParameter;
    ScriptingObjectPtr objectParameter;
    float floatParameter;
    int32_t intParameter;
    int32_t messageOptions;
    int32_t source;
    ScriptingObjectPtr state;
    unsigned char stateInfo[36];
    unsigned char clipInfo[8];
};
static_assert(offsetof(ManagedEventBlock, state) == 48);
static_assert(offsetof(ManagedEventBlock, clipInfo) == 92);
// Not sizeof: the fields end at 92 + 8 = 100, while eight-byte alignment rounds the struct up to
// 104, and copying the four extra bytes would write past the last managed field.
constexpr size_t kManagedEventBlockSize = 100;
constexpr size_t kManagedObjectHeader = 16;

enum EventSource : int32_t
{
    kSourceNone = 0,
    kSourceLegacy = 1,
    kSourceAnimator = 2,
};

// The managed AnimatorStateInfo: the record's fields with the loop flag as
// 32 bits, so the record's padding never reaches the script.
void WriteManagedStateInfo(const AnimatorStateInfoRecord& record, unsigned char* out)
{
    struct ManagedStateInfo
    {
        uint32_t name, path, fullPath;
        float normalizedTime, length, speed, speedMultiplier;
        uint32_t tag;
        int32_t loop;
    } managed = {record.m_NameHash,        record.m_PathHash, record.m_FullPathHash,
                 record.m_NormalizedTime,  record.m_Length,   record.m_Speed,
                 record.m_SpeedMultiplier, record.m_TagHash,  record.m_Loop ? 1 : 0};
    static_assert(sizeof(ManagedStateInfo) == 36);
    std::memcpy(out, &managed, sizeof(managed));
}

// Repeated events from one state share a script object, since the lookup goes through the state's
// own scripting handle. Without a sender or without the managed class the field stays null.
ScriptingObjectPtr StateWrapper(AnimationState* state, const CommonScriptingClasses& common)
{
    if (state == nullptr || common.animationState == nullptr)
        return nullptr;
    return GetOrCreateTrackedScriptingObject(state->GetScriptingHandle(), state, common.animationState);
}

ScriptingObjectPtr NewManagedEvent(const AnimationEvent& event, ScriptingClassPtr klass,
                                   ScriptingObjectPtr objectParameter, const CommonScriptingClasses& common)
{
    ScriptingObjectPtr managed = NewScriptingObject(klass);
    if (managed == nullptr)
        return nullptr;
    ManagedEventBlock block;
    // Cleared first because state and clip information are filled in just when the event has them;
    // otherwise the script reads zeros instead of stack contents.
    std::memset(&block, 0, sizeof(block));
    block.time = event.time;
    block.functionName = NewScriptingString(event.functionName.c_str());
    block.stringParameter = NewScriptingString(event.data.c_str());
    block.objectParameter = objectParameter;
    block.floatParameter = event.floatParameter;
    block.intParameter = event.intParameter;
    block.messageOptions = event.messageOptions;
    // The legacy sender is tested first, so an event with both a sender and clip information is
    // marked legacy.
    block.source = event.stateSender != nullptr ? kSourceLegacy
                   : event.animatorClipInfo != nullptr ? kSourceAnimator
                                                       : kSourceNone;
    block.state = StateWrapper(event.stateSender, common);
    if (event.animatorStateInfo != nullptr)
        WriteManagedStateInfo(*static_cast<const AnimatorStateInfoRecord*>(event.animatorStateInfo), block.stateInfo);
    if (event.animatorClipInfo != nullptr)
    {
        std::memcpy(block.clipInfo, event.animatorClipInfo, sizeof(block.clipInfo));
        InstanceID clipID = 0;
        std::memcpy(&clipID, block.clipInfo, sizeof(clipID));
        // The first four bytes are the clip's instance ID. If that clip is gone by now the ID
        // becomes 0, while the four bytes after it are kept.
        if (clipID != 0 && Object::IDToPointer(clipID) == nullptr)
        {
            clipID = 0;
            std::memcpy(block.clipInfo, &clipID, sizeof(clipID));
        }
    }
    std::memcpy(reinterpret_cast<char*>(managed) + kManagedObjectHeader, &block, kManagedEventBlockSize);
    return managed;
}

// Fills the call's one argument; false when the parameter takes none of the
// kinds an event carries.
bool AddEventArgument(ScriptingInvocation& call, ScriptingMethodPtr method, const AnimationEvent& event,
                      const CommonScriptingClasses& common)
{
    ScriptingTypePtr type = ScriptingMethodGetParamType(method, 0);
    ScriptingClassPtr parameter = ScriptingTypeGetClassOrElementClass(type);
    switch (ScriptingTypeGetElementType(type))
    {
    // The parameter's type alone picks the payload: an event with float 0.5 and int 3 gives 0.5 to
    // a float handler and 3 to an int handler, without conversion.
    case kScriptingElementTypeR4:
        call.arguments.AddFloat(event.floatParameter);
        return true;
    case kScriptingElementTypeI4:
        call.arguments.AddInt(event.intParameter);
        return true;
    case kScriptingElementTypeString:
        call.arguments.AddString(event.data.c_str());
        return true;
    default:
        break;
    }
    if (parameter == nullptr)
        return false;
    ScriptingObjectPtr object = nullptr;
    if (event.objectReferenceParameter.GetInstanceID() != 0)
        object = InstanceIDToScriptingObject(event.objectReferenceParameter.GetInstanceID());
    // Must come before the general object case, where the event's object reference would be
    // matched against the AnimationEvent class instead.
    if (common.animationEvent != nullptr && parameter == common.animationEvent)
    {
        ScriptingObjectPtr managed = NewManagedEvent(event, parameter, object, common);
        if (managed == nullptr)
            return false;
        call.arguments.AddObject(managed);
        return true;
    }
    // Only a reference parameter can take an object (or null): a value-type
    // parameter, an enum included, would be read through the null.
    if (!ScriptingClassIsValueType(parameter))
    {
        if (object == nullptr)
        {
            call.arguments.AddObject(nullptr);
            return true;
        }
        ScriptingClassPtr objectClass = GetScriptingObjectClass(object);
        // An object of an unrelated class is not passed on: the code falls through to the enum
        // test and then to false, which CallHandler reports as an unusable signature.
        if (objectClass == parameter || ScriptingClassIsSubclassOf(objectClass, parameter))
        {
            call.arguments.AddObject(object);
            return true;
        }
    }
    if (ScriptingClassIsEnum(parameter))
    {
        call.arguments.AddEnum(event.intParameter);
        return true;
    }
    return false;
}

void CallHandler(MonoBehaviour& behaviour, ScriptingMethodPtr method, const AnimationEvent& event,
                 const CommonScriptingClasses& common)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingInvocation call(method);
    call.target = instance;
    call.contextInstanceID = behaviour.GetInstanceID();
    // The exception comes back through Invoke and is logged below with the behaviour as its
    // context, so the call itself must not log it too.
    call.logException = false;
    const int parameters = ScriptingMethodGetParamCount(method);
    // The count is tested first, so AddEventArgument looks at parameter 0 just when there is
    // exactly one. A method without parameters is called with no argument.
    VELTO_FAIL_IF_MODE(parameters > 1 || (parameters == 1 && !AddEventArgument(call, method, event, common)),
                       FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 "
                                    "or 1 parameters and the parameter can only be: string, float, int, enum, "
                                    "Object and AnimationEvent.",
                                    event.functionName.c_str(), behaviour.GetScriptClassName().c_str()),
                       kLogModeError, behaviour.GetInstanceID());
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    // A returned object is offered as a coroutine just when the instance is still alive, since the
    // handler may have destroyed its own behaviour.
    if (exception != nullptr)
        LogScriptingException(exception, behaviour.GetInstanceID(), "");
    else if (result != nullptr && MonoBehaviour::Alive(instance))
        behaviour.StartCoroutineFromResult(method, result);
}
} // namespace

bool DispatchAnimationEventToScripts(AnimationEvent& clipEvent, Object* target, const void* stateInfo,
                                     const void* clipInfo)
{
    Velto::Component* component = dynamic_instanceid_cast<Velto::Component>(target);
    Velto::GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (go == nullptr || !go->IsActive())
        return false;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Still true: the result tells whether the target was active, not whether a handler was found
    // or ran.
    if (common == nullptr)
        return true;
    // A handler may change the clip's event list: the call works on a copy.
    AnimationEvent event = clipEvent;
    if (stateInfo != nullptr)
        event.animatorStateInfo = stateInfo;
    if (clipInfo != nullptr)
        event.animatorClipInfo = clipInfo;
    const InstanceID goID = go->GetInstanceID();
    const int forbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(1);
    // Handlers may add components: the count is read anew, and the game
    // object is looked up again after each call.
    for (int i = 0;; ++i)
    {
        Velto::GameObject* current = dynamic_instanceid_cast<Velto::GameObject>(Object::IDToPointer(goID));
        if (current == nullptr || i >= current->GetComponentCount())
            break;
        if (current->GetComponentClassIDAtIndex(i) != kClassMonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(current->GetComponentAtIndex(i));
        if (behaviour.GetInstance() == nullptr)
            continue;
        ScriptingMethodPtr method = behaviour.FindMessageMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;
        CallHandler(behaviour, method, event, *common);
    }
    // Put back rather than set to 0, so that a dispatch nested in an outer forbidden section
    // leaves that section forbidden.
    SetImmediateDestroyForbidden(forbidden);
    return true;
}

void FireAnimationEventToScripts(AnimationEvent& event, Object* target, const void* stateInfo, const void* clipInfo)
{
    DispatchAnimationEventToScripts(event, target, stateInfo, clipInfo);
}
