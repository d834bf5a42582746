#pragma once
// Managed objects carry no C++ virtual functions: a script's C++ code reaches
// an override of a managed virtual method through the runtime, by the
// object's class.
#include "Platform/ambrel/ClassBuilder.h"

#include <cstddef>

namespace Game
{
// The method of that name and parameter count declared by klass itself.
using ambrel::DeclaredMethod;
// Runs the override of `base` on self's class; its managed exception is
// raised again in the caller.
ambrel::Object* CallVirtual(ambrel::Object* self, const ambrel::Method* base, void** args);
} // namespace Game
