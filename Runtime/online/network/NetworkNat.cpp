// The network manager's side of NAT punchthrough, the facilitator, local
// pings and the connection tester.
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/online/network/ConnectionTester.h"
#include "Runtime/online/network/NetworkManager.h"

#include <ctime>

using namespace raknet;

// Second half of the exchange that ConnectThroughNat starts: the facilitator accepts the
// connection, OpenNAT asks it for the target, and the success message then triggers the real
// connection with the stored password. The ID picks the case, and each case reads its own payload,
// so a short packet must be caught there.
void NetworkManager::HandleNatMessage(Packet* packet, uint8_t id)
{
    const SystemAddress& sender = packet->systemAddress;
    // Safe form: punchthrough results count only while this peer uses NAT;
    // any connected peer could send these IDs itself.
    if (!m_UseNat)
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Ignored NAT punchthrough message %d from %s", id, sender.ToString().c_str());
        return;
    }
    BitStream in(packet->data, packet->length);
    // Skips the message ID, so the reads below start at the payload.
    in.IgnoreBytes(1);
    switch (id)
    {
        case kIdConnectionAccepted:
        {
            std::string facilitator = sender.ToString().substr(0, 31);
            Log(kNetLogInfo, 0, "Connected to facilitator at %s\n", facilitator.c_str());
            Log(kNetLogInfo, 0, "Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(),
                facilitator.c_str());
            // The accepting sender serves as the facilitator for the punch; m_NatTarget must
            // already hold the GUID wanted.
            m_NatPunchthrough.OpenNAT(m_NatTarget, sender);
            break;
        }
        case kIdNatPunchthroughSucceeded:
        {
            // The byte after the ID is nonzero on the side that connects. A packet of length 1 has
            // no such byte, so the length is tested first and the packet takes the accepting
            // branch, which only logs.
            if (packet->length >= 2 && packet->data[1] != 0)
            {
                Log(kNetLogInfo, 0, "Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str());
                // From here on the punched address is the server's address, replacing whatever was
                // stored before.
                m_ServerAddress = sender;
                if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ConnectPassword.c_str(),
                                     static_cast<int>(m_ConnectPassword.size()), 12, 500, 0))
                    Log(kNetLogError, 0,
                        "Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                        "existing connections.");
            }
            else
                Log(kNetLogInfo, 0, "Successfully accepted NAT punchthrough connection from %s\n",
                    sender.ToString().c_str());
            break;
        }
        case kIdNatTargetNotConnected:
        case kIdNatTargetLost:
        {
            PeerGuid target;
            // A packet too short for the 64-bit GUID is dropped before the event below, so scripts
            // hear nothing of it.
            if (!in.ReadUInt64(target.g))
            {
                Log(kNetLogErrorUnlessQuiet, 0, "Malformed NAT message %d from %s", id, sender.ToString().c_str());
                return;
            }
            if (id == kIdNatTargetNotConnected)
                Log(kNetLogError, 0, "NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                    sender.ToString().c_str());
            else
                Log(kNetLogError, 0, "Connection to target %s lost\n", target.ToString().c_str());
            // The event carries the message ID as its value, which lets a listener tell a target
            // that was not connected from one that was lost.
            SendEvent(kOnFailedToConnect, id);
            break;
        }
        case kIdNatAttemptFailed:
        {
            bool initiator = false;
            if (!in.ReadBit(initiator))
                return;
            // Only the initiating side was trying to connect, so only it raises the failure event;
            // the receiving side just logs.
            if (initiator)
            {
                Log(kNetLogError, 0, "Initiating NAT punchthrough attempt to target %s failed\n",
                    packet->guid.ToString().c_str());
                SendEvent(kOnFailedToConnect, id);
            }
            else
                Log(kNetLogError, 0, "Receiving NAT punchthrough attempt from target %s failed\n",
                    packet->guid.ToString().c_str());
            break;
        }
        default:
            break;
    }
}

void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    // Must be read before the close and the address change below, since it decides whether to
    // connect to the new facilitator. If there was no connection, only the addresses change.
    bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress, false, false);
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, kLowPriority);
    // Saved before the next line overwrites it.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected && !m_Peer->Connect(address.ToString(false).c_str(), address.port, "", 0, 12, 500, 0))
        Log(kNetLogError, 0, "Internal problem connecting to new facilitator address");
}

// Only stores the target and password and opens the facilitator connection; HandleNatMessage does
// the rest as packets arrive. If the peer cannot start, it returns with the stored state
// untouched.
void NetworkManager::ConnectThroughNat(const PeerGuid& target, const char* password)
{
    if (!m_Peer->IsActive() && !m_Peer->Startup(4, 5, 0))
        return;
    m_NatTarget = target;
    m_ConnectPassword = password != nullptr ? password : "";
    // Tested before the flag is set, so a second call does not attach the plugin again.
    if (!m_UseNat)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    m_UseNat = true;
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", 0, 12, 500, 0))
        Log(kNetLogError, 0, "Failed to connect to NAT facilitator at %s", m_FacilitatorAddress.ToString().c_str());
}

bool NetworkManager::RegisterWithFacilitator()
{
    if (!IsServer())
        return false;
    if (!m_UseNat)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    m_UseNat = true;
    // True means the attempt was started, not that the facilitator has accepted it.
    return m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, "", 0, 12, 500, 0);
}

void NetworkManager::ConnectByLocalPing(const std::vector<std::string>& addresses, int port, const char* password)
{
    // The range check keeps the cast below from wrapping: 65536 would become port 0.
    if ((!m_Peer->IsActive() && !m_Peer->Startup(4, 5, 0)) || port <= 0 || port > 65535)
        return;
    m_ConnectPassword = password != nullptr ? password : "";
    for (const std::string& a : addresses)
        m_Peer->Ping(a.c_str(), static_cast<unsigned short>(port));
    // No connection is made here; the flag and start time record that ping answers are awaited.
    m_PingingNat = true;
    m_NatPingStart = std::time(nullptr);
}

void NetworkManager::StartConnectionTest(int mode)
{
    m_ConnectionTester = std::make_unique<ConnectionTester>(*this, m_TesterAddress, mode);
    // Copied at once, so GetLastTestStatus reports on the new test rather than the previous one.
    m_LastTestStatus = m_ConnectionTester->GetStatus();
}
