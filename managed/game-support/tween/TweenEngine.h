#pragma once
// TweenEngine: the entry point of the tween engine. As a static class it
// holds the engine-wide settings and the list of running tweens; as an
// instance it is their driver, a script component on a game object of its
// own that survives scene loads. The driver's update, late-update and
// fixed-update messages advance the running tweens of the matching kind; a
// coroutine of the driver advances the time-scale-independent ones by real
// time. The driver is made on the first Add, enabled while tweens run and
// disabled when the list empties.
//
// Tween callbacks run inside UpdateAll and may add, remove or kill tweens,
// or build sequences (which take their members out of the list): a removal
// during an update only empties the tween's slot, and the list is closed up
// when the outermost update ends, so no tween is skipped, updated twice or
// read past the end.
#include "managed/engine-api/Behaviours.h"
#include "managed/game-support/tween/Easing.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace Tween
{
struct TweenEngine : VeltoEngine::MonoBehaviour
{
    bool realtimeLoopRunning;

    // ---- engine-wide settings and state ----
    static EaseKind defaultEase;
    static TweenLoopType defaultLoopType;
    static TweenUpdateKind defaultUpdateKind;
    static OverwriteMode overwriteMode;
    static TweenLogLevel logLevel;
    static bool checkDestroyedTargets;
    static bool isQuitting;
    static ambrel::List* runningTweens; // List`1 of TweenBase, in order of addition
    static Ref<TweenEngine> driver;

    // Makes the running list; every entry point runs it first.
    static void Cctor();

    static Tweener* To(ambrel::Object* target, float duration, Ref<TweenParameters> parameters);
    static Tweener* From(ambrel::Object* target, float duration, Ref<TweenParameters> parameters);
    static void Add(TweenBase* tween);
    static bool Remove(Ref<TweenBase> tween);
    // List`1 of Tweener; empty when none.
    static ambrel::List* GetTweensByTarget(ambrel::Object* target, bool includeSequences);
    // List`1 of TweenBase; null when none.
    static ambrel::List* GetTweensById(int32_t id);
    static void KillTweensOf(ambrel::Object* target);
    // The live driver, found or made on demand; null while quitting.
    static TweenEngine* GetDriver();
    static void UpdateAll(TweenUpdateKind kind, float delta);
    // Tweens in the running list (its count, less the slots emptied during an update).
    static int32_t RunningCount();

    // A string message is formatted with the arguments (composite
    // formatting); any other object is logged as its string form.
    static void Log(ambrel::Object* message, ambrel::ArrayOf<ambrel::Object*>* args);
    static void LogWarning(ambrel::Object* message, ambrel::ArrayOf<ambrel::Object*>* args);
    static void LogVerbose(ambrel::Object* message, ambrel::ArrayOf<ambrel::Object*>* args);

    // ---- the driver's messages ----
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnApplicationQuit();

    ambrel::Iterator RealtimeUpdateRoutine();

    static constexpr const char* kDriverName = "TweenEngine";
    static constexpr const char* kAddAfterQuitMessage =
        "A tween was added while the application quits; it will not run.";

private:
    static bool HasOverwriteConflict(Tweener* tweener);
};
} // namespace Tween
