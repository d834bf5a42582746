#pragma once
// The controller assets an Animator plays. RuntimeAnimatorController is the
// face the animator and the controller playable query; AnimatorController,
// its one concrete kind, holds a compiled layered state machine (the
// Kinetra controller blob), the clips its states play, names for the blob's
// hashes and the behaviours of its states. It links itself to the users
// node of each clip it plays and passes a clip's change or death on to its
// own users as "OnDidModifyAnimatorController". Main thread, except reading
// (which may run on the loading thread and touches only this object).
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/animation/kinetra/BlendTree.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/StateMachineMessages.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"

namespace kinetra
{
struct ControllerConstant;
struct StateMachineClipOverrides;
}
class AnimationClip;
struct AnimationSetBindings;

// What a controller's clips give the playables: per entry of the clip list
// its constant and instance ID (what blend-tree leaves index), and per
// parameter of the controller whether some clip animates it (a curve drives
// it: 1, else -1).
struct ControllerClipBindings
{
    kinetra::StateMachineClip* m_Clips = nullptr;
    uint32_t m_ClipCount = 0;
    int32_t* m_ParameterBindings = nullptr;
    uint32_t m_ParameterCount = 0;

    kinetra::StateMachineClipTable GetClipTable() const { return {m_Clips, m_ClipCount}; }
};

// Built in the allocator: entries for clips that do not resolve (or have no
// blob) hold no constant.
ControllerClipBindings* CreateClipBindings(const kinetra::ControllerConstant& constant,
                                           const dynamic_array<PPtr<AnimationClip>>& clips,
                                           kinetra::memory::Allocator& allocator);

class RuntimeAnimatorController : public NamedObject
{
    VELTO_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, kClassRuntimeAnimatorController,
                       "RuntimeAnimatorController", true)
public:
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;
    void OnBeforeDestroy() override;
    void CheckConsistency() override {}

    virtual kinetra::ControllerConstant* GetControllerConstant() const = 0;
    virtual const ControllerClipBindings* GetClipBindings() const = 0;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const = 0;
    virtual std::string LookupNameByHash(uint32_t hash) const = 0;
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const = 0;
    virtual const kinetra::StateMachineBehaviourVectorDescription& GetStateMachineBehaviourDescription() const = 0;
    // Clip replacements of an override controller; none here.
    virtual const kinetra::StateMachineClipOverrides* GetAuxiliaryBindingTable() const { return nullptr; }
    // Links the clip-dependency node to the users node of every clip that
    // resolves (in list order).
    virtual void RebuildClipDependencies();
    virtual dynamic_array<PPtr<AnimationClip>> CopyAnimationClips() const = 0;

    // An animator (or a controller playable on its behalf) links its node
    // here; the link goes when either side goes.
    void AddUser(DependentLink& user) { m_Users.AddLink(user); }
    void AddUser(DependentList& users) { m_Users.AddMutual(users); }
    const DependentList& GetUsers() const { return m_Users; }
    const DependentList& GetClipDependencies() const { return m_ClipDependencies; }

    // "OnDidModifyAnimatorController" to every user; the binding set is
    // dropped after they let go of it and made again when next asked for.
    void NotifyUsers();

    // The binding set of the controller's clips, layers and parameters,
    // shared by the animators that play it (kept here, not theirs); made on
    // first use, null without a controller constant. Main thread.
    AnimationSetBindings* GetAnimationSetBindings();

protected:
    // The animators sharing the set hear that it goes before it is freed.
    void FreeAnimationSetBindings();

    DependentList m_Users;
    DependentList m_ClipDependencies;

private:
    kinetra::memory::KinetraAllocator m_SetAllocator{kMemAnimation};
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
};

class AnimatorController : public RuntimeAnimatorController
{
    VELTO_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, kClassAnimatorController, "AnimatorController",
                       false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    static constexpr int kVersion = 5;
    static constexpr uint64_t kBlobBlockSize = 4096;

    AnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;
    static void InitializeClass();
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;

    kinetra::ControllerConstant* GetControllerConstant() const override { return m_Controller; }
    const ControllerClipBindings* GetClipBindings() const override { return m_ClipBindings; }
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override { return m_AnimationClips; }
    std::string LookupNameByHash(uint32_t hash) const override;
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override
    {
        return m_StateMachineBehaviours;
    }
    const kinetra::StateMachineBehaviourVectorDescription& GetStateMachineBehaviourDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    dynamic_array<PPtr<AnimationClip>> CopyAnimationClips() const override;

    // Authoring (the data builder): the blob must come from GetBlobAllocator();
    // size is its byte size. Clears the binding set, so that the next
    // PostLoad builds it for the new blob.
    void SetControllerConstant(kinetra::ControllerConstant* constant, uint32_t size);
    kinetra::memory::ChainedAllocator& GetBlobAllocator() { return m_Allocator; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    dynamic_array<PPtr<AnimationClip>>& GetAnimationClipsForEdit() { return m_AnimationClips; }
    std::map<uint32_t, std::string>& GetTOS() { return m_TOS; }
    dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehavioursForEdit() { return m_StateMachineBehaviours; }
    kinetra::StateMachineBehaviourVectorDescription& GetStateMachineBehaviourDescriptionForEdit()
    {
        return m_StateMachineBehaviourVectorDescription;
    }

    // Frees the blob, the binding set, the names, the clips and behaviours.
    void ClearData();

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    // Ranges whose indices leave the index list, or indices that leave the
    // behaviour list, would let a state's message reach outside them: such a
    // description is dropped whole (nothing of it can be trusted).
    void ValidateBehaviourDescription();

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips;
    kinetra::memory::ChainedAllocator m_Allocator{kBlobBlockSize};
    kinetra::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    ControllerClipBindings* m_ClipBindings = nullptr;
    std::map<uint32_t, std::string> m_TOS;
    kinetra::StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours;
};
