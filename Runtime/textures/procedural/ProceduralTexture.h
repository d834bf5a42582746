/*
 * Declares the texture along with the two parameter sets it lives by: m_BakedParameters describes
 * the stored pixels, m_UploadedParameters what was last uploaded from real pixels. The size
 * getters answer from the uploaded set, and pixel reads from the baked one. Unloading removes just
 * the GPU texture, which lets UploadToGfxDevice restore it from the baked set.
 */
#pragma once
// One texture output of a procedural material: it shows its baked pixels,
// the output the processing system generated, or a 1 x 1 placeholder.
#include "Runtime/objects/Texture.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"

#include <vector>

// Size and format of one mip chain; a width of 0 means there is none. UploadGeneratedOutput fills
// it by position, so the order of the fields matters.
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 62;
    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

class ProceduralTexture : public Texture
{
    VELTO_OBJECT_CLASS(ProceduralTexture, Texture, kClassProceduralTexture, "ProceduralTexture", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    enum : int32_t
    {
        // Set while m_TexID names a texture that DeleteGPUTexture has to delete.
        kFlagGPUTexture = 2,
        // Set by Create until the owner's slots have been moved from the source texture to this
        // one.
        kFlagRebind = 4,
    };
    // Tells which pixels the GPU texture shows. The output cache compares uploadState with the
    // plain numbers 3 and 4, so these values cannot be renumbered here alone.
    enum : int32_t
    {
        kUploadNothing = 0,
        kUploadPlaceholder = 1,
        kUploadBaked = 3,
        kUploadGenerated = 4,
    };

    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    static ProceduralTexture* Create(ProceduralTexture& source, ProceduralMaterial& material);

    void SetDescription(const SubstanceOutputDescriptor& description);
    const SubstanceOutputDescriptor& GetDescription() const { return m_Description; }
    SubstanceOutputDescriptor& GetDescription() { return m_Description; }
    void SetOwner(ProceduralMaterial* material);
    ProceduralMaterial* GetOwner() const;
    void UploadGeneratedOutput(SubstanceTextureResult& result);
    void UploadBakedData();
    void UploadPlaceholder();
    void DeleteGPUTexture();
    // Makes HoldsPixels false. As no result has a width of 0, the next generated output is also
    // sure to recreate its texture.
    void ResetUploadedParameters() { m_UploadedParameters = TextureParameters(); }
    bool GetPixels32(uint8_t* rgba) const;
    // Baked or generated pixels on the GPU (the placeholder does not count).
    bool HoldsPixels() const { return m_UploadedParameters.width != 0; }

    int GetDimension() const override { return 2; }
    // Stays 0 while only the placeholder has ever been uploaded.
    int GetDataWidth() const override { return m_UploadedParameters.width; }
    int GetDataHeight() const override { return m_UploadedParameters.height; }
    int CountMipmaps() const override { return m_UploadedParameters.mipLevels; }
    bool HasMipMap() const override { return m_UploadedParameters.mipLevels != 1; }
    bool ExtractImage(ImageReference* image, int imageIndex) const override;
    void UnloadFromGfxDevice() override { DeleteGPUTexture(); }
    void ForceUnloadFromGfxDevice() override { DeleteGPUTexture(); }
    void UploadToGfxDevice() override;
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    bool ShouldSkipReferenceScan() const override { return false; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    const TextureParameters& GetUploadedParameters() const { return m_UploadedParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
    // Only stores the pixels; nothing reaches the GPU until UploadBakedData or PostLoad runs.
    void SetBakedData(std::vector<uint8_t> data, const TextureParameters& parameters)
    {
        m_BakedData = std::move(data);
        m_BakedParameters = parameters;
    }
    void SetMaterial(ProceduralMaterial* material) { m_SubstanceMaterial = PPtr<ProceduralMaterial>(material); }
    TextureID GetSourceTextureID() const { return m_SourceTextureID; }

private:
    // The stored link to the material. GetOwner does not use it; it goes by m_Owner, which
    // Transfer leaves out.
    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    InstanceID m_Owner = 0;
    TextureParameters m_UploadedParameters;
    // Empty after a baked upload, so empty bytes beside a nonzero baked width are normal.
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    // Texture ID of the source given to Create, compared with the owner's slots during the rebind.
    TextureID m_SourceTextureID;
    SubstanceOutputDescriptor m_Description;
};
