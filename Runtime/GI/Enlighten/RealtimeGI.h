#pragma once
// The realtime GI module's registration (called by the lighting module).
// Others reach the runtime through IEnlighten (Runtime/GI/IEnlighten.h).
void RegisterRealtimeGI();
