#pragma once
// An asset bundle made from a finished streamed download: its serialized
// files are read from where the stream wrote them (memory, or the cache
// entry, which is then held in use), and the bundle keeps that source.
#include "core/memory/EngineString.h"

class AssetBundle;
class WWW;

// Null (with the reason logged) when the download is no streamed web file,
// failed, or holds no AssetBundle object. Made once per request.
AssetBundle* LoadAssetBundleFromDownload(WWW& request);
// The bundle of a disk-cache entry folder, which it then holds in use (null
// when the entry is unreadable or holds no bundle).
AssetBundle* LoadAssetBundleFromCacheEntry(const EngineString& entry);
