#pragma once
// Hands out view-ID batches: the server records which player owns each batch
// it allocated; a client keeps the batches it was given and their ranges.
#include "Runtime/online/network/NetworkTypes.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class ViewIDBatchAllocator
{
public:
    static constexpr int32_t kMaxBatchesPerPlayer = 64;
    static constexpr int32_t kMaxBatches = 65536;

    void Initialise(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayerID, int32_t ownPlayerID);
    // -1 once the player holds kMaxBatchesPerPlayer batches or the table is
    // full: a client asking again and again must not grow it without bound.
    int32_t AllocateBatch(int32_t playerID);
    // False, and nothing kept, for a batch whose IDs would not fit an ID
    // (the number comes from the server's packet).
    bool FeedAvailableBatch(int32_t batch);
    int32_t FindOwner(const NetworkViewID& id) const;
    // The next free ID of the received ranges; the zero ID when none is left.
    NetworkViewID AllocateViewID();
    // The server's own IDs: from batches it allocates to itself.
    NetworkViewID AllocateServerViewID();

    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetOwnPlayerID() const { return m_OwnPlayerID; }
    int32_t GetServerPlayerID() const { return m_ServerPlayerID; }
    const std::vector<int32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    int32_t GetAllocatedBatchCount() const { return static_cast<int32_t>(m_BatchOwners.size()); }
    int32_t& PendingBatchRequests() { return m_PendingRequests; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::unordered_map<int32_t, int32_t> m_BatchesPerPlayer;
    std::vector<int32_t> m_ReceivedBatches;
    std::vector<std::pair<int32_t, int32_t>> m_Available; // first ID, count
    std::pair<int32_t, int32_t> m_ServerRange{0, 0};
    int32_t m_BatchSize = 50;
    int32_t m_MinimumAvailable = 100;
    int32_t m_PendingRequests = 0;
    int32_t m_OwnPlayerID = -1;
    int32_t m_ServerPlayerID = 0;
};
