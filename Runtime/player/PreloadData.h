#pragma once
// The asset at local ID 1 of a scene's shared-assets file: the assets to load
// before the scene, and the names of the asset bundles they may come from.
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"

#include <vector>

class PreloadData : public NamedObject
{
    VELTO_OBJECT_CLASS(PreloadData, NamedObject, kClassPreloadData, "PreloadData", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~PreloadData() override;
    bool ShouldSkipReferenceScan() const override { return true; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }

    dynamic_array<PPtr<Object>> m_Assets{kMemDynamicArray};
    std::vector<EngineString> m_Dependencies;
};
