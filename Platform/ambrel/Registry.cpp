// The class registry: the registration functions added before the first
// query (the class library's, each assembly's, a program's own blocks) run
// once, then every name is linked to its record.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/IteratorStep.h"
#include "Platform/ambrel/RuntimeInternal.h"

// The class library's blocks, one per file of this folder.
void AMBREL_CLASSES_FUNCTION(AmbrelAsyncCall)();
void AMBREL_CLASSES_FUNCTION(AmbrelClassLibrary)();
void AMBREL_CLASSES_FUNCTION(AmbrelCorlib)();
void AMBREL_CLASSES_FUNCTION(AmbrelCoroutineIterator)();
void AMBREL_CLASSES_FUNCTION(AmbrelFileIO)();
void AMBREL_CLASSES_FUNCTION(AmbrelMarshal)();
void AMBREL_CLASSES_FUNCTION(AmbrelText)();

namespace ambrel
{
namespace
{
// A function-local static is built on first use, so a Registrar in another source file can add to
// it during static initialisation, whatever order the files are initialised in.
std::vector<void (*)()>& RegistrationFunctions()
{
    static std::vector<void (*)()> functions;
    return functions;
}

// Owns the definitions between their registration and the end of Link; GetRegistry deletes them
// afterwards.
std::vector<ClassDef*>& PendingDefinitions()
{
    static std::vector<ClassDef*> defs;
    return defs;
}

// Each definition is allocated on its own, so the reference a ClassBuilder keeps stays valid while
// the list grows. It ends when GetRegistry deletes the definitions, so a builder is not to be kept
// beyond its registration function.
ClassDef& NewDefinition(const char* assembly, const char* nameSpace, const char* name, ClassKind kind)
{
    ClassDef* def = new ClassDef();
    def->assembly = assembly;
    def->nameSpace = nameSpace ? nameSpace : "";
    def->name = name;
    def->kind = kind;
    def->hasParent = false;
    def->nested = false;
    def->flags = kTypePublic;
    def->instanceSize = static_cast<int32_t>(sizeof(Object));
    def->genericArity = 0;
    def->finalizer = nullptr;
    PendingDefinitions().push_back(def);
    return *def;
}

std::string FullName(const std::string& nameSpace, const std::string& name)
{
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

// The special element code of a System type, or 0 for an ordinary class. Link asks only for
// classes of mscorlib, so a type named System.Int32 in another assembly stays an ordinary one.
uint8_t ElementTypeOfCorlibName(const std::string& nameSpace, const std::string& name)
{
    if (nameSpace != "System")
        return 0;
    static const struct
    {
        const char* name;
        uint8_t code;
    } kCodes[] = {
        {"Void", kElementVoid},      {"Boolean", kElementBoolean}, {"Char", kElementChar},     {"SByte", kElementI1},
        {"Byte", kElementU1},        {"Int16", kElementI2},        {"UInt16", kElementU2},     {"Int32", kElementI4},
        {"UInt32", kElementU4},      {"Int64", kElementI8},        {"UInt64", kElementU8},     {"Single", kElementR4},
        {"Double", kElementR8},      {"String", kElementString},   {"IntPtr", kElementI},      {"UIntPtr", kElementU},
        {"Object", kElementObject},  {"TypedReference", kElementTypedByRef},
    };
    for (const auto& c : kCodes)
        if (name == c.name)
            return c.code;
    return 0;
}

// Size in bytes of a value of that code, with native integers at 8 as on a 64-bit platform.
int32_t PrimitiveSize(uint8_t code)
{
    switch (code)
    {
    case kElementVoid: return 0;
    case kElementBoolean:
    case kElementI1:
    case kElementU1: return 1;
    case kElementChar:
    case kElementI2:
    case kElementU2: return 2;
    case kElementI4:
    case kElementU4:
    case kElementR4: return 4;
    case kElementI8:
    case kElementU8:
    case kElementR8:
    case kElementI:
    case kElementU: return 8;
    case kElementTypedByRef: return -1;
    default: return 8;
    }
}

// Copies the element type into both Type records, so it has to run once `elementType` is final.
// Signatures compare the addresses of these records, which is why they live inside the class and
// are not made per use.
void InitTypes(Class* k)
{
    k->byValue = Type{k, k->elementType, false};
    k->byReference = Type{k, k->elementType, true};
}

// Starting values for a reference class without parent or members; the caller fills in the rest
// and then calls InitTypes.
Class* NewClassRecord()
{
    Class* k = new Class();
    k->image = nullptr;
    k->parent = nullptr;
    k->declaringType = nullptr;
    k->flags = 0;
    k->instanceSize = static_cast<int32_t>(sizeof(Object));
    k->elementSize = 8;
    k->elementType = kElementClass;
    k->valueType = false;
    k->enumType = false;
    k->generic = false;
    k->genericParameter = false;
    k->hasReferences = false;
    k->elementClass = nullptr;
    k->genericDefinition = nullptr;
    k->finalizer = nullptr;
    k->arrayClass = nullptr;
    k->systemType = nullptr;
    return k;
}

}
namespace internal
{
// Declared ahead for code that needs the registry without building it, as AddRegistrationFunction
// does when it tests `built`.
Registry& Storage();
}
namespace
{

// Name resolution for Link, with each accepted definition paired with its record so that later
// passes can go back to what was registered.
struct Linker
{
    internal::Registry& reg;
    std::vector<std::pair<ClassDef*, Class*>> pairs;

    // Keeps the first message only. Linking goes on after most failures, and later messages may
    // just follow from the first.
    void Fail(const std::string& message)
    {
        if (reg.error.empty())
            reg.error = message;
    }

    // Type parameters are identified by position and shared by all generic definitions, so "!0" is
    // the same record everywhere and pointer comparison works. Asking for index 2 of an empty list
    // makes T0, T1 and T2.
    Class* GenericParameter(int index)
    {
        std::vector<Class*>& genericParameters = reg.genericParameters;
        while (static_cast<int>(genericParameters.size()) <= index)
        {
            Class* p = NewClassRecord();
            p->name = "T" + std::to_string(genericParameters.size());
            p->genericParameter = true;
            p->flags = kTypeInterface;
            p->elementType = kElementVar;
            InitTypes(p);
            genericParameters.push_back(p);
        }
        return genericParameters[index];
    }

    // A name such as "!1" means type parameter 1; other names are looked up in the images. An
    // unknown name records an error and gives null, which callers have to handle.
    Class* Resolve(const TypeRef& ref, const char* context)
    {
        if (ref.name[0] == '!')
            return GenericParameter(std::atoi(ref.name + 1));
        Class* k = internal::FindClassAnywhere(ref.nameSpace, ref.name);
        if (k == nullptr)
            Fail(std::string("unknown type ") + FullName(ref.nameSpace, ref.name) + " used by " + context);
        return k;
    }

    const Type* ResolveType(const TypeRef& ref, const char* context)
    {
        Class* k = Resolve(ref, context);
        if (k == nullptr)
            return nullptr;
        // Each rank wraps the type in another one-dimensional array: rank 2 is an array of arrays,
        // not a two-dimensional one.
        for (int i = 0; i < ref.rank; ++i)
            k = GetArrayClass(k, 1);
        return ref.byRef ? &k->byReference : &k->byValue;
    }
};

// Same name and same parameter types; the return type does not count. Types are compared by
// address, which works because ResolveType hands out the one record inside each class.
bool SameSignature(const Method* a, const Method* b)
{
    if (a->name != b->name || a->params.size() != b->params.size())
        return false;
    for (size_t i = 0; i < a->params.size(); ++i)
        if (a->params[i] != b->params[i])
            return false;
    return true;
}

// Gathers the interfaces of the class, of its bases and those the interfaces themselves extend. An
// interface is added before the recursion into it, so duplicates and cycles end at the search.
void CollectInterfaces(const Class* k, std::vector<Class*>& out)
{
    for (const Class* c = k; c != nullptr; c = c->parent)
        for (Class* i : c->interfaces)
            if (std::find(out.begin(), out.end(), i) == out.end())
            {
                out.push_back(i);
                CollectInterfaces(i, out);
            }
}

// Fills the class's table of overrides: for every virtual method of a base
// class or an interface, the most derived method of the same signature.
void BuildVTable(Class* k)
{
    // The chain starts at the class itself, so the first match found along it is the most derived
    // one.
    k->vtable.clear();
    std::vector<const Class*> chain;
    for (const Class* c = k; c != nullptr; c = c->parent)
        chain.push_back(c);
    std::vector<Class*> interfaces;
    CollectInterfaces(k, interfaces);

    // Methods without an invoker, such as abstract ones, are passed over. A virtual method nobody
    // implements thus gets no entry in the table rather than one that cannot be called.
    auto mostDerived = [&](const Method* base) -> const Method* {
        for (const Class* c : chain)
            for (const Method* m : c->methods)
                if (m->invoker != nullptr && SameSignature(m, base) && (m->flags & kMethodStatic) == 0)
                    return m;
        return nullptr;
    };
    // Keys are the declarations a caller may hold. If A declares a virtual M, B overrides it and C
    // adds nothing, C's table maps A's M to B's.
    for (const Class* c : chain)
        for (const Method* m : c->methods)
            if (m->flags & kMethodVirtual)
                if (const Method* impl = mostDerived(m))
                    k->vtable[m] = impl;
    // Interface methods need no virtual flag to be mapped, and the implementation may come from a
    // base class.
    for (const Class* i : interfaces)
        for (const Method* m : i->methods)
            if (const Method* impl = mostDerived(m))
                k->vtable[m] = impl;
}

// Tells whether a field makes its owner hold references: a value type passes on its own answer,
// any other type but void is a reference. By-ref and missing types count as none.
bool FieldHoldsReferences(const Type* t)
{
    if (t == nullptr || t->byRef)
        return false;
    const Class* k = t->klass;
    if (k->valueType)
        return k->hasReferences;
    return k->elementType != kElementVoid;
}

// Works out element size, reference flag and inherited finalizer. The flag is only ever raised, so
// Link can call this repeatedly while facts spread from inner value types to outer ones.
void ComputeLayoutFacts(Class* k)
{
    if (k->parent && k->parent->hasReferences && !k->valueType)
        k->hasReferences = true;
    for (Field* f : k->fields)
        if ((f->flags & kFieldStatic) == 0 && FieldHoldsReferences(f->type))
            k->hasReferences = true;
    // An enum takes up as much as its underlying type, so that class's size must have been
    // computed for this to settle.
    if (k->enumType && k->elementClass)
        k->elementSize = k->elementClass->elementSize;
    else if (k->valueType)
    {
        // A struct's size is its boxed size less the header; primitives take theirs from the code
        // instead.
        const uint8_t code = k->elementType;
        k->elementSize = code == kElementValueType ? k->instanceSize - static_cast<int32_t>(sizeof(Object))
                                                   : PrimitiveSize(code);
    }
    else if (k->elementType == kElementVoid)
        k->elementSize = 0;
    else
        k->elementSize = 8;
    // Bases are handled first, so taking the direct parent's finalizer also brings one from
    // further up.
    if (k->finalizer == nullptr && k->parent)
        k->finalizer = k->parent->finalizer;
}

// Turns the definitions into linked records in passes that depend on each other. All records are
// made first, so a name may refer to a class registered later; then come parents and interfaces,
// the loop check, fields and methods, layout bases first, override tables, and last the generic
// instances, which need complete definitions. Errors go to reg.error, and unresolved member types
// fall back to System.Object so that later passes meet no null type.
void Link(internal::Registry& reg, std::vector<ClassDef*>& defs)
{
    // A field whose generic type is set provisionally to its definition, together with the
    // arguments for the instance that replaces it at the end.
    struct PendingGenericField
    {
        Field* field;
        Class* definition;
        std::vector<Class*> arguments;
    };
    std::vector<PendingGenericField> pendingGenericFields;

    Linker linker{reg, {}};
    // Images: corlib first.
    auto imageFor = [&](const char* assembly) {
        for (Image* img : reg.images)
            if (img->name == assembly)
                return img;
        Image* img = new Image();
        img->name = assembly;
        img->corlib = std::strcmp(assembly, "mscorlib.dll") == 0;
        // mscorlib goes to the front because FindClassAnywhere searches the images in order, so
        // its class wins when another assembly has one of the same full name.
        if (img->corlib)
            reg.images.insert(reg.images.begin(), img);
        else
            reg.images.push_back(img);
        return img;
    };
    imageFor("mscorlib.dll");

    for (ClassDef* def : defs)
    {
        Image* img = imageFor(def->assembly);
        const std::string key = FullName(def->nameSpace, def->name);
        // The first registration stays. The second gets no record and no pair, so the later passes
        // do not see it.
        if (img->byFullName.count(key))
        {
            linker.Fail("class " + key + " registered twice in " + img->name);
            continue;
        }
        Class* k = NewClassRecord();
        k->name = def->name;
        k->nameSpace = def->nameSpace;
        k->image = img;
        k->flags = def->flags;
        k->instanceSize = def->instanceSize;
        k->finalizer = def->finalizer;
        k->generic = def->genericArity > 0;
        switch (def->kind)
        {
        case ClassKind::kClass: k->elementType = kElementClass; break;
        case ClassKind::kInterface:
            k->elementType = kElementClass;
            k->flags |= kTypeInterface | kTypeAbstract;
            break;
        case ClassKind::kValueType:
            k->valueType = true;
            k->elementType = kElementValueType;
            k->flags |= kTypeSealed;
            break;
        case ClassKind::kEnum:
            k->valueType = true;
            k->enumType = true;
            k->elementType = kElementValueType;
            k->flags |= kTypeSealed;
            break;
        }
        // Replaces the general code for the built-in types, and must come before InitTypes copies
        // it.
        if (img->corlib)
            if (uint8_t code = ElementTypeOfCorlibName(k->nameSpace, k->name))
                k->elementType = code;
        InitTypes(k);
        img->classes.push_back(k);
        img->byFullName[key] = k;
        reg.classes.push_back(k);
        linker.pairs.emplace_back(def, k);
    }

    reg.objectClass = internal::FindClassAnywhere("System", "Object");
    reg.valueTypeClass = internal::FindClassAnywhere("System", "ValueType");
    reg.enumClass = internal::FindClassAnywhere("System", "Enum");
    reg.voidClass = internal::FindClassAnywhere("System", "Void");
    reg.stringClass = internal::FindClassAnywhere("System", "String");
    reg.arrayClass = internal::FindClassAnywhere("System", "Array");
    reg.typeClass = internal::FindClassAnywhere("System", "Type");
    reg.exceptionClass = internal::FindClassAnywhere("System", "Exception");
    reg.delegateClass = internal::FindClassAnywhere("System", "Delegate");
    reg.multicastDelegateClass = internal::FindClassAnywhere("System", "MulticastDelegate");
    reg.booleanClass = internal::FindClassAnywhere("System", "Boolean");
    reg.int32Class = internal::FindClassAnywhere("System", "Int32");
    reg.iteratorClass = internal::FindClassAnywhere("Ambrel", "CoroutineIterator");
    // StepIterator compares an enumerator's class with this pointer to choose its inline path.
    internal::gIteratorClass = reg.iteratorClass;
    // Default parents and the fallback for unknown member types both need System.Object, so
    // nothing after this could be linked.
    if (reg.objectClass == nullptr)
    {
        linker.Fail("the class library is missing System.Object");
        return;
    }

    // Parents, nesting, interfaces and attributes. A parent that is a generic
    // instance links to its definition first (whose members and layout the
    // instance shares); closed instances replace it once everything is linked.
    std::unordered_map<const Class*, int> arities;
    // The class record keeps only whether it is generic, so the number of parameters comes from
    // the definitions. It is collected for all of them first, as a parent may be registered after
    // its child.
    for (auto& [def, k] : linker.pairs)
        arities[k] = def->genericArity;
    std::vector<Class*> instanceParents;
    for (auto& [def, k] : linker.pairs)
    {
        const std::string context = FullName(k->nameSpace, k->name);
        if (def->hasParent)
        {
            k->parent = linker.Resolve(def->parent, context.c_str());
            if (k->parent != nullptr && !def->parentArguments.empty())
            {
                const int arity = arities.count(k->parent) ? arities[k->parent] : 0;
                if (arity != static_cast<int>(def->parentArguments.size()))
                {
                    linker.Fail("class " + context + " derives from " + FullName(def->parent.nameSpace, def->parent.name) +
                                " with " + std::to_string(def->parentArguments.size()) + " type arguments; it takes " +
                                std::to_string(arity));
                    continue;
                }
                for (const TypeRef& a : def->parentArguments)
                {
                    Class* ak = linker.Resolve(a, context.c_str());
                    if (ak == nullptr)
                        break;
                    // "!0" has a meaning only inside a generic class; elsewhere nothing would ever
                    // replace it.
                    if (ak->genericParameter && def->genericArity == 0)
                    {
                        linker.Fail("class " + context + " names a type parameter but is not generic");
                        break;
                    }
                    k->parentArguments.push_back(ak);
                }
                // All arguments or none: after a failed one the partial list is dropped, so later
                // passes can rely on a list that matches the parent's arity.
                if (k->parentArguments.size() == def->parentArguments.size())
                    instanceParents.push_back(k);
                else
                    k->parentArguments.clear();
            }
        }
        else if (k == reg.objectClass || def->kind == ClassKind::kInterface)
            k->parent = nullptr;
        else if (def->kind == ClassKind::kEnum)
            k->parent = reg.enumClass;
        else if (def->kind == ClassKind::kValueType && k != reg.valueTypeClass)
            k->parent = reg.valueTypeClass;
        else
            k->parent = reg.objectClass;
        if (def->nested)
            k->declaringType = linker.Resolve(def->declaringType, context.c_str());
        if (def->kind == ClassKind::kEnum)
            k->elementClass = linker.Resolve(def->enumUnderlying, context.c_str());
        for (const TypeRef& i : def->interfaces)
            if (Class* ik = linker.Resolve(i, context.c_str()))
                k->interfaces.push_back(ik);
        for (const AttributeRef& a : def->attributes)
            if (Class* ak = linker.Resolve(a.type, context.c_str()))
            {
                // The two lists run in parallel: entry i of the arguments belongs to attribute i.
                k->attributes.push_back(ak);
                k->attributeArguments.push_back(a.arguments);
            }
    }
    // A parent chain that loops would hang every lookup.
    for (auto& [def, k] : linker.pairs)
    {
        // The step limit catches a class that only leads into a loop. With A deriving from B, and
        // B and C from each other, the walk from A never returns to A and stops after 256 steps.
        // Clearing the parent makes the chain finite for the depth count and the override tables
        // that follow.
        int steps = 0;
        for (Class* c = k->parent; c != nullptr; c = c->parent)
            if (++steps > 256 || c == k)
            {
                linker.Fail("class " + FullName(k->nameSpace, k->name) + " derives from itself");
                k->parent = nullptr;
                break;
            }
    }
    // Fields and methods.
    for (auto& [def, k] : linker.pairs)
    {
        const std::string context = FullName(k->nameSpace, k->name);
        for (const FieldDef& fd : def->fields)
        {
            Field* f = new Field();
            f->name = fd.name;
            f->parent = k;
            f->type = linker.ResolveType(fd.type, context.c_str());
            // The instance cannot be made yet, since the definition may not have its own fields;
            // until then the field has the definition as its type.
            if (!fd.genericArguments.empty() && f->type != nullptr)
            {
                std::vector<Class*> arguments;
                for (const TypeRef& a : fd.genericArguments)
                    if (Class* ak = linker.Resolve(a, context.c_str()))
                        arguments.push_back(ak);
                pendingGenericFields.push_back({f, f->type->klass, arguments});
            }
            f->offset = fd.offset;
            f->flags = fd.flags;
            f->staticAddress = fd.staticAddress;
            for (const AttributeRef& a : fd.attributes)
                if (Class* ak = linker.Resolve(a.type, context.c_str()))
                {
                    f->attributes.push_back(ak);
                    f->attributeArguments.push_back(a.arguments);
                }
            // Keeps `type` non-null for the layout pass and the metadata writer, while the error
            // recorded by the linker tells what went wrong.
            if (f->type == nullptr)
                f->type = &reg.objectClass->byValue;
            k->fields.push_back(f);
        }
        for (const MethodDef& md : def->methods)
        {
            Method* m = new Method();
            m->name = md.name;
            m->klass = k;
            m->flags = md.flags;
            m->genericDefinition = md.genericDefinition;
            m->returnType = linker.ResolveType(md.returnType, context.c_str());
            if (m->returnType == nullptr)
                m->returnType = &reg.objectClass->byValue;
            for (const TypeRef& p : md.params)
            {
                const Type* t = linker.ResolveType(p, context.c_str());
                // An unresolved parameter still takes its place, so the parameter count stays as
                // registered.
                m->params.push_back(t ? t : &reg.objectClass->byValue);
            }
            m->invoker = md.invoker;
            m->body = md.body;
            m->bodySignature = md.bodySignature;
            m->baseMethod = nullptr;
            for (const AttributeRef& a : md.attributes)
                if (Class* ak = linker.Resolve(a.type, context.c_str()))
                {
                    m->attributes.push_back(ak);
                    m->attributeArguments.push_back(a.arguments);
                }
            k->methods.push_back(m);
        }
    }
    // Sizes and reference flags, bases before derived classes.
    std::vector<Class*> ordered;
    for (auto& [def, k] : linker.pairs)
        ordered.push_back(k);
    // Number of bases above a class: 0 for System.Object, 1 for a class directly below it. Sorting
    // by it puts each base before its derived classes.
    auto depth = [](const Class* k) {
        int d = 0;
        for (const Class* c = k->parent; c; c = c->parent)
            ++d;
        return d;
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const Class* a, const Class* b) { return depth(a) < depth(b); });
    // Value types nested in value types need their inner facts first; two
    // rounds settle every realistic nesting.
    for (int round = 0; round < 3; ++round)
        for (Class* k : ordered)
            ComputeLayoutFacts(k);
    for (Class* k : ordered)
    {
        BuildVTable(k);
        // Finds the nearest virtual method of the same signature in the bases. The outer loop ends
        // once one is set, so an override two levels down points to the middle class's method if
        // that is virtual too.
        for (Method* m : k->methods)
            if (k->parent)
                for (const Class* c = k->parent; c && !m->baseMethod; c = c->parent)
                    for (const Method* bm : c->methods)
                        if ((bm->flags & kMethodVirtual) && SameSignature(bm, m))
                        {
                            m->baseMethod = bm;
                            break;
                        }
    }
    // Fields of generic instances, once their definitions are complete; those
    // over a definition's own parameters first, as closed instances copy them.
    auto open = [](const std::vector<Class*>& arguments) {
        // True when at least one argument is still a type parameter.
        return std::any_of(arguments.begin(), arguments.end(), [](const Class* a) { return a->genericParameter; });
    };
    for (bool openPass : {true, false})
        for (const PendingGenericField& p : pendingGenericFields)
            if (open(p.arguments) == openPass)
                if (Class* instance = internal::GenericInstanceOf(p.definition, p.arguments))
                    p.field->type = &instance->byValue;
    // Closed generic-instance parents; open ones are made per instance.
    for (Class* k : instanceParents)
    {
        // An open parent stays the definition, with the arguments kept in parentArguments; the
        // metadata writer relies on that to spell them out.
        if (!open(k->parentArguments))
            if (Class* instance = internal::GenericInstanceOf(k->parent, k->parentArguments))
                k->parent = instance;
    }
}
}

// ---- builder --------------------------------------------------------------

ClassBuilder& ClassBuilder::Parent(const char* nameSpace, const char* name)
{
    // Only the names are recorded, to be resolved by Link once every class is known. TypeRef keeps
    // the pointers, so the texts must live until then, as string literals do.
    m_Def->hasParent = true;
    m_Def->parent = TypeRef{nameSpace, name};
    return *this;
}

ClassBuilder& ClassBuilder::Parent(const char* nameSpace, const char* name, std::initializer_list<TypeRef> arguments)
{
    Parent(nameSpace, name);
    m_Def->parentArguments.assign(arguments.begin(), arguments.end());
    return *this;
}

ClassBuilder& ClassBuilder::NestedIn(const char* nameSpace, const char* name)
{
    // Sets the declaring type only; it affects neither the parent nor the layout.
    m_Def->nested = true;
    m_Def->declaringType = TypeRef{nameSpace, name};
    return *this;
}

ClassBuilder& ClassBuilder::Implements(const char* nameSpace, const char* name)
{
    m_Def->interfaces.push_back(TypeRef{nameSpace, name});
    return *this;
}

ClassBuilder& ClassBuilder::Attribute(const char* nameSpace, const char* name,
                                      std::initializer_list<const char*> arguments)
{
    // The attribute's class is looked up by name in Link, so it may be registered after the class
    // it marks.
    m_Def->attributes.push_back(AttributeRef{TypeRef{nameSpace, name}, {arguments.begin(), arguments.end()}});
    return *this;
}

ClassBuilder& ClassBuilder::Flags(uint32_t flags)
{
    // Adds bits to those already there, kTypePublic included, and cannot clear any.
    m_Def->flags |= flags;
    return *this;
}

ClassBuilder& ClassBuilder::Abstract()
{
    m_Def->flags |= kTypeAbstract;
    return *this;
}

ClassBuilder& ClassBuilder::Finalizer(void (*finalizer)(Object*))
{
    // Derived classes without a finalizer of their own take this one over when the layout is
    // computed.
    m_Def->finalizer = finalizer;
    return *this;
}

ClassBuilder& ClassBuilder::FieldOfGenericType(const char* name, TypeRef definition,
                                               std::initializer_list<TypeRef> arguments, int32_t offset,
                                               uint16_t flags)
{
    // The definition serves as the field's type until Link has made the instance from the
    // arguments.
    FieldDef field{name, definition, offset, flags, nullptr, {}};
    field.genericArguments.assign(arguments.begin(), arguments.end());
    return AddField(std::move(field));
}

ClassBuilder& ClassBuilder::FieldOfType(const char* name, TypeRef type, int32_t offset, uint16_t flags)
{
    return AddField(FieldDef{name, type, offset, flags, nullptr, {}});
}

ClassBuilder& ClassBuilder::FieldAttribute(const char* nameSpace, const char* name,
                                           std::initializer_list<const char*> arguments)
{
    // Marks the field added last, so it has to follow that field's line; before the first field it
    // does nothing.
    if (!m_Def->fields.empty())
        m_Def->fields.back().attributes.push_back(
            AttributeRef{TypeRef{nameSpace, name}, {arguments.begin(), arguments.end()}});
    return *this;
}

ClassBuilder& ClassBuilder::AbstractMethod(const char* name, TypeRef returnType, std::initializer_list<TypeRef> params,
                                           uint16_t flags)
{
    // The null invoker marks a method without a body, which BuildVTable does not accept as an
    // implementation.
    return AddMethod(MethodDef{name, flags, false, returnType, std::vector<TypeRef>(params), nullptr, {}});
}

ClassBuilder& ClassBuilder::RawMethod(const char* name, TypeRef returnType, std::initializer_list<TypeRef> params,
                                      Invoker invoker, uint16_t flags)
{
    return AddMethod(MethodDef{name, flags, false, returnType, std::vector<TypeRef>(params), invoker, {}});
}

ClassBuilder& ClassBuilder::RawMethodOf(const char* name, TypeRef returnType, std::vector<TypeRef> params,
                                        Invoker invoker, uint16_t flags)
{
    return AddMethod(MethodDef{name, flags, false, returnType, std::move(params), invoker, {}});
}

ClassBuilder& ClassBuilder::GenericMethodDefinition(const char* name, TypeRef returnType,
                                                    std::initializer_list<TypeRef> params)
{
    // Recorded as a generic definition without an invoker, so it describes the method but is not
    // itself callable.
    return AddMethod(MethodDef{name, kMethodPublic, true, returnType, std::vector<TypeRef>(params), nullptr, {}});
}

ClassBuilder& ClassBuilder::Virtual()
{
    // Applies to the method added last, which is why AddMethod puts even a repeated method at the
    // end.
    if (!m_Def->methods.empty())
        m_Def->methods.back().flags |= kMethodVirtual;
    return *this;
}

ClassBuilder& ClassBuilder::MethodAttribute(const char* nameSpace, const char* name,
                                            std::initializer_list<const char*> arguments)
{
    if (!m_Def->methods.empty())
        m_Def->methods.back().attributes.push_back(
            AttributeRef{TypeRef{nameSpace, name}, {arguments.begin(), arguments.end()}});
    return *this;
}

ClassBuilder& ClassBuilder::AddField(FieldDef&& field)
{
    m_Def->fields.push_back(std::move(field));
    return *this;
}

namespace
{
// Compares the texts, not the pointers: equal literals in different source files may have
// different addresses.
bool SameTypeRef(const TypeRef& a, const TypeRef& b)
{
    return a.rank == b.rank && a.byRef == b.byRef && std::strcmp(a.nameSpace, b.nameSpace) == 0 &&
           std::strcmp(a.name, b.name) == 0;
}

// One function under one name and signature: the same method.
bool SameMethod(const MethodDef& a, const MethodDef& b)
{
    // Methods without an invoker never match, so abstract methods are not merged even when name
    // and signature agree.
    if (a.invoker == nullptr || a.invoker != b.invoker || std::strcmp(a.name, b.name) != 0 ||
        a.params.size() != b.params.size() || !SameTypeRef(a.returnType, b.returnType))
        return false;
    for (size_t i = 0; i < a.params.size(); ++i)
        if (!SameTypeRef(a.params[i], b.params[i]))
            return false;
    return true;
}
} // namespace

ClassBuilder& ClassBuilder::AddMethod(MethodDef&& method)
{
    // Kept last, so that Virtual() and MethodAttribute() after the line
    // still mark it.
    std::vector<MethodDef>& methods = m_Def->methods;
    for (auto it = methods.begin(); it != methods.end(); ++it)
        if (SameMethod(*it, method))
        {
            // The earlier entry goes with its flags and attributes; those wanted on the method are
            // given again after the new line. One removal is enough, since each addition passes
            // through here and leaves no duplicates.
            methods.erase(it);
            break;
        }
    methods.push_back(std::move(method));
    return *this;
}

ClassBuilder DefineClass(const char* assembly, const char* nameSpace, const char* name, int32_t instanceSize)
{
    ClassDef& def = NewDefinition(assembly, nameSpace, name, ClassKind::kClass);
    // The size given here includes the Object header, unlike that of DefineValueTypeOfSize.
    def.instanceSize = instanceSize;
    return ClassBuilder(def);
}

ClassBuilder DefineValueTypeOfSize(const char* assembly, const char* nameSpace, const char* name, int32_t size)
{
    ClassDef& def = NewDefinition(assembly, nameSpace, name, ClassKind::kValueType);
    // `size` is the bare value's size. The header is added because instanceSize describes the
    // boxed form: a 12-byte struct is stored as sizeof(Object) + 12.
    def.instanceSize = static_cast<int32_t>(sizeof(Object)) + size;
    return ClassBuilder(def);
}

ClassBuilder DefineInterface(const char* assembly, const char* nameSpace, const char* name)
{
    return ClassBuilder(NewDefinition(assembly, nameSpace, name, ClassKind::kInterface));
}

ClassBuilder DefineEnumOf(const char* assembly, const char* nameSpace, const char* name, TypeRef underlying)
{
    ClassDef& def = NewDefinition(assembly, nameSpace, name, ClassKind::kEnum);
    def.enumUnderlying = underlying;
    // The size comes from the name, as the underlying class has no record yet at registration.
    // Names not listed below, Int32 and UInt32 among them, keep 4 bytes.
    const std::string n = underlying.name;
    int32_t size = 4;
    if (n == "Byte" || n == "SByte" || n == "Boolean")
        size = 1;
    else if (n == "Int16" || n == "UInt16" || n == "Char")
        size = 2;
    else if (n == "Int64" || n == "UInt64")
        size = 8;
    def.instanceSize = static_cast<int32_t>(sizeof(Object)) + size;
    // The number itself is an instance field right behind the header, where Box puts the value and
    // Unbox points.
    def.fields.push_back(FieldDef{"value__", underlying, static_cast<int32_t>(sizeof(Object)), kFieldPublic, nullptr, {}});
    return ClassBuilder(def);
}

ClassBuilder DefineGeneric(const char* assembly, const char* nameSpace, const char* name, int arity,
                           int32_t instanceSize)
{
    ClassDef& def = NewDefinition(assembly, nameSpace, name, ClassKind::kClass);
    // A positive arity makes Link treat the class as a generic definition, which NewObject refuses
    // to instantiate; derived classes must name that many arguments.
    def.genericArity = arity;
    def.instanceSize = instanceSize;
    return ClassBuilder(def);
}

void AddRegistrationFunction(void (*registerFunction)())
{
    std::vector<void (*)()>& functions = RegistrationFunctions();
    // Adding the same function again is harmless, even after the build, because this test comes
    // before the one for a late registration.
    if (std::find(functions.begin(), functions.end(), registerFunction) != functions.end())
        return;
    // Functions run once, during the build. A later one would never run and its classes would be
    // missing without notice, so the program stops here.
    if (internal::Storage().built)
    {
        std::fputs("ambrel: classes registered after the class registry was built\n", stderr);
        std::abort();
    }
    functions.push_back(registerFunction);
}

// A static object of this type registers its function before main, ahead of the first class query.
Registrar::Registrar(void (*registerFunction)())
{
    AddRegistrationFunction(registerFunction);
}

// Naming each block here also makes the linker keep its object file when the library is linked
// statically. The blocks are queued after those added earlier, which does no harm, since names are
// resolved when all have run.
void RegisterClassLibrary()
{
    AddRegistrationFunction(&::AMBREL_CLASSES_FUNCTION(AmbrelAsyncCall));
    AddRegistrationFunction(&::AMBREL_CLASSES_FUNCTION(AmbrelClassLibrary));
    AddRegistrationFunction(&::AMBREL_CLASSES_FUNCTION(AmbrelCorlib));
    AddRegistrationFunction(&::AMBREL_CLASSES_FUNCTION(AmbrelCoroutineIterator));
    AddRegistrationFunction(&::AMBREL_CLASSES_FUNCTION(AmbrelFileIO));
    AddRegistrationFunction(&::AMBREL_CLASSES_FUNCTION(AmbrelMarshal));
    AddRegistrationFunction(&::AMBREL_CLASSES_FUNCTION(AmbrelText));
}

// ---- registry ---------------------------------------------------------------

namespace internal
{
// Gives the registry in whatever state it is and never builds it, so it is the one to use while
// the build is running.
Registry& Storage()
{
    // Never destroyed: class records outlive every static destructor.
    static Registry* registry = new Registry();
    return *registry;
}

Registry& GetRegistry()
{
    // Asked on every class query: after the first build one acquire load
    // instead of call_once.
    static std::atomic<Registry*> built{nullptr};
    if (Registry* registry = built.load(std::memory_order_acquire))
        return *registry;
    static std::once_flag once;
    // Other threads wait here until the classes are linked. Code run inside must reach the
    // registry through Storage or FindClassAnywhere, because calling GetRegistry would enter the
    // same call_once again and deadlock. A link error does not stop the build; it is left in
    // `error` for the caller to read.
    std::call_once(once, [] {
        Registry& registry = Storage();
        RegisterClassLibrary();
        // The list is being iterated, so a registration function must not add another one: growth
        // could move the elements under the loop.
        for (auto fn : RegistrationFunctions())
            fn();
        Link(registry, PendingDefinitions());
        // The records hold what is still needed, so the definitions and any ClassBuilder referring
        // to them end here.
        for (ClassDef* def : PendingDefinitions())
            delete def;
        PendingDefinitions().clear();
        registry.built = true;
    });
    // Stored after call_once has returned; the release pairs with the acquire load above, so a
    // thread that sees the pointer also sees the linked records.
    built.store(&Storage(), std::memory_order_release);
    return Storage();
}

// Searches the images in order and gives null for an unknown name. It uses Storage and so works in
// the middle of linking, but before the build it finds nothing.
Class* FindClassAnywhere(const char* nameSpace, const char* name)
{
    // One buffer per thread, reused between calls, so concurrent lookups do not share a key.
    static thread_local std::string key;
    key = FullName(nameSpace ? nameSpace : "", name ? name : "");
    Registry& reg = Storage();
    for (Image* img : reg.images)
    {
        auto it = img->byFullName.find(key);
        if (it != img->byFullName.end())
            return it->second;
    }
    return nullptr;
}
}
}
