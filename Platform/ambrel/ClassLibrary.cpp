// Lists, stacks, reflection queries and checked delegate creation.
#include "Platform/ambrel/ClassLibrary.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/RuntimeInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace ambrel
{
namespace
{
// Implements managed lists, dictionaries and stacks, finds types and methods by name, builds
// checked delegates and reports unhandled exceptions. Collections start small and move to a larger
// array when full; the collection calls that change contents also raise a version counter. Generic
// members are stored on the generic definition, so method lookup and delegate checks read that
// definition and swap its placeholders for the instance's arguments. Errors leave through the
// Raise helpers at the end, which do not return, so code after a failed check can rely on it. The
// registration block at the bottom describes the C++ layouts to the managed registry.
constexpr const char* kCorlib = "mscorlib.dll";
// The low three bits hold one access value rather than independent flags, so they must be masked
// out and compared for equality, not tested bit by bit.
constexpr uint16_t kMemberAccessMask = 7;

Class* CorlibClass(const char* nameSpace, const char* name)
{
    return FindClass(GetCorlib(), nameSpace, name);
}

// A class-library class looked up once it exists (classes live as long as
// the process).
Class* KeptCorlibClass(std::atomic<Class*>& kept, const char* nameSpace, const char* name)
{
    // Acquire pairs with the release store below, so a thread that sees the pointer also sees what
    // was written to the class before it was stored.
    Class* klass = kept.load(std::memory_order_acquire);
    // A failed lookup stores null again, so the next call simply retries instead of remembering
    // the failure.
    if (klass == nullptr)
    {
        klass = CorlibClass(nameSpace, name);
        kept.store(klass, std::memory_order_release);
    }
    return klass;
}

// A generic instance of one of the class library's collections. The
// registry's lookup walks every instance under its lock and takes its
// arguments as a vector; instances live as long as the process, so each
// thread remembers the few it made last.
Class* CollectionInstance(Class* definition, Class* first, Class* second, size_t count)
{
    struct Recent
    {
        Class* definition;
        Class* first;
        Class* second;
        size_t count;
        Class* instance;
    };
    // The eight entries form a ring: the ninth new instance overwrites entry 0. Being
    // thread-local, they need no lock.
    constexpr size_t kRecent = 8;
    thread_local Recent recent[kRecent] = {};
    thread_local size_t next = 0;
    for (const Recent& r : recent)
        if (r.instance && r.definition == definition && r.first == first && r.second == second && r.count == count)
            return r.instance;
    // For a count of 1 the second argument is only part of the cache key, so callers pass null
    // there consistently.
    Class* instance =
        count == 1 ? GetGenericInstance(definition, {first}) : GetGenericInstance(definition, {first, second});
    // Null is not remembered, and an entry with a null instance counts as unused in the search
    // above.
    if (instance)
        recent[next++ % kRecent] = {definition, first, second, count, instance};
    return instance;
}

[[noreturn]] void RaiseCorlib(const char* nameSpace, const char* name, const char* message)
{
    Raise(NewException(GetCorlib(), nameSpace, name, message));
}

// ---- lists ----
void ListGrow(List* list, int32_t minimum)
{
    // A list that has not stored anything yet may have no array, which counts as capacity 0.
    const int32_t capacity = list->items ? static_cast<int32_t>(list->items->length) : 0;
    if (capacity >= minimum)
        return;
    // Doubling keeps repeated adds cheap, while a larger request wins: capacity 4 with minimum 5
    // gives 8, but with minimum 20 gives 20.
    const int32_t grown = std::max(minimum, capacity == 0 ? 4 : capacity * 2);
    // Without an array to copy the element class from, it comes from the list's own type argument,
    // so the list's class must be a generic instance.
    Class* element = list->items ? list->items->klass->elementClass : list->klass->genericArguments[0];
    Array* items = NewArray(element, static_cast<uintptr_t>(grown));
    if (items == nullptr)
        RaiseCorlib("System", "OutOfMemoryException", "");
    // Lists of values hold elements of their own size (4-byte ints, 60-byte
    // vertices), not references.
    if (list->size > 0)
        std::memcpy(items->Data(), list->items->Data(),
                    static_cast<size_t>(list->size) * static_cast<size_t>(GetElementSize(element)));
    // The new array is attached only after the copy, so a failed allocation leaves the list with
    // its old contents.
    list->items = items;
}

// Views the storage as object references, so it suits only lists whose elements are references.
// The array must exist: ListAdd grows first, and the index checks elsewhere rule out an empty
// list.
Object** ListSlots(const List* list)
{
    return reinterpret_cast<Object**>(list->items->Data());
}

// ---- type names ----
std::string Trim(const std::string& s)
{
    // Only spaces and tabs are cut, and only at the ends; a blank string makes both indices meet
    // and yields an empty result.
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Builds the name from the outermost class inwards, so only that class contributes a namespace:
// Inner inside N.Outer gives "N.Outer+Inner".
std::string ClassFullName(const Class* k)
{
    if (k->declaringType)
        return ClassFullName(k->declaringType) + "+" + k->name;
    return k->nameSpace.empty() ? k->name : k->nameSpace + "." + k->name;
}

// The class of a "Namespace.Outer+Inner" name in one image.
Class* FindInImage(Image* image, const std::string& fullName)
{
    if (image == nullptr || fullName.empty())
        return nullptr;
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop runs one step past the last character so that the final part is added as well.
    for (size_t i = 0; i <= fullName.size(); ++i)
        if (i == fullName.size() || fullName[i] == '+')
        {
            parts.push_back(fullName.substr(start, i - start));
            start = i + 1;
        }
    // An empty part, as in "A+" or "+B", makes the whole name invalid.
    for (const std::string& p : parts)
        if (p.empty())
            return nullptr;
    // Only the first part carries a namespace. For "A.B.Outer+Inner" it becomes "A.B", the parts
    // become "Outer" and "Inner", and the lookup below asks for "Inner" in "A.B".
    const size_t dot = parts[0].rfind('.');
    const std::string nameSpace = dot == std::string::npos ? "" : parts[0].substr(0, dot);
    parts[0] = dot == std::string::npos ? parts[0] : parts[0].substr(dot + 1);
    // Nested classes are keyed by their own name in the outer namespace.
    Class* k = FindClass(image, nameSpace.c_str(), parts.back().c_str());
    if (k == nullptr)
        return nullptr;
    const Class* c = k;
    // The lookup matched just the innermost name, so the outer names are checked from the inside
    // out. A name with one part skips this loop.
    for (size_t i = parts.size() - 1; i-- > 0;)
    {
        c = c->declaringType;
        if (c == nullptr || c->name != parts[i])
            return nullptr;
    }
    // The walk must end at a top-level class. This also rejects a nested class asked for by its
    // bare name, which the lookup above would otherwise find.
    if (c->declaringType != nullptr || c->nameSpace != nameSpace)
        return nullptr;
    return k;
}

// Tries the name with ".dll" added first, then as given, so both "mscorlib" and "mscorlib.dll" can
// find an image of the latter name.
Image* ImageByAssemblyName(const std::string& assembly)
{
    if (assembly.empty())
        return nullptr;
    if (Image* image = FindImage((assembly + ".dll").c_str()))
        return image;
    return FindImage(assembly.c_str());
}

// ---- binder ----
bool IsIntegerOrChar(uint8_t code)
{
    // Relies on the integer codes being contiguous from I1 to U8; char lies outside that range and
    // is tested apart.
    return code == kElementChar || (code >= kElementI1 && code <= kElementU8);
}

// The primitive widenings of the default binder.
bool WidensTo(uint8_t from, uint8_t to)
{
    if (from == to)
        return true;
    // The range tests depend on the numeric order of the element codes. Widening is one-way: a
    // byte is accepted for a char, but a 16-bit unsigned integer is not, and signed values never
    // widen to unsigned ones.
    switch (from)
    {
        case kElementU1:
            return to == kElementChar || (to >= kElementU2 && to <= kElementR8) || to == kElementI2;
        case kElementI1:
            return to == kElementI2 || to == kElementI4 || to == kElementI8 || to == kElementR4 || to == kElementR8;
        case kElementChar:
        case kElementU2:
            return to == kElementU2 || (to >= kElementI4 && to <= kElementR8);
        case kElementI2:
            return to == kElementI4 || to == kElementI8 || to == kElementR4 || to == kElementR8;
        case kElementU4:
            return to == kElementI8 || to == kElementU8 || to == kElementR4 || to == kElementR8;
        case kElementI4:
            return to == kElementI8 || to == kElementR4 || to == kElementR8;
        case kElementU8:
        case kElementI8:
            return to == kElementR4 || to == kElementR8;
        case kElementR4:
            return to == kElementR8;
        default:
            return false;
    }
}

bool BinderAccepts(const Class* param, const Class* given)
{
    if (param == given)
        return true;
    if (param == nullptr || given == nullptr)
        return false;
    // Two primitives are settled here alone. Booleans, doubles and native integers match only
    // their own class, which the first test already accepted. Enums are not primitive by this test
    // and go on to the assignability check.
    if (IsPrimitive(param) && IsPrimitive(given))
        return IsIntegerOrChar(given->elementType) || given->elementType == kElementR4
                   ? WidensTo(given->elementType, param->elementType)
                   : false;
    return IsAssignableFrom(param, given);
}

// Both choices must be named in the flags: static or instance, and public or non-public. Flags
// holding only "public" therefore match nothing.
bool MethodMatchesFlags(const Method* m, const Class* declaringSearch, const Class* start, int32_t flags)
{
    const bool isStatic = (m->flags & kMethodStatic) != 0;
    if (isStatic ? !(flags & kBindingStatic) : !(flags & kBindingInstance))
        return false;
    // Non-public covers every access value other than public, not just private.
    const bool isPublic = (m->flags & kMemberAccessMask) == kMethodPublic;
    if (isPublic ? !(flags & kBindingPublic) : !(flags & kBindingNonPublic))
        return false;
    // The caller passes the class on the parent chain here, not its generic definition, so this
    // comparison tells inherited methods from the start class's own.
    if (declaringSearch != start)
    {
        // Bases contribute neither private methods nor (unflattened) statics.
        if ((m->flags & kMemberAccessMask) == kMethodPrivate || isStatic)
            return false;
    }
    // Open generic methods are left out even when name and flags match.
    return !m->genericDefinition;
}

// Finds the nearest non-static Invoke on the class or its bases, and sets the output to null when
// there is none. For a generic delegate the result may still hold placeholders, so callers pass
// its classes through Substitute.
const Type* InvokeSignature(const Class* delegateClass, const Method** invoke)
{
    for (const Class* c = delegateClass; c != nullptr; c = c->parent)
    {
        const Class* search = c->genericDefinition ? c->genericDefinition : c;
        for (const Method* m : search->methods)
            if (m->name == "Invoke" && !(m->flags & kMethodStatic))
            {
                *invoke = m;
                return m->returnType;
            }
    }
    *invoke = nullptr;
    return nullptr;
}

// Placeholders are named "!0", "!1" and so on; skipping the first character leaves the index. With
// arguments {Int32, String}, "!1" gives String. Ordinary classes, and indices beyond the
// arguments, come back unchanged.
Class* Substitute(const Class* k, const Class* instance)
{
    if (k != nullptr && k->genericParameter && instance != nullptr)
    {
        const size_t index = static_cast<size_t>(std::atoi(k->name.c_str() + 1));
        if (index < instance->genericArguments.size())
            return instance->genericArguments[index];
    }
    return const_cast<Class*>(k);
}
} // namespace

// ---- lists ----
List* NewList(Class* elementClass, int32_t capacity)
{
    static std::atomic<Class*> kept{nullptr};
    Class* definition = KeptCorlibClass(kept, "System.Collections.Generic", "List`1");
    Class* listClass = CollectionInstance(definition, elementClass, nullptr, 1);
    auto* list = static_cast<List*>(NewObject(listClass));
    if (list == nullptr)
        RaiseCorlib("System", "OutOfMemoryException", "");
    // A capacity of zero or less allocates no array here; ListAdd creates it when needed.
    if (capacity > 0)
        ListGrow(list, capacity);
    return list;
}

void ListAdd(List* list, Object* item)
{
    if (list == nullptr)
        RaiseNullReference();
    // Growth must come before ListSlots, since it may replace the array that the slot pointer
    // refers to.
    ListGrow(list, list->size + 1);
    ListSlots(list)[list->size++] = item;
    ++list->version;
}

Object* ListGet(const List* list, int32_t index)
{
    if (list == nullptr)
        RaiseNullReference();
    // The bound is the number of elements, not the capacity, so spare slots cannot be read.
    if (index < 0 || index >= list->size)
        RaiseCorlib("System", "ArgumentOutOfRangeException", "Index was out of range.");
    return ListSlots(list)[index];
}

void ListRemoveAt(List* list, int32_t index)
{
    if (list == nullptr)
        RaiseNullReference();
    if (index < 0 || index >= list->size)
        RaiseCorlib("System", "ArgumentOutOfRangeException", "Index was out of range.");
    Object** slots = ListSlots(list);
    // Closes the gap by moving the later references down one place. With five elements, removing
    // index 1 moves three; removing index 4 moves none. The ranges overlap, hence memmove.
    std::memmove(slots + index, slots + index + 1, static_cast<size_t>(list->size - index - 1) * sizeof(Object*));
    // Clearing the vacated last slot drops a duplicate reference that would otherwise keep its
    // object reachable.
    slots[--list->size] = nullptr;
    ++list->version;
}

void ListClear(List* list)
{
    if (list == nullptr)
        RaiseNullReference();
    // The byte count uses the real element size, so lists of values are cleared correctly too. An
    // empty list may have no array, so it is not touched then. Capacity is kept for reuse.
    if (list->size > 0)
        std::memset(list->items->Data(), 0,
                    static_cast<size_t>(list->size) *
                        static_cast<size_t>(GetElementSize(list->items->klass->elementClass)));
    list->size = 0;
    ++list->version;
}

// ---- dictionary ----
namespace
{
// Keys are equal when they are the same object, or strings with identical characters, case
// included. Two separate boxes holding the same number are different keys.
bool SameKey(Object* a, Object* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->klass != b->klass || a->klass->elementType != kElementString)
        return false;
    const auto* x = static_cast<String*>(a);
    const auto* y = static_cast<String*>(b);
    return x->length == y->length &&
           std::memcmp(x->Chars(), y->Chars(), static_cast<size_t>(x->length) * sizeof(char16_t)) == 0;
}

// A linear scan over the entries in use, so cost grows with the count. An empty dictionary returns
// -1 without touching its key array, which may be null.
int32_t FindKey(const Dictionary* d, Object* key)
{
    for (int32_t i = 0; i < d->count; ++i)
        if (SameKey((*d->keys)[static_cast<size_t>(i)], key))
            return i;
    return -1;
}
} // namespace

Dictionary* NewDictionary(Class* keyClass, Class* valueClass)
{
    static std::atomic<Class*> kept{nullptr};
    Class* definition = KeptCorlibClass(kept, "System.Collections.Generic", "Dictionary`2");
    auto* d = static_cast<Dictionary*>(NewObject(CollectionInstance(definition, keyClass, valueClass, 2)));
    if (d == nullptr)
        RaiseCorlib("System", "OutOfMemoryException", "");
    return d;
}

void DictionarySet(Dictionary* d, Object* key, Object* value)
{
    if (d == nullptr)
        RaiseNullReference();
    if (key == nullptr)
        RaiseArgumentNull("key");
    // Searching first keeps keys unique. A match replaces only the value; the original key object
    // and its position stay.
    const int32_t at = FindKey(d, key);
    if (at >= 0)
    {
        (*d->values)[static_cast<size_t>(at)] = value;
        ++d->version;
        return;
    }
    const uintptr_t capacity = d->keys ? d->keys->length : 0;
    // Full, or not yet allocated, since both counts are then 0. Capacity goes 0, 4, 8, 16.
    if (static_cast<uintptr_t>(d->count) == capacity)
    {
        const uintptr_t grown = capacity == 0 ? 4 : capacity * 2;
        // Both arrays hold plain object references whatever the key and value classes are, which
        // matches the Object[] fields registered below.
        Class* object = internal::Storage().objectClass;
        auto* keys = static_cast<ArrayOf<Object*>*>(NewArray(object, grown));
        auto* values = static_cast<ArrayOf<Object*>*>(NewArray(object, grown));
        if (keys == nullptr || values == nullptr)
            RaiseCorlib("System", "OutOfMemoryException", "");
        for (int32_t i = 0; i < d->count; ++i)
        {
            (*keys)[static_cast<size_t>(i)] = (*d->keys)[static_cast<size_t>(i)];
            (*values)[static_cast<size_t>(i)] = (*d->values)[static_cast<size_t>(i)];
        }
        // Both arrays are replaced only once both are allocated and filled, so running out of
        // memory leaves the entries intact and the two arrays equally long.
        d->keys = keys;
        d->values = values;
    }
    (*d->keys)[static_cast<size_t>(d->count)] = key;
    (*d->values)[static_cast<size_t>(d->count)] = value;
    ++d->count;
    ++d->version;
}

bool DictionaryTryGetValue(const Dictionary* d, Object* key, Object** value)
{
    if (d == nullptr)
        RaiseNullReference();
    if (key == nullptr)
        RaiseArgumentNull("key");
    const int32_t at = FindKey(d, key);
    // The output pointer may be null when only presence matters. A miss writes null, so the return
    // value is what separates a missing key from a stored null.
    if (value)
        *value = at >= 0 ? (*d->values)[static_cast<size_t>(at)] : nullptr;
    return at >= 0;
}

int32_t DictionaryCount(const Dictionary* d)
{
    if (d == nullptr)
        RaiseNullReference();
    return d->count;
}

// Positions are shared with DictionaryValueAt: the same index gives a key and its value. New
// entries are appended and replaced ones stay in place.
Object* DictionaryKeyAt(const Dictionary* d, int32_t index)
{
    if (d == nullptr)
        RaiseNullReference();
    if (index < 0 || index >= d->count)
        RaiseCorlib("System", "ArgumentOutOfRangeException", "Index was out of range.");
    return (*d->keys)[static_cast<size_t>(index)];
}

Object* DictionaryValueAt(const Dictionary* d, int32_t index)
{
    if (d == nullptr)
        RaiseNullReference();
    if (index < 0 || index >= d->count)
        RaiseCorlib("System", "ArgumentOutOfRangeException", "Index was out of range.");
    return (*d->values)[static_cast<size_t>(index)];
}

// ---- stack ----
void Stack::Ctor(int32_t initialCapacity)
{
    if (initialCapacity < 0)
        RaiseCorlib("System", "ArgumentOutOfRangeException", "initialCapacity");
    // Ten slots is the minimum: asking for 3 gives 10, asking for 25 gives 25. The negative check
    // above must come before the cast to an unsigned size.
    array = static_cast<ArrayOf<Object*>*>(
        NewArray(CorlibClass("System", "Object"), static_cast<uintptr_t>(std::max(initialCapacity, 10))));
    size = 0;
    version = 0;
}

void Stack::Push(Object* item)
{
    // A missing array is treated as a full one, so Push also works before any storage exists and
    // starts with 10 slots, then doubles to 20.
    if (array == nullptr || static_cast<uintptr_t>(size) == array->length)
    {
        const uintptr_t capacity = array ? array->length * 2 : 10;
        auto* grown = static_cast<ArrayOf<Object*>*>(NewArray(CorlibClass("System", "Object"), capacity));
        if (grown == nullptr)
            RaiseCorlib("System", "OutOfMemoryException", "");
        for (int32_t i = 0; i < size; ++i)
            (*grown)[static_cast<size_t>(i)] = (*array)[static_cast<size_t>(i)];
        array = grown;
    }
    (*array)[static_cast<size_t>(size++)] = item;
    ++version;
}

Object* Stack::Pop()
{
    if (size == 0)
        RaiseCorlib("System", "InvalidOperationException", "Stack empty.");
    // Size is lowered first, so it indexes the top item; the slot is then cleared so the stack no
    // longer keeps the popped object reachable.
    Object* item = (*array)[static_cast<size_t>(--size)];
    (*array)[static_cast<size_t>(size)] = nullptr;
    ++version;
    return item;
}

Object* Stack::Peek()
{
    if (size == 0)
        RaiseCorlib("System", "InvalidOperationException", "Stack empty.");
    return (*array)[static_cast<size_t>(size - 1)];
}

void Stack::Clear()
{
    // Only used slots are cleared, so an empty stack without an array is fine. The array itself is
    // kept.
    for (int32_t i = 0; i < size; ++i)
        (*array)[static_cast<size_t>(i)] = nullptr;
    size = 0;
    ++version;
}

// ---- reflection ----
std::string GetAssemblyName(const Image* image)
{
    if (image == nullptr)
        return "";
    const std::string& n = image->name;
    // Strips a lower-case ".dll" ending only when something precedes it: "mscorlib.dll" gives
    // "mscorlib", while ".dll" alone stays as it is.
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".dll") == 0 ? n.substr(0, n.size() - 4) : n;
}

std::string GetAssemblyQualifiedName(const Class* klass)
{
    if (klass == nullptr)
        return "";
    const Class* definition = klass->genericDefinition ? klass->genericDefinition : klass;
    std::string name = ClassFullName(definition);
    if (!klass->genericArguments.empty())
    {
        name += "[";
        // Each argument is written as its own qualified name in brackets, by recursion. A list of
        // strings reads "System.Collections.Generic.List`1[[System.String, mscorlib, ...]],
        // mscorlib, ...".
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
            name += (i ? ",[" : "[") + GetAssemblyQualifiedName(klass->genericArguments[i]) + "]";
        name += "]";
    }
    return name + ", " + GetAssemblyName(definition->image) + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

Class* GetTypeByName(const char* name, Image* callingAssembly)
{
    if (name == nullptr)
        return nullptr;
    const std::string text = Trim(name);
    // Generic arguments and other bracketed forms are not looked up.
    if (text.empty() || text.find_first_of("[]*&`") != std::string::npos)
        return nullptr;
    const size_t comma = text.find(',');
    const std::string typeName = Trim(text.substr(0, comma));
    if (comma == std::string::npos)
    {
        // Without an assembly in the name, the calling image is searched first, so its class wins
        // over one of the same name in the class library. A null image is skipped.
        if (Class* k = FindInImage(callingAssembly, typeName))
            return k;
        return FindInImage(GetCorlib(), typeName);
    }
    std::string rest = text.substr(comma + 1);
    const std::string assembly = Trim(rest.substr(0, rest.find(',')));
    return FindInImage(ImageByAssemblyName(assembly), typeName);
}

bool IsPrimitive(const Class* klass)
{
    // Enums and value types from other images are excluded, even where their element code lies in
    // the primitive range.
    if (klass == nullptr || !klass->valueType || klass->enumType || klass->image == nullptr || !klass->image->corlib)
        return false;
    const uint8_t code = klass->elementType;
    return (code >= kElementBoolean && code <= kElementR8) || code == kElementI || code == kElementU;
}

bool IsAssignableFrom(const Class* to, const Class* from)
{
    if (to == nullptr || from == nullptr)
        return false;
    return to == from || IsSubclassOf(from, to);
}

const Method* GetMethod(const Class* klass, const char* name, int32_t bindingFlags, const std::vector<Class*>& types)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    // An exact match returns at once, even from a base; otherwise the first compatible one found
    // wins, searching from the derived class up. If a derived F(Int64) and a base F(Int32) are
    // both eligible, asking for Int32 returns the base one.
    const Method* compatible = nullptr;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        const Class* search = c->genericDefinition ? c->genericDefinition : c;
        for (const Method* m : search->methods)
        {
            if (m->name != name || m->params.size() != types.size() || !MethodMatchesFlags(m, c, klass, bindingFlags))
                continue;
            bool exact = true, fits = true;
            for (size_t i = 0; i < types.size() && fits; ++i)
            {
                const Type* p = m->params[i];
                // Placeholders are resolved with the arguments of the class at this level of the
                // chain, not those of the starting class.
                const Class* param = Substitute(p->klass, c);
                // By-reference parameters match nothing here. Failing to fit also means not exact,
                // so leaving the loop early cannot report a false exact match.
                exact = exact && !p->byRef && param == types[i];
                fits = !p->byRef && BinderAccepts(param, types[i]);
            }
            if (exact)
                return m;
            if (fits && compatible == nullptr)
                compatible = m;
        }
        if (bindingFlags & kBindingDeclaredOnly)
            break;
    }
    return compatible;
}

// GetMethod may return a method of a generic definition, whose parameter classes can be
// placeholders; the instance supplies the real class. An index past the parameters gives null.
Class* GetParameterClass(const Method* method, size_t index, const Class* instance)
{
    if (method == nullptr || index >= method->params.size())
        return nullptr;
    return Substitute(method->params[index]->klass, instance);
}

Delegate* CreateDelegate(Class* delegateClass, Object* target, const Method* method)
{
    if (delegateClass == nullptr)
        RaiseArgumentNull("type");
    if (method == nullptr)
        RaiseArgumentNull("method");
    constexpr const char* kIncompatible =
        "Cannot bind to the target method because its signature is not compatible with that of the delegate type.";
    const Method* invoke = nullptr;
    const Type* result = InvokeSignature(delegateClass, &invoke);
    const bool isStatic = (method->flags & kMethodStatic) != 0;
    // An instance method needs a target of its declaring class or a subclass. For a static method
    // any target passed in is dropped further down.
    if (!isStatic && (target == nullptr || !IsSubclassOf(target->klass, method->klass)))
        RaiseArgument(kIncompatible);
    // The signature is compared only when the delegate class or a base provides an Invoke method.
    if (invoke != nullptr)
    {
        if (invoke->params.size() != method->params.size())
            RaiseArgument(kIncompatible);
        // The return class must be identical; a more derived return type is refused.
        const Class* wanted = Substitute(result->klass, delegateClass);
        if (method->returnType == nullptr || method->returnType->klass != wanted)
            RaiseArgument(kIncompatible);
        for (size_t i = 0; i < invoke->params.size(); ++i)
        {
            const Class* given = Substitute(invoke->params[i]->klass, delegateClass);
            const Class* taken = method->params[i]->klass;
            if (invoke->params[i]->byRef != method->params[i]->byRef)
                RaiseArgument(kIncompatible);
            // Parameters may be wider than the delegate's: a delegate passing String can bind a
            // method taking Object, but not the reverse. Value types must match exactly, since
            // Int32 and Object are passed in different forms.
            const bool fits =
                given == taken || (!given->valueType && !taken->valueType && IsAssignableFrom(taken, given));
            if (!fits)
                RaiseArgument(kIncompatible);
        }
    }
    Delegate* d = NewDelegate(delegateClass, isStatic ? nullptr : target, method);
    if (d == nullptr)
        RaiseArgument(kIncompatible);
    return d;
}

// ---- unhandled exceptions ----
namespace
{
// Written on the main thread, read by whichever thread reports.
Delegate* gUnhandledExceptionHandlers = nullptr;
} // namespace

// Loading, combining and storing are separate steps, so this and the removal below depend on
// changes coming from a single thread.
void AddUnhandledExceptionHandler(Delegate* handler)
{
    Delegate* current = __atomic_load_n(&gUnhandledExceptionHandlers, __ATOMIC_ACQUIRE);
    __atomic_store_n(&gUnhandledExceptionHandlers, CombineDelegates(current, handler), __ATOMIC_RELEASE);
}

void RemoveUnhandledExceptionHandler(Delegate* handler)
{
    Delegate* current = __atomic_load_n(&gUnhandledExceptionHandlers, __ATOMIC_ACQUIRE);
    __atomic_store_n(&gUnhandledExceptionHandlers, RemoveDelegate(current, handler), __ATOMIC_RELEASE);
}

bool ReportUnhandledException(Object* exception, bool isTerminating)
{
    // Handlers are read once, so one added or removed during the report affects only later
    // reports.
    Delegate* handlers = __atomic_load_n(&gUnhandledExceptionHandlers, __ATOMIC_ACQUIRE);
    // False tells the caller that no handler was invoked, either because none is registered or
    // because the arguments could not be allocated.
    if (handlers == nullptr)
        return false;
    auto* args =
        static_cast<UnhandledExceptionEventArgs*>(NewObject(CorlibClass("System", "UnhandledExceptionEventArgs")));
    if (args == nullptr)
        return false;
    args->exception = exception;
    args->isTerminating = isTerminating;
    // The order follows the handler's parameters: a null sender, then the event arguments.
    void* params[] = {nullptr, args};
    Object* thrown = nullptr;
    // The thrown output is not examined, so the report counts as delivered whatever it holds.
    InvokeDelegate(handlers, params, &thrown);
    return true;
}

void RaiseArgumentNull(const char* parameterName)
{
    const std::string message =
        std::string("Value cannot be null.\nParameter name: ") + (parameterName ? parameterName : "");
    RaiseCorlib("System", "ArgumentNullException", message.c_str());
}

void RaiseArgument(const char* message)
{
    RaiseCorlib("System", "ArgumentException", message ? message : "");
}

void RaiseNullReference()
{
    RaiseCorlib("System", "NullReferenceException", "");
}

} // namespace ambrel

// These names let TypeRefOf describe pointers to the two types in fields and signatures; a
// specialisation must be declared before its first use.
AMBREL_MANAGED_NAME(ambrel::Stack, "System.Collections", "Stack")
AMBREL_MANAGED_NAME(ambrel::UnhandledExceptionEventArgs, "System", "UnhandledExceptionEventArgs")

AMBREL_CLASSES(AmbrelClassLibrary)
{
    using namespace ambrel;
    // Field offsets are read from the member pointers, so they follow the C++ struct, and for
    // classes they already include the object header.
    DefineClass<Stack>(kCorlib, "System.Collections", "Stack")
        .Implements("System.Collections", "ICollection")
        .Field("_array", &Stack::array, kFieldPrivate)
        .Field("_size", &Stack::size, kFieldPrivate)
        .Field("_version", &Stack::version, kFieldPrivate)
        .Method<&Stack::Ctor>(".ctor")
        .Method<&Stack::Push>("Push", kMethodPublic | kMethodVirtual)
        .Method<&Stack::Pop>("Pop", kMethodPublic | kMethodVirtual)
        .Method<&Stack::Peek>("Peek", kMethodPublic | kMethodVirtual)
        .Method<&Stack::get_Count>("get_Count", kMethodPublic | kMethodVirtual)
        .Method<&Stack::Clear>("Clear", kMethodPublic | kMethodVirtual);
    // These offsets are written by hand and must agree with the C++ Dictionary: two 8-byte
    // references at 16 and 24, then two 4-byte integers at 32 and 36. Rank 1 makes the first two
    // Object[].
    DefineGeneric(kCorlib, "System.Collections.Generic", "Dictionary`2", 2, sizeof(Dictionary))
        .Implements("System.Collections", "IDictionary")
        .FieldOfType("_keys", TypeRef{"System", "Object", 1}, 16, kFieldPrivate)
        .FieldOfType("_values", TypeRef{"System", "Object", 1}, 24, kFieldPrivate)
        .FieldOfType("_count", TypeRefOf<int32_t>(), 32, kFieldPrivate)
        .FieldOfType("_version", TypeRefOf<int32_t>(), 36, kFieldPrivate);
    DefineClass<Exception>(kCorlib, "System", "TypeLoadException").Parent("System", "SystemException");
    // Adds no fields, so its instance size is just the object header. It serves as the parent of
    // the class defined next.
    DefineClass(kCorlib, "System", "EventArgs", sizeof(Object));
    DefineClass<UnhandledExceptionEventArgs>(kCorlib, "System", "UnhandledExceptionEventArgs")
        .Parent("System", "EventArgs")
        .Field("_Exception", &UnhandledExceptionEventArgs::exception, kFieldPrivate)
        .Field("_IsTerminating", &UnhandledExceptionEventArgs::isTerminating, kFieldPrivate)
        .Method<&UnhandledExceptionEventArgs::get_ExceptionObject>("get_ExceptionObject")
        .Method<&UnhandledExceptionEventArgs::get_IsTerminating>("get_IsTerminating");
    DefineClass<Delegate>(kCorlib, "System", "UnhandledExceptionEventHandler").Parent("System", "MulticastDelegate");
}
