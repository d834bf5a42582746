/*
 * Gives the tween tests a managed property they can watch and a world to run it in. A tweener
 * built on a Probe drives a ProbeProperty, which eases the probe's plain float, while callbacks
 * made from Note objects write their labels to one shared journal, so a test can compare both
 * values and call order. TweenWorld has to exist before the managed objects are made, since it
 * starts the engine API and sets the script assemblies. The engine's state is static, so the world
 * resets it, and clears the journal, at both ends of its life.
 */
#include "tests/managed/game-support/tween/TweenTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

namespace tweentest
{
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

bool ProbeProperty::ValidateTarget(ambrel::Object* candidate)
{
    return VE::As<Probe>(candidate) != nullptr;
}

void ProbeProperty::Startup()
{
    auto* probe = static_cast<Probe*>(owner->target);
    if (owner->isFrom)
    {
        // The probe's present value becomes the end: with given 7 and a probe at 2, start is 7 and
        // change -5. The other branch would give 2 and +5.
        start = given;
        change = probe->value - given;
    }
    else
    {
        start = probe->value;
        change = given - start;
    }
    if (noteStartup)
        Journal().push_back("startup");
}

void ProbeProperty::Update(float elapsed)
{
    static_cast<Probe*>(owner->target)->value = Ease(elapsed, start, change);
}

void Note::Call(TweenBase* tween)
{
    // The label goes in before the action runs, so whatever the action itself journals comes after
    // it.
    Journal().push_back(ambrel::StringToUTF8(label));
    if (action != nullptr)
        reinterpret_cast<void (*)(TweenBase*)>(action)(tween);
}

TweenCallback* NoteCallback(const char* label, void (*action)(TweenBase*))
{
    auto* note = VE::New<Note>();
    note->label = ambrel::NewString(label);
    note->action = reinterpret_cast<void*>(action);
    // Call is found by name and parameter count among the methods registered at the end of the
    // file, so the registration and this lookup must change together.
    return static_cast<TweenCallback*>(
        ambrel::NewDelegate(VE::ManagedClassOf<TweenCallback>(), note, ambrel::DeclaredMethod(note->klass, "Call", 1)));
}

Probe* NewProbe(float value)
{
    auto* probe = VE::New<Probe>();
    probe->value = value;
    return probe;
}

ProbeProperty* NewProbeProperty(float to)
{
    return VE::New<ProbeProperty>(to);
}

TweenParameters* NewParameters()
{
    return VE::New<TweenParameters>();
}

Tweener* NewTweener(Probe* probe, float to, float duration, TweenParameters* p)
{
    if (p == nullptr)
        p = NewParameters();
    // Adds to the caller's own parameters; passing the same ones twice would leave two probe
    // entries in them.
    p->AddEntry(NewProbeProperty(to));
    return VE::New<Tweener>(static_cast<ambrel::Object*>(probe), duration, p);
}

void ResetEngine()
{
    TweenEngine::Cctor();
    if (VE::EngineObject::op_Implicit(TweenEngine::driver))
        VE::EngineObject::DestroyImmediate(TweenEngine::driver->get_gameObject());
    TweenEngine::driver = nullptr;
    // Takes the first entry again and again, because each removal shrinks the list; the loop ends
    // only if Remove takes the tween out at once.
    while (TweenEngine::runningTweens->size > 0)
        TweenEngine::Remove(static_cast<TweenBase*>(ambrel::ListGet(TweenEngine::runningTweens, 0)));
    TweenEngine::defaultEase = EaseKind::Linear;
    TweenEngine::defaultLoopType = TweenLoopType::Restart;
    TweenEngine::defaultUpdateKind = TweenUpdateKind::Update;
    TweenEngine::overwriteMode = OverwriteMode::None;
    TweenEngine::logLevel = TweenLogLevel::Normal;
    TweenEngine::checkDestroyedTargets = true;
    TweenEngine::isQuitting = false;
}

TweenWorld::TweenWorld()
{
    apitest::StartEngineApi();
    objects_test::EnsureObjectModel();
    bindingtest::UseScriptAssemblies({"VeltoEngine.dll", kGameSupportAssembly, kTestAssembly});
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    ResetEngine();
    Journal().clear();
}

TweenWorld::~TweenWorld()
{
    // The tweens and the driver go before the managers they ran under.
    ResetEngine();
    // Objects are kept as ids, because a test may have destroyed one already; an id that gives
    // null is skipped.
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetScriptingManagerTables(nullptr, nullptr);
    Journal().clear();
}

void TweenWorld::Frame(double dt)
{
    // The clock moves first, so the loop that follows sees dt as this frame's time.
    clock.Advance(dt);
    PlayerLoop();
}

VE::GameObject* TweenWorld::NewGameObject(const char* name)
{
    auto* go = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString(name));
    m_Roots.push_back(go->m_InstanceID);
    return go;
}
} // namespace tweentest

AMBREL_REGISTER(TweenTestClasses)
{
    using namespace ambrel;
    using namespace tweentest;
    // For the methods that are called through the parent class or an interface rather than on the
    // probe classes themselves.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<Probe>(kTestAssembly, "TweenTests", "Probe").Field("value", &Probe::value);
    DefineClass<ProbeProperty>(kTestAssembly, "TweenTests", "ProbeProperty")
        .Parent("Tween", "TweenProperty")
        .Field("given", &ProbeProperty::given)
        .Field("start", &ProbeProperty::start)
        .Field("change", &ProbeProperty::change)
        .Field("noteStartup", &ProbeProperty::noteStartup)
        .Method<&ProbeProperty::Ctor>(".ctor")
        .Method<&ProbeProperty::ValidateTarget>("ValidateTarget", kVirtual)
        .Method<&ProbeProperty::Startup>("Startup", kVirtual)
        .Method<&ProbeProperty::Update>("Update", kVirtual);
    DefineClass<OtherProbeProperty>(kTestAssembly, "TweenTests", "OtherProbeProperty")
        .Parent("TweenTests", "ProbeProperty");
    DefineClass<NamedProbeProperty>(kTestAssembly, "TweenTests", "NamedProbeProperty")
        .Parent("TweenTests", "ProbeProperty")
        .Implements("Tween", "INamedProperty")
        .Field("memberName", &NamedProbeProperty::memberName)
        .Method<&NamedProbeProperty::GetMemberName>("GetMemberName", kVirtual);
    DefineClass<OtherNamedProbeProperty>(kTestAssembly, "TweenTests", "OtherNamedProbeProperty")
        .Parent("TweenTests", "OtherProbeProperty")
        .Implements("Tween", "INamedProperty")
        .Field("memberName", &OtherNamedProbeProperty::memberName)
        .Method<&OtherNamedProbeProperty::GetMemberName>("GetMemberName", kVirtual);
    DefineClass<Note>(kTestAssembly, "TweenTests", "Note")
        .Field("label", &Note::label)
        .Field("action", &Note::action)
        .Method<&Note::Call>("Call");
}
