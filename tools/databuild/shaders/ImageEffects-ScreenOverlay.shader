// Screen overlay: _OverlayTex (its coordinates through the 2 x 2 matrix
// _UVTransform) blended over the image by _Intensity. Passes: 0 additive,
// 1 screen, 2 multiply, 3 overlay, 4 alpha blend.
Shader "Hidden/ImageEffects/ScreenOverlay" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _OverlayTex ("Overlay", 2D) = "grey" {}
        _UVTransform ("UV transform", Vector) = (1, 0, 0, 1)
        _Intensity ("Intensity", Float) = 1
    }
    SubShader {
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_OverlayTex] 2D 1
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
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }

uniform lowp sampler2D _OverlayTex;
uniform highp vec4 _UVTransform;
uniform highp float _Intensity;
highp vec4 Overlay() {
    highp vec2 uv = vec2(dot(v_TexCoord, _UVTransform.xy), dot(v_TexCoord, _UVTransform.zw));
    return texture(_OverlayTex, uv);
}
// Additive: the overlay added.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec4 o = Overlay();
    out_Color = vec4(clamp(m.rgb + o.rgb * _Intensity, 0.0, 1.0), m.a);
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
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_OverlayTex] 2D 1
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
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }

uniform lowp sampler2D _OverlayTex;
uniform highp vec4 _UVTransform;
uniform highp float _Intensity;
highp vec4 Overlay() {
    highp vec2 uv = vec2(dot(v_TexCoord, _UVTransform.xy), dot(v_TexCoord, _UVTransform.zw));
    return texture(_OverlayTex, uv);
}
// Screen: the inverses multiplied.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec4 o = Overlay();
    out_Color = vec4(clamp(1.0 - (1.0 - m.rgb) * (1.0 - o.rgb * _Intensity), 0.0, 1.0), m.a);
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
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_OverlayTex] 2D 1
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
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }

uniform lowp sampler2D _OverlayTex;
uniform highp vec4 _UVTransform;
uniform highp float _Intensity;
highp vec4 Overlay() {
    highp vec2 uv = vec2(dot(v_TexCoord, _UVTransform.xy), dot(v_TexCoord, _UVTransform.zw));
    return texture(_OverlayTex, uv);
}
// Multiply: the image darkened by the overlay.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec4 o = Overlay();
    out_Color = vec4(clamp(m.rgb * mix(vec3(1.0), o.rgb, _Intensity), 0.0, 1.0), m.a);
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
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_OverlayTex] 2D 1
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
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }

uniform lowp sampler2D _OverlayTex;
uniform highp vec4 _UVTransform;
uniform highp float _Intensity;
highp vec4 Overlay() {
    highp vec2 uv = vec2(dot(v_TexCoord, _UVTransform.xy), dot(v_TexCoord, _UVTransform.zw));
    return texture(_OverlayTex, uv);
}
// Overlay: multiply in the image's darks, screen in its lights.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec4 o = Overlay();
    out_Color = vec4(clamp(mix(m.rgb, mix(2.0 * m.rgb * o.rgb, 1.0 - 2.0 * (1.0 - m.rgb) * (1.0 - o.rgb), step(0.5, m.rgb)), _Intensity), 0.0, 1.0), m.a);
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
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_OverlayTex] 2D 1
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
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }

uniform lowp sampler2D _OverlayTex;
uniform highp vec4 _UVTransform;
uniform highp float _Intensity;
highp vec4 Overlay() {
    highp vec2 uv = vec2(dot(v_TexCoord, _UVTransform.xy), dot(v_TexCoord, _UVTransform.zw));
    return texture(_OverlayTex, uv);
}
// Alpha blend: the overlay over the image by its alpha.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec4 o = Overlay();
    out_Color = vec4(clamp(mix(m.rgb, o.rgb, o.a * _Intensity), 0.0, 1.0), m.a);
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
