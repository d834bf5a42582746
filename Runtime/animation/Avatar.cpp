/*
 * Loads, stores and releases an avatar's constant and its hash-to-text table, and messages its
 * users around those changes. The constant lives in blocks of the object's own allocator, so
 * m_Avatar is nulled before each Reset here. On a load, Transfer replaces the data and PostLoad
 * then notifies the users. The human trait names at the end are independent of any avatar: two
 * module-wide lists that stay empty until they are built.
 */
#include "Runtime/animation/Avatar.h"

#include "Runtime/animation/StoredNamePair.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/HumanNames.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <string>

namespace
{
std::vector<EngineString>* gMuscleNames = nullptr;
std::vector<EngineString>* gBoneNames = nullptr;
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Avatar)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Avatar)

Avatar::Avatar(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}

Avatar::~Avatar()
{
    m_Users.Clear();
    m_Avatar = nullptr;
    m_Allocator.Reset();
}

void Avatar::NotifyUsers()
{
    MessageData data;
    m_Users.SendMessage(kOnDidModifyAvatar, data);
}

void Avatar::OnBeforeDestroy()
{
    // Goes out before the base teardown and while m_Avatar is still set; the destructor itself
    // sends no message.
    NotifyUsers();
    NamedObject::OnBeforeDestroy();
}

void Avatar::PostLoad(int mode)
{
    NamedObject::PostLoad(mode);
    NotifyUsers();
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && kinetra::IsHumanoid(*m_Avatar);
}

void Avatar::SetAsset(kinetra::AvatarConstant* constant, uint32_t size)
{
    // Only the pointer and size change: the old constant's blocks stay in m_Allocator until its
    // next Reset, and users get no message.
    m_Avatar = constant;
    m_AvatarSize = constant ? size : 0;
}

void Avatar::CheckConsistency()
{
    if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull())
        return;
    const kinetra::Skeleton* humanSkeleton = m_Avatar->m_Human->m_Skeleton.Get();
    const uint32_t n = humanSkeleton != nullptr ? humanSkeleton->m_Count : 0;
    if (n == 0 || m_Avatar->m_HumanSkeletonIndexCount == n)
        return;
    // Taken from the avatar's allocator, so the array lives as long as the constant that points to
    // it. If this fails, the old array and count stay as they were.
    int32_t* index = static_cast<int32_t*>(m_Allocator.Allocate(uint64_t(n) * sizeof(int32_t), alignof(int32_t)));
    if (index == nullptr)
        return;
    for (uint32_t i = 0; i < n; ++i)
        index[i] = 0;
    // Without an avatar skeleton there is nothing to map onto, so each human node gets -1.
    if (const kinetra::Skeleton* avatarSkeleton = m_Avatar->m_AvatarSkeleton.Get())
        kinetra::SkeletonBuildIndexArray(index, *humanSkeleton, *avatarSkeleton);
    else
        for (uint32_t i = 0; i < n; ++i)
            index[i] = -1;
    m_Avatar->m_HumanSkeletonIndexArray.Set(index);
    m_Avatar->m_HumanSkeletonIndexCount = n;
}

template <class TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // A read makes a new constant: the previous one's blocks go back
        // first, so loading an avatar again does not grow its memory. Users
        // rebind on the "OnDidModifyAvatar" of the load that follows.
        m_Avatar = nullptr;
        m_Allocator.Reset();
    }
    kinetra::blob::TransferOwnedBlob(transfer, m_Allocator, m_Avatar, "m_Avatar", m_AvatarSize, "m_AvatarSize");

    serialize_detail::StoredMap<StoredNamePair> names;
    // The list is a go-between for both directions: filled from m_TOS for a write, left empty here
    // for a read.
    if constexpr (!TransferFunction::IsReading())
        for (const auto& [hash, text] : m_TOS)
            names.push_back(StoredNamePair{hash, std::string(text.c_str(), text.size())});
    transfer.Transfer(names, "m_TOS");
    if constexpr (TransferFunction::IsReading())
    {
        // emplace does not overwrite, so without this an entry of the previous load would win over
        // the new text.
        m_TOS.clear();
        // A key stored twice keeps its first text.
        for (const StoredNamePair& e : names)
            m_TOS.emplace(e.first, EngineString(e.second.c_str(), e.second.size()));
    }
}

void BuildHumanTraitNames()
{
    using namespace kinetra::human;
    // Frees lists of an earlier build, so references the getters returned for them dangle after
    // this call.
    ClearHumanTraitNames();
    gMuscleNames = new std::vector<EngineString>();
    gBoneNames = new std::vector<EngineString>();
    for (int32_t m = 0; m < kMuscleCount; ++m)
        gMuscleNames->emplace_back(MuscleName(m));
    // Hand entries follow the body, left before right: with 52 body and 20 hand muscles, left is
    // 52 to 71 and right 72 to 91. The quotient of k picks the finger, the remainder the muscle
    // within it.
    for (const char* side : {"Left ", "Right "})
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
            gMuscleNames->emplace_back(EngineString(side) + FingerName(k / kFingerMuscleCount) + " " +
                                       FingerMuscleName(k % kFingerMuscleCount));
    for (int32_t b = 0; b < kBoneCount; ++b)
        gBoneNames->emplace_back(HumanBoneName(b));
    for (const char* side : {"Left ", "Right "})
        for (int32_t k = 0; k < kHandBoneCount; ++k)
            gBoneNames->emplace_back(EngineString(side) + FingerName(k / kPhalanxCount) + " " +
                                     PhalanxName(k % kPhalanxCount));
}

void ClearHumanTraitNames()
{
    delete gMuscleNames;
    delete gBoneNames;
    // Nulling lets the getters fall back to their empty list and makes a repeated call harmless.
    gMuscleNames = nullptr;
    gBoneNames = nullptr;
}

const std::vector<EngineString>& GetHumanTraitMuscleNames()
{
    static const std::vector<EngineString> kNone;
    return gMuscleNames ? *gMuscleNames : kNone;
}

const std::vector<EngineString>& GetHumanTraitBoneNames()
{
    static const std::vector<EngineString> kNone;
    return gBoneNames ? *gBoneNames : kNone;
}
