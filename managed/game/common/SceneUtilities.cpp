/*
 * Implements small scene helpers that share no state with one another. The camera follower moves
 * in one of three update callbacks and looks for its target by tag while it has none. The
 * settings, tiling and animation helpers do their work in Awake or Start, and the relay and the
 * tap logger act when called. The warm-up starts a coroutine that waits for the end of the frame
 * and then draws every usable material once. The block at the end registers the classes and their
 * fields with the runtime.
 */
#include "managed/game/common/SceneUtilities.h"

#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Screen.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/ThrownBody.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;

void CameraFollow::Ctor()
{
    // By default each step covers a tenth of the remaining distance, and the steps happen in
    // Update.
    smoothing = 0.1f;
    updateMode = kUpdate;
}

void CameraFollow::Update()
{
    // The three callbacks test for different values, so at most one of them moves the camera. A
    // value outside 0 to 2 leaves it still.
    if (updateMode == kUpdate)
        Follow();
}

void CameraFollow::FixedUpdate()
{
    if (updateMode == kFixedUpdate)
        Follow();
}

void CameraFollow::LateUpdate()
{
    if (updateMode == kLateUpdate)
        Follow();
}

void CameraFollow::Follow()
{
    // A destroyed target counts as missing, which leads to a new search below.
    if (target)
    {
        Transform* own = get_transform();
        const Vector3 position = own->get_position();
        const Vector3 body = target->get_transform()->get_position();
        // The goal takes the camera's own z, so the distance below is measured in x and y only.
        Vector3 goal{body.x, body.y, position.z};
        // With smoothing 0.1 and the body 10 units away, the first step covers 1 unit and the next
        // 0.9. Within 0.05 the goal is left as it is and the camera lands on it exactly. Smoothing
        // applies per call, not per second.
        if (Vector3::Distance(position, goal) > kSnapDistance)
            goal = Vector3::Lerp(position, goal, smoothing);
        own->set_position(goal);
        return;
    }
    // Finding the target does not move the camera; that begins with the next call. If the tagged
    // object has no ThrownBody, the target stays empty and the search is repeated.
    if (GameObject* player = GameObject::FindGameObjectWithTag(ambrel::NewString(playerTag)))
        target = player->GetComponent<ThrownBody>();
}

void FrameRateLimiter::Awake()
{
    // The object outlives scene loads, so it goes on receiving the pause callback that switches
    // the rate.
    EngineObject::DontDestroyOnLoad(get_gameObject());
    Application::set_targetFrameRate(kRunningFrameRate);
}

void FrameRateLimiter::OnApplicationPause(bool paused)
{
    Application::set_targetFrameRate(paused ? kPausedFrameRate : kRunningFrameRate);
}

void KeepAwake::Awake()
{
    EngineObject::DontDestroyOnLoad(get_gameObject());
    Screen::set_sleepTimeout(kNeverSleep);
}

void DepthTextureEnabler::Start()
{
    // Needs a Camera on the same object.
    Ref<Camera> camera = GetComponent<Camera>();
    if (camera->get_depthTextureMode() == DepthTextureMode::None)
        camera->set_depthTextureMode(DepthTextureMode::Depth);
}

void TextureTiling::Ctor()
{
    tilesPerUnit = 0.5f;
}

void TextureTiling::Awake()
{
    // The engine runs Awake before Start, which uses this reference. Any value the field held
    // before is replaced.
    targetRenderer = GetComponent<Renderer>();
}

void TextureTiling::Start()
{
    // A destroyed renderer raises here, before its material is asked for.
    if (!targetRenderer)
        RaiseNullReference();
    // The lossy scale includes the scales of the parents. At 0.5 tiles per unit and an x scale of
    // 8 the texture repeats 4 times, and the same number is used for both axes.
    const float repeat = tilesPerUnit * get_transform()->get_lossyScale().x;
    targetRenderer->get_material()->SetTextureScale(ambrel::NewString(Material::kMainTextureProperty),
                                                    Vector2{repeat, repeat});
}

void AnimationStarter::Start()
{
    // Logged before the check, so the line appears even when a reference is missing.
    Debug::Log(ambrel::NewString(kStartText));
    if (!animationComponent || !clip)
        RaiseNullReference();
    // Playback is requested by name, so the component has to know the clip under that name.
    animationComponent->Play(clip->get_name());
}

void MessageRelay::Send(Object* argument)
{
    if (receiver)
        receiver->SendMessage(methodName, argument, SendMessageOptions::DontRequireReceiver);
}

void RectTapLogger::HandlePointerClick(Ref<UI::PointerEventRecord> eventData)
{
    if (!area)
        RaiseNullReference();
    const Rect rect = area->get_rect();
    const float across = (eventData->get_pointerPosition().x - rect.x) / rect.width;
    // "R" is the round-trip format: the logged digits read back as the same float.
    Debug::Log(ambrel::Concat(ambrel::FormatSingle(across, "R")));
}

void MaterialWarmup::Start()
{
    StartCoroutine_Auto(WarmRoutine().ToEnumerator());
}

ambrel::Iterator MaterialWarmup::WarmRoutine()
{
    // The draw happens outside any camera's own rendering, once the frame has been rendered.
    co_yield New<WaitForEndOfFrame>();
    DrawAll();
}

int32_t MaterialWarmup::DrawAll()
{
    if (materials == nullptr)
        return 0;
    // The vertex channels of the level's own meshes (positions and one uv
    // set), so that the vertex stage's code is built for them as well.
    auto* mesh = New<Mesh>();
    // All three vertices lie at the origin, which gives the triangle no area, while its indexes 0,
    // 1 and 2 stay distinct.
    auto* vertices = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), 3));
    auto* uvs = static_cast<ambrel::ArrayOf<Vector2>*>(ambrel::NewArray(ManagedClassOf<Vector2>(), 3));
    auto* triangles = static_cast<ambrel::ArrayOf<int32_t>*>(ambrel::NewArray(ambrel::ClassOf<int32_t>(), 3));
    for (int32_t i = 0; i < 3; ++i)
    {
        (*vertices)[uintptr_t(i)] = Vector3{0.0f, 0.0f, 0.0f};
        (*uvs)[uintptr_t(i)] = Vector2{0.0f, 0.0f};
        (*triangles)[uintptr_t(i)] = i;
    }
    // The vertices go first because the uvs and the triangle indexes refer to them.
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    int32_t drawn = 0;
    for (int32_t i = 0; i < materials->size; ++i)
    {
        auto* material = static_cast<Material*>(ambrel::ListGet(materials, i));
        // The order matters: SetPass is not called on a null or destroyed material. It also makes
        // the pass current for the draw below, so a material whose pass cannot be set is neither
        // drawn nor counted.
        if (!ambrel::IsAlive(material) || !material->SetPass(0))
            continue;
        Graphics::DrawMeshNow(mesh, Matrix4x4::get_identity());
        ++drawn;
    }
    // The mesh is an engine object made by this call, so it is destroyed explicitly here.
    EngineObject::Destroy(mesh);
    return drawn;
}
} // namespace Game

AMBREL_CLASSES(GameSceneUtilities)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<CameraFollow>(kGameAssembly, kGameNamespace, "CameraFollow")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("target", &CameraFollow::target)
        .Field("smoothing", &CameraFollow::smoothing)
        .Field("updateMode", &CameraFollow::updateMode)
        .Method<&CameraFollow::Ctor>(".ctor")
        .Method<&CameraFollow::Follow>("Follow");
    DefineClass<FrameRateLimiter>(kGameAssembly, kGameNamespace, "FrameRateLimiter")
        .Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<KeepAwake>(kGameAssembly, kGameNamespace, "KeepAwake").Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<DepthTextureEnabler>(kGameAssembly, kGameNamespace, "DepthTextureEnabler")
        .Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<TextureTiling>(kGameAssembly, kGameNamespace, "TextureTiling")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("targetRenderer", &TextureTiling::targetRenderer, kFieldPrivate)
        .Field("tilesPerUnit", &TextureTiling::tilesPerUnit)
        .Method<&TextureTiling::Ctor>(".ctor");
    DefineClass<AnimationStarter>(kGameAssembly, kGameNamespace, "AnimationStarter")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("animationComponent", &AnimationStarter::animationComponent)
        .Field("clip", &AnimationStarter::clip);
    // No parent is named, unlike for the components: this is a serializable plain object that
    // others hold as data.
    DefineClass<MessageRelay>(kGameAssembly, kGameNamespace, "MessageRelay")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("receiver", &MessageRelay::receiver)
        .Field("methodName", &MessageRelay::methodName)
        .Method<&MessageRelay::Send>("Send");
    // A method that implements a managed interface has to be virtual, hence the explicit flags.
    DefineClass<RectTapLogger>(kGameAssembly, kGameNamespace, "RectTapLogger")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "IPointerClickTarget")
        .Field("area", &RectTapLogger::area)
        .Method<&RectTapLogger::HandlePointerClick>("HandlePointerClick", kMethodPublic | kMethodVirtual);
    // The C++ field is an untyped list, so its element type, Material, is given to the runtime by
    // name.
    DefineClass<MaterialWarmup>(kGameAssembly, kGameNamespace, "MaterialWarmup")
        .Parent("VeltoEngine", "MonoBehaviour")
        .FieldOfGenericType("materials", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "Material"}}, detail::MemberOffset(&MaterialWarmup::materials));
}
