// Antialiasing along the edge tangent that luminance differences give.
// Pass 0 blurs along it; pass 1 shows it as a colour.
Shader "Hidden/ImageEffects/AntialiasingTangent" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _OffsetScale ("Sample offset scale", Float) = 0.2
        _BlurRadius ("Filter radius", Float) = 18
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

uniform highp float _OffsetScale;
uniform highp float _BlurRadius;
// The edge's tangent from luminance differences taken _OffsetScale texels
// apart; its length times _BlurRadius is the blur's reach along the edge.
highp vec2 EdgeTangent() {
    highp float o = _OffsetScale;
    highp float top = Luma(Tap(vec2(0.0, o)).rgb) + Luma(Tap(vec2(-o, o)).rgb) + Luma(Tap(vec2(o, o)).rgb);
    highp float bottom = Luma(Tap(vec2(0.0, -o)).rgb) + Luma(Tap(vec2(-o, -o)).rgb) + Luma(Tap(vec2(o, -o)).rgb);
    highp float right = Luma(Tap(vec2(o, 0.0)).rgb) + Luma(Tap(vec2(o, o)).rgb) + Luma(Tap(vec2(o, -o)).rgb);
    highp float left = Luma(Tap(vec2(-o, 0.0)).rgb) + Luma(Tap(vec2(-o, o)).rgb) + Luma(Tap(vec2(-o, -o)).rgb);
    return vec2(top - bottom, left - right) * _BlurRadius;
}

void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec2 t = EdgeTangent();
    highp float reach = length(t);
    if (reach < 0.1) {
        out_Color = m;
        return;
    }
    t *= min(reach, 4.0) / reach;
    highp vec3 sum = m.rgb + Tap(t * 0.5).rgb + Tap(-t * 0.5).rgb + Tap(t).rgb + Tap(-t).rgb;
    out_Color = vec4(sum * 0.2, m.a);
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
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }

uniform highp float _OffsetScale;
uniform highp float _BlurRadius;
// The edge's tangent from luminance differences taken _OffsetScale texels
// apart; its length times _BlurRadius is the blur's reach along the edge.
highp vec2 EdgeTangent() {
    highp float o = _OffsetScale;
    highp float top = Luma(Tap(vec2(0.0, o)).rgb) + Luma(Tap(vec2(-o, o)).rgb) + Luma(Tap(vec2(o, o)).rgb);
    highp float bottom = Luma(Tap(vec2(0.0, -o)).rgb) + Luma(Tap(vec2(-o, -o)).rgb) + Luma(Tap(vec2(o, -o)).rgb);
    highp float right = Luma(Tap(vec2(o, 0.0)).rgb) + Luma(Tap(vec2(o, o)).rgb) + Luma(Tap(vec2(o, -o)).rgb);
    highp float left = Luma(Tap(vec2(-o, 0.0)).rgb) + Luma(Tap(vec2(-o, o)).rgb) + Luma(Tap(vec2(-o, -o)).rgb);
    return vec2(top - bottom, left - right) * _BlurRadius;
}

// The tangent as a colour, for tuning: grey where there is no edge.
void main() {
    highp vec2 t = EdgeTangent();
    highp float reach = length(t);
    highp vec2 shown = reach < 0.1 ? vec2(0.0) : t / reach * min(reach / 4.0, 1.0);
    out_Color = vec4(shown * 0.5 + 0.5, 0.5, 1.0);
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
