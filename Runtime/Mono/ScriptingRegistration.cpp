/*
 * Feeds the scripting classes into the class registry and then has the script-component slot
 * installed.
 */
#include "Runtime/Mono/ScriptingRegistration.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/objects/ClassRegistry.h"

namespace
{
// The script component's row is the only one with initialise and cleanup functions; the other rows
// leave those entries null.
const ClassRegistrationRow kScriptingClassRows[] = {
    {kClassTextAsset, &TextAsset::RegisterClass, nullptr, nullptr, nullptr},
    {kClassMonoBehaviour, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr,
     &MonoBehaviour::CleanupClass},
    {kClassMonoScript, &MonoScript::RegisterClass, nullptr, nullptr, nullptr},
    {kClassMonoManager, &MonoManager::RegisterClass, nullptr, nullptr, nullptr},
};
} // namespace

void RegisterScripting()
{
    AddClassRegistrationRows(kScriptingClassRows);
    InstallScriptComponents();
}
