#pragma once
// Replaces one internal call for the object's lifetime and puts the engine's
// function back after. Managed callers keep the record they resolved, which
// the registry updates in place, so the stand-in reaches them at once.
#include "Runtime/Mono/InternalCallRegistry.h"

#include <gtest/gtest.h>
#include <string>

namespace velto::test
{
class ScopedInternalCall
{
public:
    template <typename Function>
    ScopedInternalCall(const char* name, Function* replacement) : m_Name(name), m_Saved(Lookup(name))
    {
        RegisterInternalCall(name, replacement);
    }
    ~ScopedInternalCall() { RegisterInternalCall(m_Name.c_str(), m_Saved); }
    ScopedInternalCall(const ScopedInternalCall&) = delete;
    ScopedInternalCall& operator=(const ScopedInternalCall&) = delete;

private:
    static icall::Target Lookup(const char* name)
    {
        const void* target = LookupInternalCallTarget(name);
        EXPECT_NE(target, nullptr) << name;
        return target ? *static_cast<const icall::Target*>(target) : icall::Target{};
    }
    std::string m_Name;
    icall::Target m_Saved;
};
} // namespace velto::test
