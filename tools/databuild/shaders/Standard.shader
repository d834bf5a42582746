// The default surface: albedo from the texture and colour, lit by the main
// directional light (shadowed through the screen when it casts shadows, or
// from its cascaded map where the device collects none) and
// the ambient colour, with one additive pass per further pixel light (a spot
// light's own depth map shadows it); G-buffer and pre-pass passes for the
// deferred paths; casts shadows. A renderer with a realtime lightmap takes
// the DYNAMICLIGHTMAP_ON variants, lit by the GI atlas in the ambient's
// place; the META pass gives the GI its albedo and emission.
Shader "Standard" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
        _MainTex ("Albedo", 2D) = "white" {}
        _EmissionColor ("Emission", Color) = (0, 0, 0, 1)
    }
    SubShader {
        Tags { "RenderType" = "Opaque" }
        LOD 300
        Pass {
            Name "FORWARD"
            Tags { "LightMode" = "ForwardBase" }
            Program "vp" {
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _Color;
uniform highp vec4 _LightColor0;
uniform highp vec4 glstate_lightmodel_ambient;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
// What is the same for every fragment of the draw is worked out once a
// vertex and handed on flat, by the same float operations: the light's
// direction, and the colours a CPU rasteriser would otherwise read from the
// uniforms lane by lane.
flat out highp vec3 v_LightDir;
flat out highp vec4 v_Color;
flat out highp vec3 v_LightColor;
flat out highp vec3 v_Ambient;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_LightDir = normalize(_WorldSpaceLightPos0.xyz);
    v_Color = _Color;
    v_LightColor = _LightColor0.rgb;
    v_Ambient = glstate_lightmodel_ambient.rgb * 2.0;
}
#endif
#ifdef FRAGMENT
// highp throughout: the same bytes here, and a CPU rasteriser that lowers
// lowp to half floats converts every value to and fro.
uniform highp sampler2D _MainTex;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
flat in highp vec3 v_LightDir;
flat in highp vec4 v_Color;
flat in highp vec3 v_LightColor;
flat in highp vec3 v_Ambient;
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec4 albedo = texture(_MainTex, v_TexCoord) * v_Color;
    highp float ndotl = max(dot(normalize(v_Normal), v_LightDir), 0.0);
    out_Color = vec4(albedo.rgb * (v_LightColor * ndotl + v_Ambient), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec4 v_ScreenPos;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_ScreenPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D _ShadowMapTexture;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec4 v_ScreenPos;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(_WorldSpaceLightPos0.xyz)), 0.0);
    // The light's shadow term, collected per screen pixel of this camera.
    highp float shadow = texture(_ShadowMapTexture, v_ScreenPos.xy / v_ScreenPos.w * 0.5 + 0.5).r;
    out_Color = vec4(albedo.rgb * (_LightColor0.rgb * ndotl * shadow + glstate_lightmodel_ambient.rgb * 2.0), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec4 v_World;
out highp float v_ViewDepth;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = _Object2World * in_POSITION0;
    v_ViewDepth = -(glstate_matrix_modelview0 * in_POSITION0).z;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2DShadow _ShadowMapTexture;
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
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec4 v_World;
in highp float v_ViewDepth;
layout(location = 0) out lowp vec4 out_Color;
// Without a screen-space pass the receiver reads the cascaded map itself:
// the cascade by the split spheres when the camera fits them, else by depth.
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
    return vec4(greaterThanEqual(vec4(z), _LightSplitsNear)) * vec4(lessThan(vec4(z), _LightSplitsFar));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(_WorldSpaceLightPos0.xyz)), 0.0);
    highp vec4 w = CascadeWeights(v_World.xyz, v_ViewDepth);
    highp vec3 coord = (w.x * (_World2Shadow * v_World) + w.y * (_World2Shadow1 * v_World) +
                        w.z * (_World2Shadow2 * v_World) + w.w * (_World2Shadow3 * v_World)).xyz;
    // Compared in the sampler.
    highp float lit = texture(_ShadowMapTexture, coord);
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    // Past the shadow distance the shadow fades out.
    shadow = clamp(shadow + clamp(v_ViewDepth * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    out_Color = vec4(albedo.rgb * (_LightColor0.rgb * ndotl * shadow + glstate_lightmodel_ambient.rgb * 2.0), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec4 v_World;
out highp float v_ViewDepth;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = _Object2World * in_POSITION0;
    v_ViewDepth = -(glstate_matrix_modelview0 * in_POSITION0).z;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D _ShadowMapTexture;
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
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec4 v_World;
in highp float v_ViewDepth;
layout(location = 0) out lowp vec4 out_Color;
// Without a screen-space pass the receiver reads the cascaded map itself:
// the cascade by the split spheres when the camera fits them, else by depth.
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
    return vec4(greaterThanEqual(vec4(z), _LightSplitsNear)) * vec4(lessThan(vec4(z), _LightSplitsFar));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(_WorldSpaceLightPos0.xyz)), 0.0);
    highp vec4 w = CascadeWeights(v_World.xyz, v_ViewDepth);
    highp vec3 coord = (w.x * (_World2Shadow * v_World) + w.y * (_World2Shadow1 * v_World) +
                        w.z * (_World2Shadow2 * v_World) + w.w * (_World2Shadow3 * v_World)).xyz;
    highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    // Past the shadow distance the shadow fades out.
    shadow = clamp(shadow + clamp(v_ViewDepth * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    out_Color = vec4(albedo.rgb * (_LightColor0.rgb * ndotl * shadow + glstate_lightmodel_ambient.rgb * 2.0), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "DYNAMICLIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [velto_DynamicLightmap] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec2 v_DynamicUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_DynamicUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D velto_DynamicLightmap;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec2 v_DynamicUV;
layout(location = 0) out lowp vec4 out_Color;
// The realtime GI atlas, RGBM decoded by the lightmaps' decode values
// (range, exponent of the multiplier); it holds the environment's light with
// the bounce, so it takes the ambient's place.
uniform highp vec4 velto_DynamicLightmap_HDR;
highp vec3 RealtimeLightmap() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_DynamicUV);
    return rgbm.rgb * (velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(_WorldSpaceLightPos0.xyz)), 0.0);
    out_Color = vec4(albedo.rgb * (_LightColor0.rgb * ndotl + RealtimeLightmap()), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" "DYNAMICLIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    SetTexture 2 [velto_DynamicLightmap] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec2 v_DynamicUV;
out highp vec4 v_ScreenPos;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_DynamicUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
    v_ScreenPos = gl_Position;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D velto_DynamicLightmap;
uniform highp sampler2D _ShadowMapTexture;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec2 v_DynamicUV;
in highp vec4 v_ScreenPos;
layout(location = 0) out lowp vec4 out_Color;
// The realtime GI atlas, RGBM decoded by the lightmaps' decode values
// (range, exponent of the multiplier); it holds the environment's light with
// the bounce, so it takes the ambient's place.
uniform highp vec4 velto_DynamicLightmap_HDR;
highp vec3 RealtimeLightmap() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_DynamicUV);
    return rgbm.rgb * (velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(_WorldSpaceLightPos0.xyz)), 0.0);
    // The light's shadow term, collected per screen pixel of this camera.
    highp float shadow = texture(_ShadowMapTexture, v_ScreenPos.xy / v_ScreenPos.w * 0.5 + 0.5).r;
    out_Color = vec4(albedo.rgb * (_LightColor0.rgb * ndotl * shadow + RealtimeLightmap()), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" "DYNAMICLIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    SetTexture 2 [velto_DynamicLightmap] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec2 v_DynamicUV;
out highp vec4 v_World;
out highp float v_ViewDepth;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_DynamicUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
    v_World = _Object2World * in_POSITION0;
    v_ViewDepth = -(glstate_matrix_modelview0 * in_POSITION0).z;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D velto_DynamicLightmap;
uniform highp sampler2DShadow _ShadowMapTexture;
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
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec2 v_DynamicUV;
in highp vec4 v_World;
in highp float v_ViewDepth;
layout(location = 0) out lowp vec4 out_Color;
// Without a screen-space pass the receiver reads the cascaded map itself:
// the cascade by the split spheres when the camera fits them, else by depth.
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
    return vec4(greaterThanEqual(vec4(z), _LightSplitsNear)) * vec4(lessThan(vec4(z), _LightSplitsFar));
}
// The realtime GI atlas, RGBM decoded by the lightmaps' decode values
// (range, exponent of the multiplier); it holds the environment's light with
// the bounce, so it takes the ambient's place.
uniform highp vec4 velto_DynamicLightmap_HDR;
highp vec3 RealtimeLightmap() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_DynamicUV);
    return rgbm.rgb * (velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(_WorldSpaceLightPos0.xyz)), 0.0);
    highp vec4 w = CascadeWeights(v_World.xyz, v_ViewDepth);
    highp vec3 coord = (w.x * (_World2Shadow * v_World) + w.y * (_World2Shadow1 * v_World) +
                        w.z * (_World2Shadow2 * v_World) + w.w * (_World2Shadow3 * v_World)).xyz;
    // Compared in the sampler.
    highp float lit = texture(_ShadowMapTexture, coord);
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    // Past the shadow distance the shadow fades out.
    shadow = clamp(shadow + clamp(v_ViewDepth * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    out_Color = vec4(albedo.rgb * (_LightColor0.rgb * ndotl * shadow + RealtimeLightmap()), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "DYNAMICLIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    SetTexture 2 [velto_DynamicLightmap] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec2 v_DynamicUV;
out highp vec4 v_World;
out highp float v_ViewDepth;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_DynamicUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
    v_World = _Object2World * in_POSITION0;
    v_ViewDepth = -(glstate_matrix_modelview0 * in_POSITION0).z;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D velto_DynamicLightmap;
uniform highp sampler2D _ShadowMapTexture;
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
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec2 v_DynamicUV;
in highp vec4 v_World;
in highp float v_ViewDepth;
layout(location = 0) out lowp vec4 out_Color;
// Without a screen-space pass the receiver reads the cascaded map itself:
// the cascade by the split spheres when the camera fits them, else by depth.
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
    return vec4(greaterThanEqual(vec4(z), _LightSplitsNear)) * vec4(lessThan(vec4(z), _LightSplitsFar));
}
// The realtime GI atlas, RGBM decoded by the lightmaps' decode values
// (range, exponent of the multiplier); it holds the environment's light with
// the bounce, so it takes the ambient's place.
uniform highp vec4 velto_DynamicLightmap_HDR;
highp vec3 RealtimeLightmap() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_DynamicUV);
    return rgbm.rgb * (velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(_WorldSpaceLightPos0.xyz)), 0.0);
    highp vec4 w = CascadeWeights(v_World.xyz, v_ViewDepth);
    highp vec3 coord = (w.x * (_World2Shadow * v_World) + w.y * (_World2Shadow1 * v_World) +
                        w.z * (_World2Shadow2 * v_World) + w.w * (_World2Shadow3 * v_World)).xyz;
    highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    // Past the shadow distance the shadow fades out.
    shadow = clamp(shadow + clamp(v_ViewDepth * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    out_Color = vec4(albedo.rgb * (_LightColor0.rgb * ndotl * shadow + RealtimeLightmap()), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "VELTO_ONE_COLOUR_ALBEDO" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp sampler2D _MainTex;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _Color;
uniform highp vec4 _LightColor0;
uniform highp vec4 glstate_lightmodel_ambient;
out highp vec3 v_Normal;
// The albedo is one colour (the device knows its texels): every texel is the
// one read here, so the fragments get it with the draw's other constants.
flat out highp vec3 v_LightDir;
flat out highp vec4 v_Albedo;
flat out highp vec3 v_LightColor;
flat out highp vec3 v_Ambient;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_LightDir = normalize(_WorldSpaceLightPos0.xyz);
    v_Albedo = textureLod(_MainTex, in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw, 0.0) * _Color;
    v_LightColor = _LightColor0.rgb;
    v_Ambient = glstate_lightmodel_ambient.rgb * 2.0;
}
#endif
#ifdef FRAGMENT
in highp vec3 v_Normal;
flat in highp vec3 v_LightDir;
flat in highp vec4 v_Albedo;
flat in highp vec3 v_LightColor;
flat in highp vec3 v_Ambient;
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp float ndotl = max(dot(normalize(v_Normal), v_LightDir), 0.0);
    out_Color = vec4(v_Albedo.rgb * (v_LightColor * ndotl + v_Ambient), v_Albedo.a);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "DYNAMICLIGHTMAP_ON" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" "DYNAMICLIGHTMAP_ON" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "SHADOWS_NATIVE" "DYNAMICLIGHTMAP_ON" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_DEPTH" "DYNAMICLIGHTMAP_ON" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "VELTO_ONE_COLOUR_ALBEDO" }
                    "!!GLES3"
                }
            }
        }
        Pass {
            Name "FORWARD_ADD"
            Tags { "LightMode" = "ForwardAdd" }
            ZWrite Off
            Blend One One
            Program "vp" {
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec4 v_World;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = _Object2World * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec4 v_World;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp float atten = 1.0;
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz);
    highp float ndotl = max(dot(normalize(v_Normal), toLight), 0.0);
    out_Color = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), 0.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "POINT" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec4 v_World;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = _Object2World * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec4 v_World;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp vec3 lc = (_LightMatrix0 * v_World).xyz;
    highp float d2 = dot(lc, lc);
    // The same falloff as the deferred light pass, so both paths agree.
    highp float atten = clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2);
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - v_World.xyz);
    highp float ndotl = max(dot(normalize(v_Normal), toLight), 0.0);
    out_Color = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), 0.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "POINT" "SHADOWS_CUBE" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_ShadowMapTexture] Cube 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec4 v_World;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = _Object2World * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec4 v_World;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp vec3 lc = (_LightMatrix0 * v_World).xyz;
    highp float d2 = dot(lc, lc);
    // The same falloff as the deferred light pass, so both paths agree.
    highp float atten = clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2);
    // The cube map holds the casters' distance over the range.
    highp vec3 fromLight = v_World.xyz - _LightPositionRange.xyz;
    highp float stored = texture(_ShadowMapTexture, fromLight).r;
    atten *= stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - v_World.xyz);
    highp float ndotl = max(dot(normalize(v_Normal), toLight), 0.0);
    out_Color = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), 0.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "SPOT" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec4 v_World;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = _Object2World * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec4 v_World;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    // Inside the cone (the light matrix projects onto the spot's disc) and
    // fading to its range.
    highp vec4 lc = _LightMatrix0 * v_World;
    highp vec2 disc = lc.xy / max(lc.w, 1e-6);
    highp float d2 = dot(lc.xyz, lc.xyz);
    highp float atten = lc.w > 0.0 ? clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2) * smoothstep(0.5, 0.4, length(disc)) : 0.0;
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - v_World.xyz);
    highp float ndotl = max(dot(normalize(v_Normal), toLight), 0.0);
    out_Color = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), 0.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_ShadowMapTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec2 v_TexCoord;
out highp vec4 v_World;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = _Object2World * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
in highp vec3 v_Normal;
in highp vec2 v_TexCoord;
in highp vec4 v_World;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    // Inside the cone (the light matrix projects onto the spot's disc) and
    // fading to its range.
    highp vec4 lc = _LightMatrix0 * v_World;
    highp vec2 disc = lc.xy / max(lc.w, 1e-6);
    highp float d2 = dot(lc.xyz, lc.xyz);
    highp float atten = lc.w > 0.0 ? clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2) * smoothstep(0.5, 0.4, length(disc)) : 0.0;
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - v_World.xyz);
    // The spot's depth map, compared in the sampler.
    atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * v_World));
    highp float ndotl = max(dot(normalize(v_Normal), toLight), 0.0);
    out_Color = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten), 0.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "POINT" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "POINT" "SHADOWS_CUBE" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "SPOT" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                    "!!GLES3"
                }
            }
        }
        Pass {
            Name "DEFERRED"
            Tags { "LightMode" = "Deferred" }
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Albedo;
layout(location = 1) out lowp vec4 out_Specular;
layout(location = 2) out lowp vec4 out_Normal;
layout(location = 3) out lowp vec4 out_Light;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    out_Albedo = vec4(albedo.rgb, 1.0);
    out_Specular = vec4(0.0);
    out_Normal = vec4(normalize(v_Normal) * 0.5 + 0.5, 1.0);
    // The lighting buffer holds light as 2^-x in LDR, so that the lights
    // multiplied into it add up.
    out_Light = vec4(exp2(-(albedo.rgb * glstate_lightmodel_ambient.rgb * 2.0)), 1.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "VELTO_HDR_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Albedo;
layout(location = 1) out lowp vec4 out_Specular;
layout(location = 2) out lowp vec4 out_Normal;
layout(location = 3) out mediump vec4 out_Light;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    out_Albedo = vec4(albedo.rgb, 1.0);
    out_Specular = vec4(0.0);
    out_Normal = vec4(normalize(v_Normal) * 0.5 + 0.5, 1.0);
    // HDR: the lighting buffer is the camera target; lights add to the ambient.
    out_Light = vec4(albedo.rgb * glstate_lightmodel_ambient.rgb * 2.0, 0.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DYNAMICLIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [velto_DynamicLightmap] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
out highp vec2 v_DynamicUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_DynamicUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D velto_DynamicLightmap;
uniform lowp vec4 _Color;
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
in highp vec2 v_DynamicUV;
layout(location = 0) out lowp vec4 out_Albedo;
layout(location = 1) out lowp vec4 out_Specular;
layout(location = 2) out lowp vec4 out_Normal;
layout(location = 3) out lowp vec4 out_Light;
// The realtime GI atlas, RGBM decoded by the lightmaps' decode values
// (range, exponent of the multiplier); it holds the environment's light with
// the bounce, so it takes the ambient's place.
uniform highp vec4 velto_DynamicLightmap_HDR;
highp vec3 RealtimeLightmap() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_DynamicUV);
    return rgbm.rgb * (velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    out_Albedo = vec4(albedo.rgb, 1.0);
    out_Specular = vec4(0.0);
    out_Normal = vec4(normalize(v_Normal) * 0.5 + 0.5, 1.0);
    // The lighting buffer holds light as 2^-x in LDR, so that the lights
    // multiplied into it add up.
    out_Light = vec4(exp2(-(albedo.rgb * RealtimeLightmap())), 1.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "VELTO_HDR_ON" "DYNAMICLIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [velto_DynamicLightmap] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
out highp vec2 v_DynamicUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_DynamicUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D velto_DynamicLightmap;
uniform lowp vec4 _Color;
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
in highp vec2 v_DynamicUV;
layout(location = 0) out lowp vec4 out_Albedo;
layout(location = 1) out lowp vec4 out_Specular;
layout(location = 2) out lowp vec4 out_Normal;
layout(location = 3) out mediump vec4 out_Light;
// The realtime GI atlas, RGBM decoded by the lightmaps' decode values
// (range, exponent of the multiplier); it holds the environment's light with
// the bounce, so it takes the ambient's place.
uniform highp vec4 velto_DynamicLightmap_HDR;
highp vec3 RealtimeLightmap() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_DynamicUV);
    return rgbm.rgb * (velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    out_Albedo = vec4(albedo.rgb, 1.0);
    out_Specular = vec4(0.0);
    out_Normal = vec4(normalize(v_Normal) * 0.5 + 0.5, 1.0);
    // HDR: the lighting buffer is the camera target; lights add to the ambient.
    out_Light = vec4(albedo.rgb * RealtimeLightmap(), 0.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " { "!!GLES3" }
                SubProgram "gles3 " {
                    Keywords { "VELTO_HDR_ON" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DYNAMICLIGHTMAP_ON" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "VELTO_HDR_ON" "DYNAMICLIGHTMAP_ON" }
                    "!!GLES3"
                }
            }
        }
        Pass {
            Name "PREPASS"
            Tags { "LightMode" = "PrePassBase" }
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = vec4(normalize(v_Normal) * 0.5 + 0.5, 0.0); }
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " { "!!GLES3" }
            }
        }
        Pass {
            Name "PREPASS"
            Tags { "LightMode" = "PrePassFinal" }
            ZWrite Off
            ZTest LEqual
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_LightBuffer] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _LightBuffer;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp vec4 _ScreenParams;
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp vec3 light = -log2(max(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb, 1e-4));
    out_Color = vec4(albedo.rgb * (light + glstate_lightmodel_ambient.rgb * 2.0), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "VELTO_HDR_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_LightBuffer] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform mediump sampler2D _LightBuffer;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp vec4 _ScreenParams;
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    // HDR: the light buffer holds the lights' sum as it is.
    highp vec3 light = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;
    out_Color = vec4(albedo.rgb * (light + glstate_lightmodel_ambient.rgb * 2.0), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "DYNAMICLIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_LightBuffer] 2D 1
                    SetTexture 2 [velto_DynamicLightmap] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
out highp vec2 v_DynamicUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_DynamicUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D velto_DynamicLightmap;
uniform lowp sampler2D _LightBuffer;
uniform lowp vec4 _Color;
uniform highp vec4 _ScreenParams;
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
in highp vec2 v_DynamicUV;
layout(location = 0) out lowp vec4 out_Color;
// The realtime GI atlas, RGBM decoded by the lightmaps' decode values
// (range, exponent of the multiplier); it holds the environment's light with
// the bounce, so it takes the ambient's place.
uniform highp vec4 velto_DynamicLightmap_HDR;
highp vec3 RealtimeLightmap() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_DynamicUV);
    return rgbm.rgb * (velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    highp vec3 light = -log2(max(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb, 1e-4));
    out_Color = vec4(albedo.rgb * (light + RealtimeLightmap()), albedo.a);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "VELTO_HDR_ON" "DYNAMICLIGHTMAP_ON" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_LightBuffer] 2D 1
                    SetTexture 2 [velto_DynamicLightmap] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_DynamicLightmapST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec3 v_Normal;
out highp vec3 v_World;
out highp vec2 v_TexCoord;
out highp vec2 v_DynamicUV;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Normal = normalize(mat3(_Object2World) * in_NORMAL0);
    v_World = (_Object2World * in_POSITION0).xyz;
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_DynamicUV = in_TEXCOORD1 * velto_DynamicLightmapST.xy + velto_DynamicLightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp sampler2D velto_DynamicLightmap;
uniform mediump sampler2D _LightBuffer;
uniform lowp vec4 _Color;
uniform highp vec4 _ScreenParams;
in highp vec3 v_Normal;
in highp vec3 v_World;
in highp vec2 v_TexCoord;
in highp vec2 v_DynamicUV;
layout(location = 0) out mediump vec4 out_Color;
// The realtime GI atlas, RGBM decoded by the lightmaps' decode values
// (range, exponent of the multiplier); it holds the environment's light with
// the bounce, so it takes the ambient's place.
uniform highp vec4 velto_DynamicLightmap_HDR;
highp vec3 RealtimeLightmap() {
    highp vec4 rgbm = texture(velto_DynamicLightmap, v_DynamicUV);
    return rgbm.rgb * (velto_DynamicLightmap_HDR.x * pow(rgbm.a, velto_DynamicLightmap_HDR.y));
}
void main() {
    lowp vec4 albedo = texture(_MainTex, v_TexCoord) * _Color;
    // HDR: the light buffer holds the lights' sum as it is.
    highp vec3 light = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;
    out_Color = vec4(albedo.rgb * (light + RealtimeLightmap()), albedo.a);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " { "!!GLES3" }
                SubProgram "gles3 " {
                    Keywords { "VELTO_HDR_ON" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "DYNAMICLIGHTMAP_ON" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "VELTO_HDR_ON" "DYNAMICLIGHTMAP_ON" }
                    "!!GLES3"
                }
            }
        }
        Pass {
            Name "ShadowCaster"
            Tags { "LightMode" = "ShadowCaster" }
            Program "vp" {
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_CUBE" }
                    Bind "vertex" Vertex
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _LightPositionRange;
in highp vec4 in_POSITION0;
out highp vec3 v_FromLight;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_FromLight = (_Object2World * in_POSITION0).xyz - _LightPositionRange.xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _LightPositionRange;
in highp vec3 v_FromLight;
// A point light's cube map: the distance over the range (cleared to 1).
layout(location = 0) out highp vec4 out_Color;
void main() { out_Color = vec4(length(v_FromLight) * _LightPositionRange.w); }
#endif
"
                }
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Object;
uniform highp vec4 _WorldSpaceLightPos0;
// x: depth push in clip units, y: 1 to clamp casters behind the light's near
// plane onto it, z: push along the surface normal in world units. Zero while
// the camera's depth texture is drawn.
uniform highp vec4 velto_LightShadowBias;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
void main() {
    highp vec4 wpos = _Object2World * in_POSITION0;
    if (velto_LightShadowBias.z != 0.0) {
        highp vec3 n = normalize((vec4(in_NORMAL0, 0.0) * _World2Object).xyz);
        highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - wpos.xyz * _WorldSpaceLightPos0.w);
        highp float c = dot(n, l);
        // Grazing surfaces need the most: the texel's footprint along them grows.
        wpos.xyz -= n * (velto_LightShadowBias.z * sqrt(max(1.0 - c * c, 0.0)));
    }
    highp vec4 clip = glstate_matrix_mvp * (_World2Object * wpos);
    clip.z += velto_LightShadowBias.x;
    clip.z = mix(clip.z, max(clip.z, -clip.w), velto_LightShadowBias.y);
    gl_Position = clip;
}
#endif
#ifdef FRAGMENT
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = vec4(0.0); }
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_CUBE" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
        Pass {
            Name "META"
            Tags { "LightMode" = "Meta" }
            Cull Off
            ZTest Always
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    Vector 1 [_MainTex_ST]
                    Vector 2 [_EmissionColor]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
uniform highp vec4 velto_LightmapST;
uniform highp vec4 velto_DynamicLightmapST;
uniform highp vec4 velto_MetaVertexControl;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec2 v_TexCoord;
// The surface laid out in its lightmap UVs: the realtime system's when the
// GI asks for it, else the baked one's.
void main() {
    highp vec4 st = velto_MetaVertexControl.y > 0.5 ? velto_DynamicLightmapST : velto_LightmapST;
    gl_Position = glstate_matrix_mvp * vec4(in_TEXCOORD1 * st.xy + st.zw, 0.0, 1.0);
    v_TexCoord = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _EmissionColor;
uniform highp vec4 velto_MetaFragmentControl;
uniform highp float velto_OneOverOutputBoost;
uniform highp float velto_MaxOutputValue;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
void main() {
    if (velto_MetaFragmentControl.x > 0.5) {
        // The albedo, boosted and kept below one so that bounces die out.
        highp vec3 albedo = clamp((texture(_MainTex, v_TexCoord) * _Color).rgb, 0.0, 1.0);
        out_Color = vec4(clamp(pow(albedo, vec3(velto_OneOverOutputBoost)), 0.0, velto_MaxOutputValue), 1.0);
    } else if (velto_MetaFragmentControl.y > 0.5) {
        // The emission as RGBM over the solver's emissive range.
        highp vec3 e = max(_EmissionColor.rgb, vec3(0.0));
        highp float m = ceil(clamp(max(max(e.r, e.g), e.b) / 97.0, 0.0, 1.0) * 255.0) / 255.0;
        out_Color = m > 0.0 ? vec4(e / (m * 97.0), m) : vec4(0.0);
    } else {
        out_Color = vec4(0.0);
    }
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " { "!!GLES3" }
            }
        }
    }
    Fallback Off
}
