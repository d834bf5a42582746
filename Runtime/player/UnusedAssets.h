#pragma once
// The unused-asset collection: a mark-and-sweep over every live object with
// the scene's components, the global managers and objects marked to be kept
// as roots, optionally the managed heap as a further source of references.
// It runs as the main-thread half of an UnloadUnusedAssetsOperation while the
// loading thread waits.
#include "Runtime/objects/AsyncOperation.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool walkManagedHeap) : m_WalkManagedHeap(walkManagedHeap) {}
    void Perform() override;
    void IntegrateMainThread() override;
    bool CanProceedWithoutIntegration() override { return false; }
    bool GetWalkManagedHeap() const { return m_WalkManagedHeap; }

private:
    bool m_WalkManagedHeap;
};

// Queued; the caller holds one reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool walkManagedHeap);

// Main thread only.
void CollectUnusedAssets(bool walkManagedHeap);

