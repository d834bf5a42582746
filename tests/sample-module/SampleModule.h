#pragma once
// A sample module, kept to show and test how a module plugs in: its folder,
// this face and one registration function. It registers one class (a
// behaviour that counts the frames it saw), runs one step in the player
// loop's update stage, offers one service (the frame count it recorded) and
// consumes one (the player's clock). Main thread.
#include "Runtime/objects/Behaviour.h"

enum : ClassID
{
    kClassSampleFrameCounter = 319,
};

// A behaviour of the sample's class; the loop step counts frames into it.
class SampleFrameCounter : public Behaviour
{
    VELTO_OBJECT_CLASS(SampleFrameCounter, Behaviour, kClassSampleFrameCounter, "SampleFrameCounter", false)
public:
    SampleFrameCounter(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void InitializeClass() {}
    static void CleanupClass() {}
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};

// What the module offers others, as Service<const SampleFrames>.
struct SampleFrames
{
    // Steps the module ran, and the player's frame count at the last one
    // (-1 while no player clock is provided).
    int (*steps)();
    int (*lastClockFrame)();
};

// The class row, the loop step and the offered service.
void RegisterSampleModule();
