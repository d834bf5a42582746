/*
 * Computes affine transforms and drives a callback from a run loop timer. The transform functions
 * return new values and keep no state. A display link gets its timer when it is added to a loop;
 * the timer calls Fire, which runs the callback unless the link is paused. A change of interval or
 * pacing is passed on to a live timer at once.
 */
#include "Platform/uikit/QuartzCore.h"

#include "Platform/uikit/UIKit.h"

#include <cmath>

namespace uikit
{
CGAffineTransform CGAffineTransformIdentity()
{
    return CGAffineTransform();
}

CGAffineTransform CGAffineTransformMakeRotation(double radians)
{
    CGAffineTransform t;
    t.a = std::cos(radians);
    t.b = std::sin(radians);
    t.c = -std::sin(radians);
    t.d = std::cos(radians);
    return t;
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    CGAffineTransform r;
    r.a = t1.a * t2.a + t1.b * t2.c;
    r.b = t1.a * t2.b + t1.b * t2.d;
    r.c = t1.c * t2.a + t1.d * t2.c;
    r.d = t1.c * t2.b + t1.d * t2.d;
    r.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    r.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return r;
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    // Scale 2 with tx 10 has determinant 4 and inverts to scale 0.5 with tx -5: 3 goes to 16 and
    // back to 3.
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0.0)
        return t;
    CGAffineTransform r;
    r.a = t.d / det;
    r.b = -t.b / det;
    r.c = -t.c / det;
    r.d = t.a / det;
    r.tx = (t.c * t.ty - t.d * t.tx) / det;
    r.ty = (t.b * t.tx - t.a * t.ty) / det;
    return r;
}

CADisplayLink::CADisplayLink(Callback callback) : m_Callback(std::move(callback)) {}

CADisplayLink::~CADisplayLink()
{
    // The timer's function holds `this`, so the timer must go before the object does.
    Invalidate();
}

double CADisplayLink::GetDuration() const
{
    const double refresh = UIScreen::MainScreen().GetRefreshRate();
    // Interval 2 at 60 Hz gives 1/30 second; an unset rate counts as 60.
    return m_FrameInterval / (refresh > 0.0 ? refresh : 60.0);
}

void CADisplayLink::SetFrameInterval(int interval)
{
    m_FrameInterval = interval < 1 ? 1 : interval;
    if (m_Loop != nullptr)
        m_Loop->SetTimerInterval(m_Timer, TimerInterval());
}

void CADisplayLink::SetPaced(bool paced)
{
    m_Paced = paced;
    if (m_Loop != nullptr)
        m_Loop->SetTimerInterval(m_Timer, TimerInterval());
}

double CADisplayLink::TimerInterval() const
{
    return m_Paced ? GetDuration() : RunLoop::kEveryTurn;
}

void CADisplayLink::AddToRunLoop(RunLoop& loop)
{
    // Drops an earlier timer, so a link has at most one.
    Invalidate();
    m_Loop = &loop;
    m_Timer = loop.AddTimer(TimerInterval(), [this] { Fire(); });
}

void CADisplayLink::Invalidate()
{
    if (m_Loop != nullptr)
        m_Loop->RemoveTimer(m_Timer);
    m_Loop = nullptr;
    m_Timer = 0;
}

void CADisplayLink::Fire()
{
    if (m_Paused || !m_Callback)
        return;
    // Counted first, so the callback finds its own firing included.
    ++m_FireCount;
    m_Callback(*this);
}
} // namespace uikit
