#include "core/files/MappedFileView.h"

#if defined(__unix__) || defined(__APPLE__)
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The open views, for the signal handler: it may run on any thread at any
// moment, so it reads only these atomics. A slot's range is published after
// the mapping exists and withdrawn before it goes.
struct ViewSlot
{
    std::atomic<bool> claimed{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> torn{false};
};
constexpr int kViewSlots = 128;
ViewSlot gSlots[kViewSlots];
struct sigaction gPrevious;
uintptr_t gPageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (ViewSlot& slot : gSlots)
    {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_relaxed);
        if (begin == 0 || address < begin || address >= end)
            continue;
        // From the missing page to the view's end: zero pages, so the
        // faulting read and every later one see zeros, not a crash.
        const int savedErrno = errno;
        const uintptr_t page = address & ~(gPageSize - 1);
        void* replaced = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                              MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        errno = savedErrno;
        if (replaced == MAP_FAILED)
            break;
        slot.torn.store(true, std::memory_order_release);
        return;
    }
    // Not a view's page: whatever handled it before us does.
    if (gPrevious.sa_flags & SA_SIGINFO)
    {
        if (gPrevious.sa_sigaction != nullptr)
        {
            gPrevious.sa_sigaction(signal, info, context);
            return;
        }
    }
    else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN)
    {
        gPrevious.sa_handler(signal);
        return;
    }
    // The default action, when the faulting access runs again.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void InstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action = {};
        action.sa_sigaction = &OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &gPrevious);
    });
}
} // namespace

bool MappedFileView::Open(const char* path, uint64_t size)
{
    Close();
    if (size == 0)
        return false;
    InstallHandler();
    int slot = -1;
    for (int i = 0; i < kViewSlots && slot < 0; ++i)
    {
        bool expected = false;
        if (gSlots[i].claimed.compare_exchange_strong(expected, true, std::memory_order_acquire))
            slot = i;
    }
    if (slot < 0)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    void* mapped = MAP_FAILED;
    if (fd >= 0)
    {
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) >= size)
            mapped = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
    }
    if (mapped == MAP_FAILED)
    {
        gSlots[slot].claimed.store(false, std::memory_order_release);
        return false;
    }
    ViewSlot& s = gSlots[slot];
    s.torn.store(false, std::memory_order_relaxed);
    s.end.store(reinterpret_cast<uintptr_t>(mapped) + static_cast<uintptr_t>(size), std::memory_order_relaxed);
    s.begin.store(reinterpret_cast<uintptr_t>(mapped), std::memory_order_release);
    m_Data = static_cast<const uint8_t*>(mapped);
    m_Size = size;
    m_Slot = slot;
    return true;
}

void MappedFileView::Close()
{
    if (m_Data == nullptr)
        return;
    ViewSlot& s = gSlots[m_Slot];
    s.begin.store(0, std::memory_order_release);
    munmap(const_cast<uint8_t*>(m_Data), static_cast<size_t>(m_Size));
    s.claimed.store(false, std::memory_order_release);
    m_Data = nullptr;
    m_Size = 0;
    m_Slot = -1;
}

bool MappedFileView::Torn() const
{
    return m_Slot >= 0 && gSlots[m_Slot].torn.load(std::memory_order_acquire);
}

void MappedFileView::DropPages(uint64_t offset, uint64_t size) const
{
    if (m_Data == nullptr || offset >= m_Size)
        return;
    size = std::min(size, m_Size - offset);
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_Data);
    uintptr_t from = (base + offset + gPageSize - 1) & ~(gPageSize - 1);
    uintptr_t to = (base + offset + size) & ~(gPageSize - 1);
    if (to <= from)
        return;
    // A file's large folios are mapped a whole 2 MiB block at once; a block
    // the drop covers in part is split first, and every split flushes the
    // other threads' TLBs. A large drop takes the blocks at its ends whole
    // instead (their other pages read the same bytes again if touched); a
    // small one keeps to its pages, since the reads after it mostly fall in
    // the same block.
    constexpr uintptr_t kBlock = uintptr_t(2) << 20;
    if (to - from >= kBlock / 4)
    {
        const uintptr_t mappedEnd = (base + m_Size + gPageSize - 1) & ~(gPageSize - 1);
        from = std::max(base, from & ~(kBlock - 1));
        to = std::min(mappedEnd, (to + kBlock - 1) & ~(kBlock - 1));
    }
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

#else

bool MappedFileView::Open(const char*, uint64_t)
{
    return false;
}
void MappedFileView::Close() {}
bool MappedFileView::Torn() const
{
    return false;
}
void MappedFileView::DropPages(uint64_t, uint64_t) const {}

#endif
