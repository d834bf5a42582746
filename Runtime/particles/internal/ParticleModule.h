#pragma once
// The base of every particle module: an on/off switch stored first in every
// module's serialized form ("enabled", then an alignment to 4). Modules are
// members of their system, not engine objects; the system calls their
// operations directly and runs each module's consistency check after every
// transfer of it.
#include <cstddef>

class ParticleArrays;
struct ParticleSystemMainSettings;
struct ParticleSystemRunState;

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledByDefault) : m_Enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() = default;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    template <class TransferFunction> void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
    }

protected:
    bool m_Enabled;
};

// Names a module's node after its class.
#define VELTO_PARTICLE_MODULE(Name) \
public:                             \
    static const char* GetTypeString() { return #Name; }
