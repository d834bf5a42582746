// Bloom blur and anamorphic streaks. Pass 0 copies; pass 1 stretches bright
// texels along _BlurOffsets (spaced by _StretchWidth), keeping the brightest of
// the fading taps; pass 2 keeps what lies above _Threshold.x, scaled by
// _Threshold.y, desaturated by _Saturation; pass 3 tints by _Color;
// pass 4 is the seven-tap Gaussian of pass 6 given as the weights of whole
// texels along one axis (_BlurOffsets.xy one texel in uv): the centre
// texel at _BlurWeights.x and, each side, two bilinear taps _BlurOffsets.z
// and .w texels out at .y and .z; pass 6 is a seven-tap Gaussian along
// _BlurOffsets (uv units). Both draw into a target of their source's size
// (the centre tap reads the texel under the pixel); passes 5 and 7 are 4
// and 6 keeping the brighter of their result and the target.
Shader "Hidden/ImageEffects/BloomBlurAndFlares" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _BlurOffsets ("Offsets", Vector) = (0, 0, 0, 0)
        _BlurWeights ("Paired blur weights", Vector) = (1, 0, 0, 0)
        _Threshold ("Threshold", Vector) = (0.5, 1, 0, 0)
        _Color ("Tint", Vector) = (1, 1, 1, 1)
        _Saturation ("Saturation", Float) = 1
        _StretchWidth ("Stretch width", Float) = 1
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Cull Off
        ZWrite Off
        ZTest Always
        // copy
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
void main() { out_Color = texture(_MainTex, v_TexCoord); }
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
        // stretch
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform highp vec4 _BlurOffsets;
uniform highp float _StretchWidth;
void main() {
    highp vec2 d = _BlurOffsets.xy * _StretchWidth;
    mediump vec4 c = texture(_MainTex, v_TexCoord);
    for (int k = 1; k <= 6; ++k) {
        mediump float w = 1.0 - float(k) / 10.0;
        c = max(c, texture(_MainTex, v_TexCoord + float(k) * d) * w);
        c = max(c, texture(_MainTex, v_TexCoord - float(k) * d) * w);
    }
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
        // streak threshold
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
const mediump vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);
uniform mediump vec4 _Threshold;
uniform mediump float _Saturation;
void main() {
    mediump vec3 b = max(texture(_MainTex, v_TexCoord).rgb - _Threshold.x, 0.0) * _Threshold.y;
    out_Color = vec4(mix(vec3(dot(b, kLuma)), b, _Saturation), 1.0);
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
        // tint
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform mediump vec4 _Color;
void main() { out_Color = texture(_MainTex, v_TexCoord) * _Color; }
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
        // separable blur, paired taps
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform highp vec4 _BlurOffsets;
uniform mediump vec4 _BlurWeights;
void main() {
    highp vec2 d = _BlurOffsets.xy;
    mediump vec4 c = texelFetch(_MainTex, ivec2(v_TexCoord * vec2(textureSize(_MainTex, 0))), 0) * _BlurWeights.x;
    c += (texture(_MainTex, v_TexCoord + _BlurOffsets.z * d) + texture(_MainTex, v_TexCoord - _BlurOffsets.z * d)) *
         _BlurWeights.y;
    c += (texture(_MainTex, v_TexCoord + _BlurOffsets.w * d) + texture(_MainTex, v_TexCoord - _BlurOffsets.w * d)) *
         _BlurWeights.z;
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
        // separable blur, paired taps, brighter of it and the target
        Pass {
            BlendOp Max
            Blend One One
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform highp vec4 _BlurOffsets;
uniform mediump vec4 _BlurWeights;
void main() {
    highp vec2 d = _BlurOffsets.xy;
    mediump vec4 c = texelFetch(_MainTex, ivec2(v_TexCoord * vec2(textureSize(_MainTex, 0))), 0) * _BlurWeights.x;
    c += (texture(_MainTex, v_TexCoord + _BlurOffsets.z * d) + texture(_MainTex, v_TexCoord - _BlurOffsets.z * d)) *
         _BlurWeights.y;
    c += (texture(_MainTex, v_TexCoord + _BlurOffsets.w * d) + texture(_MainTex, v_TexCoord - _BlurOffsets.w * d)) *
         _BlurWeights.z;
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
        // separable blur
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform highp vec4 _BlurOffsets;
void main() {
    highp vec2 d = _BlurOffsets.xy;
    mediump vec4 c = texelFetch(_MainTex, ivec2(v_TexCoord * vec2(textureSize(_MainTex, 0))), 0) * 0.324;
    c += (texture(_MainTex, v_TexCoord + d) + texture(_MainTex, v_TexCoord - d)) * 0.232;
    c += (texture(_MainTex, v_TexCoord + 2.0 * d) + texture(_MainTex, v_TexCoord - 2.0 * d)) * 0.0855;
    c += (texture(_MainTex, v_TexCoord + 3.0 * d) + texture(_MainTex, v_TexCoord - 3.0 * d)) * 0.0205;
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
        // separable blur, brighter of it and the target
        Pass {
            BlendOp Max
            Blend One One
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform highp vec4 _BlurOffsets;
void main() {
    highp vec2 d = _BlurOffsets.xy;
    mediump vec4 c = texelFetch(_MainTex, ivec2(v_TexCoord * vec2(textureSize(_MainTex, 0))), 0) * 0.324;
    c += (texture(_MainTex, v_TexCoord + d) + texture(_MainTex, v_TexCoord - d)) * 0.232;
    c += (texture(_MainTex, v_TexCoord + 2.0 * d) + texture(_MainTex, v_TexCoord - 2.0 * d)) * 0.0855;
    c += (texture(_MainTex, v_TexCoord + 3.0 * d) + texture(_MainTex, v_TexCoord - 3.0 * d)) * 0.0205;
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
