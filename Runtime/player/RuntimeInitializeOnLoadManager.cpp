/*
 * Runs the script methods listed for start-up by following indices through the manager's tables:
 * list entry to method, method to class, class to assembly and namespace names. Each index is
 * checked before use, and a bad entry costs only itself, since the loop goes on to the next. Names
 * are resolved to a scripting class and method at the moment of the call, so nothing resolved is
 * kept between runs.
 */
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/serialize/Transfer.h"

VELTO_IMPLEMENT_OBJECT_CLASS(RuntimeInitializeOnLoadManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(RuntimeInitializeOnLoadManager)

namespace
{
// The sign is tested before the cast to an unsigned size. With three elements 0 to 2 pass, while
// -1 and 3 fail; an empty container rejects every index.
template <class C> bool InRange(const C& container, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < container.size();
}
} // namespace

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() {}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(int mode)
{
    // Copies: a called method may change the manager.
    std::vector<int32_t> first = mode == 1 ? m_BeforeVeltoMethodExecutionOrders : m_AfterVeltoMethodExecutionOrders;
    // Both lists are copied before either runs, so a method called from the first cannot alter
    // which indices the second holds.
    std::vector<int32_t> second = mode == 1 ? m_BeforeMethodExecutionOrders : m_AfterMethodExecutionOrders;
    ExecuteMethods(first);
    ExecuteMethods(second);
}

// Methods run in the order of the indices, and an index listed twice runs twice. The list is
// walked by reference while scripts run, so pass one that they cannot change, as
// ExecuteInitializeOnLoad does with its copies.
void RuntimeInitializeOnLoadManager::ExecuteMethods(const std::vector<int32_t>& indices)
{
    for (int32_t index : indices)
    {
        // Stored data is not trusted to keep its indices in range: such an
        // entry is skipped, and said so.
        if (!InRange(m_ClassMethodInfos, index))
        {
            WarningString(FormatString("Skipping a start-up method: method index %d is out of range (%d methods)",
                                       index, static_cast<int>(m_ClassMethodInfos.size())));
            continue;
        }
        // The tables are read afresh for each index, after its range check, because a method
        // called earlier in the loop may have resized them.
        const RuntimeInitializeClassMethodInfo method = m_ClassMethodInfos[index];
        if (!InRange(m_ClassInfos, method.m_ClassIndex))
        {
            WarningString(FormatString("Skipping start-up method '%s': class index %d is out of range (%d classes)",
                                       method.m_MethodName.c_str(), method.m_ClassIndex,
                                       static_cast<int>(m_ClassInfos.size())));
            continue;
        }
        const RuntimeInitializeClassInfo info = m_ClassInfos[method.m_ClassIndex];
        // Both name indices are checked together, ahead of the lookup that uses them; the warning
        // prints both, as either may be the bad one.
        if (!InRange(m_AssemblyNames, info.m_AssemblyNameIndex) || !InRange(m_NamespaceNames, info.m_NamespaceIndex))
        {
            WarningString(FormatString("Skipping start-up method '%s' of class '%s': assembly index %d or namespace "
                                       "index %d is out of range",
                                       method.m_MethodName.c_str(), info.m_ClassName.c_str(), info.m_AssemblyNameIndex,
                                       info.m_NamespaceIndex));
            continue;
        }
        ScriptingClassPtr klass =
            FindScriptingClass(m_AssemblyNames[info.m_AssemblyNameIndex].c_str(),
                               m_NamespaceNames[info.m_NamespaceIndex].c_str(), info.m_ClassName.c_str());
        // Unlike a bad index, a class or method that cannot be found is passed over here without a
        // warning.
        if (klass == nullptr)
            continue;
        ScriptingMethodPtr found = FindScriptingMethod(klass, method.m_MethodName.c_str(), -1);
        if (found == nullptr)
            continue;
        ScriptingInvocation invocation = ScriptingInvocation::ConstructWithMethod(found);
        invocation.Invoke(nullptr);
    }
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    return dynamic_instanceid_cast<RuntimeInitializeOnLoadManager>(
        GetGlobalManagerPointer(kRuntimeInitializeOnLoadManagerSlot));
}

RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager()
{
    return *GetRuntimeInitializeOnLoadManagerPtr();
}
