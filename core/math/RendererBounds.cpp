/*
 * Asks the renderer service for a GameObject's local bounds and moves them into its transform's
 * space.
 */
#include "core/math/RendererBounds.h"

#include "core/math/Bounds.h"
#include "core/base/Service.h"

bool GetRendererBoundsInTransformSpace(Velto::GameObject& gameObject, AABB& out)
{
    const RendererBoundsInfoProvider* provider = Service<const RendererBoundsInfoProvider>::Get();
    RendererBoundsInfo info;
    if (provider != nullptr && provider->boundsInfo(gameObject, info) && info.localBounds.m_Extent != Vector3f::zero())
    {
        // Applied right to left: renderer space to world, then world to the GameObject's
        // transform.
        out = TransformBoxAffine(info.localBounds, info.transformWorldToLocal * info.rendererWorldMatrix);
        return true;
    }
    out = AABB::zero;
    return false;
}
