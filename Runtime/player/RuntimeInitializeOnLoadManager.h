/*
 * Holds the start-up methods as flat tables joined by index instead of by pointer, so they can be
 * stored and read back as they are. Names of assemblies and namespaces are shared by the class
 * records, class records by the method records, and four lists of method indices say what runs and
 * when. Reordering or removing an element of a table therefore means renumbering the indices that
 * point into it.
 */
#pragma once
// The static script methods the build asks to run at start-up, before and
// after the first scene loads. Global manager slot 18.
#include "core/memory/EngineString.h"
#include "Runtime/objects/GameManager.h"

#include <cstdint>
#include <vector>

struct RuntimeInitializeClassInfo
{
    // Index into the manager's m_AssemblyNames; m_NamespaceIndex likewise points into
    // m_NamespaceNames. The default 0 is a real index, the first name, and not a mark for "none".
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    EngineString m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsVeltoClass = false;
    // The type name reported is shorter than the C++ one, so renaming the struct is no reason to
    // change this string.
    static const char* GetTypeString() { return "ClassInfo"; }
    // The order of fields and the Align calls together make up the stored layout, so data already
    // written is readable only while both stay as they are.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Align();
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Align();
        transfer.Transfer(m_IsVeltoClass, "m_IsVeltoClass");
        transfer.Align();
    }
};

struct RuntimeInitializeClassMethodInfo
{
    // Index into m_ClassInfos. Several methods may carry the same value and so share one class
    // record.
    int32_t m_ClassIndex = 0;
    EngineString m_MethodName;
    int32_t m_OrderNumber = 0;
    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Align();
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
        transfer.Align();
    }
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, kClassRuntimeInitializeOnLoadManager,
                       "RuntimeInitializeOnLoadManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~RuntimeInitializeOnLoadManager() override;

    // Mode 1: the before lists (engine's, then the game's); else the after lists.
    void ExecuteInitializeOnLoad(int mode);
    // Indices out of range and methods that cannot be found are skipped.
    void ExecuteMethods(const std::vector<int32_t>& indices);

    // One function serves reading and writing. Indices are not checked here; ExecuteMethods does
    // that when it uses them.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Align();
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeVeltoMethodExecutionOrders, "m_BeforeVeltoMethodExecutionOrders");
        transfer.Transfer(m_AfterVeltoMethodExecutionOrders, "m_AfterVeltoMethodExecutionOrders");
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
        transfer.Align();
    }

    std::vector<EngineString> m_AssemblyNames;
    std::vector<EngineString> m_NamespaceNames;
    std::vector<RuntimeInitializeClassInfo> m_ClassInfos;
    std::vector<RuntimeInitializeClassMethodInfo> m_ClassMethodInfos;
    // This list and the three after it hold indices into m_ClassMethodInfos, and position in the
    // list decides the running order: {2, 0} runs method 2 and then method 0.
    std::vector<int32_t> m_BeforeVeltoMethodExecutionOrders;
    std::vector<int32_t> m_AfterVeltoMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;
};

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();
// Dereferences the pointer without a null check, so call it only once the manager exists;
// otherwise use the pointer form and test it.
RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager();
