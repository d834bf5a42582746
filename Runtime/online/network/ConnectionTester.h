#pragma once
// A connection test against a connection tester service: mode 1 asks for the
// NAT type through the transport's detection plugin; any other positive mode
// asks whether the game port is reachable from outside (message 253 with the
// game port; the tester either answers 254 or connects to the game peer).
// Status: -2 error or no result, 2 reachable (or no NAT), 3 the public
// address is usable, 5-8 the NAT types 3, 4, 1, 2. Main thread only.
#include "Platform/raknet/Plugins.h"
#include "Platform/raknet/RakPeerInterface.h"

#include <ctime>

class NetworkManager;

class ConnectionTester
{
public:
    ConnectionTester(NetworkManager& manager, const raknet::SystemAddress& tester, int mode);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    int Update();
    // One packet of the tester's; true when it ends the test.
    bool HandlePacket(const raknet::Packet& packet);
    void StartTest();
    // The tester reached the game peer (17 from the tester's address).
    void ReportReachable();
    int GetStatus() const { return m_Status; }
    int GetTestMode() const { return m_TestMode; }

private:
    void Finish(int status);

    NetworkManager& m_Manager;
    int m_Status = -2;
    int m_TestMode = 0;
    raknet::RakPeerInterface* m_Peer = nullptr;
    raknet::NatPunchthroughClient m_Punchthrough;
    raknet::NatTypeDetectionClient m_Detection;
    raknet::SystemAddress m_TesterAddress;
    time_t m_StartTime = 0;
};
