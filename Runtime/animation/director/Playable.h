#pragma once
// The playable graph: a tree of Playable nodes whose inputs carry weights. A
// player plays a root; every frame the tree is walked from the root to
// prepare the nodes that contribute, and the walk folds the connections into
// a topology hash that changes whenever an input is connected, replaced or
// disconnected. The animation playables derive from Playable.
//
// Port arrays come from a pool of five size classes (4, 8, 16, 32, 64 ports)
// recycled through lock-free stacks, so building and tearing down graphs does
// not reach the allocator once the pool is warm. Connections and weights of
// one graph are changed by one thread at a time.
#include <atomic>
#include <cstdint>

#include "core/memory/dynamic_array.h"
#include "core/threads/LockFreeStack.h"

class Playable;
class AnimationPlayable;

// The frame data a graph's prepare walk hands every node.
struct DirectorFrameData
{
    uint32_t updateCount = 0;
    double time = 0;
    double previousTime = 0;
    int32_t frameCount = 0; // the clock's frame count at the last advance
};

// The output target that stands for the graph's player.
inline Playable* PlayerOutputMarker()
{
    return reinterpret_cast<Playable*>(uintptr_t(2));
}
inline bool IsRealPlayable(const Playable* p)
{
    return p != nullptr && p != PlayerOutputMarker();
}

struct PlayableInputPort
{
    float weight = 1;
    Playable* playable = nullptr; // null when empty
};

// One node's ports; the link is used while the storage sits in its pool.
struct PlayablePortStorage
{
    PlayablePortStorage* next = nullptr;
    dynamic_array<PlayableInputPort> inputs;
    dynamic_array<Playable*> outputs; // null, PlayerOutputMarker() or the playable fed
    int32_t sizeClass = 0;
};

// The one pool of port storages, shared by every thread.
class PlayableStoragePool
{
public:
    static constexpr int32_t kSizeClassCount = 5;
    static uint32_t Capacity(int32_t sizeClass) { return 4u << sizeClass; }

    static PlayableStoragePool& Get();

    // A storage of the class with no ports.
    PlayablePortStorage* Take(int32_t sizeClass);
    void Return(PlayablePortStorage* storage);
    // Room for one more input: the next class's storage with the ports
    // copied (the old one returned), or in the largest class both arrays
    // doubled in place.
    void Grow(PlayablePortStorage*& storage);
    // Once per frame: after a class ran dry, every class in use whose stack
    // is empty gets allocated count x growth factor new storages.
    void Replenish();
    // Frees every pooled storage (shutdown); storages in use stay with their
    // nodes.
    void FreePooled();

    int32_t GetAllocatedCount(int32_t sizeClass) const;
    int32_t GetInUseCount(int32_t sizeClass) const;
    bool IsDry() const;

private:
    PlayableStoragePool() = default;
    // The pooled storages go with the pool (program exit).
    ~PlayableStoragePool() { FreePooled(); }
    PlayablePortStorage* Create(int32_t sizeClass);

    struct SizeClass
    {
        LockFreeStack free;
        std::atomic<int32_t> allocated{0};
        std::atomic<int32_t> inUse{0};
    };
    SizeClass m_Classes[kSizeClassCount];
    float m_GrowthFactor = 1.0f;
    std::atomic<int32_t> m_Dry{0};
};

class Playable
{
public:
    Playable();
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // True when the node has no script methods (every node here); the
    // animation playables answer false.
    virtual bool AllowsWorkerPrepare() const;
    virtual void PrepareFrame(const DirectorFrameData& frame);
    // Passed on to every connected input, in input order.
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void SetPlayState(int32_t state);
    virtual int32_t GetPlayState() const;
    virtual void ForwardToInputs(uint64_t a, uint64_t b);
    virtual void ProcessFrame(int32_t port, const DirectorFrameData& frame, void* player);
    virtual void ReleaseScriptObject();
    // Port -1 appends an input (weight 1); a port in range takes the source
    // unless it holds the player marker. True when set.
    virtual bool SetInputConnection(Playable* source, int32_t port);
    // Port -1 means 0; an occupied port or one beyond the outputs is refused
    // with an error. True when set.
    virtual bool SetOutputConnection(Playable* target, int32_t port);
    // The node as an animation playable, null for any other: animation trees
    // ask it of every input every frame, far cheaper than a dynamic cast.
    virtual AnimationPlayable* AsAnimation() { return nullptr; }

    enum : int32_t
    {
        kPlaying = 1
    };

    uint32_t GetInputCount() const { return uint32_t(m_Ports->inputs.size()); }
    Playable* GetInput(uint32_t port) const { return port < GetInputCount() ? m_Ports->inputs[port].playable : nullptr; }
    uint32_t GetOutputCount() const { return uint32_t(m_Ports->outputs.size()); }
    Playable* GetOutput(uint32_t port) const { return port < GetOutputCount() ? m_Ports->outputs[port] : nullptr; }
    // Ignored for a negative weight or a port beyond the inputs.
    void SetInputWeight(int32_t port, float weight);
    // -1 for a port beyond the inputs.
    float GetInputWeight(int32_t port) const;
    int32_t GetSizeClass() const { return m_Ports->sizeClass; }
    uint32_t GetScriptingHandle() const { return m_ScriptingHandle; }
    void* GetManagedObject() const { return m_ManagedObject; }

protected:
    friend bool ConnectPlayables(Playable*, Playable*, int32_t, int32_t);
    friend void DisconnectPlayableInput(Playable*, int32_t);
    PlayablePortStorage* Ports() const { return m_Ports; }

private:
    void* m_ManagedObject = nullptr;
    PlayablePortStorage* m_Ports = nullptr;
    int32_t m_PlayState = kPlaying;
    int16_t m_ScriptMethodIndex = -1;
    uint32_t m_ScriptingHandle = 0;
};

// Null for null or the player marker, else the node's managed object (none
// here).
void* GetPlayableScriptObject(const Playable* playable);

// Connects source's output to target's input. When the target is a real
// playable its input must take the source, then the source's output the
// target; a refused output undoes the input, so a failed call leaves the
// graph as it was. An input taken over from another source also empties
// that source's output. (root, PlayerOutputMarker(), -1, -1) marks the
// root's output 0 as the player's.
bool ConnectPlayables(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort);
// Empties an input port (its weight stays) and the output of the playable it
// held; an error for a port beyond the inputs; nothing for null.
void DisconnectPlayableInput(Playable* playable, int32_t port);

typedef void (*PlayableVisit)(void* userData, Playable* playable, Playable* parent, uint64_t a, uint64_t b,
                              uint64_t c);

struct PlayableTraversal
{
    PlayableVisit visit = nullptr;
    uint8_t allWorker = 1;
    uint64_t hash = 0;
    uint8_t followPlaying = 0; // walk playing inputs even at weight 0
};

// Walks the tree below playable: visits every node reached with a weight
// above 0, folds every input port (connected or not) into the hash, and
// follows an input when its weight is above 0 or, with followPlaying, when it
// is playing.
void TraversePlayables(PlayableTraversal& traversal, void* userData, Playable* playable, Playable* parent, uint64_t a,
                       uint64_t b, uint64_t c, float weight);
// The prepare visit of the director: userData is the DirectorFrameData.
void PreparePlayableVisit(void* userData, Playable* playable, Playable* parent, uint64_t a, uint64_t b, uint64_t c);
