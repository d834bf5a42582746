// The stored forms of ProceduralMaterial, ProceduralTexture and
// SubstanceArchive read from arbitrary bytes: a read fails cleanly or gives
// objects whose inputs take values by their rules, whose kept pixels are
// read only within their bytes and whose package is checked before use.
#include "Platform/substance/SubstancePackage.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <vector>

namespace
{
void Check(Object& object)
{
    if (ProceduralMaterial* m = dynamic_instanceid_cast<ProceduralMaterial>(&object))
    {
        m->InitializeOutputs();
        m->ResolveAlphaSources();
        SubstanceValue value;
        value.scalar[0] = 1e30f;
        value.scalar[1] = -7.5f;
        value.scalar[2] = 0.25f;
        value.scalar[3] = 3.0f;
        for (SubstanceInput& input : m->GetInputs())
            m->SetInputValue(&input, value);
    }
    else if (ProceduralTexture* t = dynamic_instanceid_cast<ProceduralTexture>(&object))
    {
        t->PostLoadOnLoadingThread();
        const TextureParameters& p = t->GetBakedParameters();
        if (p.width > 0 && p.height > 0 && p.width <= 256 && p.height <= 256)
        {
            std::vector<uint8_t> rgba(size_t(p.width) * size_t(p.height) * 4);
            t->GetPixels32(rgba.data());
        }
        Image small(3, 2, kTexFormatRGBA32);
        t->ExtractImage(&small, 0);
    }
    else if (SubstanceArchive* a = dynamic_instanceid_cast<SubstanceArchive>(&object))
    {
        substance::Package package;
        const std::vector<uint8_t>& bytes = a->GetPackageData()->bytes;
        substance::ReadPackage(bytes.data(), bytes.size(), package);
    }
}

bool IsProceduralClass(ClassID id)
{
    return id == kClassProceduralMaterial || id == kClassProceduralTexture || id == kClassSubstanceArchive;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 16, &IsProceduralClass, &Check);
    return 0;
}
