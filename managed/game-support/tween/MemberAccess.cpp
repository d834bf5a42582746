/*
 * Turns a property name on a live object into a bound delegate, and finds a direct C++ route for
 * calling it. SetterFor and GetterFor share one path: find both accessors along the class chain,
 * check them against the wanted class, then bind the one asked for. On the calling side, BodyFor
 * looks up a registered body through a small cache shared by all delegates, and InvokeOrRaise goes
 * through the runtime when there is none.
 */
#include "managed/game-support/tween/MemberAccess.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"

#include <string>

namespace Tween::MemberAccess
{
namespace
{
// The access level is a number in the low three bits of the flags, not a set of separate bits, so
// it is masked out and compared whole.
constexpr uint16_t kAccessMask = 0x7;

ambrel::Class* DelegateDefinition(const char* name)
{
    return ambrel::FindClass(ambrel::FindImage(kGameSupportAssembly), kTweenNamespace, name);
}

void LogRefusal(const std::string& line)
{
    VeltoEngine::Debug::Internal_Log(0, ambrel::NewString(line.c_str(), line.size()), nullptr);
}

std::string NameText(const ambrel::String* name)
{
    // A null name becomes empty text, for which FindProperty finds nothing, so it ends as a logged
    // refusal.
    return name != nullptr ? ambrel::StringToUTF8(name) : std::string();
}

// A public instance method of the class or a base, as reflection of a
// public property finds its accessors.
const ambrel::Method* FindAccessor(const ambrel::Class* klass, const std::string& name, size_t parameters)
{
    // Walks from the most derived class upwards, so a redeclared accessor wins over the one it
    // hides. A method that matches by name but is static, generic or not public is passed over and
    // the search goes on.
    for (const ambrel::Class* c = klass; c != nullptr; c = c->parent)
        for (const ambrel::Method* m : c->methods)
            if (m->name == name && m->params.size() == parameters &&
                (m->flags & kAccessMask) == ambrel::kMethodPublic && (m->flags & ambrel::kMethodStatic) == 0 &&
                !m->genericDefinition)
                return m;
    return nullptr;
}

struct Property
{
    const ambrel::Method* getter = nullptr;
    const ambrel::Method* setter = nullptr;
};

Property FindProperty(const ambrel::Object* target, const std::string& name)
{
    Property p;
    if (name.empty())
        return p;
    // The two accessors are searched for separately and may come from different classes: a type
    // that overrides only the getter still gets the setter of its base.
    p.getter = FindAccessor(target->klass, "get_" + name, 0);
    p.setter = FindAccessor(target->klass, "set_" + name, 1);
    return p;
}

const ambrel::Class* PropertyClass(const Property& p)
{
    // The getter decides the type when there is one. A by-ref setter parameter without a getter
    // gives null, which CheckProperty then refuses as a wrong type.
    if (p.getter != nullptr && p.getter->returnType != nullptr)
        return p.getter->returnType->klass;
    if (p.setter != nullptr && !p.setter->params[0]->byRef)
        return p.setter->params[0]->klass;
    return nullptr;
}

// Null, with the refusal logged, when the property cannot be accessed as T.
bool CheckProperty(const Property& p, const std::string& name, const ambrel::Class* valueClass)
{
    if (p.getter == nullptr && p.setter == nullptr)
    {
        LogRefusal(kNoPropertyMessage + name);
        return false;
    }
    const ambrel::Class* type = PropertyClass(p);
    // The type above comes from the getter if both exist, so the setter has to be compared as
    // well. A missing setter passes here because GetterFor does not need one; SetterFor refuses it
    // itself.
    const bool setterFits =
        p.setter == nullptr || (!p.setter->params[0]->byRef && p.setter->params[0]->klass == valueClass);
    if (type != valueClass || !setterFits)
    {
        LogRefusal(std::string(kWrongTypeMessage) + ambrel::GetTypeFullName(&valueClass->byValue) + ": " + name);
        return false;
    }
    return true;
}

ambrel::Delegate* Bind(const char* definition, ambrel::Object* target, const ambrel::Method* accessor,
                       ambrel::Class* valueClass)
{
    ambrel::Class* type = ambrel::GetGenericInstance(DelegateDefinition(definition), {valueClass});
    // The override is resolved now, from the target's actual class, so the delegate holds the
    // final method and BodyFor can search by it.
    return ambrel::NewDelegate(type, target, ambrel::GetVirtualMethod(target->klass, accessor));
}

// The last methods a call site asked about, with their bodies (or none).
struct CachedBody
{
    const ambrel::Method* method;
    // Part of the key, because the body found depends on the signature asked for as well as on the
    // method.
    const void* signature;
    void* body;
};
constexpr int kCachedBodies = 8;
// Unused entries have a null method and never match, since BodyFor turns away a null method before
// it searches.
CachedBody gCache[kCachedBodies];
// The slot to overwrite next, in turn: after slot 7 comes slot 0, so a ninth new entry replaces
// the first.
int gNextCached = 0;
} // namespace

MemberSetter* SetterFor(ambrel::Object* target, ambrel::String* name, ambrel::Class* valueClass)
{
    // Has to come before FindProperty, which reads the target's class.
    if (target == nullptr)
        VeltoEngine::RaiseNullReference();
    const std::string text = NameText(name);
    const Property p = FindProperty(target, text);
    if (!CheckProperty(p, text, valueClass))
        return nullptr;
    if (p.setter == nullptr)
    {
        LogRefusal(kReadOnlyMessage + text);
        return nullptr;
    }
    return static_cast<MemberSetter*>(Bind("MemberSetter`1", target, p.setter, valueClass));
}

MemberGetter* GetterFor(ambrel::Object* target, ambrel::String* name, ambrel::Class* valueClass)
{
    if (target == nullptr)
        VeltoEngine::RaiseNullReference();
    const std::string text = NameText(name);
    const Property p = FindProperty(target, text);
    if (!CheckProperty(p, text, valueClass))
        return nullptr;
    if (p.getter == nullptr)
    {
        LogRefusal(kWriteOnlyMessage + text);
        return nullptr;
    }
    return static_cast<MemberGetter*>(Bind("MemberGetter`1", target, p.getter, valueClass));
}

void* BodyFor(const ambrel::Delegate* d, const void* signature)
{
    if (d->invocationList != nullptr || d->method == nullptr)
        return nullptr;
    for (const CachedBody& c : gCache)
        if (c.method == d->method && c.signature == signature)
            return c.body;
    CachedBody& c = gCache[gNextCached];
    gNextCached = (gNextCached + 1) % kCachedBodies;
    // A null body is stored too, so a method without a registered body is not searched for again
    // while its entry lasts.
    c = CachedBody{d->method, signature, Dispatch::FindBody(d->method->invoker, signature)};
    return c.body;
}

ambrel::Object* InvokeOrRaise(ambrel::Delegate* d, void** args)
{
    ambrel::Object* exception = nullptr;
    ambrel::Object* result = ambrel::InvokeDelegate(d, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
    return result;
}
} // namespace Tween::MemberAccess

AMBREL_CLASSES(TweenMemberAccess)
{
    using namespace ambrel;
    const char* ns = Tween::kTweenNamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // Stands for the first type argument, so Invoke takes or returns the type that Bind closes the
    // definition over. The names registered below must equal the strings passed to Bind.
    const TypeRef t0{"", "!0"};
    DefineGeneric(kGameSupportAssembly, ns, "MemberSetter`1", 1, sizeof(Delegate))
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {t0}, &InvokeDelegateInvoker, kVirtual);
    DefineGeneric(kGameSupportAssembly, ns, "MemberGetter`1", 1, sizeof(Delegate))
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", t0, {}, &InvokeDelegateInvoker, kVirtual);
    // The managed face of SetterFor and GetterFor; the C++ templates do the work.
    DefineClass(kGameSupportAssembly, ns, "MemberAccess", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .GenericMethodDefinition("SetterFor", TypeRef{"System", "Delegate"},
                                 {TypeRef{"System", "Object"}, TypeRefOf<String*>()})
        .GenericMethodDefinition("GetterFor", TypeRef{"System", "Delegate"},
                                 {TypeRef{"System", "Object"}, TypeRefOf<String*>()});
}
