#pragma once
// Animation bindings of renderers: blend-shape weights (kind 20), material
// slots (kind 21), shader
// properties through the renderer's own property block (kind 22) and the
// sprite of a sprite renderer (kind 23). Registered only while the animation
// module is present. Main thread.
#include "Runtime/objects/services/AnimationServices.h"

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
