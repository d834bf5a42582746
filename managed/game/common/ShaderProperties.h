#pragma once
// Material colour properties the game's scripts write. The main colour is the
// one tints and fades set; the second is the accent colour of the force areas
// and of the target's burst.
namespace Game
{
constexpr const char* kMainColorProperty = "_Color";
constexpr const char* kSecondColorProperty = "_SecondColor";
} // namespace Game
