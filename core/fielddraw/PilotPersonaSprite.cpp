// The pilot persona's field sprite: map 682's fourth sprite checked, its cell sheet cut out of the map's
// images and its file rebuilt with a party member's fifteen animations.

#include "core/fielddraw/PilotPersonaSprite.h"

#include "core/field/FieldMap.h"
#include "core/fielddraw/FieldMapImages.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/graphics/Vram.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace Varnoth
{

namespace
{

constexpr const char* LacksText = "map 682 lacks Yzq's field sprite";
constexpr const char* UnknownText = "map 682's fourth sprite is not Yzq's field sprite as Varnoth knows it";
constexpr const char* KernelText = "Yzq's field sprite draws from the kernel's own textures";

// Direction lists of an animation record of a party member's field sprite.
constexpr std::uint32_t Directions = 5;
// A part record's bit that makes it take a texture page and palette of its own (the kernel's textures).
constexpr std::uint8_t OwnPagePart = 0x10;
// The texture page columns are 64 units wide.
constexpr std::int32_t PageColumnUnits = 64;

// Reads of a file's bytes at offsets taken from the file: a read that reaches past the end is noted, so
// that the caller can refuse the file instead of going on with zeros.
class FFileReads
{
  public:
    explicit FFileReads(const FSpriteFile& file) noexcept : Bytes(file.Bytes) {}

    std::uint8_t U8(std::uint64_t position) noexcept { return Noted(ReadU8(Bytes, position)); }
    std::uint16_t U16(std::uint64_t position) noexcept { return Noted(ReadU16Le(Bytes, position)); }
    bool PastTheEnd() const noexcept { return Past; }

  private:
    template <class T> T Noted(std::optional<T> value) noexcept
    {
        if (!value)
            Past = true;
        return value.value_or(T{0});
    }

    FByteSpan Bytes;
    bool Past = false;
};

// L(n): the wait n - 1 as a first command, seven more of it, then the loop back.
FBytes LoopCommands(std::uint8_t n)
{
    FBytes commands{static_cast<std::uint8_t>(0x10 + n - 1)};
    commands.insert(commands.end(), 7, static_cast<std::uint8_t>(n - 1));
    commands.push_back(0x82);
    return commands;
}

// The first frame of animation a's list for direction d.
std::uint16_t FrameOf(FFileReads& reads, std::uint64_t table, std::uint32_t animation,
                      std::uint32_t direction)
{
    const std::uint64_t record = table + reads.U16(table + 2 + 2 * std::uint64_t{animation});
    const std::uint64_t field = record + 4 + 2 * std::uint64_t{direction};
    return reads.U16(field + reads.U16(field));
}

// The frame a template code stands for, for one direction.
std::uint16_t FrameOfCode(const std::array<std::array<std::uint16_t, Directions>, 4>& frames,
                          std::uint8_t code, std::uint32_t direction)
{
    switch (code)
    {
    case 0:
        return frames[0][direction];
    case 1:
        return frames[1][direction];
    case 2:
        return static_cast<std::uint16_t>(frames[1][direction] + 4);
    case 3:
        return frames[2][direction];
    case 4:
        return frames[3][direction];
    default:
        return 0;
    }
}

void PadToEven(FBytes& bytes)
{
    if (bytes.size() % 2 != 0)
        bytes.push_back(0);
}

} // namespace

std::vector<FPilotAnimation> BuildPilotAnimationTemplate()
{
    const FBytes stand{0x13, 0x81};
    const FBytes turn{0x13, 0x17, 0x86, 0x87, 0x13, 0x80};
    return {
        {{0}, stand},
        {{1}, LoopCommands(6)},
        {{1}, LoopCommands(3)},
        {{3, 2, 3}, turn},
        {{0, 3, 3, 3, 0}, {0x15, 0x15, 0x15, 0x15, 0x15, 0x81}},
        {{0}, stand},
        {{1}, LoopCommands(7)},
        {{0}, stand},
        {{0}, stand},
        {{3, 2, 3}, turn},
        {{4}, stand},
        {{3}, stand},
        {{0, 3, 3}, {0x15, 0x15, 0x15, 0x81}},
        {{0}, stand},
        {{0}, stand},
    };
}

TResult<FSpriteFile> BuildPilotSpriteFile(const FSpriteFile& file)
{
    // What the rebuild reads of the old file: its table's two head bytes, animation 1's header word and
    // the first frame of every direction list of animations 0 to 3.
    FFileReads reads(file);
    const std::uint64_t table = file.AnimationTable;
    const std::uint8_t head = reads.U8(table);
    const std::uint8_t second = reads.U8(table + 1);
    const std::uint16_t header = reads.U16(table + reads.U16(table + 2 + 2));
    std::array<std::array<std::uint16_t, Directions>, 4> frames{};
    for (std::uint32_t a = 0; a < frames.size(); ++a)
        for (std::uint32_t d = 0; d < Directions; ++d)
            frames[a][d] = FrameOf(reads, table, a, d);
    if (reads.PastTheEnd())
        return FError(UnknownText);

    // 1-2. The old bytes, even in length, then the new table's head and room for its offsets.
    FBytes bytes = file.Bytes;
    PadToEven(bytes);
    const std::uint64_t start = bytes.size();
    bytes.push_back(static_cast<std::uint8_t>((head & 0xC0) | PilotPersonaAnimations));
    bytes.push_back(second);
    bytes.resize(bytes.size() + 2 * PilotPersonaAnimations, 0);

    // 3. The records, each followed by its five frame lists and its commands.
    const std::vector<FPilotAnimation> animations = BuildPilotAnimationTemplate();
    for (std::size_t i = 0; i < animations.size(); ++i)
    {
        const FPilotAnimation& animation = animations[i];
        const std::uint64_t record = bytes.size();
        StoreU16Le(bytes.data() + start + 2 + 2 * i, static_cast<std::uint16_t>(record - start));
        const auto n = static_cast<std::uint32_t>(animation.FrameCodes.size());
        AppendU16Le(bytes, header);
        AppendU16Le(bytes, static_cast<std::uint16_t>(14 + 10 * n - 2));
        for (std::uint32_t d = 0; d < Directions; ++d)
            AppendU16Le(bytes, static_cast<std::uint16_t>(10 + 2 * n * d - 2 * d));
        for (std::uint32_t d = 0; d < Directions; ++d)
            for (const std::uint8_t code : animation.FrameCodes)
                AppendU16Le(bytes, FrameOfCode(frames, code, d));
        bytes.insert(bytes.end(), animation.Commands.begin(), animation.Commands.end());
        PadToEven(bytes);
    }

    // 4-5. The header names the new table; the result is parsed as any sprite file.
    if (!WriteU32Le(bytes, 4, static_cast<std::uint32_t>(start)))
        return FError(UnknownText);
    return ParseSpriteFile(bytes);
}

TResult<FPilotPersonaSprite> CheckPilotFieldSprite(const FFieldMap& map)
{
    // 1-2. The map's sprite files.
    TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(map.SpriteSection);
    if (!files)
        return std::move(files).Error();
    if (files->size() <= static_cast<std::size_t>(PilotPersonaSpriteFile))
        return FError(LacksText);

    // 3. The sprite as Varnoth knows it: compact, 55 frames, 5 animations, frame 1 of the right kind,
    // and its cells at the start of a texture page column and of a half of video memory's rows.
    const FSpriteFile& file = (*files)[static_cast<std::size_t>(PilotPersonaSpriteFile)];
    const FSpriteSlotPlacement& placement =
        map.SlotPlacements[static_cast<std::size_t>(PilotPersonaSpriteFile)];
    FFileReads reads(file);
    const std::uint64_t frameTable = file.FrameTable;
    const std::uint16_t firstFrameWord = reads.U16(frameTable + reads.U16(frameTable + 2));
    if (!file.IsCompact() || file.FrameCount() != PilotPersonaFrames ||
        file.AnimationCount() != PilotPersonaMapAnimations || (firstFrameWord & 3) != 2 ||
        (static_cast<std::uint16_t>(placement.X) & 0x3F) != 0 ||
        (static_cast<std::uint16_t>(placement.Y) & 0xFF) != 0 || reads.PastTheEnd())
        return FError(UnknownText);

    // 4. Every part of every frame draws from the map's own pictures; the sheet is as wide as the most
    // page columns a part spans and as deep as the lowest row a part reaches.
    std::int32_t columns = 1;
    std::int32_t rows = 0;
    for (std::uint64_t frame = 1; frame <= static_cast<std::uint64_t>(PilotPersonaFrames); ++frame)
    {
        const std::uint64_t record = frameTable + reads.U16(frameTable + 2 * frame);
        const std::uint32_t parts = reads.U8(record) & 0x3F;
        for (std::uint32_t i = 0; i < parts; ++i)
        {
            const std::uint64_t part = frameTable + reads.U16(record + 4 + 2 * std::uint64_t{i});
            const std::uint8_t first = reads.U8(part);
            const std::int32_t extent = reads.U8(part + 2) + reads.U8(part + 4);
            if (reads.PastTheEnd())
                return FError(UnknownText);
            if ((first & OwnPagePart) != 0)
                return FError(KernelText);
            columns = std::max(columns, ((first >> 1) & 7) + 1);
            rows = std::max(rows, extent);
        }
        if (reads.PastTheEnd())
            return FError(UnknownText);
    }

    // 5-6. The map's pictures laid out as the field lays them (without the row lift), and the sheet read
    // out of them from the placement on, columns wrapping at 1,024 and rows at 512.
    const auto scratch = std::make_unique<FVram>();
    UploadFieldMapImages(map, *scratch, false);
    FPilotPersonaSprite sprite;
    FVramImage& image = sprite.Image;
    image.X = PilotPersonaImageX;
    image.Y = PilotPersonaImageY;
    image.Width = static_cast<std::int16_t>(PageColumnUnits * columns);
    image.Height = static_cast<std::int16_t>(rows);
    image.Units.resize(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(rows));
    for (std::int32_t row = 0; row < rows; ++row)
        for (std::int32_t column = 0; column < image.Width; ++column)
        {
            const std::size_t source =
                static_cast<std::size_t>(WrapConsoleRow(placement.Y + row)) * VramWidth +
                static_cast<std::size_t>(WrapVramColumn(placement.X + column));
            image.Units[static_cast<std::size_t>(row) * static_cast<std::size_t>(image.Width) +
                        static_cast<std::size_t>(column)] = scratch->Texels[source];
        }

    // 7. The rebuilt file.
    TResult<FSpriteFile> rebuilt = BuildPilotSpriteFile(file);
    if (!rebuilt)
        return std::move(rebuilt).Error();
    sprite.File = std::move(rebuilt).Value();
    return sprite;
}

TResult<FPilotPersonaSprite> LoadMap682PilotSprite(const FIso9660& disc, const FDiscFileIndex& index)
{
    const FFieldArchiveImageReader images;
    TResult<FFieldMap> map = LoadFieldMap(disc, index, PilotPersonaMap, images);
    if (!map)
        return std::move(map).Error();
    return CheckPilotFieldSprite(*map);
}

} // namespace Varnoth
