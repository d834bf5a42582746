#pragma once
// The one layer through which engine code reaches the managed runtime. The
// handles are declared in Runtime/objects/ScriptingTypes.h; the object model
// reaches the few calls it makes through its slot (GetScriptingObjectsModule).
// Null-safe operations give a neutral result for a null handle.
#include "core/memory/EngineString.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class Object;
namespace ambrel
{
struct Method;
}

// The managed engine object: header, instance ID, native pointer.
struct ScriptingObjectWithCachedPtr
{
    void* klass;
    void* monitor;
    int32_t instanceID;
    Object* cachedPtr;
};
static_assert(sizeof(ScriptingObjectWithCachedPtr) == 32, "engine object layout");

// ---- classes, images and lookups ----------------------------------------
ScriptingClassPtr GetScriptingClassFromImage(ScriptingImagePtr image, const char* nameSpace, const char* name);
ScriptingImagePtr GetCorlibImage();
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetImageName(ScriptingClassPtr klass);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
// The classes of every assembly that derive from base (base itself excluded).
std::vector<ScriptingClassPtr> FindScriptingClassesDerivedFrom(ScriptingClassPtr base);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
// The element-type code of an enum's underlying type; 0 for other classes.
int ScriptingEnumGetUnderlyingElementType(ScriptingClassPtr klass);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
int ScriptingClassGetFlags(ScriptingClassPtr klass);
int ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
int ScriptingClassGetElementSize(ScriptingClassPtr klass);
int ScriptingArrayClassGetElementSize(ScriptingClassPtr arrayClass);
ScriptingTypePtr ScriptingClassGetArrayElementType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingArrayClassOf(ScriptingClassPtr elementClass, int rank);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType);
bool ScriptingClassIsGenericList(ScriptingClassPtr klass);
ScriptingFieldPtr ScriptingListGetItemsField(ScriptingClassPtr klass);
bool ScriptingHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out);
ScriptingFieldPtr ScriptingClassGetFieldByName(ScriptingClassPtr klass, const char* name);
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out);

// ---- methods --------------------------------------------------------------
ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int paramCount, int flags);
ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int paramCount);
ScriptingMethodPtr FindScriptingMethodByName(ScriptingClassPtr klass, const char* name, int flags);
ScriptingMethodPtr FindScriptingMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr SkipGenericScriptingClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingMethodPtr MakeScriptingMethod(const ambrel::Method* record);
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);

// ---- fields and types -------------------------------------------------------
// The element-type codes ScriptingTypeGetElementType gives, for the kinds the
// engine tells apart.
enum ScriptingElementType : int
{
    kScriptingElementTypeBoolean = 0x02,
    kScriptingElementTypeI4 = 0x08,
    kScriptingElementTypeR4 = 0x0C,
    kScriptingElementTypeR8 = 0x0D,
    kScriptingElementTypeString = 0x0E,
    kScriptingElementTypeValueType = 0x11,
    kScriptingElementTypeClass = 0x12,
    kScriptingElementTypeObject = 0x1C,
};
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
int ScriptingFieldGetOffset(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
uint16_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
bool ScriptingFieldIsPublic(uint16_t fieldFlags);
bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attribute);
EngineString FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field);
int ScriptingTypeGetElementType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
// Heap text; free it with ScriptingFree.
char* ScriptingTypeGetName(ScriptingTypePtr type);
void ScriptingFree(void* memory);

// ---- objects ----------------------------------------------------------------
ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass);
// A boxed copy of the value-type value; the value stored in a boxed object.
ScriptingObjectPtr ScriptingObjectBox(ScriptingClassPtr valueClass, const void* value);
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed);
void ScriptingObjectInit(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
void ScriptingObjectRunDefaultConstructor(ScriptingObjectPtr object);
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
int32_t GetInstanceIDOfScriptingObject(ScriptingObjectPtr object);
Object* GetCachedPtrOfScriptingObject(ScriptingObjectPtr object);
void SetInstanceIDOfScriptingObject(ScriptingObjectPtr object, int32_t instanceID);
void SetCachedPtrOfScriptingObject(ScriptingObjectPtr object, Object* native);

// ---- strings ----------------------------------------------------------------
ScriptingStringPtr NewScriptingString(const char* utf8);
EngineString ScriptingStringToUTF8(ScriptingStringPtr s);
ScriptingStringPtr NewScriptingStringWithLength(const char* utf8, size_t byteLength);

// ---- arrays -----------------------------------------------------------------
ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int elementSize, int length);
int GetScriptingArrayLength(ScriptingArrayPtr array);
int GetScriptingArrayLengthUnchecked(ScriptingArrayPtr array);
inline void* GetScriptingArrayElementAddress(ScriptingArrayPtr array, int index, int elementSize)
{
    return reinterpret_cast<char*>(array) + 32 + static_cast<ptrdiff_t>(index) * elementSize;
}
inline ScriptingObjectPtr* GetScriptingArrayElementPtr(ScriptingArrayPtr array, int index)
{
    return static_cast<ScriptingObjectPtr*>(GetScriptingArrayElementAddress(array, index, 8));
}
inline ScriptingObjectPtr GetScriptingArrayElement(ScriptingArrayPtr array, int index)
{
    return *GetScriptingArrayElementPtr(array, index);
}
inline void SetScriptingArrayElement(ScriptingArrayPtr array, int index, ScriptingObjectPtr value)
{
    *GetScriptingArrayElementPtr(array, index) = value;
}

// ---- collector and handles ----------------------------------------------------
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
int ScriptingGCMaxGeneration();
void ScriptingGCCollect(int generation);

typedef void (*ScriptingLivenessReport)(ScriptingObjectPtr* objects, int count, void* userData);
typedef void (*ScriptingWorldCallback)();
struct ScriptingLivenessState;
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int maxCount, ScriptingLivenessReport report,
                                               void* userData, ScriptingWorldCallback stopWorld,
                                               ScriptingWorldCallback startWorld);
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state);
void ScriptingLivenessEnd(ScriptingLivenessState* state);

// ---- domain and threads ---------------------------------------------------------
ScriptingDomainPtr GetScriptingDomain();
ScriptingThreadPtr GetCurrentScriptingThread();
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);
ScriptingImagePtr ScriptingOpenAssembly(ScriptingDomainPtr domain, const char* fileName);

// ---- invoking and exceptions (used by the invocation and exception layers) -------
ScriptingObjectPtr ScriptingRuntimeInvoke(ScriptingMethodPtr method, void* target, void** args,
                                          ScriptingExceptionPtr* exception);
ScriptingExceptionPtr ScriptingExceptionFromNameMsg(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                                    const char* message);
[[noreturn]] void ScriptingRaiseException(ScriptingExceptionPtr exception);

// ---- the object model's slot ------------------------------------------------------
// The bridge's side of the object model's runtime calls (IScriptingObjects,
// Runtime/objects/ScriptingObjects.h), stored in its slot when the
// bridge registers.
class IScriptingObjects;
IScriptingObjects& GetScriptingObjectsModule();
