#pragma once

namespace playworld
{
// The time source of the time manager while alive; starts at 0 s.
class ManualClock
{
public:
    ManualClock();
    ~ManualClock();
    void Set(double seconds);
    void Advance(double seconds);
};
} // namespace playworld
