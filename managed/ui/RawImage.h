#pragma once
// RawImage: a graphic that shows any texture, or a rectangle of it in
// normalized texture coordinates, stretched over its rect as one quad. Game
// code sets its texture at run time (downloaded or generated pictures).
#include "managed/ui/MaskAwareGraphic.h"

namespace VeltoEngine::UI
{
struct RawImage : MaskAwareGraphic
{
    // Serialized.
    Ref<Texture> m_SourceTexture;
    Rect m_SourceRect;

    void Ctor();
    Texture* get_texture() { return m_SourceTexture; }
    void set_texture(Texture* value);
    Rect get_sourceRect() { return m_SourceRect; }
    void set_sourceRect(Rect value);

    // The own texture, else the material's main texture, else white.
    Texture* get_mainTexture();
    // The texture's size times the source rectangle's, rounded half to even;
    // the anchors collapse onto anchor min.
    void FitToContent();
    void OnPopulateMesh(VertexHelper* vh);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::RawImage, "VeltoEngine.UI", "RawImage")
