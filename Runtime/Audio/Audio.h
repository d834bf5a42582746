#pragma once
// The audio subsystem: the audio manager with the source and listener links
// (AudioManager.h), the audio clip (AudioClip.h), and the sound manager with
// its sound handles and channels (sound/SoundManager.h, sound/SoundHandle.h,
// sound/SoundChannel.h). internal/ (the checks, the sound system's hooks and
// the plugin-effect bridge) is this folder's and its tests' only.

// Called once by the engine's module registration: adds the rows of the
// audio manager and the clip classes, and the audio module's row, whose
// initialisation stores the IAudio module object and whose clean-up frees it.
void RegisterAudio();
