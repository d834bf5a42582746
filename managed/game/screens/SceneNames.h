#pragma once
// The names of the game's scenes, as the build lists them.
namespace Game
{
struct SceneNames
{
    static constexpr const char* kSplash = "Splash";
    static constexpr const char* kMenu = "Menu";
    static constexpr const char* kGame = "Game";
    static constexpr const char* kEditor = "Editor";
};
} // namespace Game
