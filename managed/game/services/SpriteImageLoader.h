#pragma once
// Shows a full-size image in place of a small placeholder sprite: at wake
// the placeholder's texture name gives the file name (a bare name: anything
// with a folder part is refused) and the renderer is cleared; at start the
// image is read from the platform's image folder below the data path,
// becomes a sprite of the whole image, and the scene's curtain is lifted.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Sprites.h"

namespace Game
{
struct SpriteImageLoader : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kIOSPrefix = "file://";
    static constexpr const char* kIOSFolder = "/Raw/";
    static constexpr const char* kAndroidPrefix = "jar:file://";
    static constexpr const char* kAndroidFolder = "!/assets/";
    static constexpr const char* kLoadingText = "Loading image ";
    static constexpr const char* kBadNameText = "Image name is not a plain file name: ";

    ambrel::String* fileName;

    void Awake() { DoFix(); }
    ambrel::Iterator Start() { return LoadImage(); }
    void DoFix();
    ambrel::Iterator LoadImage();
    ambrel::String* BuildUrl();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::SpriteImageLoader, "Game", "SpriteImageLoader")
