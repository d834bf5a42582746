// The native side of VeltoEngine.WWW and AsyncOperation.get_progress: the
// managed WWW holds one reference to its request in its first field.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/AsyncOperation.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/online/AssetBundleFromDownload.h"
#include "Runtime/online/WWW.h"

namespace
{
const char kDisposed[] = "WWW class has already been disposed.";
const char kCachedOnly[] = "WWWCached data can only be accessed using the assetBundle property!";

WWW* Request(ScriptingObjectPtr self)
{
    // The callers use the result without a null test, so they count on ResolvePtrSelf to raise,
    // with kDisposed as the text, once the pointer has been cleared.
    return ResolvePtrSelf<WWW>(self, kDisposed);
}

void WWW_CUSTOM_InitWWW(ScriptingObjectPtr self, ICallString url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    const EngineString text = url.ToUTF8();
    WWWHeaders map;
    // headers is a flat array of name, value, name, value. The i + 1 test drops an unpaired last
    // entry: 5 strings give 2 headers. A repeated name keeps the later value.
    const int count = headers != nullptr ? GetScriptingArrayLength(headers) : 0;
    for (int i = 0; i + 1 < count; i += 2)
    {
        const EngineString name =
            ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElement(headers, i)));
        const EngineString value =
            ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElement(headers, i + 1)));
        map[name.c_str()] = value.c_str();
    }
    // A null pointer with length -1 tells Create that there is no body, as distinct from an empty
    // array, which has length 0.
    const uint8_t* data = nullptr;
    int64_t length = -1;
    if (postData != nullptr)
    {
        length = GetScriptingArrayLength(postData);
        data = static_cast<const uint8_t*>(GetScriptingArrayElementAddress(postData, 0, 1));
    }
    WWW* request = WWW::Create(text.c_str(), data, length, map, false, 0, 0, 0);
    // From here the managed object holds the reference that DestroyWWW gives back.
    SetNativePtrOfScriptingObject(self, request);
}

void WWW_CUSTOM_DestroyWWW(ScriptingObjectPtr self, ScriptingBool cancel)
{
    if (self == nullptr)
        return;
    // Reads the pointer directly instead of through Request, because destroying an object that is
    // already cleared has to end quietly here, not raise.
    WWW* request = *reinterpret_cast<WWW**>(reinterpret_cast<char*>(self) + 16);
    // Cleared before the release, so the managed object does not point at a request that may be
    // gone, and a second call finds null.
    SetNativePtrOfScriptingObject(self, nullptr);
    if (request == nullptr)
        return;
    // Cancel needs a live request, so it runs while the reference is still held.
    if (cancel)
        request->Cancel();
    request->Release();
}

ScriptingArrayPtr WWW_Get_Custom_PropBytes(ScriptingObjectPtr self)
{
    WWW* request = Request(self);
    VELTO_FAIL_IF_V(request->GetType() == kWWWTypeCached, kCachedOnly, nullptr);
    // Policy value 1 is the one that lets the data through; any other raises before a byte is
    // handed out.
    if (request->GetSecurityPolicy() != 1)
        RaiseSecurityException("No valid crossdomain policy available to allow access");
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingClassPtr byteClass = common != nullptr ? common->systemByte : nullptr;
    // A download still running without an error gives an empty array, not null. A failed request
    // goes on to whatever data it has, and null data counts as size 0.
    if (request->GetError() == nullptr && !request->HasDownloaded())
        return NewScriptingArray(byteClass, 1, 0);
    const uint8_t* data = request->GetData();
    const int size = data != nullptr ? static_cast<int>(request->GetSize()) : 0;
    return CreateScriptingArrayFromValues<uint8_t>(byteClass, data, size);
}

ScriptingStringPtr WWW_Get_Custom_PropError(ScriptingObjectPtr self)
{
    // Null, not an empty string, tells the script that there was no error.
    const char* error = Request(self)->GetError();
    return error != nullptr ? NewScriptingString(error) : nullptr;
}

ScriptingObjectPtr WWW_CUSTOM_GetTexture(ScriptingObjectPtr self, ScriptingBool markNonReadable)
{
    WWW* request = Request(self);
    VELTO_FAIL_IF_V(request->GetType() == kWWWTypeCached, kCachedOnly, nullptr);
    const WWWTextureHooks* hooks = Service<const WWWTextureHooks>::Get();
    if (hooks == nullptr || hooks->createTexture == nullptr)
        return nullptr;
    // Until the download is done the hook gets null and size 0, so partial data is not decoded.
    // The access policy does not raise here as it does in get_bytes: it is passed to the hook as a
    // flag.
    const bool finished = request->HasDownloaded();
    Object* texture = hooks->createTexture(finished ? request->GetData() : nullptr, finished ? request->GetSize() : 0,
                                           markNonReadable != 0, request->GetSecurityPolicy() == 1);
    return texture != nullptr ? GetOrCreateScriptingObject(texture) : nullptr;
}

ScriptingBool WWW_Get_Custom_PropIsDone(ScriptingObjectPtr self)
{
    return Request(self)->IsDone() ? 1 : 0;
}

// The bundle a streamed download carries (made once, then the same one).
ScriptingObjectPtr WWW_Get_Custom_PropAssetBundle(ScriptingObjectPtr self)
{
    // There is no kWWWTypeCached test here, because this is the property that kCachedOnly sends
    // cached requests to.
    AssetBundle* bundle = LoadAssetBundleFromDownload(*Request(self));
    return bundle != nullptr ? GetOrCreateScriptingObject(bundle) : nullptr;
}

float AsyncOperation_Get_Custom_PropProgress(ScriptingObjectPtr self)
{
    // No message is given, since kDisposed speaks of WWW and this object is an AsyncOperation.
    return ResolvePtrSelf<AsyncOperation>(self)->GetProgress();
}
} // namespace

void RegisterWWWBindings()
{
    // Each row ties a managed method name to its function, and a property goes under its get_
    // accessor. The row count is computed below, so a new binding needs just a new row.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.WWW::InitWWW", &WWW_CUSTOM_InitWWW},
        {"VeltoEngine.WWW::DestroyWWW", &WWW_CUSTOM_DestroyWWW},
        {"VeltoEngine.WWW::get_bytes", &WWW_Get_Custom_PropBytes},
        {"VeltoEngine.WWW::get_error", &WWW_Get_Custom_PropError},
        {"VeltoEngine.WWW::GetTexture", &WWW_CUSTOM_GetTexture},
        {"VeltoEngine.WWW::get_isDone", &WWW_Get_Custom_PropIsDone},
        {"VeltoEngine.WWW::get_assetBundle", &WWW_Get_Custom_PropAssetBundle},
        {"VeltoEngine.AsyncOperation::get_progress", &AsyncOperation_Get_Custom_PropProgress},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
