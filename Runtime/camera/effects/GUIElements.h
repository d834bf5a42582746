#pragma once
// The legacy screen-space GUI: flat elements placed in viewport coordinates
// over a camera's image. Every running element is listed in one registry; a
// GUILayer on a camera draws them after the camera's image and answers which
// element lies under a screen point. Also the immediate textured quad the
// immediate-mode GUI draws its boxes with. Main thread.
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/Texture.h"

#include <cstdint>
#include <set>
#include <vector>

class Material;
class ShaderPropertySheet;

// Abstract base of the drawn elements (class 133).
class GUIElement : public Behaviour
{
    VELTO_OBJECT_CLASS(GUIElement, Behaviour, kClassGUIElement, "GUIElement", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~GUIElement() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    virtual void Draw(const Rectf& cameraPixelRect) = 0;
    // Relative to the camera's viewport origin.
    virtual Rectf GetScreenRect(const Rectf& cameraPixelRect) = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// The running elements by instance ID; starts and stops wait in the pending
// list until the next GUILayer render.
class GUIElementRegistry
{
public:
    void QueueChange(bool add, InstanceID element) { m_PendingChanges.push_back(Change{add, element}); }
    void ApplyPendingChanges();
    const std::set<InstanceID>& GetElements() const { return m_Elements; }
    size_t GetPendingCount() const { return m_PendingChanges.size(); }

private:
    struct Change
    {
        bool add;
        InstanceID element;
    };
    std::set<InstanceID> m_Elements;
    std::vector<Change> m_PendingChanges;
};
GUIElementRegistry& GetGUIElementRegistry();

// Draws the registered elements through its camera (class 92).
class GUILayer : public Behaviour
{
    VELTO_OBJECT_CLASS(GUILayer, Behaviour, kClassGUILayer, "GUILayer", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~GUILayer() override;
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}

    void Render();
    // The element under a screen point, or null.
    GUIElement* HitTest(const Vector3f& screenPosition);

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// A textured nine-slice quad (class 131).
class GUITexture : public GUIElement
{
    VELTO_OBJECT_CLASS(GUITexture, GUIElement, kClassGUITexture, "GUITexture", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode);
    ~GUITexture() override;

    void Reset() override;
    void PostLoad(int mode) override;
    static void CleanupClass();

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }

    void Draw(const Rectf& cameraPixelRect) override;
    Rectf GetScreenRect(const Rectf& cameraPixelRect) override;
    // The "_MainTex" scale of the sheet (padding to a power of two).
    void GetTextureScale(float& x, float& y) const;
    void UpdatePropertySheet();

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    int32_t m_LeftBorder = 0, m_RightBorder = 0, m_TopBorder = 0, m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBA m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf(0, 0, 0, 0);
    ShaderPropertySheet* m_PropertySheet = nullptr;
    int32_t m_CachedTextureWidth = 0;
    int32_t m_CachedTextureHeight = 0;
    int32_t m_CachedMipShift = 0;
    float m_Scale[2] = {1.0f, 1.0f};
};

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

// The scale of a texture padded to a power of two by the device, with the
// given mip shift; (1, 1) when it is not padded.
void GetGUITextureScale(const Texture& texture, int mipShift, float& x, float& y);

// Immediate textured quad in GUI space (y grows downwards); borders are kept
// unscaled. The material defaults to the GUI texture material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top,
                    int bottom, Color32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, Color32 color, Material* material = nullptr);
