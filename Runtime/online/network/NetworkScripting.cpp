/*
 * Turns bits from the network into managed calls and back. InvokeMethodFromStream walks a method's
 * parameter types, has AddParameter decode one value for each from the stream, and calls the
 * method only after the whole list has been decoded. CallOnNetworkInstantiate uses the same path
 * with an empty stream for the scripts of a hierarchy. SerializeScriptState works the other way
 * round: it decodes nothing itself but lends the packer to the script, which reads or writes its
 * own state through it. Decoded structs live in a scratch arena on the stack that has to outlast
 * the call.
 */
#include "Runtime/online/network/NetworkScripting.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/online/network/NetworkManager.h"

#include <cstring>
#include <string>

using namespace raknet;

namespace
{
// A decoded text longer than this is a mismatch.
constexpr size_t kMaxRPCText = 4096;

// The managed message info: timestamp in seconds, sender, view ID.
struct ManagedMessageInfo
{
    // The field order and sizes are those the managed side reads: 8 bytes, 4 bytes and the 12-byte
    // view ID, 24 in all without padding. A changed field here needs the same change there.
    double timestamp;
    int32_t sender;
    NetworkViewID viewID;
};
static_assert(sizeof(ManagedMessageInfo) == 24, "the managed NetworkMessageInfo layout");

// The decoded values of one call, each aligned to 4 bytes; ten arguments of
// at most 24 bytes fit one page.
class ScratchArena
{
public:
    // Rounds the start up to a multiple of 4, so after 5 used bytes the next value begins at 8.
    // Gives null once the page is full. Earlier pointers stay valid because the page never moves
    // or grows.
    void* Take(size_t size)
    {
        size_t at = (m_Used + 3) & ~size_t(3);
        if (at + size > sizeof(m_Page))
            return nullptr;
        m_Used = at + size;
        return m_Page + at;
    }

private:
    alignas(8) uint8_t m_Page[1024];
    size_t m_Used = 0;
};

enum class ValueKind
{
    kUnsupported,
    kBool,
    kByte,
    kInt,
    kFloat,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kInfo,
};

// Maps a managed class to the way its values are decoded. Classes are compared by pointer, and a
// class that is missing from the common set is passed over. System.Boolean is not in the table, so
// it is recognised by name and namespace. Another class, an enum for example, is unsupported and
// makes the call a mismatch.
ValueKind KindOfClass(const CommonScriptingClasses& common, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return ValueKind::kUnsupported;
    const struct
    {
        ScriptingClassPtr klass;
        ValueKind kind;
    } table[] = {{common.systemInt32, ValueKind::kInt},       {common.systemSingle, ValueKind::kFloat},
                 {common.systemByte, ValueKind::kByte},       {common.networkPlayer, ValueKind::kPlayer},
                 {common.networkViewID, ValueKind::kViewID},  {common.vector3, ValueKind::kVector3},
                 {common.quaternion, ValueKind::kQuaternion}, {common.networkMessageInfo, ValueKind::kInfo}};
    for (const auto& row : table)
        if (row.klass != nullptr && row.klass == klass)
            return row.kind;
    if (std::strcmp(ScriptingClassGetName(klass), "Boolean") == 0 &&
        std::strcmp(ScriptingClassGetNamespace(klass), "System") == 0)
        return ValueKind::kBool;
    return ValueKind::kUnsupported;
}

// Bytes per array element as they stand in memory; 0: not an array element.
int ElementSize(ValueKind kind)
{
    // The sizes must equal those of the managed elements, since AddArray copies the bytes straight
    // into the array. Message infos and unsupported kinds fall to 0, which AddArray refuses.
    switch (kind)
    {
        case ValueKind::kBool:
        case ValueKind::kByte:
            return 1;
        case ValueKind::kInt:
        case ValueKind::kFloat:
        case ValueKind::kPlayer:
            return 4;
        case ValueKind::kViewID:
        case ValueKind::kVector3:
            return 12;
        case ValueKind::kQuaternion:
            return 16;
        default:
            return 0;
    }
}

// What the decoders of one call share. It holds references only, so the objects behind them must
// outlive it; InvokeMethodFromStream keeps them on its stack.
struct CallContext
{
    const CommonScriptingClasses& common;
    BitstreamPacker& packer;
    ScratchArena& arena;
    ScriptingArguments& arguments;
    const ManagedMessageInfo& info;
};

// A value type read into the arena and added by reference.
bool AddValueType(CallContext& c, ValueKind kind)
{
    // The message info takes nothing from the stream; it is copied from the values the caller
    // supplied. A method can therefore have this parameter anywhere in its list without shifting
    // the others.
    if (kind == ValueKind::kInfo)
    {
        void* slot = c.arena.Take(sizeof(ManagedMessageInfo));
        if (slot == nullptr)
            return false;
        // Copied as bytes because the arena promises only 4-byte alignment, while the struct
        // begins with a double.
        std::memcpy(slot, &c.info, sizeof(ManagedMessageInfo));
        c.arguments.AddStruct(slot);
        return true;
    }
    // 16 bytes fit the largest kind below, the quaternion; the smaller ones use the front of the
    // slot.
    void* slot = c.arena.Take(16);
    if (slot == nullptr)
        return false;
    switch (kind)
    {
        case ValueKind::kPlayer:
            c.packer.Serialize(*static_cast<int32_t*>(slot));
            break;
        case ValueKind::kViewID:
            c.packer.Serialize(*new (slot) NetworkViewID());
            break;
        case ValueKind::kVector3:
            c.packer.Serialize(*new (slot) Vector3f());
            break;
        case ValueKind::kQuaternion:
            c.packer.Serialize(*new (slot) Quaternionf());
            break;
        // Kinds such as kInt or kByte are known to KindOfClass for the sake of arrays, but are not
        // decoded as a single struct.
        default:
            return false;
    }
    c.arguments.AddStruct(slot);
    return true;
}

// A 32-bit count, then the elements' bytes copied into a new array.
bool AddArray(CallContext& c, ScriptingClassPtr elementClass, ValueKind kind, BitStream& stream)
{
    int size = ElementSize(kind);
    int32_t count = 0;
    c.packer.Serialize(count);
    // The count comes from the peer, so it is held against the bits really left before memory is
    // allocated: 1000 vectors need 1000 * 12 * 8 = 96000 bits. The product is taken in 64 bits, so
    // a huge count cannot wrap around and pass.
    if (size == 0 || !c.packer.IsOk() || count < 0 ||
        static_cast<uint64_t>(count) * static_cast<uint64_t>(size) * 8 > stream.GetBitsLeft())
        return false;
    ScriptingArrayPtr array = NewScriptingArray(elementClass, size, count);
    if (array == nullptr)
        return false;
    // An empty array is still passed to the method, but it has no element 0 whose address could be
    // taken.
    if (count > 0)
        c.packer.Serialize(static_cast<uint8_t*>(GetScriptingArrayElementAddress(array, 0, size)),
                           static_cast<uint32_t>(count * size));
    c.arguments.AddArray(array);
    return true;
}

// Decodes one parameter by its type code. The scalar and struct cases return true even when the
// stream ran out, so the caller has to ask packer.IsOk() after each parameter. Text is read from
// the stream directly; packer and stream share one read position, which keeps the parameters in
// order.
bool AddParameter(CallContext& c, ScriptingTypePtr type, BitStream& stream)
{
    int code = ScriptingTypeGetElementType(type);
    ScriptingClassPtr klass = ScriptingTypeGetClassOrElementClass(type);
    switch (code)
    {
        case kScriptingElementTypeBoolean:
        {
            bool value = false;
            c.packer.Serialize(value);
            c.arguments.AddBool(value);
            return true;
        }
        case kScriptingElementTypeI4:
        {
            int32_t value = 0;
            c.packer.Serialize(value);
            c.arguments.AddInt(value);
            return true;
        }
        case kScriptingElementTypeR4:
        {
            float value = 0.0f;
            c.packer.Serialize(value);
            c.arguments.AddFloat(value);
            return true;
        }
        case kScriptingElementTypeString:
        {
            std::string text;
            if (!stream.ReadText(text, kMaxRPCText))
                return false;
            c.arguments.AddObject(NewScriptingStringWithLength(text.data(), text.size()));
            return true;
        }
        case kScriptingElementTypeValueType:
            return AddValueType(c, KindOfClass(c.common, klass));
        case 0x1D: // a one-dimensional array
            // For an array type klass is the class of the elements, so the same lookup serves both
            // cases.
            return AddArray(c, klass, KindOfClass(c.common, klass), stream);
        default:
            return false;
    }
}
} // namespace

bool InvokeMethodFromStream(NetworkManager& manager, MonoBehaviour& behaviour, ScriptingMethodPtr method,
                            BitStream& stream, const SystemAddress& sender, const NetworkViewID& viewID,
                            uint64_t timestampMS, Object* context)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingObjectPtr instance = GetOrCreateScriptingObject(&behaviour);
    if (common == nullptr || method == nullptr || instance == nullptr)
        return false;
    // Milliseconds become seconds here: 1500 gives 1.5.
    ManagedMessageInfo info{static_cast<double>(timestampMS) / 1000.0, manager.GetPlayerIDForAddress(sender), viewID};
    // Declared before the invocation and kept until the end of the function, as the struct
    // arguments point into it.
    ScratchArena arena;
    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    // The exception is taken from Invoke() and logged below with the behaviour's ID, so the
    // invocation must not log it a second time.
    invocation.logException = false;
    BitstreamPacker packer(stream, nullptr, nullptr, 0, true);
    CallContext c{*common, packer, arena, invocation.arguments, info};
    int count = ScriptingMethodGetParamCount(method);
    // A method with too many parameters is refused before the first read, and the loop stops at
    // the first parameter that fails. In both cases the script is not called.
    bool ok = count <= ScriptingArguments::kMaxArguments;
    for (int i = 0; ok && i < count; ++i)
        ok = AddParameter(c, ScriptingMethodGetParamType(method, i), stream) && packer.IsOk();
    if (!ok)
    {
        ScriptingClassPtr klass = ScriptingMethodGetClass(method);
        manager.Log(kNetLogError, context != nullptr ? context->GetInstanceID() : 0,
                    "Failed to invoke arriving RPC method because the parameters didn't match the function "
                    "declaration. '%s' of '%s'.",
                    ScriptingMethodGetName(method), klass != nullptr ? ScriptingClassGetName(klass) : "");
        return false;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviour.GetInstanceID(), "");
        return false;
    }
    // A method without a result gives null here and starts nothing.
    if (result != nullptr)
        behaviour.StartCoroutineFromResult(method, result);
    return true;
}

namespace
{
void InstantiateCallsOf(NetworkManager& manager, Velto::GameObject& go, const SystemAddress& sender,
                        uint64_t timestampMS)
{
    // The count is asked for again on each round, because the scripts called here may add or
    // remove components.
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = CastToMonoBehaviour(&go.GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        if (behaviour->GetScriptClass() == nullptr)
        {
            manager.Log(kNetLogErrorUnlessQuiet, go.GetInstanceID(),
                        "Network instantiated object, %s, has a missing script component attached", go.GetName());
            continue;
        }
        if (ScriptingMethodPtr method = behaviour->GetMethod(kSlotOnNetworkInstantiate))
        {
            // With nothing to read, the method may have no parameters or take only the message
            // info; a parameter that needs data is logged as a mismatch. The result is ignored, so
            // one failing script does not keep the others from being called.
            BitStream empty;
            InvokeMethodFromStream(manager, *behaviour, method, empty, sender, NetworkViewID(), timestampMS, behaviour);
        }
    }
    Transform* transform = go.QueryComponent<Transform>();
    for (size_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
        InstantiateCallsOf(manager, transform->GetChild(i).GetGameObject(), sender, timestampMS);
}
} // namespace

void CallOnNetworkInstantiate(NetworkManager& manager, Velto::GameObject& root, const SystemAddress& sender,
                              uint64_t timestampMS)
{
    InstantiateCallsOf(manager, root, sender, timestampMS);
}

bool SerializeScriptState(MonoBehaviour& behaviour, BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    Velto::GameObject* go = behaviour.GetGameObjectPtr();
    ScriptingObjectPtr instance = GetOrCreateScriptingObject(&behaviour);
    ScriptingMethodPtr method = behaviour.GetMethod(kSlotOnSerializeNetworkView);
    ScriptingClassPtr streamClass = common != nullptr ? common->bitStream : nullptr;
    if (go == nullptr || !go->IsActive() || behaviour.GetScriptClass() == nullptr || instance == nullptr ||
        method == nullptr || streamClass == nullptr)
        return false;
    // A new managed stream is made for each call, so a script that kept an earlier one holds an
    // object whose packer is already cleared.
    ScriptingObjectPtr stream = NewScriptingObject(streamClass);
    if (stream == nullptr)
        return false;
    // Bound for this call only: the script may keep the object.
    BitstreamPacker** bound = reinterpret_cast<BitstreamPacker**>(reinterpret_cast<char*>(stream) + 16);
    *bound = &packer;
    // Passed by address, so it has to live until Invoke() returns.
    ManagedMessageInfo managedInfo{info.timestamp, info.sender, info.viewID};
    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.arguments.AddObject(stream);
    invocation.arguments.AddStruct(&managedInfo);
    invocation.AdjustArgumentCount(); // a script may take the stream alone
    invocation.Invoke();
    *bound = nullptr;
    return true;
}
