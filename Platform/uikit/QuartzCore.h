#pragma once
// Geometry and the display link of the platform stand-in.
#include "Platform/uikit/Foundation.h"

namespace uikit
{
struct CGPoint
{
    double x = 0.0, y = 0.0;
};
struct CGSize
{
    double width = 0.0, height = 0.0;
};
struct CGRect
{
    CGPoint origin;
    CGSize size;
};
inline CGRect CGRectMake(double x, double y, double w, double h)
{
    return CGRect{{x, y}, {w, h}};
}

// [a b 0; c d 0; tx ty 1], points as row vectors.
struct CGAffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;
};
CGAffineTransform CGAffineTransformIdentity();
CGAffineTransform CGAffineTransformMakeRotation(double radians);
// t1 followed by t2.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
// The transform unchanged when it cannot be inverted.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);

// Fires its callback on the run loop it was added to, every frame interval
// screen refreshes (the main screen's refresh rate), unless paused.
class CADisplayLink
{
public:
    typedef std::function<void(CADisplayLink&)> Callback;
    explicit CADisplayLink(Callback callback);
    ~CADisplayLink();
    CADisplayLink(const CADisplayLink&) = delete;
    CADisplayLink& operator=(const CADisplayLink&) = delete;

    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }
    // Unpaced, the link fires on every turn of its run loop, as soon as
    // the previous turn's work is done (runs whose clock does not follow
    // the wall clock).
    void SetPaced(bool paced);
    bool IsPaced() const { return m_Paced; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    void AddToRunLoop(RunLoop& loop);
    void Invalidate();
    // Number of times the callback ran.
    uint64_t GetFireCount() const { return m_FireCount; }
    // Seconds between two firings.
    double GetDuration() const;

private:
    void Fire();
    double TimerInterval() const;

    Callback m_Callback;
    RunLoop* m_Loop = nullptr;
    RunLoop::TimerId m_Timer = 0;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    bool m_Paced = true;
    uint64_t m_FireCount = 0;
};
} // namespace uikit
