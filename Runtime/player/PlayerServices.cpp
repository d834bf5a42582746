#include "Runtime/player/PlayerServices.h"

#include "Runtime/objects/services/PlayerLoopServices.h"
#include "Runtime/objects/services/PlayerServices.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/GarbageCollectSharedAssets.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"

namespace
{
Object* FindBuiltinResource(ClassID classID, const std::string& name)
{
    return GetBuiltinResourceManager().GetResource(classID, name);
}
} // namespace

void InstallPlayerServices()
{
    PlayerServiceFunctions& player = GetPlayerServices();
    player.getGameClock = &ReadGameClock;
    player.getBuiltinResource = &FindBuiltinResource;
    player.markReachable = &GenericSlowGarbageCollector::MarkReachable;
}
