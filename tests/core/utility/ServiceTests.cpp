#include "core/base/Service.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Interfaces of this file only, so that no engine module shares their slots.
// A slot takes an abstract class or a plain table of function pointers.
template <int N> class Face
{
public:
    virtual ~Face() = default;
    virtual int Id() const { return N; }
};
struct Table
{
    int (*volume)() = nullptr;
};
class Audio
{
public:
    virtual ~Audio() = default;
    virtual int Volume() const { return 11; }
};

struct Slot
{
    const char* name;
    std::function<void*()> get;
    std::function<void(void*)> set;
    std::shared_ptr<void> object; // distinct per slot, so a slot reading another's shows
};

template <typename I> Slot MakeSlot(const char* name)
{
    return Slot{name, [] { return static_cast<void*>(Service<I>::Get()); },
                [](void* p) { Service<I>::Set(static_cast<I*>(p)); }, std::make_shared<I>()};
}

std::vector<Slot> AllSlots()
{
    return {
        MakeSlot<Face<0>>("Face<0>"), MakeSlot<Face<1>>("Face<1>"), MakeSlot<Face<2>>("Face<2>"),
        MakeSlot<Face<3>>("Face<3>"), MakeSlot<Face<4>>("Face<4>"), MakeSlot<Face<5>>("Face<5>"),
        MakeSlot<Face<6>>("Face<6>"), MakeSlot<Table>("Table"),     MakeSlot<Audio>("Audio"),
        MakeSlot<Face<9>>("Face<9>"),
    };
}

TEST(ServiceTest, EachSlotHoldsItsOwnObjectUntilCleared)
{
    const std::vector<Slot> slots = AllSlots();
    for (const Slot& slot : slots)
        EXPECT_EQ(nullptr, slot.get()) << slot.name << ": an unset slot is null";

    for (const Slot& slot : slots)
        slot.set(slot.object.get());
    for (const Slot& slot : slots)
        EXPECT_EQ(slot.object.get(), slot.get()) << slot.name;

    // A destroyed module stores null: callers fall back at once.
    slots[8].set(nullptr);
    EXPECT_EQ(nullptr, Service<Audio>::Get());
    EXPECT_EQ(slots[9].object.get(), static_cast<void*>(Service<Face<9>>::Get()));
    EXPECT_EQ(slots[7].object.get(), static_cast<void*>(Service<Table>::Get()));
    for (const Slot& slot : slots)
        slot.set(nullptr);
    for (const Slot& slot : slots)
        EXPECT_EQ(nullptr, slot.get()) << slot.name;
}

// Workers read the slot while the main thread publishes and clears it; a
// reader that sees the object sees it fully built.
TEST(ServiceTest, ReadersOnOtherThreadsSeeAPublishedObject)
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
                    if (Audio* audio = Service<Audio>::Get())
                    {
                        EXPECT_EQ(11, audio->Volume());
                        seen.fetch_add(1);
                    }
                }
            });
    }
    // Objects outlive the readers, as modules are freed only at clean-up.
    std::vector<std::unique_ptr<Audio>> modules;
    for (int round = 0; round < 200; ++round)
    {
        modules.push_back(std::make_unique<Audio>());
        Service<Audio>::Set(modules.back().get());
        std::this_thread::yield();
        Service<Audio>::Set(nullptr);
    }
    Service<Audio>::Set(modules.back().get());
    while (seen.load() == 0)
        std::this_thread::yield();
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    Service<Audio>::Set(nullptr);
}
} // namespace
