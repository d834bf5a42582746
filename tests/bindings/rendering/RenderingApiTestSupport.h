#pragma once
// The managed rendering API's tests: the bridge with every internal call, the
// shader world (a recording device, stand-in GPU programs, the error shader)
// and helpers that make managed wrappers the way scripts get them.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/BaseObject.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace renderingtest
{
// Objects a test made, by instance ID: those still alive at the end go.
class MadeObjects
{
public:
    ~MadeObjects() { DestroyAll(); }
    void push_back(Object* object) { m_IDs.push_back(object->GetInstanceID()); }
    void pop_back() { m_IDs.pop_back(); }
    void DestroyAll()
    {
        for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroySingleObject(object);
        m_IDs.clear();
    }

private:
    std::vector<InstanceID> m_IDs;
};

class RenderingApiTest : public shaders_test::ShaderTest
{
protected:
    static void SetUpTestSuite()
    {
        // The shader world's object model, then the bridge over it.
        shaders_test::EnsureShaderWorld();
        apitest::StartEngineApi();
        bindingtest::InstallMonoManager();
    }

    // A new managed object of the engine class, its constructor not run.
    template <class Managed> static Managed* NewManaged(const char* className)
    {
        return reinterpret_cast<Managed*>(NewScriptingObject(apitest::EngineClass(className)));
    }
    template <class Managed> static Managed* Wrap(Object* native)
    {
        return reinterpret_cast<Managed*>(GetOrCreateScriptingObject(native));
    }
    template <class Native> static Native* NativeOf(void* managed)
    {
        return static_cast<Native*>(GetCachedPtrOfScriptingObject(static_cast<ScriptingObjectPtr>(managed)));
    }
};
} // namespace renderingtest
