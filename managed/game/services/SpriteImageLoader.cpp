/*
 * Replaces a placeholder sprite with an image read at run time. DoFix, run at wake, derives
 * fileName from the placeholder's texture and clears the renderer; LoadImage, run at start, turns
 * that name into a platform URL, waits for the download and builds the new sprite. fileName is the
 * link between the two steps, and null in it means there is nothing to load.
 */
#include "managed/game/services/SpriteImageLoader.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Downloads.h"
#include "managed/engine-api/Textures.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/services/Screenshots.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;

void SpriteImageLoader::DoFix()
{
    Ref<SpriteRenderer> renderer = GetComponent<SpriteRenderer>();
    Ref<Sprite> sprite = renderer->get_sprite();
    Ref<Texture2D> texture = sprite->get_texture();
    // A texture named "forest" gives "forest.png".
    String* name = ambrel::Concat(texture->get_name(), kImageExtension);
    if (IsPlainFileName(ambrel::StringToUTF8(name)))
        fileName = name;
    else
    {
        // Null makes LoadImage end before it builds a URL.
        fileName = nullptr;
        Debug::LogError(ambrel::Concat(kBadNameText, name));
    }
    // Cleared after the name has been read, since the name comes from the sprite's texture.
    renderer->set_sprite(nullptr);
}

ambrel::String* SpriteImageLoader::BuildUrl()
{
    const int32_t platform = static_cast<int32_t>(Application::get_platform());
    String* data = Application::get_dataPath();
    if (platform == 11) // Android
        return ambrel::Concat(kAndroidPrefix, data, kAndroidFolder, fileName);
    if (platform == static_cast<int32_t>(RuntimePlatform::IPhonePlayer))
        return ambrel::Concat(kIOSPrefix, data, kIOSFolder, fileName);
    return ambrel::Concat(fileName);
}

ambrel::Iterator SpriteImageLoader::LoadImage()
{
    // Only a name inside the image folder is ever read.
    if (fileName == nullptr || !IsPlainFileName(ambrel::StringToUTF8(fileName)))
        co_return;
    ambrel::String* url = BuildUrl();
    Debug::Log(ambrel::Concat(kLoadingText, url));
    auto* www = New<WWW>(url);
    co_yield www;
    // Stays null when the download reports an error; the check further down then raises after the
    // error has been logged.
    Texture2D* texture = nullptr;
    if (ambrel::String* error = www->get_error(); error == nullptr || error->length == 0)
        texture = static_cast<Texture2D*>(www->get_texture());
    else
        Debug::LogError(error);
    // The texture is taken out before the request is disposed of.
    www->Dispose();
    // Looked up after the wait, because the renderer may have gone during the download.
    Ref<SpriteRenderer> renderer = GetComponent<SpriteRenderer>();
    // Raised before a sprite is made for a renderer already gone.
    if (!ambrel::IsAlive(texture) || !renderer)
        RaiseNullReference();
    const Rect whole{0.0f, 0.0f, static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height())};
    // The pivot is the centre of the image; a 1024 by 768 texture uses the rectangle from (0, 0)
    // with that full size.
    renderer->set_sprite(Sprite::Create(texture, whole, Vector2{0.5f, 0.5f}));
    SceneLoader::FadeIn();
}
} // namespace Game

AMBREL_CLASSES(GameSpriteImageLoader)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<SpriteImageLoader>(kGameAssembly, kGameNamespace, "SpriteImageLoader")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("fileName", &SpriteImageLoader::fileName)
        .Method<&SpriteImageLoader::DoFix>("DoFix")
        .Method<&SpriteImageLoader::LoadImage>("LoadImage")
        .Method<&SpriteImageLoader::BuildUrl>("BuildUrl");
}
