// Class queries, array classes, generic instances and reflection objects.
#include "Platform/ambrel/RuntimeInternal.h"

#include <algorithm>
#include <atomic>

namespace ambrel
{
// The key is "Namespace.Name", or the bare name when the namespace is null or empty, and the match
// is exact: "VeltoEngine" with "Object" looks up "VeltoEngine.Object". Only the given image is
// searched.
Class* FindClass(Image* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    internal::GetRegistry();
    std::string key = (nameSpace && *nameSpace) ? std::string(nameSpace) + "." + name : std::string(name);
    auto it = image->byFullName.find(key);
    return it == image->byFullName.end() ? nullptr : it->second;
}

Class* FindClassInAnyImage(const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    internal::GetRegistry();
    return internal::FindClassAnywhere(nameSpace ? nameSpace : "", name);
}

// A class counts as a subclass of itself, and null on either side gives false. Classes are
// compared by pointer, so the answer for arrays and generic instances depends on each being made
// only once, as GetArrayClass and GenericInstanceOf do.
bool IsSubclassOf(const Class* klass, const Class* base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        if (c == base)
            return true;
        // Interfaces are looked at on each step up the parent chain, so one listed only on a base
        // class is found. The recursion also covers interfaces that extend other interfaces.
        if (base->flags & kTypeInterface)
            for (const Class* i : c->interfaces)
                if (IsSubclassOf(i, base))
                    return true;
    }
    return false;
}

int32_t GetElementSize(const Class* klass)
{
    if (klass == nullptr)
        return -1;
    // An instance starts as a copy of its definition, so its own elementSize is only a snapshot.
    // Reading the definition's also picks up a size set there after the instance was made.
    if (klass->genericDefinition)
        return klass->genericDefinition->elementSize;
    return klass->elementSize;
}

// Only rank 1 is supported. An array of arrays is made by applying this twice, which gives a name
// such as "Int32[][]".
Class* GetArrayClass(Class* elementClass, int rank)
{
    if (elementClass == nullptr || rank != 1)
        return nullptr;
    // Made once and kept: every later array of the class reads it without
    // the lock.
    std::atomic_ref<Class*> made(elementClass->arrayClass);
    // The acquire pairs with the release store at the end: a thread that sees the pointer also
    // sees every field filled in before it was stored.
    if (Class* k = made.load(std::memory_order_acquire))
        return k;
    internal::Registry& reg = internal::Storage();
    std::lock_guard<std::recursive_mutex> lock(reg.lateLock);
    // Another thread may have made the class between the first check and taking the lock. A
    // relaxed load is enough here because the lock already orders it after that thread's store.
    if (Class* k = made.load(std::memory_order_relaxed))
        return k;
    Class* k = new Class();
    k->name = elementClass->name + "[]";
    k->nameSpace = elementClass->nameSpace;
    k->image = elementClass->image;
    k->parent = reg.arrayClass;
    k->declaringType = nullptr;
    k->flags = kTypePublic | kTypeSealed | kTypeSerializable;
    k->instanceSize = static_cast<int32_t>(sizeof(Array));
    k->elementSize = 8;
    k->elementType = kElementSzArray;
    k->valueType = false;
    k->enumType = false;
    k->generic = false;
    k->genericParameter = false;
    k->hasReferences = true;
    k->elementClass = elementClass;
    k->genericDefinition = nullptr;
    k->finalizer = nullptr;
    k->arrayClass = nullptr;
    k->systemType = nullptr;
    // Both types point back at the class itself, so they can only be filled in once it is
    // allocated.
    k->byValue = Type{k, kElementSzArray, false};
    k->byReference = Type{k, kElementSzArray, true};
    made.store(k, std::memory_order_release);
    return k;
}

Class* GetGenericInstance(Class* definition, const std::vector<Class*>& arguments)
{
    internal::GetRegistry();
    return internal::GenericInstanceOf(definition, arguments);
}

// Returns the one instance for a definition and argument list, making it on first use. Null when
// the definition is null, not generic, or already an instance. The lock must be recursive, since
// building an instance can call this function and GetArrayClass, which take it again.
Class* internal::GenericInstanceOf(Class* definition, const std::vector<Class*>& arguments)
{
    if (definition == nullptr || !definition->generic || definition->genericDefinition != nullptr)
        return nullptr;
    internal::Registry& reg = internal::Storage();
    std::lock_guard<std::recursive_mutex> lock(reg.lateLock);
    std::vector<Class*>& instances = reg.genericInstances;
    // Arguments are compared by pointer and in order, so the same list gives the same Class and
    // pointer equality can stand for type identity.
    for (Class* k : instances)
        if (k->genericDefinition == definition && k->genericArguments == arguments)
            return k;
    Class* k = new Class(*definition);
    k->genericDefinition = definition;
    k->genericArguments = arguments;
    k->elementType = kElementGenericInst;
    k->byValue = Type{k, kElementGenericInst, false};
    k->byReference = Type{k, kElementGenericInst, true};
    // The copy brought along the definition's cached array class and type object. Without clearing
    // them, the instance would report the definition's as its own.
    k->arrayClass = nullptr;
    k->systemType = nullptr;
    k->fields.clear();
    for (const Field* f : definition->fields)
    {
        // Each field is duplicated because its parent and type may differ per instance; the
        // definition's field must stay unchanged for later instances.
        Field* copy = new Field(*f);
        copy->parent = k;
        const Class* fk = f->type->klass;
        int rank = 0;
        // Array layers are peeled off and counted so the element can be substituted: a "T0[][]"
        // field leaves T0 with rank 2, and the loop further down wraps the actual class twice
        // again.
        while (fk->elementType == kElementSzArray)
        {
            fk = fk->elementClass;
            ++rank;
        }
        auto substitute = [&](Class* a)
        {
            if (!a->genericParameter)
                return a;
            // The position is read from the digits after the first character of the parameter's
            // name: "T1" is argument 1, and a plain "T" parses as 0. A position beyond the
            // argument list falls back to the object class.
            const size_t index = static_cast<size_t>(std::atoi(a->name.c_str() + 1));
            return index < arguments.size() ? arguments[index] : reg.objectClass;
        };
        Class* actual = nullptr;
        if (fk->genericParameter)
            actual = substitute(const_cast<Class*>(fk));
        else if (fk->genericDefinition != nullptr &&
                 std::any_of(fk->genericArguments.begin(), fk->genericArguments.end(),
                             [](const Class* a) { return a->genericParameter; }))
        {
            // A field of an instance over this class's parameters ("EventAction`1<T0>").
            std::vector<Class*> fieldArguments;
            for (Class* a : fk->genericArguments)
                fieldArguments.push_back(substitute(a));
            actual = GenericInstanceOf(fk->genericDefinition, fieldArguments);
        }
        // Null here means the field does not depend on the parameters, so the copy keeps sharing
        // the definition's type.
        if (actual != nullptr)
        {
            for (int i = 0; i < rank; ++i)
                actual = GetArrayClass(actual, 1);
            copy->type = f->type->byRef ? &actual->byReference : &actual->byValue;
        }
        k->fields.push_back(copy);
    }
    k->parentArguments.clear();
    if (!definition->parentArguments.empty() && definition->parent != nullptr)
    {
        // The parent instance of these arguments ("EventCall`1<T>" for
        // "CachedArgumentCall`1<T>").
        Class* parentDefinition =
            definition->parent->genericDefinition ? definition->parent->genericDefinition : definition->parent;
        // With arguments {Single}, a parent argument T0 becomes Single, and arguments that are not
        // parameters pass through as they are. IsSubclassOf follows parent by pointer, so the
        // parent has to be the exact instance. If none can be made, the parent copied from the
        // definition stays.
        std::vector<Class*> parentArguments;
        for (Class* a : definition->parentArguments)
        {
            if (a->genericParameter)
            {
                const size_t index = static_cast<size_t>(std::atoi(a->name.c_str() + 1));
                a = index < arguments.size() ? arguments[index] : reg.objectClass;
            }
            parentArguments.push_back(a);
        }
        if (Class* parent = GenericInstanceOf(parentDefinition, parentArguments))
            k->parent = parent;
    }
    instances.push_back(k);
    return k;
}

// Made on first request and kept on the class, so repeated calls give the same object and type
// objects can be compared by reference. The lock covers both the check and the creation, so two
// threads cannot each make one.
SystemType* GetSystemType(Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    internal::Registry& reg = internal::GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(reg.lateLock);
    if (klass->systemType == nullptr)
    {
        // Type objects live as long as their class: permanent, scanned memory.
        auto* t = static_cast<SystemType*>(internal::AllocatePermanentMemory(sizeof(SystemType)));
        // klass is the class of the type object itself, while type is the class it describes.
        t->klass = reg.typeClass;
        t->type = klass;
        klass->systemType = t;
    }
    return klass->systemType;
}

// An attribute derived from the requested one also matches.
bool HasAttribute(const std::vector<Class*>& attributes, const Class* attribute)
{
    for (const Class* a : attributes)
        if (IsSubclassOf(a, attribute))
            return true;
    return false;
}

namespace
{
template <typename Member>
const std::vector<std::string>* ArgumentsOf(const Member* member, const Class* attribute)
{
    // The two lists run in parallel by index, and the loop stops at the shorter one. The first
    // matching attribute wins. The result points into the member's own storage, and an empty list
    // (found, no arguments) differs from null (not found).
    if (member == nullptr || attribute == nullptr)
        return nullptr;
    for (size_t i = 0; i < member->attributes.size() && i < member->attributeArguments.size(); ++i)
        if (IsSubclassOf(member->attributes[i], attribute))
            return &member->attributeArguments[i];
    return nullptr;
}
} // namespace

const std::vector<std::string>* GetAttributeArguments(const Class* klass, const Class* attribute)
{
    return ArgumentsOf(klass, attribute);
}

const std::vector<std::string>* GetAttributeArguments(const Field* field, const Class* attribute)
{
    return ArgumentsOf(field, attribute);
}

const std::vector<std::string>* GetAttributeArguments(const Method* method, const Class* attribute)
{
    return ArgumentsOf(method, attribute);
}

// Bases are not searched. Among overloads with the same parameter count, the first one listed is
// returned, whatever its parameter types.
const Method* DeclaredMethod(const Class* klass, const char* name, size_t parameterCount)
{
    if (klass == nullptr)
        return nullptr;
    for (const Method* m : klass->methods)
        if (m->name == name && m->params.size() == parameterCount)
            return m;
    return nullptr;
}

// The table is keyed by the method being called and gives the one to run for this class. A method
// without an entry is returned unchanged, so callers can pass non-virtual methods too. Parents are
// not walked, so inherited overrides must be in the class's own table.
const Method* GetVirtualMethod(const Class* klass, const Method* method)
{
    if (klass == nullptr || method == nullptr)
        return method;
    auto it = klass->vtable.find(method);
    return it == klass->vtable.end() ? method : it->second;
}

namespace
{
// A nested class takes its prefix from the outermost class, as in "Ns.Outer+Inner"; its own
// namespace is not used.
std::string ClassFullName(const Class* k)
{
    if (k->declaringType)
        return ClassFullName(k->declaringType) + "+" + k->name;
    return k->nameSpace.empty() ? k->name : k->nameSpace + "." + k->name;
}
}

// Builds the name from the inside out: a by-reference List`1 of Int32 arrays gives
// "System.Collections.Generic.List`1<System.Int32[]>&". Elements and arguments are named through
// their byValue type, so "&" can only appear at the very end.
std::string GetTypeFullName(const Type* type)
{
    if (type == nullptr || type->klass == nullptr)
        return "";
    std::string name;
    const Class* k = type->klass;
    if (k->elementType == kElementSzArray && k->elementClass)
        name = GetTypeFullName(&k->elementClass->byValue) + "[]";
    else
    {
        name = ClassFullName(k->genericDefinition ? k->genericDefinition : k);
        if (!k->genericArguments.empty())
        {
            name += "<";
            for (size_t i = 0; i < k->genericArguments.size(); ++i)
                name += (i ? "," : "") + GetTypeFullName(&k->genericArguments[i]->byValue);
            name += ">";
        }
    }
    if (type->byRef)
        name += "&";
    return name;
}
}
