// Shaders, materials and sorting layers: forward to the engine's internal calls.
#include "managed/engine-api/Materials.h"

#include "managed/engine-api/ComputeBuffers.h"

namespace VeltoEngine
{
// ---- Shader --------------------------------------------------------------------------------------
Shader* Shader::Find(String* name)
{
    // Returns whatever the engine gives back, with no check here, so a caller that may name an
    // absent shader has to test the result itself.
    return AMBREL_ICALL("VeltoEngine.Shader::Find(System.String)", Shader * (*)(String*))(name);
}

bool Shader::get_isSupported()
{
    // The engine answers with an int32_t, and comparing it with 0 gives a proper bool.
    return AMBREL_ICALL("VeltoEngine.Shader::get_isSupported()", int32_t(*)(Shader*))(this) != 0;
}

int32_t Shader::PropertyToID(String* name)
{
    // Turns a property name into the number that the nameID parameters below expect. Code that
    // sets the same property often can look the ID up once and keep it.
    return AMBREL_ICALL("VeltoEngine.Shader::PropertyToID(System.String)", int32_t(*)(String*))(name);
}

// ---- Material ------------------------------------------------------------------------------------
void Material::Internal_CreateWithString(Material* mono, String* contents)
{
    // The first argument is the managed object under construction, which already exists at this
    // point; the call returns nothing and works on that object.
    AMBREL_ICALL("VeltoEngine.Material::Internal_CreateWithString(VeltoEngine.Material,System.String)",
                 void (*)(Material*, String*))
    (mono, contents);
}

void Material::Internal_CreateWithShader(Material* mono, Shader* shader)
{
    AMBREL_ICALL("VeltoEngine.Material::Internal_CreateWithShader(VeltoEngine.Material,VeltoEngine.Shader)",
                 void (*)(Material*, Shader*))
    (mono, shader);
}

void Material::Internal_CreateWithMaterial(Material* mono, Material* source)
{
    // Both arguments have the same type, so the order matters: the new object comes first and the
    // one to copy from second.
    AMBREL_ICALL("VeltoEngine.Material::Internal_CreateWithMaterial(VeltoEngine.Material,VeltoEngine.Material)",
                 void (*)(Material*, Material*))
    (mono, source);
}

// The three constructors have separate C++ names but are all registered as .ctor, where the
// parameter type tells them apart. Each passes its own object to the matching create function and
// does nothing else.
void Material::CtorWithContents(String* contents)
{
    Internal_CreateWithString(this, contents);
}

void Material::CtorWithShader(Shader* shader)
{
    Internal_CreateWithShader(this, shader);
}

void Material::CtorWithMaterial(Material* source)
{
    Internal_CreateWithMaterial(this, source);
}

Shader* Material::get_shader()
{
    return AMBREL_ICALL("VeltoEngine.Material::get_shader()", Shader * (*)(Material*))(this);
}

Color Material::GetColor(int32_t nameID)
{
    // The colour comes back by value. Colours going the other way are passed by address, as in the
    // next function.
    return AMBREL_ICALL("VeltoEngine.Material::GetColor(System.Int32)", Color(*)(Material*, int32_t))(this, nameID);
}

// Static, with the material as an ordinary first parameter, so the signature string names it. In
// instance methods such as SetTexture the object is passed too but does not appear in the string.
void Material::INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color)
{
    AMBREL_ICALL("VeltoEngine.Material::INTERNAL_CALL_SetColor(VeltoEngine.Material,System.Int32,VeltoEngine.Color&)",
                 void (*)(Material*, int32_t, Color*))
    (self, nameID, &color);
}

Texture* Material::GetTexture(int32_t nameID)
{
    return AMBREL_ICALL("VeltoEngine.Material::GetTexture(System.Int32)", Texture * (*)(Material*, int32_t))(this,
                                                                                                             nameID);
}

void Material::SetTexture(int32_t nameID, Texture* texture)
{
    // Null is not filtered out here; the texture pointer goes to the engine as given.
    AMBREL_ICALL("VeltoEngine.Material::SetTexture(System.Int32,VeltoEngine.Texture)",
                 void (*)(Material*, int32_t, Texture*))
    (this, nameID, texture);
}

// Takes the property's name, not its ID, unlike the colour and matrix setters around it, so an ID
// from PropertyToID cannot be used here.
void Material::INTERNAL_CALL_SetTextureScale(Material* self, String* propertyName, Vector2& scale)
{
    AMBREL_ICALL("VeltoEngine.Material::INTERNAL_CALL_SetTextureScale(VeltoEngine.Material,System.String,"
                 "VeltoEngine.Vector2&)",
                 void (*)(Material*, String*, Vector2*))
    (self, propertyName, &scale);
}

void Material::INTERNAL_CALL_SetMatrix(Material* self, int32_t nameID, Matrix4x4& matrix)
{
    // Only the matrix's address is passed, which avoids copying sixteen floats into the call; the
    // variable has to live until it returns.
    AMBREL_ICALL("VeltoEngine.Material::INTERNAL_CALL_SetMatrix(VeltoEngine.Material,System.Int32,"
                 "VeltoEngine.Matrix4x4&)",
                 void (*)(Material*, int32_t, Matrix4x4*))
    (self, nameID, &matrix);
}

void Material::SetFloat(int32_t nameID, float value)
{
    AMBREL_ICALL("VeltoEngine.Material::SetFloat(System.Int32,System.Single)", void (*)(Material*, int32_t, float))
    (this, nameID, value);
}

void Material::SetBuffer(String* propertyName, ComputeBuffer* buffer)
{
    // Another call that goes by name and has no ID form in this file.
    AMBREL_ICALL("VeltoEngine.Material::SetBuffer(System.String,VeltoEngine.ComputeBuffer)",
                 void (*)(Material*, String*, ComputeBuffer*))
    (this, propertyName, buffer);
}

bool Material::HasProperty(int32_t nameID)
{
    // The integer result becomes a bool, and the ID must come from PropertyToID, not from a count
    // or an index.
    return AMBREL_ICALL("VeltoEngine.Material::HasProperty(System.Int32)", int32_t(*)(Material*, int32_t))(this,
                                                                                                           nameID) != 0;
}

int32_t Material::get_passCount()
{
    return AMBREL_ICALL("VeltoEngine.Material::get_passCount()", int32_t(*)(Material*))(this);
}

bool Material::SetPass(int32_t pass)
{
    // The result tells whether the engine accepted the pass, so code about to draw with the
    // material should look at it.
    return AMBREL_ICALL("VeltoEngine.Material::SetPass(System.Int32)", int32_t(*)(Material*, int32_t))(this, pass) != 0;
}

// Property IDs stay the same for the life of the process: each fixed name is
// turned into its ID once.
int32_t Material::MainColorID()
{
    // Runs on the first call only, and C++ makes that first run safe between threads. Doing it at
    // program start would create a managed string before the runtime is ready for one. What stays
    // behind is a plain integer, so no managed object has to be kept alive.
    static const int32_t id = Shader::PropertyToID(ambrel::NewString(kMainColorProperty));
    return id;
}

int32_t Material::MainTextureID()
{
    // Has its own static, so the two IDs are looked up independently, each when first needed.
    static const int32_t id = Shader::PropertyToID(ambrel::NewString(kMainTextureProperty));
    return id;
}

// ---- SortingLayer --------------------------------------------------------------------------------
int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    // Turns a layer's ID into its value. The two are different numbers, so one must not be used in
    // place of the other.
    return AMBREL_ICALL("VeltoEngine.SortingLayer::GetLayerValueFromID(System.Int32)", int32_t(*)(int32_t))(id);
}
} // namespace VeltoEngine

// Registers the three classes under the names managed code uses. The chains take C++ method
// pointers, so a wrong C++ name fails to compile, while a wrong quoted name does not.
AMBREL_CLASSES(VeltoEngineMaterials)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // Shader derives from the engine's Object class and is sealed. Its static and instance methods
    // are registered in the same way.
    DefineClass<Shader>(kEngineAssembly, "VeltoEngine", "Shader")
        .Parent("VeltoEngine", "Object")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&Shader::Find>("Find")
        .Method<&Shader::get_isSupported>("get_isSupported")
        .Method<&Shader::PropertyToID>("PropertyToID");

    using ColorById = Color (Material::*)(int32_t);
    using ColorByName = Color (Material::*)(String*);
    using SetColorById = void (Material::*)(int32_t, Color);
    using SetColorByName = void (Material::*)(String*, Color);
    using TextureById = Texture* (Material::*)(int32_t);
    using TextureByName = Texture* (Material::*)(String*);
    using SetTextureById = void (Material::*)(int32_t, Texture*);
    using SetTextureByName = void (Material::*)(String*, Texture*);
    using SetMatrixById = void (Material::*)(int32_t, Matrix4x4);
    using SetMatrixByName = void (Material::*)(String*, Matrix4x4);
    using SetFloatById = void (Material::*)(int32_t, float);
    using SetFloatByName = void (Material::*)(String*, float);
    using HasPropertyById = bool (Material::*)(int32_t);
    using HasPropertyByName = bool (Material::*)(String*);
    // Where a method has an ID form and a name form, its plain address is ambiguous, and the
    // aliases above choose one: ColorById picks GetColor(int32_t), ColorByName picks
    // GetColor(String*). Both go under one managed name. The create and INTERNAL_CALL functions
    // are private, so scripts use the constructors and setters. Unlike Shader, this class is not
    // given the sealed flag.
    DefineClass<Material>(kEngineAssembly, "VeltoEngine", "Material")
        .Parent("VeltoEngine", "Object")
        .Method<&Material::CtorWithContents>(".ctor")
        .Method<&Material::CtorWithShader>(".ctor")
        .Method<&Material::CtorWithMaterial>(".ctor")
        .Method<&Material::Internal_CreateWithString>("Internal_CreateWithString", kMethodPrivate)
        .Method<&Material::Internal_CreateWithShader>("Internal_CreateWithShader", kMethodPrivate)
        .Method<&Material::Internal_CreateWithMaterial>("Internal_CreateWithMaterial", kMethodPrivate)
        .Method<&Material::get_shader>("get_shader")
        .Method<static_cast<ColorById>(&Material::GetColor)>("GetColor")
        .Method<static_cast<ColorByName>(&Material::GetColor)>("GetColor")
        .Method<static_cast<SetColorById>(&Material::SetColor)>("SetColor")
        .Method<static_cast<SetColorByName>(&Material::SetColor)>("SetColor")
        .Method<&Material::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", kMethodPrivate)
        .Method<&Material::get_color>("get_color")
        .Method<&Material::set_color>("set_color")
        .Method<&Material::SetVector>("SetVector")
        .Method<static_cast<TextureById>(&Material::GetTexture)>("GetTexture")
        .Method<static_cast<TextureByName>(&Material::GetTexture)>("GetTexture")
        .Method<static_cast<SetTextureById>(&Material::SetTexture)>("SetTexture")
        .Method<static_cast<SetTextureByName>(&Material::SetTexture)>("SetTexture")
        .Method<&Material::get_mainTexture>("get_mainTexture")
        .Method<&Material::set_mainTexture>("set_mainTexture")
        .Method<&Material::SetTextureScale>("SetTextureScale")
        .Method<&Material::INTERNAL_CALL_SetTextureScale>("INTERNAL_CALL_SetTextureScale", kMethodPrivate)
        .Method<static_cast<SetMatrixById>(&Material::SetMatrix)>("SetMatrix")
        .Method<static_cast<SetMatrixByName>(&Material::SetMatrix)>("SetMatrix")
        .Method<&Material::INTERNAL_CALL_SetMatrix>("INTERNAL_CALL_SetMatrix", kMethodPrivate)
        .Method<static_cast<SetFloatById>(&Material::SetFloat)>("SetFloat")
        .Method<static_cast<SetFloatByName>(&Material::SetFloat)>("SetFloat")
        .Method<&Material::SetInt>("SetInt")
        .Method<&Material::SetBuffer>("SetBuffer")
        .Method<static_cast<HasPropertyById>(&Material::HasProperty)>("HasProperty")
        .Method<static_cast<HasPropertyByName>(&Material::HasProperty)>("HasProperty")
        .Method<&Material::get_passCount>("get_passCount")
        .Method<&Material::SetPass>("SetPass");

    // Only a lookup function is registered and no fields, so the bare object size is enough.
    DefineClass(kEngineAssembly, "VeltoEngine", "SortingLayer", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed)
        .Method<&SortingLayer::GetLayerValueFromID>("GetLayerValueFromID");
}
