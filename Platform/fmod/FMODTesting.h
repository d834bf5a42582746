#pragma once
// What tests ask of the sound system beyond its calls: mixing blocks on
// request instead of on the mixer thread, failures armed at chosen calls,
// simulated output drivers and device changes, and control over the loader
// thread of non-blocking opens.
#include "Platform/fmod/FMOD.h"

namespace FMOD::testing
{
// Before System::init: no mixer or stream thread; nothing is mixed until
// MixBlocks. The output type still decides where the blocks go (a WAV file
// gets them as they are mixed).
FMOD_RESULT SetManualMixing(System* system, bool manual);
// Mixes blocks now on the calling thread (streams are filled first, here
// too); in manual mode or with the non-real-time WAV writer. out, when
// given, receives blocks x block length x output channels interleaved
// floats: the mix before conversion to the output format.
FMOD_RESULT MixBlocks(System* system, int blocks, float* out = nullptr);

// The calls that can be made to fail. A failure armed at a call returns its
// result there instead of doing the work, after `skip` calls have passed,
// `times` times (-1: until cleared). Faults are process-wide.
enum FaultPoint
{
    kFaultSystemCreate,
    kFaultGetNumDrivers,
    kFaultGetDriver,
    kFaultGetDriverCaps,
    kFaultSetDriver,
    kFaultSetOutput,
    kFaultSetSpeakerMode,
    kFaultGetDSPBufferSize,
    kFaultSetDSPBufferSize,
    kFaultGetSoftwareFormat,
    kFaultSetSoftwareFormat,
    kFaultSetSoftwareChannels,
    kFaultInit,
    kFaultSetStreamBufferSize,
    kFaultSetCallback,
    kFaultSet3DRolloffCallback,
    kFaultGetMasterChannelGroup,
    kFaultCreateChannelGroup,
    kFaultAddGroup,
    kFaultAddDSP,
    kFaultCreateDSP,
    kFaultCreateSound,   // before the file is opened
    kFaultPlaySound,
    kFaultPlayDSP,
    kFaultSetPosition,
    kFaultAsyncOpen,     // a non-blocking open ends in FMOD_OPENSTATE_ERROR with this result
    kFaultFileOpen,      // the file hook's open fails (any open of the library)
    kFaultFileRead,      // a read fails
    kFaultCount
};
void ArmFault(FaultPoint point, FMOD_RESULT result, int times = 1, int skip = 0);
// How often an armed failure has fired since it was armed.
int FaultHits(FaultPoint point);
// Disarms everything and restores the simulated drivers below.
void ClearFaults();

// The drivers the no-sound and WAV outputs report (1 and stereo by
// default); count 0 is a machine without an output device.
void SetSimulatedDrivers(int count, FMOD_SPEAKERMODE controlPanelSpeakerMode);
// The next System::update raises the device-list callback; the driver count
// is `count` from then on.
void SimulateDeviceListChange(System* system, int count);

// A non-blocking open (and each of its sub-sounds) answers LOADING to its
// first `polls` getOpenState calls, however fast it loads. Default 1.
void SetOpenPolls(System* system, int polls);
// While held, the loader thread starts no new open.
void HoldAsyncLoads(System* system, bool hold);
// Returns once the loader thread runs no open and has none queued (or,
// while held, none running).
void WaitForAsyncLoads(System* system);

// The thread that runs the mixer's blocks now (the mixer thread, or none in
// manual mode): true on it.
bool OnMixerThread(System* system);
// Blocks mixed since init.
unsigned long long BlocksMixed(System* system);
} // namespace FMOD::testing
