/*
 * Hands out one shared state by reference, built on the first call.
 */
#include "Runtime/core/utility/UserAuthorization.h"

UserAuthorizationState& GetUserAuthorizationState()
{
    static UserAuthorizationState state;
    return state;
}
