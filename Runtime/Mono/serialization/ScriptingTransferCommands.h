#pragma once
// The command machinery of the script-field transfers: field classification,
// the command record, the command lists and the per-class cache.
#include "core/memory/MemoryLabels.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/GUIStyleData.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>

struct MonoScriptCache;
struct CommonScriptingClasses;

enum ScriptingTransferKind : uint8_t
{
    kScriptingBinaryRead = 1,
    kScriptingSwappedRead = 2,
    kScriptingBinaryWrite = 3,
    kScriptingTypeCheckedRead = 5,
    kScriptingTypeTreeBuild = 6,
    kScriptingPPtrVisit = 7,
};

// Byte 0: the kind; byte 1: only commands that can reach an object reference.
struct ScriptingTransferKey
{
    uint8_t kind = 0;
    uint8_t pptrOnly = 0;
    bool operator==(const ScriptingTransferKey& o) const { return kind == o.kind && pptrOnly == o.pptrOnly; }
};

// How a field's (or an element's) type is moved. The order of the tests that
// choose it is fixed; the numbering is ours.
enum ScriptingElementKind : int8_t
{
    kScriptingElementNone = -1,        // no element kind: maybe a nested class
    kScriptingElementUnsupported = -2, // an enum over another type: skipped
    kScriptingElementBool = 0,
    kScriptingElementChar,
    kScriptingElementSInt8,
    kScriptingElementUInt8,
    kScriptingElementSInt16,
    kScriptingElementUInt16,
    kScriptingElementSInt32,
    kScriptingElementUInt32,
    kScriptingElementSInt64,
    kScriptingElementUInt64,
    kScriptingElementFloat,
    kScriptingElementDouble,
    kScriptingElementString,
    kScriptingElementVector3,
    kScriptingElementVector2,
    kScriptingElementVector4,
    kScriptingElementRect,
    kScriptingElementQuaternion,
    kScriptingElementMatrix4x4,
    kScriptingElementBounds,
    kScriptingElementColor,
    kScriptingElementColor32,
    kScriptingElementLayerMask,
    kScriptingElementAnimationCurve,
    kScriptingElementGradient,
    kScriptingElementRectOffset,
    kScriptingElementGUIStyle,
    kScriptingElementObjectReference,
    kScriptingElementKindCount
};

// Field selection and classification, the same for every kind.
ScriptingElementKind ClassifyScriptingType(ScriptingClassPtr klass, int elementType,
                                           const CommonScriptingClasses& common, ScriptingFieldPtr fieldForMessage);
bool IsScriptingArrayOrList(ScriptingClassPtr klass);
bool IsSerializableScriptingClass(ScriptingClassPtr klass);

// isObject: data is a managed object (field at data + offset); otherwise the
// inline storage of a value type (field at data + offset - 16).
struct ScriptingTransferTarget
{
    bool isObject = true;
    void* data = nullptr;
    ScriptingClassPtr klass = nullptr;
};

struct ScriptingArrayRef
{
    ScriptingArrayPtr array = nullptr;
    int32_t count = -1;
};

struct ScriptingTransferCommand;
struct ScriptingTransferCursor
{
    const ScriptingTransferCommand* first;
    const ScriptingTransferCommand* next;
    const ScriptingTransferCommand* end;
    int32_t remaining;
    int32_t total;
};

struct ScriptingTransferState
{
    ScriptingTransferTarget target;
    ScriptingTransferCursor* cursor;
    void* transfer;
    ScriptingArrayRef* arrayRef;
};

typedef void (*ScriptingTransferExecute)(const ScriptingTransferCommand& command, ScriptingTransferState& state);

// Fixed-size records stored contiguously. A nested-class command and an
// array command over class elements are followed by the subCommandCount
// records of their range, which only they run.
struct ScriptingTransferCommand
{
    ScriptingTransferExecute execute;
    ScriptingFieldPtr field;
    const char* name;
    const char* typeName;
    ScriptingClassPtr fieldClass;
    int32_t elementType;
    int32_t offset;
    uint32_t metaFlags;
    ScriptingClassPtr elementClass;
    int32_t elementElementType;
    const char* elementClassName;
    ScriptingTransferExecute elementCommand;
    int32_t subCommandCount;
    ScriptingMethodPtr method;
    bool isBeforeSerialize;
    bool isAfterDeserialize;
    int8_t elementKind;
    int32_t elementSize;
};

typedef dynamic_array<ScriptingTransferCommand> ScriptingTransferCommandArray;

struct ScriptingTransferCommandList
{
    ScriptingTransferCommandArray commands{kMemDynamicArray};
    bool depthReported = false;
};

// Appends the commands of klass for the key (base classes first, nested
// ranges inline, the serialization callbacks around them).
void BuildScriptingTransferCommands(ScriptingTransferKey key, ScriptingClassPtr klass,
                                    ScriptingTransferCommandList& list);
// The cached list of the key, building the class's cache block on first use;
// null without a record, and for the swapped read, which is never cached.
const ScriptingTransferCommandArray* GetScriptingTransferCommands(MonoScriptCache* scriptCache,
                                                                  ScriptingTransferKey key, bool reportFlag);
// Cache blocks alive now (built and not yet destroyed).
int GetLiveScriptingTransferCommandCacheCount();

// An array field, or the item array of a List`1 field, of a target.
struct ScriptingArrayAccessor
{
    ScriptingFieldPtr itemsField = nullptr;
    ScriptingTransferTarget itemsTarget;
    ScriptingClassPtr elementClass = nullptr;
    bool isArray = true;
    ScriptingFieldPtr listField = nullptr;
    ScriptingTransferTarget parentTarget;

    // A null list field gets a new list (default constructor run), stored
    // only by SetArray.
    ScriptingArrayAccessor(const ScriptingTransferTarget& parent, ScriptingFieldPtr field);
    ScriptingArrayRef GetArray() const;
    void SetArray(const ScriptingArrayRef& ref) const;
    ScriptingClassPtr GetElementClass() const { return elementClass; }
};

// The managed object of a reference read from data: null for 0, for a
// missing object, and for an object whose managed class is not requiredClass
// or derived from it (a file cannot put one native type where another is
// expected).
ScriptingObjectPtr ScriptingObjectFromInstanceID(int32_t instanceID, uint32_t transferFlags,
                                                 ScriptingClassPtr requiredClass);

