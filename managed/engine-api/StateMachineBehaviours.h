#pragma once
// StateMachineBehaviour: the base of scripts attached to the states and
// state machines of an animator controller. The engine looks its messages
// (OnStateEnter, OnStateUpdate, OnStateExit, OnStateMove, OnStateIK,
// OnStateMachineEnter, OnStateMachineExit) up on the derived script by
// name; the base declares none of them.
#include "managed/engine-api/Behaviours.h"

namespace VeltoEngine
{
struct StateMachineBehaviour : ScriptableObject
{
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::StateMachineBehaviour, "VeltoEngine", "StateMachineBehaviour")
