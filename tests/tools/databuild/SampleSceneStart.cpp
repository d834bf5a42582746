/*
 * Brings up the engine for tests in stages and reports each failed stage as an assertion result,
 * so an ASSERT_TRUE around the call shows where it stopped. StartPlayerOnSampleData goes through
 * StartManagedRuntime first, then builds the sample folder and starts the player on it. The folder
 * paths are written to the reference parameters as they are made, so the caller has them even if a
 * later stage fails.
 */
#include "tests/tools/databuild/SampleSceneStart.h"

#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/player/PlayerStartup.h"
#include "tools/databuild/DataBuilder.h"


namespace databuild_test
{
testing::AssertionResult StartManagedRuntime(std::string& plain)
{
    if (!InitializeEngineNoGraphics())
        return testing::AssertionFailure() << "the engine did not start";
    plain = databuild::BuildTemporaryDataFolder();
    if (plain.empty())
        return testing::AssertionFailure() << "no Data folder for the managed runtime";
    const std::string managed = plain + "/Managed";
    const char* argv[] = {"velto"};
    if (!InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv))
        return testing::AssertionFailure() << "the managed runtime did not start";
    return testing::AssertionSuccess();
}

testing::AssertionResult StartPlayerOnSampleData(std::string& plain, std::string& data)
{
    // The builder writes the scripts' fields through the managed runtime.
    if (testing::AssertionResult started = StartManagedRuntime(plain); !started)
        return started;
    databuild::DataBuildOptions options;
    options.sampleScene = true;
    // A second folder is needed because the runtime already had to start from the first one before
    // this scene could be written.
    data = databuild::BuildTemporaryDataFolder(options);
    if (data.empty())
        return testing::AssertionFailure() << "no sample Data folder";
    if (!PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data))))
        return testing::AssertionFailure() << "the player did not start on " << data;
    if (!PlayerInitEngineGraphics())
        return testing::AssertionFailure() << "the player's graphics did not start";
    return testing::AssertionSuccess();
}
} // namespace databuild_test
