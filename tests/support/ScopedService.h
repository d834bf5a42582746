#pragma once
// Puts a test's own implementation into an interface's slot for the length of
// a scope and gives the slot back what it held before, whatever that was (the
// engine's provider or nothing), so a test leaves no trace in later ones.
#include "core/base/Service.h"

namespace velto::test
{
template <typename I> class ScopedService
{
public:
    explicit ScopedService(I* impl) : m_Saved(Service<I>::Get()) { Service<I>::Set(impl); }
    ~ScopedService() { Service<I>::Set(m_Saved); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

    I* Saved() const { return m_Saved; }

private:
    I* m_Saved;
};
} // namespace velto::test
