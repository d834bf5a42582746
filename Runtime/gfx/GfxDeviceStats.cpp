/*
 * Gathers what a frame costs. Draws add to the counters, a BeginFrameTiming and EndFrameTiming
 * pair adds to the frame time, and SetScreenParams works out the memory of the screen buffers.
 * ResetFrame clears the counters alone, so frame time and screen sizes outlive it.
 */
#include "Runtime/gfx/GfxDeviceStats.h"

#include "core/threads/TimeBase.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <algorithm>
#include <cstring>

// Incomplete primitives are dropped, and the strip cases test n first because the unsigned
// subtraction would wrap. A quad counts as two triangles: n = 10 gives 10 / 4 * 2 = 4.
uint32_t GetPrimitiveCount(uint32_t n, int topology)
{
    switch (topology)
    {
        case kPrimitiveTriangles:
            return n / 3;
        case kPrimitiveTriangleStrip:
            return n >= 2 ? n - 2 : 0;
        case kPrimitiveQuads:
            return n / 4 * 2;
        case kPrimitiveLines:
            return n / 2;
        case kPrimitiveLineStrip:
            return n >= 1 ? n - 1 : 0;
        case kPrimitivePoints:
            return n;
        default:
            return 0;
    }
}

double GetGfxStatsTimeSeconds()
{
    return static_cast<double>(TicksToNanoseconds(GetMonotonicTicks())) * 1e-9;
}

GfxDeviceStats::GfxDeviceStats()
{
    std::memset(&counters, 0, sizeof(counters));
    antiAliasing = 0;
    // All the byte counts are non-negative here, so this call gives each buffer field its first
    // value.
    SetScreenParams(64, 64, 4, 4, 4, 0);
}

void GfxDeviceStats::SetScreenParams(int width, int height, int frontBytes, int backBytes, int depthBytes, int samples)
{
    screenWidth = width;
    screenHeight = height;
    if (frontBytes >= 0)
        frontBufferBytes = frontBytes;
    if (backBytes >= 0)
        backBufferBytes = backBytes;
    if (depthBytes >= 0)
        depthBufferBytes = depthBytes;
    if (samples >= 0)
        antiAliasing = samples;
    // The front buffer is counted once, back and depth once per sample, with 0 samples taken as 1.
    // The constructor's values give 64 * 64 * (4 + 1 * (4 + 4)) = 49152.
    screenBytes =
        width * height * (frontBufferBytes + std::max(antiAliasing, 1) * (backBufferBytes + depthBufferBytes));
}

void GfxDeviceStats::ResetFrame()
{
    std::memset(&counters, 0, sizeof(counters));
}

void GfxDeviceStats::BeginFrameTiming()
{
    timingActive = true;
    frameStartTime = GetGfxStatsTimeSeconds();
}

void GfxDeviceStats::EndFrameTiming()
{
    timingActive = false;
    // Adds rather than assigns, so several timed spans sum up; each needs its own BeginFrameTiming
    // first.
    frameTime += static_cast<float>(GetGfxStatsTimeSeconds() - frameStartTime);
}

void GfxDeviceStats::CopyFrameFieldsFrom(const GfxDeviceStats& other)
{
    counters = other.counters;
    reservedCopied = other.reservedCopied;
    frameTime = other.frameTime;
}

void GfxDeviceStats::AddDrawCall(uint32_t vertices, uint32_t primitives)
{
    counters.drawCalls += 1;
    counters.batches += 1;
    counters.triangles += primitives;
    counters.primitives += primitives;
    counters.vertices += vertices;
}

void GfxDeviceStats::AddDrawRange(uint32_t vertices, uint32_t primitives, bool firstRange)
{
    // A draw split into three ranges counts as one draw call and three batches.
    if (firstRange)
        counters.drawCalls += 1;
    counters.batches += 1;
    counters.triangles += primitives;
    counters.primitives += primitives;
    counters.vertices += vertices;
}
