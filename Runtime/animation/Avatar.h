#pragma once
// Avatar, the asset that describes a character's skeleton for the Animator:
// one AvatarConstant blob with its stored byte size, and a name table that
// maps the blob's name hashes back to text. Animators that use it link into
// its user list and get "OnDidModifyAvatar" when it is loaded again or
// destroyed. Main thread.
#include "Runtime/animation/kinetra/Memory.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/NamedObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kinetra
{
struct AvatarConstant;
}

class Avatar : public NamedObject
{
    VELTO_OBJECT_CLASS(Avatar, NamedObject, kClassAvatar, "Avatar", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    static constexpr uint64_t kBlobBlockSize = 4096;

    Avatar(MemoryLabel label, ObjectCreationMode mode);
    ~Avatar() override;
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    // Rebuilds a human skeleton index array whose length does not match the
    // human skeleton.
    void CheckConsistency() override;

    // Null until loaded.
    kinetra::AvatarConstant* GetAsset() const { return m_Avatar; }
    // A constant with a human whose skeleton has nodes.
    bool IsHuman() const;
    uint32_t GetAssetSize() const { return m_AvatarSize; }
    // Replaces the constant by one allocated from GetAllocator().
    void SetAsset(kinetra::AvatarConstant* constant, uint32_t size);
    kinetra::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    // Hash to text of the names in the blob.
    std::map<uint32_t, EngineString>& GetTOS() { return m_TOS; }
    const std::map<uint32_t, EngineString>& GetTOS() const { return m_TOS; }

    // Animators link themselves when they bind.
    void AddUser(DependentLink& user) { m_Users.AddLink(user); }
    const DependentList& GetUsers() const { return m_Users; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void NotifyUsers();

    kinetra::memory::ChainedAllocator m_Allocator{kBlobBlockSize};
    kinetra::AvatarConstant* m_Avatar = nullptr;
    std::map<uint32_t, EngineString> m_TOS;
    uint32_t m_AvatarSize = 0;
    DependentList m_Users;
};

// The human trait names: 92 muscles (52 body, 20 per hand) and 54 bones (24
// body, 15 per hand), built when the animation module starts.
const std::vector<EngineString>& GetHumanTraitMuscleNames();
const std::vector<EngineString>& GetHumanTraitBoneNames();
void BuildHumanTraitNames();
void ClearHumanTraitNames();
