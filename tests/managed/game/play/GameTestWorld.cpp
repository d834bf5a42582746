/*
 * Builds the small engine world that gameplay tests run in, steps it frame by frame and takes it
 * down again. The constructor starts the scripting side first, then creates the time, delayed-call
 * and physics managers and puts them in their global slots, where the player loop and the objects
 * rely on them. The builders make objects through the managed API and record the roots by instance
 * ID. The destructor uses that record to destroy the objects while the managers still exist, and
 * only then removes the managers.
 */
#include "tests/managed/game/play/GameTestWorld.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "tests/Mono/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

namespace gametest
{
namespace
{
// The scripting manager is handed the addresses of these two tables, so they live at namespace
// scope rather than in a world.
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;

// The cast is unchecked: the caller must name the real native class, and the managed object must
// still have its native one.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}
} // namespace

std::string NameOf(VE::EngineObject* object)
{
    if (object == nullptr)
        return "null";
    // A destroyed object leaves a managed wrapper that is not null, so the engine's own test is
    // needed before its name is asked for.
    if (!VE::EngineObject::op_Implicit(object))
        return "destroyed";
    return ambrel::StringToUTF8(object->get_name());
}

ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

GameWorld::GameWorld()
{
    apitest::StartEngineApi();
    objects_test::EnsureObjectModel();
    {
        // The manager's look-ups of engine classes not built yet log.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        bindingtest::InstallMonoManager();
    }
    gImages.clear();
    // An assembly that cannot be opened is left out of the table instead of failing the test.
    for (const char* name : {"VeltoEngine.dll", "VeltoEngine.UI.dll", "Assembly - Game.dll", kTestAssembly})
        if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), name))
            gImages.push_back(image);
    SetScriptingManagerTables(&gImages, &gCommon);
    // The class table is filled once per process and reused by later worlds, while the image list
    // is rebuilt for each.
    static bool filled = false;
    if (!filled)
    {
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        FillCommonScriptingClasses(gCommon);
        filled = true;
    }
    // Created only when none exists. The destructor leaves it in place, so it serves the worlds
    // that follow.
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    m_Time->SetFixedDeltaTime(1.0f / 60.0f);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    m_Physics = NewObject<Physics2DSettings>();
    m_Physics->Reset();
    SetManagerSlot(kPhysics2DSettingsSlot, m_Physics);
    m_Physics->ApplyGravity();
}

GameWorld::~GameWorld()
{
    // IDs are kept instead of pointers because a test may destroy a root itself; its look-up then
    // gives null and it is skipped.
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    // Wrappers are collected and their finalizers finished while the managers are still there.
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetManagerSlot(kPhysics2DSettingsSlot, nullptr);
    DestroySingleObject(m_Physics);
    SetScriptingManagerTables(nullptr, nullptr);
}

void GameWorld::Frame(double dt)
{
    // The clock moves before the loop runs, so this frame already sees dt as elapsed. A dt of 1/30
    // holds two fixed steps of 1/60.
    clock.Advance(dt);
    PlayerLoop();
}

void GameWorld::Frames(int count, double dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

VE::GameObject* GameWorld::NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    // Only roots are recorded, since destroying a root takes its children along. Passing false
    // keeps the child's local values, so it starts at its parent's place and takes on its turn and
    // scale.
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Roots.push_back(go->m_InstanceID);
    return go;
}

// For roots not made by NewGameObject, which would otherwise outlive the world.
void GameWorld::Own(VE::GameObject* root)
{
    m_Roots.push_back(root->m_InstanceID);
}

void GameWorld::SetPosition(VE::GameObject* go, float x, float y, float z)
{
    go->get_transform()->set_position(VE::Vector3{x, y, z});
}

VE::GameObject* GameWorld::NewBall(const char* name, float x, float y, float radius, bool trigger, bool withBody)
{
    VE::GameObject* go = NewGameObject(name);
    // Placed before the body and collider are added, so they come into being where the ball
    // belongs.
    SetPosition(go, x, y);
    if (withBody)
        go->AddComponent<VE::Rigidbody2D>();
    auto* circle = go->AddComponent<VE::CircleCollider2D>();
    circle->set_radius(radius);
    circle->set_isTrigger(trigger);
    return go;
}

VE::GameObject* GameWorld::NewBox(const char* name, float x, float y, float width, float height, bool trigger)
{
    VE::GameObject* go = NewGameObject(name);
    SetPosition(go, x, y);
    // The box is added and sized on the native side, with width and height as full extents; only
    // the trigger flag goes through the managed collider. No body is added.
    AddComponent(NativeOf<Velto::GameObject>(go), kClassBoxCollider2D, nullptr, nullptr);
    auto& box = *static_cast<BoxCollider2D*>(NativeOf<Velto::GameObject>(go).FindComponentDerivedFrom(kClassBoxCollider2D));
    box.SetSize(Vector2f(width, height));
    go->GetComponent<VE::Collider2D>()->set_isTrigger(trigger);
    return go;
}
} // namespace gametest
