// The node kinds of the kit's evaluator. Every node makes a full RGBA image
// at the graph's size; coordinates are pixel centres in 0..1, and the
// patterns tile.
#include "Platform/substance/EvaluateInternal.h"
#include "Platform/substance/GraphsInternal.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace substance
{
namespace
{
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// A finite float bounded to +-limit and truncated, so no conversion overflows.
int BoundedInt(float v, int limit)
{
    // Checked first because neither NaN nor infinity can be converted to an int. Truncation is
    // towards zero, so 3.9 gives 3 and -0.5 gives 0.
    if (!std::isfinite(v))
        return 0;
    v = std::max(-float(limit), std::min(float(limit), v));
    return int(v);
}

float Param(const Graph& graph, const GraphValues& values, const NodeDef& node, int p)
{
    // A bind UID of 0 marks a parameter that is not bound and uses the node's own number. A bound
    // one takes a component of that input's current value, and a UID that the graph lacks falls
    // back to the node's number.
    if (node.bindUid[p] == 0)
        return node.params[p];
    for (size_t i = 0; i < graph.inputs.size(); ++i)
        if (graph.inputs[i].uid == node.bindUid[p])
        {
            float v = values.values[i][node.bindComponent[p]];
            // Inputs can be pushed with any bits, so a value that is not finite becomes 0 before
            // it reaches the node kinds.
            return std::isfinite(v) ? v : 0.0f;
        }
    return node.params[p];
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform. The
    // offsets make a coordinate of 0 contribute too. Changing any number here changes every noise
    // image.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= (d + 0x27D4EB2Fu) * 0x94D049BBu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Lattice(uint32_t seed, int x, int y, int cells, int octave)
{
    // The double remainder brings negative coordinates into 0..cells - 1 as well, so -1 of 8
    // becomes 7. This wrap is what makes the noise tile: the corner past the last cell equals the
    // first. Cells must be at least 1.
    x = ((x % cells) + cells) % cells;
    y = ((y % cells) + cells) % cells;
    // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
    return float(Hash(seed, uint32_t(x), uint32_t(y), uint32_t(octave)) >> 8) / float(1 << 24);
}

float Smooth(float t)
{
    // Has zero slope at 0 and 1, so neighbouring cells join without a crease. An input of 0.25
    // gives 0.0625 * 2.5 = 0.15625.
    return t * t * (3.0f - 2.0f * t);
}

void Grey(Image& image, size_t i, float v)
{
    VELTO_ASSERT(i * 4 + 3 < image.rgba.size());
    image.rgba[i * 4 + 0] = image.rgba[i * 4 + 1] = image.rgba[i * 4 + 2] = v;
    image.rgba[i * 4 + 3] = 1.0f;
}

void Noise(Image& out, const float p[4])
{
    uint32_t seed = uint32_t(BoundedInt(p[0], 1 << 30));
    int cells = std::max(1, BoundedInt(p[1], 256));
    int octaves = std::max(1, BoundedInt(p[2], 8));
    float persistence = Clamp01(p[3]);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            float u = (float(x) + 0.5f) / float(out.width), v = (float(y) + 0.5f) / float(out.height);
            float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
            // Each octave doubles the cells, up to 4096, and scales its share by the persistence.
            // The octave number goes into the hash, so octaves with equal cell counts still
            // differ.
            for (int o = 0, c = cells; o < octaves; ++o, c = std::min(c * 2, 4096), amplitude *= persistence)
            {
                float fx = u * float(c), fy = v * float(c);
                int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                float tx = Smooth(fx - float(ix)), ty = Smooth(fy - float(iy));
                float a = Lattice(seed, ix, iy, c, o), b = Lattice(seed, ix + 1, iy, c, o);
                float d = Lattice(seed, ix, iy + 1, c, o), e = Lattice(seed, ix + 1, iy + 1, c, o);
                float top = a + (b - a) * tx, bottom = d + (e - d) * tx;
                sum += (top + (bottom - top) * ty) * amplitude;
                weight += amplitude;
            }
            // Dividing by the total weight keeps the result in 0..1 whatever the octaves. Three
            // octaves at persistence 0.5 weigh 1 + 0.5 + 0.25 = 1.75.
            Grey(out, size_t(y) * size_t(out.width) + size_t(x), weight > 0.0f ? sum / weight : 0.0f);
        }
}

void Gradient(Image& out, const float p[4])
{
    float angle = p[0] * 3.14159265f / 180.0f;
    // Zero or a negative number counts as one repeat.
    float repeat = p[1] > 0.0f ? std::min(p[1], 1024.0f) : 1.0f;
    float cx = std::cos(angle), cy = std::sin(angle);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            float u = (float(x) + 0.5f) / float(out.width), v = (float(y) + 0.5f) / float(out.height);
            float t = (u * cx + v * cy) * repeat;
            // Subtracting the floor instead of truncating keeps the ramp rising in 0..1 where t is
            // negative: -0.25 gives 0.75.
            Grey(out, size_t(y) * size_t(out.width) + size_t(x), t - std::floor(t));
        }
}

void Shape(Image& out, const float p[4])
{
    bool square = p[0] >= 0.5f;
    float radius = std::max(0.0f, std::min(p[1], 2.0f));
    // The lower bound keeps the division by softness below from dividing by zero; a softness of 0
    // gives an almost hard edge.
    float softness = std::max(1e-4f, std::min(p[2], 2.0f));
    int tiles = std::max(1, BoundedInt(p[3], 64));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            float u = (float(x) + 0.5f) / float(out.width) * float(tiles);
            float v = (float(y) + 0.5f) / float(out.height) * float(tiles);
            // Position inside the tile from -1 to 1, with 0 at its centre, so a radius of 1
            // touches the tile's edges.
            float lx = (u - std::floor(u)) * 2.0f - 1.0f, ly = (v - std::floor(v)) * 2.0f - 1.0f;
            float d = square ? std::max(std::fabs(lx), std::fabs(ly)) : std::sqrt(lx * lx + ly * ly);
            // The fade lies inside the radius. With radius 0.8 and softness 0.2 it runs from 0.6
            // to 0.8, and a distance of 0.7 gives t = 0.5 and a grey of 0.5.
            float t = Clamp01((d - (radius - softness)) / softness);
            Grey(out, size_t(y) * size_t(out.width) + size_t(x), 1.0f - Smooth(t));
        }
}

void Blend(Image& out, const Image& a, const Image& b, const Image* mask, const float p[4])
{
    // Values outside 1..3, negative ones included, end in the plain mix of the default case.
    int mode = BoundedInt(p[0], 3);
    float opacity = Clamp01(p[1]);
    size_t count = size_t(out.width) * size_t(out.height);
    for (size_t i = 0; i < count; ++i)
    {
        // The mask's red channel scales the opacity for each pixel, and without a mask the opacity
        // applies everywhere. At m = 0 modes 1, 3 and the default return a unchanged.
        float m = opacity * (mask != nullptr ? Clamp01(mask->rgba[i * 4]) : 1.0f);
        for (int c = 0; c < 4; ++c)
        {
            float va = a.rgba[i * 4 + size_t(c)], vb = b.rgba[i * 4 + size_t(c)], r;
            switch (mode)
            {
            case 1:
                // Fades from a to the product a * b: 0.8 and 0.5 at m = 0.5 give 0.8 + (0.4 - 0.8)
                // * 0.5 = 0.6.
                r = va + (va * vb - va) * m;
                break;
            case 2:
                r = std::min(1.0f, va + vb * m);
                break;
            case 3:
                r = va + (std::max(va, vb) - va) * m;
                break;
            default:
                r = va + (vb - va) * m;
                break;
            }
            out.rgba[i * 4 + size_t(c)] = r;
        }
    }
}

void Levels(Image& out, const Image& src, const float p[4])
{
    size_t count = size_t(out.width) * size_t(out.height);
    float range = p[1] - p[0];
    for (size_t i = 0; i < count; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            float v = src.rgba[i * 4 + size_t(c)];
            // An empty range becomes a hard step at p[0] instead of a division by zero. A range
            // that runs backwards inverts: from 1 to 0, a value of 0.25 gives t = 0.75.
            float t = range != 0.0f ? Clamp01((v - p[0]) / range) : (v >= p[0] ? 1.0f : 0.0f);
            out.rgba[i * 4 + size_t(c)] = p[2] + t * (p[3] - p[2]);
        }
        out.rgba[i * 4 + 3] = src.rgba[i * 4 + 3];
    }
}

void NormalFromHeight(Image& out, const Image& src, const float p[4])
{
    float strength = std::max(-64.0f, std::min(p[0], 64.0f));
    int w = out.width, h = out.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Differences of the red channel between the two neighbours, wrapped at the edges so
            // that the normals tile like the height.
            float dx = src.At((x + 1) % w, y)[0] - src.At((x + w - 1) % w, y)[0];
            float dy = src.At(x, (y + 1) % h)[0] - src.At(x, (y + h - 1) % h)[0];
            float nx = -dx * strength, ny = -dy * strength, nz = 1.0f;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            float* o = &out.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Moves each component from -1..1 to 0..1, so flat ground gives (0.5, 0.5, 1). With dx
            // = 0.5 and strength 2, nx is -1, the length is about 1.414 and red becomes about
            // 0.146.
            o[0] = nx / len * 0.5f + 0.5f;
            o[1] = ny / len * 0.5f + 0.5f;
            o[2] = nz / len * 0.5f + 0.5f;
            o[3] = 1.0f;
        }
}
} // namespace

void GraphSize(const Graph& graph, const GraphValues& values, int& width, int& height)
{
    int lw = kDefaultSizeLog2, lh = kDefaultSizeLog2;
    for (size_t i = 0; i < graph.inputs.size(); ++i)
        if (graph.inputs[i].name == "$outputsize")
        {
            lw = BoundedInt(values.values[i][0], kMaxSizeLog2);
            // The values are powers of two, so 9 and 10 mean 512 x 1024. An input with one
            // component gives a square.
            lh = InputComponentCount(graph.inputs[i].type) > 1 ? BoundedInt(values.values[i][1], kMaxSizeLog2) : lw;
            lw = std::max(0, lw);
            lh = std::max(0, lh);
            break;
        }
    width = 1 << lw;
    height = 1 << lh;
}

std::vector<Image> EvaluateGraph(const Graph& graph, const GraphValues& values)
{
    std::vector<Image> images;
    if (values.values.size() != graph.inputs.size())
        return images;
    int width, height;
    GraphSize(graph, values, width, height);
    // A node's image is dropped after its last reader; the outputs' stay.
    size_t count = graph.nodes.size();
    std::vector<size_t> lastUse(count, 0);
    // Nodes run in ascending order, so the last write is the latest reader.
    for (size_t n = 0; n < count; ++n)
        for (uint8_t s : graph.nodes[n].sources)
            if (s != kNoSource)
                lastUse[s] = n;
    // Set to count, which no node index reaches, so neither loop below ever drops an output's
    // image. This must come after the loop above, which would otherwise overwrite it.
    for (const OutputDef& output : graph.outputs)
        lastUse[output.node] = count;
    // The most bytes alive at once, worked out before any image is made.
    size_t imageBytes = size_t(width) * size_t(height) * 4 * sizeof(float), live = 0, peak = 0;
    std::vector<bool> alive(count, false);
    for (size_t n = 0; n < count; ++n)
    {
        // The new image is counted before its sources are dropped, because a node needs both at
        // once. A plain chain of nodes therefore peaks at two images.
        live += imageBytes;
        alive[n] = true;
        peak = std::max(peak, live);
        // This has to match the dropping at the end of the evaluation loop, or the limit would be
        // checked against the wrong peak. The alive flag stops a source that one node reads twice
        // from being subtracted twice.
        for (uint8_t s : graph.nodes[n].sources)
            if (s != kNoSource && lastUse[s] == n && alive[s])
            {
                alive[s] = false;
                live -= imageBytes;
            }
    }
    if (peak > kMaxEvaluationBytes)
        return images;
    // Sized once up front, so the source pointers taken below stay valid while the loop runs.
    images.resize(count);
    for (size_t n = 0; n < count; ++n)
    {
        const NodeDef& node = graph.nodes[n];
        Image& out = images[n];
        out.width = width;
        out.height = height;
        out.rgba.assign(size_t(width) * size_t(height) * 4, 0.0f);
        float p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = Param(graph, values, node, i);
        const Image* src[3];
        // Images are made in list order, so a node's sources must come before it in the list.
        for (int s = 0; s < 3; ++s)
            src[s] = node.sources[s] != kNoSource ? &images[node.sources[s]] : nullptr;
        switch (node.kind)
        {
        case kNodeUniform:
            for (size_t i = 0; i < out.rgba.size(); ++i)
                out.rgba[i] = p[i % 4];
            break;
        case kNodeNoise:
            Noise(out, p);
            break;
        case kNodeGradient:
            Gradient(out, p);
            break;
        case kNodeShape:
            Shape(out, p);
            break;
        case kNodeBlend:
            // The two images are required and the mask may be null.
            Blend(out, *src[0], *src[1], src[2], p);
            break;
        case kNodeLevels:
            Levels(out, *src[0], p);
            break;
        case kNodeNormal:
            NormalFromHeight(out, *src[0], p);
            break;
        default:
            break;
        }
        // Swapping with an empty vector gives the memory back, which clearing would not. The Image
        // entry itself stays, so the list keeps one entry per node, as SourceImage expects.
        for (uint8_t s : node.sources)
            if (s != kNoSource && lastUse[s] == n)
                std::vector<float>().swap(images[s].rgba);
    }
    return images;
}
} // namespace substance
