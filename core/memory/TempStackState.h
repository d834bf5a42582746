#pragma once
// The calling thread's temporary stack, as the TLS allocator registered it.
#include <cstdint>

class BaseAllocator;

// The stack and the generation of the TLS allocator that registered it: a
// stack left over from a torn-down allocator is not seen. A thread without a
// stack holds {NoThreadTempStack(), 0}: never null, so that the inline paths
// read the stack's fields with no test first.
struct TLSAllocatorThreadState
{
    BaseAllocator* stack;
    uint32_t generation;
};
extern thread_local constinit TLSAllocatorThreadState gTLSAllocatorThreadState;

// A stack whose inline paths are closed for good and which nothing routes
// to: it serves and frees nothing.
BaseAllocator* NoThreadTempStack();
