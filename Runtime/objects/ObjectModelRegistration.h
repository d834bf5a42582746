#pragma once
// The object model's registration: the start-up entries of the class registry,
// the constant-string index, the component requirements, the level-loading
// state, the message list and the transfer registries; its class rows; the
// transfer framework's slots. RegisterEngineModules calls it once, first.
void RegisterObjectModel();

// Each file's start-up entry; only RegisterObjectModel calls them.
void AddObjectModelStartupEntry();
void AddCommonStringsStartupEntry();
void AddComponentRequirementsStartupEntry();
void AddLevelLoadingStartupEntry();
void AddMessageListStartupEntry();
void AddTransferRegistriesStartupEntry();

// What the transfer framework provides the object model: the strong
// reference walk of level loading and the data copy of cloning.
struct ReferencedObjectCollector;
struct CloneDataCopy;
extern const ReferencedObjectCollector kStrongReferenceCollector;
extern const CloneDataCopy kTransferCloneDataCopy;
