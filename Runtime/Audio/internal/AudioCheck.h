#pragma once
// The checks every audio file shares: the one FMOD result checker (logs and
// lets the caller carry on), the main-thread guard of the sound operations
// and the guard of loops that wait on the sound system.
#include "Platform/fmod/FMOD.h"

namespace audio
{
// The sound system's text for a result; codes above 95 read "Unknown error.".
const char* FMODErrorText(FMOD_RESULT result);

// FMOD_OK passes. Anything else logs the error
// "<file>(<line>) : Error executing <call> (<FMOD's text>)". Answers whether it passed.
bool CheckFMODResult(FMOD_RESULT result, const char* file, int line, const char* call);

// Logs "Function <signature> may only be called from main thread!" and halts
// when called from another thread: a programmer error.
void AssertIsMainThread(const char* signature);

// Seconds of the clock the loop guard reads (monotonic unless replaced).
double LoopGuardClock();
// Tests replace the clock; null restores the monotonic one.
typedef double (*LoopGuardClockSource)();
void SetLoopGuardClockForTests(LoopGuardClockSource source);

// Called on each round of a loop that began at `start` (LoopGuardClock):
// after more than 15 seconds prints and logs "Stuck in loop at <file> line
// <line>" and ends the process with status 1.
void CheckStuckInLoop(double start, const char* file, int line);
} // namespace audio

// The checker with the call's own text.
#define AUDIO_FMOD_CHECK(source, call) ::audio::CheckFMODResult((call), (source), __LINE__, #call)
#define AUDIO_ASSERT_MAIN_THREAD() ::audio::AssertIsMainThread(__PRETTY_FUNCTION__)
