#pragma once
// Light halos: lights register a record and keep it up to date; the manager
// draws every halo a camera sees in one dynamic strip of camera-facing
// discs that fade out as the camera comes close. The camera draws it with
// the transparent queue (3000). Main thread.
#include "core/math/Color.h"
#include "core/math/Vector3.h"

#include <cstdint>
#include <vector>

class Camera;
struct ShaderPassContext;

struct HaloRecord
{
    Vector3f position;
    Color32 color;
    float size;
    int32_t handle;
    int32_t layers;
};

class HaloManager
{
public:
    enum : int32_t
    {
        kRenderQueue = 3000,
        kMaxHalos = 3120,
        kVerticesPerHalo = 21,
    };

    // Handles count up from 1 (the last record's handle + 1).
    int32_t AddHalo();
    // An unknown handle changes nothing.
    void UpdateHalo(int32_t handle, Color32 color, int32_t layers, const Vector3f& position, float size);
    void DeleteHalo(int32_t handle);
    const std::vector<HaloRecord>& GetHalos() const { return m_Halos; }

    // Draws the halos the camera sees; nothing for a replacement-shader cull.
    void RenderRenderable(const Camera& camera, bool replacementShader, ShaderPassContext& passContext);

private:
    std::vector<HaloRecord> m_Halos;
};

// Null before creation and after destruction.
HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();
