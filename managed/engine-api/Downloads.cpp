/*
 * Forwards a managed download handle to engine functions through AMBREL_ICALL, loads a resource
 * request's asset through reflection, and registers both classes. Both WWW constructors end in
 * InitWWW; the handle is then polled with get_isDone and read through its getters. It ends in
 * DestroyWWW, cancelling from Dispose but not from the finalizer.
 */
#include "managed/engine-api/Downloads.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace VeltoEngine
{
// Takes all three inputs of the engine call; the constructors pass null for whatever they were not
// given, and both pass null headers.
void WWW::InitWWW(String* url, ambrel::ArrayOf<uint8_t>* postData, ambrel::ArrayOf<String*>* headers)
{
    AMBREL_ICALL("VeltoEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])",
                 void (*)(WWW*, String*, ambrel::ArrayOf<uint8_t>*, ambrel::ArrayOf<String*>*))
    (this, url, postData, headers);
}

// The engine function takes the flag as an int32_t, so the bool is spelled out as 1 or 0.
void WWW::DestroyWWW(bool cancel)
{
    AMBREL_ICALL("VeltoEngine.WWW::DestroyWWW(System.Boolean)", void (*)(WWW*, int32_t))(this, cancel ? 1 : 0);
}

void WWW::Ctor(String* url)
{
    InitWWW(url, nullptr, nullptr);
}

void WWW::CtorWithPostData(String* url, ambrel::ArrayOf<uint8_t>* postData)
{
    InitWWW(url, postData, nullptr);
}

void WWW::Dispose()
{
    DestroyWWW(true);
}

// The engine answers with an int32_t; testing it against zero turns every nonzero result into
// true.
bool WWW::get_isDone()
{
    return AMBREL_ICALL("VeltoEngine.WWW::get_isDone()", int32_t(*)(WWW*))(this) != 0;
}

String* WWW::get_error()
{
    return AMBREL_ICALL("VeltoEngine.WWW::get_error()", String * (*)(WWW*))(this);
}

ambrel::ArrayOf<uint8_t>* WWW::get_bytes()
{
    return AMBREL_ICALL("VeltoEngine.WWW::get_bytes()", ambrel::ArrayOf<uint8_t> * (*)(WWW*))(this);
}

EngineObject* WWW::GetTexture(bool markNonReadable)
{
    return AMBREL_ICALL("VeltoEngine.WWW::GetTexture(System.Boolean)",
                        EngineObject * (*)(WWW*, int32_t))(this, markNonReadable ? 1 : 0);
}

AssetBundle* WWW::get_assetBundle()
{
    return AMBREL_ICALL("VeltoEngine.WWW::get_assetBundle()", AssetBundle * (*)(WWW*))(this);
}

// Nothing is kept in the request, so each call looks the method up and invokes it again.
EngineObject* ResourceRequest::get_asset()
{
    // Resources.Load(path, type), looked up when asked: loaded at the time of the call.
    ambrel::Class* resources = ambrel::FindClass(ambrel::FindImage(kEngineAssembly), "VeltoEngine", "Resources");
    if (resources == nullptr)
        return nullptr;
    ambrel::Class* stringClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "String");
    ambrel::Class* typeClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "Type");
    // The two parameter classes pick the overload that takes a String and a Type, matching the
    // order of args below.
    const ambrel::Method* load = ambrel::GetMethod(resources, "Load", 24, {stringClass, typeClass});
    if (load == nullptr)
        return nullptr;
    void* args[] = {m_Path, m_Type};
    Object* exception = nullptr;
    Object* result = ambrel::Invoke(load, nullptr, args, &exception);
    // The result is used only when the invoked method threw nothing; its exception is raised again
    // here for the caller.
    if (exception != nullptr)
        ambrel::Raise(exception);
    return static_cast<EngineObject*>(result);
}

namespace
{
void WWWFinalize(Object* self)
{
    // No cancel: the download may still be shared with the engine.
    static_cast<WWW*>(self)->DestroyWWW(false);
}
} // namespace
} // namespace VeltoEngine

// Both constructors are registered as ".ctor" and differ only in their parameters.
AMBREL_CLASSES(VeltoEngineDownloads)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::WWW;
    DefineClass<WWW>(kEngineAssembly, "VeltoEngine", "WWW")
        .Implements("System", "IDisposable")
        .Field("m_Ptr", &WWW::m_Ptr, kFieldPrivate)
        .Method<&WWW::Ctor>(".ctor")
        .Method<&WWW::CtorWithPostData>(".ctor")
        .Method<&WWW::Dispose>("Dispose", kMethodPublic | kMethodVirtual)
        .Method<&WWW::get_isDone>("get_isDone")
        .Method<&WWW::get_error>("get_error")
        .Method<&WWW::get_bytes>("get_bytes")
        .Method<&WWW::GetTexture>("GetTexture")
        .Method<&WWW::get_texture>("get_texture")
        .Method<&WWW::get_assetBundle>("get_assetBundle")
        .Method<&WWW::InitWWW>("InitWWW", kMethodPrivate)
        .Method<&WWW::DestroyWWW>("DestroyWWW", kMethodPrivate)
        .Finalizer(&WWWFinalize);
    DefineClass<ResourceRequest>(kEngineAssembly, "VeltoEngine", "ResourceRequest")
        .Parent("VeltoEngine", "AsyncOperation")
        .Field("m_Path", &ResourceRequest::m_Path, kFieldPrivate)
        .Field("m_Type", &ResourceRequest::m_Type, kFieldPrivate)
        .Method<&ResourceRequest::get_asset>("get_asset");
}
