// State-machine behaviours of an animator's controller as scripts: a
// StateMachineBehaviour attached to two states hears them entered, updated
// and left frame by frame through the director's phases, with the state's
// information and the layer; the animator's own copy, not the asset's.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/AnimatorControllerPlayable.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/StateMachineBehaviours.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include <string>

namespace scripttest
{
// Notes each message with what its arguments say: whether the animator is
// the one it plays on, the state's short-name and full-path hashes, its
// loop flag and the layer.
struct StateRecorder : VeltoEngine::StateMachineBehaviour
{
    // Set by the test once the animator has a managed object. Record compares addresses, so it
    // must be that same wrapper, not merely one for the same animator.
    static inline VeltoEngine::Animator* s_ExpectedAnimator = nullptr;

    // Builds one line that the test can compare as a whole. For short hash 11, full hash 22,
    // looping, layer 0 and the expected animator, OnStateEnter gives "OnStateEnter animator 11 22
    // loop 1 0".
    void Record(const char* what, VeltoEngine::Animator* animator, VeltoEngine::AnimatorStateInfo& info,
                int32_t layer)
    {
        // The casts print the hashes as unsigned; a hash with its top bit set would otherwise come
        // out negative and not match the test's uint32_t text.
        Note(m_InstanceID, std::string(what) + (animator == s_ExpectedAnimator ? " animator " : " other ") +
                               std::to_string(uint32_t(info.get_shortNameHash())) + " " +
                               std::to_string(uint32_t(info.get_fullPathHash())) + " loop " +
                               std::to_string(info.get_loop()) + " " + std::to_string(layer));
    }
    void OnStateEnter(VeltoEngine::Animator* a, VeltoEngine::AnimatorStateInfo info, int32_t layer)
    {
        Record("OnStateEnter", a, info, layer);
    }
    void OnStateUpdate(VeltoEngine::Animator* a, VeltoEngine::AnimatorStateInfo info, int32_t layer)
    {
        Record("OnStateUpdate", a, info, layer);
    }
    void OnStateExit(VeltoEngine::Animator* a, VeltoEngine::AnimatorStateInfo info, int32_t layer)
    {
        Record("OnStateExit", a, info, layer);
    }
    // Handling this message has an effect beyond the journal: the animator leaves its root motion
    // to the behaviour, and a line follows each enter or update.
    void OnStateMove(VeltoEngine::Animator* a, VeltoEngine::AnimatorStateInfo info, int32_t layer)
    {
        Record("OnStateMove", a, info, layer);
    }
    // Registered although the test expects no line from it, so an unwanted IK pass would show up
    // in the journal.
    void OnStateIK(VeltoEngine::Animator* a, VeltoEngine::AnimatorStateInfo info, int32_t layer)
    {
        Record("OnStateIK", a, info, layer);
    }
};
} // namespace scripttest

AMBREL_MANAGED_NAME(scripttest::StateRecorder, "Tests", "StateRecorder")

AMBREL_REGISTER(StateMachineBehaviourTestClasses)
{
    using namespace ambrel;
    using scripttest::StateRecorder;
    const char* dll = "Assembly - Tests.dll";
    // The script cache checks these signatures against the engine's managed types, so the
    // parameter types and their order matter as much as the names.
    DefineClass<StateRecorder>(dll, "Tests", "StateRecorder")
        .Parent("VeltoEngine", "StateMachineBehaviour")
        .Method<&StateRecorder::OnStateEnter>("OnStateEnter")
        .Method<&StateRecorder::OnStateUpdate>("OnStateUpdate")
        .Method<&StateRecorder::OnStateExit>("OnStateExit")
        .Method<&StateRecorder::OnStateMove>("OnStateMove")
        .Method<&StateRecorder::OnStateIK>("OnStateIK");
}

using namespace scripttest;

namespace
{
// A clip of one animator float over a second.
AnimationClip* Clip()
{
    // No expectation reads the animated value; the clip is there so that both states have a motion
    // to play.
    databuild::ClipChannel channel;
    channel.attribute = "Value";
    channel.classID = kClassAnimator;
    channel.components = {{{0, 0, 1, 1}, {1, 1, 1, 1}}};
    return databuild::BuildAnimationClip({channel}, 0, 1);
}

TEST(StateMachineBehaviourScripts, HearTheirStatesEnteredUpdatedAndLeftEachFrame)
{
    ScriptWorld world;
    StartDirector();
    ScriptingObjectPtr managed = nullptr;
    {
        // The script cache checks the messages' parameters against the
        // managed Animator and AnimatorStateInfo: they match.
        objects_test::LogCapture log;
        // Created inside the log capture, so a complaint about any message signature fails the
        // comparison with the empty list below.
        managed = CreateScriptableObjectFromType(ScriptingClassGetSystemType(ScriptClass("StateRecorder")));
        EXPECT_EQ(log.Messages(), std::vector<std::string>());
    }
    ASSERT_NE(managed, nullptr);
    // The managed object carries only the instance ID; the native MonoBehaviour that the
    // controller refers to is found through it.
    auto* asset = dynamic_cast<MonoBehaviour*>(
        Object::IDToPointer(reinterpret_cast<VeltoEngine::EngineObject*>(managed)->m_InstanceID));
    ASSERT_NE(asset, nullptr);

    AnimationClip* clip = Clip();
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    databuild::StateDescription a, b;
    a.name = "A";
    a.motions.push_back(databuild::BlendTreeDescription::Leaf(0));
    databuild::TransitionDescription go;
    go.destination = "B";
    // The only way from A to B. Nothing leaves A until the trigger is set, so the first two frames
    // stay in A.
    go.conditions = {{kinetra::kConditionIf, "Go", 0}};
    // Without a blend the change completes in one frame: A's exit and B's enter appear together,
    // with no frame in which both states update.
    go.duration = 0;
    a.transitions = {go};
    b.name = "B";
    // Differs from A, so the loop flag in the journal also shows which state's information was
    // passed.
    b.loop = false;
    b.motions.push_back(databuild::BlendTreeDescription::Leaf(0));
    sm.states = {a, b};
    c.stateMachines = {sm};
    c.layers = {{"Base"}};
    c.parameters = {{"Go", kinetra::kTriggerType, 0}};
    AnimatorController* controller = databuild::BuildAnimatorController(c, {clip});
    // The state IDs are read back from the built controller, in the order of sm.states, so the
    // test need not know how full paths are formed.
    const kinetra::StateMachineConstant& machine = *controller->GetControllerConstant()->m_StateMachineArray[0];
    const uint32_t idA = machine.m_StateConstantArray[0]->m_FullPathID;
    const uint32_t idB = machine.m_StateConstantArray[1]->m_FullPathID;
    controller->GetStateMachineBehavioursForEdit().push_back(PPtr<MonoBehaviour>(asset));
    kinetra::StateMachineBehaviourVectorDescription& d = controller->GetStateMachineBehaviourDescriptionForEdit();
    // Each entry pairs a state ID and layer 0 with a start of 0 and a count of 1, so both states
    // share the single index entry pushed below.
    kinetra::StateMachineBehaviourRange ra{{idA, 0}, {0, 1}}, rb{{idB, 0}, {0, 1}};
    // Keeps the ranges in ascending ID order whichever hash is smaller. With idA = 9 and idB = 4,
    // rb goes first.
    d.m_StateMachineBehaviourRanges.push_back(idA < idB ? ra : rb);
    d.m_StateMachineBehaviourRanges.push_back(idA < idB ? rb : ra);
    // Index 0 is the behaviour pushed into the controller's list above.
    d.m_StateMachineBehaviourIndices.push_back(0);
    // Called after the behaviours and their ranges are in place, and before the animator receives
    // the controller.
    controller->PostLoad(0);

    Velto::GameObject& figure = world.NewGameObject("Figure");
    AddComponent(figure, kClassAnimator, nullptr, nullptr);
    Animator* animator = figure.QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    animator->SetController(controller);
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    // Valid only after SetController has made the playable; the IDs in it name the instances this
    // animator really calls.
    const dynamic_array<InstanceID>& copies = animator->GetControllerPlayable()->GetStateMachineBehaviourInstances();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0], asset->GetInstanceID()) << "each animator gets its own copy";
    // The copy's ID is known only now, and anything it noted earlier would be labelled "?". The
    // asset gets a label too, so a message sent to it by mistake would read "asset:" and break the
    // comparison.
    Plans()[copies[0]] = Plan{"copy", {}};
    Plans()[asset->GetInstanceID()] = Plan{"asset", {}};

    // Must be set before the first frame, since the enter message already compares against it.
    StateRecorder::s_ExpectedAnimator =
        reinterpret_cast<VeltoEngine::Animator*>(GetOrCreateScriptingObject(animator));
    // Repeats the format of StateRecorder::Record; a change there must be made here as well. The
    // final 0 is the layer.
    auto state = [](const char* name, uint32_t fullPath, bool loop) {
        return " animator " + std::to_string(Animator::StringToHash(name)) + " " + std::to_string(fullPath) +
               " loop " + (loop ? "1" : "0") + " 0";
    };
    const std::string a0 = state("A", idA, true), b0 = state("B", idB, false);
    world.Frame(0.1);
    world.Frame(0.1);
    // Set between frames, so the third frame is the first that can take the transition. The four
    // frames then give 2, 2, 3 and 2 journal lines.
    EXPECT_EQ(animator->SetTriggerID(Animator::StringToHash("Go")), 1u);
    world.Frame(0.1);
    world.Frame(0.1);
    // Each frame the state's messages, then its move (the animator applies
    // no root motion of its own while a behaviour moves it). No human
    // avatar: no IK pass.
    const std::vector<std::string> expected = {
        "copy:OnStateEnter" + a0, "copy:OnStateMove" + a0, "copy:OnStateUpdate" + a0, "copy:OnStateMove" + a0,
        "copy:OnStateExit" + a0,  "copy:OnStateEnter" + b0, "copy:OnStateMove" + b0, "copy:OnStateUpdate" + b0,
        "copy:OnStateMove" + b0};
    EXPECT_EQ(Journal(), expected);
    // The static would otherwise go on pointing to the wrapper of an animator that is destroyed
    // next.
    StateRecorder::s_ExpectedAnimator = nullptr;

    // The user goes before what it uses: the figure with its animator, then the controller, then
    // the clip and the behaviour the controller refers to.
    objects_test::DestroyNow(&figure);
    DestroySingleObject(controller);
    DestroySingleObject(clip);
    DestroySingleObject(asset);
    StopDirector();
}
} // namespace
