#pragma once
// Stored form of the key/value pairs the settings managers keep as ordered
// sequences. Included only by translation units that instantiate transfers.
#include "Runtime/objects/serialize/SerializeTraits.h"

#include <utility>

template <class K, class V>
struct SerializeTraits<std::pair<K, V>>
{
    static constexpr bool kIsValueType = true;
    static constexpr int kVersion = 1;
    static constexpr TransferMetaFlags kNodeFlags = 0;
    static constexpr bool kAcceptAnyType = false;
    static const char* TypeName() { return "pair"; }
    template <class TF> static void Transfer(std::pair<K, V>& v, TF& t)
    {
        t.Transfer(v.first, "first");
        t.Transfer(v.second, "second");
    }
};
