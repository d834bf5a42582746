// AnimationClip, the legacy Animation component, its states' handle and the
// enumerator of its states.
#include "managed/engine-api/Animations.h"

namespace VeltoEngine
{
// ---- AnimationClip ---------------------------------------------------------------------------------
float AnimationClip::get_length()
{
    return AMBREL_ICALL("VeltoEngine.AnimationClip::get_length()", float (*)(AnimationClip*))(this);
}

// ---- Animation -------------------------------------------------------------------------------------
bool Animation::Play(String* animation, PlayMode mode)
{
    // The internal call returns a 32-bit integer, and the comparison with zero turns it into a
    // bool. The overload without a mode also arrives here, with StopSameLayer.
    return AMBREL_ICALL("VeltoEngine.Animation::Play(System.String,VeltoEngine.PlayMode)",
                        int32_t(*)(Animation*, String*, PlayMode))(this, animation, mode) != 0;
}

Object* Animation::GetEnumerator()
{
    // Each call makes a new enumerator with its own index, so nested loops over the same component
    // do not disturb each other.
    return New<AnimationEnumerator>(this);
}

AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    // The index is passed on unchecked; the enumerator can send -1 or a value past the last state.
    return AMBREL_ICALL("VeltoEngine.Animation::GetStateAtIndex(System.Int32)",
                        AnimationState * (*)(Animation*, int32_t))(this, index);
}

int32_t Animation::GetStateCount()
{
    return AMBREL_ICALL("VeltoEngine.Animation::GetStateCount()", int32_t(*)(Animation*))(this);
}

// ---- AnimationEnumerator ---------------------------------------------------------------------------
void AnimationEnumerator::Ctor(Animation* outer)
{
    m_Outer = outer;
    // -1 stands before the first state, since MoveNext increments before it compares. Reset
    // returns to the same value.
    m_CurrentIndex = -1;
}

bool AnimationEnumerator::MoveNext()
{
    const int32_t count = m_Outer->GetStateCount();
    // The index advances even when the answer is false. With two states the calls give 0 and 1 as
    // true, then 2 as false, and one more call moves it to 3. States added after the end was
    // passed can therefore be skipped.
    return ++m_CurrentIndex < count;
}

Object* AnimationEnumerator::get_Current()
{
    // Nothing is cached: each read asks the component again for the state at the current index.
    // Before the first MoveNext that index is -1.
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineAnimations)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // GetEnumerator, MoveNext, get_Current and Reset implement interface methods, which are called
    // through virtual dispatch, so they need this flag.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "PlayMode");

    // No field is registered here because the native pointer belongs to the parent,
    // TrackedReference.
    DefineClass<AnimationState>(kEngineAssembly, "VeltoEngine", "AnimationState")
        .Parent("VeltoEngine", "TrackedReference")
        .Flags(kTypePublic | kTypeSealed);

    DefineClass<AnimationClip>(kEngineAssembly, "VeltoEngine", "AnimationClip")
        .Parent("VeltoEngine", "Object")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&AnimationClip::get_length>("get_length");

    using PlayWithMode = bool (Animation::*)(String*, PlayMode);
    using PlayByName = bool (Animation::*)(String*);
    // Play has two overloads, and the casts to the member pointer types above select one for each
    // entry. The two state accessors are private to scripts, which reach the states through the
    // enumerator.
    DefineClass<Animation>(kEngineAssembly, "VeltoEngine", "Animation")
        .Parent("VeltoEngine", "Behaviour")
        .Implements("System.Collections", "IEnumerable")
        .Flags(kTypePublic | kTypeSealed)
        .Method<static_cast<PlayWithMode>(&Animation::Play)>("Play")
        .Method<static_cast<PlayByName>(&Animation::Play)>("Play")
        .Method<&Animation::GetEnumerator>("GetEnumerator", kVirtual)
        .Method<&Animation::GetStateAtIndex>("GetStateAtIndex", kMethodPrivate)
        .Method<&Animation::GetStateCount>("GetStateCount", kMethodPrivate);

    // The type is not flagged public, so scripts work with it through IEnumerator.
    DefineClass<AnimationEnumerator>(kEngineAssembly, "VeltoEngine", "AnimationEnumerator")
        .Implements("System.Collections", "IEnumerator")
        .Flags(kTypeSealed)
        .Field("m_Outer", &AnimationEnumerator::m_Outer, kFieldPrivate)
        .Field("m_CurrentIndex", &AnimationEnumerator::m_CurrentIndex, kFieldPrivate)
        .Method<&AnimationEnumerator::Ctor>(".ctor", kMethodPrivate)
        .Method<&AnimationEnumerator::MoveNext>("MoveNext", kVirtual)
        .Method<&AnimationEnumerator::get_Current>("get_Current", kVirtual)
        .Method<&AnimationEnumerator::Reset>("Reset", kVirtual);
}
