/*
 * Runs one connection test through a transport peer of its own, apart from the game's. The
 * constructor begins connecting to the tester; repeated Update calls then receive packets and pass
 * them to HandlePacket, which starts the test once connected and later turns the answer into a
 * status. A positive mode marks a running test, and Finish sets it to 0 together with the result.
 */
#include "Runtime/online/network/ConnectionTester.h"

#include "core/log/LogAssert.h"
#include "Runtime/online/network/NetworkManager.h"

using namespace raknet;

namespace
{
constexpr uint8_t kIdTestRequest = 253;
constexpr uint8_t kIdTestAddressUsable = 254;
constexpr time_t kTestTimeoutSeconds = 60;
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& tester, int mode)
    : m_Manager(manager), m_Status(-1), m_TestMode(mode), m_Peer(CreatePeer()), m_TesterAddress(tester),
      m_StartTime(std::time(nullptr))
{
    // Connect only begins the attempt; its outcome arrives later as a packet in Update. The status
    // stays -1 meanwhile, while a failed start gives -2 and mode 0 at once.
    if (!m_Peer->Startup(1, 10, 0) || !m_Peer->Connect(tester.ToString(false).c_str(), tester.port, "", 0, 12, 500, 0))
    {
        m_Status = -2;
        m_TestMode = 0;
        return;
    }
    m_Peer->AttachPlugin(&m_Detection);
}

ConnectionTester::~ConnectionTester()
{
    // The plugin is a member of this object, so it is taken off the peer before either is
    // destroyed.
    m_Peer->DetachPlugin(&m_Detection);
    DestroyPeer(m_Peer);
}

void ConnectionTester::Finish(int status)
{
    m_Status = status;
    m_TestMode = 0;
}

void ConnectionTester::ReportReachable()
{
    // The evidence came in at the game peer, not at this one. With the mode cleared, the next
    // Update returns 2 without reading any more packets here.
    Finish(2);
    m_Peer->Shutdown(200, 0, kLowPriority);
}

void ConnectionTester::StartTest()
{
    if (m_TestMode == 1)
    {
        m_Manager.Log(kNetLogInfo, 0, "Starting NAT connection test.");
        // The plugin's result comes back as a NAT type packet, which HandlePacket turns into a
        // status.
        m_Detection.DetectNATType(m_TesterAddress);
        return;
    }
    BitStream out;
    out.WriteUInt8(kIdTestRequest);
    out.WriteUInt32(static_cast<uint32_t>(m_Manager.GetPort()));
    m_Peer->Send(out, kHighPriority, kReliable, 0, m_TesterAddress, false);
    m_Peer->FlushSends();
    m_Manager.Log(kNetLogInfo, 0, "Connection Tester requesting test on external IP and port %d", m_Manager.GetPort());
}

int ConnectionTester::Update()
{
    if (m_TestMode > 0 && std::time(nullptr) - m_StartTime > kTestTimeoutSeconds)
    {
        LogString("Timeout during connection test");
        m_TestMode = 0;
        return -2;
    }
    if (!m_Peer->IsActive() || m_TestMode <= 0)
        return m_Status;
    while (Packet* p = m_Peer->Receive())
    {
        const bool ends = HandlePacket(*p);
        // Each received packet goes back to the peer before the loop can end; packets queued
        // behind a final one are not read.
        m_Peer->DeallocatePacket(p);
        if (ends)
        {
            m_Peer->Shutdown(200, 0, kLowPriority);
            break;
        }
    }
    return m_Status;
}

bool ConnectionTester::HandlePacket(const Packet& p)
{
    if (p.length == 0)
        return false;
    std::string from = p.systemAddress.ToString();
    // A case ends the test unless it clears this, as connecting and unknown messages do.
    bool ends = true;
    switch (p.data[0])
    {
        case kIdAlreadyConnected:
            m_Manager.Log(kNetLogInfo, 0, "Already connected to connection tester, attempting to trigger new test.");
            [[fallthrough]];
        case kIdConnectionAccepted:
            StartTest();
            ends = false;
            break;
        case kIdConnectionAttemptFailed:
            m_Manager.Log(kNetLogInfo, 0, "Failed to connect to connection tester at %s", from.c_str());
            Finish(-2);
            break;
        case kIdNoFreeIncomingConnections:
            m_Manager.Log(kNetLogErrorUnlessQuiet, 0,
                          "The connection tester is not accepting new connections, test finished.");
            Finish(-2);
            break;
        case kIdDisconnected:
            m_Manager.Log(kNetLogInfo, 0, "Disconnected from connection tester.");
            Finish(-2);
            break;
        case kIdConnectionLost:
            m_Manager.Log(kNetLogErrorUnlessQuiet, 0, "Lost connection to connection tester.");
            Finish(-2);
            break;
        case kIdBanned:
            m_Manager.Log(kNetLogInfo, 0, "The connection tester has banned this connection.");
            Finish(-2);
            break;
        case kIdNatTypeResult:
        {
            // Indexed by the packet's second byte: code 0 gives status 2, code 3 gives 5. A packet
            // of one byte is given 255 instead, which fails the range check and ends the test with
            // -2.
            static const int kStatusOfType[] = {2, 7, 8, 5, 6};
            uint8_t code = p.length >= 2 ? p.data[1] : 255;
            if (code < 5)
                Finish(kStatusOfType[code]);
            else
            {
                m_Manager.Log(kNetLogErrorUnlessQuiet, 0, "Connection Tester returned invalid NAT type.");
                Finish(-2);
            }
            break;
        }
        case kIdTestAddressUsable:
            Finish(3);
            break;
        default:
            m_Manager.Log(kNetLogInfo, 0, "Received invalid message type %d from connection tester at %s", p.data[0],
                          from.c_str());
            ends = false;
            break;
    }
    return ends;
}
