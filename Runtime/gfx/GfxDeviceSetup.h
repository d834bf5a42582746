#pragma once
// Creating the graphics device for the rendering API the shell selected.
// False when no device could be made for the selected API (no back end
// serves it, or none is registered).
bool InitializeGfxDevice();
