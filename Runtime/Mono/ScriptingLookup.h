#pragma once
// Finding managed classes and methods by name: corlib first, then the
// assemblies the scripting manager opened, in its order.
#include "Runtime/objects/ScriptingTypes.h"

#include <vector>

struct CommonScriptingClasses;

// The scripting manager installs its image list and common-class table while
// it exists (null removes them); lookups read them.
void SetScriptingManagerTables(const std::vector<ScriptingImagePtr>* images, const CommonScriptingClasses* common);
const std::vector<ScriptingImagePtr>* GetScriptingManagerImages();
// Null when no scripting manager has been loaded.
const CommonScriptingClasses* GetCommonScriptingClassesPtr();
// The first image of the scripting manager (the engine's managed assembly), or null.
ScriptingImagePtr GetEngineScriptingImage();

// The assembly argument documents where the class lives; the search ignores it.
ScriptingClassPtr FindScriptingClass(const char* assembly, const char* nameSpace, const char* name);
ScriptingClassPtr FindEngineScriptingClass(const char* name, bool optional = false);
ScriptingMethodPtr FindScriptingMethodInAssembly(const char* assembly, const char* nameSpace, const char* className,
                                                 const char* methodName);
// The same, logging "Unable to find type [%s]%s.%s" or
// "Unable to find method %s in [%s]%s.%s" when absent.
ScriptingClassPtr FindRequiredScriptingClass(const char* assembly, const char* nameSpace, const char* name);
ScriptingMethodPtr FindRequiredScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                               const char* methodName);
ScriptingObjectPtr NewScriptingObjectOfClass(ScriptingClassPtr klass);
