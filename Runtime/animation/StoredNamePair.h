#pragma once
// One entry of a stored name table (the hash and the name it was made
// from), as the controller and avatar assets keep their "m_TOS".
#include <cstdint>
#include <string>

struct StoredNamePair
{
    uint32_t first = 0;
    std::string second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
        transfer.Align();
    }
};
