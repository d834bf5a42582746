#pragma once
// What a camera's standalone render asks of the canvases: placed and rebuilt
// for that camera as a frame's late update does. The canvas module provides
// it through Service<const StandaloneRenderCanvases> when it registers; without it
// the camera renders without that step.
struct StandaloneRenderCanvases
{
    void (*placeCameraCanvases)();
    void (*prepareForRendering)();
};
