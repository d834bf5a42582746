// Collects a directional light's shadow term for every visible pixel from
// the camera's depth and the cascaded shadow map: white where lit, the
// shadow strength where shadowed, fading out at the end of the shadow range.
// The second subshader filters 5 x 5 texels for soft shadows. The
// SHADOWS_NATIVE variants compare in the sampler (a depth map with
// comparison on can only be read through a shadow sampler).
Shader "Hidden/Internal-PrePassCollectShadows" {
    Properties {
        _ShadowMapTexture ("Shadow map", 2D) = "white" {}
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Bind "normal" Normal
                    SetTexture 0 [_CameraDepthTexture] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec3 in_NORMAL0;
out highp vec2 v_TexCoord;
out highp vec3 v_Ray;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_TexCoord = in_TEXCOORD0; v_Ray = in_NORMAL0; }
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 velto_ShadowSplitSpheres0;
uniform highp vec4 velto_ShadowSplitSpheres1;
uniform highp vec4 velto_ShadowSplitSpheres2;
uniform highp vec4 velto_ShadowSplitSpheres3;
uniform highp vec4 velto_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 v_TexCoord;
in highp vec3 v_Ray;
layout(location = 0) out highp vec4 out_Color;
// The cascade a point falls in: by the split spheres when the camera fits
// them, else by its view depth.
highp vec4 CascadeWeights(highp vec3 wpos, highp float z) {
    if (velto_ShadowSplitSqRadii.x < 1e17) {
        highp vec3 d0 = wpos - velto_ShadowSplitSpheres0.xyz;
        highp vec3 d1 = wpos - velto_ShadowSplitSpheres1.xyz;
        highp vec3 d2 = wpos - velto_ShadowSplitSpheres2.xyz;
        highp vec3 d3 = wpos - velto_ShadowSplitSpheres3.xyz;
        highp vec4 dist = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
        highp vec4 w = vec4(lessThan(dist, velto_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    highp vec4 nearSide = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    highp vec4 farSide = vec4(lessThan(vec4(z), _LightSplitsFar));
    return nearSide * farSide;
}
highp vec3 ShadowCoord(highp vec4 wpos, highp vec4 w) {
    highp vec4 c = w.x * (_World2Shadow * wpos) + w.y * (_World2Shadow1 * wpos) + w.z * (_World2Shadow2 * wpos) +
                   w.w * (_World2Shadow3 * wpos);
    return c.xyz;
}
void main() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    highp float depth01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 vpos = v_Ray * depth01;
    highp vec4 wpos = _CameraToWorld * vec4(vpos, 1.0);
    highp vec3 coord = ShadowCoord(wpos, CascadeWeights(wpos.xyz, vpos.z));
    highp float stored = texture(_ShadowMapTexture, coord.xy).r;
    highp float shadow = stored < coord.z ? _LightShadowData.x : 1.0;
    highp float fade = clamp(vpos.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    out_Color = vec4(clamp(shadow + fade, 0.0, 1.0));
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_NATIVE" }
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Bind "normal" Normal
                    SetTexture 0 [_CameraDepthTexture] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec3 in_NORMAL0;
out highp vec2 v_TexCoord;
out highp vec3 v_Ray;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_TexCoord = in_TEXCOORD0; v_Ray = in_NORMAL0; }
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 velto_ShadowSplitSpheres0;
uniform highp vec4 velto_ShadowSplitSpheres1;
uniform highp vec4 velto_ShadowSplitSpheres2;
uniform highp vec4 velto_ShadowSplitSpheres3;
uniform highp vec4 velto_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 v_TexCoord;
in highp vec3 v_Ray;
layout(location = 0) out highp vec4 out_Color;
// The cascade a point falls in: by the split spheres when the camera fits
// them, else by its view depth.
highp vec4 CascadeWeights(highp vec3 wpos, highp float z) {
    if (velto_ShadowSplitSqRadii.x < 1e17) {
        highp vec3 d0 = wpos - velto_ShadowSplitSpheres0.xyz;
        highp vec3 d1 = wpos - velto_ShadowSplitSpheres1.xyz;
        highp vec3 d2 = wpos - velto_ShadowSplitSpheres2.xyz;
        highp vec3 d3 = wpos - velto_ShadowSplitSpheres3.xyz;
        highp vec4 dist = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
        highp vec4 w = vec4(lessThan(dist, velto_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    highp vec4 nearSide = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    highp vec4 farSide = vec4(lessThan(vec4(z), _LightSplitsFar));
    return nearSide * farSide;
}
highp vec3 ShadowCoord(highp vec4 wpos, highp vec4 w) {
    highp vec4 c = w.x * (_World2Shadow * wpos) + w.y * (_World2Shadow1 * wpos) + w.z * (_World2Shadow2 * wpos) +
                   w.w * (_World2Shadow3 * wpos);
    return c.xyz;
}
void main() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    highp float depth01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 vpos = v_Ray * depth01;
    highp vec4 wpos = _CameraToWorld * vec4(vpos, 1.0);
    highp vec3 coord = ShadowCoord(wpos, CascadeWeights(wpos.xyz, vpos.z));
    highp float shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord));
    highp float fade = clamp(vpos.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    out_Color = vec4(clamp(shadow + fade, 0.0, 1.0));
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_NATIVE" }
                    "!!GLES3"
                }
            }
        }
    }
    SubShader {
        Tags { "ShadowmapFilter" = "PCF_5x5" }
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Bind "normal" Normal
                    SetTexture 0 [_CameraDepthTexture] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec3 in_NORMAL0;
out highp vec2 v_TexCoord;
out highp vec3 v_Ray;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_TexCoord = in_TEXCOORD0; v_Ray = in_NORMAL0; }
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 velto_ShadowSplitSpheres0;
uniform highp vec4 velto_ShadowSplitSpheres1;
uniform highp vec4 velto_ShadowSplitSpheres2;
uniform highp vec4 velto_ShadowSplitSpheres3;
uniform highp vec4 velto_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 v_TexCoord;
in highp vec3 v_Ray;
layout(location = 0) out highp vec4 out_Color;
// The cascade a point falls in: by the split spheres when the camera fits
// them, else by its view depth.
highp vec4 CascadeWeights(highp vec3 wpos, highp float z) {
    if (velto_ShadowSplitSqRadii.x < 1e17) {
        highp vec3 d0 = wpos - velto_ShadowSplitSpheres0.xyz;
        highp vec3 d1 = wpos - velto_ShadowSplitSpheres1.xyz;
        highp vec3 d2 = wpos - velto_ShadowSplitSpheres2.xyz;
        highp vec3 d3 = wpos - velto_ShadowSplitSpheres3.xyz;
        highp vec4 dist = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
        highp vec4 w = vec4(lessThan(dist, velto_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    highp vec4 nearSide = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    highp vec4 farSide = vec4(lessThan(vec4(z), _LightSplitsFar));
    return nearSide * farSide;
}
highp vec3 ShadowCoord(highp vec4 wpos, highp vec4 w) {
    highp vec4 c = w.x * (_World2Shadow * wpos) + w.y * (_World2Shadow1 * wpos) + w.z * (_World2Shadow2 * wpos) +
                   w.w * (_World2Shadow3 * wpos);
    return c.xyz;
}
void main() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    highp float depth01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 vpos = v_Ray * depth01;
    highp vec4 wpos = _CameraToWorld * vec4(vpos, 1.0);
    highp vec3 coord = ShadowCoord(wpos, CascadeWeights(wpos.xyz, vpos.z));
    highp vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
    highp float lit = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            highp float stored = texture(_ShadowMapTexture, coord.xy + vec2(float(x), float(y)) * texel).r;
            lit += stored < coord.z ? 0.0 : 1.0;
        }
    lit /= 25.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp float fade = clamp(vpos.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    out_Color = vec4(clamp(shadow + fade, 0.0, 1.0));
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_NATIVE" }
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Bind "normal" Normal
                    SetTexture 0 [_CameraDepthTexture] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec3 in_NORMAL0;
out highp vec2 v_TexCoord;
out highp vec3 v_Ray;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_TexCoord = in_TEXCOORD0; v_Ray = in_NORMAL0; }
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 velto_ShadowSplitSpheres0;
uniform highp vec4 velto_ShadowSplitSpheres1;
uniform highp vec4 velto_ShadowSplitSpheres2;
uniform highp vec4 velto_ShadowSplitSpheres3;
uniform highp vec4 velto_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
in highp vec2 v_TexCoord;
in highp vec3 v_Ray;
layout(location = 0) out highp vec4 out_Color;
// The cascade a point falls in: by the split spheres when the camera fits
// them, else by its view depth.
highp vec4 CascadeWeights(highp vec3 wpos, highp float z) {
    if (velto_ShadowSplitSqRadii.x < 1e17) {
        highp vec3 d0 = wpos - velto_ShadowSplitSpheres0.xyz;
        highp vec3 d1 = wpos - velto_ShadowSplitSpheres1.xyz;
        highp vec3 d2 = wpos - velto_ShadowSplitSpheres2.xyz;
        highp vec3 d3 = wpos - velto_ShadowSplitSpheres3.xyz;
        highp vec4 dist = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
        highp vec4 w = vec4(lessThan(dist, velto_ShadowSplitSqRadii));
        w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0);
        return w;
    }
    highp vec4 nearSide = vec4(greaterThanEqual(vec4(z), _LightSplitsNear));
    highp vec4 farSide = vec4(lessThan(vec4(z), _LightSplitsFar));
    return nearSide * farSide;
}
highp vec3 ShadowCoord(highp vec4 wpos, highp vec4 w) {
    highp vec4 c = w.x * (_World2Shadow * wpos) + w.y * (_World2Shadow1 * wpos) + w.z * (_World2Shadow2 * wpos) +
                   w.w * (_World2Shadow3 * wpos);
    return c.xyz;
}
void main() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    highp float depth01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 vpos = v_Ray * depth01;
    highp vec4 wpos = _CameraToWorld * vec4(vpos, 1.0);
    highp vec3 coord = ShadowCoord(wpos, CascadeWeights(wpos.xyz, vpos.z));
    highp vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
    highp float lit = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            lit += texture(_ShadowMapTexture, vec3(coord.xy + vec2(float(x), float(y)) * texel, coord.z));
        }
    lit /= 25.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    highp float fade = clamp(vpos.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    out_Color = vec4(clamp(shadow + fade, 0.0, 1.0));
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_NATIVE" }
                    "!!GLES3"
                }
            }
        }
    }
    Fallback Off
}
