#pragma once
// The per-class cache of serialized-field commands of a script class. Built on
// first use by the script-field transfers; owned by the class's MonoScriptCache.
struct ScriptingTransferCommandCache;

void DestroyScriptingTransferCommandCache(ScriptingTransferCommandCache* cache);
