/*
 * Holds three function tables, each created empty on first use and shared by reference between
 * filler and callers.
 */
#include "Runtime/objects/services/RendererServices.h"

SpriteQueries& GetSpriteQueries()
{
    static SpriteQueries queries;
    return queries;
}

RendererServiceFunctions& GetRendererServices()
{
    static RendererServiceFunctions functions;
    return functions;
}

ShaderQueries& GetShaderQueries()
{
    static ShaderQueries queries;
    return queries;
}
