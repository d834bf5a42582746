/*
 * Asks a registered callback for an object's renderer bounds and converts them into the
 * transform's space.
 */
#include "Runtime/core/math/RendererBounds.h"

#include <atomic>

#include "Runtime/core/math/Bounds.h"

namespace
{
std::atomic<RendererBoundsInfoProvider> g_Provider{nullptr};
}

void SetRendererBoundsInfoProvider(RendererBoundsInfoProvider provider)
{
    g_Provider.store(provider, std::memory_order_release);
}

bool GetRendererBoundsInTransformSpace(Velto::GameObject& gameObject, AABB& out)
{
    // A single load keeps the null test and the call on the same pointer, even if another thread
    // swaps the provider in between.
    const RendererBoundsInfoProvider provider = g_Provider.load(std::memory_order_acquire);
    RendererBoundsInfo info;
    if (provider != nullptr && provider(gameObject, info) && info.localBounds.m_Extent != Vector3f::zero())
    {
        out = TransformBoxAffine(info.localBounds, info.transformWorldToLocal * info.rendererWorldMatrix);
        return true;
    }
    // Callers that ignore the result still read a defined box.
    out = AABB::zero;
    return false;
}
