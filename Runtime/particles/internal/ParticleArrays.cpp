/*
 * Keeps the particle data as parallel arrays in which one index means the same particle
 * everywhere, with the length of the position array serving as the particle count. Resizing,
 * reserving, copying, swapping, appending and mapping onto an external block each walk the same
 * set of arrays, so an array added to one must be added to all of them and to the byte count.
 * Optional arrays take part only while their flag or count includes them. Collision events gather
 * in one of two buffers, and a swap makes the filled one readable while the other is emptied for
 * new events.
 */
#include "Runtime/particles/internal/ParticleArrays.h"

#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

ParticleCollisionEventBuffer::ParticleCollisionEventBuffer()
{
    // Elements of an array member are default-constructed first, so the memory label is set by
    // assigning a labelled empty array to each.
    for (auto& b : m_Buffers)
        b = dynamic_array<ParticleCollisionEvent>(kMemDynamicArray);
}

bool ParticleCollisionEventBuffer::Add(const ParticleCollisionEvent& event)
{
    dynamic_array<ParticleCollisionEvent>& b = m_Buffers[m_Current];
    // Capacity grows 0, 1, 2, 4, 8 and so on. Zero needs its own case because doubling it would
    // stay at zero.
    if (b.size() == b.capacity())
        b.reserve(b.capacity() == 0 ? 1 : b.capacity() * 2);
    b.push_back(event);
    return true;
}

void ParticleCollisionEventBuffer::SortCurrent()
{
    dynamic_array<ParticleCollisionEvent>& b = m_Buffers[m_Current];
    // The sort isn't stable, so hits with the same ID end up next to each other but in no promised
    // order.
    std::sort(b.begin(), b.end(), [](const ParticleCollisionEvent& x, const ParticleCollisionEvent& y) {
        return x.rigidbodyOrColliderInstanceID < y.rigidbodyOrColliderInstanceID;
    });
}

void ParticleCollisionEventBuffer::Swap()
{
    // The index flips between 0 and 1 before the clear. Clearing first would throw away the events
    // just gathered; this way the older, already readable set is released.
    m_Current ^= 1;
    m_Buffers[m_Current].clear_dealloc();
}

void ParticleCollisionEventBuffer::Clear()
{
    for (auto& b : m_Buffers)
        b.clear_dealloc();
}

ParticleArrays::ParticleArrays()
    : position(kMemDynamicArray), velocity(kMemDynamicArray), moduleVelocity(kMemDynamicArray),
      rotationAxis(kMemDynamicArray), rotation(kMemDynamicArray), rotationSpeed(kMemDynamicArray),
      size(kMemDynamicArray), color(kMemDynamicArray), randomSeed(kMemDynamicArray), agePercent(kMemDynamicArray),
      invStartLifetime(kMemDynamicArray)
{
    for (auto& a : emitAccumulators)
        a = dynamic_array<float>(kMemDynamicArray);
}

// Arrays that are switched off keep whatever length they had, so they must not be indexed until
// their Ensure method or the accumulator setter has brought them to the particle count.
void ParticleArrays::Resize(size_t n)
{
    position.resize_uninitialized(n);
    velocity.resize_uninitialized(n);
    moduleVelocity.resize_uninitialized(n);
    rotation.resize_uninitialized(n);
    if (hasRotationSpeed)
        rotationSpeed.resize_uninitialized(n);
    size.resize_uninitialized(n);
    color.resize_uninitialized(n);
    randomSeed.resize_uninitialized(n);
    agePercent.resize_uninitialized(n);
    invStartLifetime.resize_uninitialized(n);
    if (hasRotationAxis)
        rotationAxis.resize_uninitialized(n);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        emitAccumulators[i].resize_uninitialized(n);
}

void ParticleArrays::Reserve(size_t n)
{
    position.reserve(n);
    velocity.reserve(n);
    moduleVelocity.reserve(n);
    rotation.reserve(n);
    if (hasRotationSpeed)
        rotationSpeed.reserve(n);
    size.reserve(n);
    color.reserve(n);
    randomSeed.reserve(n);
    agePercent.reserve(n);
    invStartLifetime.reserve(n);
    if (hasRotationAxis)
        rotationAxis.reserve(n);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        emitAccumulators[i].reserve(n);
}

// Overwrites one particle with another and leaves the source in place; the count doesn't change.
void ParticleArrays::Copy(size_t d, size_t s)
{
    position[d] = position[s];
    velocity[d] = velocity[s];
    moduleVelocity[d] = moduleVelocity[s];
    rotation[d] = rotation[s];
    if (hasRotationSpeed)
        rotationSpeed[d] = rotationSpeed[s];
    size[d] = size[s];
    color[d] = color[s];
    randomSeed[d] = randomSeed[s];
    agePercent[d] = agePercent[s];
    invStartLifetime[d] = invStartLifetime[s];
    if (hasRotationAxis)
        rotationAxis[d] = rotationAxis[s];
    for (int i = 0; i < emitAccumulatorCount; ++i)
        emitAccumulators[i][d] = emitAccumulators[i][s];
}

void ParticleArrays::Swap(size_t i, size_t j)
{
    std::swap(position[i], position[j]);
    std::swap(velocity[i], velocity[j]);
    std::swap(moduleVelocity[i], moduleVelocity[j]);
    std::swap(rotation[i], rotation[j]);
    if (hasRotationSpeed)
        std::swap(rotationSpeed[i], rotationSpeed[j]);
    std::swap(size[i], size[j]);
    std::swap(color[i], color[j]);
    std::swap(randomSeed[i], randomSeed[j]);
    std::swap(agePercent[i], agePercent[j]);
    std::swap(invStartLifetime[i], invStartLifetime[j]);
    if (hasRotationAxis)
        std::swap(rotationAxis[i], rotationAxis[j]);
    for (int k = 0; k < emitAccumulatorCount; ++k)
        std::swap(emitAccumulators[k][i], emitAccumulators[k][j]);
}

void ParticleArrays::AppendFrom(const ParticleArrays& source, size_t start, bool copyAxis, bool copyAccumulators)
{
    const size_t n = source.GetParticleCount();
    // An empty source may have no storage, so returning here keeps a null pointer out of memcpy.
    if (n == 0)
        return;
    // Copies raw bytes and never grows the destination, so each array in use must already hold
    // start + n entries.
    const auto copy = [&](auto& to, const auto& from) {
        std::memcpy(to.data() + start, from.data(), n * sizeof(from[0]));
    };
    copy(position, source.position);
    copy(velocity, source.velocity);
    copy(moduleVelocity, source.moduleVelocity);
    copy(rotation, source.rotation);
    if (hasRotationSpeed)
    {
        // A source without speeds contributes particles that don't spin, instead of leaving
        // uninitialized values.
        if (source.hasRotationSpeed)
            copy(rotationSpeed, source.rotationSpeed);
        else
            std::fill(rotationSpeed.begin() + start, rotationSpeed.begin() + start + n, 0.0f);
    }
    copy(size, source.size);
    copy(color, source.color);
    copy(randomSeed, source.randomSeed);
    copy(agePercent, source.agePercent);
    copy(invStartLifetime, source.invStartLifetime);
    if (hasRotationAxis)
    {
        // Without an axis to copy, the new particles get the up axis, the same default
        // EnsureRotationAxis uses.
        if (copyAxis && source.hasRotationAxis)
            copy(rotationAxis, source.rotationAxis);
        else
            std::fill(rotationAxis.begin() + start, rotationAxis.begin() + start + n, Vector3f(0.0f, 1.0f, 0.0f));
    }
    for (int i = 0; i < emitAccumulatorCount; ++i)
    {
        // With two accumulators here and one in the source, the first is copied and the second
        // starts at zero; with copying off both start at zero.
        if (copyAccumulators && i < source.emitAccumulatorCount)
            copy(emitAccumulators[i], source.emitAccumulators[i]);
        else
            std::fill(emitAccumulators[i].begin() + start, emitAccumulators[i].begin() + start + n, 0.0f);
    }
}

size_t ParticleArrays::BytesPerParticle() const
{
    // The six 4-byte values are rotation, size, colour, seed, age and inverse lifetime. The base
    // is 36 + 24 = 60 bytes; speed adds 4, axis 12 and two accumulators 8, which gives the 84 of
    // kParticleMaxBytes.
    return 3 * sizeof(Vector3f) + 6 * 4 + (hasRotationSpeed ? 4 : 0) + (hasRotationAxis ? sizeof(Vector3f) : 0) +
           4 * static_cast<size_t>(emitAccumulatorCount);
}

// The block must hold n * BytesPerParticle() bytes, and the optional flags and accumulator count
// must be set beforehand because they decide which views are laid out. For 100 particles velocity
// starts at byte 1200 and rotation at 3600.
void ParticleArrays::AssignExternal(uint8_t* block, size_t n)
{
    uint8_t* p = block;
    const auto view = [&](auto& a) {
        using E = std::remove_reference_t<decltype(a[0])>;
        E* first = reinterpret_cast<E*>(p);
        a.assign_external(first, first + n);
        p += n * sizeof(E);
    };
    view(position);
    view(velocity);
    view(moduleVelocity);
    view(rotation);
    if (hasRotationSpeed)
        view(rotationSpeed);
    view(size);
    view(color);
    view(randomSeed);
    view(agePercent);
    view(invStartLifetime);
    if (hasRotationAxis)
        view(rotationAxis);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        view(emitAccumulators[i]);
}

void ParticleArrays::SetEmitAccumulatorCount(int n)
{
    n = std::clamp(n, 0, static_cast<int>(kMaxEmitAccumulators));
    // Only arrays joining the set are touched, with added entries set to 0. Lowering the count
    // merely leaves the extra arrays out of later operations.
    for (int i = emitAccumulatorCount; i < n; ++i)
        emitAccumulators[i].resize_initialized(GetParticleCount(), 0.0f);
    emitAccumulatorCount = n;
}

// Each call zeroes all speeds, even if the array was already kept, so it belongs before any speeds
// are written.
void ParticleArrays::EnsureRotationSpeed()
{
    hasRotationSpeed = true;
    rotationSpeed.resize_uninitialized(GetParticleCount());
    std::fill(rotationSpeed.begin(), rotationSpeed.end(), 0.0f);
}

void ParticleArrays::EnsureRotationAxis()
{
    hasRotationAxis = true;
    rotationAxis.resize_uninitialized(GetParticleCount());
    std::fill(rotationAxis.begin(), rotationAxis.end(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleArrays::SetCollisionEventsEnabled(bool enabled)
{
    // Only the change from on to off drops events, from both buffers; repeating the current
    // setting costs nothing.
    if (collisionEventsEnabled && !enabled)
        collisionEvents.Clear();
    collisionEventsEnabled = enabled;
}

void ParticleRenderValues::Swap(size_t i, size_t j)
{
    std::swap(color[i], color[j]);
    std::swap(size[i], size[j]);
    if (sheetFrame != nullptr)
        std::swap(sheetFrame[i], sheetFrame[j]);
}

void ParticleRenderValues::AllocateSheetFrames()
{
    // Releasing first keeps a repeated call from leaking the earlier array. A capacity of 0 still
    // allocates one float. The entries are uninitialized until written.
    ReleaseSheetFrames();
    sheetFrame = static_cast<float*>(
        AllocateWithLabel(sizeof(float) * (capacity > 0 ? capacity : 1), kMemParticles, 0, 16, __FILE__, __LINE__));
}

void ParticleRenderValues::ReleaseSheetFrames()
{
    if (sheetFrame != nullptr)
        FreeWithLabel(sheetFrame, kMemParticles);
    // The null pointer makes a second release harmless and tells Swap there is no sheet data.
    sheetFrame = nullptr;
}
