// The player's class rows and the build's placeholder rows. The placeholder
// rows stand for classes and modules of subsystems that are not built yet;
// each gives way to the row its subsystem registers (ClassRegistry.h,
// LevelLoading.h), so a subsystem that lands needs no edit here to plug in,
// and its rows below can go in the same change.
#include "Runtime/player/RegistrationLists.h"

#include "core/log/StartupShutdown.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PreloadData.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/player/TimeManager.h"

namespace
{
const ClassRegistrationRow kPlayerClassRows[] = {
    {kClassTimeManager, &TimeManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassInputManager, &InputManager::RegisterClass, &InputManager::InitializeClass, nullptr, nullptr},
    {kClassPlayerSettings, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
     &PlayerSettings::PostInitializeClass, nullptr},
    {kClassBuildSettings, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr},
    {kClassResourceManager, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassPreloadData, &PreloadData::RegisterClass, nullptr, nullptr, nullptr},
    {kClassRuntimeInitializeOnLoadManager, &RuntimeInitializeOnLoadManager::RegisterClass, nullptr, nullptr, nullptr},
};

// Module rows: until a module is built, its row registers functions that do
// nothing, so that the lists keep their shape.
void NoModuleWork() {}

template <int Index> void RegisterPlaceholderModule(ModuleCallbackLists& lists)
{
    lists.registeredUnused.Register(&NoModuleWork);
    lists.initialize.Register(&NoModuleWork);
    lists.cleanup.Register(&NoModuleWork);
}

const ModuleRegistrationRow kPlaceholderModuleRows[] = {
    {"LegacyAnimation", &RegisterPlaceholderModule<0>},
    {"CloudWebServices", &RegisterPlaceholderModule<2>},
    {"Analytics", &RegisterPlaceholderModule<8>},
};
} // namespace

void AddPlayerClassRows()
{
    AddClassRegistrationRows(kPlayerClassRows);
}

void AddPlaceholderRows()
{
    AddPlaceholderModuleRows(kPlaceholderModuleRows);
}

void RegisterAllClasses()
{
    size_t count = 0;
    const ClassRegistrationRow* rows = GetClassRegistrationRows(count);
    for (size_t i = 0; i < count; ++i)
        RegisterClassCallbacks(rows[i].classID, rows[i].registerClass, rows[i].initialize, rows[i].postInitialize,
                               rows[i].cleanup);
}

void StartObjectModelClasses(void (*registerExtra)())
{
    RegisterEngineModules();
    RunStartupEntries();
    InitializeObjectModel();
    RegisterAllClasses();
    if (registerExtra != nullptr)
        registerExtra();
    InitializeAllClasses();
    CreateMessageHandlerRegistry();
    InitializeManagerContext();
    CallClassInitializers();
    FinalizeMessageHandlers();
}
