#pragma once
// Animation bindings of renderers: blend-shape weights (kind 20), material
// slots (kind 21), shader
// properties through the renderer's own property block (kind 22) and the
// sprite of a sprite renderer (kind 23). Registered only while the animation
// module is present. Main thread.
#include "Runtime/Mono/AnimationBindingRegistry.h"
#include "core/math/Color.h"

class Renderer;

enum RendererBindingKind : int
{
    kBindingBlendShape = 20,
    kBindingRendererMaterialSlot = 21,
    kBindingRendererMaterialProperty = 22,
    kBindingSpriteRendererSprite = 23,
};

// A new binding object of that kind (null for another kind); the caller owns it.
IAnimationBinding* CreateRendererAnimationBinding(int kind);
void RegisterRendererAnimationBindings();
void CleanupRendererAnimationBindings();

// Where an animated "_EmissionColor" goes for the realtime lightmaps of a
// renderer that has them: the GI module provides
// Service<IRendererEmissionReceiver> when it takes
// emission (it sits beside this code and cannot be called from it); while
// the slot is empty only the property block changes. The colour arrives in
// gamma space; false when the renderer has no realtime GI data.
class IRendererEmissionReceiver
{
public:
    virtual ~IRendererEmissionReceiver() = default;
    virtual bool SetRendererEmission(Renderer& renderer, const ColorRGBA& emission) = 0;
};
