/*
 * Builds a small tween scene: a camera and two coloured squares under one root object, with a
 * script entry for that root. AddTweenContent creates the objects through a SampleBuilder;
 * AppendTweenSceneScripts registers a callback that later fills the script's fields. The two meet
 * only through the root's name and the order of its children, so the mover has to stay child 0 and
 * the fader child 1.
 */
#include "tools/databuild/TweenContent.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "core/math/Color.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "managed/game/TweenSampleScripts.h"
#include "tools/databuild/ShaderContent.h"

namespace databuild
{
namespace
{
using L = TweenContentLayout;
using Path = sample::TweenSampleLayout;
constexpr const char* kRootName = "Tween Sample";

// Takes a reference to an array of exactly three floats, so an array of another length does not
// compile; alpha is 1.
ColorRGBA Rgb(const float (&c)[3])
{
    return ColorRGBA(c[0], c[1], c[2], 1.0f);
}

// A square sprite of the white texture, size units wide, under the root.
Velto::GameObject& AddSquare(SampleBuilder& b, Velto::GameObject& root, const char* name, Texture2D* white,
                             Material* material, float size, Vector3f position, const ColorRGBA& color, int order)
{
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    sprite->SetName(name);
    // The rect is 4 pixels wide, so 4 / size pixels per unit makes the sprite size units wide: for
    // 0.5 that is 8 pixels per unit, and 4 / 8 = 0.5. The size must not be zero.
    sprite->Initialize(white, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4.0f / size, 0, kSpriteMeshFullRect,
                       Vector4f(0, 0, 0, 0));
    b.Asset(sprite);
    Velto::GameObject& go = CreateGameObject(name, "Transform", "SpriteRenderer", nullptr);
    go.GetTransform().SetParent(&root.GetTransform(), kLocalPositionStays);
    go.GetTransform().SetPosition(position);
    SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    renderer.SetColor(color);
    renderer.SetSortingOrder(int16_t(order));
    renderer.SetSprite(sprite->GetInstanceID());
    return b.Root(go);
}

} // namespace

TweenContent AddTweenContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled)
{
    TweenContent content;
    if (!enabled)
        return content;
    // Has to run before the sample's own camera is created, or that camera would be among those
    // switched off.
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, L::kLayer};
    Shader* sprites = b.MakeShader("Sprites/Default", FindBuiltinShaderSource("Sprites-Default.shader"));
    Texture2D* white = b.Asset(MakeContentWhiteTexture("Tween Sample White"));
    Material* material = b.MakeMaterial(sprites, "Tween Sample Sprite", ColorRGBA(1, 1, 1, 1), white);

    b.OrthographicCamera("Tween Sample Camera", Vector3f(0.0f, 0.0f, -10.0f), L::kOrthographicSize, Rgb(L::kBackground));

    // The squares are parented to this object, so it is made first.
    Velto::GameObject& root = CreateGameObject(kRootName, "Transform", nullptr);
    b.Root(root);
    content.scripted.push_back(&root);
    // The mover waits at the start of the curve; the fader stands clear of it.
    AddSquare(b, root, "Tween Mover", white, material, L::kMoverSize, Vector3f(Path::kPath[1][0], Path::kPath[1][1], 0),
              Rgb(L::kMoverColor), 2);
    // Added second, which makes it child 1. Its sorting order 1 lies below the mover's 2, so the
    // mover is drawn on top where they overlap.
    AddSquare(b, root, "Tween Fader", white, material, L::kFaderSize, Vector3f(L::kFaderX, L::kFaderY, 0),
              Rgb(L::kFaderColor), 1);
    return content;
}

void AppendTweenSceneScripts(std::vector<ScriptComponentEntry>& scripts)
{
    scripts.push_back({kRootName, sample::kSampleAssembly, sample::kSampleNamespace, "TweenShowcase",
                       [](MonoBehaviour& component, const ScriptComponentLookup&)
                       {
                           // The instance's memory is read as sample::TweenShowcase, so the class
                           // name given in the entry must name that same type.
                           auto* showcase = reinterpret_cast<sample::TweenShowcase*>(component.GetInstance());
                           Transform& root = component.GetGameObject().GetTransform();
                           // With fewer than two children the script's fields are left as they
                           // are, and GetChild is not called for a child that is not there.
                           if (root.GetChildrenCount() < 2)
                               return;
                           Transform& mover = root.GetChild(0);
                           Object* fader = root.GetChild(1).GetGameObject().FindComponentExact(kClassSpriteRenderer);
                           // The fields hold managed objects, so the wrappers are stored instead
                           // of the native pointers. The mover is given as a Transform, the fader
                           // as a SpriteRenderer, as the two fields' types require.
                           showcase->mover = reinterpret_cast<VeltoEngine::Transform*>(ManagedWrapperOf(&mover));
                           showcase->fader = reinterpret_cast<VeltoEngine::SpriteRenderer*>(ManagedWrapperOf(fader));
                       }});
}
} // namespace databuild
