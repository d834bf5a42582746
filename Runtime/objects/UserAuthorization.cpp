/*
 * Creates the dialog's game object on the first call that finds it requested but absent, finds it
 * again by its stored instance ID on later calls, and destroys it once the request is cleared.
 */
#include "Runtime/objects/UserAuthorization.h"

#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"

UserAuthorizationState& GetUserAuthorizationState()
{
    static UserAuthorizationState state;
    return state;
}

Velto::Component* UpdateUserAuthorizationDialog(UserAuthorizationState& state)
{
    Object* existing = InstanceIDToObject(state.dialogInstanceID);
    if (state.requested != 0)
    {
        Velto::GameObject* go = dynamic_instanceid_cast<Velto::GameObject>(existing);
        if (go == nullptr)
        {
            go = &CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
            // Kept as an ID and looked up anew on each call.
            state.dialogInstanceID = go->GetInstanceID();
            go->SetHideFlags(1);
        }
        return go->FindComponentExact(114);
    }
    if (existing != nullptr)
        DestroyObjectImmediate(existing, false);
    return nullptr;
}
