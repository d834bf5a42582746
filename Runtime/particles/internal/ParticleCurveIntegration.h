#pragma once
// Curves integrated over a particle's normalized life: a velocity curve to
// displacement, a force curve to velocity (integral) and displacement
// (double integral), and the lowest and highest values those integrals reach,
// for the closed-form updates and the bounds estimates. Forms are plain
// values built on the caller's stack.
#include <utility>

#include "Runtime/particles/internal/ParticleCurves.h"

// Up to eight cubic segments over [0, 1.01]; segment i starts at times[i - 1]
// (segment 0 at 0) and ends at times[i].
struct PolynomialCurve
{
    enum
    {
        kMaxSegments = 8
    };
    CubicSegment segments[kMaxSegments];
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    float times[kMaxSegments];
    int segmentCount = 1;

    PolynomialCurve();

    static bool IsValidCurve(const AnimationCurve& curve);
    // The caller checks IsValidCurve first; the build does not.
    void BuildCurve(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

private:
    float SegmentStart(int i) const { return i == 0 ? 0.0f : times[i - 1]; }
    int FindSegment(float t) const;
    void FillIntegrationCache();
};

// The two general forms of a MinMaxCurve: max from maxCurve, min from
// minCurve (random states) or again from maxCurve.
struct MinMaxPolynomialCurves
{
    PolynomialCurve max;
    PolynomialCurve min;
    void BuildCurves(const MinMaxCurve& curve);
    void Integrate()
    {
        max.Integrate();
        min.Integrate();
    }
    void DoubleIntegrate()
    {
        max.DoubleIntegrate();
        min.DoubleIntegrate();
    }
};

// The integrals of one MinMaxCurve at normalized time t, blended by the
// random factor: built once per call from the fast forms when the curve has
// them, else from the keys.
class MinMaxCurveIntegrals
{
public:
    // doubleToo: also prepare the double integrals.
    MinMaxCurveIntegrals(const MinMaxCurve& curve, bool doubleToo);
    float Integrated(float t, float r) const;
    float DoubleIntegrated(float t, float r) const;

private:
    bool m_Optimized;
    OptimizedPolynomialCurve m_FastMax, m_FastMin, m_FastMax2, m_FastMin2;
    MinMaxPolynomialCurves m_Single, m_Double;
};

// Real roots of a x^3 + b x^2 + c x + d = 0 in double precision; 0 to 3.
int CubicRoots(double a, double b, double c, double d, double roots[3]);
