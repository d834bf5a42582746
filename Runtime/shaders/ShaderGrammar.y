/* Grammar of the shader text (LALR(1)). The scanner is ShaderScanner.cpp;
   the token numbers match ShaderTokens.h. */
%code requires {
#include "Runtime/shaders/ShaderParserTypes.h"
#include "Runtime/shaders/internal/ShaderScanner.h"

namespace Prismel { struct ParseContext; }

struct PrismelValue
{
    float f;
    int ref;
};
struct PrismelSemanticValue
{
    int i;
    float f;
    char* s;
    PrismelValue v;
};
#define YYSTYPE_IS_TRIVIAL 1
#define PRISMELYYSTYPE_IS_TRIVIAL 1
}

%code {
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/gfx/GfxCaps.h"

#include <cmath>
#include <cstring>

namespace Prismel
{
struct ParseContext
{
    Scanner scanner;
    ParserShader* shader = nullptr;
    ShaderErrors* errors = nullptr;
    int rendererType = 0;
    std::deque<ParserShaderState*> states;
    std::unique_ptr<ParserProgram> programSlots[6];
    std::vector<ParserTextureStage> textureStages;
    std::vector<ParserProperty> properties;
    std::vector<std::string> attributes;
    TagMap tagList;
    ShaderChannelBindings bindList;
    std::unique_ptr<ParserSubShader> subShader;
    ParserGrabPass* grabPass = nullptr;
    std::unique_ptr<ParserProgram> program;
    int programSlot = -1;
    std::string programKind;
    ParserSubProgram* subProgram = nullptr;
    ParserConstantBuffer* constantBuffer = nullptr;
    bool skip = false;
    float vec[4] = {0, 0, 0, 0};
    ShaderColorValue color;

    ParserShaderState& Top() { return *states.back(); }
    void Push() { states.push_back(new ParserShaderState(Top())); }
    void Pop()
    {
        delete states.back();
        states.pop_back();
    }
    void Warn(const std::string& text) { errors->Add(text, scanner.LineNumber(), true); }
    void Error(const std::string& text, int line) { errors->Add(text, line, false); }
};

int PropertyIndex(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

std::string Upper(const char* text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

int Truncate(float value)
{
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return value > 0 ? 2147483647 : (value < 0 ? -2147483647 - 1 : 0);
    return static_cast<int>(value);
}

ShaderValue Value(const PrismelValue& v)
{
    return ShaderValue(v.ref == -1 ? v.f : 0.0f, v.ref);
}

void MergeTags(TagMap& into, const TagMap& from)
{
    for (const auto& entry : from)
        into.insert(entry);
}

void AddProperty(ParseContext* ctx, char* name, char* description, int type)
{
    ParserProperty p;
    p.name = name;
    p.description = description;
    p.type = type;
    p.textureDimension = 5;
    for (const std::string& attribute : ctx->attributes)
    {
        static const char* const kKnown[] = {"HideInInspector", "PerRendererData", "NoScaleOffset", "Normal", "HDR", "Gamma", "sRGB"};
        static const int kFlags[] = {1, 2, 4, 8, 16, 32, 32};
        bool known = false;
        for (int i = 0; i < 7; ++i)
            if (strcasecmp(attribute.c_str(), kKnown[i]) == 0)
            {
                p.flags |= kFlags[i];
                known = true;
                break;
            }
        if (!known)
            p.attributes.push_back(attribute);
    }
    ctx->attributes.clear();
    ctx->properties.push_back(std::move(p));
}

bool IsSubProgramForOtherAPI(const ParseContext* ctx, const char* text)
{
    if (text == nullptr)
        return false;
    const char* needed = nullptr;
    switch (ctx->rendererType)
    {
        case 0: needed = "opengl"; break;
        case 1: needed = "d3d9"; break;
        case 2: needed = "d3d11"; break;
        case 3: needed = "ps3"; break;
        case 6: needed = "xbox360"; break;
        case 12: needed = "psp2"; break;
        case 13: needed = "ps4"; break;
        case 14: needed = "xboxone"; break;
        case 8: case 11: case 17:
        {
            const GfxCaps& caps = GetGfxCaps();
            if (caps.shaderRendererNameCount <= 0)
            {
                // No list recorded by the back end: the renderer's own word,
                // rather than no program at all.
                if (ctx->rendererType == 8)
                    return std::strstr(text, "gles ") == nullptr;
                if (ctx->rendererType == 11)
                    return std::strstr(text, "gles3 ") == nullptr;
                // Desktop contexts take ES programs too.
                return std::strstr(text, "glcore ") == nullptr && std::strstr(text, "gles ") == nullptr &&
                       std::strstr(text, "gles3 ") == nullptr;
            }
            for (int i = 0; i < caps.shaderRendererNameCount && i < GfxCaps::kMaxShaderRendererNames; ++i)
                if (!caps.shaderRendererNames[i].empty() && std::strstr(text, caps.shaderRendererNames[i].c_str()) != nullptr)
                    return false;
            return true;
        }
        default:
            return false;
    }
    return std::strstr(text, needed) == nullptr;
}

void AddValueParam(ParseContext* ctx, int baseType, float index, const char* name, int columns)
{
    if (ctx->subProgram == nullptr)
        return;
    ParserValueParam p;
    p.name = name;
    p.baseType = baseType;
    p.index = Truncate(index);
    p.columns = columns;
    if (ctx->constantBuffer != nullptr)
        ctx->constantBuffer->valueParams.push_back(p);
    else
        ctx->subProgram->valueParams.push_back(p);
}

void AddMatrixParam(ParseContext* ctx, int baseType, float index, const char* name, int rows)
{
    if (ctx->subProgram == nullptr)
        return;
    ParserMatrixParam p;
    p.name = name;
    p.baseType = baseType;
    p.index = Truncate(index);
    p.rows = rows;
    if (ctx->constantBuffer != nullptr)
        ctx->constantBuffer->matrixParams.push_back(p);
    else
        ctx->subProgram->matrixParams.push_back(p);
}

void AddTextureParam(ParseContext* ctx, int index, const char* name, int dimension, int sampler)
{
    if (ctx->subProgram == nullptr)
        return;
    ParserTextureParam p;
    p.name = name;
    p.index = index;
    p.samplerIndex = sampler;
    p.dimension = dimension;
    ctx->subProgram->textureParams.push_back(p);
}

void AddStage(ParseContext* ctx, const char* name)
{
    ParserTextureStage stage;
    stage.texture = PropertyIndex(name);
    ctx->textureStages.push_back(stage);
}

uint32_t CombinerWord(int scale, int first, int op, int second)
{
    return (static_cast<uint32_t>(scale) << 24) | (static_cast<uint32_t>(first) << 16) |
           (static_cast<uint32_t>(op) << 8) | static_cast<uint32_t>(second);
}

void BindChannel(ParseContext* ctx, const char* sourceName, int target)
{
    const int source = ShaderSourceChannelFromName(sourceName);
    const bool valid = (source == 0 && target == 0) || (target >= 12 && target <= 27) || (source == 1 && target == 2) ||
                       (source == 2 && target == 1) || (source >= 3 && source <= 7 && target >= 3 && target <= 11);
    if (!valid)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        ctx->Error(message, 0);
        return;
    }
    ctx->bindList.Bind(source, target);
}
} // namespace Prismel

using namespace Prismel;

int prismelyylex(PrismelSemanticValue* lval, ParseContext* ctx);
void prismelyyerror(ParseContext* ctx, const char* message);
}

%define api.prefix {prismelyy}
%define api.pure full
%define api.value.type {PrismelSemanticValue}
%param {Prismel::ParseContext* ctx}
%expect 0

%token TOK_Shader 258
%token TOK_Properties 259
%token TOK_Range 260
%token TOK_Category 261
%token TOK_SubShader 262
%token TOK_Pass 263
%token TOK_UsePass 264
%token TOK_GrabPass 265
%token TOK_Fallback 266
%token TOK_Dependency 267
%token TOK_CustomEditor 268
%token TOK_Tags 269
%token TOK_LOD 270
%token TOK_Name 271
%token TOK_On 272
%token TOK_Off 273
%token TOK_Cull 274
%token TOK_ZWrite 275
%token TOK_ZTest 276
%token TOK_AlphaTest 277
%token TOK_AlphaToMask 278
%token TOK_Offset 279
%token TOK_Blend 280
%token TOK_BlendOp 281
%token TOK_ColorMask 282
%token TOK_Stencil 283
%token TOK_Fog 284
%token TOK_Lighting 285
%token TOK_SeparateSpecular 286
%token TOK_Material 287
%token TOK_Ambient 288
%token TOK_Diffuse 289
%token TOK_Specular 290
%token TOK_Emission 291
%token TOK_Shininess 292
%token TOK_Color 293
%token TOK_ColorMaterial 294
%token TOK_BindChannels 295
%token TOK_Bind 296
%token TOK_Program 297
%token TOK_SubProgram 298
%token TOK_GpuProgramID 299
%token TOK_SetTexture 300
%token TOK_Float 301
%token TOK_Vector 302
%token TOK_Matrix 303
%token TOK_MatrixHalf 304
%token TOK_VectorInt 305
%token TOK_ScalarInt 306
%token TOK_VectorBool 307
%token TOK_ScalarBool 308
%token TOK_VectorHalf 309
%token TOK_ScalarHalf 310
%token TOK_VectorShort 311
%token TOK_ScalarShort 312
%token TOK_Keywords 313
%token TOK_ConstBuffer 314
%token TOK_BindCB 315
%token TOK_SetBuffer 316
%token TOK_ConstantColor 317
%token TOK_Combine 318
%token TOK_One 319
%token TOK_Double 320
%token TOK_Quad 321
%token TOK_Lerp 322
%token TOK_Dot3 323
%token TOK_Dot3rgba 324
%token TOK_LightmapMode 325
%token TOK_TexGen 326
%token TOK_Mode 327
%token TOK_Density 328
%token TOK_Ref 329
%token TOK_ReadMask 330
%token TOK_WriteMask 331
%token TOK_Comp 332
%token TOK_CompFront 333
%token TOK_CompBack 334
%token TOK_StencilPass 335
%token TOK_StencilFail 336
%token TOK_StencilZFail 337
%token TOK_PassFront 338
%token TOK_FailFront 339
%token TOK_ZFailFront 340
%token TOK_PassBack 341
%token TOK_FailBack 342
%token TOK_ZFailBack 343
%token <i> CULL_MODE 344
%token <i> COMPARISON 345
%token <i> BLEND_FACTOR 346
%token <i> BLEND_OP 347
%token <i> STENCIL_OP 348
%token <i> COLOR_MASK 349
%token <i> FOG_MODE 350
%token <i> CHANNEL 351
%token <i> COMBINER_SOURCE 352
%token <i> TEXTURE_DIMENSION 353
%token <i> TEXGEN_MODE 354
%token <i> COLOR_MATERIAL_MODE 355
%token <s> IDENTIFIER 356
%token <s> STRING 357
%token <s> PROPERTY_REF 358
%token <f> NUMBER 359

%type <i> combiner operand combine_op scale on_off
%type <v> float_value int_code_value comparison cull_value blend_factor blend_op stencil_op mask_value switch_value color_component

%%

shader
    : TOK_Shader STRING { ctx->shader->name = $2; CurrentParsedShaderName() = $2; }
      '{' properties body_items '}'
    ;

body_items
    : %empty
    | body_items category
    | body_items subshader
    | body_items fallback
    | body_items TOK_CustomEditor STRING { ctx->shader->customEditor = $3; }
    ;

category
    : TOK_Category '{' { ctx->Push(); } state_list body_items '}' { ctx->Pop(); }
    ;

subshader
    : TOK_SubShader '{' { ctx->Push(); ctx->subShader.reset(new ParserSubShader()); } subshader_body '}'
      {
          ctx->subShader->tags = ctx->Top().tags;
          ctx->subShader->lod = ctx->Top().lod;
          ctx->shader->subShaders.push_back(std::move(ctx->subShader));
          ctx->Pop();
      }
    ;

subshader_body
    : state_list pass
    | subshader_body state_list pass
    ;

fallback
    : TOK_Fallback STRING { ctx->shader->fallback = $2; }
    | TOK_Fallback STRING ',' NUMBER { ctx->shader->fallback = $2; }
    | TOK_Fallback TOK_Off { ctx->shader->fallbackOff = true; }
    | TOK_Dependency STRING '=' STRING { ctx->shader->dependencies.emplace_back($2, $4); }
    ;

pass
    : TOK_Pass '{'
      {
          ctx->Push();
          for (auto& slot : ctx->programSlots)
              slot.reset();
          ctx->textureStages.clear();
      }
      state_list texture_stages '}'
      {
          auto pass = std::make_unique<ParserPass>();
          pass->state = ctx->Top();
          pass->name = ctx->Top().name;
          pass->textureStages = std::move(ctx->textureStages);
          ctx->textureStages.clear();
          for (int i = 0; i < 6; ++i)
              pass->programs[i] = std::move(ctx->programSlots[i]);
          ctx->subShader->passes.push_back(std::move(pass));
          ctx->Pop();
      }
    | TOK_GrabPass '{'
      {
          auto grab = std::make_unique<ParserGrabPass>();
          ctx->grabPass = grab.get();
          ctx->subShader->passes.push_back(std::move(grab));
      }
      grab_pass_body '}' { ctx->grabPass = nullptr; }
    | TOK_UsePass STRING
      {
          auto use = std::make_unique<ParserUsePass>();
          use->name = $2;
          ctx->subShader->passes.push_back(std::move(use));
      }
    ;

grab_pass_body
    : %empty
    | grab_pass_body TOK_Tags '{' { ctx->tagList.clear(); } tag_list '}' { MergeTags(ctx->grabPass->tags, ctx->tagList); }
    | grab_pass_body TOK_Name STRING { ctx->grabPass->name = Upper($3); }
    | grab_pass_body STRING { ctx->grabPass->textureName = $2; }
    ;

properties
    : %empty
    | TOK_Properties '{' property_list '}' { ctx->shader->properties = std::move(ctx->properties); ctx->properties.clear(); }
    ;

property_list
    : %empty
    | property_list property
    ;

property
    : attributes IDENTIFIER '(' STRING ',' TOK_Color ')' '=' vector_literal
      { AddProperty(ctx, $2, $4, kParserPropertyColor); std::memcpy(ctx->properties.back().defaultValue, ctx->vec, sizeof(ctx->vec)); }
    | attributes IDENTIFIER '(' STRING ',' TOK_Float ')' '=' vector_literal
      { AddProperty(ctx, $2, $4, kParserPropertyVector); std::memcpy(ctx->properties.back().defaultValue, ctx->vec, sizeof(ctx->vec)); }
    | attributes IDENTIFIER '(' STRING ',' TOK_Vector ')' '=' vector_literal
      { AddProperty(ctx, $2, $4, kParserPropertyVector); std::memcpy(ctx->properties.back().defaultValue, ctx->vec, sizeof(ctx->vec)); }
    | attributes IDENTIFIER '(' STRING ',' TOK_Float ')' '=' NUMBER
      { AddProperty(ctx, $2, $4, kParserPropertyFloat); ctx->properties.back().defaultValue[0] = $9; }
    | attributes IDENTIFIER '(' STRING ',' TOK_Range '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
      {
          AddProperty(ctx, $2, $4, kParserPropertyRange);
          float* d = ctx->properties.back().defaultValue;
          d[0] = $14; d[1] = $8; d[2] = $10; d[3] = 0;
      }
    | texture_property
    | texture_property '{' texture_options '}'
    ;

texture_property
    : attributes IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING
      {
          AddProperty(ctx, $2, $4, kParserPropertyTexture);
          ctx->properties.back().defaultTextureName = $9;
          ctx->properties.back().textureDimension = $6;
      }
    ;

attributes
    : %empty
    | attributes PROPERTY_REF { ctx->attributes.push_back($2); }
    ;

texture_options
    : %empty
    | texture_options TEXTURE_DIMENSION
    | texture_options TOK_TexGen TEXGEN_MODE { ctx->Warn("Fixed function TexGen used; it doesn't do anything now"); }
    | texture_options TOK_Matrix PROPERTY_REF
      { ctx->Warn(std::string("Fixed function texture matrix '") + $3 + "' used; they don't do anything now"); }
    | texture_options TOK_LightmapMode
    ;

vector_literal
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { ctx->vec[0] = $2; ctx->vec[1] = $4; ctx->vec[2] = $6; ctx->vec[3] = $8; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { ctx->vec[0] = $2; ctx->vec[1] = $4; ctx->vec[2] = $6; ctx->vec[3] = 1; }
    ;

tag_list
    : %empty
    | tag_list IDENTIFIER '=' IDENTIFIER { const int v = GetShaderTagID($4); ctx->tagList[GetShaderTagID($2)] = v; }
    | tag_list STRING '=' STRING { const int v = GetShaderTagID($4); ctx->tagList[GetShaderTagID($2)] = v; }
    ;

state_list
    : %empty
    | state_list state_command
    ;

float_value
    : NUMBER { $$.f = $1; $$.ref = -1; }
    | PROPERTY_REF { $$.f = 0; $$.ref = PropertyIndex($1); }
    ;

int_code_value
    : PROPERTY_REF { $$.f = 0; $$.ref = PropertyIndex($1); }
    ;

comparison
    : COMPARISON { $$.f = static_cast<float>($1); $$.ref = -1; }
    | int_code_value
    ;

cull_value
    : CULL_MODE { $$.f = static_cast<float>($1); $$.ref = -1; }
    | int_code_value
    ;

blend_factor
    : BLEND_FACTOR { $$.f = static_cast<float>($1); $$.ref = -1; }
    | int_code_value
    ;

blend_op
    : BLEND_OP { $$.f = static_cast<float>($1); $$.ref = -1; }
    | int_code_value
    ;

stencil_op
    : STENCIL_OP { $$.f = static_cast<float>($1); $$.ref = -1; }
    | int_code_value
    ;

mask_value
    : COLOR_MASK { $$.f = static_cast<float>($1); $$.ref = -1; }
    | int_code_value
    | TOK_Off { $$.f = 0; $$.ref = -1; }
    ;

switch_value
    : TOK_On { $$.f = 1; $$.ref = -1; }
    | TOK_Off { $$.f = 0; $$.ref = -1; }
    | int_code_value
    ;

on_off
    : TOK_On { $$ = 1; }
    | TOK_Off { $$ = 0; }
    ;

color_component
    : NUMBER { $$.f = $1; $$.ref = -1; }
    | PROPERTY_REF { $$.f = 0; $$.ref = PropertyIndex($1); }
    ;

color_value
    : '(' color_component ',' color_component ',' color_component ',' color_component ')'
      {
          ctx->color = ShaderColorValue();
          ctx->color.components[0] = Value($2); ctx->color.components[1] = Value($4);
          ctx->color.components[2] = Value($6); ctx->color.components[3] = Value($8);
      }
    | '(' color_component ',' color_component ',' color_component ')'
      {
          ctx->color = ShaderColorValue();
          ctx->color.components[0] = Value($2); ctx->color.components[1] = Value($4);
          ctx->color.components[2] = Value($6); ctx->color.components[3] = ShaderValue(1.0f);
      }
    | PROPERTY_REF
      {
          ctx->color = ShaderColorValue();
          ctx->color.ref = PropertyIndex($1);
          ctx->color.refName = $1;
      }
    ;

state_command
    : TOK_LOD NUMBER { ctx->Top().lod = Truncate($2); }
    | TOK_Name STRING { ctx->Top().name = Upper($2); }
    | TOK_Tags '{' { ctx->tagList.clear(); } tag_list '}' { MergeTags(ctx->Top().tags, ctx->tagList); }
    | TOK_Cull cull_value { ctx->Top().cull = Value($2); }
    | TOK_Cull TOK_Off { ctx->Top().cull = ShaderValue(0); }
    | TOK_ZTest comparison { ctx->Top().zTest = Value($2); }
    | TOK_ZTest TOK_On { ctx->Top().zTest = ShaderValue(4); }
    | TOK_ZTest TOK_Off { ctx->Top().zTest = ShaderValue(0); }
    | TOK_ZWrite switch_value { ctx->Top().zWrite = Value($2); }
    | TOK_AlphaTest comparison float_value
      { ctx->Top().alphaTest = $2.ref == -1 ? Truncate($2.f) : 0; ctx->Top().alphaTestRef = Value($3); }
    | TOK_AlphaTest TOK_On float_value { ctx->Top().alphaTest = 4; ctx->Top().alphaTestRef = Value($3); }
    | TOK_AlphaTest TOK_Off { ctx->Top().alphaTest = 0; }
    | TOK_AlphaToMask switch_value { ctx->Top().alphaToMask = Value($2); }
    | TOK_ColorMask mask_value { ctx->Top().colorMask = Value($2); }
    | TOK_Blend blend_factor blend_factor
      {
          ParserShaderState& s = ctx->Top();
          s.srcBlend = s.srcBlendAlpha = Value($2);
          s.destBlend = s.destBlendAlpha = Value($3);
      }
    | TOK_Blend blend_factor blend_factor ',' blend_factor blend_factor
      {
          ParserShaderState& s = ctx->Top();
          s.srcBlend = Value($2); s.destBlend = Value($3);
          s.srcBlendAlpha = Value($5); s.destBlendAlpha = Value($6);
      }
    | TOK_Blend TOK_Off
      {
          ParserShaderState& s = ctx->Top();
          s.srcBlend = s.srcBlendAlpha = ShaderValue(1);
          s.destBlend = s.destBlendAlpha = ShaderValue(0);
      }
    | TOK_BlendOp blend_op { ctx->Top().blendOp = ctx->Top().blendOpAlpha = Value($2); }
    | TOK_BlendOp blend_op ',' blend_op { ctx->Top().blendOp = Value($2); ctx->Top().blendOpAlpha = Value($4); }
    | TOK_Offset float_value ',' float_value { ctx->Top().offsetFactor = Value($2); ctx->Top().offsetUnits = Value($4); }
    | TOK_Stencil '{' { ctx->Push(); } stencil_items '}'
      {
          ParserShaderState inner = ctx->Top();
          ctx->Pop();
          ParserShaderState& s = ctx->Top();
          for (int i = 0; i < 3; ++i)
              s.stencil[i] = inner.stencil[i];
          s.stencilReadMask = inner.stencilReadMask;
          s.stencilWriteMask = inner.stencilWriteMask;
          s.stencilRef = inner.stencilRef;
      }
    | TOK_Color color_value { ctx->Top().constantColor = ctx->color; }
    | TOK_Lighting on_off { ctx->Top().lighting = $2 != 0; }
    | TOK_SeparateSpecular on_off { ctx->Top().separateSpecular = $2 != 0; }
    | TOK_ColorMaterial COLOR_MATERIAL_MODE { ctx->Top().colorMaterial = $2; }
    | TOK_Material '{' { ctx->Push(); } material_items '}'
      {
          ParserShaderState inner = ctx->Top();
          ctx->Pop();
          ParserShaderState& s = ctx->Top();
          s.ambient = inner.ambient; s.diffuse = inner.diffuse; s.specular = inner.specular;
          s.emission = inner.emission; s.shininess = inner.shininess;
      }
    | TOK_Fog '{' { ctx->Push(); } fog_items '}'
      {
          ParserShaderState inner = ctx->Top();
          ctx->Pop();
          ParserShaderState& s = ctx->Top();
          s.fogColor = inner.fogColor; s.fogMode = inner.fogMode; s.fogDensity = inner.fogDensity;
          s.fogStart = inner.fogStart; s.fogEnd = inner.fogEnd;
      }
    | TOK_BindChannels '{' { ctx->bindList = ShaderChannelBindings(); } bind_list '}'
      {
          ShaderChannelBindings& b = ctx->Top().channels;
          for (int t = 0; t < 28; ++t)
              if (ctx->bindList.targetMask & (1u << t))
                  b.Bind(ctx->bindList.targets[t], t);
      }
    | TOK_GpuProgramID NUMBER { ctx->Top().gpuProgramID = Truncate($2); }
    | TOK_Program STRING
      {
          ctx->programKind = $2;
          ctx->program.reset(new ParserProgram());
      }
      '{' program_body '}'
      {
          static const char* const kKinds[] = {"vp", "fp", "gp", "hp", "dp"};
          int slot = -1;
          for (int i = 0; i < 5; ++i)
              if (ctx->programKind == kKinds[i])
                  slot = i + 1;
          if (slot < 0)
          {
              ctx->Error("Shader program had errors", ctx->scanner.LineNumber());
              ctx->program.reset();
          }
          else
          {
              if (ctx->programSlots[slot])
                  ctx->Error("Shader program of type '" + ctx->programKind + "' already exists", ctx->scanner.LineNumber());
              ctx->programSlots[slot] = std::move(ctx->program);
          }
      }
    ;

stencil_items
    : %empty
    | stencil_items stencil_item
    ;

stencil_item
    : TOK_Ref float_value { ctx->Top().stencilRef = Value($2); }
    | TOK_ReadMask float_value { ctx->Top().stencilReadMask = Value($2); }
    | TOK_WriteMask float_value { ctx->Top().stencilWriteMask = Value($2); }
    | TOK_Comp comparison { ctx->Top().stencil[0].comp = Value($2); }
    | TOK_StencilPass stencil_op { ctx->Top().stencil[0].pass = Value($2); }
    | TOK_StencilFail stencil_op { ctx->Top().stencil[0].fail = Value($2); }
    | TOK_StencilZFail stencil_op { ctx->Top().stencil[0].zfail = Value($2); }
    | TOK_CompFront comparison { ctx->Top().stencil[1].comp = Value($2); }
    | TOK_PassFront stencil_op { ctx->Top().stencil[1].pass = Value($2); }
    | TOK_FailFront stencil_op { ctx->Top().stencil[1].fail = Value($2); }
    | TOK_ZFailFront stencil_op { ctx->Top().stencil[1].zfail = Value($2); }
    | TOK_CompBack comparison { ctx->Top().stencil[2].comp = Value($2); }
    | TOK_PassBack stencil_op { ctx->Top().stencil[2].pass = Value($2); }
    | TOK_FailBack stencil_op { ctx->Top().stencil[2].fail = Value($2); }
    | TOK_ZFailBack stencil_op { ctx->Top().stencil[2].zfail = Value($2); }
    ;

material_items
    : %empty
    | material_items TOK_Ambient color_value { ctx->Top().ambient = ctx->color; }
    | material_items TOK_Diffuse color_value { ctx->Top().diffuse = ctx->color; }
    | material_items TOK_Specular color_value { ctx->Top().specular = ctx->color; }
    | material_items TOK_Emission color_value { ctx->Top().emission = ctx->color; }
    | material_items TOK_Shininess float_value { ctx->Top().shininess = Value($3); }
    ;

fog_items
    : %empty
    | fog_items TOK_Color color_value { ctx->Top().fogColor = ctx->color; }
    | fog_items TOK_Mode FOG_MODE { ctx->Top().fogMode = $3; }
    | fog_items TOK_Density float_value { ctx->Top().fogDensity = Value($3); }
    | fog_items TOK_Range float_value ',' float_value { ctx->Top().fogStart = Value($3); ctx->Top().fogEnd = Value($5); }
    ;

bind_list
    : bind_item
    | bind_list bind_item
    ;

bind_item
    : TOK_Bind STRING ',' CHANNEL { BindChannel(ctx, $2, $4); }
    ;

texture_stages
    : %empty
    | texture_stages texture_stage
    ;

texture_stage
    : stage_head
    | stage_head '{' stage_items '}'
    ;

stage_head
    : TOK_SetTexture PROPERTY_REF { AddStage(ctx, $2); }
    ;

stage_items
    : %empty
    | stage_items TOK_ConstantColor color_value
      { ctx->textureStages.back().constantColor = ctx->color; ctx->textureStages.back().hasConstantColor = true; }
    | stage_items TOK_Combine combiner
      { ctx->textureStages.back().colorCombiner = ctx->textureStages.back().alphaCombiner = static_cast<uint32_t>($3); }
    | stage_items TOK_Combine combiner ',' combiner
      {
          ctx->textureStages.back().colorCombiner = static_cast<uint32_t>($3);
          ctx->textureStages.back().alphaCombiner = static_cast<uint32_t>($5) | 0x40004u;
      }
    | stage_items TOK_Matrix PROPERTY_REF
      {
          if (std::strcmp($3, "velto_LightmapMatrix") == 0)
              ctx->textureStages.back().usesLightmapMatrix = true;
          else
              ctx->Warn(std::string("Fixed function texture matrix '") + $3 + "' used; they don't do anything now");
      }
    ;

combiner
    : operand scale { $$ = static_cast<int>(CombinerWord($2, $1, 0, 0)); }
    | operand combine_op operand scale { $$ = static_cast<int>(CombinerWord($4, $1, $2, $3)); }
    | operand '*' operand scale { $$ = static_cast<int>(CombinerWord($4, $1, 1, $3)); }
    | operand '*' operand '+' operand scale { $$ = static_cast<int>(CombinerWord($6, $1, 0xA0 + $3, $5)); }
    | operand '*' operand '+' '-' operand scale
      { ctx->Warn("Support for SetTexture combiner *+- has been removed"); $$ = static_cast<int>(CombinerWord($7, $1, 0xA0 + $3, $6)); }
    | operand '*' operand '-' operand scale
      { ctx->Warn("Support for SetTexture combiner *- has been removed"); $$ = static_cast<int>(CombinerWord($6, $1, 0xA0 + $3, $5)); }
    ;

operand
    : COMBINER_SOURCE { $$ = $1; }
    | TOK_One '-' COMBINER_SOURCE { $$ = $3 + 8; }
    ;

combine_op
    : '+' { $$ = 2; }
    | '+' '-' { ctx->Warn("Support for SetTexture combiner +- has been removed"); $$ = 2; }
    | '-' { $$ = 4; }
    | TOK_Dot3 { ctx->Warn("Support for SetTexture combiner dot3 has been removed"); $$ = 2; }
    | TOK_Dot3rgba { ctx->Warn("Support for SetTexture combiner dot3rgba has been removed"); $$ = 2; }
    | TOK_Lerp '(' COMBINER_SOURCE ')' { $$ = 0x80 + $3; }
    ;

scale
    : %empty { $$ = 1; }
    | TOK_Double { $$ = 2; }
    | TOK_Quad { $$ = 4; }
    ;

program_body
    : %empty
    | program_body subprogram_head '{' subprogram_body '}' { ctx->subProgram = nullptr; ctx->constantBuffer = nullptr; ctx->skip = false; }
    ;

subprogram_head
    : TOK_SubProgram STRING { ctx->skip = IsSubProgramForOtherAPI(ctx, $2); }
    | TOK_SubProgram { ctx->skip = false; }
    ;

subprogram_body
    : %empty
      {
          ctx->constantBuffer = nullptr;
          ctx->subProgram = nullptr;
          if (!ctx->skip && ctx->program)
          {
              ctx->program->subPrograms.push_back(std::make_unique<ParserSubProgram>());
              ctx->subProgram = ctx->program->subPrograms.back().get();
              ctx->subProgram->valueParams.reserve(8);
              ctx->subProgram->matrixParams.reserve(4);
              ctx->subProgram->textureParams.reserve(4);
          }
      }
    | subprogram_body subprogram_item
    ;

subprogram_item
    : STRING { if (ctx->subProgram) ctx->subProgram->source = $1; }
    | TOK_Bind STRING CHANNEL
      { if (ctx->subProgram) ctx->subProgram->bindings.Bind(ShaderSourceChannelFromName($2), $3); }
    | TOK_Float NUMBER PROPERTY_REF { AddValueParam(ctx, 0, $2, $3, 1); }
    | TOK_Vector NUMBER PROPERTY_REF { AddValueParam(ctx, 0, $2, $3, 4); }
    | TOK_Vector NUMBER PROPERTY_REF NUMBER { AddValueParam(ctx, 0, $2, $3, Truncate($4)); }
    | TOK_ScalarInt NUMBER PROPERTY_REF { AddValueParam(ctx, 1, $2, $3, 1); }
    | TOK_VectorInt NUMBER PROPERTY_REF NUMBER { AddValueParam(ctx, 1, $2, $3, Truncate($4)); }
    | TOK_ScalarBool NUMBER PROPERTY_REF { AddValueParam(ctx, 2, $2, $3, 1); }
    | TOK_VectorBool NUMBER PROPERTY_REF NUMBER { AddValueParam(ctx, 2, $2, $3, Truncate($4)); }
    | TOK_ScalarHalf NUMBER PROPERTY_REF { AddValueParam(ctx, 3, $2, $3, 1); }
    | TOK_VectorHalf NUMBER PROPERTY_REF NUMBER { AddValueParam(ctx, 3, $2, $3, Truncate($4)); }
    | TOK_ScalarShort NUMBER PROPERTY_REF { AddValueParam(ctx, 4, $2, $3, 1); }
    | TOK_VectorShort NUMBER PROPERTY_REF NUMBER { AddValueParam(ctx, 4, $2, $3, Truncate($4)); }
    | TOK_Matrix NUMBER PROPERTY_REF { AddMatrixParam(ctx, 0, $2, $3, 4); }
    | TOK_Matrix NUMBER PROPERTY_REF NUMBER { AddMatrixParam(ctx, 0, $2, $3, Truncate($4)); }
    | TOK_MatrixHalf NUMBER PROPERTY_REF { AddMatrixParam(ctx, 3, $2, $3, 4); }
    | TOK_MatrixHalf NUMBER PROPERTY_REF NUMBER { AddMatrixParam(ctx, 3, $2, $3, Truncate($4)); }
    | TOK_SetTexture NUMBER PROPERTY_REF TEXTURE_DIMENSION NUMBER
      { AddTextureParam(ctx, Truncate($2), $3, $4, Truncate($5)); }
    | TOK_SetTexture NUMBER PROPERTY_REF TEXTURE_DIMENSION
      { AddTextureParam(ctx, Truncate($2), $3, $4, Truncate($2)); }
    | TOK_SetTexture PROPERTY_REF TEXTURE_DIMENSION
      {
          const int n = ctx->subProgram ? static_cast<int>(ctx->subProgram->textureParams.size()) : 0;
          AddTextureParam(ctx, n, $2, $3, n);
      }
    | TOK_Keywords '{' { if (ctx->subProgram) ctx->subProgram->keywords.Clear(); } keyword_list '}'
    | TOK_ConstBuffer STRING NUMBER
      {
          if (ctx->subProgram)
          {
              ParserConstantBuffer buffer;
              buffer.name = $2;
              buffer.size = Truncate($3);
              ctx->subProgram->constantBuffers.push_back(std::move(buffer));
              ctx->constantBuffer = &ctx->subProgram->constantBuffers.back();
          }
      }
    | TOK_BindCB STRING NUMBER { if (ctx->subProgram) ctx->subProgram->constantBufferBindings.emplace_back($2, Truncate($3)); }
    | TOK_SetBuffer NUMBER PROPERTY_REF { if (ctx->subProgram) ctx->subProgram->buffers.emplace_back($3, Truncate($2)); }
    ;

keyword_list
    : %empty
    | keyword_list STRING
      {
          if (ctx->subProgram)
          {
              const int index = GetShaderKeywordIndex($2);
              if (index >= 0)
                  ctx->subProgram->keywords.Enable(index);
          }
      }
    ;

%%

int prismelyylex(PrismelSemanticValue* lval, ParseContext* ctx)
{
    TokenValue value;
    const int token = ctx->scanner.NextToken(value);
    lval->i = value.i;
    lval->f = value.f;
    lval->s = value.s;
    lval->v.f = 0;
    lval->v.ref = -1;
    if (token == kTok_NUMBER)
        lval->i = 0;
    return token;
}

void prismelyyerror(ParseContext* ctx, const char* message)
{
    ctx->scanner.ReportParseError(message);
}

namespace Prismel
{
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int rendererType, ShaderErrors& errors)
{
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    ParseContext ctx;
    ctx.rendererType = rendererType;
    ctx.states.push_back(new ParserShaderState(ParserShaderState::MakeRoot()));
    CurrentParsedShaderName().clear();
    CurrentParsedShaderName().reserve(99);
    ctx.errors = &errors;
    auto shader = std::make_unique<ParserShader>();
    ctx.shader = shader.get();
    ctx.scanner.BeginText(text, length, &errors);
    const int result = prismelyyparse(&ctx);
    ctx.scanner.EndText();
    CurrentParsedShaderName().shrink_to_fit();
    ctx.subShader.reset();
    while (!ctx.states.empty())
        ctx.Pop();
    if (result != 0)
        return nullptr;
    return shader;
}
} // namespace Prismel
