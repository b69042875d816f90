/*
 * Writes the bytes of a HUD sheet by hand and runs them through ParseHudSheet, so that tests get a
 * sheet made the way a loaded one is.
 */
#include "tests/support/battleshow/GlyphSheet.h"

#include "core/battleshow/NumberPopups.h"

#include <utility>

namespace Varnoth::Test
{
namespace
{

void PutU16(FBytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

// The ten digits are consecutive frames from FirstDigit on; the minus sign and the labels are
// single frames.
bool IsGlyphFrame(std::int32_t frame)
{
    return (frame >= PopupFrame::FirstDigit && frame < PopupFrame::FirstDigit + 10) ||
           frame == PopupFrame::Minus || frame == PopupFrame::Label4 || frame == PopupFrame::Label10 ||
           frame == PopupFrame::Label1And3 || frame == PopupFrame::Label11;
}

FBattleHudSheet MakeGlyphSheet(std::uint16_t frames)
{
    // The sheet starts with the frame count and two zero bytes, then one 16-bit offset for each
    // frame. With 3 frames that is 10 bytes, so the block of four zeros that every empty frame
    // shares lies at offset 10.
    FBytes bytes(4 + 2 * std::size_t{frames}, 0);
    PutU16(bytes, 0, frames);
    const std::size_t empty = bytes.size();
    bytes.resize(empty + 4, 0);
    for (std::uint16_t k = 0; k < frames; ++k)
    {
        if (!IsGlyphFrame(k))
        {
            PutU16(bytes, 4 + 2 * std::size_t{k}, static_cast<std::uint16_t>(empty));
            continue;
        }
        const std::size_t at = bytes.size();
        PutU16(bytes, 4 + 2 * std::size_t{k}, static_cast<std::uint16_t>(at));
        bytes.resize(at + 4 + 28, 0);
        PutU16(bytes, at, 1);
        PutU16(bytes, at + 4, k); // texture x: the texel column
        bytes[at + 4 + 4] = 8;
        bytes[at + 4 + 6] = 12;
    }
    TResult<FBattleHudSheet> sheet = ParseHudSheet(std::move(bytes));
    return sheet ? std::move(*sheet) : FBattleHudSheet{};
}

} // namespace Varnoth::Test
