#pragma once
// Two-Level Segregated Fit: constant-time allocation inside one pool of
// memory. 25 first-level classes, 32 second-level classes each, 8-byte
// alignment; requests below 256 bytes share first-level class 0 in steps of 8.
// The control structure sits at the start of the pool memory, the rest is
// carved into blocks with 8 bytes of header per used block. Not thread-safe.
#include <cstddef>

namespace velto::tlsf
{
typedef void* Control;

// Bytes of the control structure.
size_t ControlSize();
// Smallest memory CreateWithPool accepts.
size_t MinimumPoolMemory();
size_t BlockSizeMin();

// Builds a control structure with one pool over `memory`; null (and a console
// message) when the memory is too small.
Control CreateWithPool(void* memory, size_t bytes);
// The first byte after the control structure: where the pool's blocks start.
void* GetPool(Control control);

void* Malloc(Control control, size_t size);
void* Memalign(Control control, size_t alignment, size_t size);
void Free(Control control, void* block);
// Grows or shrinks a used block where it lies; null when it cannot grow there
// (the block is then unchanged).
void* ReallocInPlace(Control control, void* block, size_t size);
// Usable bytes of a used block.
size_t BlockSize(const void* block);

// Consistency of the free lists and bitmaps; true when sound.
bool Check(Control control);
// Walks every block of the pool checking the physical links; true when sound.
bool CheckPool(void* pool);

typedef void (*Walker)(void* block, size_t size, bool used, void* user);
// Visits every block of the pool in address order; a null walker prints each
// block on the console.
void WalkPool(void* pool, Walker walker, void* user);
} // namespace velto::tlsf
