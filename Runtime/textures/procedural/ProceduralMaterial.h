#pragma once
// A material whose textures are outputs generated from a package's graph
// and the material's input values. The run-time record (ProceduralMaterialData)
// is what the processing system copies; it works on the copies and merges
// them back on the main thread.
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/procedural/SubstanceTypes.h"

class ProceduralTexture;
class SubstanceArchive;

enum : ClassID
{
    kClassSubstanceArchive = 184,
    kClassProceduralMaterial = 185,
    kClassProceduralTexture = 186,
};

class ProceduralMaterial : public Material
{
    VELTO_OBJECT_CLASS(ProceduralMaterial, Material, kClassProceduralMaterial, "ProceduralMaterial", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void InitializeOutputs();
    void ResolveAlphaSources();
    void RequestRegeneration();
    void WakeClone();
    void UpdateAnimation(float time);
    void SetInputByName(const char* name, const SubstanceValue& value);
    void SetInputValue(SubstanceInput* input, const SubstanceValue& value);
    void ReleaseLinkedData();
    SubstanceHandle* GetLinkedHandle() const;
    void MergeComputedState(const ProceduralMaterialData& snapshot);

    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Data.flags; }
    void SetFlags(uint32_t flags) { m_Data.flags = flags; }
    int GetLoadingBehavior() const { return m_Data.loadingBehavior; }
    void SetLoadingBehavior(int mode) { m_Data.loadingBehavior = mode; }
    std::vector<SubstanceInput>& GetInputs() { return m_Data.inputs; }
    SubstanceInput* FindInput(const char* name);
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    void SetPackage(SubstanceArchive* archive);
    InstanceID GetPackageInstanceID() const { return m_SubstancePackage.GetInstanceID(); }
    const EngineString& GetPrototypeName() const { return m_Data.prototypeName; }
    void SetPrototypeName(const EngineString& name) { m_Data.prototypeName = name; }
    void SetHash(const Hash128& hash) { m_Data.hash = hash; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    void SetLastAnimationTime(float t) { m_LastAnimationTime = t; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    // The processing system's load counter when this material was made: the
    // number of the load that read it (0 without the system).
    int32_t GetLoadCounter() const { return m_LoadCounter; }

    friend ProceduralMaterial* CloneProceduralMaterial(ProceduralMaterial& source);

private:
    // The package data of the archive, or none.
    void TakePackageData();
    template <class TransferFunction> void TransferInputs(TransferFunction& transfer);

    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0.0f;
    int32_t m_LoadCounter = 0;
};

ProceduralMaterial* CloneProceduralMaterial(ProceduralMaterial& source);
void ReloadProceduralMaterials(bool unload, bool reload);
