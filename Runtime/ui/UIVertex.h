#pragma once
// The one vertex of UI and text meshes. Managed lists hold it unchanged and
// the canvas copies it as-is into its vertex buffer (one stream, channel
// mask 159), so the layout is fixed: 60 bytes, no padding.
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"

#include <cstddef>

struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    Color32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;

    // What fills a vertex that a source leaves unset.
    static UIVertex Default()
    {
        UIVertex v;
        v.position = Vector3f(0.0f, 0.0f, 0.0f);
        v.normal = Vector3f(0.0f, 0.0f, -1.0f);
        v.color = Color32(255, 255, 255, 255);
        v.uv0 = Vector2f(0.0f, 0.0f);
        v.uv1 = Vector2f(0.0f, 0.0f);
        v.tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
        return v;
    }
};

static_assert(sizeof(UIVertex) == 60, "UIVertex is 60 bytes without padding");
static_assert(offsetof(UIVertex, normal) == 12 && offsetof(UIVertex, color) == 24 && offsetof(UIVertex, uv0) == 28 &&
                  offsetof(UIVertex, uv1) == 36 && offsetof(UIVertex, tangent) == 44,
              "UIVertex field offsets are part of the vertex buffer layout");

// The canvas vertex layout: position, normal, colour, uv0, uv1, tangent.
constexpr unsigned kUIVertexChannelMask = 159;
