/*
 * Brings up the object model with the loading tests' classes on the first call and does nothing on
 * later ones.
 */
#include "tests/player/LoadingTestSupport.h"

#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/RegistrationLists.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace loading_test
{
void RegisterLoadingTestClasses();

void EnsureObjectModel()
{
    static bool done = false;
    if (done)
        return;
    // Set before the start-up call, so a nested call returns at once.
    done = true;
    StartObjectModelClasses(&RegisterLoadingTestClasses);
}

} // namespace loading_test
