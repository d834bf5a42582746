/*
 * Holds an animation clip as authored curves and as a runtime blob, and keeps the two usable side
 * by side. Transfer fills both, upgrades older stored layouts and drops whatever was derived from
 * the previous data. Speed, duration and looping queries read the blob through GetRuntimeAsset and
 * fall back to zero or false without one. GetRange works from the curves and events and caches its
 * result until ClearRange resets it. Loading, renaming and destruction are announced to the linked
 * users, and loading and destruction also reach the legacy states through the AnimationClipChanged
 * service.
 */
#include "Runtime/animation/AnimationClip.h"

#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/log/LogAssert.h"
#include "core/math/FloatMath.h"
#include "core/utility/CRC32.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/IntrusiveListNode.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Hashes the bytes of the text without a terminator, giving the form in which
// FindMuscleClipCurveIndex takes an attribute name.
uint32_t TextCRC(const std::string& text)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), text.data(), text.size()));
}

// Grows the range to include start and stop and never shrinks it. From the empty range (infinity,
// -infinity), widening by 0.5 and 2 gives exactly (0.5, 2), so the first curve needs no special
// case.
void Widen(std::pair<float, float>& range, float start, float stop)
{
    range.first = std::min(range.first, start);
    range.second = std::max(range.second, stop);
}

// Looks at the first and last key only, so the keys must be in ascending time order. A curve
// without keys leaves the range as it was.
template <class Key>
void WidenByKeys(std::pair<float, float>& range, const std::vector<Key>& keys)
{
    if (!keys.empty())
        Widen(range, keys.front().time, keys.back().time);
}
} // namespace

// ---- Motion ------------------------------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(Motion)

Motion::Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}

Motion::~Motion() = default;

// The link list is emptied before the base class goes on, so a derived class that wants to tell
// its users something must do so before calling this.
void Motion::OnBeforeDestroy()
{
    m_Users.Clear();
    NamedObject::OnBeforeDestroy();
}

void Motion::NotifyUsers(const EngineMessage& message)
{
    MessageData data;
    m_Users.SendMessage(message, data);
}

// ---- AnimationClip -----------------------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(AnimationClip)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AnimationClip)

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode) : Motion(label, mode)
{
    // The list is circular and the clip's own node is its head: a head that points to itself means
    // no states. The loops that empty the list stop on that condition.
    m_States.next = &m_States;
    m_States.prev = &m_States;
    // Puts the "not computed" mark in place of the member's initial (0, 0), which GetRange would
    // otherwise return as a valid cached range.
    ClearRange();
}

AnimationClip::~AnimationClip()
{
    // States still linked lose their link (their nodes outlive the clip).
    while (m_States.next != &m_States)
        velto::intrusive_list::Unlink(*m_States.next);
}

void AnimationClip::OnBeforeDestroy()
{
    // The hook runs while the states are still linked, because it is handed the list to find them;
    // the null clip tells it that the clip is going away.
    if (const AnimationClipChanged* hook = Service<const AnimationClipChanged>::Get())
        hook->changed(nullptr, m_States);
    // Unlinks whatever the hook left in the list. Each pass takes the node after the head, so the
    // loop ends when the head points to itself again, and the destructor then finds nothing to do.
    while (m_States.next != &m_States)
    {
        AnimationClipStateNode* node = m_States.next;
        velto::intrusive_list::Unlink(*node);
    }
    // Must come before the base call, which clears the user list this message is sent through.
    NotifyUsers(kOnDidDeleteMotion);
    Motion::OnBeforeDestroy();
}

void AnimationClip::PostLoad(int mode)
{
    Motion::PostLoad(mode);
    NotifyUsers(kOnDidModifyMotion);
    // The range and curve hashes are dropped before the hook runs, so states refreshed there
    // derive them from the loaded curves.
    ClearRange();
    if (const AnimationClipChanged* hook = Service<const AnimationClipChanged>::Get())
        hook->changed(this, m_States);
}

void AnimationClip::SetName(const char* name)
{
    // The old name is copied so that it can be compared once the base class has set the new one.
    // Setting the same name again sends no message.
    const std::string before = GetName();
    Motion::SetName(name);
    if (before != GetName())
        NotifyUsers(kOnDidModifyMotion);
}

// Both the pointer and a non-zero size are needed. The blob queries of this class go through here,
// so a blob with a stored size of 0 counts as absent everywhere.
kinetra::ClipMuscleConstant* AnimationClip::GetRuntimeAsset() const
{
    return (m_MuscleClip != nullptr && m_MuscleClipSize != 0) ? m_MuscleClip : nullptr;
}

// A null blob forces the size to 0, whatever was passed. The previous blob's memory stays in the
// clip's allocator, since the new blob comes from that same allocator and resetting it here would
// release both.
void AnimationClip::SetRuntimeAsset(kinetra::ClipMuscleConstant* blob, uint32_t size)
{
    m_MuscleClip = blob;
    m_MuscleClipSize = blob ? size : 0;
    ClearRange();
}

float AnimationClip::GetAverageDuration() const
{
    const kinetra::ClipMuscleConstant* blob = GetRuntimeAsset();
    return blob ? blob->m_StopTime - blob->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    const kinetra::ClipMuscleConstant* blob = GetRuntimeAsset();
    return blob ? blob->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    const kinetra::ClipMuscleConstant* blob = GetRuntimeAsset();
    return blob ? Vector3f(blob->m_AverageSpeed.x, blob->m_AverageSpeed.y, blob->m_AverageSpeed.z)
                : Vector3f(0, 0, 0);
}

// The length of the average velocity, raised by the square of half the angular speed. A speed of 2
// with an angular speed of 1 gives 2 * (1 + 0.25) = 2.5; turning on the spot gives 0.
float AnimationClip::GetApparentSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float turn = GetAverageAngularSpeed() / 2.0f;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * (1.0f + turn * turn);
}

// Authored curves are tested first and need no blob: an Animator curve counts when its muscle
// index is at or above kMuscleCurveGoals. The bindings are consulted only with a blob, and there
// one Animator binding is enough.
bool AnimationClip::IsHumanMotion() const
{
    for (const FloatCurve& curve : m_FloatCurves)
        if (curve.classID == kClassAnimator &&
            kinetra::FindMuscleClipCurveIndex(TextCRC(curve.attribute)) >= kinetra::kMuscleCurveGoals)
            return true;
    if (GetRuntimeAsset() == nullptr)
        return false;
    for (const GenericBinding& b : m_ClipBindingConstant.genericBindings)
        if (b.classID == kClassAnimator)
            return true;
    return false;
}

bool AnimationClip::IsLooping() const
{
    const kinetra::ClipMuscleConstant* blob = GetRuntimeAsset();
    return blob != nullptr && blob->m_LoopTime;
}

void AnimationClip::ClearRange()
{
    // An inverted infinite range marks "not computed". GetRange never caches this value, because a
    // clip without keys or events is stored as (0, 1).
    m_CachedRange = {velto::math::kInfinity, -velto::math::kInfinity};
    m_CurveHashes.clear();
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (!(m_CachedRange.first == velto::math::kInfinity && m_CachedRange.second == -velto::math::kInfinity))
        return m_CachedRange;
    std::pair<float, float> range{velto::math::kInfinity, -velto::math::kInfinity};
    for (const QuaternionCurve& c : m_RotationCurves)
        WidenByKeys(range, c.keys);
    for (const Vector3Curve& c : m_PositionCurves)
        WidenByKeys(range, c.keys);
    for (const Vector3Curve& c : m_ScaleCurves)
        WidenByKeys(range, c.keys);
    for (const FloatCurve& c : m_FloatCurves)
        if (c.curve.GetKeyCount() > 0)
        {
            const std::pair<float, float> r = c.curve.GetRange();
            Widen(range, r.first, r.second);
        }
    // A reference holds its last object for one sample after its last key.
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            Widen(range, c.curve.front().time, c.curve.back().time + 1.0f / m_SampleRate);
    // Like the key lists, the events must be sorted by time for the first and last to bound the
    // rest.
    if (!m_Events.empty())
        Widen(range, m_Events.front().time, m_Events.back().time);
    if (range.first == velto::math::kInfinity && range.second == -velto::math::kInfinity)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

// The blob gives a duration, while the fallback gives the end time of the range. For data spanning
// 1 to 3 seconds the blob yields 2 and the fallback yields 3.
float AnimationClip::GetLength()
{
    if (!m_Legacy)
        if (const kinetra::ClipMuscleConstant* blob = GetRuntimeAsset())
            return blob->m_StopTime - blob->m_StartTime;
    return GetRange().second;
}

// Every crossing covers the half-open span it moves over, so consecutive
// calls fire each event once. A wrapped call covers its end of the loop and
// then the start up to the new time, that time included: the next call starts
// from it and takes only what lies beyond.
void AnimationClip::FireAnimationEvents(Object* target, const void* stateInfo, const void* clipInfo, bool reverse,
                                        float from, float to)
{
    const AnimationEventFire* events = Service<const AnimationEventFire>::Get();
    // Equal times cross nothing, so a paused clip standing exactly on an event does not fire it
    // again.
    if (from == to || events == nullptr)
        return;
    // A receiver may change the list: its size and entries are read anew
    // after each call.
    auto fire = [&](size_t i) { events->fire(m_Events[i], target, stateInfo, clipInfo); };
    if (!reverse)
    {
        // Plain forward step over (from, to]: going from 0.5 to 1.0 fires an event at 1.0 but not
        // one at 0.5, which the previous step already covered. The early break relies on events
        // sorted by time.
        if (from < to)
        {
            for (size_t i = 0; i < m_Events.size(); ++i)
            {
                const float t = m_Events[i].time;
                if (t > to)
                    break;
                if (t > from)
                    fire(i);
            }
            return;
        }
        // Wrapped forward step: from 0.9 to 0.2 fires the events after 0.9 first and then, in the
        // second loop, those from the start up to and including 0.2.
        for (size_t i = 0; i < m_Events.size(); ++i)
            if (m_Events[i].time > from)
                fire(i);
        for (size_t i = 0; i < m_Events.size(); ++i)
        {
            if (m_Events[i].time > to)
                break;
            fire(i);
        }
        return;
    }
    // Plain backward step over [to, from), visited from the last event to the first so that they
    // fire in playing order. From 0.5 to 0.2 fires an event at 0.2 but not one at 0.5.
    if (to < from)
    {
        for (size_t i = m_Events.size(); i-- > 0;)
        {
            // A receiver may have removed events during the previous call, so the index is checked
            // again before it is used; the loop then walks down to the entries that remain.
            if (i >= m_Events.size())
                continue;
            const float t = m_Events[i].time;
            if (t < to)
                break;
            if (t < from)
                fire(i);
        }
        return;
    }
    // Wrapped backward step: from 0.2 to 0.9 fires the events before 0.2 down to the start, then
    // those from the end down to and including 0.9.
    for (size_t i = m_Events.size(); i-- > 0;)
        if (i < m_Events.size() && m_Events[i].time < from)
            fire(i);
    for (size_t i = m_Events.size(); i-- > 0;)
    {
        if (i >= m_Events.size())
            continue;
        if (m_Events[i].time < to)
            break;
        fire(i);
    }
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& out)
{
    out.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        // The first key is the earliest, so it alone shows whether a curve starts before zero.
        // Times down to -0.00001 are tolerated as rounding, and the message appears once per call
        // however many curves qualify; the curve is compressed either way.
        if (!warned && !curve.keys.empty() && curve.keys.front().time < -1e-5f)
        {
            warned = true;
            VELTO_LOG_ENTRY(FormatString("Animation Clip %s contains negative time keys. This may cause your animation "
                                         "to look wrong, as negative time keys are not supported in compressed "
                                         "animation clips!",
                                         GetName()),
                            kLogModeMessage, GetInstanceID());
        }
        out[i].CompressQuaternionCurve(curve);
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in)
{
    m_RotationCurves.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        // A record whose counts disagree comes back without keys.
        (void)in[i].DecompressQuaternionCurve(m_RotationCurves[i]);
}

// Version 4 and older named the root's curves as motion curves when the clip
// was not a human one.
void AnimationClip::RenameMotionCurves()
{
    static const char* const kRenames[][2] = {{"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"},
                                              {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
                                              {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"},
                                              {"MotionQ.w", "RootQ.w"}};
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != kClassAnimator)
            continue;
        for (const auto& rename : kRenames)
            if (curve.attribute == rename[0])
            {
                curve.attribute = rename[1];
                break;
            }
    }
}

// One binding per bound value of the blob's own binding: a transform channel
// covers its 3 or 4 component values, anything else is an Animator value.
void AnimationClip::AddBindingsFromBlob()
{
    const kinetra::ClipMuscleConstant* blob = GetRuntimeAsset();
    const kinetra::Clip* clip = blob ? blob->m_Clip.Get() : nullptr;
    const kinetra::ValueArrayConstant* values = clip ? clip->m_Binding.Get() : nullptr;
    if (values == nullptr || values->m_Count == 0)
        return;
    // A channel is recognised by the type of its first component, x. The values of one channel
    // must therefore be adjacent and start with x, since the loop steps over the others without
    // looking at them.
    const uint32_t position = kinetra::WellKnownValueID(kinetra::kWellKnownPositionX);
    const uint32_t rotation = kinetra::WellKnownValueID(kinetra::kWellKnownQuaternionX);
    const uint32_t scale = kinetra::WellKnownValueID(kinetra::kWellKnownScaleX);
    for (uint32_t i = 0; i < values->m_Count;)
    {
        const kinetra::ValueConstant& v = values->m_ValueArray[i];
        GenericBinding b;
        b.classID = kClassTransform;
        b.path = v.m_ID;
        if (v.m_TypeID == position || v.m_TypeID == scale)
        {
            // Transform attributes are numbered 1 for position, 2 for rotation and 3 for scale. A
            // position, a rotation and one Animator value take 3 + 4 + 1 = 8 values and yield
            // three bindings.
            b.attribute = v.m_TypeID == position ? 1 : 3;
            i += 3;
        }
        else if (v.m_TypeID == rotation)
        {
            b.attribute = 2;
            i += 4;
        }
        else
        {
            // For an Animator value the ID names the attribute and there is no path, whereas for a
            // transform channel the same ID is the path.
            b.path = 0;
            b.attribute = v.m_ID;
            b.classID = kClassAnimator;
            i += 1;
        }
        m_ClipBindingConstant.genericBindings.push_back(b);
    }
}

template <class TransferFunction> void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    // Both fields are transferred whether or not the clip is compressed, with an empty list for
    // the form not in use, so the layout does not depend on m_Compressed unless the omit flag is
    // set.
    if (!m_Compressed)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        std::vector<CompressedAnimationCurve> unused;
        transfer.Transfer(unused, "m_CompressedRotationCurves", kHideInEditorMask);
        return;
    }
    std::vector<QuaternionCurve> unused;
    transfer.Transfer(unused, "m_RotationCurves", kHideInEditorMask);
    if ((transfer.GetFlags() & kTransferOmitCompressedRotations) != 0)
        return;
    std::vector<CompressedAnimationCurve> compressed;
    // Compression is done only when data is really written; other transfers pass an empty list,
    // which is enough to describe or read the field.
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        CompressRotationCurves(compressed);
    // When the transfer reports that the field was not read, the rotation curves the clip already
    // has are left alone rather than replaced by an empty list.
    const bool stored = transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
        if (stored)
            DecompressRotationCurves(compressed);
}

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    constexpr bool kTypeChecked = std::is_same_v<TransferFunction, TypeCheckedReadTransfer>;
    Super::Transfer(transfer);
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 0x10);
    transfer.Align();
    // Has to follow m_Compressed, which decides the form in which the rotation curves are read or
    // written.
    TransferRotationCurves(transfer);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    // Placed after the float curves because both the human test and the renaming work on them.
    if constexpr (kTypeChecked)
        if (transfer.IsStoredVersionAtMost(4) && !IsHumanMotion())
            RenameMotionCurves();
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (TransferFunction::IsReading())
    {
        // A read makes a new blob: what the previous one took goes back
        // first, so reading a clip again does not grow its memory.
        m_MuscleClip = nullptr;
        m_MuscleClipSize = 0;
        m_ClipAllocator.Reset();
    }
    kinetra::blob::TransferOwnedBlob(transfer, m_ClipAllocator, m_MuscleClip, "m_MuscleClip", m_MuscleClipSize,
                                     "m_MuscleClipSize");
    // Emptied first so that an empty list after the transfer means that no bindings were stored,
    // which is the condition for deriving them from the blob below.
    if constexpr (TransferFunction::IsReading())
        m_ClipBindingConstant.genericBindings.clear();
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    // Layouts without bindings get them from the blob; bindings that were
    // stored are never doubled.
    if constexpr (kTypeChecked)
        if (m_ClipBindingConstant.genericBindings.empty())
            AddBindingsFromBlob();
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
    if constexpr (kTypeChecked)
    {
        if (transfer.IsStoredVersionAtMost(5))
        {
            // The preset value 1 makes the clip legacy when the field is absent. For these
            // versions the result replaces the m_Legacy value transferred earlier.
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
    // The curves and events were replaced, so the cached range and the curve hashes no longer
    // match them.
    if constexpr (TransferFunction::IsReading())
        ClearRange();
}
