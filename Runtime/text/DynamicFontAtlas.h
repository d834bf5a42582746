#pragma once
// How the dynamic font atlas reaches the device: straight device uploads of
// each glyph (the default), or writes into the texture's CPU image uploaded
// once per request (for devices whose sub-uploads are costly).
void SetFontAtlasUsesCPUImage(bool useCPUImage);
bool GetFontAtlasUsesCPUImage();
