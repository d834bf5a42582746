/*
 * Creates the one shared capability record on first use, with its defaults.
 */
#include "Runtime/gfx/GraphicsCaps.h"

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}
