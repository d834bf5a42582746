// The only translation unit that sees the GLU tessellator.
#include "core/math/PolygonTessellator.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <deque>

namespace
{
// GLU keeps the pointers to coords and to the vertex until the polygon ends, so a vertex must stay
// alive and in place until then.
struct TessVertex
{
    GLdouble coords[3];
    int index;
};

// Passed to GLU as the polygon data, so each callback gets it back as its data pointer.
struct TessState
{
    std::deque<TessVertex> vertices; // stable addresses for the callbacks
    std::vector<int> triangle;
    std::vector<int>* elements = nullptr;
    bool failed = false;
};

TessVertex* NewVertex(TessState& s, double x, double y)
{
    // The size is read before the vertex is added, so the first gets index 0. push_back on a deque
    // leaves existing elements where they are, which a vector would not.
    s.vertices.push_back(TessVertex{{x, y, 0.0}, static_cast<int>(s.vertices.size())});
    return &s.vertices.back();
}

void GLAPIENTRY OnBegin(GLenum, void* data)
{
    static_cast<TessState*>(data)->triangle.clear();
}

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    TessState& s = *static_cast<TessState*>(data);
    s.triangle.push_back(static_cast<TessVertex*>(vertex)->index);
    // Indices are handed on in complete triples, so elements never ends in a partial triangle.
    if (s.triangle.size() == 3)
    {
        s.elements->insert(s.elements->end(), s.triangle.begin(), s.triangle.end());
        s.triangle.clear();
    }
}

// With an edge-flag callback the tessellator emits separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*)
{
}

// Called where edges cross or points merge. The new vertex is numbered after the existing ones: a
// bow-tie of four points gets its crossing as index 4. It must be a TessVertex, because OnVertex
// casts it back.
void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    *out = NewVertex(*static_cast<TessState*>(data), coords[0], coords[1]);
}

void GLAPIENTRY OnError(GLenum, void* data)
{
    static_cast<TessState*>(data)->failed = true;
}

template <typename F>
_GLUfuncptr Callback(F f)
{
    // GLU takes every callback as one generic function type, so the compiler cannot check
    // signatures; each must match its _DATA enum.
    return reinterpret_cast<_GLUfuncptr>(f);
}

GLdouble WindingProperty(TessellationWindingRule rule)
{
    switch (rule)
    {
        case kTessWindingOdd:
            return GLU_TESS_WINDING_ODD;
        case kTessWindingPositive:
            return GLU_TESS_WINDING_POSITIVE;
        case kTessWindingNegative:
            return GLU_TESS_WINDING_NEGATIVE;
        case kTessWindingAbsGeqTwo:
            return GLU_TESS_WINDING_ABS_GEQ_TWO;
        case kTessWindingNonZero:
        default:
            return GLU_TESS_WINDING_NONZERO;
    }
}
}

PolygonTessellator::PolygonTessellator() = default;
PolygonTessellator::~PolygonTessellator() = default;

void PolygonTessellator::AddContour(const float* points, int strideBytes, int count)
{
    Contour contour;
    // A count of 0 or less reserves nothing, skips the loop and still adds an empty contour.
    contour.points.reserve(2 * static_cast<size_t>(count > 0 ? count : 0));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(points);
    for (int i = 0; i < count; ++i, p += strideBytes)
    {
        float xy[2];
        std::memcpy(xy, p, sizeof xy);
        // Non-finite points would derail the sweep; they carry no shape.
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]))
            continue;
        contour.points.push_back(xy[0]);
        contour.points.push_back(xy[1]);
    }
    m_Contours.push_back(std::move(contour));
}

bool PolygonTessellator::Tessellate(TessellationWindingRule rule)
{
    // Results are replaced but contours are kept, so the same shape can be tessellated again under
    // another rule.
    m_Vertices.clear();
    m_Elements.clear();
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;

    TessState state;
    state.elements = &m_Elements;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, Callback(OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, Callback(OnVertex));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, Callback(OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, Callback(OnError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, WindingProperty(rule));
    // A fixed normal keeps GLU from estimating one and settles the winding sign: counter-clockwise
    // contours count as positive.
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    gluTessBeginPolygon(tess, &state);
    for (const Contour& contour : m_Contours)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i + 1 < contour.points.size(); i += 2)
        {
            TessVertex* v = NewVertex(state, contour.points[i], contour.points[i + 1]);
            gluTessVertex(tess, v->coords, v);
        }
        gluTessEndContour(tess);
    }
    // The sweep runs here and fires the callbacks, so state has to outlive this call.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    if (state.failed)
    {
        // Drops triangles emitted before the error; the vertices were not copied yet, so both
        // results are empty.
        m_Elements.clear();
        return false;
    }
    m_Vertices.reserve(2 * state.vertices.size());
    // Deque order equals index order, so element index i refers to floats 2i and 2i + 1; index 3
    // is at 6 and 7. Vertices added by OnCombine are included.
    for (const TessVertex& v : state.vertices)
    {
        m_Vertices.push_back(static_cast<float>(v.coords[0]));
        m_Vertices.push_back(static_cast<float>(v.coords[1]));
    }
    return true;
}
