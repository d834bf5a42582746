#pragma once
// The GI debug overlay: after a camera rendered, the debug texture of the
// selected renderer's GI system in the screen's corner, the renderer's
// realtime lightmap UVs as a wireframe over it and its bounds as a wire box.
// Created with nothing selected, so it draws nothing until its state is set.
// Main thread (camera rendering).
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "core/utility/Hash128.h"
#include "Runtime/objects/ObjectDefines.h"

class Material;
class MeshRenderer;
class Texture;
class Texture2D;
namespace Prismel
{
class Pass;
}

// Where the overlay goes on a screen of that size: the texture rectangle and
// the one-texel border around it, in viewport pixels from the top left.
struct GIDebugOverlayRects
{
    RectInt texture;
    RectInt border;
};
GIDebugOverlayRects ComputeGIDebugOverlayRects(int textureWidth, int textureHeight, int screenWidth,
                                               int screenHeight, float scale);

class GIDebugVisualization
{
public:
    static bool Exists();
    static GIDebugVisualization& Get();
    static void Create();
    static void Destroy();

    // After a camera rendered, on a screen of that size.
    void DrawForCamera(int screenWidth, int screenHeight);
    // Moves the selection through the GI renderers of the scene mapping.
    void SelectNext(int step);
    void RefreshTexture();

    InstanceID m_SelectedObject = 0;
    int32_t m_TextureType = 3;
    Hash128 m_SystemHash;
    Hash128 m_TextureVersion;
    Texture2D* m_Texture = nullptr;
    int32_t m_FilterMode = 0;
    bool m_CyclingEnabled = false;
    bool m_CyclingPaused = false;
    int32_t m_CurrentIndex = 0;
    float m_CycleInterval = 2.0f;
    double m_NextSwitchTime = 0.0;
};
