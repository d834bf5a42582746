/*
 * Integrates piecewise cubic curves once or twice in closed form and finds the range the integrals
 * reach. Each form goes through the same steps: it is built with plain cubic coefficients, then
 * Integrate or DoubleIntegrate divides those in place, and only then do the matching Evaluate and
 * FindMinMax methods give integrals. The division changes the meaning of the coefficients, so one
 * object takes one of the two calls, once. MinMaxCurve and MinMaxCurveIntegrals therefore work on
 * copies, taking the two-segment form when the curve has it and otherwise building the general
 * form from the keys.
 */
#include "Runtime/particles/internal/ParticleCurveIntegration.h"

#include <algorithm>
#include <cmath>

namespace
{
// The range must hold a starting pair already. A NaN leaves it as it was, since both comparisons
// come out false.
void Widen(std::pair<float, float>& range, float v)
{
    range.first = std::min(range.first, v);
    range.second = std::max(range.second, v);
}

// Folds the divisors of the first integral into the coefficients: a x^3 integrates to a x^4 / 4,
// and so on down. d needs no divisor, so EvaluateIntegratedForm is left with plain multiplies and
// adds.
void DivideIntegrated(CubicSegment& s)
{
    s.a /= 4.0f;
    s.b /= 3.0f;
    s.c /= 2.0f;
}

// Two integrations divide by two successive powers: a x^3 becomes a x^5 / (4 * 5), b x^2 becomes b
// x^4 / (3 * 4), c x becomes c x^3 / (2 * 3) and d becomes d x^2 / 2.
void DivideDoubleIntegrated(CubicSegment& s)
{
    s.a /= 20.0f;
    s.b /= 12.0f;
    s.c /= 6.0f;
    s.d /= 2.0f;
}

// Of the undivided cubic, from 0 to x.
float IntegralOf(const CubicSegment& s, float x)
{
    return x * (s.d + x * (s.c / 2.0f + x * (s.b / 3.0f + x * s.a / 4.0f)));
}

float EvaluateIntegratedForm(const CubicSegment& s, float x)
{
    return x * (s.d + x * (s.c + x * (s.b + x * s.a)));
}

float EvaluateDoubleForm(const CubicSegment& s, float x)
{
    return x * x * (s.d + x * (s.c + x * (s.b + x * s.a)));
}

// Turning points of an integral: the roots of the integrated form's
// undivided cubic inside [start, end) contribute, then the end itself.
template <class Evaluate>
void WidenBySegment(std::pair<float, float>& range, const CubicSegment& divided, float start, float end, Evaluate at)
{
    double roots[3];
    // The multipliers undo DivideIntegrated, giving back the curve whose zeros are the integral's
    // turning points. Passing a form divided for the double integral would yield wrong roots.
    const int n = CubicRoots(divided.a * 4.0, divided.b * 3.0, divided.c * 2.0, divided.d, roots);
    for (int k = 0; k < n; ++k)
    {
        const float x = static_cast<float>(roots[k]);
        // Roots count from the segment's start while the range test and the evaluator use curve
        // time, hence start + x. The roots come unsorted and may lie outside the segment.
        if (start <= start + x && start + x < end)
            Widen(range, at(start + x));
    }
    Widen(range, at(end));
}

// Takes 20 samples, 0.05 apart, up to about 1 instead of solving for the turning points, so the
// result is the range of the samples. It starts at (0, 0) because the double integral is 0 at time
// 0.
template <class Evaluate>
std::pair<float, float> SampleDouble(Evaluate at)
{
    std::pair<float, float> range(0.0f, 0.0f);
    float t = 0.05f;
    for (int i = 0; i < 20; ++i, t += 0.05f)
        Widen(range, at(t));
    return range;
}
} // namespace

// Writes the roots unsorted and returns how many entries are valid; the rest of the array stays
// untouched. A repeated root may appear twice.
int CubicRoots(double a, double b, double c, double d, double roots[3])
{
    if (std::fabs(a) < static_cast<double>(1e-4f))
    {
        // With a and b both negligible the equation is linear. If c is negligible too there is no
        // single root to give, and the answer is 0 even when the polynomial is zero everywhere.
        if (std::fabs(b) < 1e-5)
        {
            if (std::fabs(c) > 1e-5)
            {
                roots[0] = -d / c;
                return 1;
            }
            return 0;
        }
        const double disc = c * c - 4.0 * b * d;
        if (disc < 0.0)
            return 0;
        const double root = std::sqrt(disc);
        roots[0] = (-c + root) / (2.0 * b);
        roots[1] = (-c - root) / (2.0 * b);
        return 2;
    }
    // Substituting x = y - f removes the square term and leaves y^3 + 3 g y + 2 q = 0. The sign of
    // g^3 + q^2 then tells one real root (positive) from three (negative). For x^3 - 6x^2 + 11x -
    // 6: f = -2, g = -1/3, q = 0, so disc = -1/27 and the cosine branch runs.
    const double f = b / (3.0 * a);
    const double g = c / (3.0 * a) - f * f;
    const double q = d / (2.0 * a) + f * f * f - (c / a) * f / 2.0;
    const double disc = g * g * g + q * q;
    double x1;
    if (disc >= 0.0)
    {
        // Cardano's cube root taken on the side where q and the root add,
        // so it is zero only when q and g are (the triple root -f).
        const double s = q > 0.0 ? -q - std::sqrt(disc) : -q + std::sqrt(disc);
        const double u = std::cbrt(s);
        x1 = u != 0.0 ? u - f - g / u : -f;
    }
    else
    {
        // disc < 0 forces g < 0, so m is positive and the division by it is defined. The clamp
        // keeps rounding from pushing the ratio past 1, where acos returns NaN. This gives the
        // largest root: in the example above n - g / n is 1.1547, cos(30 degrees) is 0.866, and x1
        // = 1 + 2 = 3.
        const double m = std::sqrt(-g * g * g);
        const double angle = std::acos(std::clamp(-q / m, -1.0, 1.0));
        const double n = std::cbrt(m);
        x1 = (n - g / n) * std::cos(angle / 3.0) - f;
    }
    roots[0] = x1;
    // Deflate in single precision: a y^2 + r y + s holds the other two.
    const float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c);
    const float fx = static_cast<float>(x1);
    // Continuing with x1 = 3: r = 3 - 6 = -3 and s = -18 + 11 + 9 = 2, so disc2 = 1 and the other
    // roots are 2 and 1. The sign of disc2, not of disc, settles how many roots are returned.
    const float r = fx * fa + fb;
    const float s = fx * fb + fc + fx * (fx * fa);
    const float disc2 = r * r - 4.0f * fa * s;
    if (disc2 < 0.0f)
        return 1;
    const float root = std::sqrt(disc2);
    roots[1] = (root - r) / (2.0f * fa);
    roots[2] = (-root - r) / (2.0f * fa);
    return 3;
}

// ---- the two-segment fast form

void OptimizedPolynomialCurve::Integrate()
{
    for (CubicSegment& s : segments)
        DivideIntegrated(s);
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    // The first segment's integral at the split, which is the velocity carried into the second. It
    // must be taken before the loop below, as IntegralOf expects undivided coefficients.
    velocityValue = IntegralOf(segments[0], timeValue);
    for (CubicSegment& s : segments)
        DivideDoubleIntegrated(s);
}

float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    // Splits t into the time spent in each segment: with timeValue 0.4, t = 0.7 gives 0.4 and 0.3.
    // Before the split t2 is 0 and the second form adds nothing, so no branch is needed.
    const float t1 = std::min(t, timeValue);
    const float t2 = std::max(t - timeValue, 0.0f);
    return EvaluateIntegratedForm(segments[0], t1) + EvaluateIntegratedForm(segments[1], t2);
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float t1 = std::min(t, timeValue);
    const float t2 = std::max(t - timeValue, 0.0f);
    // Displacement at the split, plus the drift at the velocity reached there, plus what the
    // second segment adds by itself.
    return EvaluateDoubleForm(segments[0], t1) + t2 * velocityValue + EvaluateDoubleForm(segments[1], t2);
}

std::pair<float, float> OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    const auto at = [this](float t) { return EvaluateIntegrated(t); };
    WidenBySegment(range, segments[0], 0.0f, timeValue, at);
    WidenBySegment(range, segments[1], timeValue, 1.0f, [&](float t) { return at(t); });
    return range;
}

std::pair<float, float> OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDouble([this](float t) { return EvaluateDoubleIntegrated(t); });
}

// ---- the general form

PolynomialCurve::PolynomialCurve()
{
    for (int i = 0; i < kMaxSegments; ++i)
    {
        segments[i] = CubicSegment{0.0f, 0.0f, 0.0f, 0.0f};
        integrationCache[i] = doubleIntegrationCache[i] = 0.0f;
        times[i] = 0.0f;
    }
    // A default object is one zero segment covering the whole life, so an empty curve integrates
    // to 0 and a single key needs only its d set.
    times[0] = 1.01f;
}

bool PolynomialCurve::IsValidCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // Counts the segments BuildCurve would make: one per pair of keys, plus a constant one before
    // a first key not at 0 and after a last key not at 1. Eight keys from 0.1 to 0.9 need 7 + 1 +
    // 1 = 9 and fail; nine keys from 0 to 1 need 8 and pass.
    const int segments = (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return segments <= kMaxSegments;
}

void PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    *this = PolynomialCurve();
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    if (n == 1)
    {
        segments[0].d = curve.GetKey(0).value * scale;
        return;
    }
    int k = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[k] = CubicSegment{0.0f, 0.0f, 0.0f, curve.GetKey(0).value};
        times[k++] = curve.GetKey(0).time;
    }
    for (int i = 0; i + 1 < n && k < kMaxSegments; ++i)
    {
        segments[k] = GetSegmentCubic(curve, i);
        times[k++] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(n - 1).time != 1.0f && k < kMaxSegments)
    {
        segments[k] = CubicSegment{0.0f, 0.0f, 0.0f, curve.GetKey(n - 1).value};
        times[k++] = 1.0f;
    }
    segmentCount = k;
    // Moves the last end past 1 so that a time rounded slightly above 1 still finds a segment. Two
    // or more keys reach this line, so k is at least 1.
    times[k - 1] = 1.01f;
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i].a *= scale;
        segments[i].b *= scale;
        segments[i].c *= scale;
        segments[i].d *= scale;
    }
}

// integrationCache[i] is the integral from 0 to the start of segment i. Both integrate methods
// call this before dividing, because IntegralOf reads the plain coefficients.
void PolynomialCurve::FillIntegrationCache()
{
    integrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
        integrationCache[i + 1] = integrationCache[i] + IntegralOf(segments[i], times[i] - SegmentStart(i));
}

void PolynomialCurve::Integrate()
{
    FillIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        DivideIntegrated(segments[i]);
}

void PolynomialCurve::DoubleIntegrate()
{
    FillIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        DivideDoubleIntegrated(segments[i]);
    // Runs after the division, which EvaluateDoubleForm relies on. A constant 2 up to 0.5 gives
    // integrationCache[1] = 1 and doubleIntegrationCache[1] = 0.25 * 1 = 0.25; if the next segment
    // is 0, the value at 0.8 is 0.25 + 0.3 * 1 = 0.55.
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        doubleIntegrationCache[i] = sum;
        const float l = std::max(times[i] - SegmentStart(i), 0.0f);
        sum += EvaluateDoubleForm(segments[i], l) + l * integrationCache[i];
    }
}

// Returns the first segment ending at or after t, so a time on a boundary belongs to the earlier
// one. Past the last end it returns -1, for which both evaluators answer 1.
int PolynomialCurve::FindSegment(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (times[i] >= t)
            return i;
    return -1;
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    const float x = t - SegmentStart(i);
    return integrationCache[i] + EvaluateIntegratedForm(segments[i], x);
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    const float x = t - SegmentStart(i);
    return doubleIntegrationCache[i] + x * integrationCache[i] + EvaluateDoubleForm(segments[i], x);
}

std::pair<float, float> PolynomialCurve::FindMinMaxIntegrated() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    for (int i = 0; i < segmentCount; ++i)
        WidenBySegment(range, segments[i], SegmentStart(i), times[i], [this](float t) { return EvaluateIntegrated(t); });
    return range;
}

std::pair<float, float> PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDouble([this](float t) { return EvaluateDoubleIntegrated(t); });
}

void MinMaxPolynomialCurves::BuildCurves(const MinMaxCurve& curve)
{
    max.BuildCurve(curve.maxCurve, curve.scalar);
    // Without random state both forms come from maxCurve, so a blend gives the same curve for any
    // factor and Union adds nothing.
    min.BuildCurve(curve.IsRandom() ? curve.minCurve : curve.maxCurve, curve.scalar);
}

// ---- MinMaxCurve level

bool MinMaxCurve::IsValidPolynomialCurves() const
{
    return PolynomialCurve::IsValidCurve(maxCurve) && (!IsRandom() || PolynomialCurve::IsValidCurve(minCurve));
}

namespace
{
std::pair<float, float> Union(std::pair<float, float> a, std::pair<float, float> b)
{
    return std::pair<float, float>(std::min(a.first, b.first), std::max(a.second, b.second));
}

// The general forms hold only eight segments: a curve with more keys is cut
// to the keys that fit rather than written past the table.
bool BuildGeneralForms(const MinMaxCurve& curve, MinMaxPolynomialCurves& forms)
{
    forms.BuildCurves(curve);
    return curve.IsValidPolynomialCurves();
}
} // namespace

std::pair<float, float> MinMaxCurve::FindMinMaxIntegrated() const
{
    if (isOptimizedCurve)
    {
        // Copies, because integrating divides the coefficients in place and the curve's own forms
        // must remain plain for ordinary evaluation.
        OptimizedPolynomialCurve a = polyCurves.max, b = polyCurves.min;
        a.Integrate();
        b.Integrate();
        return Union(a.FindMinMaxIntegrated(), b.FindMinMaxIntegrated());
    }
    MinMaxPolynomialCurves forms;
    BuildGeneralForms(*this, forms);
    forms.Integrate();
    return Union(forms.max.FindMinMaxIntegrated(), forms.min.FindMinMaxIntegrated());
}

std::pair<float, float> MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    if (isOptimizedCurve)
    {
        OptimizedPolynomialCurve a = polyCurves.max, b = polyCurves.min;
        a.DoubleIntegrate();
        b.DoubleIntegrate();
        return Union(a.FindMinMaxDoubleIntegrated(), b.FindMinMaxDoubleIntegrated());
    }
    MinMaxPolynomialCurves forms;
    BuildGeneralForms(*this, forms);
    forms.DoubleIntegrate();
    return Union(forms.max.FindMinMaxDoubleIntegrated(), forms.min.FindMinMaxDoubleIntegrated());
}

MinMaxCurveIntegrals::MinMaxCurveIntegrals(const MinMaxCurve& curve, bool doubleToo)
    : m_Optimized(curve.isOptimizedCurve)
{
    if (m_Optimized)
    {
        // The single and double integrals need differently divided coefficients, hence two sets.
        // The second set is left undivided unless doubleToo is set, so DoubleIntegrated may be
        // called only on an object built with it.
        m_FastMax = m_FastMax2 = curve.polyCurves.max;
        m_FastMin = m_FastMin2 = curve.polyCurves.min;
        m_FastMax.Integrate();
        m_FastMin.Integrate();
        if (doubleToo)
        {
            m_FastMax2.DoubleIntegrate();
            m_FastMin2.DoubleIntegrate();
        }
        return;
    }
    BuildGeneralForms(curve, m_Single);
    // Must be copied before m_Single is integrated, since DoubleIntegrate has to start from plain
    // coefficients.
    m_Double = m_Single;
    m_Single.Integrate();
    if (doubleToo)
        m_Double.DoubleIntegrate();
}

// The factor is constant over the life, so blending the two integrals equals integrating the
// blended curve. r = 0 gives the minimum and r = 1 the maximum.
float MinMaxCurveIntegrals::Integrated(float t, float r) const
{
    if (m_Optimized)
        return m_FastMin.EvaluateIntegrated(t) * (1.0f - r) + m_FastMax.EvaluateIntegrated(t) * r;
    return m_Single.min.EvaluateIntegrated(t) * (1.0f - r) + m_Single.max.EvaluateIntegrated(t) * r;
}

float MinMaxCurveIntegrals::DoubleIntegrated(float t, float r) const
{
    if (m_Optimized)
        return m_FastMin2.EvaluateDoubleIntegrated(t) * (1.0f - r) + m_FastMax2.EvaluateDoubleIntegrated(t) * r;
    return m_Double.min.EvaluateDoubleIntegrated(t) * (1.0f - r) + m_Double.max.EvaluateDoubleIntegrated(t) * r;
}
