/*
 * Brings the object model up once per process. A global test environment, registered while the
 * program's statics are built, runs the start-up sequence before the first test, and a flag turns
 * later calls into no-ops.
 */
#include "tests/meshes/MeshTestSupport.h"

#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/RegistrationLists.h"

#include <gtest/gtest.h>

namespace meshes_test
{
void EnsureMeshEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RunStartupEntries();
    InitializeObjectModel();
    RegisterAllClasses();
    InitializeAllClasses();
    CreateMessageHandlerRegistry();
    InitializeManagerContext();
    CallClassInitializers();
    FinalizeMessageHandlers();
}

namespace
{
// Every test of this program runs with the object model up.
class MeshEnvironment : public testing::Environment
{
public:
    void SetUp() override { EnsureMeshEngine(); }
};
// googletest owns the environment once it is added and deletes it itself.
const testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new MeshEnvironment);
} // namespace
} // namespace meshes_test
