#pragma once
// A sample module, kept to show and test how a module plugs in by the recipe
// of docs/layers.md: its folder, this face and one registration function. It
// registers one class (a behaviour with saved fields that counts frames
// while enabled, in the module's manager list), runs one step in the player
// loop's update stage at its key of the shared order table, offers one
// service (what the step counted) and consumes one (the player's clock). Its
// bindings (SampleBindings.cpp) give managed code the step count through an
// internal call of its managed class (SampleManaged.h). Main thread.
#include "Runtime/objects/Behaviour.h"

enum : ClassID
{
    kClassSampleFrameCounter = 319,
};
// Not an engine class: it takes an ID of the tests' range.
static_assert(ClassID(kClassSampleFrameCounter) >= ClassID(kFirstTestClassID) &&
              ClassID(kClassSampleFrameCounter) <= ClassID(kLastTestClassID));

// Counts frames: while enabled on an active game object it is in the
// module's manager list, and each of the module's steps adds its increment.
class SampleFrameCounter : public Behaviour
{
    VELTO_OBJECT_CLASS(SampleFrameCounter, Behaviour, kClassSampleFrameCounter, "SampleFrameCounter", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    SampleFrameCounter(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void InitializeClass() {}
    static void CleanupClass() {}
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    // A stored increment below 1 counts as 1.
    void CheckConsistency() override;

    // The saved fields, "m_Increment" and "m_Frames".
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Increment, "m_Increment");
        transfer.Transfer(m_Frames, "m_Frames");
    }

    int GetIncrement() const { return m_Increment; }
    void SetIncrement(int increment) { m_Increment = increment; }
    int GetFrames() const { return m_Frames; }
    void AddFrame() { m_Frames += m_Increment; }

private:
    int32_t m_Increment = 1;
    int32_t m_Frames = 0;
};

// What the module offers others, as Service<const SampleFrames>.
struct SampleFrames
{
    // Steps the module ran, and the player's frame count at the last one
    // (-1 while no player clock is provided).
    int (*steps)();
    int (*lastClockFrame)();
    // Counters in the manager list now.
    int (*counters)();
};

// The class row, the loop step and the offered service.
void RegisterSampleModule();
// The module's internal calls (SampleBindings.cpp). An engine module's
// bindings file is listed in VELTO_SCRIPTING_BINDINGS instead; the sample
// must not ship, so its program calls this beside RegisterSampleModule.
void RegisterSampleBindings();
