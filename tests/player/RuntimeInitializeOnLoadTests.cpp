/*
 * Checks that start-up methods run in their listed order and that the manager's serialized layout
 * matches a tree written out by hand. A managed class with four static methods is registered, and
 * each method notes its name in gCalls when it runs. The first test fills the manager's index
 * tables with good and bad entries and compares the calls and the log after each run. The second
 * builds the expected type tree row by row and compares it with the generated one.
 */
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace initcalls
{
// Shared by the static methods, which have no instance to record into. The test clears it before
// each run, so that a run is judged by its own calls only.
std::vector<std::string> gCalls;

struct InitCalls : ambrel::Object
{
    static void First() { gCalls.push_back("First"); }
    static void Second() { gCalls.push_back("Second"); }
    static void Third() { gCalls.push_back("Third"); }
    static void Throws()
    {
        // Recorded before the exception is raised, so the list shows that the method was reached.
        gCalls.push_back("Throws");
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "init"));
    }
};
} // namespace initcalls

AMBREL_MANAGED_NAME(initcalls::InitCalls, "Tests", "InitCalls")

AMBREL_REGISTER(PlayerInitCalls)
{
    using namespace ambrel;
    // The assembly, namespace, class and method names must match the strings put into the
    // manager's tables below, as the methods are found by name.
    DefineClass<initcalls::InitCalls>("TestEngine.dll", "Tests", "InitCalls")
        .Method<&initcalls::InitCalls::First>("First")
        .Method<&initcalls::InitCalls::Second>("Second")
        .Method<&initcalls::InitCalls::Third>("Third")
        .Method<&initcalls::InitCalls::Throws>("Throws");
}

namespace
{
RuntimeInitializeClassMethodInfo Method(int classIndex, const char* name)
{
    RuntimeInitializeClassMethodInfo m;
    m.m_ClassIndex = classIndex;
    m.m_MethodName = name;
    return m;
}
} // namespace

TEST(RuntimeInitializeOnLoad, ListsRunInOrderAndSkipWhatCannotBeFound)
{
    monotest::StartBridgeForTests();
    objects_test::EnsureObjectModel();
    RuntimeInitializeOnLoadManager* m = NewObject<RuntimeInitializeOnLoadManager>();
    m->m_AssemblyNames = {"TestEngine.dll"};
    m->m_NamespaceNames = {"Tests"};
    // The first two entries keep their default assembly and namespace index, which lead to the
    // only name in each list. The third differs from the good one just in its assembly index, 5,
    // where the list holds a single name.
    RuntimeInitializeClassInfo good, misspelt;
    good.m_ClassName = "InitCalls";
    misspelt.m_ClassName = "InitCals";
    RuntimeInitializeClassInfo badAssembly = good;
    badAssembly.m_AssemblyNameIndex = 5;
    m->m_ClassInfos = {good, misspelt, badAssembly};
    // 0 First, 1 Second, 2 Third, 3 misspelt class, 4 missing method, 5 throws, 6 bad class index,
    // 7 bad assembly index
    m->m_ClassMethodInfos = {Method(0, "First"), Method(0, "Second"), Method(0, "Third"), Method(1, "First"),
                             Method(0, "Nope"),  Method(0, "Throws"), Method(9, "First"), Method(2, "Second")};
    // The numbers are positions in m_ClassMethodInfos: 2, 3, 0 means Third, the misspelt class,
    // First.
    m->m_BeforeVeltoMethodExecutionOrders = {2, 3, 0};
    // Good and bad entries alternate so that each failure is followed by more work: 4 is not
    // found, 5 throws, 1 still has to run, 6 has a bad class index, 99 and -1 lie outside the list
    // on either side, and 7 has a bad assembly index.
    m->m_BeforeMethodExecutionOrders = {4, 5, 1, 6, 99, -1, 7};
    m->m_AfterVeltoMethodExecutionOrders = {};
    m->m_AfterMethodExecutionOrders = {1};

    monotest::LogRecorder log;
    initcalls::gCalls.clear();
    // The argument 1 runs the two Before lists, the Velto one first. That gives Third and First,
    // then Throws and Second.
    m->ExecuteInitializeOnLoad(1);
    EXPECT_EQ(initcalls::gCalls, (std::vector<std::string>{"Third", "First", "Throws", "Second"}));
    EXPECT_EQ(log.Count("init"), 1u) << "the exception is logged and the walk goes on";
    EXPECT_EQ(log.Count("method index 99 is out of range"), 1u);
    EXPECT_EQ(log.Count("method index -1 is out of range"), 1u);
    EXPECT_EQ(log.Count("Skipping start-up method 'First': class index 9 is out of range"), 1u);
    EXPECT_EQ(log.Count("Skipping start-up method 'Second' of class 'InitCalls': assembly index 5"), 1u);
    // The four are the method indexes 99 and -1, the class index 9 and the assembly index 5.
    // Entries 3 and 4, whose indexes are valid, add nothing.
    EXPECT_EQ(log.Count("Skipping"), 4u) << "a class or method that is not found is skipped silently";

    initcalls::gCalls.clear();
    m->ExecuteInitializeOnLoad(0);
    // The argument 0 runs the After lists. The Velto one is empty, so only position 1 of the other
    // is called.
    EXPECT_EQ(initcalls::gCalls, (std::vector<std::string>{"Second"}));
    DestroySingleObject(m);
}

namespace
{
using serialize_test::TreeRow;

// A string field at `level`: its character array aligns after it.
void AddString(std::vector<TreeRow>& rows, int level, const char* name, bool alignAfter = false)
{
    // A size of -1 marks a row whose size is not fixed. alignAfter applies to the string row
    // itself, whereas the array row below it aligns in every case.
    rows.push_back({level, "string", name, -1, alignAfter});
    rows.push_back({level + 1, "Array", "Array", -1, true, true});
    rows.push_back({level + 2, "int", "size", 4});
    rows.push_back({level + 2, "char", "data", 1});
}

// The head of a vector field at `level`, up to its element "data".
void AddVector(std::vector<TreeRow>& rows, int level, const char* name, bool alignAfter = false)
{
    // The caller must add the element's rows next, at level + 2 and named "data": for a field at
    // level 1 that is level 3.
    rows.push_back({level, "vector", name, -1, alignAfter});
    rows.push_back({level + 1, "Array", "Array", -1, false, true});
    rows.push_back({level + 2, "int", "size", 4});
}
} // namespace

// The manager's tree as its stored form reads, align steps included.
TEST(RuntimeInitializeOnLoad, TheTreeFollowsTheStoredForm)
{
    objects_test::EnsureObjectModel();
    std::vector<TreeRow> rows = {{0, "RuntimeInitializeOnLoadManager", "Base", -1}};
    AddVector(rows, 1, "m_AssemblyNames");
    AddString(rows, 3, "data");
    AddVector(rows, 1, "m_NamespaceNames", true);
    AddString(rows, 3, "data");
    AddVector(rows, 1, "m_ClassInfos", true);
    rows.push_back({3, "ClassInfo", "data", -1});
    rows.push_back({4, "int", "m_AssemblyNameIndex", 4});
    // The fourth value of a row is its size in bytes and the fifth asks for alignment after it.
    // The comparison covers these flags, so they must sit on exactly these rows.
    rows.push_back({4, "int", "m_NamespaceIndex", 4, true});
    AddString(rows, 4, "m_ClassName", true);
    rows.push_back({4, "int", "m_NumOfMethods", 4});
    rows.push_back({4, "int", "m_MethodIndex", 4, true});
    rows.push_back({4, "bool", "m_IsVeltoClass", 1, true});
    AddVector(rows, 1, "m_ClassMethodInfos", true);
    rows.push_back({3, "ClassMethodInfo", "data", -1});
    rows.push_back({4, "int", "m_ClassIndex", 4});
    AddString(rows, 4, "m_MethodName", true);
    rows.push_back({4, "int", "m_OrderNumber", 4, true});
    const char* const orders[] = {"m_BeforeVeltoMethodExecutionOrders", "m_AfterVeltoMethodExecutionOrders",
                                  "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"};
    for (const char* name : orders)
    {
        // Only the last of the four lists aligns. Comparing pointers is enough here, because name
        // is a copy of an element of the same array.
        AddVector(rows, 1, name, name == orders[3]);
        rows.push_back({3, "int", "data", 4});
    }
    const TypeTree stored = serialize_test::TreeFromRows(rows);

    RuntimeInitializeOnLoadManager* m = NewObject<RuntimeInitializeOnLoadManager>();
    TypeTree generated;
    GenerateTypeTree(*m, generated, kSerializeGameRelease | kBuildTypeTreeForComparison);
    // On a mismatch both trees are printed in full, so the differing row can be found by comparing
    // the two dumps.
    EXPECT_TRUE(EqualTypeTrees(stored, generated)) << "stored:\n" << stored.Dump() << "class:\n" << generated.Dump();
    DestroySingleObject(m);
}
