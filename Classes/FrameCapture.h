#pragma once
// Writes the frames presented on a layer into a folder as PNG files
// ("frame_00001.png" on), every Kth frame, for a headless run to leave
// something a person can look at.
#include <string>

namespace eagl
{
class CAEAGLLayer;
}
namespace mtl
{
class MetalLayer;
}

// Makes the folder (and its parents); false with *error set when it cannot.
bool PrepareCaptureFolder(const std::string& folder, std::string* error);
// From now on every `every`th present of the layer is written into folder.
void InstallFrameCapture(eagl::CAEAGLLayer& layer, const std::string& folder, int every);
// The same for the drawables presented from a Metal layer.
void InstallFrameCapture(mtl::MetalLayer& layer, const std::string& folder, int every);
// Waits until every frame kept so far is written (they are encoded on a
// thread of their own); also done at exit.
void FinishFrameCapture();
// Frames written so far by the installed capture.
int GetCapturedFrameCount();
