#include "Runtime/player/PlayerServices.h"

#include "Runtime/objects/services/PlayerLoopServices.h"
#include "Runtime/objects/services/PlayerServices.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/GarbageCollectSharedAssets.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"

namespace
{
Object* FindBuiltinResource(ClassID classID, const std::string& name)
{
    return GetBuiltinResourceManager().GetResource(classID, name);
}

PlayerAudioSettings ReadAudioSettings()
{
    PlayerAudioSettings settings;
    if (PlayerSettings* player = GetPlayerSettingsPtr())
    {
        settings.overrideIPodMusic = player->overrideIPodMusic;
        settings.prepareIOSForRecording = player->prepareIOSForRecording;
    }
    return settings;
}
} // namespace

void InstallPlayerServices()
{
    PlayerServiceFunctions& player = GetPlayerServices();
    player.getGameClock = &ReadGameClock;
    player.getBuiltinResource = &FindBuiltinResource;
    player.markReachable = &GenericSlowGarbageCollector::MarkReachable;
    player.getPlayerPause = &GetPlayerPause;
    player.getAudioSettings = &ReadAudioSettings;
    player.getNativePluginCount = &GetPluginCount;
    player.getNativeAudioEffectDefinitions = &GetPluginAudioEffectDefinitions;
}
