/*
 * Holds shader source as text, which SurfaceShader joins into a complete shader. Both passes place
 * the surface by its second UV set: the META pass uses it as the output position, the lit pass to
 * look up the lightmap. The lit pass decodes a texel by raising its alpha to the second HDR value
 * and multiplying by the first, so with 8 and 1 an alpha of 0.5 scales the colour by 4.
 */
#pragma once
// Shaders of the GI tests: a surface whose META pass writes its albedo or
// emission colour at its second UV set, and the same surface drawn lit by
// its realtime lightmap alone.
#include <string>

namespace gi_test
{
// The vertex position comes from the UVs, so the mesh is drawn unfolded into its lightmap area.
// Culling and depth testing are off because the flattened triangles have no meaningful facing or
// depth. A control value above 0.5 in x selects albedo; anything else selects emission.
inline const char* const kMetaPass = R"(        Pass {
            Name "META"
            Tags { "LightMode" = "Meta" }
            Cull Off
            ZTest Always
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_EmissionColor]
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 velto_LightmapST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD1;
void main() {
    gl_Position = glstate_matrix_mvp * vec4(in_TEXCOORD1 * velto_LightmapST.xy + velto_LightmapST.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform lowp vec4 _EmissionColor;
uniform highp vec4 velto_MetaFragmentControl;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    out_Color = velto_MetaFragmentControl.x > 0.5 ? vec4(_Color.rgb, 1.0) : vec4(_EmissionColor.rgb, 1.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
)";

// Albedo times the realtime lightmap (RGBM, range 8) at the second UV set
// through the renderer's dynamic lightmap scale and offset.
inline const char* const kLitByRealtimeGIPass = R"(        Pass {
            Tags { "LightMode" = "ForwardBase" }
            Cull Off
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    SetTexture 0 [velto_DynamicLightmap] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD1;
out highp vec2 v_LightmapUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_LightmapUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp sampler2D velto_DynamicLightmap;
uniform highp vec4 velto_DynamicLightmap_HDR;
in highp vec2 v_LightmapUV;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_LightmapUV);
    highp float scale = velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y);
    out_Color = vec4(_Color.rgb * rgbm.rgb * scale, 1.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
)";

// With lit false the shader has the META pass alone, so it can feed the GI but has no forward pass
// to be drawn with. The name is pasted between quotes as it is and must not contain one. A
// material that sets nothing gets white albedo and black emission.
inline std::string SurfaceShader(const char* name, bool lit)
{
    return std::string("Shader \"") + name +
           "\" {\n    Properties {\n        _Color (\"Color\", Color) = (1, 1, 1, 1)\n"
           "        _EmissionColor (\"Emission\", Color) = (0, 0, 0, 1)\n    }\n    SubShader {\n" +
           (lit ? kLitByRealtimeGIPass : "") + kMetaPass + "    }\n    Fallback Off\n}";
}
} // namespace gi_test
