#pragma once
// The immediate-mode GUI: the frame that turns queued input events and one
// repaint per rendered view into the scripts' OnGUI calls, with its state and
// control IDs (GUIState.h), clip stack (GUIClip.h), styles, drawing and
// measuring (GUIStyleDrawing.h), windows (GUIWindows.h) and the frame itself
// (GUIManager.h). Those headers are what the internal calls bind. Main
// thread only.

// Called once by the engine's module registration: adds the module's start-up
// entry (the module interface, the GUI manager and state) and fills the
// player-loop hooks 40 (repaint) and 41 (input events).
void RegisterIMGUI();
