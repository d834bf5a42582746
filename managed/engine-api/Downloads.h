/*
 * Declares the C++ forms of a download handle and of an asynchronous resource request, whose
 * members are thin calls into the engine or the class library.
 */
#pragma once
// VeltoEngine.WWW (a download whose engine request the handle owns) and
// VeltoEngine.ResourceRequest.
#include "managed/engine-api/Application.h"
#include "managed/engine-api/AssetBundles.h"
#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
struct WWW : Object
{
    // Engine side of the download; registered under this name as a private managed field.
    void* m_Ptr;

    void Ctor(String* url);
    void CtorWithPostData(String* url, ambrel::ArrayOf<uint8_t>* postData);
    void Dispose();
    bool get_isDone();
    String* get_error();
    ambrel::ArrayOf<uint8_t>* get_bytes();
    EngineObject* GetTexture(bool markNonReadable);
    EngineObject* get_texture() { return GetTexture(false); }
    AssetBundle* get_assetBundle();

    // Shared end of both constructors.
    void InitWWW(String* url, ambrel::ArrayOf<uint8_t>* postData, ambrel::ArrayOf<String*>* headers);
    void DestroyWWW(bool cancel);
};

struct ResourceRequest : AsyncOperation
{
    // Path and type that get_asset passes on, in this order.
    String* m_Path;
    SystemType* m_Type;

    EngineObject* get_asset();
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::WWW, "VeltoEngine", "WWW")
AMBREL_MANAGED_NAME(VeltoEngine::ResourceRequest, "VeltoEngine", "ResourceRequest")
