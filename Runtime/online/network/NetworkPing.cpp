/*
 * PingThreadMain takes one PingTime through a whole measurement: mark it pending, open a socket,
 * send a single 64-byte echo, wait up to a second for the answer and store the outcome. Requester
 * and thread meet only in that PingTime, whose results are guarded by its mutex and whose last
 * Release() deletes it. The thread therefore gives up its reference on each way out and does not
 * touch the request afterwards. The two address helpers at the end are independent of pings and
 * keep no state.
 */
#include "Runtime/online/network/NetworkPing.h"

#include "Platform/raknet/RakNetTypes.h"
#include "core/log/LogAssert.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

PingTime::PingTime(const std::string& address, uint16_t echoPort) : m_Address(address), m_EchoPort(echoPort) {}

void PingTime::Release()
{
    // fetch_sub gives the count before the subtraction, so 1 means the last reference just went.
    // The acquire-release order makes the other holders' writes visible before the delete.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::string PingTime::GetAddress() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Address;
}

int32_t PingTime::GetTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Done;
}

bool PingTime::UsedUdpEcho() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Udp;
}

void PingTime::SetResult(int32_t time, bool done, bool udp)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = time;
    m_Done = done;
    m_Udp = udp;
}

void PingTime::SetPending()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = -1;
    m_Done = false;
}

// Sums 16-bit words as they lie in memory, folds the carries back in and inverts. On a
// little-endian device the bytes 01 02 03 give 0x0201 + 0x03 = 0x0204, so the result is 0xFDFB.
uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (i < length)
        sum += data[i];
    // The first fold can carry again, hence the second: 0x1FFFF becomes 0x10000, then 0x10001,
    // whose low 16 bits are the folded sum.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

namespace
{
// The ICMP socket where the system allows it; else a UDP socket to the
// echo port (ping_group_range may leave ICMP sockets to nobody).
int OpenPingSocket(bool& udp)
{
    udp = false;
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    // Only a refused or unknown ICMP socket leads to UDP; on another error the -1 goes back with
    // udp still false.
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EPROTONOSUPPORT))
        return fd;
    udp = true;
    return socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}
} // namespace

int PingThreadMain(PingTime* request)
{
    request->SetPending();
    std::string address = request->GetAddress();
    if (address.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        request->Release();
        return 0;
    }
    bool udp = false;
    int fd = OpenPingSocket(udp);
    if (fd < 0)
    {
        perror("Ping: Error creating socket");
        request->Release();
        return 0;
    }
    // Bounds the recv below to one second, so a lost answer cannot hold the thread forever.
    timeval timeout{1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        perror("Ping: Error setting socket options");
        close(fd);
        request->Release();
        return 0;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr(address.c_str());
    to.sin_port = udp ? htons(request->GetEchoPort()) : 0;
    // On a datagram socket this sends nothing; it fixes the peer, so send and recv need no address
    // and datagrams from other peers are not delivered.
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
    {
        perror("Ping: Error during connect");
        close(fd);
        request->Release();
        return 0;
    }
    uint8_t echo[64];
    echo[0] = 8; // echo request
    echo[1] = 0;
    std::memset(echo + 2, 0, 6); // checksum, identifier, sequence
    std::memset(echo + 8, 'X', 56);
    // Computed while the checksum field is still zero, then stored in the same byte order the
    // words were read in.
    uint16_t checksum = InternetChecksum(echo, sizeof(echo));
    std::memcpy(echo + 2, &checksum, 2);
    uint64_t t0 = raknet::GetTimeMS();
    if (send(fd, echo, sizeof(echo), 0) != static_cast<ssize_t>(sizeof(echo)))
    {
        perror("Ping: Error sending ICMP packet");
        close(fd);
        request->Release();
        return 0;
    }
    uint8_t answer[64];
    ssize_t received = recv(fd, answer, sizeof(answer), 0);
    // Stays -1 when recv fails or times out; the request is still reported as done below.
    int32_t result = -1;
    if (received < 0)
        perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
    {
        ConsolePrintf("Ping: Nothing to receive");
        close(fd);
        request->Release();
        return 0;
    }
    else
        result = static_cast<int32_t>(raknet::GetTimeMS() - t0);
    if (close(fd) != 0)
        perror("Ping: Error closing socket");
    // Must come before Release(), which may delete the request.
    request->SetResult(result, true, udp);
    request->Release();
    return 0;
}

int GetLocalAddresses(char slots[10][16])
{
    std::memset(slots, 0, 10 * 16);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* a = list; a != nullptr && count < 10; a = a->ifa_next)
    {
        if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_UP) == 0 || a->ifa_addr->sa_family != AF_INET)
            continue;
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, slots[count], 16) == nullptr)
        {
            ConsoleProblemPrintf("%s: inet_ntop failed!\n", a->ifa_name);
            std::memset(slots[count], 0, 16);
            continue;
        }
        if (std::strcmp(slots[count], "127.0.0.1") == 0)
        {
            // The slot is wiped because count does not advance: the next interface reuses it, and
            // a shorter text would leave old characters behind its terminator.
            std::memset(slots[count], 0, 16);
            continue;
        }
        ++count;
    }
    freeifaddrs(list);
    return count;
}

bool ResolveHostIPv4(const char* host, uint32_t& binaryAddress)
{
    if (host == nullptr || *host == 0)
        return false;
    hostent* found = gethostbyname(host);
    if (found == nullptr || found->h_addr_list[0] == nullptr || found->h_length != 4)
        return false;
    // Copied at once, as gethostbyname keeps its result in storage that a later lookup may
    // overwrite.
    std::memcpy(&binaryAddress, found->h_addr_list[0], 4);
    return true;
}
