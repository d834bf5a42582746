#pragma once
// The step of an enumerator made from an iterator method, inline: the
// engine's coroutine pass steps thousands a frame, and a step that yields
// again is a resume and a few loads. The ends (the frame finished or threw)
// take a call.
#include "Platform/ambrel/ClassBuilder.h"

#include <coroutine>

namespace ambrel
{
namespace internal
{
// The managed object behind an iterator method's coroutine frame.
struct CoroutineIterator : Object
{
    Object* current;
    void* frame;

    using Handle = std::coroutine_handle<Iterator::promise_type>;

    void Finish()
    {
        if (frame)
        {
            Handle::from_address(frame).destroy();
            frame = nullptr;
        }
        current = nullptr;
    }
    // Resumes the frame (not null): true once it yielded, with `current`
    // set; false once it ended or threw, for the caller to finish it.
    bool Resume()
    {
        const Handle h = Handle::from_address(frame);
        // The promise keeps what the body threw: a resume does not throw.
        if (!h.done())
            h.resume();
        if (h.promise().error || h.done()) [[unlikely]]
            return false;
        current = h.promise().current;
        return true;
    }
    // After a Resume that answered false: finishes the frame and rethrows
    // what its body threw, if anything.
    void End();
    bool MoveNext();
    Object* get_Current() { return current; }
    void Dispose() { Finish(); }
    void Reset();
    static void Finalize(Object* o) { static_cast<CoroutineIterator*>(o)->Finish(); }
};

// The iterator class once the registry has its classes; no enumerator of it
// exists before.
extern Class* gIteratorClass;

// What a step gave. `stepped` is false, with nothing run, when the object is
// not an iterator method's enumerator; `more` is MoveNext's result and
// `current` the value it yielded (null once it ended or threw).
struct IteratorStepResult
{
    Object* current;
    Object* exception;
    bool stepped;
    bool more;
};

// The rest of a step whose frame ended or threw after its resume.
IteratorStepResult FinishIteratorStep(CoroutineIterator* it);
} // namespace internal

using internal::IteratorStepResult;

// Steps an enumerator made from an iterator method as MoveNext then
// get_Current through Invoke would (frame, managed exception), but without
// boxing MoveNext's result. `moveNext` is the method the frame shows.
inline IteratorStepResult StepIterator(Object* enumerator, const Method* moveNext)
{
    if (enumerator == nullptr || enumerator->klass != internal::gIteratorClass)
        return {nullptr, nullptr, false, false};
    auto* it = static_cast<internal::CoroutineIterator*>(enumerator);
    if (it->frame == nullptr)
        return {nullptr, nullptr, true, false};
    const int depth = internal::tFrameStack.depth;
    if (depth < internal::FrameStack::kMaxFrames)
        internal::tFrameStack.frames[depth] = moveNext;
    internal::tFrameStack.depth = depth + 1;
    if (!it->Resume()) [[unlikely]]
    {
        // Still under the step's frame, which an exception made from a
        // native one shows.
        const IteratorStepResult ended = internal::FinishIteratorStep(it);
        internal::tFrameStack.depth = depth;
        return ended;
    }
    internal::tFrameStack.depth = depth;
    return {it->current, nullptr, true, true};
}
} // namespace ambrel
