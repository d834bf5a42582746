#pragma once
// What a frame cost the GPU: draw, batching and upload counters, timings and
// the memory of the screen buffers.
#include <cstdint>

// Primitives drawn by a range of n indices (or vertices) of a topology.
uint32_t GetPrimitiveCount(uint32_t indexCount, int topology);

class GfxDeviceStats
{
public:
    struct BatchCounters
    {
        uint32_t batches;
        uint32_t objects;
        uint32_t triangles;
        uint32_t vertices;
    };

    // The counters a frame resets, saves and restores.
    struct FrameCounters
    {
        uint32_t renderTargetChanges;
        uint32_t bufferUploads;
        uint32_t uploadBytes;
        uint32_t bufferWrites;
        uint32_t writeBytes;
        uint32_t drawCalls;
        uint32_t batches;
        uint32_t triangles;
        uint32_t primitives;
        uint32_t vertices;
        BatchCounters dynamicBatching;
        BatchCounters staticBatching;
        uint32_t setPassCalls;
        uint32_t reserved8[2];
        uint64_t dynamicBatchingTicks;
        uint8_t reserved16[16];
        uint64_t extraValues[2];
        float accumulators[4][4];
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    // Negative byte counts and samples keep the stored values.
    virtual void SetScreenParams(int width, int height, int frontBytes, int backBytes, int depthBytes, int samples);

    void ResetFrame();
    void BeginFrameTiming();
    void EndFrameTiming();
    // The fields a reset clears, the reserved word and the frame time.
    void CopyFrameFieldsFrom(const GfxDeviceStats& other);

    void AddDrawCall(uint32_t vertices, uint32_t primitives);
    void AddDrawRange(uint32_t vertices, uint32_t primitives, bool firstRange);

    FrameCounters counters;
    uint32_t reservedWord = 0;
    int32_t screenWidth;
    int32_t screenHeight;
    int32_t frontBufferBytes;
    int32_t backBufferBytes;
    int32_t depthBufferBytes;
    int32_t antiAliasing;
    int32_t screenBytes;
    int64_t renderTextureBytes = 0;
    double frameStartTime = 0.0;
    uint32_t reservedCopied = 0;
    float frameTime = 0.0f;
    bool timingActive = false;
};

// Seconds on the monotonic clock, the frame timing's time base.
double GetGfxStatsTimeSeconds();
