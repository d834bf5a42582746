#pragma once
// Scripted input ("velto --input FILE", headless or in a window): touches
// and keys by frame, played through the input injection. The format, one command a
// line ('#' starts a comment; blank lines are skipped):
//
//   <frame> down <finger> <x> <y> [taps]   a finger touches down
//   <frame> move <finger> <x> <y>          it moves
//   <frame> stay <finger>                  it reports that it rests
//   <frame> up <finger> [<x> <y>]          it lifts (where it is, when no point)
//   <frame> cancel <finger>                the system cancels it
//   <frame> tap <finger> <x> <y> [taps]    down now, up the next frame
//   <frame> key down|up <name>             a key by its input name ("space", "joystick 1 button 0")
//   <frame> press <name>                   key down now, up the next frame
//   <frame> text <text>                    typed into the on-screen keyboard ("\n" ends a one-line edit, "\\" is \)
//   <frame> keyboard-done | keyboard-cancel
//
// Frames count from 0, the first frame played; lines may come in any order
// and the commands of one frame run in file order. Points are device points
// (the screen upright, origin top left). docs/input-script.md has examples.
#include <string>
#include <vector>

struct InputScriptCommand
{
    enum Kind
    {
        kTouch,
        kKey,
        kText,
        kKeyboardDone,
        kKeyboardCancel,
    };
    int frame = 0;
    int line = 0;
    Kind kind = kTouch;
    int finger = 0;
    int phase = 0;
    bool hasPoint = true;
    float x = 0.0f;
    float y = 0.0f;
    int taps = 1;
    bool down = false;
    std::string text; // key name or typed text
};

// False, with one line per error in `errors`, when any line is malformed;
// the commands are then left empty.
bool ParseInputScript(const std::string& text, std::vector<InputScriptCommand>& commands, std::string& errors);

// The replay the player runs. Start it from "--input FILE" (true when there
// is none: nothing to play), then call ReplayInputForFrame once per frame
// before the frame's touches are advanced. The timestamp defaults to the
// frame number at 60 frames a second.
bool StartInputReplayFromCommandLine();
bool StartInputReplay(const std::string& scriptText, std::string& errors);
void ReplayInputForFrame(double timestamp = -1.0);
bool IsInputReplayFinished();
void StopInputReplay();
