#pragma once
// State of the user-authorization dialog the immediate-mode GUI may show.
#include <cstdint>

struct UserAuthorizationState
{
    int32_t unused = 0;
    int32_t requested = 0; // non-zero when the dialog is asked for
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    int32_t dialogInstanceID = 0; // the dialog's game object, 0 when none
};

// The process-wide record.
UserAuthorizationState& GetUserAuthorizationState();

namespace Velto
{
class Component;
}

// Shows or removes the dialog's game object to match the state, once per GUI
// event; answers the dialog's script component while it is shown.
Velto::Component* UpdateUserAuthorizationDialog(UserAuthorizationState& state);
