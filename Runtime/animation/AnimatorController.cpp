/*
 * Loads, stores and serves a compiled state machine controller and tells its users when something
 * it is made of changes. Reading fills the blob, names, clips and behaviour lists; PostLoad then
 * links the clips and builds a table of clip constants and curve-driven parameters. The blob and
 * that table live in one allocator, so they are replaced together, while the shared binding set
 * has its own allocator and is made on first request. Code that replaces the blob must free the
 * binding set first and null the clip table, or PostLoad will skip the rebuild.
 */
#include "Runtime/animation/AnimatorController.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/StoredNamePair.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <new>

namespace
{
// The stored form of the behaviour ranges.
struct StoredStateKey
{
    // A reference, not a copy: a read writes straight into the pair that StoredRange owns, and the
    // wrapper can be a short-lived local.
    kinetra::StateKey& key;
    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(key.m_StateID, "m_StateID");
        transfer.Transfer(key.m_LayerIndex, "m_LayerIndex");
    }
};

struct StoredStateRange
{
    kinetra::StateRange& range;
    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(range.m_StartIndex, "m_StartIndex");
        transfer.Transfer(range.m_Count, "m_Count");
    }
};

// Owns its value, unlike the reference wrappers around it, because a read has to create elements
// before it can fill them.
struct StoredRange
{
    // What resizing adds: no state, no layer, no behaviours.
    kinetra::StateMachineBehaviourRange value{{0, -1}, {0, 0}};
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        StoredStateKey key{value.first};
        StoredStateRange range{value.second};
        transfer.Transfer(key, "first");
        transfer.Transfer(range, "second");
    }
};

struct StoredDescription
{
    kinetra::StateMachineBehaviourVectorDescription& description;
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Filled from the description when writing and left empty when reading, so one Transfer
        // body serves both directions.
        serialize_detail::StoredMap<StoredRange> ranges;
        if constexpr (!TransferFunction::IsReading())
            for (const kinetra::StateMachineBehaviourRange& r : description.m_StateMachineBehaviourRanges)
                ranges.push_back(StoredRange{r});
        // The ranges are replaced only if the call reports success; otherwise those already held
        // stay.
        if (transfer.Transfer(ranges, "m_StateMachineBehaviourRanges") && TransferFunction::IsReading())
        {
            // Kept in stored order: the data carries the sorted order.
            description.m_StateMachineBehaviourRanges.clear();
            description.m_StateMachineBehaviourRanges.reserve(ranges.size());
            for (const StoredRange& r : ranges)
                description.m_StateMachineBehaviourRanges.push_back(r.value);
        }
        transfer.Transfer(description.m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }
};

// The cast relies on InitializeClass, which registers this handler for the AnimatorController
// class ID.
void PassOnClipChange(Object* receiver, int, MessageData*)
{
    static_cast<RuntimeAnimatorController*>(receiver)->NotifyUsers();
}
} // namespace

// Works in two passes: one entry per clip, then one flag per parameter, which needs the entries of
// the first pass. Entry positions equal clip list positions, because blend trees refer to clips by
// index: with clips {A, unresolved, B}, A sits at 0, B at 2 and entry 1 keeps its defaults. The
// memory belongs to the allocator passed in, and nothing is freed here.
ControllerClipBindings* CreateClipBindings(const kinetra::ControllerConstant& constant,
                                           const dynamic_array<PPtr<AnimationClip>>& clips,
                                           kinetra::memory::Allocator& allocator)
{
    ControllerClipBindings* bindings = kinetra::memory::New<ControllerClipBindings>(allocator, 8);
    if (bindings == nullptr)
        return nullptr;
    bindings->m_ClipCount = uint32_t(clips.size());
    if (!clips.empty())
    {
        void* p = allocator.Allocate(sizeof(kinetra::StateMachineClip) * clips.size(), 8);
        bindings->m_Clips = static_cast<kinetra::StateMachineClip*>(p);
        for (size_t i = 0; i < clips.size(); ++i)
        {
            // Allocate returns raw memory, so each entry is constructed in place before use; the
            // unresolved ones then hold valid defaults.
            kinetra::StateMachineClip& entry = *new (&bindings->m_Clips[i]) kinetra::StateMachineClip();
            AnimationClip* clip = clips[i];
            if (clip == nullptr)
                continue;
            entry.m_Constant = clip->GetRuntimeAsset();
            entry.m_InstanceID = clip->GetInstanceID();
        }
    }
    // A controller without a value array counts as having no parameters, and m_ParameterBindings
    // stays null.
    const kinetra::ValueArrayConstant* parameters = constant.m_Values.Get();
    bindings->m_ParameterCount = parameters ? parameters->m_Count : 0;
    if (bindings->m_ParameterCount != 0)
    {
        void* p = allocator.Allocate(sizeof(int32_t) * bindings->m_ParameterCount, 4);
        bindings->m_ParameterBindings = static_cast<int32_t*>(p);
        for (uint32_t k = 0; k < bindings->m_ParameterCount; ++k)
        {
            // A clip curve whose value is named like the parameter drives it.
            const uint32_t id = parameters->m_ValueArray[k].m_ID;
            int32_t bound = -1;
            // The search ends at the first clip with a match, since one is enough. For a parameter
            // with ID 7 and clips binding {3, 5} and {7, 9}, the first clip leaves bound at -1,
            // the second sets it to 1 and a third is not looked at.
            for (uint32_t c = 0; c < bindings->m_ClipCount && bound < 0; ++c)
            {
                // Each step down to the clip's value array can be null; such a clip has no match.
                const kinetra::ClipMuscleConstant* muscle = bindings->m_Clips[c].m_Constant;
                const kinetra::Clip* clip = muscle ? muscle->m_Clip.Get() : nullptr;
                const kinetra::ValueArrayConstant* binding = clip ? clip->m_Binding.Get() : nullptr;
                for (uint32_t v = 0; binding && v < binding->m_Count; ++v)
                    if (binding->m_ValueArray[v].m_ID == id)
                    {
                        bound = 1;
                        break;
                    }
            }
            bindings->m_ParameterBindings[k] = bound;
        }
    }
    return bindings;
}

// ---- RuntimeAnimatorController -----------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(RuntimeAnimatorController)

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this), m_ClipDependencies(this)
{
}

// The lists unlink both sides when they go, so a controller destroyed
// without OnBeforeDestroy leaves no link behind in its clips or users.
RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // Users are not told here; this frees a set still held when the object goes without
    // OnBeforeDestroy.
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_SetAllocator);
}

// The message needs the user links, so it goes out before the lists are cleared.
void RuntimeAnimatorController::OnBeforeDestroy()
{
    NotifyUsers();
    m_Users.Clear();
    m_ClipDependencies.Clear();
    NamedObject::OnBeforeDestroy();
}

void RuntimeAnimatorController::NotifyUsers()
{
    // Users that bind again while hearing it get a set of the new state.
    AnimationSetBindings* old = m_AnimationSetBindings;
    // Cleared before the message goes out: a user that asks for the set from its handler would
    // otherwise be given the one freed at the end of this method.
    m_AnimationSetBindings = nullptr;
    MessageData data;
    m_Users.SendMessage(kOnDidModifyAnimatorController, data);
    DestroyAnimationSetBindings(old, m_SetAllocator);
}

// Gives null while there is neither a set nor a constant. The pointer holds until the next
// NotifyUsers, so users must drop it when they hear the message.
AnimationSetBindings* RuntimeAnimatorController::GetAnimationSetBindings()
{
    const kinetra::ControllerConstant* constant = GetControllerConstant();
    if (m_AnimationSetBindings == nullptr && constant != nullptr)
    {
        // begin and end come from separate calls, which works because the getter returns a
        // reference to one array.
        std::vector<PPtr<AnimationClip>> clips(GetAnimationClips().begin(), GetAnimationClips().end());
        m_AnimationSetBindings = CreateControllerAnimationSetBindings(constant, clips, m_SetAllocator);
    }
    return m_AnimationSetBindings;
}

// Without a set there is nothing to let go of and no message is sent; a caller that needs users
// told in either case has to call NotifyUsers itself.
void RuntimeAnimatorController::FreeAnimationSetBindings()
{
    if (m_AnimationSetBindings != nullptr)
        NotifyUsers();
}

void RuntimeAnimatorController::RebuildClipDependencies()
{
    const dynamic_array<PPtr<AnimationClip>> clips = CopyAnimationClips();
    // Old links go first, so a second call does not add to them and clips taken off the list stop
    // reporting here.
    m_ClipDependencies.Clear();
    m_ClipDependencies.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference)
            clip->AddUser(m_ClipDependencies);
}

// ---- AnimatorController ------------------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(AnimatorController)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AnimatorController)

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_AnimationClips(kMemDynamicArray), m_StateMachineBehaviours(kMemDynamicArray)
{
}

AnimatorController::~AnimatorController() = default;

void AnimatorController::InitializeClass()
{
    // Change and deletion share one handler, so users get the same message for both and must look
    // at the controller to learn what is left.
    RegisterMessageHandler(kClassAnimatorController, kOnDidModifyMotion, &PassOnClipChange, kMessageParamNone);
    RegisterMessageHandler(kClassAnimatorController, kOnDidDeleteMotion, &PassOnClipChange, kMessageParamNone);
}

// Order matters: the binding set was made from the constant, so it is freed while the blob still
// exists, and the pointers into m_Allocator are nulled before Reset takes their memory away.
void AnimatorController::ClearData()
{
    FreeAnimationSetBindings();
    m_ClipBindings = nullptr;
    m_Controller = nullptr;
    m_ControllerSize = 0;
    m_TOS.clear();
    m_Allocator.Reset();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear();
}

void AnimatorController::OnBeforeDestroy()
{
    // Users are told after the data is gone: what they ask now is empty.
    ClearData();
    RuntimeAnimatorController::OnBeforeDestroy();
}

// Builds the clip table once per blob. A non-null m_ClipBindings means it was done already; a
// read, ClearData and SetControllerConstant each null it to ask for a new one. Clips are resolved
// here and not in Transfer, which may run on the loading thread.
void AnimatorController::PostLoad(int mode)
{
    RuntimeAnimatorController::PostLoad(mode);
    if (m_ClipBindings != nullptr || m_Controller == nullptr)
        return;
    RebuildClipDependencies();
    // Taken from the blob's allocator, so one Reset frees both.
    m_ClipBindings = CreateClipBindings(*m_Controller, GetAnimationClips(), m_Allocator);
}

std::string AnimatorController::LookupNameByHash(uint32_t hash) const
{
    const auto found = m_TOS.find(hash);
    return found != m_TOS.end() ? found->second : std::string();
}

dynamic_array<PPtr<AnimationClip>> AnimatorController::CopyAnimationClips() const
{
    dynamic_array<PPtr<AnimationClip>> copy(m_AnimationClips.get_memory_label());
    copy.assign(m_AnimationClips.begin(), m_AnimationClips.end());
    return copy;
}

// The previous blob is not freed: its memory stays in m_Allocator until ClearData or a read resets
// it.
void AnimatorController::SetControllerConstant(kinetra::ControllerConstant* constant, uint32_t size)
{
    FreeAnimationSetBindings();
    m_Controller = constant;
    m_ControllerSize = constant ? size : 0;
    m_ClipBindings = nullptr;
}

// A range covers m_Count entries of the index list from m_StartIndex. With 4 indices, start 2 and
// count 2 gives 4 and passes, while count 3 gives 5 and fails. An empty range at 0 passes even
// with an empty list.
void AnimatorController::ValidateBehaviourDescription()
{
    kinetra::StateMachineBehaviourVectorDescription& d = m_StateMachineBehaviourVectorDescription;
    bool sound = true;
    for (uint32_t index : d.m_StateMachineBehaviourIndices)
        sound = sound && index < m_StateMachineBehaviours.size();
    // The sum is made in 64 bits: a start of 4294967295 and a count of 1 would wrap to 0 in 32
    // bits and pass.
    for (const kinetra::StateMachineBehaviourRange& r : d.m_StateMachineBehaviourRanges)
        sound = sound && uint64_t(r.second.m_StartIndex) + r.second.m_Count <= d.m_StateMachineBehaviourIndices.size();
    if (!sound)
    {
        d.m_StateMachineBehaviourRanges.clear();
        d.m_StateMachineBehaviourIndices.clear();
    }
}

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kVersion);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // A read brings a new blob: the old one and the binding set made
        // from it go first, so reading again does not grow the memory.
        FreeAnimationSetBindings();
        m_ClipBindings = nullptr;
        m_Controller = nullptr;
        m_Allocator.Reset();
    }
    kinetra::TransferControllerBlob(transfer, m_Allocator, m_Controller, m_ControllerSize);

    serialize_detail::StoredMap<StoredNamePair> names;
    if constexpr (!TransferFunction::IsReading())
        for (const auto& entry : m_TOS)
            names.push_back(StoredNamePair{entry.first, entry.second});
    // Cleared whether or not the field arrives, because the old names belong to the old blob's
    // hashes.
    if constexpr (TransferFunction::IsReading())
        m_TOS.clear();
    if (transfer.Transfer(names, "m_TOS") && TransferFunction::IsReading())
        for (StoredNamePair& entry : names)
            m_TOS.emplace(entry.first, std::move(entry.second)); // a repeated key keeps its first name

    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    StoredDescription description{m_StateMachineBehaviourVectorDescription};
    transfer.Transfer(description, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Align();
    // Runs last because it compares the index list with m_StateMachineBehaviours, and both must
    // hold the new data by then.
    if constexpr (TransferFunction::IsReading())
        ValidateBehaviourDescription();
}
