#pragma once
// A renderer's bounds in the space of its GameObject's transform; colliders
// size themselves with it when they are added.
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"

namespace Velto
{
class GameObject;
}

// What the renderer module reports about the first Renderer-derived
// component of a GameObject, after refreshing its transform information when
// it is marked dirty.
struct RendererBoundsInfo
{
    AABB localBounds;
    Matrix4x4f rendererWorldMatrix;
    Matrix4x4f transformWorldToLocal;
};
// Provided by the renderer module (Service<const RendererBoundsInfoProvider>);
// none means no renderers. boundsInfo returns false when the GameObject has
// no renderer.
struct RendererBoundsInfoProvider
{
    bool (*boundsInfo)(Velto::GameObject& gameObject, RendererBoundsInfo& out);
};

// False with the zero box when there is no renderer or its local bounds have
// no extent.
bool GetRendererBoundsInTransformSpace(Velto::GameObject& gameObject, AABB& out);
