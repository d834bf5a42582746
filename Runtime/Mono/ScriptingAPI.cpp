#include "Runtime/Mono/ScriptingAPI.h"

#include <cstdlib>
#include <cstring>

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntimeRecords.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/ScriptingObjects.h"

using ambrel::Class;
using ambrel::Method;
using namespace velto::scripting;

namespace
{
constexpr bool SameCode(ScriptingElementType engine, ambrel::ElementType runtime)
{
    return static_cast<int>(engine) == static_cast<int>(runtime);
}
} // namespace
static_assert(SameCode(kScriptingElementTypeBoolean, ambrel::kElementBoolean) &&
                  SameCode(kScriptingElementTypeI4, ambrel::kElementI4) &&
                  SameCode(kScriptingElementTypeR4, ambrel::kElementR4) &&
                  SameCode(kScriptingElementTypeR8, ambrel::kElementR8) &&
                  SameCode(kScriptingElementTypeString, ambrel::kElementString) &&
                  SameCode(kScriptingElementTypeValueType, ambrel::kElementValueType) &&
                  SameCode(kScriptingElementTypeClass, ambrel::kElementClass) &&
                  SameCode(kScriptingElementTypeObject, ambrel::kElementObject),
              "element-type codes follow the runtime's");

// ---- classes ----------------------------------------------------------------

ScriptingClassPtr GetScriptingClassFromImage(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    return Handle(ambrel::FindClass(Rt(image), nameSpace, name));
}

ScriptingImagePtr GetCorlibImage()
{
    return Handle(ambrel::GetCorlib());
}

ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return klass ? Handle(Rt(klass)->image) : nullptr;
}

const char* ScriptingClassGetImageName(ScriptingClassPtr klass)
{
    return klass && Rt(klass)->image ? Rt(klass)->image->name.c_str() : "";
}

const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return klass ? Rt(klass)->name.c_str() : "";
}

const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return klass ? Rt(klass)->nameSpace.c_str() : "";
}

ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return klass ? Handle(Rt(klass)->parent) : nullptr;
}

ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass)
{
    return klass ? Handle(Rt(klass)->declaringType) : nullptr;
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return ambrel::IsSubclassOf(Rt(klass), Rt(base));
}

std::vector<ScriptingClassPtr> FindScriptingClassesDerivedFrom(ScriptingClassPtr base)
{
    std::vector<ScriptingClassPtr> found;
    if (base == nullptr)
        return found;
    for (ambrel::Image* image : ambrel::GetImages())
        for (Class* k : image->classes)
            if (k != Rt(base) && ambrel::IsSubclassOf(k, Rt(base)))
                found.push_back(Handle(k));
    return found;
}

bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return klass && Rt(klass)->enumType;
}

int ScriptingEnumGetUnderlyingElementType(ScriptingClassPtr klass)
{
    if (klass == nullptr || !Rt(klass)->enumType || Rt(klass)->elementClass == nullptr)
        return 0;
    return Rt(klass)->elementClass->elementType;
}

bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return klass && Rt(klass)->valueType;
}

bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return klass && Rt(klass)->generic;
}

bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return klass && (Rt(klass)->flags & ambrel::kTypeAbstract) != 0;
}

bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return klass && ((Rt(klass)->flags & ambrel::kTypeInterface) != 0 || Rt(klass)->genericParameter);
}

int ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return klass ? static_cast<int>(Rt(klass)->flags) : 0;
}

int ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return klass ? Rt(klass)->instanceSize : 0;
}

int ScriptingClassGetElementSize(ScriptingClassPtr klass)
{
    return ambrel::GetElementSize(Rt(klass));
}

int ScriptingArrayClassGetElementSize(ScriptingClassPtr arrayClass)
{
    if (arrayClass == nullptr || Rt(arrayClass)->elementClass == nullptr)
        return 0;
    return ambrel::GetElementSize(Rt(arrayClass)->elementClass);
}

ScriptingTypePtr ScriptingClassGetArrayElementType(ScriptingClassPtr klass)
{
    if (klass == nullptr || Rt(klass)->elementType != ambrel::kElementSzArray || Rt(klass)->elementClass == nullptr)
        return nullptr;
    return Handle(&Rt(klass)->elementClass->byValue);
}

ScriptingClassPtr ScriptingArrayClassOf(ScriptingClassPtr elementClass, int rank)
{
    return Handle(ambrel::GetArrayClass(Rt(elementClass), rank));
}

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return klass ? Handle(&Rt(klass)->byValue) : nullptr;
}

ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass)
{
    return klass ? Handle(ambrel::GetSystemType(Rt(klass))) : nullptr;
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return type ? Handle(Rt(type)->klass) : nullptr;
}

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
        return nullptr;
    static Class* typeClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "Type");
    if (!ambrel::IsSubclassOf(Rt(systemType)->klass, typeClass))
        return nullptr;
    return Handle(static_cast<ambrel::SystemType*>(Rt(systemType))->type);
}

bool ScriptingClassIsGenericList(ScriptingClassPtr klass)
{
    return klass && Rt(klass)->name == "List`1" && Rt(klass)->image && Rt(klass)->image->corlib;
}

ScriptingFieldPtr ScriptingListGetItemsField(ScriptingClassPtr klass)
{
    if (!ScriptingClassIsGenericList(klass) || Rt(klass)->fields.size() < 2)
        return nullptr;
    return Handle(Rt(klass)->fields[1]);
}

bool ScriptingHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute)
{
    return klass && attribute && ambrel::HasAttribute(Rt(klass)->attributes, Rt(attribute));
}

void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out)
{
    if (klass)
        for (ambrel::Field* f : Rt(klass)->fields)
            out.push_back(Handle(f));
}

ScriptingFieldPtr ScriptingClassGetFieldByName(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    for (ambrel::Field* f : Rt(klass)->fields)
        if (f->name == name)
            return Handle(f);
    return nullptr;
}

void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    if (klass)
        for (const Method* m : Rt(klass)->methods)
            out.push_back(Handle(m));
}

// ---- methods ----------------------------------------------------------------

ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int paramCount, int flags)
{
    if (name == nullptr)
        return nullptr;
    for (Class* c = Rt(klass); c != nullptr; c = c->parent)
    {
        for (const Method* m : c->methods)
        {
            if (m->genericDefinition || std::strcmp(m->name.c_str(), name) != 0)
                continue;
            if (paramCount != -1 && static_cast<int>(m->params.size()) != paramCount)
                continue;
            const bool isStatic = (m->flags & ambrel::kMethodStatic) != 0;
            if ((flags & kScriptingMethodInstanceOnly) && isStatic)
                continue;
            if ((flags & kScriptingMethodStaticOnly) && !isStatic)
                continue;
            if ((flags & kScriptingMethodNoParameters) && !m->params.empty())
                continue;
            return Handle(m);
        }
        if (flags & kScriptingMethodDeclaringClassOnly)
            break;
    }
    return nullptr;
}

ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int paramCount)
{
    return FindScriptingMethodWithFlags(klass, name, paramCount, 0);
}

ScriptingMethodPtr FindScriptingMethodByName(ScriptingClassPtr klass, const char* name, int flags)
{
    if (klass == nullptr)
        return nullptr;
    return FindScriptingMethodWithFlags(klass, name, -1, flags);
}

ScriptingMethodPtr FindScriptingMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (Class* c = Rt(klass); c != nullptr && c != Rt(stopClass); c = c->parent)
    {
        ScriptingMethodPtr m = FindScriptingMethodWithFlags(Handle(c), name, -1, kScriptingMethodDeclaringClassOnly);
        if (m)
            return m;
    }
    return nullptr;
}

ScriptingClassPtr SkipGenericScriptingClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    Class* c = Rt(klass);
    while (c != nullptr && c != Rt(stopClass) && c->generic)
        c = c->parent;
    return c ? Handle(c) : stopClass;
}

ScriptingMethodPtr MakeScriptingMethod(const ambrel::Method* record)
{
    return Handle(record);
}

const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return method ? Rt(method)->name.c_str() : "";
}

int ScriptingMethodGetParamCount(ScriptingMethodPtr method)
{
    return method ? static_cast<int>(Rt(method)->params.size()) : 0;
}

ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index)
{
    if (!method || index < 0 || index >= static_cast<int>(Rt(method)->params.size()))
        return nullptr;
    return Handle(Rt(method)->params[static_cast<size_t>(index)]);
}

ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return method ? Handle(Rt(method)->returnType) : nullptr;
}

ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return method ? Handle(Rt(method)->klass) : nullptr;
}

bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return method && (Rt(method)->flags & ambrel::kMethodStatic) == 0;
}

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return method && attribute && ambrel::HasAttribute(Rt(method)->attributes, Rt(attribute));
}

ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    if (object == nullptr)
        return method;
    return Handle(ambrel::GetVirtualMethod(Rt(object)->klass, Rt(method)));
}

// ---- fields and types -----------------------------------------------------------

const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return field ? Rt(field)->name.c_str() : "";
}

ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return field ? Handle(Rt(field)->type) : nullptr;
}

int ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return field ? Rt(field)->offset : 0;
}

ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return field ? Handle(Rt(field)->parent) : nullptr;
}

uint16_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return field ? Rt(field)->flags : 0;
}

bool ScriptingFieldIsPublic(uint16_t fieldFlags)
{
    return (fieldFlags & 0xF) == 6;
}

bool ScriptingFieldHasAttribute(ScriptingClassPtr, ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return field && attribute && ambrel::HasAttribute(Rt(field)->attributes, Rt(attribute));
}

EngineString FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field)
{
    char* typeName = ScriptingTypeGetName(ScriptingFieldGetType(field));
    EngineString message = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                        typeName ? typeName : "", ScriptingFieldGetName(field),
                                        ScriptingClassGetName(ScriptingFieldGetParent(field)));
    ScriptingFree(typeName);
    return message;
}

int ScriptingTypeGetElementType(ScriptingTypePtr type)
{
    return type ? Rt(type)->elementType : 0;
}

ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    if (type == nullptr)
        return nullptr;
    Class* k = Rt(type)->klass;
    if (k->elementType == ambrel::kElementSzArray && k->elementClass)
        return Handle(k->elementClass);
    return Handle(k);
}

char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    if (type == nullptr)
        return nullptr;
    const std::string name = ambrel::GetTypeFullName(Rt(type));
    char* out = static_cast<char*>(std::malloc(name.size() + 1));
    if (out)
        std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

void ScriptingFree(void* memory)
{
    std::free(memory);
}

// ---- objects ----------------------------------------------------------------------

ScriptingObjectPtr ScriptingObjectBox(ScriptingClassPtr valueClass, const void* value)
{
    return Handle(ambrel::Box(Rt(valueClass), value));
}

void* ScriptingObjectUnbox(ScriptingObjectPtr boxed)
{
    return ambrel::Unbox(Rt(boxed));
}

ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass)
{
    try
    {
        return Handle(ambrel::NewObject(Rt(klass)));
    }
    catch (...)
    {
        return nullptr;
    }
}

void ScriptingObjectInit(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    ambrel::Object* thrown = nullptr;
    ambrel::RunDefaultConstructor(Rt(object), &thrown);
    if (exception)
        *exception = Handle(thrown);
}

void ScriptingObjectRunDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ambrel::Object* exception = nullptr;
    ambrel::RunDefaultConstructor(Rt(object), &exception);
    if (exception)
        LogScriptingException(Handle(exception), 0, "");
}

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object)
{
    return object ? Handle(Rt(object)->klass) : nullptr;
}

int32_t GetInstanceIDOfScriptingObject(ScriptingObjectPtr object)
{
    return object ? reinterpret_cast<ScriptingObjectWithCachedPtr*>(object)->instanceID : 0;
}

void SetInstanceIDOfScriptingObject(ScriptingObjectPtr object, int32_t instanceID)
{
    reinterpret_cast<ScriptingObjectWithCachedPtr*>(object)->instanceID = instanceID;
}

Object* GetCachedPtrOfScriptingObject(ScriptingObjectPtr object)
{
    return object ? reinterpret_cast<ScriptingObjectWithCachedPtr*>(object)->cachedPtr : nullptr;
}

void SetCachedPtrOfScriptingObject(ScriptingObjectPtr object, Object* native)
{
    reinterpret_cast<ScriptingObjectWithCachedPtr*>(object)->cachedPtr = native;
}

// ---- strings ----------------------------------------------------------------------

ScriptingStringPtr NewScriptingString(const char* utf8)
{
    return Handle(ambrel::NewString(utf8));
}

ScriptingStringPtr NewScriptingStringWithLength(const char* utf8, size_t byteLength)
{
    return Handle(ambrel::NewString(utf8, byteLength));
}

EngineString ScriptingStringToUTF8(ScriptingStringPtr s)
{
    if (s == nullptr || RtString(s)->length == 0)
        return EngineString();
    const int32_t units = RtString(s)->length;
    const char16_t* in = RtString(s)->Chars();
    // Every unit becomes at most 4 bytes (a lone surrogate 3, a pair 4).
    char* buffer = static_cast<char*>(VELTO_MALLOC_ALIGNED(kMemString, static_cast<size_t>(units) * 4, 16));
    size_t n = 0;
    for (int32_t i = 0; i < units; ++i)
    {
        uint32_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
        {
            u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
            ++i;
        }
        if (u < 0x80)
            buffer[n++] = static_cast<char>(u);
        else if (u < 0x800)
        {
            buffer[n++] = static_cast<char>(0xC0 | (u >> 6));
            buffer[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
        else if (u < 0x10000)
        {
            buffer[n++] = static_cast<char>(0xE0 | (u >> 12));
            buffer[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            buffer[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
        else
        {
            buffer[n++] = static_cast<char>(0xF0 | (u >> 18));
            buffer[n++] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            buffer[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            buffer[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    EngineString out(buffer, n);
    VELTO_FREE(kMemString, buffer);
    return out;
}

// ---- arrays -------------------------------------------------------------------------

ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int, int length)
{
    if (length < 0)
        return nullptr;
    return Handle(ambrel::NewArray(Rt(elementClass), static_cast<uintptr_t>(length)));
}

int GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? static_cast<int>(RtArray(array)->length) : 0;
}

int GetScriptingArrayLengthUnchecked(ScriptingArrayPtr array)
{
    return static_cast<int>(RtArray(array)->length);
}

// ---- collector --------------------------------------------------------------------------

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    return ambrel::GCHandleNew(Rt(object), ambrel::kGCHandlePinned);
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return Handle(ambrel::GCHandleGetTarget(handle));
}

void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    ambrel::GCHandleFree(handle);
}

int ScriptingGCMaxGeneration()
{
    return 0;
}

void ScriptingGCCollect(int)
{
    ambrel::CollectGarbage();
}

struct ScriptingLivenessState
{
    ambrel::LivenessState* state;
};

ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int maxCount, ScriptingLivenessReport report,
                                               void* userData, ScriptingWorldCallback stopWorld,
                                               ScriptingWorldCallback startWorld)
{
    return new ScriptingLivenessState{
        ambrel::LivenessBegin(Rt(filter), maxCount, reinterpret_cast<ambrel::LivenessReport>(report), userData, stopWorld, startWorld)};
}

void ScriptingLivenessFromStatics(ScriptingLivenessState* state)
{
    if (state)
        ambrel::LivenessFromStatics(state->state);
}

void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state)
{
    if (state)
        ambrel::LivenessFromRoot(Rt(root), state->state);
}

void ScriptingLivenessEnd(ScriptingLivenessState* state)
{
    if (state == nullptr)
        return;
    ambrel::LivenessEnd(state->state);
    delete state;
}

// ---- domain and threads --------------------------------------------------------------------

ScriptingDomainPtr GetScriptingDomain()
{
    return Handle(ambrel::GetDomain());
}

ScriptingThreadPtr GetCurrentScriptingThread()
{
    return Handle(ambrel::GetCurrentThread());
}

ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    return Handle(ambrel::AttachThread(Rt(domain)));
}

void ScriptingThreadDetach(ScriptingThreadPtr thread)
{
    ambrel::DetachThread(Rt(thread));
}

ScriptingImagePtr ScriptingOpenAssembly(ScriptingDomainPtr domain, const char* fileName)
{
    return Handle(ambrel::OpenAssembly(Rt(domain), fileName));
}

// ---- invoking -----------------------------------------------------------------------------------

ScriptingObjectPtr ScriptingRuntimeInvoke(ScriptingMethodPtr method, void* target, void** args,
                                          ScriptingExceptionPtr* exception)
{
    ambrel::Object* thrown = nullptr;
    ambrel::Object* result = ambrel::Invoke(Rt(method), target, args, &thrown);
    if (exception)
        *exception = Handle(thrown);
    return Handle(result);
}

ScriptingExceptionPtr ScriptingExceptionFromNameMsg(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                                    const char* message)
{
    return Handle(ambrel::NewException(Rt(image), nameSpace, name, message));
}

void ScriptingRaiseException(ScriptingExceptionPtr exception)
{
    ambrel::Raise(Rt(exception));
}

// ---- the object model's slot ------------------------------------------------------------

namespace
{
class ScriptingObjectsModule final : public IScriptingObjects
{
public:
    void SetWrapperInstanceID(ScriptingObjectPtr wrapper, int32_t instanceID) override
    {
        SetInstanceIDOfScriptingObject(wrapper, instanceID);
    }
    void SetWrapperCachedPtr(ScriptingObjectPtr wrapper, Object* native) override
    {
        SetCachedPtrOfScriptingObject(wrapper, native);
    }
    ScriptingGCHandle NewGCHandle(ScriptingObjectPtr object) override { return ScriptingGCHandleNew(object); }
    void FreeGCHandle(ScriptingGCHandle handle) override { ScriptingGCHandleFree(handle); }
    EngineString StringToUTF8(ScriptingStringPtr s) override { return ScriptingStringToUTF8(s); }
    void CallEngineScriptCallback(const char* className, const char* methodName, Object& target) override
    {
        ::CallEngineScriptCallback(className, methodName, target);
    }
};

constinit ScriptingObjectsModule gScriptingObjectsModule;
} // namespace

IScriptingObjects& GetScriptingObjectsModule()
{
    return gScriptingObjectsModule;
}
