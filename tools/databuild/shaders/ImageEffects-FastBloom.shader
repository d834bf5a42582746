// The fast bloom. Pass 0 adds the blurred bright parts (_SecondTex), times
// _Params.w, over the image. Pass 1 downsamples (four bilinear taps, a 4 x 4
// box) and keeps what is brighter than _Params.z. Passes 2 and 3 blur
// vertically, then horizontally (a nine-texel Gaussian in five bilinear
// taps, _Params.x texels apart); passes 4 and 5 the same with a five-texel
// kernel in three taps.
Shader "Hidden/FastBloom" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _SecondTex ("Bloom (RGB)", 2D) = "black" {}
        _Params ("Spread (x), threshold (z), intensity (w)", Vector) = (1, 0, 0.25, 0.75)
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Params]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_SecondTex] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _SecondTex;
uniform highp vec4 _Params;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
void main() {
    out_Color = texture(_MainTex, v_TexCoord) + texture(_SecondTex, v_TexCoord) * _Params.w;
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
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Vector 0 [_MainTex_TexelSize]
                    Vector 1 [_Params]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp vec4 _MainTex_TexelSize;
out highp vec4 v_Tap01;
out highp vec4 v_Tap23;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec2 t = _MainTex_TexelSize.xy;
    v_Tap01 = vec4(in_TEXCOORD0 - t, in_TEXCOORD0 + vec2(t.x, -t.y));
    v_Tap23 = vec4(in_TEXCOORD0 + vec2(-t.x, t.y), in_TEXCOORD0 + t);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Params;
in highp vec4 v_Tap01;
in highp vec4 v_Tap23;
layout(location = 0) out mediump vec4 out_Color;
void main() {
    mediump vec4 c = (texture(_MainTex, v_Tap01.xy) + texture(_MainTex, v_Tap01.zw) + texture(_MainTex, v_Tap23.xy) +
                   texture(_MainTex, v_Tap23.zw)) * 0.25;
    out_Color = max(c - vec4(_Params.z), vec4(0.0));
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
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Vector 0 [_MainTex_TexelSize]
                    Vector 1 [_Params]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Params;
out highp vec2 v_TexCoord;
out highp vec4 v_Tap1;
out highp vec4 v_Tap2;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec2 step = vec2(0.0, _MainTex_TexelSize.y) * _Params.x;
    v_TexCoord = in_TEXCOORD0;
    v_Tap1 = vec4(in_TEXCOORD0 + step * 1.384615385, in_TEXCOORD0 - step * 1.384615385);
    v_Tap2 = vec4(in_TEXCOORD0 + step * 3.230769231, in_TEXCOORD0 - step * 3.230769231);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in highp vec2 v_TexCoord;
in highp vec4 v_Tap1;
in highp vec4 v_Tap2;
layout(location = 0) out mediump vec4 out_Color;
void main() {
    mediump vec4 c = texture(_MainTex, v_TexCoord) * 0.227027027;
    c += (texture(_MainTex, v_Tap1.xy) + texture(_MainTex, v_Tap1.zw)) * 0.3162162162;
    c += (texture(_MainTex, v_Tap2.xy) + texture(_MainTex, v_Tap2.zw)) * 0.0702702703;
    out_Color = c;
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
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Vector 0 [_MainTex_TexelSize]
                    Vector 1 [_Params]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Params;
out highp vec2 v_TexCoord;
out highp vec4 v_Tap1;
out highp vec4 v_Tap2;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec2 step = vec2(_MainTex_TexelSize.x, 0.0) * _Params.x;
    v_TexCoord = in_TEXCOORD0;
    v_Tap1 = vec4(in_TEXCOORD0 + step * 1.384615385, in_TEXCOORD0 - step * 1.384615385);
    v_Tap2 = vec4(in_TEXCOORD0 + step * 3.230769231, in_TEXCOORD0 - step * 3.230769231);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in highp vec2 v_TexCoord;
in highp vec4 v_Tap1;
in highp vec4 v_Tap2;
layout(location = 0) out mediump vec4 out_Color;
void main() {
    mediump vec4 c = texture(_MainTex, v_TexCoord) * 0.227027027;
    c += (texture(_MainTex, v_Tap1.xy) + texture(_MainTex, v_Tap1.zw)) * 0.3162162162;
    c += (texture(_MainTex, v_Tap2.xy) + texture(_MainTex, v_Tap2.zw)) * 0.0702702703;
    out_Color = c;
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
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Vector 0 [_MainTex_TexelSize]
                    Vector 1 [_Params]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Params;
out highp vec2 v_TexCoord;
out highp vec4 v_Tap1;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec2 step = vec2(0.0, _MainTex_TexelSize.y) * _Params.x;
    v_TexCoord = in_TEXCOORD0;
    v_Tap1 = vec4(in_TEXCOORD0 + step * 1.2, in_TEXCOORD0 - step * 1.2);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in highp vec2 v_TexCoord;
in highp vec4 v_Tap1;
layout(location = 0) out mediump vec4 out_Color;
void main() {
    mediump vec4 c = texture(_MainTex, v_TexCoord) * 0.375;
    c += (texture(_MainTex, v_Tap1.xy) + texture(_MainTex, v_Tap1.zw)) * 0.3125;
    out_Color = c;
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
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Vector 0 [_MainTex_TexelSize]
                    Vector 1 [_Params]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp vec4 _MainTex_TexelSize;
uniform highp vec4 _Params;
out highp vec2 v_TexCoord;
out highp vec4 v_Tap1;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec2 step = vec2(_MainTex_TexelSize.x, 0.0) * _Params.x;
    v_TexCoord = in_TEXCOORD0;
    v_Tap1 = vec4(in_TEXCOORD0 + step * 1.2, in_TEXCOORD0 - step * 1.2);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in highp vec2 v_TexCoord;
in highp vec4 v_Tap1;
layout(location = 0) out mediump vec4 out_Color;
void main() {
    mediump vec4 c = texture(_MainTex, v_TexCoord) * 0.375;
    c += (texture(_MainTex, v_Tap1.xy) + texture(_MainTex, v_Tap1.zw)) * 0.3125;
    out_Color = c;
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
    }
    Fallback Off
}
