/*
 * Resolves managed classes and methods by name and fills the table of common classes from those
 * lookups. The scripting manager publishes its image list and class table through two atomic
 * pointers, and the lookups read them on each call. Class searches go through corlib and then that
 * list, while engine classes are sought in the list's first image alone. The Required variants run
 * the same search and log when it comes up empty. FillCommonScriptingClasses needs the image list
 * installed first, since without it only corlib names resolve.
 */
#include "Runtime/Mono/ScriptingLookup.h"

#include <atomic>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

namespace
{
// Borrowed pointers, not copies: the list and the table must stay alive while they are installed.
// Each release store pairs with an acquire load below, so a thread that sees a pointer also sees
// what was written behind it before the store.
std::atomic<const std::vector<ScriptingImagePtr>*> gImages{nullptr};
std::atomic<const CommonScriptingClasses*> gCommon{nullptr};
}

void SetScriptingManagerTables(const std::vector<ScriptingImagePtr>* images, const CommonScriptingClasses* common)
{
    gImages.store(images, std::memory_order_release);
    gCommon.store(common, std::memory_order_release);
}

const std::vector<ScriptingImagePtr>* GetScriptingManagerImages()
{
    return gImages.load(std::memory_order_acquire);
}

const CommonScriptingClasses* GetCommonScriptingClassesPtr()
{
    return gCommon.load(std::memory_order_acquire);
}

ScriptingImagePtr GetEngineScriptingImage()
{
    const std::vector<ScriptingImagePtr>* images = GetScriptingManagerImages();
    return images && !images->empty() ? images->front() : nullptr;
}

ScriptingClassPtr FindScriptingClass(const char*, const char* nameSpace, const char* name)
{
    // Corlib wins when a later image has a class of the same full name. Null entries in the list
    // are skipped, as an assembly that did not open leaves one.
    if (ScriptingClassPtr k = GetScriptingClassFromImage(GetCorlibImage(), nameSpace, name))
        return k;
    if (const std::vector<ScriptingImagePtr>* images = GetScriptingManagerImages())
        for (ScriptingImagePtr image : *images)
            if (image != nullptr)
                if (ScriptingClassPtr k = GetScriptingClassFromImage(image, nameSpace, name))
                    return k;
    return nullptr;
}

ScriptingClassPtr FindEngineScriptingClass(const char* name, bool optional)
{
    ScriptingImagePtr engine = GetEngineScriptingImage();
    ScriptingClassPtr k = engine ? GetScriptingClassFromImage(engine, "VeltoEngine", name) : nullptr;
    // A missing class is logged unless the caller marks it optional. With no engine image the
    // class counts as missing too.
    VELTO_FAIL_IF_V(k == nullptr && !optional,
                    FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", name),
                    nullptr);
    return k;
}

ScriptingMethodPtr FindScriptingMethodInAssembly(const char* assembly, const char* nameSpace, const char* className,
                                                 const char* methodName)
{
    ScriptingClassPtr k = FindScriptingClass(assembly, nameSpace, className);
    return k ? FindScriptingMethod(k, methodName, -1) : nullptr;
}

ScriptingClassPtr FindRequiredScriptingClass(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingClassPtr k = FindScriptingClass(assembly, nameSpace, name);
    VELTO_FAIL_IF_V(k == nullptr, FormatString("Unable to find type [%s]%s.%s", assembly, nameSpace, name), nullptr);
    return k;
}

ScriptingMethodPtr FindRequiredScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                               const char* methodName)
{
    // A missing class has been logged by this call already, so the method message is kept for a
    // class that exists without the method.
    ScriptingClassPtr k = FindRequiredScriptingClass(assembly, nameSpace, className);
    if (k == nullptr)
        return nullptr;
    ScriptingMethodPtr m = FindScriptingMethod(k, methodName, -1);
    VELTO_FAIL_IF_V(m == nullptr,
                    FormatString("Unable to find method %s in [%s]%s.%s", methodName, assembly, nameSpace, className),
                    nullptr);
    return m;
}

ScriptingObjectPtr NewScriptingObjectOfClass(ScriptingClassPtr klass)
{
    return klass ? NewScriptingObject(klass) : nullptr;
}

void FillCommonScriptingClasses(CommonScriptingClasses& table)
{
// The required flag of each table row picks the logging lookup or the silent one; both store null
// for a class that is absent.
#define VELTO_FILL_CLASS(member, assembly, nameSpace, name, required) \
    table.member = (required) ? FindRequiredScriptingClass(assembly, nameSpace, name) \
                              : FindScriptingClass(assembly, nameSpace, name);
    VELTO_COMMON_SCRIPTING_CLASSES(VELTO_FILL_CLASS)
#undef VELTO_FILL_CLASS
#define VELTO_FILL_METHOD(member, assembly, nameSpace, name, method, required) \
    table.member = (required) ? FindRequiredScriptingMethod(assembly, nameSpace, name, method) \
                              : FindScriptingMethodInAssembly(assembly, nameSpace, name, method);
    VELTO_COMMON_SCRIPTING_METHODS(VELTO_FILL_METHOD)
#undef VELTO_FILL_METHOD
    table.serializePrivateVariables = FindEngineScriptingClass("SerializePrivateVariables", false);
    table.formerlySerializedAsAttribute = FindEngineScriptingClass("FormerlySerializedAsAttribute", true);
    // These two derive from members filled by the class list above, so they have to come after it.
    table.engineImage = ScriptingClassGetImage(table.veltoEngineObject);
    table.floatSingleArray = ScriptingArrayClassOf(table.systemSingle, 1);
}
