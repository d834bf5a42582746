#pragma once
// What every transfer kind shares: its flags, user data and memory label, and
// the mapping a writer uses for references.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/serialize/BlockStream.h"
#include "Runtime/objects/serialize/SerializeTraits.h"

#include <cstring>

class TransferBase
{
public:
    TransferBase(TransferFlags flags, MemoryLabel label) : m_Flags(flags), m_UserData(nullptr), m_MemLabel(label) {}
    TransferFlags GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    MemoryLabel GetMemoryLabel() const { return m_MemLabel; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool IsSwapped() const { return (m_Flags & kSwapEndianess) != 0; }

protected:
    TransferFlags m_Flags;
    void* m_UserData;
    MemoryLabel m_MemLabel;
};

// Maps instance IDs to stored references for a file being written.
class WriteIDMapper
{
public:
    virtual ~WriteIDMapper() = default;
    virtual LocalObjectID InstanceIDToLocal(InstanceID id) = 0;
};
