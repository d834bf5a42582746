// The data builder binds every script component while it writes a Data
// folder: a message method whose parameter takes the message's object is
// kept without a word, in the first scene (whose MonoManager has no class
// map) and in a later scene (built with no manager at all); a method of the
// wrong parameter type, and a script whose class is not there, are still
// reported, once each.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "Runtime/player/PlayerStartup.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Particles.h"
#include "managed/engine-api/Physics2D.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/DataBuilder.h"
#include "tests/tools/databuild/SampleSceneStart.h"

#include <gtest/gtest.h>
#include <string>

namespace messagebuild
{
using VeltoEngine::Collider;
using VeltoEngine::Collider2D;
using VeltoEngine::Collision2D;
using VeltoEngine::Component;

// Its messages are registered, and their signatures held, by its class block.
struct Toucher : VeltoEngine::MonoBehaviour
{
    void OnTriggerEnter2D(Collider2D*) {}
    void OnCollisionEnter2D(Collision2D*) {}
};
// The same in a later scene, so that its checks run there and not in the first.
struct LevelToucher : Toucher
{
};
// Registered method by method, as a script of any other origin: a native base
// of Collider2D takes one, a 3D collider never arrives with a 2D trigger.
struct LooseToucher : VeltoEngine::Behaviour
{
    void OnTriggerExit2D(Component*) {}
    void OnTriggerEnter2D(Collider*) {}
};
} // namespace messagebuild

AMBREL_MANAGED_NAME(messagebuild::Toucher, "Tests", "Toucher")
AMBREL_MANAGED_NAME(messagebuild::LevelToucher, "Tests", "LevelToucher")
AMBREL_MANAGED_NAME(messagebuild::LooseToucher, "Tests", "LooseToucher")

namespace
{
const char* const kAssembly = "Assembly - MessageBuild.dll";
}

AMBREL_REGISTER(MessageBuildScripts)
{
    using namespace ambrel;
    using namespace messagebuild;
    DefineClass<Toucher>(kAssembly, "Tests", "Toucher").Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<LevelToucher>(kAssembly, "Tests", "LevelToucher").Parent("Tests", "Toucher");
    DefineClass<LooseToucher>(kAssembly, "Tests", "LooseToucher")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&LooseToucher::OnTriggerExit2D>("OnTriggerExit2D")
        .Method<&LooseToucher::OnTriggerEnter2D>("OnTriggerEnter2D");
}

namespace
{
class ScriptMessageBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(databuild_test::StartManagedRuntime(m_Plain));
    }

    void TearDown() override
    {
        if (IsScriptingRuntimeInitialized())
            ShutdownScriptingRuntime();
        ResetCurrentDirectory();
        databuild::RemoveTemporaryDataFolder(m_Data);
        databuild::RemoveTemporaryDataFolder(m_Plain);
    }

    std::string m_Plain;
    std::string m_Data;
};

TEST_F(ScriptMessageBuild, OnlyWrongParametersAndMissingScriptsAreReported)
{
    databuild::DataBuildOptions options;
    options.scripts = {
        {"Toucher", kAssembly, "Tests", "Toucher"},
        {"Loose", kAssembly, "Tests", "LooseToucher"},
        {"Gone", kAssembly, "Tests", "NoSuchScript"},
    };
    databuild::SceneContent level;
    level.name = "Level";
    level.scripts = {{"LevelToucher", kAssembly, "Tests", "LevelToucher"}};
    options.scenes = {level};
    velto::test::ScopedLogCapture log;
    m_Data = databuild::BuildTemporaryDataFolder(options);
    ASSERT_FALSE(m_Data.empty());

    EXPECT_EQ(log.CountExact("Script error: OnTriggerEnter2D\nThis message parameter has to be of type: "
                             "Collider2D\nThe message will be ignored."),
              1u)
        << "the wrong parameter alone";
    EXPECT_EQ(log.CountExact("The referenced script on this Behaviour is missing!"), 1u)
        << "the script without a class, and no other";
    EXPECT_EQ(log.Count("Script error"), 1u) << ::testing::PrintToString(log.Messages());
}
} // namespace
