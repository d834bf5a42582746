// The client's declarations of the generated rows of the command table,
// included twice inside GfxDeviceClient: each row expands to
// GFX_CLIENT_DECLARE_<Client>(Name, parameters...), which the includer
// defines for the part of the class it declares.
#define GFX_CMD_CALL(Name, Id, Client, Gate, Submit, Release) GFX_CLIENT_DECLARE_##Client(Name)
#define GFX_CMD_VALUE(Name, Id, Client, Gate, Submit, Release, Arg, Wire) GFX_CLIENT_DECLARE_##Client(Name, Arg)
#define GFX_CMD_POINTER(Name, Id, Client, Gate, Submit, Release, Pointee) GFX_CLIENT_DECLARE_##Client(Name, Pointee*)
#define GFX_CMD_ARGS(Name, Id, Client, Gate, Submit, Release, Payload, Members, ...)                                   \
    GFX_CLIENT_DECLARE_##Client(Name, GFX_ARGS_PARAMS(__VA_ARGS__))
#define GFX_CMD_PIECES(Name, Id, Client, Gate, Submit, Release, ...)                                                   \
    GFX_CLIENT_DECLARE_##Client(Name, GFX_ARGS_PARAMS(__VA_ARGS__))
#include "Runtime/gfx/threaded/GfxCommands.def"
