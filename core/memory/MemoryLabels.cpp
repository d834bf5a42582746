/*
 * Gives the built-in memory labels a global variable, a fixed number and a printable name each.
 * The variables start at zero and are filled by one function, which runs from a static initialiser
 * here and from the memory manager's creation, in whichever order those happen. The name look-up
 * indexes a constant table with the number, so it does not depend on that function having run.
 * Variables, names and assignments are three parallel lists in the same order, and a change to one
 * needs the matching change in the others.
 */
#include "core/memory/MemoryLabels.h"

// Without an initialiser these are zero from program load, and no dynamic initialisation of their
// own can later reset numbers that an early call has stored. Until that call each of them reads as
// 0, the number of the default label, so code that reads one too early names the default label
// instead of the intended one.
MemoryLabel kMemDefault;
MemoryLabel kMemPermanent;
MemoryLabel kMemNewDelete;
MemoryLabel kMemMallocFree;
MemoryLabel kMemThread;
MemoryLabel kMemPVS;
MemoryLabel kMemManager;
MemoryLabel kMemDynamicGeometry;
MemoryLabel kMemVertexData;
MemoryLabel kMemImmediateGeometry;
MemoryLabel kMemGeometry;
MemoryLabel kMemBatchedGeometry;
MemoryLabel kMemParticles;
MemoryLabel kMemTexture;
MemoryLabel kMemShader;
MemoryLabel kMemTextureCache;
MemoryLabel kMemGfxDevice;
MemoryLabel kMemGfxThread;
MemoryLabel kMemAnimation;
MemoryLabel kMemAudio;
MemoryLabel kMemAudioData;
MemoryLabel kMemAudioProcessing;
MemoryLabel kMemAudioTemp;
MemoryLabel kMemFMOD;
MemoryLabel kMemFMODStream;
MemoryLabel kMemFMODSample;
MemoryLabel kMemFMODExtraDSP;
MemoryLabel kMemFont;
MemoryLabel kMemPhysics;
MemoryLabel kMemPhysics2D;
MemoryLabel kMemSerialization;
MemoryLabel kMemInput;
MemoryLabel kMemIO;
MemoryLabel kMemIO2;
MemoryLabel kMemThreadStack;
MemoryLabel kMemJobScheduler;
MemoryLabel kMemTextAsset;
MemoryLabel kMemGarbageCollector;
MemoryLabel kMemGLib;
MemoryLabel kMemGLibImage;
MemoryLabel kMemMono;
MemoryLabel kMemMonoCode;
MemoryLabel kMemScriptingNativeRuntime;
MemoryLabel kMemBaseObject;
MemoryLabel kMemResource;
MemoryLabel kMemRenderer;
MemoryLabel kMemTransform;
MemoryLabel kMemFile;
MemoryLabel kMemNetwork;
MemoryLabel kMemWebCam;
MemoryLabel kMemProfiler;
MemoryLabel kMemMemoryProfiler;
MemoryLabel kMemMemoryProfilerString;
MemoryLabel kMemCulling;
MemoryLabel kMemSkinning;
MemoryLabel kMemTerrain;
MemoryLabel kMemTerrainPhysics;
MemoryLabel kMemShadow;
MemoryLabel kMemSTL;
MemoryLabel kMemString;
MemoryLabel kMemStaticString;
MemoryLabel kMemDynamicArray;
MemoryLabel kMemUTF16String;
MemoryLabel kMemUtility;
MemoryLabel kMemCurl;
MemoryLabel kMemPoolAlloc;
MemoryLabel kMemAI;
MemoryLabel kMemAssetServerCache;
MemoryLabel kMemTypeTree;
MemoryLabel kMemScriptManager;
MemoryLabel kMemSubstance;
MemoryLabel kMemSprites;
MemoryLabel kMemGI;
MemoryLabel kMemTornet;
MemoryLabel kMemClusterRenderer;
MemoryLabel kMemClusterInput;
MemoryLabel kMemDirector;
MemoryLabel kMemGPUMemory;
MemoryLabel kMemCloudService;
MemoryLabel kMemWebRequest;
MemoryLabel kMemVR;
MemoryLabel kMemSceneManager;
MemoryLabel kMemEditorGui;
MemoryLabel kMemEditorUtility;
MemoryLabel kMemVersionControl;
MemoryLabel kMemUndoBuffer;
MemoryLabel kMemUndo;
MemoryLabel kMemAssetDatabase;
MemoryLabel kMemStreamingManager;
MemoryLabel kMemPreviewImage;
MemoryLabel kMemAssetImporter;
MemoryLabel kMemFBXImporter;
MemoryLabel kMemEditorGi;
MemoryLabel kMemYaml;
MemoryLabel kMemUnused94;
MemoryLabel kMemCADImporter;
MemoryLabel kMemVeltoConnect;
MemoryLabel kMemTempAlloc;
MemoryLabel kMemWebViewCallback;
MemoryLabel kMemTempJobAlloc;
MemoryLabel kMemTempOverflow;
MemoryLabel kMemPS3VideoMemory;
MemoryLabel kMemPS3RingBuffers;
MemoryLabel kMemPS3RSXBuffers;
MemoryLabel kMemPS3DelayedRelease;
MemoryLabel kMemPSP2GXMBuffers;
MemoryLabel kMemPSP2GXMVertexData;
MemoryLabel kMemPS4ShaderUcode;
MemoryLabel kMemWinRTTLS;
MemoryLabel kMemXboxOneGpuMemory;
MemoryLabel kMemGIS;
MemoryLabel kMemWiiUMP4;
MemoryLabel kMemCafeOSDynLoad;
MemoryLabel kMemInvalidAlloc;
MemoryLabel kMemSketchUp;

namespace
{
// Indexed by label number, so the position is what ties a name to its label: entry 0 is "Default"
// and entry 63 is "Utility". Each number below the count needs its entry, because an array with
// too few initialisers is filled up with null pointers and still compiles, while too many do not.
const char* const kLabelNames[kBuiltinMemoryLabelCount] = {
    "Default",
    "Permanent",
    "NewDelete",
    "MallocFree",
    "Thread",
    "PVS",
    "Manager",
    "DynamicGeometry",
    "VertexData",
    "ImmediateGeometry",
    "Geometry",
    "BatchedGeometry",
    "Particles",
    "Texture",
    "Shader",
    "TextureCache",
    "GfxDevice",
    "GfxThread",
    "Animation",
    "Audio",
    "AudioData",
    "AudioProcessing",
    "AudioTemp",
    "FMOD",
    "FMODStream",
    "FMODSample",
    "FMODExtraDSP",
    "Font",
    "Physics",
    "Physics2D",
    "Serialization",
    "Input",
    "IO",
    "IO2",
    "ThreadStack",
    "JobScheduler",
    "TextAsset",
    "GarbageCollector",
    "GLib",
    "GLibImage",
    "Mono",
    "MonoCode",
    "ScriptingNativeRuntime",
    "BaseObject",
    "Resource",
    "Renderer",
    "Transform",
    "File",
    "Network",
    "WebCam",
    "Profiler",
    "MemoryProfiler",
    "MemoryProfilerString",
    "Culling",
    "Skinning",
    "Terrain",
    "TerrainPhysics",
    "Shadow",
    "STL",
    "String",
    "StaticString",
    "DynamicArray",
    "UTF16String",
    "Utility",
    "Curl",
    "PoolAlloc",
    "AI",
    "AssetServerCache",
    "TypeTree",
    "ScriptManager",
    "Substance",
    "Sprites",
    "GI",
    "Tornet",
    "ClusterRenderer",
    "ClusterInput",
    "Director",
    "GPUMemory",
    "CloudService",
    "WebRequest",
    "VR",
    "SceneManager",
    "EditorGui",
    "EditorUtility",
    "VersionControl",
    "UndoBuffer",
    "Undo",
    "AssetDatabase",
    "StreamingManager",
    "PreviewImage",
    "AssetImporter",
    "FBXImporter",
    "EditorGi",
    "Yaml",
    "Unused",
    "CADImporter",
    "VeltoConnect",
    "TempAlloc",
    "WebViewCallback",
    "TempJobAlloc",
    "TempOverflow",
    "PS3VideoMemory",
    "PS3RingBuffers",
    "PS3RSXBuffers",
    "PS3DelayedRelease",
    "PSP2GXMBuffers",
    "PSP2GXMVertexData",
    "PS4ShaderUcode",
    "WinRTTLS",
    "XboxOneGpuMemory",
    "GIS",
    "WiiUMP4",
    "CafeOSDynLoad",
    "InvalidAlloc",
    "SketchUp",
};
}

// Stores plain constants and allocates nothing, so it can run in the middle of the memory
// manager's creation, before the first block exists. Each call writes the same numbers, so the
// later of its callers changes nothing.
void InitializeMemoryLabelConstants()
{
    // The manager tests labels against the kMemLabel constants, not against these variables. A
    // number here therefore has to agree with the constant for the same label, or a block
    // requested through the variable would be routed to another label's allocator.
    kMemDefault = 0;
    kMemPermanent = 1;
    kMemNewDelete = 2;
    kMemMallocFree = 3;
    kMemThread = 4;
    kMemPVS = 5;
    kMemManager = 6;
    kMemDynamicGeometry = 7;
    kMemVertexData = 8;
    kMemImmediateGeometry = 9;
    kMemGeometry = 10;
    kMemBatchedGeometry = 11;
    kMemParticles = 12;
    kMemTexture = 13;
    kMemShader = 14;
    kMemTextureCache = 15;
    kMemGfxDevice = 16;
    kMemGfxThread = 17;
    kMemAnimation = 18;
    kMemAudio = 19;
    kMemAudioData = 20;
    kMemAudioProcessing = 21;
    kMemAudioTemp = 22;
    kMemFMOD = 23;
    kMemFMODStream = 24;
    kMemFMODSample = 25;
    kMemFMODExtraDSP = 26;
    kMemFont = 27;
    kMemPhysics = 28;
    kMemPhysics2D = 29;
    kMemSerialization = 30;
    kMemInput = 31;
    kMemIO = 32;
    kMemIO2 = 33;
    kMemThreadStack = 34;
    kMemJobScheduler = 35;
    kMemTextAsset = 36;
    kMemGarbageCollector = 37;
    kMemGLib = 38;
    kMemGLibImage = 39;
    kMemMono = 40;
    kMemMonoCode = 41;
    kMemScriptingNativeRuntime = 42;
    kMemBaseObject = 43;
    kMemResource = 44;
    kMemRenderer = 45;
    kMemTransform = 46;
    kMemFile = 47;
    kMemNetwork = 48;
    kMemWebCam = 49;
    kMemProfiler = 50;
    kMemMemoryProfiler = 51;
    kMemMemoryProfilerString = 52;
    kMemCulling = 53;
    kMemSkinning = 54;
    kMemTerrain = 55;
    kMemTerrainPhysics = 56;
    kMemShadow = 57;
    kMemSTL = 58;
    kMemString = 59;
    kMemStaticString = 60;
    kMemDynamicArray = 61;
    kMemUTF16String = 62;
    kMemUtility = 63;
    kMemCurl = 64;
    kMemPoolAlloc = 65;
    kMemAI = 66;
    kMemAssetServerCache = 67;
    kMemTypeTree = 68;
    kMemScriptManager = 69;
    kMemSubstance = 70;
    kMemSprites = 71;
    kMemGI = 72;
    kMemTornet = 73;
    kMemClusterRenderer = 74;
    kMemClusterInput = 75;
    kMemDirector = 76;
    kMemGPUMemory = 77;
    kMemCloudService = 78;
    kMemWebRequest = 79;
    kMemVR = 80;
    kMemSceneManager = 81;
    kMemEditorGui = 82;
    kMemEditorUtility = 83;
    kMemVersionControl = 84;
    kMemUndoBuffer = 85;
    kMemUndo = 86;
    kMemAssetDatabase = 87;
    kMemStreamingManager = 88;
    kMemPreviewImage = 89;
    kMemAssetImporter = 90;
    kMemFBXImporter = 91;
    kMemEditorGi = 92;
    kMemYaml = 93;
    // Keeps place 94 occupied. Dropping its entry from the name table alone would move the later
    // names down by one, and label 95 would print "VeltoConnect" instead of "CADImporter".
    kMemUnused94 = 94;
    kMemCADImporter = 95;
    kMemVeltoConnect = 96;
    kMemTempAlloc = 97;
    kMemWebViewCallback = 98;
    kMemTempJobAlloc = 99;
    kMemTempOverflow = 100;
    kMemPS3VideoMemory = 101;
    kMemPS3RingBuffers = 102;
    kMemPS3RSXBuffers = 103;
    kMemPS3DelayedRelease = 104;
    kMemPSP2GXMBuffers = 105;
    kMemPSP2GXMVertexData = 106;
    kMemPS4ShaderUcode = 107;
    kMemWinRTTLS = 108;
    kMemXboxOneGpuMemory = 109;
    kMemGIS = 110;
    kMemWiiUMP4 = 111;
    kMemCafeOSDynLoad = 112;
    kMemInvalidAlloc = 113;
    kMemSketchUp = 114;
}

namespace
{
// The constructor of this object runs with the file's dynamic initialisation and covers code that
// reads a label variable before anything has been allocated. Static initialisers of other source
// files may still run earlier, since the language does not fix the order between them; for
// allocations made there, the manager's own call does the work.
struct LabelConstantsInitializer
{
    LabelConstantsInitializer() { InitializeMemoryLabelConstants(); }
} gLabelConstantsInitializer;
} // namespace

// Accepts any number. A negative label, or one from the built-in count upwards, gives "Custom"
// instead of an index outside the table, so -1 gives "Custom" and 0 gives "Default". The result
// points to a string literal: the caller must not free it, and the call allocates nothing, which
// lets the out-of-memory report use it.
const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label >= 0 && label < kBuiltinMemoryLabelCount)
        return kLabelNames[label];
    // The manager numbers custom labels from kBuiltinMemoryLabelCount upwards, and they have no
    // names of their own here.
    return "Custom";
}
