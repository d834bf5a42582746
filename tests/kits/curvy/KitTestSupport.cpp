/*
 * Sets up the engine state that managed scripts need to run, and takes it down again. The
 * constructor starts the engine API and object model, hands the opened images and common classes
 * to the scripting manager, then fills the time and delayed-call slots. The image list and class
 * table are shared by successive worlds, so worlds must not overlap in time. The destructor
 * destroys the root objects before it takes away the managers and tables.
 */
#include "tests/kits/curvy/KitTestSupport.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "tests/Mono/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

namespace kittest
{
namespace
{
// The scripting manager is given the addresses of these two, so they live at file scope and not in
// a world.
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;
} // namespace

World::World(const char* testAssembly)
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
    for (const char* name :
         {"VeltoEngine.dll", "VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll", testAssembly})
    {
        // A null name, the default for testAssembly, and an assembly that does not open are both
        // left out of the list.
        ScriptingImagePtr image = name != nullptr ? ScriptingOpenAssembly(GetScriptingDomain(), name) : nullptr;
        if (image != nullptr)
            gImages.push_back(image);
    }
    SetScriptingManagerTables(&gImages, &gCommon);
    // The class table is filled once per process; later worlds reuse it.
    static bool filled = false;
    if (!filled)
    {
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        FillCommonScriptingClasses(gCommon);
        filled = true;
    }
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
}

World::~World()
{
    // An identifier whose object a test already destroyed looks up as null and is passed over.
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetScriptingManagerTables(nullptr, nullptr);
}

void World::Frame(double dt)
{
    clock.Advance(dt);
    PlayerLoop();
}

VE::GameObject* World::NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    // Only objects without a parent are noted as roots, so a test that detaches a child has to
    // destroy it itself.
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Roots.push_back(go->m_InstanceID);
    return go;
}
} // namespace kittest
