/*
 * Holds the single set of keyboard callbacks that the input injection calls.
 */
#include "Platform/uikit/Keyboard.h"

namespace
{
KeyboardCallbacks g_Callbacks;
} // namespace

void SetKeyboardCallbacks(const KeyboardCallbacks& callbacks)
{
    g_Callbacks = callbacks;
}

const KeyboardCallbacks& GetKeyboardCallbacks()
{
    return g_Callbacks;
}
