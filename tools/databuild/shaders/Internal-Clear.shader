// Clears by drawing: pass n clears what clear flags n name (1 colour,
// 2 depth, 4 stencil); the colour comes with the vertices.
Shader "Hidden/InternalClear" {
    Properties {
        _Stencil ("Stencil", Float) = 0
    }
    SubShader {
        // flags 0
        Pass {
            ZTest Always Cull Off ColorMask 0 ZWrite Off
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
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
        // flags 1
        Pass {
            ZTest Always Cull Off ColorMask RGBA ZWrite Off
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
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
        // flags 2
        Pass {
            ZTest Always Cull Off ColorMask 0 ZWrite On
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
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
        // flags 3
        Pass {
            ZTest Always Cull Off ColorMask RGBA ZWrite On
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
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
        // flags 4
        Pass {
            ZTest Always Cull Off ColorMask 0 ZWrite Off
            Stencil { Ref [_Stencil] Comp Always Pass Replace }
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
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
        // flags 5
        Pass {
            ZTest Always Cull Off ColorMask RGBA ZWrite Off
            Stencil { Ref [_Stencil] Comp Always Pass Replace }
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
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
        // flags 6
        Pass {
            ZTest Always Cull Off ColorMask 0 ZWrite On
            Stencil { Ref [_Stencil] Comp Always Pass Replace }
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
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
        // flags 7
        Pass {
            ZTest Always Cull Off ColorMask RGBA ZWrite On
            Stencil { Ref [_Stencil] Comp Always Pass Replace }
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_Color = in_COLOR0; }
#endif
#ifdef FRAGMENT
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = v_Color; }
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
    }
    Fallback Off
}
