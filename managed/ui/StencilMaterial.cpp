/*
 * Hands out copies of a base material with stencil settings applied, sharing one copy among
 * requests that agree on the base and all six settings. The copies sit in one global list of
 * counted entries: Add finds or makes an entry and raises its count, and Remove lowers it and
 * destroys the copy at zero. Two equal Adds therefore need two Removes. Callers must use the
 * material Add returns, which may be the base itself.
 */
#include "managed/ui/StencilMaterial.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/ui/DestroyRoutines.h"

namespace VeltoEngine::UI
{
namespace
{
// A global, so the collector sees it.
ambrel::List* gEntries = nullptr;

// Reads the list without creating it, so callers go through Entries first.
StencilMaterialEntry* EntryAt(int32_t i)
{
    return static_cast<StencilMaterialEntry*>(ambrel::ListGet(gEntries, i));
}
} // namespace

ambrel::List* StencilMaterialCache::Entries()
{
    if (gEntries == nullptr)
        gEntries = ambrel::NewList(ManagedClassOf<StencilMaterialEntry>());
    return gEntries;
}

// Makes no entry and returns null whatever it is given, so there is nothing to Remove afterwards.
Material* StencilMaterialCache::Add(Material*, int32_t)
{
    return nullptr;
}

Material* StencilMaterialCache::Add(Material* baseMaterial, int32_t stencilId, StencilOp operation,
                                    CompareFunction compare, ColorWriteMask colorMask)
{
    // 255 sets all eight stencil bits, so neither reads nor writes are masked.
    return Add(baseMaterial, stencilId, operation, compare, colorMask, 255, 255);
}

Material* StencilMaterialCache::Add(Material* baseMaterial, int32_t stencilId, StencilOp operation,
                                    CompareFunction compare, ColorWriteMask colorMask, int32_t readMask,
                                    int32_t writeMask)
{
    // With no stencil id and all colour channels written, a copy would not be needed, so the base
    // comes back uncounted. Id 0 with a narrower colour mask still gets a copy. A null or
    // destroyed base is also returned as it came.
    if ((stencilId <= 0 && colorMask == ColorWriteMask::All) || !ambrel::IsAlive(baseMaterial))
        return baseMaterial;
    // Tested before the lookup, so a rejected material leaves no entry. The result is not
    // remembered: the warning is logged again on each call.
    for (const char* property : {kStencilId, kStencilOp, kStencilComp, kReadMask, kWriteMask, kColorMask})
        if (!baseMaterial->HasProperty(ambrel::NewString(property)))
        {
            Debug::LogWarning(ambrel::Concat("Material ", baseMaterial->get_name(),
                                             " cannot be used for stencil masking: its shader has no ", property,
                                             " property."),
                              baseMaterial);
            return baseMaterial;
        }

    ambrel::List* entries = Entries();
    for (int32_t i = 0; i < entries->size; ++i)
    {
        StencilMaterialEntry* e = EntryAt(i);
        if (e->baseMaterial == baseMaterial && e->stencilId == stencilId && e->operation == operation &&
            e->compareFunction == compare && e->readMask == readMask && e->writeMask == writeMask &&
            e->colorMask == colorMask)
        {
            ++e->count;
            return e->customMaterial;
        }
    }

    auto* e = static_cast<StencilMaterialEntry*>(ambrel::NewObject(ManagedClassOf<StencilMaterialEntry>()));
    e->count = 1;
    e->baseMaterial = baseMaterial;
    // The settings go on a copy because the base may be in use elsewhere. The flags keep the copy
    // out of saved scenes and from being unloaded with unused assets, so the cache must destroy it
    // itself.
    e->customMaterial = New<Material, &Material::CtorWithMaterial>(baseMaterial);
    e->customMaterial->set_hideFlags(HideFlags::HideAndDontSave);
    e->stencilId = stencilId;
    e->operation = operation;
    e->compareFunction = compare;
    e->readMask = readMask;
    e->writeMask = writeMask;
    e->colorMask = colorMask;
    // Clipped pixels write no stencil, so clipping matters only where the stencil is written. Keep
    // gives 0 whatever the mask; another operation gives 1 with mask 255 and 0 with mask 0.
    e->useAlphaClip = operation != StencilOp::Keep && writeMask > 0;
    Ref<String> name =
        ambrel::Concat("Stencil Id:", stencilId, ", Op:", int32_t(operation), ", Comp:", int32_t(compare),
                       ", WriteMask:", writeMask, ", ReadMask:", readMask, ", ColorMask:", int32_t(colorMask),
                       ", AlphaClip:", e->useAlphaClip ? "True" : "False", " (", baseMaterial->get_name(), ")");
    Ref<Material> m = e->customMaterial;
    m->set_name(name);
    m->SetInt(ambrel::NewString(kStencilId), stencilId);
    m->SetInt(ambrel::NewString(kStencilOp), int32_t(operation));
    m->SetInt(ambrel::NewString(kStencilComp), int32_t(compare));
    m->SetInt(ambrel::NewString(kReadMask), readMask);
    m->SetInt(ambrel::NewString(kWriteMask), writeMask);
    m->SetInt(ambrel::NewString(kColorMask), int32_t(colorMask));
    m->SetInt(ambrel::NewString(kAlphaClip), e->useAlphaClip ? 1 : 0);
    // Listed last, so a failure while the copy is being set up leaves no half-made entry to be
    // found later.
    ambrel::ListAdd(entries, e);
    return m;
}

// A material without an entry, such as a base that Add returned unchanged, is searched for and
// then ignored, so callers can pass back whatever they got.
void StencilMaterialCache::Remove(Material* customMaterial)
{
    if (!ambrel::IsAlive(customMaterial))
        return;
    ambrel::List* entries = Entries();
    for (int32_t i = 0; i < entries->size; ++i)
    {
        StencilMaterialEntry* e = EntryAt(i);
        if (e->customMaterial != customMaterial)
            continue;
        if (--e->count == 0)
        {
            DestroyRoutines::DestroyImmediateInEditor(e->customMaterial);
            e->baseMaterial = nullptr;
            // Removing shifts the later entries down, which does no harm here because the loop
            // ends at once.
            ambrel::ListRemoveAt(entries, i);
        }
        return;
    }
}

void StencilMaterialCache::ClearAll()
{
    ambrel::List* entries = Entries();
    // Counts are ignored: copies still in use are destroyed too. A later Remove for one of them
    // finds no entry and changes nothing.
    for (int32_t i = 0; i < entries->size; ++i)
    {
        StencilMaterialEntry* e = EntryAt(i);
        DestroyRoutines::DestroyImmediateInEditor(e->customMaterial);
        e->baseMaterial = nullptr;
    }
    ambrel::ListClear(entries);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIStencilMaterial)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using E = StencilMaterialEntry;
    using C = StencilMaterialCache;
    const char* ns = kUINamespace;
    DefineEnum<int32_t>(kUIAssembly, ns, "StencilOp");
    DefineEnum<int32_t>(kUIAssembly, ns, "CompareFunction");
    DefineEnum<int32_t>(kUIAssembly, ns, "ColorWriteMask");
    DefineClass<E>(kUIAssembly, ns, "StencilMaterialEntry")
        .Flags(kTypeSealed)
        .Field("baseMaterial", &E::baseMaterial)
        .Field("customMaterial", &E::customMaterial)
        .Field("count", &E::count)
        .Field("stencilId", &E::stencilId)
        .Field("operation", &E::operation)
        .Field("compareFunction", &E::compareFunction)
        .Field("readMask", &E::readMask)
        .Field("writeMask", &E::writeMask)
        .Field("useAlphaClip", &E::useAlphaClip)
        .Field("colorMask", &E::colorMask);
    DefineClass(kUIAssembly, ns, "StencilMaterialCache", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<static_cast<VeltoEngine::Material* (*)(VeltoEngine::Material*, int32_t)>(&C::Add)>(
            "Add") // obsolete: "Use Material.Add instead."
        .Method<static_cast<VeltoEngine::Material* (*)(VeltoEngine::Material*, int32_t, StencilOp, CompareFunction,
                                                       ColorWriteMask)>(&C::Add)>("Add")
        .Method<static_cast<VeltoEngine::Material* (*)(VeltoEngine::Material*, int32_t, StencilOp, CompareFunction,
                                                       ColorWriteMask, int32_t, int32_t)>(&C::Add)>("Add")
        .Method<&C::Remove>("Remove")
        .Method<&C::ClearAll>("ClearAll");
}
