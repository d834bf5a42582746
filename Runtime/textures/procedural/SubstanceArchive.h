#pragma once
// A package asset: the bytes of a procedural-texture package ("m_PackageData")
// and the shared package data that materials of it hold.
#include "Runtime/objects/NamedObject.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"

class SubstanceArchive : public NamedObject
{
    VELTO_OBJECT_CLASS(SubstanceArchive, NamedObject, kClassSubstanceArchive, "SubstanceArchive", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void SetPackageBytes(std::vector<uint8_t> bytes);
    // The shared record, made from the bytes at the first request.
    SubstancePackageData* GetPackageData();

private:
    std::vector<uint8_t> m_PackageData;
    SubstanceRef<SubstancePackageData> m_Shared;
};
