// The user-authorization dialog's game object follows the requested flag.
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/UserAuthorization.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;

// Checks that the process-wide authorization record is one shared object that starts zeroed, and
// that UpdateUserAuthorizationDialog makes, keeps and destroys a dialog object as the record's
// flag changes. The second test passes in a record of its own, so it doesn't set the shared one
// that the first expects to find cleared.
TEST(UserAuthorization, ProcessRecordStartsCleared)
{
    UserAuthorizationState& state = GetUserAuthorizationState();
    EXPECT_EQ(&state, &GetUserAuthorizationState());
    EXPECT_EQ(state.requested, 0);
    EXPECT_EQ(state.dialogInstanceID, 0);
}

TEST(UserAuthorization, DialogObjectIsMadeOnceWhileRequestedAndDestroyedAfter)
{
    EnsureObjectModel();
    UserAuthorizationState state;
    LogCapture capture;

    // Not requested, nothing shown: nothing to do.
    EXPECT_EQ(UpdateUserAuthorizationDialog(state), nullptr);
    EXPECT_EQ(state.dialogInstanceID, 0);

    state.requested = 1;
    UpdateUserAuthorizationDialog(state);
    // Kept as an ID because it outlives the object: looking it up after the request ends must give
    // null.
    const InstanceID dialog = state.dialogInstanceID;
    Velto::GameObject* go = dynamic_instanceid_cast<Velto::GameObject>(InstanceIDToObject(dialog));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetHideFlags(), 1);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), kClassTransform);

    // Later events reuse the shown dialog.
    UpdateUserAuthorizationDialog(state);
    EXPECT_EQ(state.dialogInstanceID, dialog);

    state.requested = 0;
    EXPECT_EQ(UpdateUserAuthorizationDialog(state), nullptr);
    EXPECT_EQ(InstanceIDToObject(dialog), nullptr);
}
