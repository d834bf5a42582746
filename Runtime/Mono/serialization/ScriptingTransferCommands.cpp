// Building the command lists of script classes, the per-class cache and the
// execution loop, with the commands of every transfer kind. The transfer
// templates are instantiated here only.
#include "Runtime/Mono/serialization/ScriptingTransferCommands.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "Runtime/Mono/serialization/ScriptingTransferCommandCache.h"
#include "core/base/CurrentThread.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

// Moves the serialized fields of one managed object through a transfer by running a flat list of
// commands, each a function pointer plus the field data it needs. BuildCommands walks a class and
// its bases into such a list, and the table of the transfer kind supplies the functions.
// RunCommands then executes the list against a target, and the nested class and class array
// commands run the range stored right behind them on targets of their own. Lists for cached kinds
// are shared between threads through an atomic pointer in the MonoScriptCache. A build changes
// nothing but its own list, whereas a transfer may also fill null slots of the instance.
static_assert(sizeof(Vector3f) == 12 && sizeof(Vector2f) == 8 && sizeof(Vector4f) == 16, "managed vector layout");
// Fields and arrays of these types are moved with plain memcpy between managed memory and the
// native type, so a native type that grew by a single member would shift all elements after the
// first one. The sizes here must also agree with those in ElementSizeOfKind.
static_assert(sizeof(Quaternionf) == 16 && sizeof(Rectf) == 16 && sizeof(AABB) == 24, "managed value layout");
static_assert(sizeof(Matrix4x4f) == 64 && sizeof(ColorRGBA) == 16 && sizeof(Color32) == 4, "managed value layout");
static_assert(sizeof(BitField) == 4, "managed layer mask layout");

namespace
{
// Base flags of each serialized field; ExtraMetaFlags adds bits to them for some kinds.
const uint32_t kScriptFieldMetaFlag = 0x800;
// Depth 0 is the script itself and each nested class or array element class adds one. From depth 8
// on, class-typed, array and list fields are dropped, which ends recursive types such as a Node
// holding a list of Node.
const int kMaxSerializationDepth = 8;
// Upper bound for the kinds BuildScriptingTransferCommandCache stores; it fills one slot per entry
// of its kinds array, so that array must not grow past this number.
const int kCacheSlots = 7;
// Elements that read nothing can not be bounded by the bytes left.
const int32_t kMaxEmptyElements = 1 << 16;

// Element type codes as the scripting runtime reports them for a type. They are compared with
// values that come from the runtime, so they can not be renumbered.
enum : int
{
    kCodeBoolean = 0x02,
    kCodeChar = 0x03,
    kCodeI1 = 0x04,
    kCodeU1 = 0x05,
    kCodeI2 = 0x06,
    kCodeU2 = 0x07,
    kCodeI4 = 0x08,
    kCodeU4 = 0x09,
    kCodeI8 = 0x0A,
    kCodeU8 = 0x0B,
    kCodeR4 = 0x0C,
    kCodeR8 = 0x0D,
    kCodeString = 0x0E,
    kCodeValueType = 0x11,
    kCodeClass = 0x12,
    kCodeSzArray = 0x1D,
};

// May return null; entry points test for that before any building starts, and the code below them
// dereferences the result freely.
const CommonScriptingClasses* Common()
{
    return GetCommonScriptingClassesPtr();
}

// Filter for lists built with pptrOnly: a field of another kind gets no command there. A kind that
// passes still needs an entry in the kind's table to be added.
bool IsPPtrRelevant(ScriptingElementKind kind)
{
    return kind == kScriptingElementObjectReference || kind == kScriptingElementGUIStyle;
}

int ElementTypeOfClass(ScriptingClassPtr klass)
{
    return ScriptingTypeGetElementType(ScriptingClassGetType(klass));
}

// ---------------------------------------------------------------- targets
inline char* FieldAddress(const ScriptingTransferTarget& target, int32_t offset)
{
    // A target without data stands for an instance that does not exist, for example while a type
    // tree describes an array element. Commands get null here and must then neither read nor write
    // the field.
    if (target.data == nullptr)
        return nullptr;
    // Field offsets count from the start of a managed object, whose header takes 16 bytes. Value
    // type data inside a parent or an array has no header, so the 16 are taken off: a field at
    // offset 20 lies 20 bytes into an object but 4 bytes into raw struct data.
    return static_cast<char*>(target.data) + offset - (target.isObject ? 0 : 16);
}

// Allocation and construction are separate steps. Without the constructor run, field initializers
// of the script class would be missing from objects made for null slots.
ScriptingObjectPtr NewDefaultObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = NewScriptingObject(klass);
    if (object)
        ScriptingObjectRunDefaultConstructor(object);
    return object;
}

// The object a class-typed slot references; a null slot gets a new object
// (default constructor run), stored when asked.
ScriptingObjectPtr GetOrCreateSlotObject(ScriptingObjectPtr* slot, ScriptingClassPtr klass, bool store)
{
    // Null is returned both for a missing slot and when no object could be made, so callers check
    // the result before they use it.
    if (slot == nullptr)
        return nullptr;
    if (*slot == nullptr)
    {
        // With store false the caller alone holds the new object and the field stays null until
        // the caller writes it, as ScriptingArrayAccessor does in SetArray.
        ScriptingObjectPtr object = NewDefaultObject(klass);
        if (store)
            *slot = object;
        return object;
    }
    return *slot;
}

// Finds where the fields of a nested class or struct live. A struct sits inside its parent, so its
// own address becomes the data; a class sits behind a reference, and a null reference is filled
// with a new object, even when the transfer is a write or builds a type tree.
ScriptingTransferTarget GetNestedScriptingTransferTarget(const ScriptingTransferCommand& command,
                                                         const ScriptingTransferTarget& parent)
{
    ScriptingTransferTarget nested;
    nested.klass = command.elementClass;
    char* address = FieldAddress(parent, command.offset);
    if (address == nullptr)
    {
        // Without a parent there is no data, but isObject and klass are still set, so that nested
        // ranges keep a consistent target while a type is only described.
        nested.isObject = command.elementType != kCodeValueType;
        return nested;
    }
    if (command.elementType == kCodeValueType)
    {
        nested.isObject = false;
        nested.data = address;
        return nested;
    }
    nested.isObject = true;
    nested.data = GetOrCreateSlotObject(reinterpret_cast<ScriptingObjectPtr*>(address), command.fieldClass, true);
    return nested;
}

// The native record a managed AnimationCurve, Gradient, RectOffset or GUIStyle points to.
template <class N> N* NativeOfManaged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    // The native pointer is the first field behind the 16-byte object header. It can be null even
    // when the managed object exists, so callers test the result.
    N* native;
    std::memcpy(&native, reinterpret_cast<char*>(object) + 16, sizeof(native));
    return native;
}

// The value written when a managed object or its native record is missing, and the starting value
// of a read. Curves get their two infinity modes set explicitly instead of keeping what value
// initialization gives.
template <class N> N DefaultNative()
{
    N value{};
    if constexpr (std::is_same_v<N, AnimationCurve>)
    {
        value.SetPreInfinity(2);
        value.SetPostInfinity(2);
    }
    return value;
}

// Strings end at their first NUL on the way out, and NewStringUpToNul applies the same rule on the
// way in: "ab", NUL, "cd" becomes "ab" in both directions.
std::string CutAtNul(const EngineString& text)
{
    return std::string(text.c_str(), std::strlen(text.c_str()));
}

ScriptingStringPtr NewStringUpToNul(const std::string& text)
{
    // The length comes from strlen and not from text.size(), so characters behind an embedded NUL
    // are left out of the managed string.
    return NewScriptingStringWithLength(text.data(), std::strlen(text.c_str()));
}

// ---------------------------------------------------------------- kinds
template <class TF>
constexpr bool kIsStreamedRead = std::is_same_v<TF, BinaryReadTransfer> || std::is_same_v<TF, SwappedReadTransfer>;
// These flags pick the branch of each command at compile time, so a branch may call functions that
// exist on one transfer class only. A new transfer kind must be placed in one of them, or it falls
// into the last else of commands such as ReferenceFieldCommand.
template <class TF> constexpr bool kIsTypeChecked = std::is_same_v<TF, TypeCheckedReadTransfer>;
template <class TF> constexpr bool kIsTypeTree = std::is_same_v<TF, TypeTreeBuildTransfer>;
template <class TF> constexpr bool kIsVisit = std::is_same_v<TF, PPtrVisitTransfer>;
template <class TF> constexpr bool kIsWrite = std::is_same_v<TF, BinaryWriteTransfer>;
// True for the kinds that put values into the instance. The PPtr visit is not among them, although
// it can store references back.
template <class TF> constexpr bool kIsRead = kIsStreamedRead<TF> || kIsTypeChecked<TF>;

// A streamed read that ran past its data lands nothing more.
template <class TF> bool StreamExhausted(TF& transfer)
{
    // Compiles to a constant false for kinds other than the two streamed reads, so shared code can
    // call it without a kind check of its own.
    if constexpr (kIsStreamedRead<TF>)
        return transfer.GetReader().IsOutOfBounds();
    else
    {
        (void)transfer;
        return false;
    }
}

// Executes the commands from first up to end on one target. It also runs nested ranges:
// RunRangeAfter calls it again with a cursor of its own, so the position of the outer loop is
// untouched.
template <class TF>
void RunCommands(const ScriptingTransferCommand* first, const ScriptingTransferCommand* end,
                 const ScriptingTransferTarget& target, TF& transfer)
{
    ScriptingTransferCursor cursor{first, first, end, static_cast<int32_t>(end - first),
                                   static_cast<int32_t>(end - first)};
    ScriptingTransferState state{target, &cursor, &transfer, nullptr};
    while (cursor.next != cursor.end)
    {
        // Tested before each command, so once the data has run out the remaining fields keep their
        // values and the OnAfterDeserialize command at the end of the list is not reached either.
        if (StreamExhausted(transfer))
            return;
        const ScriptingTransferCommand* current = cursor.next;
        // The cursor moves on before the command executes, because a command with a range behind
        // it may push cursor.next further with SkipRange. Advancing afterwards would undo that
        // skip.
        cursor.next = current + 1;
        cursor.remaining = static_cast<int32_t>(cursor.end - cursor.next);
        current->execute(*current, state);
    }
}

// The range that follows a command; the running loop steps over it.
template <class TF>
void RunRangeAfter(const ScriptingTransferCommand& command, ScriptingTransferState& state,
                   const ScriptingTransferTarget& target)
{
    // The range is found by pointer arithmetic, so the command must be the element inside the list
    // and not a copy of it. Executing a copied command would run whatever memory follows the copy.
    const ScriptingTransferCommand* first = &command + 1;
    RunCommands(first, first + command.subCommandCount, target, *static_cast<TF*>(state.transfer));
}

// Moves the running loop past the range of this command. Take x, b, y, s, where b is a nested
// class with a count of 2: after b the cursor points at y and is set behind s, so y and s are not
// run a second time on the outer target.
template <class TF> void SkipRange(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    // Skips only when the loop stands directly behind this command, so a second call for the same
    // command leaves the cursor where it is.
    if (state.cursor->next == &command + 1)
        state.cursor->next = &command + 1 + command.subCommandCount;
}

// Describes a reference as a file ID and a path ID under a type name with the class in it: a field
// of class Foo gets the type "PPtr<$Foo>". The streamed code reads and writes the same pair
// without naming it.
void BuildReferenceNode(TypeTreeBuildTransfer& transfer, const char* name, ScriptingClassPtr klass, uint32_t meta)
{
    std::string type = std::string("PPtr<$") + ScriptingClassGetName(klass) + ">";
    transfer.BeginNode(name, type.c_str(), nullptr, meta);
    int32_t fileID = 0;
    int64_t pathID = 0;
    transfer.Transfer(fileID, "m_FileID", kHideInEditorMask);
    transfer.Transfer(pathID, "m_PathID", kHideInEditorMask);
    transfer.EndNode();
}

// A type-checked read of an array field: false when the field is not stored.
// Stored in another form (no "Array"), it reads as empty.
template <class TF> bool ArrayFieldStored(TF& transfer, const char* name)
{
    if constexpr (kIsTypeChecked<TF>)
    {
        // Only a probe: the field is opened and closed again at once, and the caller's Transfer
        // opens it for real. A result of 0 means not stored, and the caller then leaves the
        // managed array alone.
        if (transfer.BeginField(name, "vector", nullptr, true) == 0)
            return false;
        transfer.EndField();
    }
    (void)transfer;
    (void)name;
    // The other kinds have no field lookup, so for them an array counts as stored and the transfer
    // itself decides.
    return true;
}

// ---------------------------------------------------------------- single fields
// A stored bool may hold any byte; the managed field holds 0 or 1 only, as
// the scripts' code reads it as a bool.
template <class T> void NormalizeBool(T& value)
{
    // A byte of 2 becomes 1. Without this, managed code that compares two true values bit by bit
    // could find them different.
    value = value != 0 ? 1 : 0;
}

// Numbers and engine value types: the managed storage has the native layout.
template <class TF, class T, bool kAlign, bool kBool = false>
void ValueFieldCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    char* address = FieldAddress(state.target, command.offset);
    // The temporary starts with the managed value, or zeros when there is no instance, so the same
    // Transfer call serves writes, reads and the type tree. The memcpy also avoids typed access
    // through a plain char pointer.
    T value{};
    if (address)
        std::memcpy(&value, address, sizeof(T));
    const bool stored = transfer.Transfer(value, command.name, command.metaFlags);
    // Kinds smaller than four bytes are registered with kAlign. The alignment belongs to the
    // stored layout, so read, write and type tree must all do it or later fields would be read
    // from the wrong place.
    if constexpr (kAlign)
        transfer.Align();
    // The managed field changes only when the value was stored, an instance exists and the stream
    // had not run out. A field missing from the data therefore keeps what the script's constructor
    // gave it.
    if constexpr (kIsRead<TF>)
        if (stored && address && !StreamExhausted(transfer))
        {
            if constexpr (kBool)
                NormalizeBool(value);
            std::memcpy(address, &value, sizeof(T));
        }
    (void)stored;
}

template <class TF> void StringFieldCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    auto* slot = reinterpret_cast<ScriptingStringPtr*>(FieldAddress(state.target, command.offset));
    std::string text;
    if constexpr (kIsTypeChecked<TF>)
    {
        // Stored as anything but a string, the field becomes empty.
        const int result = transfer.BeginField(command.name, "string", nullptr, false);
        // Three outcomes: 0 means the field is absent and keeps its value, -1 means another type
        // is stored and the field becomes an empty string, and anything else lets the text be
        // read.
        if (result == 0)
            return;
        transfer.EndField();
        const bool read = result != -1 && transfer.Transfer(text, command.name);
        if (slot)
            *slot = NewStringUpToNul(read ? text : std::string());
        return;
    }
    // Only a write looks at the managed string; the other kinds pass an empty text that is either
    // filled or merely described.
    if constexpr (kIsWrite<TF>)
        if (slot)
            text = CutAtNul(ScriptingStringToUTF8(*slot));
    const bool stored = transfer.Transfer(text, command.name, command.metaFlags);
    // A read puts a new string object into the slot and does not reuse the old one, so an empty
    // stored text gives an empty string and not null.
    if constexpr (kIsRead<TF>)
        if (stored && slot && !StreamExhausted(transfer))
            *slot = NewStringUpToNul(text);
    (void)stored;
}

// Transfers one reference to an engine object as an instance ID, in a form chosen by kind. When a
// read turns the ID back into a managed object, it passes elementClass, so an object of an
// unfitting class ends up as null.
template <class TF> void ReferenceFieldCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    auto* slot = reinterpret_cast<ScriptingObjectPtr*>(FieldAddress(state.target, command.offset));
    if constexpr (kIsTypeTree<TF>)
        BuildReferenceNode(transfer, command.name, command.elementClass, command.metaFlags);
    else if constexpr (kIsWrite<TF>)
        transfer.WriteReference(slot ? GetInstanceIDOfScriptingObject(*slot) : 0);
    else if constexpr (kIsStreamedRead<TF>)
    {
        // The reference is consumed from the stream even when there is no slot, so that the fields
        // behind it are read from the right position.
        const InstanceID id = transfer.ReadReference();
        if (slot && !StreamExhausted(transfer))
            *slot = ScriptingObjectFromInstanceID(id, transfer.GetFlags(), command.elementClass);
    }
    else if constexpr (kIsTypeChecked<TF>)
    {
        PPtr<Object> reference;
        if (transfer.Transfer(reference, command.name) && slot)
            *slot = ScriptingObjectFromInstanceID(reference.GetInstanceID(), transfer.GetFlags(), command.elementClass);
    }
    else
    {
        // What follows is the PPtr visit. It has nothing to report without an instance.
        if (slot == nullptr)
            return;
        // The visitor gets a local reference that it may change. The slot is then set from
        // whatever ID came back, which is how remapped references reach the script.
        PPtr<Object> reference = PPtr<Object>::FromInstanceID(GetInstanceIDOfScriptingObject(*slot));
        transfer.Transfer(reference, command.name, command.metaFlags);
        *slot = ScriptingObjectFromInstanceID(reference.GetInstanceID(), transfer.GetFlags(), command.elementClass);
    }
}

// AnimationCurve, Gradient, RectOffset, GUIStyle: a managed object over a native record.
template <class TF, class N>
void NativeValueFieldCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    auto* slot = reinterpret_cast<ScriptingObjectPtr*>(FieldAddress(state.target, command.offset));
    // The native record passes through a temporary, so a read that fails or runs out of data
    // leaves the script's own record untouched.
    N temporary = DefaultNative<N>();
    if constexpr (kIsWrite<TF>)
    {
        // A null slot is filled even during a write: the new object's record is what gets written
        // and the script holds that object afterwards. If no record is found, the default from
        // DefaultNative is written instead.
        if (N* native = NativeOfManaged<N>(GetOrCreateSlotObject(slot, command.fieldClass, true)))
            temporary = *native;
    }
    const bool stored = transfer.Transfer(temporary, command.name, command.metaFlags);
    if constexpr (kIsRead<TF>)
    {
        // The slot is created only once a value has arrived, so a field absent from the data stays
        // null.
        if (stored && slot && !StreamExhausted(transfer))
            if (N* native = NativeOfManaged<N>(GetOrCreateSlotObject(slot, command.fieldClass, true)))
                *native = temporary;
    }
    (void)stored;
}

// ---------------------------------------------------------------- array elements
template <class TF, class T, bool kAlign, bool kBool = false>
void ValueElementsCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    // Transfers an array of plain values as one block. ArrayCommand has put the managed array and
    // its count into state.arrayRef, and a replacement array is handed back through the same ref.
    TF& transfer = *static_cast<TF*>(state.transfer);
    ScriptingArrayRef& ref = *state.arrayRef;
    std::vector<T> values;
    // Elements are copied out in a single memcpy, which relies on the managed array having the
    // stride of sizeof(T). A null or empty array leaves values empty and is written with no
    // elements.
    if constexpr (kIsWrite<TF>)
        if (ref.array && ref.count > 0)
        {
            values.resize(static_cast<size_t>(ref.count));
            std::memcpy(values.data(), GetScriptingArrayElementAddress(ref.array, 0, sizeof(T)),
                        sizeof(T) * values.size());
        }
    // Small elements get their nodes built by hand, because the alignment has to be recorded at
    // exact places: one after the array for uint8_t elements, and one after the whole node for all
    // of these kinds.
    if constexpr (kIsTypeTree<TF> && sizeof(T) < 4)
    {
        // Byte arrays align inside their node as well; all small kinds after it.
        transfer.BeginNode(command.name, "vector", nullptr, command.metaFlags);
        transfer.BeginArray("Array", "Array", nullptr, 0);
        T element{};
        transfer.Transfer(element, "data");
        transfer.EndArray();
        if constexpr (std::is_same_v<T, uint8_t>)
            transfer.Align();
        transfer.EndNode();
        transfer.Align();
        return;
    }
    if (!ArrayFieldStored(transfer, command.name))
        return;
    // For a type-checked read the probe above has already found the field, so a Transfer that
    // returns false still counts as stored and yields an empty array.
    const bool stored = transfer.Transfer(values, command.name, command.metaFlags) || kIsTypeChecked<TF>;
    if constexpr (kAlign)
        transfer.Align();
    if constexpr (kIsRead<TF>)
    {
        if (!stored || StreamExhausted(transfer))
            return;
        const int32_t count = static_cast<int32_t>(values.size());
        // An array of the right length is reused in place, so other references to it see the new
        // values. For a list the length compared is its size: a list with 3 elements reading 3
        // keeps its items array, and reading 4 gets a new one.
        if (ref.array == nullptr || ref.count != count)
            ref.array = NewScriptingArray(command.elementClass, sizeof(T), count);
        if (ref.array == nullptr)
            return;
        // Set after the allocation succeeded, so that array and count of the ref agree when
        // ArrayCommand stores them.
        ref.count = count;
        if constexpr (kBool)
            for (T& v : values)
                NormalizeBool(v);
        // For a count of 0 there is no first element to take the address of, so the copy is
        // skipped while the empty array itself is kept.
        if (count > 0)
            std::memcpy(GetScriptingArrayElementAddress(ref.array, 0, sizeof(T)), values.data(),
                        sizeof(T) * values.size());
    }
    (void)stored;
}

// Makes the ref hold an array of the element class with count slots, reusing
// its array when the length matches.
bool PrepareManagedArray(const ScriptingTransferCommand& command, ScriptingArrayRef& ref, int32_t count)
{
    // The ref holds either the managed array itself or a list's items array, and the count decides
    // about reuse in both cases. An existing array of equal length keeps its old elements until
    // the caller overwrites them.
    if (ref.array == nullptr || ref.count != count)
        ref.array = NewScriptingArray(command.elementClass, command.elementSize, count);
    if (ref.array == nullptr)
        return false;
    // On failure the count is left as it was, so the caller returns and ArrayCommand stores no
    // mismatched pair.
    ref.count = count;
    return true;
}

// Copies strings through a native vector. Unlike plain values, the elements are references to
// managed strings, so they are read and set one at a time and not with memcpy.
template <class TF> void StringElementsCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    ScriptingArrayRef& ref = *state.arrayRef;
    std::vector<std::string> values;
    if constexpr (kIsWrite<TF>)
        for (int32_t i = 0; ref.array && i < ref.count; ++i)
            values.push_back(CutAtNul(ScriptingStringToUTF8(GetScriptingArrayElement(ref.array, i))));
    if (!ArrayFieldStored(transfer, command.name))
        return;
    const bool stored = transfer.Transfer(values, command.name, command.metaFlags) || kIsTypeChecked<TF>;
    if constexpr (kIsRead<TF>)
    {
        // PrepareManagedArray stands last in the condition on purpose: the managed array must not
        // be replaced before it is known that the field was stored and completely read.
        if (!stored || StreamExhausted(transfer) ||
            !PrepareManagedArray(command, ref, static_cast<int32_t>(values.size())))
            return;
        for (int32_t i = 0; i < ref.count; ++i)
            SetScriptingArrayElement(ref.array, i, NewStringUpToNul(values[static_cast<size_t>(i)]));
    }
    (void)stored;
}

// Transfers an array of engine object references as instance IDs. Writes and type trees return
// from their own branches; reads and the PPtr visit go on to the common end, which turns the IDs
// into managed objects again.
template <class TF>
void ReferenceElementsCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    ScriptingArrayRef& ref = *state.arrayRef;
    std::vector<InstanceID> ids;
    // The two kinds that start from the present elements collect their IDs first. Reads start with
    // no IDs and fill them from the data.
    if constexpr (kIsWrite<TF> || kIsVisit<TF>)
        for (int32_t i = 0; ref.array && i < ref.count; ++i)
            ids.push_back(GetInstanceIDOfScriptingObject(GetScriptingArrayElement(ref.array, i)));

    if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginNode(command.name, "vector", nullptr, command.metaFlags);
        transfer.BeginArray("Array", "Array", nullptr, 0);
        BuildReferenceNode(transfer, "data", command.elementClass, 0);
        transfer.EndArray();
        transfer.EndNode();
        return;
    }
    else if constexpr (kIsWrite<TF>)
    {
        // A null array is written as a count of 0, just like an empty one, so the difference
        // between the two is lost in the data.
        transfer.WriteBasic(static_cast<int32_t>(ids.size()));
        for (InstanceID id : ids)
            transfer.WriteReference(id);
        return;
    }
    else if constexpr (kIsStreamedRead<TF>)
    {
        // A stored reference takes 12 bytes, 4 for the file ID and 8 for the path ID, so 10
        // references need 120. Passing this minimum lets the count be held against the bytes left
        // before ids is resized.
        const int32_t count = transfer.ReadCount(12);
        ids.resize(static_cast<size_t>(count));
        for (InstanceID& id : ids)
            id = transfer.ReadReference();
        // Leaves before the managed array is touched: if the data ends among the references, the
        // script keeps its former array as a whole.
        if (StreamExhausted(transfer))
            return;
    }
    else if constexpr (kIsTypeChecked<TF>)
    {
        std::vector<PPtr<Object>> references;
        if (!ArrayFieldStored(transfer, command.name))
            return;
        transfer.Transfer(references, command.name);
        for (const PPtr<Object>& reference : references)
            ids.push_back(reference.GetInstanceID());
    }
    else
    {
        // The elements are visited as "data" without flags of their own, so the flags of the field
        // are pushed around all of them. The pop below has the same condition, which keeps the two
        // balanced.
        if (command.metaFlags)
            transfer.PushMetaFlags(command.metaFlags);
        for (InstanceID& id : ids)
        {
            PPtr<Object> reference = PPtr<Object>::FromInstanceID(id);
            transfer.Transfer(reference, "data");
            // The visitor may have changed the reference, so its ID is taken back for the loop at
            // the end.
            id = reference.GetInstanceID();
        }
        if (command.metaFlags)
            transfer.PopMetaFlags();
    }
    if (!PrepareManagedArray(command, ref, static_cast<int32_t>(ids.size())))
        return;
    // The IDs are resolved only after all of them were transferred. An ID that is 0, finds no
    // object or names one of the wrong class gives a null element and does not shorten the array.
    for (int32_t i = 0; i < ref.count; ++i)
        SetScriptingArrayElement(
            ref.array, i,
            ScriptingObjectFromInstanceID(ids[static_cast<size_t>(i)], transfer.GetFlags(), command.elementClass));
}

template <class TF, class N>
void NativeValueElementsCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    ScriptingArrayRef& ref = *state.arrayRef;
    std::vector<N> values;
    if constexpr (kIsWrite<TF>)
        for (int32_t i = 0; ref.array && i < ref.count; ++i)
        {
            // A null element is written as a default record and, unlike a null single field, the
            // array itself is not filled by the write.
            N* native = NativeOfManaged<N>(GetScriptingArrayElement(ref.array, i));
            values.push_back(native ? *native : DefaultNative<N>());
        }
    if (!ArrayFieldStored(transfer, command.name))
        return;
    const bool stored = transfer.Transfer(values, command.name, command.metaFlags) || kIsTypeChecked<TF>;
    if constexpr (kIsRead<TF>)
    {
        if (!stored || StreamExhausted(transfer) ||
            !PrepareManagedArray(command, ref, static_cast<int32_t>(values.size())))
            return;
        for (int32_t i = 0; i < ref.count; ++i)
        {
            // Elements that already hold an object keep it and only their native record is
            // overwritten. In a newly made array the slots are null, so each one gets an object of
            // the element class first.
            ScriptingObjectPtr* slot = GetScriptingArrayElementPtr(ref.array, i);
            if (N* native = NativeOfManaged<N>(GetOrCreateSlotObject(slot, command.elementClass, true)))
                *native = values[static_cast<size_t>(i)];
        }
    }
    (void)stored;
}

// ---------------------------------------------------------------- nested values
ScriptingTransferTarget ElementTarget(const ScriptingTransferCommand& command, ScriptingArrayRef& ref, int32_t index,
                                      bool create)
{
    ScriptingTransferTarget target;
    target.klass = command.elementClass;
    // Struct elements lie directly in the array's memory without a header, so the target points at
    // element index with a stride of elementSize. Class elements are references, so the target is
    // the object behind the slot.
    if (command.elementElementType == kCodeValueType)
    {
        target.isObject = false;
        target.data = GetScriptingArrayElementAddress(ref.array, index, command.elementSize);
        return target;
    }
    ScriptingObjectPtr* slot = GetScriptingArrayElementPtr(ref.array, index);
    target.isObject = true;
    // With create set, a null element is replaced by a default object in the array itself, since
    // the stored form of class elements has no way to say null.
    target.data = create ? GetOrCreateSlotObject(slot, command.elementClass, true) : *slot;
    return target;
}

template <class TF> void ClassElementsCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    ScriptingArrayRef& ref = *state.arrayRef;
    // Done before any branch can return, as the range behind this command describes one element
    // and must not run on the class that owns the array. The state's cursor is the one of the
    // outer loop, although ArrayCommand passes a copy of the state.
    SkipRange<TF>(command, state);
    if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginNode(command.name, command.elementClassName, nullptr, command.metaFlags);
        transfer.BeginArray("Array", "Array", nullptr, 0);
        transfer.BeginNode("data", "Generic Mono", nullptr, 0);
        // A type tree describes the element once, whatever the array holds. The target has no
        // data, so the commands of the range only name their fields.
        ScriptingTransferTarget none;
        none.isObject = command.elementElementType != kCodeValueType;
        none.klass = command.elementClass;
        RunRangeAfter<TF>(command, state, none);
        transfer.EndNode();
        transfer.EndArray();
        transfer.EndNode();
        return;
    }
    else if constexpr (kIsWrite<TF>)
    {
        const int32_t count = ref.array ? ref.count : 0;
        transfer.WriteBasic(count);
        // Each element runs the same range on its own target. Null class elements are filled with
        // default objects first, so exactly as many elements are written as the count says.
        for (int32_t i = 0; i < count; ++i)
            RunRangeAfter<TF>(command, state, ElementTarget(command, ref, i, true));
        return;
    }
    else if constexpr (kIsVisit<TF>)
    {
        if (command.metaFlags)
            transfer.PushMetaFlags(command.metaFlags);
        for (int32_t i = 0; ref.array && i < ref.count; ++i)
            RunRangeAfter<TF>(command, state, ElementTarget(command, ref, i, true));
        if (command.metaFlags)
            transfer.PopMetaFlags();
        return;
    }
    else if constexpr (kIsStreamedRead<TF>)
    {
        // Elements whose range reads data take at least a byte each; others
        // none, so their count is only capped.
        bool readsData = false;
        // Callback commands carry no name, so a range made up of callbacks alone, or an empty one,
        // counts as reading nothing.
        for (int32_t k = 1; k <= command.subCommandCount && !readsData; ++k)
            readsData = (&command)[k].name != nullptr;
        int32_t count = transfer.ReadCount(readsData ? 1 : 0);
        // Without data per element a corrupt count could ask for a huge array. Up to 65536 such
        // elements are accepted; 70000 gives an empty array.
        if (!readsData && count > kMaxEmptyElements)
            count = 0;
        if (StreamExhausted(transfer) || !PrepareManagedArray(command, ref, count))
            return;
        // If the data ends in the middle, the loop stops and the elements behind that point stay
        // as the array had them. The array keeps its full length.
        for (int32_t i = 0; i < count && !StreamExhausted(transfer); ++i)
            RunRangeAfter<TF>(command, state, ElementTarget(command, ref, i, true));
    }
    else
    {
        if (transfer.BeginField(command.name, command.elementClassName, nullptr, true) == 0)
            return;
        // Starts as the present length and is passed to BeginArray, after which it is used as the
        // number of elements to prepare.
        int32_t count = ref.array ? ref.count : 0;
        if (transfer.BeginArray("Array", "Array", count))
        {
            if (PrepareManagedArray(command, ref, count))
                for (int32_t i = 0; i < count; ++i)
                {
                    // The target is made before the element is looked up, so a class element that
                    // can not be opened is still a default object and not null.
                    const ScriptingTransferTarget element = ElementTarget(command, ref, i, true);
                    if (transfer.BeginField("data", command.elementClassName, nullptr, true) == 0)
                        continue;
                    RunRangeAfter<TF>(command, state, element);
                    transfer.EndField();
                }
            transfer.EndArray();
        }
        transfer.EndField();
    }
}

template <class TF> void NestedClassCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    TF& transfer = *static_cast<TF*>(state.transfer);
    // Comes first for the same reason as in ClassElementsCommand: a type-checked read may return
    // early when the field is absent, and its range must be stepped over then too.
    SkipRange<TF>(command, state);
    // Runs for all kinds, so a null class field gets its object even if a type-checked read then
    // finds nothing stored for it.
    const ScriptingTransferTarget nested = GetNestedScriptingTransferTarget(command, state.target);
    if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginNode(command.name, command.typeName, nullptr, command.metaFlags);
        RunRangeAfter<TF>(command, state, nested);
        transfer.EndNode();
    }
    else if constexpr (kIsTypeChecked<TF>)
    {
        if (transfer.BeginField(command.name, command.typeName, nullptr, true) == 0)
            return;
        RunRangeAfter<TF>(command, state, nested);
        transfer.EndField();
    }
    else if constexpr (kIsVisit<TF>)
    {
        if (command.metaFlags)
            transfer.PushMetaFlags(command.metaFlags);
        RunRangeAfter<TF>(command, state, nested);
        if (command.metaFlags)
            transfer.PopMetaFlags();
    }
    else
    {
        // Streamed data has no nodes, so the fields of a nested class simply follow one another
        // between the fields of the class that owns it.
        if (nested.data != nullptr)
            RunRangeAfter<TF>(command, state, nested);
    }
}

template <class TF> void ArrayCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    // A copy of the state carries the array ref, so commands of the outer list do not see it. The
    // copy still points at the same cursor, which lets the element command skip its range.
    ScriptingTransferState elementState = state;
    ScriptingArrayRef ref;
    elementState.arrayRef = &ref;
    if (state.target.data == nullptr)
    {
        // A type tree of an element class: the array is described, never read.
        command.elementCommand(command, elementState);
        return;
    }
    ScriptingArrayAccessor accessor(state.target, command.field);
    // A count of -1 marks a ref without an array, as opposed to 0 for an empty one. The steps
    // below rely on the difference.
    ref = accessor.GetArray();
    // Writes and visits treat a null array as an empty one, so their element commands need no case
    // for it. A write does not store this array back into the script.
    if constexpr (kIsWrite<TF> || kIsVisit<TF>)
        if (ref.count == -1)
            ref = ScriptingArrayRef{NewScriptingArray(command.elementClass, command.elementSize, 0), 0};
    command.elementCommand(command, elementState);
    if constexpr (kIsRead<TF>)
    {
        // If the ref still holds no array, the field was absent or not completely read, and the
        // managed field is left null. Otherwise the array is stored even if it is the old one,
        // which also puts a list made by the accessor into its field.
        if (ref.count != -1)
            accessor.SetArray(ref);
    }
    else if constexpr (kIsVisit<TF>)
    {
        // The visit changes the script only when the visitor's returned IDs are to be kept;
        // otherwise an array created above for a null field is dropped again.
        if (static_cast<TF*>(state.transfer)->GetStoreReturnedIDs())
            accessor.SetArray(ref);
    }
}

template <class TF> void CallbackCommand(const ScriptingTransferCommand& command, ScriptingTransferState& state)
{
    // Decides by kind whether this command's method runs. A write calls the method before
    // serializing, a read the one after deserializing. A visit calls the first and, when it stores
    // IDs back, the second as well, while a type tree calls neither.
    bool invoke = false;
    if constexpr (kIsWrite<TF>)
        invoke = command.isBeforeSerialize;
    else if constexpr (kIsRead<TF>)
        invoke = command.isAfterDeserialize;
    else if constexpr (kIsVisit<TF>)
        invoke = command.isBeforeSerialize ||
                 (command.isAfterDeserialize && static_cast<TF*>(state.transfer)->GetStoreReturnedIDs());
    // After a read that ran out of data the script would get the callback with half of its fields
    // filled, so it is left out.
    if constexpr (kIsStreamedRead<TF>)
        if (StreamExhausted(*static_cast<TF*>(state.transfer)))
            invoke = false;
    if (!invoke || state.target.data == nullptr)
        return;
    // The method was already resolved for the concrete class while the list was built, so no
    // virtual lookup is needed for each object.
    ScriptingInvocationNoArgs invocation(command.method);
    invocation.target = static_cast<ScriptingObjectPtr>(state.target.data);
    invocation.targetClass = state.target.klass;
    invocation.Invoke();
}

// ---------------------------------------------------------------- per-kind tables
struct KindTable
{
    // Indexed by the non-negative element kinds. A null entry means that this transfer kind has no
    // use for such fields, and the builder then adds no command for them.
    ScriptingTransferExecute field[kScriptingElementKindCount];
    // Runs inside ArrayCommand, which expects the function to work on state.arrayRef instead of a
    // field address.
    ScriptingTransferExecute element[kScriptingElementKindCount];
    ScriptingTransferExecute array;
    ScriptingTransferExecute classElements;
    ScriptingTransferExecute nested;
    ScriptingTransferExecute callback;
};

// A value kind's field command and its array-elements command.
template <class TF, class T, bool kAlign, bool kBool = false> void SetValueCommands(KindTable& t, int kind)
{
    t.field[kind] = &ValueFieldCommand<TF, T, kAlign, kBool>;
    t.element[kind] = &ValueElementsCommand<TF, T, kAlign, kBool>;
}

template <class TF, class T> void SetNativeValueCommands(KindTable& t, int kind)
{
    t.field[kind] = &NativeValueFieldCommand<TF, T>;
    t.element[kind] = &NativeValueElementsCommand<TF, T>;
}

template <class TF> KindTable MakeKindTable()
{
    // Starts with all entries null, which the PPtr visit relies on: it skips the block of value
    // kinds, and those fields never get into its lists.
    KindTable t{};
    if constexpr (!kIsVisit<TF>)
    {
        // Bool and unsigned byte share the storage type uint8_t; only the bool entry has the flag
        // that reduces stored bytes to 0 or 1. The third argument, alignment, is true for the
        // kinds below four bytes.
        SetValueCommands<TF, uint8_t, true, true>(t, kScriptingElementBool);
        SetValueCommands<TF, uint16_t, true>(t, kScriptingElementChar);
        SetValueCommands<TF, int8_t, true>(t, kScriptingElementSInt8);
        SetValueCommands<TF, uint8_t, true>(t, kScriptingElementUInt8);
        SetValueCommands<TF, int16_t, true>(t, kScriptingElementSInt16);
        SetValueCommands<TF, uint16_t, true>(t, kScriptingElementUInt16);
        SetValueCommands<TF, int32_t, false>(t, kScriptingElementSInt32);
        SetValueCommands<TF, uint32_t, false>(t, kScriptingElementUInt32);
        SetValueCommands<TF, int64_t, false>(t, kScriptingElementSInt64);
        SetValueCommands<TF, uint64_t, false>(t, kScriptingElementUInt64);
        SetValueCommands<TF, float, false>(t, kScriptingElementFloat);
        SetValueCommands<TF, double, false>(t, kScriptingElementDouble);
        t.field[kScriptingElementString] = &StringFieldCommand<TF>;
        t.element[kScriptingElementString] = &StringElementsCommand<TF>;
        SetValueCommands<TF, Vector3f, false>(t, kScriptingElementVector3);
        SetValueCommands<TF, Vector2f, false>(t, kScriptingElementVector2);
        SetValueCommands<TF, Vector4f, false>(t, kScriptingElementVector4);
        SetValueCommands<TF, Rectf, false>(t, kScriptingElementRect);
        SetValueCommands<TF, Quaternionf, false>(t, kScriptingElementQuaternion);
        SetValueCommands<TF, Matrix4x4f, false>(t, kScriptingElementMatrix4x4);
        SetValueCommands<TF, AABB, false>(t, kScriptingElementBounds);
        SetValueCommands<TF, ColorRGBA, false>(t, kScriptingElementColor);
        SetValueCommands<TF, Color32, false>(t, kScriptingElementColor32);
        SetValueCommands<TF, BitField, false>(t, kScriptingElementLayerMask);
        SetNativeValueCommands<TF, AnimationCurve>(t, kScriptingElementAnimationCurve);
        SetNativeValueCommands<TF, Gradient>(t, kScriptingElementGradient);
        SetNativeValueCommands<TF, RectOffset>(t, kScriptingElementRectOffset);
        SetNativeValueCommands<TF, GUIStyle>(t, kScriptingElementGUIStyle);
    }
    t.field[kScriptingElementObjectReference] = &ReferenceFieldCommand<TF>;
    t.element[kScriptingElementObjectReference] = &ReferenceElementsCommand<TF>;
    t.array = &ArrayCommand<TF>;
    t.classElements = &ClassElementsCommand<TF>;
    t.nested = &NestedClassCommand<TF>;
    t.callback = &CallbackCommand<TF>;
    return t;
}

// Each table is built once, on the first call, and C++ makes that initialization exclusive between
// threads. The references stay valid for the life of the process.
const KindTable& TableForKind(uint8_t kind)
{
    static const KindTable binaryRead = MakeKindTable<BinaryReadTransfer>();
    static const KindTable swappedRead = MakeKindTable<SwappedReadTransfer>();
    static const KindTable binaryWrite = MakeKindTable<BinaryWriteTransfer>();
    static const KindTable typeChecked = MakeKindTable<TypeCheckedReadTransfer>();
    static const KindTable typeTree = MakeKindTable<TypeTreeBuildTransfer>();
    static const KindTable visit = MakeKindTable<PPtrVisitTransfer>();
    switch (kind)
    {
        case kScriptingBinaryRead:
            return binaryRead;
        case kScriptingSwappedRead:
            return swappedRead;
        case kScriptingBinaryWrite:
            return binaryWrite;
        case kScriptingTypeCheckedRead:
            return typeChecked;
        case kScriptingTypeTreeBuild:
            return typeTree;
        default:
            return visit;
    }
}

// Stride of a managed array of this kind, used to create arrays and to address their elements. For
// kinds with a native value type it must equal the sizeof in that kind's table entry. Strings and
// other kinds without a fixed size ask the class, or take a pointer's size when there is none.
int ElementSizeOfKind(ScriptingElementKind kind, ScriptingClassPtr elementClass)
{
    switch (kind)
    {
        case kScriptingElementBool:
        case kScriptingElementSInt8:
        case kScriptingElementUInt8:
            return 1;
        case kScriptingElementChar:
        case kScriptingElementSInt16:
        case kScriptingElementUInt16:
            return 2;
        case kScriptingElementSInt32:
        case kScriptingElementUInt32:
        case kScriptingElementFloat:
        case kScriptingElementColor32:
        case kScriptingElementLayerMask:
            return 4;
        case kScriptingElementSInt64:
        case kScriptingElementUInt64:
        case kScriptingElementDouble:
        case kScriptingElementVector2:
            return 8;
        case kScriptingElementVector3:
            return 12;
        case kScriptingElementVector4:
        case kScriptingElementRect:
        case kScriptingElementQuaternion:
        case kScriptingElementColor:
            return 16;
        case kScriptingElementBounds:
            return 24;
        case kScriptingElementMatrix4x4:
            return 64;
        default:
            return elementClass ? ScriptingClassGetElementSize(elementClass) : static_cast<int>(sizeof(void*));
    }
}

// ---------------------------------------------------------------- building
struct BuildContext
{
    // The class whose own fields are being added. It changes to the parent while base classes are
    // walked, whereas depth stays the same, because inherited fields belong to the same object.
    ScriptingClassPtr klass;
    ScriptingClassPtr listClass;
    const CommonScriptingClasses* common;
    int depth;
    ScriptingTransferKey key;
};

struct FieldInfo
{
    ScriptingFieldPtr field;
    ScriptingClassPtr fieldClass;
    ScriptingTypePtr type;
    int elementType;
    // Attribute bits of the field as the runtime reports them; IsSerializedScriptingField filters
    // on them.
    int attributes;
    const char* name;
    // Set by IsSerializedScriptingField, not by the loop that fills the other members, so the
    // filter has to run before a command is made from this record.
    uint32_t metaFlags;
    int depth;
};

void BuildCommands(const BuildContext& context, ScriptingTransferCommandList& list, bool isBase);

// A class Item in namespace Game gives "Game::Item"; without a namespace the result is just
// "Item".
std::string QualifiedName(ScriptingClassPtr klass)
{
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    if (nameSpace == nullptr || *nameSpace == 0)
        return ScriptingClassGetName(klass);
    return std::string(nameSpace) + "::" + ScriptingClassGetName(klass);
}

void ReportDepthLimit(ScriptingTransferCommandList& list, ScriptingClassPtr klass)
{
    // The flag lives in the list, and callers carry it into further lists, so that one class does
    // not repeat the message for each of its fields.
    if (list.depthReported)
        return;
    list.depthReported = true;
    int context = 0;
    // The script is looked up on the main thread only. On other threads the message is logged with
    // 0 as its context.
    if (IsMainThread())
        if (MonoScript* script = FindMonoScriptForClass(klass))
            context = script->GetInstanceID();
    // The formatted text is copied into a std::string within this statement, since the pointer
    // from c_str() is not valid once the temporary result is gone.
    const std::string message =
        FormatString("Serialization depth limit exceeded at '%s'. There may be an object composition cycle in one or "
                     "more of your serialized classes.",
                     QualifiedName(klass).c_str())
            .c_str();
    WriteLogEntry(message.c_str(), 0, "", 67, kLogModeError, context, 0, 0);
}

// Decides whether a field takes part in serialization. The tests that rule a field out come first;
// after them a field needs either the right access bits or an attribute on its class or on itself.
bool IsSerializedScriptingField(ScriptingTransferCommandList& list, ScriptingClassPtr klass, int depth, FieldInfo& info,
                                const CommonScriptingClasses& common)
{
    info.metaFlags = kScriptFieldMetaFlag;
    // Any one of these attribute bits excludes the field, and no attribute further down can bring
    // it back.
    if (info.attributes & 0xB0)
        return false;
    if (info.elementType == kCodeClass)
    {
        ScriptingClassPtr typeClass = ScriptingTypeGetClassOrElementClass(info.type);
        if (common.multicastDelegate && ScriptingClassIsSubclassOf(typeClass, common.multicastDelegate))
            return false;
        // A class with a field of its own type would nest into itself without end, so such a field
        // is dropped here. Types derived from the engine's object class are exempt, because they
        // are stored as a reference and not nested.
        if (info.fieldClass == ScriptingFieldGetParent(info.field) &&
            !ScriptingClassIsSubclassOf(info.fieldClass, common.veltoEngineObject))
            return false;
    }
    // Catches cycles the test above can not see, such as A holding B holding A, or a class with a
    // list of itself. Numbers, strings and structs still pass at this depth, since their type code
    // is not the class code.
    if (depth >= kMaxSerializationDepth && (info.elementType == kCodeClass || IsScriptingArrayOrList(info.fieldClass)))
    {
        ReportDepthLimit(list, klass);
        return false;
    }
    // Names with a dot get no command, whatever their access or attributes.
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    // Fields whose access bits equal 6 need no attribute. The others are accepted only through one
    // of the two attribute checks below.
    if ((info.attributes & 0x0F) == 6)
        return true;
    if (common.serializePrivateVariables && ScriptingHasAttribute(klass, common.serializePrivateVariables))
        return true;
    return common.serializeField && ScriptingFieldHasAttribute(klass, info.field, common.serializeField);
}

// Fills the part common to all commands. The element members describe the field's own type at
// first, which suits single fields; AddArrayCommand overwrites them with the array's element.
ScriptingTransferCommand InitPayload(const FieldInfo& info)
{
    ScriptingTransferCommand c{};
    c.field = info.field;
    c.name = info.name;
    c.typeName = ScriptingClassGetName(info.fieldClass);
    c.fieldClass = info.fieldClass;
    c.elementType = info.elementType;
    c.offset = ScriptingFieldGetOffset(info.field);
    c.metaFlags = info.metaFlags;
    c.elementClass = info.fieldClass;
    c.elementElementType = info.elementType;
    c.elementKind = kScriptingElementNone;
    return c;
}

// Applied to single fields and arrays alike, so a bool array carries the same extra bit as a bool
// field.
uint32_t ExtraMetaFlags(ScriptingElementKind kind)
{
    if (kind == kScriptingElementBool)
        return 0x100;
    if (kind == kScriptingElementChar)
        return 0x2000000;
    return 0;
}

// Keeps the list flat: the range goes directly behind the command just added, and nothing may be
// inserted between them. As the range is already flat, its size equals the subCommandCount of that
// command, inner ranges included.
void AppendRange(ScriptingTransferCommandList& list, const ScriptingTransferCommandList& range)
{
    for (const ScriptingTransferCommand& c : range.commands)
        list.commands.push_back(c);
}

void AddArrayCommand(const BuildContext& context, const FieldInfo& info, ScriptingTransferCommandList& list)
{
    const KindTable& table = TableForKind(context.key.kind);
    // A target without data is enough here, as the accessor is used just to learn the element
    // class and not to touch an instance.
    ScriptingTransferTarget dummy;
    ScriptingArrayAccessor accessor(dummy, info.field);
    ScriptingClassPtr elementClass = accessor.GetElementClass();
    if (elementClass == nullptr)
        return;
    const int elementCode = ElementTypeOfClass(elementClass);
    const ScriptingElementKind kind = ClassifyScriptingType(elementClass, elementCode, *context.common, info.field);

    ScriptingTransferCommand c = InitPayload(info);
    c.execute = table.array;
    c.metaFlags = info.metaFlags | ExtraMetaFlags(kind);
    c.elementClass = elementClass;
    c.elementElementType = elementCode;
    c.elementKind = kind;
    c.elementSize = ElementSizeOfKind(kind, elementClass);
    // Non-negative kinds index the table; negative ones mean there is no direct command. An array
    // with elements of code 0x1D, an array of arrays, has neither a kind nor a class or value type
    // code, so the test further down drops it.
    if (kind >= 0)
    {
        c.elementCommand = table.element[kind];
        if (c.elementCommand && (!context.key.pptrOnly || IsPPtrRelevant(kind)))
            list.commands.push_back(c);
        return;
    }
    if (kind == kScriptingElementUnsupported || (elementCode != kCodeValueType && elementCode != kCodeClass) ||
        !IsSerializableScriptingClass(elementClass))
        return;
    ScriptingTransferCommandList range;
    // Element classes are built as objects of their own, one level deeper and with callbacks, so a
    // list of serializable classes calls back for each element.
    BuildCommands(BuildContext{elementClass, elementClass, context.common, info.depth + 1, context.key}, range, false);
    // In a reference-only list, a class without references is left out. A callback is a command
    // too, so a class with one stays in even without a reference.
    if (context.key.pptrOnly && range.commands.empty())
        return;
    c.elementCommand = table.classElements;
    c.subCommandCount = static_cast<int32_t>(range.commands.size());
    c.elementClassName = ScriptingClassGetName(elementClass);
    // The stride differs with the element: structs lie in the array in full, while for classes the
    // array holds one pointer each.
    c.elementSize =
        elementCode == kCodeValueType ? ScriptingClassGetElementSize(elementClass) : static_cast<int>(sizeof(void*));
    list.commands.push_back(c);
    AppendRange(list, range);
}

void AddFieldCommand(const BuildContext& context, FieldInfo& info, ScriptingTransferCommandList& list)
{
    // Arrays and lists leave first, because ClassifyScriptingType would see just the container
    // class and not its elements.
    if (IsScriptingArrayOrList(info.fieldClass))
    {
        AddArrayCommand(context, info, list);
        return;
    }
    const KindTable& table = TableForKind(context.key.kind);
    const ScriptingElementKind kind =
        ClassifyScriptingType(info.fieldClass, info.elementType, *context.common, info.field);
    ScriptingTransferCommand c = InitPayload(info);
    if (kind >= 0)
    {
        c.execute = table.field[kind];
        c.metaFlags |= ExtraMetaFlags(kind);
        c.elementKind = kind;
        // A null table entry or a kind without references in a reference-only list drops the field
        // without a message.
        if (c.execute && (!context.key.pptrOnly || IsPPtrRelevant(kind)))
            list.commands.push_back(c);
        return;
    }
    // Of the remaining types only serializable classes and structs are nested. An unsupported enum
    // is a value type as well, so its kind must be tested here or it would be taken for a struct.
    if (kind == kScriptingElementUnsupported ||
        (info.elementType != kCodeValueType && info.elementType != kCodeClass) ||
        !IsSerializableScriptingClass(info.fieldClass))
        return;
    ScriptingTransferCommandList range;
    // The flag goes into the nested list and comes back below, so a depth error reported further
    // down is not reported again by the next field.
    range.depthReported = list.depthReported;
    BuildCommands(BuildContext{info.fieldClass, info.fieldClass, context.common, info.depth + 1, context.key}, range,
                  false);
    list.depthReported |= range.depthReported;
    if (context.key.pptrOnly && range.commands.empty())
        return;
    c.execute = table.nested;
    // Counted from the finished range and set before the command is copied into the list; the copy
    // in the list is the one that gets executed.
    c.subCommandCount = static_cast<int32_t>(range.commands.size());
    list.commands.push_back(c);
    AppendRange(list, range);
}

void AddSerializationCallbackCommand(const BuildContext& context, ScriptingMethodPtr method,
                                     ScriptingTransferCommandList& list, bool isAfterDeserialize)
{
    const CommonScriptingClasses& common = *context.common;
    if (method == nullptr || common.iSerializationCallbackReceiver == nullptr ||
        !ScriptingClassIsSubclassOf(context.klass, common.iSerializationCallbackReceiver))
        return;
    // An instance is needed only to look up the method the class really runs for the interface
    // method. Its constructor is not run, so no script code executes while a list is built.
    ScriptingObjectPtr probe = NewScriptingObject(context.klass);
    ScriptingMethodPtr resolved = probe ? ScriptingObjectGetVirtualMethod(probe, method) : nullptr;
    // Without a resolved method there is no command at all, so CallbackCommand can invoke
    // command.method without testing it.
    if (resolved == nullptr)
        return;
    ScriptingTransferCommand c{};
    c.execute = TableForKind(context.key.kind).callback;
    c.method = resolved;
    c.isAfterDeserialize = isAfterDeserialize;
    c.isBeforeSerialize = !isAfterDeserialize;
    c.elementKind = kScriptingElementNone;
    list.commands.push_back(c);
}

// Adds the commands of a class in the order of the stored data: the before callback, the fields of
// the bases from the topmost down, the class's own fields, the after callback. For C derived from
// B derived from MonoBehaviour the fields of B come before those of C. Changing this order changes
// the binary layout.
void BuildCommands(const BuildContext& context, ScriptingTransferCommandList& list, bool isBase)
{
    const CommonScriptingClasses& common = *context.common;
    // Bases are skipped, because the method was resolved on the concrete class. Adding it at each
    // level would call it several times for one object.
    if (!isBase)
        AddSerializationCallbackCommand(context, common.iSerializationCallbackReceiver_OnBeforeSerialize, list, false);
    ScriptingClassPtr parent = ScriptingClassGetParent(context.klass);
    // The walk ends below the engine's own base classes, whose fields are not script fields.
    if (parent && parent != common.monoBehaviour && parent != common.scriptableObject && parent != common.systemObject)
    {
        BuildContext base = context;
        base.klass = parent;
        BuildCommands(base, list, true);
    }
    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        FieldInfo info{};
        info.field = field;
        info.type = ScriptingFieldGetType(field);
        info.fieldClass = ScriptingClassFromType(info.type);
        info.elementType = ScriptingTypeGetElementType(info.type);
        info.attributes = ScriptingFieldGetFlags(field);
        info.name = ScriptingFieldGetName(field);
        info.depth = context.depth;
        // The filter runs first, since it also sets the meta flags AddFieldCommand copies. A field
        // whose class can not be found is passed over.
        if (info.fieldClass && IsSerializedScriptingField(list, context.klass, context.depth, info, common))
            AddFieldCommand(context, info, list);
    }
    if (!isBase)
        AddSerializationCallbackCommand(context, common.iSerializationCallbackReceiver_OnAfterDeserialize, list, true);
}

// ---------------------------------------------------------------- entry
template <class TF>
void TransferScriptingObjectOfKind(TF& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                   MonoScriptCache* scriptCache, uint8_t kind)
{
    // Nothing is transferred without an instance, and that holds for the type tree too, although
    // it only describes fields.
    if (instance == nullptr || klass == nullptr || Common() == nullptr)
        return;
    ScriptingTransferKey key;
    key.kind = kind;
    key.pptrOnly = kind == kScriptingPPtrVisit ? 1 : 0;
    // Null comes back without a script cache, and also for kinds the cache does not hold: swapped
    // reads are not among the cached kinds, so they build their list in each transfer.
    const ScriptingTransferCommandArray* commands = GetScriptingTransferCommands(scriptCache, key, false);
    // Declared outside the branch because commands may point into it until RunCommands has
    // finished.
    ScriptingTransferCommandList temporary;
    if (commands == nullptr)
    {
        BuildScriptingTransferCommands(key, klass, temporary);
        commands = &temporary.commands;
    }
    if constexpr (kIsTypeChecked<TF>)
        transfer.SetCurrentTypeName(ScriptingClassGetName(klass)); // renamed fields are registered per script class
    ScriptingTransferTarget target{true, instance, klass};
    RunCommands(commands->begin(), commands->end(), target, transfer);
    // One message per object, written after the run, when the reader shows that it went past its
    // data.
    if constexpr (kIsStreamedRead<TF>)
        if (StreamExhausted(transfer))
            WriteLogEntry(FormatString("The serialized fields of script '%s' end before the data does; the fields "
                                       "after the end keep their values.",
                                       ScriptingClassGetName(klass))
                              .c_str(),
                          0, "", __LINE__, kLogModeError, 0, 0, 0);
}
} // namespace

// ---------------------------------------------------------------- classification
ScriptingElementKind ClassifyScriptingType(ScriptingClassPtr klass, int elementType,
                                           const CommonScriptingClasses& common, ScriptingFieldPtr fieldForMessage)
{
    // Primitive types are settled by their code alone, without looking at the class. Enums do not
    // report their underlying code here and fall through to the tests on the class.
    switch (elementType)
    {
        case kCodeBoolean:
            return kScriptingElementBool;
        case kCodeChar:
            return kScriptingElementChar;
        case kCodeI1:
            return kScriptingElementSInt8;
        case kCodeU1:
            return kScriptingElementUInt8;
        case kCodeI2:
            return kScriptingElementSInt16;
        case kCodeU2:
            return kScriptingElementUInt16;
        case kCodeI4:
            return kScriptingElementSInt32;
        case kCodeU4:
            return kScriptingElementUInt32;
        case kCodeI8:
            return kScriptingElementSInt64;
        case kCodeU8:
            return kScriptingElementUInt64;
        case kCodeR4:
            return kScriptingElementFloat;
        case kCodeR8:
            return kScriptingElementDouble;
        case kCodeString:
            return kScriptingElementString;
        default:
            break;
    }
    // None means that no direct command fits, and callers may still nest the type as a
    // serializable class. Unsupported, returned further down, rules that out.
    if (klass == nullptr)
        return kScriptingElementNone;
    const struct
    {
        ScriptingClassPtr klass;
        ScriptingElementKind kind;
    } valueClasses[] = {
        {common.vector3, kScriptingElementVector3},       {common.vector2, kScriptingElementVector2},
        {common.vector4, kScriptingElementVector4},       {common.rect, kScriptingElementRect},
        {common.quaternion, kScriptingElementQuaternion}, {common.matrix4x4, kScriptingElementMatrix4x4},
        {common.bounds, kScriptingElementBounds},         {common.color, kScriptingElementColor},
        {common.color32, kScriptingElementColor32},       {common.layerMask, kScriptingElementLayerMask},
    };
    // Matched by class identity and not by name, so a script's own struct called Vector3 is
    // treated as an ordinary struct.
    for (const auto& entry : valueClasses)
        if (entry.klass && entry.klass == klass)
            return entry.kind;
    // Enums take the kind of their storage: int based ones are handled as Int32 and byte based
    // ones as unsigned bytes. Other underlying types get no command.
    if (ScriptingClassIsEnum(klass))
    {
        const int underlying = ScriptingEnumGetUnderlyingElementType(klass);
        if (underlying == kCodeI4)
            return kScriptingElementSInt32;
        if (underlying == kCodeU1)
            return kScriptingElementUInt8;
        // The message needs a field to name, so it is reported only when the caller passed one;
        // the result is the same either way.
        VELTO_FAIL_IF_V(fieldForMessage != nullptr, FormatUnsupportedEnumTypeMessage(fieldForMessage),
                        kScriptingElementUnsupported);
        return kScriptingElementUnsupported;
    }
    const struct
    {
        ScriptingClassPtr klass;
        ScriptingElementKind kind;
    } classes[] = {
        {common.animationCurve, kScriptingElementAnimationCurve},
        {common.gradient, kScriptingElementGradient},
        {common.rectOffset, kScriptingElementRectOffset},
    };
    for (const auto& entry : classes)
        if (entry.klass && entry.klass == klass)
            return entry.kind;
    if (common.guiStyle && common.guiStyle == klass)
        return kScriptingElementGUIStyle;
    // Tested after the exact classes, so it takes in only what they left. Classes derived from the
    // engine's object are stored as a reference and never nested.
    if (elementType == kCodeClass && common.veltoEngineObject &&
        ScriptingClassIsSubclassOf(klass, common.veltoEngineObject))
        return kScriptingElementObjectReference;
    return kScriptingElementNone;
}

bool IsScriptingArrayOrList(ScriptingClassPtr klass)
{
    return klass && (ElementTypeOfClass(klass) == kCodeSzArray || ScriptingClassIsGenericList(klass));
}

// Tells whether a class may be nested field by field. It must be concrete, since null slots are
// filled by creating it, and it must come from one of the scripting manager's images; classes of
// the core library are refused.
bool IsSerializableScriptingClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || !(ScriptingClassGetFlags(klass) & 0x2000) || ScriptingClassIsAbstract(klass) ||
        ScriptingClassIsInterface(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == nullptr || image == GetCorlibImage())
        return false;
    const std::vector<ScriptingImagePtr>* images = GetScriptingManagerImages();
    // Without the manager's image list no class qualifies, so nested fields are left out of lists
    // built at that time.
    if (images == nullptr)
        return false;
    for (ScriptingImagePtr loaded : *images)
        if (loaded == image)
            return true;
    return false;
}

// ---------------------------------------------------------------- arrays and lists
ScriptingArrayAccessor::ScriptingArrayAccessor(const ScriptingTransferTarget& parent, ScriptingFieldPtr field)
{
    // Gives arrays and lists one interface. For an array, the items are the field itself in the
    // parent. For a list, they are the items field inside the list object, so there are two places
    // to keep track of.
    ScriptingTypePtr type = ScriptingFieldGetType(field);
    isArray = ScriptingTypeGetElementType(type) == kCodeSzArray;
    if (isArray)
    {
        itemsField = field;
        itemsTarget = parent;
    }
    else
    {
        ScriptingClassPtr listClass = ScriptingClassFromType(type);
        itemsField = ScriptingListGetItemsField(listClass);
        listField = field;
        parentTarget = parent;
        itemsTarget.isObject = true;
        itemsTarget.klass = listClass;
        // A null list is replaced by a new one that is held here and not yet put into the parent.
        // SetArray stores it, so a transfer that changes nothing leaves the field null.
        if (char* address = FieldAddress(parent, ScriptingFieldGetOffset(field)))
            itemsTarget.data = GetOrCreateSlotObject(reinterpret_cast<ScriptingObjectPtr*>(address), listClass, false);
    }
    // Derived from the type of the items field, which is an array for lists as well, so List<int>
    // and int[] both give int.
    elementClass = itemsField ? ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(itemsField)) : nullptr;
}

ScriptingArrayRef ScriptingArrayAccessor::GetArray() const
{
    ScriptingArrayRef ref;
    char* address = itemsField ? FieldAddress(itemsTarget, ScriptingFieldGetOffset(itemsField)) : nullptr;
    // A missing address or a null array returns the ref in its initial state, which ArrayCommand
    // recognizes by the count of -1.
    if (address == nullptr)
        return ref;
    ScriptingArrayPtr array;
    std::memcpy(&array, address, sizeof(array));
    if (array == nullptr)
        return ref;
    ref.array = array;
    if (isArray)
        ref.count = GetScriptingArrayLength(array);
    else
    {
        int32_t size;
        // In a list the size is stored right behind the items pointer. The items array is often
        // longer than the list: with a size of 3 and room for 4 the count is 3.
        std::memcpy(&size, address + sizeof(void*), sizeof(size));
        const int32_t length = GetScriptingArrayLength(array);
        // Keeps the count within the array whatever the list claims: a size of 5 over an array of
        // 4 gives 4, and a negative size gives 0.
        ref.count = size < 0 ? 0 : (size > length ? length : size);
    }
    return ref;
}

void ScriptingArrayAccessor::SetArray(const ScriptingArrayRef& ref) const
{
    char* address = itemsField ? FieldAddress(itemsTarget, ScriptingFieldGetOffset(itemsField)) : nullptr;
    if (address == nullptr)
        return;
    // For a list the order is items, then size, then the list itself into its parent, so a newly
    // made list is complete before the script's field refers to it.
    std::memcpy(address, &ref.array, sizeof(ref.array));
    if (isArray)
        return;
    const int32_t count = ref.count < 0 ? 0 : ref.count;
    std::memcpy(address + sizeof(void*), &count, sizeof(count));
    if (char* listAddress = FieldAddress(parentTarget, ScriptingFieldGetOffset(listField)))
        std::memcpy(listAddress, &itemsTarget.data, sizeof(void*));
}

// Turns a stored ID into the managed object for a field. Zero, an ID without an object and an
// object of the wrong class all give null, so a field never receives an object that does not fit
// its declared type.
ScriptingObjectPtr ScriptingObjectFromInstanceID(int32_t instanceID, uint32_t transferFlags,
                                                 ScriptingClassPtr requiredClass)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = ResolveInstanceIDForRead(instanceID, (transferFlags & kThreadedSerialization) != 0);
    if (object == nullptr)
        return nullptr;
    // The existing wrapper is preferred; a new one is made only when neither this nor binding the
    // stored script has produced one.
    ScriptingObjectPtr wrapper = object->GetScriptingObject();
    // A script component of this load whose data comes later has no
    // instance yet: its stored script is bound now.
    if (wrapper == nullptr && (transferFlags & kThreadedSerialization) != 0)
        if (MonoBehaviour* behaviour = dynamic_instanceid_cast<MonoBehaviour>(object))
        {
            behaviour->BindStoredScriptBeforeRead();
            wrapper = object->GetScriptingObject();
        }
    if (wrapper == nullptr)
        wrapper = GetOrCreateScriptingObject(object);
    if (wrapper == nullptr)
        return nullptr;
    // The class can be checked only now, because the ID says nothing about the type. With a null
    // requiredClass any object is accepted.
    if (requiredClass && !ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), requiredClass))
        return nullptr;
    return wrapper;
}

// ---------------------------------------------------------------- lists and cache
void BuildScriptingTransferCommands(ScriptingTransferKey key, ScriptingClassPtr klass,
                                    ScriptingTransferCommandList& list)
{
    const CommonScriptingClasses* common = Common();
    // The list stays empty in this case, and running an empty list does nothing.
    if (common == nullptr || klass == nullptr)
        return;
    BuildCommands(BuildContext{klass, klass, common, 0, key}, list, false);
}

// One list per transfer kind for a single class. It is filled completely before other threads can
// see it and not changed afterwards, so lookups need no lock.
struct ScriptingTransferCommandCache
{
    struct Slot
    {
        ScriptingTransferKey key;
        ScriptingTransferCommandArray commands{kMemDynamicArray};
    };
    int32_t count = 0;
    Slot slots[kCacheSlots];
};

namespace
{
// Counts caches for GetLiveScriptingTransferCommandCacheCount. Relaxed order is enough, since no
// other data depends on the number.
std::atomic<int> gLiveCaches{0};

ScriptingTransferCommandCache* BuildScriptingTransferCommandCache(ScriptingClassPtr klass, bool reportFlag)
{
    auto* cache = velto::NewWithLabel<ScriptingTransferCommandCache>(kMemMono);
    gLiveCaches.fetch_add(1, std::memory_order_relaxed);
    // Kinds built ahead for each class. A kind missing here is still transferred, but its list is
    // built again for each object.
    const uint8_t kinds[] = {kScriptingBinaryRead, kScriptingBinaryWrite, kScriptingTypeTreeBuild, kScriptingPPtrVisit,
                             kScriptingTypeCheckedRead};
    for (uint8_t kind : kinds)
    {
        ScriptingTransferKey key;
        key.kind = kind;
        key.pptrOnly = kind == kScriptingPPtrVisit ? 1 : 0;
        ScriptingTransferCommandList list;
        // The flag passes from kind to kind, so a class that is nested too deeply is reported
        // while its first list is built and not once for each list.
        list.depthReported = reportFlag;
        BuildScriptingTransferCommands(key, klass, list);
        ScriptingTransferCommandCache::Slot& slot = cache->slots[cache->count++];
        slot.key = key;
        slot.commands = list.commands;
        reportFlag = reportFlag || list.depthReported;
    }
    return cache;
}
} // namespace

void DestroyScriptingTransferCommandCache(ScriptingTransferCommandCache* cache)
{
    if (cache == nullptr)
        return;
    velto::DeleteWithLabel(cache, kMemMono);
    gLiveCaches.fetch_sub(1, std::memory_order_relaxed);
}

// Includes caches that were built but lost the race to be published, until they are destroyed.
int GetLiveScriptingTransferCommandCacheCount()
{
    return gLiveCaches.load(std::memory_order_relaxed);
}

const ScriptingTransferCommandArray* GetScriptingTransferCommands(MonoScriptCache* scriptCache,
                                                                  ScriptingTransferKey key, bool reportFlag)
{
    if (scriptCache == nullptr || Common() == nullptr)
        return nullptr;
    // The acquire pairs with the release of the exchange below: a thread that sees the pointer
    // also sees the finished lists behind it.
    ScriptingTransferCommandCache* cache = scriptCache->transferCommands.load(std::memory_order_acquire);
    while (cache == nullptr)
    {
        // Built without a lock, so two threads may do the same work at once. The flag matters only
        // in this case; once a cache exists it has no effect.
        ScriptingTransferCommandCache* built = BuildScriptingTransferCommandCache(scriptCache->klass, reportFlag);
        // The exchange succeeds only while the pointer is still null. On failure it puts the
        // published pointer into expected, so the loop ends after one pass either way.
        ScriptingTransferCommandCache* expected = nullptr;
        if (scriptCache->transferCommands.compare_exchange_strong(expected, built, std::memory_order_acq_rel,
                                                                  std::memory_order_acquire))
            cache = built;
        else
        {
            // Another thread published first: use its block.
            DestroyScriptingTransferCommandCache(built);
            cache = expected;
        }
    }
    // The returned pointer refers into the cache and is valid as long as the class's
    // MonoScriptCache keeps it.
    for (int32_t i = 0; i < cache->count; ++i)
        if (cache->slots[i].key == key)
            return &cache->slots[i].commands;
    return nullptr;
}

// ---------------------------------------------------------------- entries
void TransferScriptingObject(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache)
{
    TransferScriptingObjectOfKind(transfer, instance, klass, scriptCache, kScriptingBinaryWrite);
}
void TransferScriptingObject(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache)
{
    TransferScriptingObjectOfKind(transfer, instance, klass, scriptCache, kScriptingBinaryRead);
}
void TransferScriptingObject(SwappedReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache)
{
    TransferScriptingObjectOfKind(transfer, instance, klass, scriptCache, kScriptingSwappedRead);
}
void TransferScriptingObject(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache)
{
    TransferScriptingObjectOfKind(transfer, instance, klass, scriptCache, kScriptingTypeTreeBuild);
}
void TransferScriptingObject(TypeCheckedReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache)
{
    TransferScriptingObjectOfKind(transfer, instance, klass, scriptCache, kScriptingTypeCheckedRead);
}
void TransferScriptingObject(PPtrVisitTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache)
{
    TransferScriptingObjectOfKind(transfer, instance, klass, scriptCache, kScriptingPPtrVisit);
}
// The cast down is correct only if the object really is a BinaryReadTransfer, so this overload
// must not be given another type derived from the same base. The swapped overload below has the
// same condition.
void TransferScriptingObject(StreamedReadTransfer<false>& transfer, ScriptingObjectPtr instance,
                             ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    TransferScriptingObjectOfKind(static_cast<BinaryReadTransfer&>(transfer), instance, klass, scriptCache,
                                  kScriptingBinaryRead);
}
void TransferScriptingObject(StreamedReadTransfer<true>& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             MonoScriptCache* scriptCache)
{
    TransferScriptingObjectOfKind(static_cast<SwappedReadTransfer&>(transfer), instance, klass, scriptCache,
                                  kScriptingSwappedRead);
}
