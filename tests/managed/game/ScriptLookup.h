#pragma once
// The game's tests find a script by its managed class on an object.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/objects/GameObject.h"

namespace gametest
{
// The instance of the script of T's class on go, or null.
template <typename T> T* ScriptOn(Velto::GameObject* go)
{
    for (int i = 0; go != nullptr && i < go->GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(&go->GetComponentAtIndex(i)))
            if (behaviour->GetScript() != nullptr &&
                behaviour->GetScript()->GetScriptClassName() == ambrel::ManagedName<T>::name)
                return reinterpret_cast<T*>(behaviour->GetInstance());
    return nullptr;
}
} // namespace gametest
