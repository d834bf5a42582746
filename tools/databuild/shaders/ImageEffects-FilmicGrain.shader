// Film grain over a grid of tiles. Pass 0 draws the grid over the image;
// pass 2 draws the grid's grain alone into a softer, smaller texture and
// pass 1 lays that over the image.
Shader "Hidden/ImageEffects/FilmicGrain" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _GrainTex ("Grain", 2D) = "grey" {}
        _GrainTiling ("Tiling", Vector) = (64,64,64,0)
        _ChannelWeights ("Channels", Vector) = (1,1,1,0)
        _MidGrey ("Mid grey", Vector) = (0.2,1.25,-5,0)
        _GrainIntensities ("Intensities", Vector) = (0.125,0.25,0.25,0)
        _FrameCount ("Frame", Float) = 0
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
                    Bind "texcoord1" TexCoord1
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_GrainTex] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec2 v_TexCoord;
out highp vec2 v_Grain;
out highp vec2 v_Tile;
// A grid quad: its 0-1 position is also where it reads the image.
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_POSITION0.xy;
    v_Grain = in_TEXCOORD0;
    v_Tile = in_TEXCOORD1;
}
#endif
#ifdef FRAGMENT
in highp vec2 v_Grain;
in highp vec2 v_Tile;
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform lowp sampler2D _GrainTex;
uniform highp vec4 _GrainTex_TexelSize;
uniform highp vec4 _GrainTiling;
uniform highp vec4 _ChannelWeights;
uniform highp vec4 _MidGrey;
uniform highp vec4 _GrainIntensities;
uniform highp float _FrameCount;
// The grain of a grid tile: its own texel window, tiled by channel.
highp vec3 TileGrain(highp vec2 shift) {
    highp vec2 texel = _GrainTex_TexelSize.xy;
    return vec3(texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.x * texel).r,
                texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.y * texel).g,
                texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.z * texel).b);
}
// Grain (0.5 is none) laid over the image: stronger in the shadows below
// mid-grey and in the highlights above it (_MidGrey: mid, 1 / (1 - mid), -1 / mid).
highp vec4 Grained(highp vec3 grain) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float shadows = clamp(1.0 + l * _MidGrey.z, 0.0, 1.0);
    highp float highlights = clamp((l - _MidGrey.x) * _MidGrey.y, 0.0, 1.0);
    highp float k = _GrainIntensities.x + _GrainIntensities.y * shadows + _GrainIntensities.z * highlights;
    return vec4(clamp(m.rgb + (grain - 0.5) * 2.0 * _ChannelWeights.rgb * k, 0.0, 1.0), m.a);
}
// Another grain pattern each frame.
highp vec2 FrameShift() { return fract(_FrameCount * vec2(0.6180339, 0.3819660)); }
void main() { out_Color = Grained(TileGrain(vec2(0.0))); }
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
                    Bind "texcoord1" TexCoord1
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_GrainTex] 2D 1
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
// No grid here: a blit.
const highp vec2 v_Grain = vec2(0.0);
const highp vec2 v_Tile = vec2(0.0);
uniform lowp sampler2D _GrainTex;
uniform highp vec4 _GrainTex_TexelSize;
uniform highp vec4 _GrainTiling;
uniform highp vec4 _ChannelWeights;
uniform highp vec4 _MidGrey;
uniform highp vec4 _GrainIntensities;
uniform highp float _FrameCount;
// The grain of a grid tile: its own texel window, tiled by channel.
highp vec3 TileGrain(highp vec2 shift) {
    highp vec2 texel = _GrainTex_TexelSize.xy;
    return vec3(texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.x * texel).r,
                texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.y * texel).g,
                texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.z * texel).b);
}
// Grain (0.5 is none) laid over the image: stronger in the shadows below
// mid-grey and in the highlights above it (_MidGrey: mid, 1 / (1 - mid), -1 / mid).
highp vec4 Grained(highp vec3 grain) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float shadows = clamp(1.0 + l * _MidGrey.z, 0.0, 1.0);
    highp float highlights = clamp((l - _MidGrey.x) * _MidGrey.y, 0.0, 1.0);
    highp float k = _GrainIntensities.x + _GrainIntensities.y * shadows + _GrainIntensities.z * highlights;
    return vec4(clamp(m.rgb + (grain - 0.5) * 2.0 * _ChannelWeights.rgb * k, 0.0, 1.0), m.a);
}
// Another grain pattern each frame.
highp vec2 FrameShift() { return fract(_FrameCount * vec2(0.6180339, 0.3819660)); }
void main() { out_Color = Grained(texture(_GrainTex, v_TexCoord).rgb); }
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
                    Bind "texcoord1" TexCoord1
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_GrainTex] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
out highp vec2 v_TexCoord;
out highp vec2 v_Grain;
out highp vec2 v_Tile;
// A grid quad: its 0-1 position is also where it reads the image.
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_POSITION0.xy;
    v_Grain = in_TEXCOORD0;
    v_Tile = in_TEXCOORD1;
}
#endif
#ifdef FRAGMENT
in highp vec2 v_Grain;
in highp vec2 v_Tile;
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform lowp sampler2D _GrainTex;
uniform highp vec4 _GrainTex_TexelSize;
uniform highp vec4 _GrainTiling;
uniform highp vec4 _ChannelWeights;
uniform highp vec4 _MidGrey;
uniform highp vec4 _GrainIntensities;
uniform highp float _FrameCount;
// The grain of a grid tile: its own texel window, tiled by channel.
highp vec3 TileGrain(highp vec2 shift) {
    highp vec2 texel = _GrainTex_TexelSize.xy;
    return vec3(texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.x * texel).r,
                texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.y * texel).g,
                texture(_GrainTex, v_Grain + shift + v_Tile * _GrainTiling.z * texel).b);
}
// Grain (0.5 is none) laid over the image: stronger in the shadows below
// mid-grey and in the highlights above it (_MidGrey: mid, 1 / (1 - mid), -1 / mid).
highp vec4 Grained(highp vec3 grain) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float shadows = clamp(1.0 + l * _MidGrey.z, 0.0, 1.0);
    highp float highlights = clamp((l - _MidGrey.x) * _MidGrey.y, 0.0, 1.0);
    highp float k = _GrainIntensities.x + _GrainIntensities.y * shadows + _GrainIntensities.z * highlights;
    return vec4(clamp(m.rgb + (grain - 0.5) * 2.0 * _ChannelWeights.rgb * k, 0.0, 1.0), m.a);
}
// Another grain pattern each frame.
highp vec2 FrameShift() { return fract(_FrameCount * vec2(0.6180339, 0.3819660)); }
void main() { out_Color = vec4(TileGrain(vec2(0.0)), 1.0); }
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
