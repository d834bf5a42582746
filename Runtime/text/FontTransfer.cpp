// The stored form of a font (class "Font", version 4) for the six transfer
// kinds, with the conversions of older versions.
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/text/Font.h"

template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
}

namespace TextRenderingPrivate
{
template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Font)
} // namespace TextRenderingPrivate
