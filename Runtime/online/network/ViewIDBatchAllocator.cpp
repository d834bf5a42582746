/*
 * Splits the view-ID space into equal batches and finds the player behind an ID. The server
 * numbers batches by their index in the owner table; a client is fed those numbers and cuts single
 * IDs from the matching ranges. Both need the same batch size, because ranges are computed from
 * the number alone.
 */
#include "Runtime/online/network/ViewIDBatchAllocator.h"

#include <algorithm>
#include <cstdint>

void ViewIDBatchAllocator::Initialise(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayerID,
                                      int32_t ownPlayerID)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_BatchOwners.clear();
    m_BatchesPerPlayer.clear();
    m_ReceivedBatches.clear();
    m_Available.clear();
    m_PendingRequests = 0;
    m_ServerRange = {0, 0};
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
}

int32_t ViewIDBatchAllocator::AllocateBatch(int32_t playerID)
{
    int32_t batch = static_cast<int32_t>(m_BatchOwners.size());
    // The batch's IDs must fit the largest allocated view ID.
    bool fits = m_BatchSize <= 0 || batch <= (NetworkViewID::kMaxAllocatedID - m_BatchSize + 1) / m_BatchSize;
    int32_t& held = m_BatchesPerPlayer[playerID];
    if (batch >= kMaxBatches || !fits || held >= kMaxBatchesPerPlayer)
        return -1;
    ++held;
    m_BatchOwners.push_back(playerID);
    return batch;
}

bool ViewIDBatchAllocator::FeedAvailableBatch(int32_t batch)
{
    // Dividing keeps batch * size + size within int32_t without overflowing in the test itself.
    if (batch < 0 || m_BatchSize <= 0 || batch > (INT32_MAX - m_BatchSize) / m_BatchSize)
        return false;
    m_ReceivedBatches.push_back(batch);
    m_Available.push_back({batch * m_BatchSize, m_BatchSize});
    return true;
}

int32_t ViewIDBatchAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.sceneFlag == 1)
        return m_ServerPlayerID;
    int32_t batch = m_BatchSize != 0 ? static_cast<int32_t>(id.id / static_cast<uint32_t>(m_BatchSize)) : 0;
    // With no received batches the owner table decides: at a size of 50, ID 173 lies in batch 3,
    // and an unallocated batch gives -1.
    if (m_ReceivedBatches.empty())
        return batch >= 0 && batch < static_cast<int32_t>(m_BatchOwners.size()) ? m_BatchOwners[batch] : -1;
    // A client knows only the batches it was given, so it puts any other ID down to the server.
    bool received = std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end();
    return received ? m_OwnPlayerID : m_ServerPlayerID;
}

NetworkViewID ViewIDBatchAllocator::AllocateViewID()
{
    for (auto& range : m_Available)
    {
        if (range.second > 0)
        {
            NetworkViewID id = NetworkViewID::Allocated(static_cast<uint32_t>(range.first));
            ++range.first;
            --range.second;
            return id;
        }
    }
    return NetworkViewID();
}

NetworkViewID ViewIDBatchAllocator::AllocateServerViewID()
{
    // A new batch is taken only when the last one is used up: batch 2 of size 50 becomes {100,
    // 50}, IDs 100 to 149. It counts towards the per-player limit too.
    if (m_ServerRange.second <= 0)
    {
        // A refused batch (-1) is no range: the server has no ID to give.
        const int32_t batch = AllocateBatch(m_OwnPlayerID);
        if (batch < 0 || m_BatchSize <= 0)
            return NetworkViewID();
        m_ServerRange = {batch * m_BatchSize, m_BatchSize};
    }
    NetworkViewID id = NetworkViewID::Allocated(static_cast<uint32_t>(m_ServerRange.first));
    ++m_ServerRange.first;
    --m_ServerRange.second;
    return id;
}
