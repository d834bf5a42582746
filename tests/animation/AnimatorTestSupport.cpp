/*
 * Builds the figure the Animator tests run on and steps it through frames by hand, with no player
 * loop running. A file-local clock replaces the player's game clock: Frame advances it and then
 * calls the director's callbacks for time, evaluation and write. SetUp resets the clock before it
 * starts the director, and TearDown destroys the figure before the controller and clips that it
 * plays. The probe's handlers record the messages they get, so a test can count them.
 */
#include "tests/animation/AnimatorTestSupport.h"

#include "Runtime/animation/director/Director.h"
#include "Runtime/animation/kinetra/ValueArray.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedServiceTable.h"
#include "tools/databuild/ControllerAssetBuilder.h"

namespace animation_test
{
VELTO_IMPLEMENT_OBJECT_CLASS(AnimatorProbe)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AnimatorProbe)

namespace
{
const objects_test::TestClassRegistrar gProbe(kClassAnimatorProbe, &AnimatorProbe::RegisterClass,
                                              &AnimatorProbe::InitializeClass);

void MoveHandler(Object* receiver, int, MessageData*)
{
    // The count goes up before onMove runs, so the call is recorded even when the callback takes
    // the controller away.
    AnimatorProbe& probe = *static_cast<AnimatorProbe*>(receiver);
    ++probe.moves;
    if (probe.onMove)
        probe.onMove();
}

void IKHandler(Object* receiver, int, MessageData* data)
{
    // A message without data is stored as -1, which keeps it apart from layer 0.
    static_cast<AnimatorProbe*>(receiver)->ikLayers.push_back(data ? data->GetInt() : -1);
}

GameClock gClock;
GameClock TestClock()
{
    return gClock;
}
velto::test::ScopedServiceTable<PlayerServiceFunctions> gPlayer;
} // namespace

void AnimatorProbe::InitializeClass()
{
    RegisterMessageHandler(kClassAnimatorProbe, kOnAnimatorMove, &MoveHandler, kMessageParamNone);
    RegisterMessageHandler(kClassAnimatorProbe, kOnAnimatorIK, &IKHandler, kMessageParamInt);
}

void AnimatorFixture::SetUp()
{
    objects_test::EnsureObjectModel();
    gPlayer.Override().getGameClock = &TestClock;
    // The clock is a global that outlives a test, so it is reset here or the last test's time
    // would carry over.
    gClock = GameClock();
    StartDirector();
    m_Root = &CreateGameObject("Figure", "Transform", nullptr);
    Velto::GameObject& arm = CreateGameObject("Arm", "Transform", nullptr);
    arm.GetTransform().SetParent(&m_Root->GetTransform(), 0);
    m_Arm = &arm.GetTransform();
    m_Probe = &objects_test::AddTestComponent<AnimatorProbe>(*m_Root);
    AddComponent(*m_Root, kClassAnimator, nullptr, nullptr);
    m_Animator = m_Root->QueryComponent<Animator>();
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_NE(m_Animator, nullptr);
}

void AnimatorFixture::TearDown()
{
    if (m_Root)
        objects_test::DestroyNow(m_Root);
    if (m_Controller)
        DestroySingleObject(m_Controller);
    for (AnimationClip* c : m_Clips)
        DestroySingleObject(c);
    StopDirector();
    gPlayer.Restore();
}

AnimationClip* AnimatorFixture::ArmClip()
{
    return MakeClip({Animated(TransformBinding("Arm", 1)), Animated(FloatBinding("", "weight", kClassAnimatorProbe))});
}

void AnimatorFixture::UseController(std::vector<AnimationClip*> clips, bool ikPass, bool ikOnFeet)
{
    // Clips kept here are destroyed by TearDown, as are those a test adds to the list itself.
    m_Clips = clips;
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    databuild::StateDescription move;
    move.name = "Move";
    move.ikOnFeet = ikOnFeet;
    // Leaf(0) is an index into clips, so the list needs at least one entry.
    move.motions.push_back(databuild::BlendTreeDescription::Leaf(0));
    sm.states = {move};
    c.stateMachines = {sm};
    c.layers = {{"Base"}};
    c.layers[0].ikPass = ikPass;
    c.parameters = {{"Speed", kinetra::kFloatType, 0.5f},
                    {"Flag", kinetra::kBoolType, 0},
                    {"Go", kinetra::kTriggerType, 0},
                    {"Count", kinetra::kIntType, 0}};
    m_Controller = databuild::BuildAnimatorController(c, clips);
    m_Controller->PostLoad(0);
    m_Animator->SetController(m_Controller);
}

void AnimatorFixture::Frame(float dt)
{
    // Two calls with 0.25 add 0.5 to curTime, and the first frame of a test has number 1.
    gClock.deltaTime = dt;
    gClock.frameCount = ++m_FrameCount;
    gClock.curTime += dt;
    FindPlayerLoopCallback(kStagePreFixedUpdate, kOrderDirector)();
    FindPlayerLoopCallback(kStageAnimation, kOrderDirector)();
    FindPlayerLoopCallback(kStageAnimation, kOrderDirectorWrite)();
}

float AnimatorFixture::EvaluatedWeight()
{
    const AnimatorAvatarBinding* b = m_Animator->GetAvatarBinding();
    // The weight curve stays between 0 and 1, so -1 can only mean that no value was evaluated.
    if (b == nullptr || b->m_AvatarWorkspace == nullptr || b->m_AvatarWorkspace->m_Values == nullptr)
        return -1;
    const kinetra::ValueArray& v = *b->m_AvatarWorkspace->m_Values;
    return v.m_FloatCount > 0 ? v.m_FloatValues[0] : -1;
}
} // namespace animation_test
