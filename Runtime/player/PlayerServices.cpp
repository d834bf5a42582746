/*
 * Fills the service slots through which the object model and audio reach the player's functions,
 * so those modules need not depend on the player.
 */
#include "Runtime/player/PlayerServices.h"

#include "Runtime/Audio/Audio.h"
#include "Runtime/objects/PlayerServices.h"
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

// Without loaded player settings the struct's own defaults are returned.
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

void ProvidePlayerServices()
{
    // Static, because the slots are given the address and the table must outlive this call. The
    // entries are matched by position, so their order must follow the struct's members.
    static const PlayerServiceFunctions player = {
        &ReadGameClock,
        &FindBuiltinResource,
        &GenericSlowGarbageCollector::MarkReachable,
    };
    static const AudioPlayerQueries audio = {
        &GetPlayerPause,
        &ReadAudioSettings,
        &GetPluginCount,
        &GetPluginAudioEffectDefinitions,
    };
    Service<const PlayerServiceFunctions>::Set(&player);
    Service<const AudioPlayerQueries>::Set(&audio);
}
