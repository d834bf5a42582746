/*
 * Turns the stored package bytes into one shared record on first request, and drops that record
 * whenever the bytes change.
 */
#include "Runtime/textures/procedural/SubstanceArchive.h"

#include "Runtime/objects/serialize/Transfer.h"

VELTO_IMPLEMENT_OBJECT_CLASS(SubstanceArchive)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(SubstanceArchive)

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

SubstanceArchive::~SubstanceArchive() {}

void SubstanceArchive::SetPackageBytes(std::vector<uint8_t> bytes)
{
    m_PackageData = std::move(bytes);
    // The next GetPackageData call then builds a record from the new bytes.
    m_Shared.Reset();
}

SubstancePackageData* SubstanceArchive::GetPackageData()
{
    if (!m_Shared)
    {
        SubstancePackageData* data = new SubstancePackageData();
        // A copy, because m_PackageData must stay for Transfer to write.
        data->bytes = m_PackageData;
        m_Shared = SubstanceRef<SubstancePackageData>(data);
    }
    return m_Shared.Get();
}

template <class TransferFunction> void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
    if (transfer.IsReading())
        m_Shared.Reset();
}
