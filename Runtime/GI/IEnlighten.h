#pragma once
// What the lighting settings and the renderers ask of the realtime GI
// runtime (Service<IEnlighten>; null while no runtime exists). Main thread.
#include "core/math/Color.h"
#include "Runtime/objects/ObjectDefines.h"

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // For a renderer with a realtime lightmap: its emission colour in the
    // system's albedo data, sent with the next frame step.
    virtual bool SetRendererEmissiveColor(InstanceID renderer, const ColorRGBA& colour) = 0;
    virtual bool UpdateRendererAlbedo(InstanceID renderer) = 0;
    // After a scene's lighting settings were merged or replaced.
    virtual void LoadSceneGI(int sceneHandle) = 0;
    // Brings data, systems and probe sets in line with the lighting
    // settings; an empty folder after an unload.
    virtual void SyncGIData(const char* folder) = 0;
    virtual void UpdateAllAlbedos() = 0;
};
