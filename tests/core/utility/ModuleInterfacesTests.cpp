/*
 * Checks a set of global module pointers, each reached through its own getter and setter. The
 * first test wraps every such pair as untyped functions, so that plain loops can fill, read and
 * clear them all. The second publishes and withdraws one module while other threads read it. The
 * pointers outlive each test, so a test must leave them null for the next.
 */
#include "Runtime/core/utility/ModuleInterfaces.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

// Stand-ins for the modules' interfaces: the registry only stores pointers.
class IAnimationStateNetworkProvider
{
};
class IAnimation
{
};
class IEnlighten
{
};
class IIMGUI
{
};
class IPhysics2D
{
};
class IPhysics
{
};
namespace TextRendering
{
class ITextRendering
{
};
} // namespace TextRendering
class IRaycast
{
};
// Unlike the empty classes it has a virtual method: the reader test calls through it, which needs
// the object's construction to be visible to the reading thread.
class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual int Volume() const { return 11; }
};
class IParticleSystem
{
};

namespace
{
struct Slot
{
    const char* name;
    std::function<void*()> get;
    std::function<void(void*)> set;
};

// T is deduced from getter and setter together, so pairing functions of two different interfaces
// does not compile. The casts to and from void* stay within one T.
template <typename T> Slot MakeSlot(const char* name, T* (*getter)(), void (*setter)(T*))
{
    return Slot{name, [getter] { return static_cast<void*>(getter()); },
                [setter](void* p) { setter(static_cast<T*>(p)); }};
}

// The order matters: the first test addresses IAudio as entry 8 and IParticleSystem as entry 9.
std::vector<Slot> AllSlots()
{
    return {
        MakeSlot("IAnimationStateNetworkProvider", &GetIAnimationStateNetworkProvider,
                 &SetIAnimationStateNetworkProvider),
        MakeSlot("IAnimation", &GetIAnimation, &SetIAnimation),
        MakeSlot("IEnlighten", &GetIEnlighten, &SetIEnlighten),
        MakeSlot("IIMGUI", &GetIIMGUI, &SetIIMGUI),
        MakeSlot("IPhysics2D", &GetIPhysics2D, &SetIPhysics2D),
        MakeSlot("IPhysics", &GetIPhysics, &SetIPhysics),
        MakeSlot("ITextRendering", &GetTextRenderingModule, &SetTextRenderingModule),
        MakeSlot("IRaycast", &GetIRaycast, &SetIRaycast),
        MakeSlot("IAudio", &GetIAudio, &SetIAudio),
        MakeSlot("IParticleSystem", &GetIParticleSystem, &SetIParticleSystem),
    };
}

// Called both before and after the ten slots are filled, to show that none of their setters writes
// to an optional one.
void ExpectOptionalSlotsEmpty()
{
    EXPECT_EQ(nullptr, GetOptionalPlayerModule());
    EXPECT_EQ(nullptr, GetOptionalCullingModule());
    EXPECT_EQ(nullptr, GetOptionalLightingModule());
    EXPECT_EQ(nullptr, GetOptionalPlayerLoopModule());
    EXPECT_EQ(nullptr, GetOptionalDisplayModule());
}

TEST(ModuleInterfacesTest, EachSlotHoldsItsOwnModuleUntilCleared)
{
    const std::vector<Slot> slots = AllSlots();
    for (const Slot& slot : slots)
        EXPECT_EQ(nullptr, slot.get()) << slot.name;
    ExpectOptionalSlotsEmpty();

    // Distinct objects, so a getter reading another slot shows.
    std::vector<int> objects(slots.size());
    // All slots are filled before any is read; if two shared storage, the earlier one would return
    // the later address. The ints lend only their addresses and are never used as modules.
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].set(&objects[i]);
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(&objects[i], slots[i].get()) << slots[i].name;
    ExpectOptionalSlotsEmpty();

    // A destroyed module stores null: callers fall back at once.
    slots[8].set(nullptr);
    // Read through the typed getters, this shows that clearing entry 8 left its neighbour 9 in
    // place.
    EXPECT_EQ(nullptr, GetIAudio());
    EXPECT_EQ(static_cast<void*>(&objects[9]), GetIParticleSystem());
    for (const Slot& slot : slots)
        slot.set(nullptr);
    for (const Slot& slot : slots)
        EXPECT_EQ(nullptr, slot.get()) << slot.name;
}

// Workers read the slot while the main thread publishes and clears it; a
// reader that sees the module sees it fully built.
TEST(ModuleInterfacesTest, ReadersOnOtherThreadsSeeAPublishedModule)
{
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
    {
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    // The pointer is fetched once and kept in a local; a second call could already
                    // return null, since the main thread clears the slot in between.
                    if (IAudio* audio = GetIAudio())
                    {
                        EXPECT_EQ(11, audio->Volume());
                        seen.fetch_add(1);
                    }
                }
            });
    }
    // Objects outlive the readers, as modules are freed only at clean-up.
    std::vector<std::unique_ptr<IAudio>> modules;
    for (int round = 0; round < 200; ++round)
    {
        modules.push_back(std::make_unique<IAudio>());
        SetIAudio(modules.back().get());
        std::this_thread::yield();
        SetIAudio(nullptr);
    }
    // The 200 rounds may pass without a reader catching a module. Leaving the last one published
    // lets the wait below end.
    SetIAudio(modules.back().get());
    while (seen.load() == 0)
        std::this_thread::yield();
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    // Runs while modules still owns the objects, so the slot never points to a destroyed one.
    SetIAudio(nullptr);
}
} // namespace
