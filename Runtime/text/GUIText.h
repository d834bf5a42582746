#pragma once
// A screen-space text element (class 132): drawn by the camera's GUI layer
// after the scene, placed by its transform's position in viewport units,
// anchored and aligned, optionally snapped to whole pixels. Every draw asks
// the text-mesh cache for the mesh of the current text and settings, so an
// unchanged text is laid out once. Main thread.
#include "Runtime/camera/effects/GUIElements.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "Runtime/objects/PPtr.h"

#include <string>

class Material;
class TextMeshCacheEntry;
namespace TextRenderingPrivate
{
class Font;

class GUIText : public GUIElement
{
    VELTO_OBJECT_CLASS(GUIText, GUIElement, kClassGUIText, "GUIText", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    GUIText(MemoryLabel label, ObjectCreationMode mode);
    ~GUIText() override;

    void Reset() override;
    static void CleanupClass();

    // GUIElement: RenderGUIElement and GetScreenRect.
    void Draw(const Rectf& cameraPixelRect) override;
    Rectf GetScreenRect(const Rectf& cameraPixelRect) override;

    // Both null when the default font (or its material) is missing.
    void GetFontAndMaterial(Font*& font, Material*& material);

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    void SetFont(Font* font);
    void SetMaterial(Material* material);
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = static_cast<int16_t>(anchor); }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = static_cast<int16_t>(alignment); }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    Color32 GetColor() const { return m_Color; }
    void SetColor(Color32 color) { m_Color = color; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool on) { m_PixelCorrect = on; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool on) { m_RichText = on; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    // The entry for the current text and settings, with the anchor offset of
    // its block; null when there is nothing to draw or measure.
    TextMeshCacheEntry* GetTextMesh(Font& font, float& width, float& height, float& ox, float& oy);

    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0.0f, 0.0f);
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    Color32 m_Color = Color32(255, 255, 255, 255);
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 0x800);
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    transfer.Transfer(m_Alignment, "m_Alignment", 0x800);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", 0x200000);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}
} // namespace TextRenderingPrivate

using TextRenderingPrivate::GUIText;

// Adds the GUIText class row (called by the text module's registration).
void RegisterGUIText();
