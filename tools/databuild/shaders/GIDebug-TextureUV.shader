// The GI debug overlay's texture: a GI debug texture over the quad, RGBM
// decoded over the range in _Decode_HDR.x (none when it is negative) and
// taken to linear when _ConvertToLinearSpace is set.
Shader "Hidden/GIDebug/TextureUV" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
        _StaticUV1 ("Static UV1", Float) = 0
        _Decode_HDR ("Decode", Color) = (-1, 1, 0, 0)
        _ConvertToLinearSpace ("Convert to linear", Float) = 0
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
                    Vector 0 [_Decode_HDR]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 velto_LightmapST;
uniform highp vec4 velto_DynamicLightmapST;
uniform highp float _StaticUV1;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    highp vec4 st = _StaticUV1 > 0.5 ? velto_LightmapST : velto_DynamicLightmapST;
    v_TexCoord = in_TEXCOORD0 * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec4 texel = texture(_MainTex, v_TexCoord);
    highp vec3 rgb = _Decode_HDR.x > 0.0 ? texel.rgb * (texel.a * _Decode_HDR.x) : texel.rgb;
    if (_ConvertToLinearSpace > 0.5)
        rgb = pow(max(rgb, vec3(0.0)), vec3(2.2));
    out_Color = vec4(rgb, 1.0);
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
