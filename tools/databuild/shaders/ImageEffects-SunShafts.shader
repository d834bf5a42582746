// Sun shafts: 0 screens the shafts (_SecondTex times _Color) over the image,
// 1 smears towards the sun (_SunPosition.xy) in six steps of _BlurOffsets.xy
// times the distance, 2 keeps the bright far-plane pixels of the depth
// texture, 3 the bright pixels where the image shows the sky of _SkyboxTex,
// 4 adds the shafts.
Shader "Hidden/ImageEffects/SunShafts" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _SecondTex ("Shafts", 2D) = "black" {}
        _SkyboxTex ("Sky", 2D) = "black" {}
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
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _SunPosition;
uniform highp vec4 _Threshold;
uniform highp vec4 _Color;
uniform highp sampler2D _SecondTex;
// How far a sky colour rises above the threshold, fading out at
// _SunPosition.w from the sun.
highp float Brightness(highp vec3 c) {
    highp float fromSun = length(_SunPosition.xy - v_TexCoord);
    return dot(max(c - _Threshold.rgb, 0.0), vec3(1.0)) * clamp(_SunPosition.w - fromSun, 0.0, 1.0);
}
highp vec4 Shafts() { return clamp(texture(_SecondTex, v_TexCoord) * _Color, 0.0, 1.0); }
void main() {
    highp vec4 c = texture(_MainTex, v_TexCoord);
    out_Color = vec4(1.0) - (vec4(1.0) - c) * (vec4(1.0) - Shafts());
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
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _SunPosition;
uniform highp vec4 _Threshold;
uniform highp vec4 _Color;
uniform highp sampler2D _SecondTex;
// How far a sky colour rises above the threshold, fading out at
// _SunPosition.w from the sun.
highp float Brightness(highp vec3 c) {
    highp float fromSun = length(_SunPosition.xy - v_TexCoord);
    return dot(max(c - _Threshold.rgb, 0.0), vec3(1.0)) * clamp(_SunPosition.w - fromSun, 0.0, 1.0);
}
highp vec4 Shafts() { return clamp(texture(_SecondTex, v_TexCoord) * _Color, 0.0, 1.0); }
void main() {
    highp vec2 step = (_SunPosition.xy - v_TexCoord) * _BlurOffsets.xy;
    highp vec2 uv = v_TexCoord;
    highp vec4 sum = vec4(0.0);
    for (int i = 0; i < 6; ++i) {
        sum += texture(_MainTex, uv);
        uv += step;
    }
    out_Color = sum / 6.0;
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
                    SetTexture 1 [_CameraDepthTexture] 2D 1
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
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _SunPosition;
uniform highp vec4 _Threshold;
uniform highp vec4 _Color;
uniform highp sampler2D _SecondTex;
// How far a sky colour rises above the threshold, fading out at
// _SunPosition.w from the sun.
highp float Brightness(highp vec3 c) {
    highp float fromSun = length(_SunPosition.xy - v_TexCoord);
    return dot(max(c - _Threshold.rgb, 0.0), vec3(1.0)) * clamp(_SunPosition.w - fromSun, 0.0, 1.0);
}
highp vec4 Shafts() { return clamp(texture(_SecondTex, v_TexCoord) * _Color, 0.0, 1.0); }
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
void main() {
    highp float sky = LinearDepth(v_TexCoord) > 0.99 ? 1.0 : 0.0;
    out_Color = vec4(Brightness(texture(_MainTex, v_TexCoord).rgb) * sky);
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
                    SetTexture 1 [_SkyboxTex] 2D 1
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
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _SunPosition;
uniform highp vec4 _Threshold;
uniform highp vec4 _Color;
uniform highp sampler2D _SecondTex;
// How far a sky colour rises above the threshold, fading out at
// _SunPosition.w from the sun.
highp float Brightness(highp vec3 c) {
    highp float fromSun = length(_SunPosition.xy - v_TexCoord);
    return dot(max(c - _Threshold.rgb, 0.0), vec3(1.0)) * clamp(_SunPosition.w - fromSun, 0.0, 1.0);
}
highp vec4 Shafts() { return clamp(texture(_SecondTex, v_TexCoord) * _Color, 0.0, 1.0); }
uniform highp sampler2D _SkyboxTex;
void main() {
    highp vec3 sky = texture(_SkyboxTex, v_TexCoord).rgb;
    highp vec3 c = texture(_MainTex, v_TexCoord).rgb;
    highp float shows = dot(abs(sky - c), vec3(1.0)) > 0.2 ? 0.0 : 1.0;
    out_Color = vec4(Brightness(sky) * shows);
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
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _SunPosition;
uniform highp vec4 _Threshold;
uniform highp vec4 _Color;
uniform highp sampler2D _SecondTex;
// How far a sky colour rises above the threshold, fading out at
// _SunPosition.w from the sun.
highp float Brightness(highp vec3 c) {
    highp float fromSun = length(_SunPosition.xy - v_TexCoord);
    return dot(max(c - _Threshold.rgb, 0.0), vec3(1.0)) * clamp(_SunPosition.w - fromSun, 0.0, 1.0);
}
highp vec4 Shafts() { return clamp(texture(_SecondTex, v_TexCoord) * _Color, 0.0, 1.0); }
void main() {
    highp vec4 c = texture(_MainTex, v_TexCoord);
    out_Color = c + Shafts();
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
