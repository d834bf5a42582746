#pragma once
// The script component lives with the scripting bridge.
#include "Runtime/Mono/MonoBehaviour.h"
