/*
 * Gives each node its ports from a shared pool, links nodes to one another, and walks the
 * resulting tree. A link is stored at both ends, in the target's inputs and in the source's
 * outputs, and ConnectPlayables and DisconnectPlayableInput keep the two in step. The walk goes
 * from a root down through the inputs, multiplying weights on the way; time and play state spread
 * down the same inputs. A request that finds a pool stack empty allocates at once and raises a
 * flag, which lets Replenish refill in bulk later.
 */
#include "Runtime/animation/director/Playable.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

PlayableStoragePool& PlayableStoragePool::Get()
{
    static PlayableStoragePool pool;
    return pool;
}

// Counts the storage as allocated but not as in use; Take adds that, so Replenish can create
// spares without changing the in-use count. Class 2, for example, reserves 4 << 2 = 16 inputs and
// outputs.
PlayablePortStorage* PlayableStoragePool::Create(int32_t sizeClass)
{
    PlayablePortStorage* s = new PlayablePortStorage();
    s->sizeClass = sizeClass;
    s->inputs.reserve(Capacity(sizeClass));
    s->outputs.reserve(Capacity(sizeClass));
    m_Classes[sizeClass].allocated.fetch_add(1);
    return s;
}

PlayablePortStorage* PlayableStoragePool::Take(int32_t sizeClass)
{
    SizeClass& c = m_Classes[sizeClass];
    PlayablePortStorage* s = static_cast<PlayablePortStorage*>(c.free.Pop());
    if (s == nullptr)
    {
        s = Create(sizeClass);
        int32_t expected = 0;
        // Only the first miss since the last Replenish writes the flag; later ones find it already
        // 1.
        m_Dry.compare_exchange_strong(expected, 1);
    }
    c.inUse.fetch_add(1);
    // Return pushes storages with their old ports still in them, so they are emptied here before a
    // new owner sees them.
    s->inputs.clear();
    s->outputs.clear();
    return s;
}

void PlayableStoragePool::Return(PlayablePortStorage* storage)
{
    if (storage == nullptr)
        return;
    // The size class is read before the push: once on the stack, the storage can be popped by
    // another thread and must not be touched here.
    SizeClass& c = m_Classes[storage->sizeClass];
    c.inUse.fetch_sub(1);
    c.free.Push(storage);
}

// Replaces the caller's pointer, so a storage pointer fetched before the call may refer to a
// storage that is already back in the pool.
void PlayableStoragePool::Grow(PlayablePortStorage*& storage)
{
    if (storage->sizeClass + 1 < kSizeClassCount)
    {
        PlayablePortStorage* bigger = Take(storage->sizeClass + 1);
        bigger->inputs.assign(storage->inputs.begin(), storage->inputs.end());
        bigger->outputs.assign(storage->outputs.begin(), storage->outputs.end());
        Return(storage);
        storage = bigger;
        return;
    }
    // The size class stays the largest one, so the storage later returns to that stack with its
    // enlarged arrays, for example 128 ports instead of 64.
    storage->inputs.reserve(storage->inputs.capacity() * 2);
    storage->outputs.reserve(storage->outputs.capacity() * 2);
}

void PlayableStoragePool::Replenish()
{
    if (m_Dry.load() == 0)
        return;
    for (int32_t k = 0; k < kSizeClassCount; ++k)
    {
        SizeClass& c = m_Classes[k];
        // Read once before the loop, because Create raises the count with each new storage. With a
        // factor of 1, a class with 6 allocated gets 6 more and ends at 12.
        const int32_t allocated = c.allocated.load();
        if (allocated <= 0 || !c.free.IsEmpty())
            continue;
        const int32_t n = int32_t(float(allocated) * m_GrowthFactor);
        for (int32_t i = 0; i < n; ++i)
            c.free.Push(Create(k));
    }
    m_Dry.store(0);
}

void PlayableStoragePool::FreePooled()
{
    for (SizeClass& c : m_Classes)
    {
        while (PlayablePortStorage* s = static_cast<PlayablePortStorage*>(c.free.Pop()))
        {
            c.allocated.fetch_sub(1);
            delete s;
        }
    }
}

int32_t PlayableStoragePool::GetAllocatedCount(int32_t sizeClass) const
{
    return m_Classes[sizeClass].allocated.load();
}

int32_t PlayableStoragePool::GetInUseCount(int32_t sizeClass) const
{
    return m_Classes[sizeClass].inUse.load();
}

bool PlayableStoragePool::IsDry() const
{
    return m_Dry.load() != 0;
}

// A node starts with no inputs and one empty output. SetOutputConnection fills existing outputs
// but adds none, so output 0 has to exist from the start.
Playable::Playable() : m_Ports(PlayableStoragePool::Get().Take(0))
{
    m_Ports->outputs.push_back(nullptr);
}

Playable::~Playable()
{
    PlayableStoragePool::Get().Return(m_Ports);
}

bool Playable::AllowsWorkerPrepare() const
{
    return m_ScriptMethodIndex == -1;
}

void Playable::PrepareFrame(const DirectorFrameData&) {}

// The base node keeps no time of its own, which is why GetTime answers 0; it only hands the value
// down.
void Playable::SetTime(double time)
{
    for (const PlayableInputPort& in : m_Ports->inputs)
        if (in.playable)
            in.playable->SetTime(time);
}

double Playable::GetTime() const
{
    return 0.0;
}

// Sets this node before its inputs. TraversePlayables compares this state with kPlaying to decide
// whether to follow an input of weight 0.
void Playable::SetPlayState(int32_t state)
{
    m_PlayState = state;
    for (const PlayableInputPort& in : m_Ports->inputs)
        if (in.playable)
            in.playable->SetPlayState(state);
}

int32_t Playable::GetPlayState() const
{
    return m_PlayState;
}

void Playable::ForwardToInputs(uint64_t a, uint64_t b)
{
    for (const PlayableInputPort& in : m_Ports->inputs)
        if (in.playable)
            in.playable->ForwardToInputs(a, b);
}

void Playable::ProcessFrame(int32_t, const DirectorFrameData&, void*) {}

void Playable::ReleaseScriptObject()
{
    // Nodes here carry no managed object; the handle stays 0.
    m_ScriptingHandle = 0;
}

// Changes the target's side only. A source that is replaced here still names this node in its
// outputs until ConnectPlayables clears that.
bool Playable::SetInputConnection(Playable* source, int32_t port)
{
    if (port == -1)
    {
        // Grows one port early: with capacity 4 and 3 inputs, 3 + 1 >= 4 moves the ports to the
        // next class, and the fourth input lands there.
        if (m_Ports->inputs.size() + 1 >= m_Ports->inputs.capacity())
            PlayableStoragePool::Get().Grow(m_Ports);
        PlayableInputPort in;
        in.weight = 1.0f;
        in.playable = source;
        m_Ports->inputs.push_back(in);
        return true;
    }
    if (port < 0 || uint32_t(port) >= m_Ports->inputs.size())
        return false;
    if (m_Ports->inputs[port].playable == PlayerOutputMarker())
        return false;
    m_Ports->inputs[port].playable = source;
    return true;
}

bool Playable::SetOutputConnection(Playable* target, int32_t port)
{
    if (port == -1)
        port = 0;
    VELTO_FAIL_IF_V(port < 0 || uint32_t(port) >= m_Ports->outputs.size(),
                    "attempting to explicitely set an output connection to a non-existing port", false);
    Playable*& slot = m_Ports->outputs[port];
    // Only a real playable blocks the port. The player marker may be overwritten, so a root that
    // was played can become another node's input. Setting the same target again, or null, is
    // refused too while a playable is connected.
    VELTO_FAIL_IF_V(slot != nullptr && slot != PlayerOutputMarker(),
                    FormatString("Cannot connect output %d, it is already connected, the tree topology will be "
                                 "invalid. Disconnect it first",
                                 port),
                    false);
    slot = target;
    return true;
}

void Playable::SetInputWeight(int32_t port, float weight)
{
    if (weight < 0 || port < 0 || uint32_t(port) >= m_Ports->inputs.size())
        return;
    m_Ports->inputs[port].weight = weight;
}

float Playable::GetInputWeight(int32_t port) const
{
    if (port < 0 || uint32_t(port) >= m_Ports->inputs.size())
        return -1.0f;
    return m_Ports->inputs[port].weight;
}

void* GetPlayableScriptObject(const Playable* playable)
{
    return IsRealPlayable(playable) ? playable->GetManagedObject() : nullptr;
}

bool ConnectPlayables(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    // Both are recorded before SetInputConnection overwrites the port: the undo and the final
    // cleanup need the old source. For a port out of range, previous stays null and
    // SetInputConnection refuses the call.
    Playable* previous = nullptr;
    bool appended = false;
    if (IsRealPlayable(target))
    {
        PlayablePortStorage* ports = target->Ports();
        appended = targetInputPort == -1;
        if (!appended && targetInputPort >= 0 && uint32_t(targetInputPort) < ports->inputs.size())
            previous = ports->inputs[targetInputPort].playable;
        if (!target->SetInputConnection(source, targetInputPort))
            return false;
    }
    // A null source has no output to set, so the call then just empties the given input port, or
    // appends an empty one for -1.
    if (source != nullptr && !source->SetOutputConnection(target, sourceOutputPort))
    {
        if (IsRealPlayable(target))
        {
            // Fetched again because appending may have moved the ports to a bigger storage,
            // leaving the earlier pointer stale.
            PlayablePortStorage* ports = target->Ports();
            if (appended)
                ports->inputs.pop_back();
            else
                ports->inputs[targetInputPort].playable = previous;
        }
        return false;
    }
    // The source replaced here no longer feeds this target.
    if (IsRealPlayable(previous) && previous != source)
    {
        PlayablePortStorage* old = previous->Ports();
        for (Playable*& out : old->outputs)
            if (out == target)
                out = nullptr;
    }
    return true;
}

void DisconnectPlayableInput(Playable* playable, int32_t port)
{
    if (playable == nullptr)
        return;
    PlayablePortStorage* ports = playable->Ports();
    VELTO_FAIL_IF(port < 0 || uint32_t(port) >= ports->inputs.size(),
                  FormatString("Attempt to disconnect invalid input (%d)", port));
    Playable* input = ports->inputs[port].playable;
    // The marker is not an object, so only a real playable has its output cleared. The input port
    // itself remains, which keeps the indices of the later inputs unchanged.
    if (IsRealPlayable(input) && input->GetOutputCount() > 0)
        input->Ports()->outputs[0] = nullptr;
    ports->inputs[port].playable = nullptr;
}

void TraversePlayables(PlayableTraversal& traversal, void* userData, Playable* playable, Playable* parent, uint64_t a,
                       uint64_t b, uint64_t c, float weight)
{
    if (!IsRealPlayable(playable))
        return;
    // A null parent marks the start of a walk and resets the results; a call with a parent adds to
    // what is already there.
    if (parent == nullptr)
    {
        traversal.hash = 0;
        traversal.allWorker = 1;
    }
    // Tested before the weight, so a node that is walked but not visited can clear the flag too.
    // Once 0, it stays 0 for the rest of the walk.
    if (traversal.allWorker && !playable->AllowsWorkerPrepare())
        traversal.allWorker = 0;
    // A parent is visited before its inputs are read, so they are prepared after it.
    if (weight > 0 && traversal.visit)
        traversal.visit(userData, playable, parent, a, b, c);
    const uint32_t n = playable->GetInputCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        Playable* input = playable->GetInput(i);
        const uint64_t f = uint64_t(reinterpret_cast<uintptr_t>(input)) * 0x106689D45497FDB5ull;
        // Rotating by the port number makes the order of inputs count, which a plain xor would
        // lose. Port 0 rotates by 1, port 62 by 63 and port 63 by 0; that last case is handled
        // apart because a shift by 64 is undefined. A null input adds 0. Inputs are folded in even
        // when they are not followed, but nothing below those is.
        const uint32_t r = (i + 1) & 63;
        traversal.hash ^= r ? (f << r) | (f >> (64 - r)) : f;
        const float portWeight = playable->GetInputWeight(int32_t(i));
        // Weights multiply along the path: 0.5 and then 0.4 reach a node as 0.2. A playing input
        // at weight 0 is followed with a product of 0, so its whole subtree is walked and hashed
        // but not visited.
        if (IsRealPlayable(input) && input->GetPlayState() == Playable::kPlaying && traversal.followPlaying)
            TraversePlayables(traversal, userData, input, playable, a, b, c, portWeight * weight);
        else if (IsRealPlayable(input) && portWeight > 0)
            TraversePlayables(traversal, userData, input, playable, a, b, c, portWeight * weight);
    }
}

void PreparePlayableVisit(void* userData, Playable* playable, Playable*, uint64_t, uint64_t, uint64_t)
{
    playable->PrepareFrame(*static_cast<const DirectorFrameData*>(userData));
}
