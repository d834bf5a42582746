// The managed Animator against a native animator playing a controller made
// by the data builder: parameters and triggers set by name (silently left
// alone for names the controller lacks or types it does not have), the clips
// of the current state, the controller's wrapper, and a script that sets
// its animator's speed and trigger and reads the clip it plays.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/engine-api/Animations.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VE = VeltoEngine;

namespace animatorapitest
{
// Runs and jumps on request and reports the clip its animator plays.
struct Jumper : VE::MonoBehaviour
{
    // The tests write this straight into the script instance through a cast before they invoke
    // Jump, which passes it on as the Speed parameter.
    float runSpeed;

    // Both writes reach the animator's parameters during the call, but the trigger is not acted on
    // until a later animation step, so GetBool on "Jump" reads true in between.
    void Jump()
    {
        VE::Animator* animator = GetComponent<VE::Animator>();
        animator->SetFloat(ambrel::NewString("Speed"), runSpeed);
        animator->SetTrigger(ambrel::NewString("Jump"));
    }
    // The length of the first clip playing in the base layer, -1 for none.
    float PlayingClipLength()
    {
        ambrel::ArrayOf<VE::AnimatorClipInfo>* infos = GetComponent<VE::Animator>()->GetCurrentAnimatorClipInfo(0);
        // A missing controller and a layer the controller lacks both yield an array of length 0,
        // not null, so this check is enough before element 0 is read.
        if (infos->length == 0)
            return -1.0f;
        VE::AnimationClip* clip = (*infos)[0].get_clip();
        return clip != nullptr ? clip->get_length() : -1.0f;
    }
};
} // namespace animatorapitest

AMBREL_MANAGED_NAME(animatorapitest::Jumper, "Tests", "AnimatorJumper")

AMBREL_REGISTER(AnimatorScriptApiTestClasses)
{
    using animatorapitest::Jumper;
    // These strings are what the tests go by: AddScript is given "AnimatorJumper", not the C++
    // name, and the invocations look up "Jump" and "PlayingClipLength". A rename has to be carried
    // into those strings by hand, since the compiler does not connect them.
    ambrel::DefineClass<Jumper>("Assembly - Tests.dll", "Tests", "AnimatorJumper")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("runSpeed", &Jumper::runSpeed)
        .Method<&Jumper::Jump>("Jump")
        .Method<&Jumper::PlayingClipLength>("PlayingClipLength");
}

namespace
{
using scripttest::ScriptWorld;
using velto::test::ScopedLogCapture;

// Turns the outcome of a call into text that can be compared: an empty string when nothing was
// thrown, otherwise the class name, a colon, a space and the message. A null or empty message
// leaves the trailing space, as in "NullReferenceException: ". Other C++ exception types are not
// caught here and pass through to the test framework.
std::string ManagedExceptionOf(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* ex = static_cast<ambrel::Exception*>(e.GetObject());
        return ex->klass->name + ": " + (ex->message ? ambrel::StringToUTF8(ex->message) : std::string());
    }
    return std::string();
}

ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

// A clip that holds the root's position for `length` seconds.
AnimationClip* HoldClip(float length)
{
    // One channel carries three curves, for x, y and z, with a key at time 0 and another at
    // `length`. The two keys of a curve hold equal values, so the position stays at (0, 1, 0)
    // throughout.
    databuild::ClipChannel channel;
    channel.kind = databuild::ClipChannel::kPosition;
    channel.components = {
        {{0, 0, 0, 0}, {length, 0, 0, 0}}, {{0, 1, 0, 0}, {length, 1, 0, 0}}, {{0, 0, 0, 0}, {length, 0, 0, 0}}};
    return databuild::BuildAnimationClip({channel}, 0, length);
}

// Idle blends the walk clip (0) and the run clip (1) by Speed.
databuild::ControllerDescription RunController()
{
    databuild::StateDescription idle;
    idle.name = "Idle";
    // The two lists pair up by index, and both ends are exact: Speed 0 plays clip 0 alone and
    // Speed 1 plays clip 1 alone. The script test relies on this to tell the clips apart by
    // length.
    idle.motions = {databuild::BlendTreeDescription::Blend1d("Speed", {0, 1}, {0, 1})};
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    sm.states = {idle};
    databuild::ControllerDescription c;
    c.stateMachines = {sm};
    c.layers = {{"Base"}};
    // There is one parameter of each type, so a test can address any of them with the wrong
    // setter. The defaults matter too: Grounded starts true, and Speed 0 and Lives 3 are the
    // values the failure test expects to find untouched.
    c.parameters = {{"Speed", kinetra::kFloatType, 0.0f},
                    {"Jump", kinetra::kTriggerType, 0.0f},
                    {"Grounded", kinetra::kBoolType, 1.0f},
                    {"Lives", kinetra::kIntType, 3.0f}};
    return c;
}

// The same parameters; the Jump trigger moves Idle (the walk clip) to Jump
// (the run clip) at once.
databuild::ControllerDescription JumpController()
{
    databuild::ControllerDescription c = RunController();
    databuild::TransitionDescription toJump;
    toJump.destination = "Jump";
    toJump.conditions = {{kinetra::kConditionIf, "Jump", 0}};
    // This is a reference into the states vector. The push_back further down may reallocate that
    // vector, so all changes to Idle have to be made before the Jump state is added.
    databuild::StateDescription& idle = c.stateMachines[0].states[0];
    // Replacing the blend tree with a single clip takes Speed out of the choice of motion.
    // Whatever value a script gives Speed, this controller changes clips through the trigger
    // alone.
    idle.motions = {databuild::BlendTreeDescription::Leaf(0)};
    idle.transitions = {toJump};
    databuild::StateDescription jump;
    jump.name = "Jump";
    jump.motions = {databuild::BlendTreeDescription::Leaf(1, 0.5f)};
    c.stateMachines[0].states.push_back(jump);
    return c;
}

// Gives each test a fresh world, two clips and a controller, while the script manager is created
// once and kept for the tests that follow. The fixture owns the clips and the controller through
// raw pointers and destroys them in TearDown.
class AnimatorScriptApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        monotest::StartBridgeForTests();
        // TearDown leaves the manager in its slot, so this block runs for the first test that
        // finds none and is skipped afterwards. The log capture ends with the block and does not
        // swallow messages from the rest of the setup.
        if (GetMonoManagerPtr() == nullptr)
        {
            objects_test::LogCapture quiet; // the classes this program has no managed form of
            MonoManager* mono = NewObject<MonoManager>();
            mono->GetAssemblyNames() = {"VeltoEngine.dll"};
            mono->PostLoad(kPostLoadFromFile);
            SetManagerSlot(kMonoManagerSlot, mono);
        }
        // After the manager: loading it points the scripting tables at its
        // own assemblies, and the world points them at the test scripts too.
        world = std::make_unique<ScriptWorld>();
        StartDirector();
        // The position in this list is the index the controller descriptions use: 0 for walk, 1
        // for run. The lengths differ on purpose of the checks: a playing length of 1.0 means walk
        // and 0.5 means run, so equal lengths would make those checks meaningless.
        clips = {HoldClip(1.0f), HoldClip(0.5f)};
        controller = databuild::BuildAnimatorController(RunController(), clips);
        // The controller is built in memory and not read from a file, so this load step is called
        // by hand before an animator gets the controller.
        controller->PostLoad(0);
    }
    void TearDown() override
    {
        // The order follows the references: animators in the world use the controller, and the
        // controller uses the clips, so users go before what they use. Resetting a world that a
        // test has already reset does nothing.
        world.reset(); // its game objects first
        DestroySingleObject(controller);
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }

    // Returns the existing wrapper if the native object has one, which is why tests can compare
    // wrappers by pointer. The cast is unchecked, so the caller must name the managed class that
    // matches the native object.
    template <class Managed> static Managed* Wrap(Object* native)
    {
        return reinterpret_cast<Managed*>(GetOrCreateScriptingObject(native));
    }
    // Passing null for the controller is allowed and gives the animator used in the "no
    // controller" cases. The component lives on a game object of the world, so the reference is
    // good until the world is reset or the test destroys the animator.
    Animator& NewAnimator(const char* name, RuntimeAnimatorController* with)
    {
        Velto::GameObject& go = world->NewGameObject(name);
        AddComponent(go, kClassAnimator, nullptr, nullptr);
        Animator* animator = go.QueryComponent<Animator>();
        animator->SetController(with);
        return *animator;
    }
    // The native getters take a hash where the managed API takes a name. Reading back by hash
    // checks the stored value without going through the managed call under test.
    static uint32_t ID(const char* name) { return Animator::StringToHash(name); }

    std::unique_ptr<ScriptWorld> world;
    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
};

TEST_F(AnimatorScriptApi, ParametersSetByNameReachTheController)
{
    Animator& native = NewAnimator("hero", controller);
    auto* animator = Wrap<VE::Animator>(&native);
    ASSERT_NE(animator, nullptr);
    ScopedLogCapture log;

    animator->SetFloat(Str("Speed"), 2.5f);
    float speed = 0;
    EXPECT_EQ(native.GetFloatID(ID("Speed"), speed), uint32_t(kParameterDone));
    EXPECT_EQ(speed, 2.5f);

    EXPECT_TRUE(animator->GetBool(Str("Grounded"))) << "the default";
    animator->SetBool(Str("Grounded"), false);
    EXPECT_FALSE(animator->GetBool(Str("Grounded")));

    animator->SetInteger(Str("Lives"), 7);
    int32_t lives = 0;
    EXPECT_EQ(native.GetIntegerID(ID("Lives"), lives), uint32_t(kParameterDone));
    EXPECT_EQ(lives, 7);

    animator->SetTrigger(Str("Jump"));
    EXPECT_TRUE(animator->GetBool(Str("Jump"))) << "a set trigger reads as true";
    animator->ResetTrigger(Str("Jump"));
    EXPECT_FALSE(animator->GetBool(Str("Jump")));

    // Pointer equality holds because both sides come to the same wrapper of the one native
    // controller.
    EXPECT_EQ(animator->get_runtimeAnimatorController(), Wrap<VE::RuntimeAnimatorController>(controller));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AnimatorScriptApi, ParameterFailuresChangeNothingAndSayNothing)
{
    Animator& native = NewAnimator("hero", controller);
    auto* animator = Wrap<VE::Animator>(&native);
    Animator& bare = NewAnimator("no controller", nullptr);
    auto* withoutController = Wrap<VE::Animator>(&bare);

    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    // The lambdas capture by reference and run later in the loop, while the animators still exist.
    // The first text of each pair appears only in a failure message, to tell which case broke.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"a missing float", [&] { animator->SetFloat(Str("Height"), 1.0f); }},
        {"a float as an int", [&] { animator->SetInteger(Str("Speed"), 9); }},
        {"an int as a float", [&] { animator->SetFloat(Str("Lives"), 9.0f); }},
        {"a float as a bool", [&] { animator->SetBool(Str("Speed"), true); }},
        {"a trigger of a float", [&] { animator->SetTrigger(Str("Speed")); }},
        {"reset of a missing trigger", [&] { animator->ResetTrigger(Str("Fly")); }},
        {"a null name", [&] { animator->SetFloat(nullptr, 1.0f); }},
        {"no controller", [&] { withoutController->SetFloat(Str("Speed"), 1.0f); }},
        {"a trigger without controller", [&] { withoutController->SetTrigger(Str("Jump")); }},
    };
    for (const auto& [what, call] : calls)
        EXPECT_EQ(ManagedExceptionOf(call), "") << what;
    EXPECT_FALSE(animator->GetBool(Str("Fly"))) << "a missing bool reads false";
    EXPECT_FALSE(animator->GetBool(Str("Speed"))) << "a float read as a bool reads false";
    EXPECT_FALSE(withoutController->GetBool(Str("Grounded")));
    // The streamed part is evaluated only when the expectation fails, that is, when there is at
    // least one entry. Calling front() on an empty list would be undefined.
    EXPECT_TRUE(log.Entries().empty()) << log.Messages().front();

    // Starting from -1, a value the controller does not hold, shows that the getter really wrote
    // the default and did not just leave the variable alone. The same goes for Lives below.
    float speed = -1;
    native.GetFloatID(ID("Speed"), speed);
    EXPECT_EQ(speed, 0.0f);
    int32_t lives = -1;
    native.GetIntegerID(ID("Lives"), lives);
    EXPECT_EQ(lives, 3);

    EXPECT_EQ(withoutController->get_runtimeAnimatorController(), nullptr);
    EXPECT_EQ(withoutController->GetCurrentAnimatorClipInfo(0)->length, 0u) << "an empty array, never null";
}

TEST_F(AnimatorScriptApi, EveryCallOnADestroyedAnimatorRaisesNullReference)
{
    Animator& native = NewAnimator("doomed", controller);
    // The wrapper has to be fetched while the native animator is alive. It outlives the
    // destruction on the next line, after which `native` dangles and is not touched again.
    auto* animator = Wrap<VE::Animator>(&native);
    DestroyObjectImmediate(&native, true);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"SetFloat", [&] { animator->SetFloat(Str("Speed"), 1.0f); }},
        {"GetBool", [&] { animator->GetBool(Str("Grounded")); }},
        {"SetBool", [&] { animator->SetBool(Str("Grounded"), true); }},
        {"SetInteger", [&] { animator->SetInteger(Str("Lives"), 1); }},
        {"SetTrigger", [&] { animator->SetTrigger(Str("Jump")); }},
        {"ResetTrigger", [&] { animator->ResetTrigger(Str("Jump")); }},
        {"GetCurrentAnimatorClipInfo", [&] { animator->GetCurrentAnimatorClipInfo(0); }},
        {"get_runtimeAnimatorController", [&] { animator->get_runtimeAnimatorController(); }},
    };
    for (const auto& [name, fn] : calls)
        EXPECT_EQ(ManagedExceptionOf(fn), "NullReferenceException: ") << name;
}

TEST_F(AnimatorScriptApi, AScriptsFloatBlendsItsAnimatorIntoTheRunClip)
{
    Animator& native = NewAnimator("hero", controller);
    ::MonoBehaviour* script = world->AddScript(native.GetGameObject(), "AnimatorJumper");
    ASSERT_NE(script, nullptr);
    // The cast is valid because the script was added as "AnimatorJumper", whose instances are
    // Jumper objects. The value 1 is the top end of the blend, so the run clip should end up with
    // the full weight.
    reinterpret_cast<animatorapitest::Jumper*>(script->GetInstance())->runSpeed = 1.0f;
    auto call = [&](const char* method)
    { return ScriptingInvocation::ConstructForObject(script->GetInstance(), method); };
    auto playingLength = [&]
    {
        ScriptingObjectPtr boxed = call("PlayingClipLength").Invoke();
        // A missing return value maps to -2, distinct from the -1 the script itself returns when
        // no clip plays, so a failing check shows which of the two happened.
        return boxed != nullptr ? *static_cast<float*>(ScriptingObjectUnbox(boxed)) : -2.0f;
    };
    auto* animator = Wrap<VE::Animator>(&native);

    ScopedLogCapture log;
    world->Frames(2);
    EXPECT_FLOAT_EQ(playingLength(), 1.0f) << "Idle's walk clip alone at speed 0";
    call("Jump").Invoke();
    float speed = 0;
    native.GetFloatID(ID("Speed"), speed);
    EXPECT_EQ(speed, 1.0f);
    EXPECT_TRUE(animator->GetBool(Str("Jump"))) << "the trigger waits for the next step";
    world->Frames(2);
    EXPECT_FLOAT_EQ(playingLength(), 0.5f) << "the run clip alone at speed 1";

    ambrel::ArrayOf<VE::AnimatorClipInfo>* infos = animator->GetCurrentAnimatorClipInfo(0);
    // At Speed 1 the walk clip has no share in the blend and is left out of the array, so there is
    // one entry with weight 1 and not two with weights 0 and 1.
    ASSERT_EQ(infos->length, 1u);
    EXPECT_EQ((*infos)[0].get_clip(), Wrap<VE::AnimationClip>(clips[1]));
    EXPECT_FLOAT_EQ((*infos)[0].get_weight(), 1.0f);
    EXPECT_EQ(log.Count("Exception"), 0u);
}

TEST_F(AnimatorScriptApi, AScriptsTriggerMovesItsAnimatorToTheJumpClip)
{
    AnimatorController* jumping = databuild::BuildAnimatorController(JumpController(), clips);
    jumping->PostLoad(0);
    Animator& native = NewAnimator("jumper", jumping);
    ::MonoBehaviour* script = world->AddScript(native.GetGameObject(), "AnimatorJumper");
    ASSERT_NE(script, nullptr);
    // The value 3 does not affect which clip plays here. It is there to be read back at the end,
    // showing that the float arrived along with the trigger.
    reinterpret_cast<animatorapitest::Jumper*>(script->GetInstance())->runSpeed = 3.0f;
    auto call = [&](const char* method)
    { return ScriptingInvocation::ConstructForObject(script->GetInstance(), method); };
    auto playingLength = [&]
    {
        ScriptingObjectPtr boxed = call("PlayingClipLength").Invoke();
        return boxed != nullptr ? *static_cast<float*>(ScriptingObjectUnbox(boxed)) : -2.0f;
    };
    auto* animator = Wrap<VE::Animator>(&native);

    ScopedLogCapture log;
    world->Frames(2);
    EXPECT_FLOAT_EQ(playingLength(), 1.0f) << "Idle's walk clip";
    call("Jump").Invoke();
    EXPECT_TRUE(animator->GetBool(Str("Jump")));
    world->Frames(3);
    EXPECT_FLOAT_EQ(playingLength(), 0.5f) << "Jump's run clip";
    EXPECT_FALSE(animator->GetBool(Str("Jump"))) << "the transition took the trigger";
    float speed = 0;
    native.GetFloatID(ID("Speed"), speed);
    EXPECT_EQ(speed, 3.0f);

    ambrel::ArrayOf<VE::AnimatorClipInfo>* infos = animator->GetCurrentAnimatorClipInfo(0);
    ASSERT_EQ(infos->length, 1u);
    EXPECT_EQ((*infos)[0].get_clip(), Wrap<VE::AnimationClip>(clips[1]));
    EXPECT_FLOAT_EQ((*infos)[0].get_weight(), 1.0f);
    EXPECT_EQ(animator->get_runtimeAnimatorController(), Wrap<VE::RuntimeAnimatorController>(jumping));
    EXPECT_EQ(log.Count("Exception"), 0u);
    // This controller belongs to the test, not the fixture, so the world with the animator using
    // it must go first. TearDown then finds the world pointer empty and destroys the fixture's own
    // controller and the shared clips.
    world.reset();
    DestroySingleObject(jumping);
}

TEST_F(AnimatorScriptApi, AnInvalidLayerGivesNoClipsAndIsReported)
{
    Animator& native = NewAnimator("hero", controller);
    auto* animator = Wrap<VE::Animator>(&native);
    world->Frame();
    ScopedLogCapture log;
    // The controller has a single layer, index 0, so 3 is out of range. Unlike a bad parameter
    // name, which stays silent, this is logged, and the caller still gets an empty array it can
    // read the length of.
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(3)->length, 0u);
    EXPECT_TRUE(log.Contains("Invalid Layer Index '3'"));
}
} // namespace
