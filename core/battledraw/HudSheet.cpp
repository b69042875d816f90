// The battle's HUD sheet: the table checks made once when the sheet is read, and the parts of a frame
// turned into sprites at a screen position.

#include "core/battledraw/HudSheet.h"

#include "core/battle/BattleDataFile.h"
#include "core/disc/GameFile.h"
#include "core/formats/SectionedFile.h"

#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t HudSheetSection = 1;
constexpr std::uint64_t TableStart = 4;
constexpr std::uint64_t FrameHeaderBytes = 4;
constexpr std::uint64_t PartBytes = 28;

// Part record fields.
constexpr std::size_t PartTextureX = 0;
constexpr std::size_t PartTextureY = 2;
constexpr std::size_t PartWidth = 4;
constexpr std::size_t PartHeight = 6;
constexpr std::size_t PartOffsetX = 8;
constexpr std::size_t PartOffsetY = 10;
constexpr std::size_t PartDepth = 16;
constexpr std::size_t PartClutX = 18;
constexpr std::size_t PartClutY = 20;
constexpr std::size_t PartAreaX = 22;
constexpr std::size_t PartTextureYHigh = 25;

std::uint64_t PositivePartCount(std::int16_t count) noexcept
{
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

// Whether the frame at `offset` holds its header and every part inside `size` bytes.
bool FrameFits(const FBytes& bytes, std::uint64_t offset) noexcept
{
    const std::uint64_t size = bytes.size();
    if (offset > size || size - offset < FrameHeaderBytes)
        return false;
    const std::uint64_t parts = PositivePartCount(LoadI16Le(bytes.data() + offset));
    return parts * PartBytes <= size - offset - FrameHeaderBytes;
}

FSheetSprite MakeSprite(const std::uint8_t* part, std::int16_t x, std::int16_t y) noexcept
{
    const std::int16_t textureX = LoadI16Le(part + PartTextureX);
    const std::uint16_t textureYLow = LoadU16Le(part + PartTextureY);
    const std::uint16_t depth = LoadU16Le(part + PartDepth);
    const std::uint16_t areaX = LoadU16Le(part + PartAreaX);
    // The high byte is added in 16-bit arithmetic: only bits 8 and 9 of the sum are used below.
    const auto textureY = static_cast<std::uint16_t>(part[PartTextureYHigh] * 256u + textureYLow);

    // A 4-bit texture packs four texels in a halfword, the other depths two or one (counted as two).
    const int texelShift = depth != 0 ? 2 : 4;
    const std::int32_t pageX =
        ((static_cast<std::int32_t>(areaX & ~0x3Fu) + (textureX >> texelShift)) >> 6) & 0xF;
    const auto texpage =
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(pageX) | (((textureY >> 8) & 1u) << 4) |
                                   (1u << 5) | ((depth & 3u) << 7) | (((textureY >> 9) & 1u) << 11));

    const std::uint16_t clutX = LoadU16Le(part + PartClutX);
    const std::uint16_t clutY = LoadU16Le(part + PartClutY);

    FSheetSprite sprite;
    sprite.X = static_cast<std::int16_t>(static_cast<std::uint16_t>(x) + LoadU16Le(part + PartOffsetX));
    sprite.Y = static_cast<std::int16_t>(static_cast<std::uint16_t>(y) + LoadU16Le(part + PartOffsetY));
    sprite.U = static_cast<std::uint8_t>(textureX);
    sprite.V = static_cast<std::uint8_t>(textureYLow);
    sprite.Width = part[PartWidth];
    sprite.Height = part[PartHeight];
    sprite.Texpage = texpage;
    sprite.Clut =
        static_cast<std::uint16_t>(((clutX >> 4) & 0x3Fu) | (static_cast<std::uint32_t>(clutY) << 6));
    return sprite;
}

} // namespace

std::optional<std::int32_t> FBattleHudSheet::AppendFrameSprites(std::int32_t frame, std::int16_t x,
                                                                std::int16_t y,
                                                                std::vector<FSheetSprite>& sprites) const
{
    if (frame < 0 || frame >= FrameCount)
        return std::nullopt;
    // The parser has checked every frame; this only keeps a sheet put together by hand from reading past
    // its bytes.
    const std::uint64_t entry = TableStart + 2 * static_cast<std::uint64_t>(frame);
    if (entry + 2 > Bytes.size())
        return std::nullopt;
    const std::uint64_t offset = LoadU16Le(Bytes.data() + entry);
    if (!FrameFits(Bytes, offset))
        return std::nullopt;

    const std::int16_t count = LoadI16Le(Bytes.data() + offset);
    const std::uint64_t parts = PositivePartCount(count);
    for (std::uint64_t i = 0; i < parts; ++i)
        sprites.push_back(MakeSprite(Bytes.data() + offset + FrameHeaderBytes + PartBytes * i, x, y));
    return count;
}

TResult<FBattleHudSheet> ParseHudSheet(FBytes bytes)
{
    if (bytes.size() < TableStart)
        return FError("the battle's HUD sheet is shorter than its table");
    const std::uint16_t frames = LoadU16Le(bytes.data());
    if (2 * std::uint64_t{frames} > bytes.size() - TableStart)
        return FError("the battle's HUD sheet's table runs past it");
    for (std::uint64_t k = 0; k < frames; ++k)
        if (!FrameFits(bytes, LoadU16Le(bytes.data() + TableStart + 2 * k)))
            return FError("a frame of the battle's HUD sheet runs past it");

    FBattleHudSheet sheet;
    sheet.Bytes = std::move(bytes);
    sheet.FrameCount = frames;
    return sheet;
}

TResult<FBattleHudSheet> ReadHudSheet(const FIso9660& disc, const FDiscFileIndex& index)
{
    TResult<FBytes> file = ReadGameFileSectors(disc, index, BattleDataDirectory, BattleDataFileNumber,
                                               "the disc lacks the battle's data file");
    if (!file)
        return std::move(file).Error();
    TResult<FBytes> section = ReadLzssSection(*file, HudSheetSection);
    if (!section)
        return std::move(section).Error();
    return ParseHudSheet(std::move(*section));
}

} // namespace Varnoth
