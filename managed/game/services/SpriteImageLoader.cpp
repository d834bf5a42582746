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
    auto* renderer = GetComponent<SpriteRenderer>();
    if (!EngineObject::op_Implicit(renderer))
        RaiseNullReference();
    Sprite* sprite = renderer->get_sprite();
    if (!EngineObject::op_Implicit(sprite))
        RaiseNullReference();
    Texture2D* texture = sprite->get_texture();
    if (!EngineObject::op_Implicit(texture))
        RaiseNullReference();
    const std::string name = ambrel::StringToUTF8(texture->get_name()) + kImageExtension;
    if (IsPlainFileName(name))
        fileName = ambrel::NewString(name.c_str());
    else
    {
        fileName = nullptr;
        Debug::LogError(ambrel::NewString((kBadNameText + name).c_str()));
    }
    renderer->set_sprite(nullptr);
}

ambrel::String* SpriteImageLoader::BuildUrl()
{
    std::string url;
    const int32_t platform = static_cast<int32_t>(Application::get_platform());
    const std::string data = ambrel::StringToUTF8(Application::get_dataPath());
    if (platform == 11) // Android
        url = kAndroidPrefix + data + kAndroidFolder;
    else if (platform == static_cast<int32_t>(RuntimePlatform::IPhonePlayer))
        url = kIOSPrefix + data + kIOSFolder;
    url += fileName != nullptr ? ambrel::StringToUTF8(fileName) : std::string();
    return ambrel::NewString(url.c_str());
}

ambrel::Iterator SpriteImageLoader::LoadImage()
{
    // Only a name inside the image folder is ever read.
    if (fileName == nullptr || !IsPlainFileName(ambrel::StringToUTF8(fileName)))
        co_return;
    ambrel::String* url = BuildUrl();
    Debug::Log(ambrel::NewString((kLoadingText + ambrel::StringToUTF8(url)).c_str()));
    auto* www = New<WWW>(url);
    co_yield www;
    Texture2D* texture = nullptr;
    if (ambrel::String* error = www->get_error(); error == nullptr || error->length == 0)
        texture = static_cast<Texture2D*>(www->get_texture());
    else
        Debug::LogError(error);
    www->Dispose();
    auto* renderer = GetComponent<SpriteRenderer>();
    if (!EngineObject::op_Implicit(texture) || !EngineObject::op_Implicit(renderer))
        RaiseNullReference();
    const Rect whole{0.0f, 0.0f, static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height())};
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
