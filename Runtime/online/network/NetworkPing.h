#pragma once
// Round-trip measurement, the device's own IPv4 addresses and a host name's
// first IPv4 address. A ping runs on a thread of its own, one request at a
// time: an ICMP echo over the unprivileged ICMP socket where the system
// allows it, else a UDP echo to the request's echo port (an echo service of
// ours). The request is shared between its requester, the manager's queue
// and the thread: its fields under its mutex, its references counted
// atomically.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class PingTime
{
public:
    explicit PingTime(const std::string& address, uint16_t echoPort = 7);
    // The requester's reference comes with the record.
    void Retain() { m_References.fetch_add(1, std::memory_order_acq_rel); }
    void Release();

    std::string GetAddress() const;
    uint16_t GetEchoPort() const { return m_EchoPort; }
    int32_t GetTime() const;
    bool IsDone() const;
    // Whether the measurement went through the UDP echo (no ICMP socket).
    bool UsedUdpEcho() const;
    void SetResult(int32_t time, bool done, bool udp);
    void SetPending();

private:
    ~PingTime() = default;
    mutable std::mutex m_Mutex;
    int32_t m_Time = -1;
    bool m_Done = false;
    bool m_Udp = false;
    std::string m_Address;
    const uint16_t m_EchoPort;
    std::atomic<int32_t> m_References{1};
};

// The ping thread's quit request, shared with the thread.
struct PingThreadState
{
    std::atomic<bool> running{false};
};

// Measures one request and releases the thread's reference; returns 0.
int PingThreadMain(PingTime* request);

// The Internet checksum (RFC 1071) over the bytes.
uint16_t InternetChecksum(const uint8_t* data, size_t length);

// Up to 10 dotted IPv4 texts of interfaces that are up, loopback left out,
// each in a zero-filled 16-byte slot; gives the count.
int GetLocalAddresses(char slots[10][16]);
// The first IPv4 address of the host name, in network byte order; false for
// an empty name or one that does not resolve (the address is left).
bool ResolveHostIPv4(const char* host, uint32_t& binaryAddress);
