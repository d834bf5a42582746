/*
 * Pairs the serialized settings of each over-life effect with the pass that applies them to
 * particles. The Update passes are const, so a pass reads its curve or gradient without altering
 * the settings, and each takes a half-open index range [first, end). Size, colour and sheet passes
 * take the particle arrays as const and write to a separate output array, while velocity and
 * rotation passes take the arrays as mutable. Every constructor hands false to the base class.
 * Each Transfer visits the base fields first and then its own in a fixed order, so reordering
 * those calls changes the order in which the data is visited.
 */
#pragma once
// The modules that change particles over their life: size, size by speed,
// velocity, colour, colour by speed, rotation, rotation by speed and the
// texture sheet. Size, colour and the sheet work on the renderer's copy (the
// stored start values never change); velocity and rotation add to the
// per-step accumulators the initial module zeroes.
#include <algorithm>
#include <cstdint>

#include "core/math/AABB.h"
#include "core/math/Vector2.h"
#include "Runtime/particles/internal/ParticleCurves.h"
#include "Runtime/particles/internal/ParticleModule.h"

// The per-particle random offsets of the modules' factors.
enum : uint32_t
{
    // Values written as 0u - n wrap modulo 2^32, so this one is 2368504881; the fixed uint32_t
    // type of the enum holds it. All nine offsets differ, which keeps one factor from sharing its
    // offset with another. Changing a value changes the random look of existing effects.
    kSizeRandomOffset = 0u - 1926462415u,
    kSizeBySpeedRandomOffset = 0u - 209354897u,
    kVelocityRandomOffset = 0u - 520366028u,
    kColorRandomOffset = 1494990940u,
    kColorBySpeedRandomOffset = 1089181156u,
    kRotationRandomOffset = 1793934638u,
    kRotationBySpeedRandomOffset = 0u - 557535583u,
    kSheetFrameRandomOffset = 326370691u,
    kSheetRowRandomOffset = 0u - 1353703356u,
};

class SizeModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(SizeModule)
public:
    SizeModule() : ParticleSystemModule(false) {}
    MinMaxCurve curve;
    // The output array is indexed like the particle arrays; the const reference keeps this pass
    // from writing the stored sizes.
    void Update(const ParticleArrays& particles, float* sizes, size_t first, size_t end) const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
    }
};

class SizeBySpeedModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(SizeBySpeedModule)
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    MinMaxCurve curve;
    Vector2f range = Vector2f(0.0f, 1.0f);
    void Update(const ParticleArrays& particles, float* sizes, size_t first, size_t end) const;
    // Only the minimum moves here: it is lowered to 0.001 below the maximum when the two meet or
    // cross. (1, 1) becomes (0.999, 1), while (0, 1) stays as it is.
    void CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }
};

class VelocityModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(VelocityModule)
public:
    VelocityModule() : ParticleSystemModule(false) {}
    MinMaxCurve x, y, z;
    bool inWorldSpace = false;

    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                ParticleArrays& particles, size_t first, size_t end) const;
    // The displacement and velocity since birth of the particles [first, end).
    void IntegrateNewParticles(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                               ParticleArrays& particles, size_t first, size_t end) const;
    // (minimum, maximum) displacement over a life of the given length.
    void ComputeBounds(const ParticleSystemRunState& state, float duration, Vector3f& min, Vector3f& max) const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        // The bool before this takes less than a full word, so the stream is realigned for
        // whatever is transferred next.
        transfer.Align();
    }
};

class ColorModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(ColorModule)
public:
    ColorModule() : ParticleSystemModule(false) {}
    MinMaxGradient gradient;
    void Update(const ParticleArrays& particles, uint32_t* colors, size_t first, size_t end) const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
    }
};

class ColorBySpeedModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(ColorBySpeedModule)
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
    void Update(const ParticleArrays& particles, uint32_t* colors, size_t first, size_t end) const;
    // Same rule as for size by speed: the maximum is kept and the minimum gives way, so (5, 2)
    // becomes (1.999, 2).
    void CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }
};

class RotationModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(RotationModule)
public:
    RotationModule() : ParticleSystemModule(false) {}
    MinMaxCurve curve;
    void Update(ParticleArrays& particles, size_t first, size_t end) const;
    // Takes no index range, unlike Update, so callers can't limit it to newly emitted particles.
    void ApplyClosedForm(ParticleArrays& particles) const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
    }
};

class RotationBySpeedModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(RotationBySpeedModule)
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    MinMaxCurve curve;
    Vector2f range = Vector2f(0.0f, 1.0f);
    void Update(ParticleArrays& particles, size_t first, size_t end) const;
    // Here the maximum gives way, the reverse of the other two speed ranges: (1, 1) becomes (1,
    // 1.001) and (5, 2) becomes (5, 5.001).
    void CheckConsistency() { range.y = std::max(range.y, range.x + 0.001f); }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }
};

// The module stores the choice as a plain int32_t and transfers that number, so renumbering these
// values would change the meaning of saved data.
enum SheetAnimationType : int32_t
{
    kSheetAllTiles = 0,
    kSheetOneRow = 1,
};

class UVModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(UVModule)
public:
    UVModule() : ParticleSystemModule(false) {}
    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kSheetAllTiles;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;

    void Update(const ParticleArrays& particles, float* sheet, size_t first, size_t end) const;
    // Hands out the fields as they stand, without clamping them. The default of 1 by 1 treats the
    // whole texture as one tile.
    void GetTiles(int& x, int& y) const
    {
        x = tilesX;
        y = tilesY;
    }
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
};
