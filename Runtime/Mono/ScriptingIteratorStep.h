#pragma once
// The coroutine pass's inline step of an iterator method's enumerator.
#include "Platform/ambrel/IteratorStep.h"
#include "Runtime/Mono/ScriptingRuntimeRecords.h"
