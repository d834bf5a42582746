// Start-up and shutdown, the domain, assemblies and the runtime's folders.
#include <cstring>

#include "Platform/ambrel/RuntimeInternal.h"

namespace ambrel
{
namespace
{
// Not recursive, and Initialize holds it to the end, so nothing it calls on the same thread may
// call IsInitialized or the setters here.
std::mutex gRuntimeLock;
std::string gConfigDirectory;
std::string gDataDirectory;
std::vector<std::string> gArguments;
Domain gDomain;
bool gInitialized = false;
Thread* gMainThread = nullptr;
}

void SetCommandLineArguments(int argc, const char* const* argv, const char*)
{
    std::lock_guard<std::mutex> lock(gRuntimeLock);
    gArguments.clear();
    // A null entry becomes an empty string so later arguments keep their positions.
    for (int i = 0; i < argc && argv; ++i)
        gArguments.emplace_back(argv[i] ? argv[i] : "");
}

void SetConfigDirectory(const char* folder)
{
    std::lock_guard<std::mutex> lock(gRuntimeLock);
    gConfigDirectory = folder ? folder : "";
}

void SetDataDirectory(const char* folder)
{
    std::lock_guard<std::mutex> lock(gRuntimeLock);
    gDataDirectory = folder ? folder : "";
}

const std::string& GetDataDirectory()
{
    return gDataDirectory;
}

bool Initialize(const char* rootDomainName, const char*, std::string* error)
{
    std::lock_guard<std::mutex> lock(gRuntimeLock);
    if (gInitialized)
        return true;
    std::string reason;
    // The first call builds the registry, so linking errors surface here, before the heap starts.
    internal::Registry& reg = internal::GetRegistry();
    if (!reg.error.empty())
        reason = "class registry: " + reg.error;
    else
    {
        std::string path = gDataDirectory;
        // "Data" and "Data/" both give "Data/Metadata/global-metadata.dat"; an empty folder leaves
        // the path relative.
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += "Metadata/global-metadata.dat";
        CheckMetadataFile(path.c_str(), &reason);
    }
    // An empty reason is the only sign of success, since the result of CheckMetadataFile is not
    // used.
    if (!reason.empty())
    {
        if (error)
            *error = reason;
        // gInitialized is still false, so a later call repeats the checks.
        return false;
    }
    internal::StartHeap();
    gDomain.name = rootDomainName ? rootDomainName : "";
    // Shutdown keeps this pointer, so a second start does not attach again.
    if (gMainThread == nullptr)
        gMainThread = AttachThread(&gDomain);
    internal::StartFinalizerThread();
    gInitialized = true;
    return true;
}

bool IsInitialized()
{
    std::lock_guard<std::mutex> lock(gRuntimeLock);
    return gInitialized;
}

void Shutdown()
{
    std::lock_guard<std::mutex> lock(gRuntimeLock);
    if (!gInitialized)
        return;
    internal::StopFinalizerThread();
    gInitialized = false;
}

Domain* GetDomain()
{
    return &gDomain;
}

Image* FindImage(const char* fileName)
{
    if (fileName == nullptr || *fileName == 0)
        return nullptr;
    // "Managed/Game.dll" is looked up as "Game.dll"; the match is case-sensitive and includes any
    // extension.
    const char* slash = std::strrchr(fileName, '/');
    const char* base = slash ? slash + 1 : fileName;
    for (Image* img : internal::GetRegistry().images)
        if (img->name == base)
            return img;
    return nullptr;
}

const std::vector<Image*>& GetImages()
{
    return internal::GetRegistry().images;
}

Image* OpenAssembly(Domain*, const char* fileName)
{
    // Loads nothing: a name that matches no registered image gives null.
    return FindImage(fileName);
}

Image* GetCorlib()
{
    // Relies on corlib being registered first; front() needs a non-empty list.
    return internal::GetRegistry().images.front();
}
}
