#pragma once
// The tween engine's shared vocabulary: its managed namespace, the run-state,
// update-kind, loop, overwrite and log-level enumerations, the callback
// delegate type and the managed names of its classes, so that each header
// can name the others' types in signatures before their own header is seen.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Ref.h"
#include "managed/game-support/GameSupportRegistration.h"

#include <cstdint>

namespace Tween
{
// Managed references of the engine's kind (Platform/ambrel/Ref.h).
using ambrel::Ref;

constexpr const char* kTweenNamespace = "Tween";

enum class TweenState : int32_t
{
    Running = 0,
    Paused = 1,
    Complete = 2,
    Killed = 3,
};

enum class TweenUpdateKind : int32_t
{
    Update = 0,
    LateUpdate = 1,
    FixedUpdate = 2,
    TimeScaleIndependent = 3, // advanced by real time, also while the game is paused
};

// Every value other than Yoyo restarts.
enum class TweenLoopType : int32_t
{
    Restart = 0,
    Yoyo = 1,
};

// What Add does when a new tweener animates a property that a running
// tweener of the same target already animates.
enum class OverwriteMode : int32_t
{
    None = 0,
    RemoveFromOlder = 1,
    RejectNew = 2,
};

enum class TweenLogLevel : int32_t
{
    Quiet = 0,
    Important = 1,
    Normal = 2,
    Verbose = 3,
};

struct TweenBase;
struct Tweener;
struct TweenProperty;
struct TweenParameters;
struct TweenEngine;
struct SequenceItem;
struct SequenceParameters;
struct TweenSequence;
struct TweenChain;
struct TweenFlow;

// (tween): raised with the tween that raises it.
struct TweenCallback : ambrel::Delegate
{
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::TweenState, "Tween", "TweenState")
AMBREL_MANAGED_NAME(Tween::TweenUpdateKind, "Tween", "TweenUpdateKind")
AMBREL_MANAGED_NAME(Tween::TweenLoopType, "Tween", "TweenLoopType")
AMBREL_MANAGED_NAME(Tween::OverwriteMode, "Tween", "OverwriteMode")
AMBREL_MANAGED_NAME(Tween::TweenLogLevel, "Tween", "TweenLogLevel")
AMBREL_MANAGED_NAME(Tween::TweenCallback, "Tween", "TweenCallback")
AMBREL_MANAGED_NAME(Tween::TweenBase, "Tween", "TweenBase")
AMBREL_MANAGED_NAME(Tween::Tweener, "Tween", "Tweener")
AMBREL_MANAGED_NAME(Tween::TweenProperty, "Tween", "TweenProperty")
AMBREL_MANAGED_NAME(Tween::TweenParameters, "Tween", "TweenParameters")
AMBREL_MANAGED_NAME(Tween::TweenEngine, "Tween", "TweenEngine")
AMBREL_MANAGED_NAME(Tween::SequenceItem, "Tween", "SequenceItem")
AMBREL_MANAGED_NAME(Tween::SequenceParameters, "Tween", "SequenceParameters")
AMBREL_MANAGED_NAME(Tween::TweenSequence, "Tween", "TweenSequence")
AMBREL_MANAGED_NAME(Tween::TweenChain, "Tween", "TweenChain")
AMBREL_MANAGED_NAME(Tween::TweenFlow, "Tween", "TweenFlow")
