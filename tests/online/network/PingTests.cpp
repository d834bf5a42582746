#include "Runtime/online/network/NetworkPing.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tools/netservers/NetServices.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace network_test;

TEST(NetworkPing, InternetChecksumFollowsTheRfc)
{
    // RFC 1071's example words, and an odd length whose last byte counts.
    const uint8_t words[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    uint16_t sum = InternetChecksum(words, sizeof(words));
    uint8_t bytes[2];
    std::memcpy(bytes, &sum, 2);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[1], 0x0D);
    const uint8_t odd[] = {0x01};
    EXPECT_EQ(InternetChecksum(odd, 1), static_cast<uint16_t>(~0x0001));
}

// Queued requests are measured one after the other on the ping thread; with
// no ICMP socket for this user the echo goes to our UDP echo service.
TEST(NetworkPing, MeasuresQueuedRequestsOneAtATime)
{
    netservers::UdpEcho echo;
    ASSERT_TRUE(echo.Start(0));
    Peer peer;
    PingTime* first = new PingTime("127.0.0.1", echo.Port());
    PingTime* second = new PingTime("127.0.0.1", echo.Port());
    peer.manager->QueuePing(first);
    peer.manager->QueuePing(second);
    ASSERT_TRUE(Pump({peer.manager}, [&] { return first->IsDone() && second->IsDone(); }));
    EXPECT_GE(first->GetTime(), 0);
    EXPECT_GE(second->GetTime(), 0);
    if (first->UsedUdpEcho())
    {
        EXPECT_EQ(echo.Echoed(), 2);
    }
    first->Release();
    second->Release();
}

TEST(NetworkPing, AnEmptyAddressIsReleasedWithoutAResult)
{
    velto::test::ScopedLogCapture capture;
    PingTime* request = new PingTime("");
    request->Retain(); // the thread's reference
    PingThreadMain(request);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->GetTime(), -1);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "No IP present in PingTime structure.");
    request->Release();
}

TEST(NetworkPing, LocalAddressesLeaveLoopbackOutAndFillZeroedSlots)
{
    char slots[10][16];
    std::memset(slots, 'x', sizeof(slots));
    int count = GetLocalAddresses(slots);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_STRNE(slots[i], "127.0.0.1");
        if (i >= count)
        {
            EXPECT_EQ(slots[i][0], 0) << i;
        }
    }
}
