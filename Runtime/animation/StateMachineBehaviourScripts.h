#pragma once
// The scripting side of state-machine behaviour messages: a behaviour
// reference is a script (a StateMachineBehaviour) by instance ID; its
// methods are found below the StateMachineBehaviour base and invoked with
// the animator, the state's information and the layer (or the state
// machine's path and the layer), plus the controller playable when the
// method takes one more. Main thread.
namespace kinetra
{
class IStateMachineBehaviourScripts;
}

// The one bridge the animation module installs for every animator.
kinetra::IStateMachineBehaviourScripts& GetScriptStateMachineBehaviours();
