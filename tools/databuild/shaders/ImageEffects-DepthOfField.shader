// Depth of field. 0 writes the circle of confusion (from the camera depth
// and _CurveParams) into alpha, 13 the same dilated by the foreground's
// (_FgOverlap); 4 keeps only the foreground's; 2 and 19 are small blurs
// along _BlurOffsets; 3 adds a blurred foreground circle to alpha; 5 and 21
// blur along _BlurOffsets by each pixel's circle; 6 halves keeping the
// largest circle, 15 halves by averaging; 11 and 17 gather over a disc of
// 8 and 16 taps; 9, 12 and 18 blend the blurred _LowRez over the sharp
// image (9 with the foreground's circles, 18 with a smoother upsampling);
// 16 shows the focus; 20 copies. 1, 7, 8, 10 and 14 copy as well.
Shader "Hidden/ImageEffects/DepthOfField" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _LowRez ("Blurred", 2D) = "black" {}
        _FgOverlap ("Foreground circles", 2D) = "black" {}
    }
    SubShader {
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            ColorMask A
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() { out_Color = vec4(0.0, 0.0, 0.0, Coc(Depth01(v_TexCoord))); }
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() { out_Color = Tap(v_TexCoord); }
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec2 o = _BlurOffsets.xy * _MainTex_TexelSize.xy;
    out_Color = Tap(v_TexCoord) * 0.4 + (Tap(v_TexCoord + o) + Tap(v_TexCoord - o)) * 0.2 +
                (Tap(v_TexCoord + o * 2.0) + Tap(v_TexCoord - o * 2.0)) * 0.1;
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
            ColorMask A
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() { out_Color = vec4(0.0, 0.0, 0.0, Tap(v_TexCoord).a); }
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp float d = Depth01(v_TexCoord);
    out_Color = vec4(Tap(v_TexCoord).rgb, d < _CurveParams.w ? Coc(d) : 0.0);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec2 stepUv = _BlurOffsets.xy * _MainTex_TexelSize.xy * c.a;
    highp vec3 sum = c.rgb;
    highp float total = 1.0;
    for (int i = 1; i <= 4; ++i) {
        highp float f = float(i) * 0.5;
        highp vec4 a = Tap(v_TexCoord + stepUv * f);
        highp vec4 b = Tap(v_TexCoord - stepUv * f);
        sum += a.rgb * a.a + b.rgb * b.a;
        total += a.a + b.a;
    }
    out_Color = vec4(sum / total, c.a);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec2 h = _MainTex_TexelSize.xy * 0.5;
    highp vec4 a = Tap(v_TexCoord + vec2(-h.x, -h.y));
    highp vec4 b = Tap(v_TexCoord + vec2(h.x, -h.y));
    highp vec4 c = Tap(v_TexCoord + vec2(-h.x, h.y));
    highp vec4 d = Tap(v_TexCoord + vec2(h.x, h.y));
    out_Color = vec4((a.rgb + b.rgb + c.rgb + d.rgb) * 0.25, max(max(a.a, b.a), max(c.a, d.a)));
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() { out_Color = Tap(v_TexCoord); }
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() { out_Color = Tap(v_TexCoord); }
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec4 low = texture(_LowRez, v_TexCoord);
    highp float coc = c.a;
    coc = max(coc, texture(_FgOverlap, v_TexCoord).a);
    out_Color = vec4(mix(c.rgb, low.rgb, clamp(coc * 2.0, 0.0, 1.0)), 1.0);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() { out_Color = Tap(v_TexCoord); }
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
const int kTaps = 8;
const highp vec2 kDisc[kTaps] = vec2[kTaps](vec2(-0.5000, 0.0000), vec2(1.0000, 0.0000), vec2(0.6235, 0.7818), vec2(-0.2225, 0.9749), vec2(-0.9010, 0.4339), vec2(-0.9010, -0.4339), vec2(-0.2225, -0.9749), vec2(0.6235, -0.7818));
void main() {
    highp vec4 c = Tap(v_TexCoord);
    if (c.a < _BlurOffsets.z) {
        out_Color = vec4(c.rgb, 1.0);
        return;
    }
    highp vec2 radius = _MainTex_TexelSize.xy * (c.a * _BlurOffsets.y * 2.0);
    highp vec3 sum = c.rgb;
    highp float total = 1.0;
    for (int i = 0; i < kTaps; ++i) {
        highp vec4 t = Tap(v_TexCoord + kDisc[i] * radius);
        sum += t.rgb * t.a;
        total += t.a;
    }
    out_Color = vec4(sum / total, 1.0);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec4 low = texture(_LowRez, v_TexCoord);
    highp float coc = c.a;
    out_Color = vec4(mix(c.rgb, low.rgb, clamp(coc * 2.0, 0.0, 1.0)), 1.0);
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
            ColorMask A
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    out_Color = vec4(0.0, 0.0, 0.0, max(Coc(Depth01(v_TexCoord)), texture(_FgOverlap, v_TexCoord).a));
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() { out_Color = Tap(v_TexCoord); }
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec2 h = _MainTex_TexelSize.xy * 0.5;
    out_Color = (Tap(v_TexCoord + vec2(-h.x, -h.y)) + Tap(v_TexCoord + vec2(h.x, -h.y)) +
                 Tap(v_TexCoord + vec2(-h.x, h.y)) + Tap(v_TexCoord + vec2(h.x, h.y))) * 0.25;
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
// Sharp pixels keep their colour; blurred ones turn orange in front of the
// focal plane and blue behind it, the more the blurrier.
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec3 tint = Depth01(v_TexCoord) < _CurveParams.w ? vec3(1.0, 0.5, 0.0) : vec3(0.0, 0.5, 1.0);
    out_Color = vec4(mix(c.rgb, tint, c.a * 0.8), 1.0);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
const int kTaps = 16;
const highp vec2 kDisc[kTaps] = vec2[kTaps](vec2(0.4330, 0.2500), vec2(0.0000, 0.5000), vec2(-0.4330, 0.2500), vec2(-0.4330, -0.2500), vec2(-0.0000, -0.5000), vec2(0.4330, -0.2500), vec2(1.0000, 0.0000), vec2(0.8090, 0.5878), vec2(0.3090, 0.9511), vec2(-0.3090, 0.9511), vec2(-0.8090, 0.5878), vec2(-1.0000, 0.0000), vec2(-0.8090, -0.5878), vec2(-0.3090, -0.9511), vec2(0.3090, -0.9511), vec2(0.8090, -0.5878));
void main() {
    highp vec4 c = Tap(v_TexCoord);
    if (c.a < _BlurOffsets.z) {
        out_Color = vec4(c.rgb, 1.0);
        return;
    }
    highp vec2 radius = _MainTex_TexelSize.xy * (c.a * _BlurOffsets.y * 2.0);
    highp vec3 sum = c.rgb;
    highp float total = 1.0;
    for (int i = 0; i < kTaps; ++i) {
        highp vec4 t = Tap(v_TexCoord + kDisc[i] * radius);
        sum += t.rgb * t.a;
        total += t.a;
    }
    out_Color = vec4(sum / total, 1.0);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec2 o = _LowRez_TexelSize.xy * 0.5;
    highp vec4 low = (texture(_LowRez, v_TexCoord + vec2(-o.x, -o.y)) + texture(_LowRez, v_TexCoord + vec2(o.x, -o.y)) +
                      texture(_LowRez, v_TexCoord + vec2(-o.x, o.y)) + texture(_LowRez, v_TexCoord + vec2(o.x, o.y))) * 0.25;
    highp float coc = c.a;
    out_Color = vec4(mix(c.rgb, low.rgb, clamp(coc * 2.0, 0.0, 1.0)), 1.0);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec2 o = _BlurOffsets.xy * _MainTex_TexelSize.xy;
    out_Color = Tap(v_TexCoord) * 0.4 + (Tap(v_TexCoord + o) + Tap(v_TexCoord - o)) * 0.2 +
                (Tap(v_TexCoord + o * 2.0) + Tap(v_TexCoord - o * 2.0)) * 0.1;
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() { out_Color = Tap(v_TexCoord); }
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _LowRez;
uniform highp vec4 _LowRez_TexelSize;
uniform highp sampler2D _FgOverlap;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circle of confusion, 0 sharp to 1 fully blurred: grows with the distance
// from the focal depth (w) outside half the range (y), by the slope (z).
highp float Coc(highp float d) {
    return clamp(_CurveParams.z * 4.0 * max(abs(d - _CurveParams.w) - 0.5 * _CurveParams.y, 0.0), 0.0, 1.0);
}
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec2 stepUv = _BlurOffsets.xy * _MainTex_TexelSize.xy * c.a;
    highp vec3 sum = c.rgb;
    highp float total = 1.0;
    for (int i = 1; i <= 4; ++i) {
        highp float f = float(i) * 0.5;
        highp vec4 a = Tap(v_TexCoord + stepUv * f);
        highp vec4 b = Tap(v_TexCoord - stepUv * f);
        sum += a.rgb * a.a + b.rgb * b.a;
        total += a.a + b.a;
    }
    out_Color = vec4(sum / total, 1.0);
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
