#pragma once
// The calling thread's temporary stack, as the TLS allocator registered it.
#include <cstdint>

class BaseAllocator;

// The stack and the generation of the TLS allocator that registered it: a
// stack left over from a torn-down allocator is not seen. A thread without a
// stack holds {null, 0}.
struct TLSAllocatorThreadState
{
    BaseAllocator* stack;
    uint32_t generation;
};
extern thread_local constinit TLSAllocatorThreadState gTLSAllocatorThreadState;
