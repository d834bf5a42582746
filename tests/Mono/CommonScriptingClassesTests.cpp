/*
 * Checks how the table of common managed classes is filled when the opened assembly offers very
 * few of them. A small assembly is declared at registration, opened as the sole image and
 * searched, while a recorder collects the log. Entries that exist must be set, missing required
 * ones must be reported without stopping the fill, and missing optional ones must stay silent. The
 * image list and the table are locals installed as the scripting manager's tables, so the usual
 * ones have to be put back before the test returns.
 */
#include <gtest/gtest.h>

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "tests/Mono/MonoTestSupport.h"

AMBREL_REGISTER(CommonClassesTestAssembly)
{
    // A class the table names, without the methods it expects of it.
    ambrel::DefineClass("CommonTests.dll", "VeltoEngine", "Display", sizeof(ambrel::Object));
    ambrel::DefineClass("CommonTests.dll", "VeltoEngine", "SerializePrivateVariables", sizeof(ambrel::Object));
}

namespace
{
TEST(CommonScriptingClasses, FillLogsMissingRequiredEntriesOnlyAndGoesOn)
{
    monotest::StartBridgeForTests();
    std::vector<ScriptingImagePtr> images = {ScriptingOpenAssembly(GetScriptingDomain(), "CommonTests.dll")};
    CommonScriptingClasses table;
    SetScriptingManagerTables(&images, &table);
    // Recording starts right before the fill, so the counts below belong to it alone.
    monotest::LogRecorder log;
    FillCommonScriptingClasses(table);

    // Present: the class library and what the test assembly declares.
    EXPECT_EQ(table.systemObject, GetScriptingClassFromImage(GetCorlibImage(), "System", "Object"));
    EXPECT_NE(table.iEnumerator_MoveNext, nullptr);
    EXPECT_NE(table.iDisposable_Dispose, nullptr);
    EXPECT_NE(table.display, nullptr);
    EXPECT_NE(table.serializePrivateVariables, nullptr);
    EXPECT_EQ(table.floatSingleArray,
              ScriptingArrayClassOf(GetScriptingClassFromImage(GetCorlibImage(), "System", "Single"), 1));
    // Missing: required ones logged once each, optional ones silent.
    EXPECT_EQ(table.monoBehaviour, nullptr);
    // The bracketed name is VeltoEngine.dll although the image searched is CommonTests.dll, so the
    // message does not take it from the opened image.
    EXPECT_EQ(log.Count("Unable to find type [VeltoEngine.dll]VeltoEngine.MonoBehaviour"), 1u);
    EXPECT_EQ(log.Count("Unable to find method RecreateDisplayList in [VeltoEngine.dll]VeltoEngine.Display"),
              1u);
    EXPECT_EQ(log.Count("VeltoEngine.Vector2"), 0u);
    EXPECT_EQ(log.Count("FormerlySerializedAsAttribute"), 0u);
    EXPECT_EQ(log.Count("GUIUtility"), 0u);
    for (const auto& e : log.Entries())
        EXPECT_EQ(e.type, kLogTypeError) << e.message;

    // Engine classes are searched in the first image only.
    monotest::LogRecorder engineLog;
    EXPECT_EQ(FindEngineScriptingClass("Display"), table.display);
    // Passing true keeps a failed lookup quiet. The same lookup without it adds exactly one
    // message.
    EXPECT_EQ(FindEngineScriptingClass("Missing", true), nullptr);
    EXPECT_EQ(engineLog.Entries().size(), 0u);
    EXPECT_EQ(FindEngineScriptingClass("Missing"), nullptr);
    ASSERT_EQ(engineLog.Entries().size(), 1u);
    EXPECT_EQ(engineLog.Entries()[0].message,
              "Mono Class Missing couldn't be found! This might lead to random crashes later on!");

    monotest::StartBridgeForTests(); // the usual tables back
}
}
