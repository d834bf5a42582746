#pragma once
// The assembly and namespace that every class of the game's own scripts
// registers under.
namespace Game
{
constexpr const char* kGameAssembly = "Assembly - Game.dll";
constexpr const char* kGameNamespace = "Game";
} // namespace Game
