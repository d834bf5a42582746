#pragma once
// Starts the bridge the way the player does (metadata written first, every
// internal call registered), and small helpers to reach the engine API's
// managed classes by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"
#include "tools/playworld/Engine.h"

namespace apitest
{
inline void StartEngineApi()
{
    std::string error;
    ASSERT_TRUE(playworld::StartScripting(error)) << error;
}

inline ScriptingClassPtr EngineClass(const char* name)
{
    return GetScriptingClassFromImage(ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"), "VeltoEngine",
                                      name);
}

// The native function registered under an internal-call name, called as
// managed code calls it: through its thunk, with the declaration checked.
template <typename F>
icall::Caller<F> NativeCall(const char* name)
{
    void* target = LookupInternalCallTarget(name);
    EXPECT_NE(target, nullptr) << name;
    return icall::Caller<F>{static_cast<const icall::Target*>(target)};
}

// The managed exception a call raised, by class name ("" when none).
template <typename Fn>
std::string ManagedExceptionOf(Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        return e.GetObject()->klass->name;
    }
    return std::string();
}

template <typename T>
T UnboxAs(ScriptingObjectPtr boxed)
{
    T value;
    std::memcpy(&value, ambrel::Unbox(reinterpret_cast<ambrel::Object*>(boxed)), sizeof(T));
    return value;
}

inline std::string Text(ambrel::String* s)
{
    return s ? ambrel::StringToUTF8(s) : std::string("<null>");
}
}
