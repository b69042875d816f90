/*
 * Turns the first graphics entry of a scene into a patched sprite plus images that carry their
 * video memory places. The sprite's bytes are cut out and parsed to check the programs the patch
 * builds on; a copy is then altered and parsed again, so the returned sprite describes the patched
 * bytes. The images are read from the whole graphics bytes, because the set's offset counts from
 * there. A failed check or parse returns an error and no partial result.
 */
#include "core/battledraw/Scene51Sprites.h"

#include "core/battledraw/SceneImages.h"
#include "core/graphics/SpriteFile.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Varnoth
{
namespace
{

constexpr std::int32_t Scene = 51;
constexpr std::uint32_t NotASpriteOffset = FBattleSceneGraphicsEntry::NoOffset;
// Slots 0 to 32 must exist: the patch writes up to slot 28 and DefaultPerformanceAnimation answers
// up to 32.
constexpr std::int32_t FewestAnimations = 33;
constexpr std::size_t ImagesKept = 16;
constexpr std::uint16_t ImageColumnStep = 64;
constexpr std::uint16_t ImageRow = 512;
constexpr std::uint16_t VramImageWidth = 1024;
constexpr std::uint16_t VramImageHeight = 512;

// Animation table slot, then the animation whose start it receives.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 10> SlotSources{{
    {2, 3},
    {5, 4},
    {10, 8},
    {18, 17},
    {19, 17},
    {22, 3},
    {23, 3},
    {24, 17},
    {27, 12},
    {28, 17},
}};
constexpr std::uint32_t CrouchSlot = 20;
constexpr std::uint32_t FallSlot = 21;
constexpr std::uint32_t CrouchSource = 6;
constexpr std::uint32_t FallSource = 14;

constexpr std::uint8_t CommandIndexedData = 0xBE;
constexpr std::uint8_t CommandJump = 0xE2;
constexpr std::uint8_t CommandEnd = 0x80;
constexpr std::uint8_t CommandHold = 0x81;

// Positions are 64-bit so that sums of 32-bit offsets do not wrap back into the span; past the end
// they read as 0.
std::uint8_t ByteAt(FByteSpan bytes, std::uint64_t position) noexcept
{
    return position < bytes.size() ? bytes[static_cast<std::size_t>(position)] : std::uint8_t{0};
}

std::uint16_t U16At(FByteSpan bytes, std::uint64_t position) noexcept
{
    return static_cast<std::uint16_t>(ByteAt(bytes, position) | (ByteAt(bytes, position + 1) << 8));
}

// Writes only the bytes that lie inside.
void PatchU16(FBytes& bytes, std::uint64_t position, std::uint16_t value) noexcept
{
    if (position < bytes.size())
        bytes[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(value & 0xFF);
    if (position + 1 < bytes.size())
        bytes[static_cast<std::size_t>(position + 1)] = static_cast<std::uint8_t>(value >> 8);
}

std::uint64_t TableSlot(std::uint32_t table, std::uint32_t slot) noexcept
{
    // Two bytes stand before the first 16-bit entry, so slot 3 lies at table + 8.
    return std::uint64_t{table} + 2 + 2 * std::uint64_t{slot};
}

// An odd length gets one zero byte; the sequence's offset.
std::uint32_t PadToEven(FBytes& bytes)
{
    if (bytes.size() % 2 != 0)
        bytes.push_back(0);
    return static_cast<std::uint32_t>(bytes.size());
}

void AppendCopy(FBytes& bytes, FByteSpan from, std::uint64_t position, std::uint64_t count)
{
    // Bytes past the source's end are appended as zeros, so the count holds for any position. The
    // fixed program offset of 10 relies on that.
    for (std::uint64_t k = 0; k < count; ++k)
        bytes.push_back(ByteAt(from, position + k));
}

// The record head of the animation (its two bytes, a program 8 bytes on, one frame list 2 bytes on) and
// the first four bytes of its first frame list; the program follows at offset 10.
std::uint32_t AppendSequenceHead(FBytes& bytes, FByteSpan unpatched, std::uint32_t animation)
{
    const std::uint32_t at = PadToEven(bytes);
    AppendCopy(bytes, unpatched, animation, 2);
    // Each offset counts from its own field: 8 stored at `at` + 2 leads to `at` + 10, and the 2
    // stored at `at` + 4 leads to the frame list at `at` + 6.
    AppendU16Le(bytes, 8);
    AppendU16Le(bytes, 2);
    const std::uint64_t list = std::uint64_t{animation} + U16At(unpatched, std::uint64_t{animation} + 4) + 4;
    AppendCopy(bytes, unpatched, list, 4);
    return at;
}

// The byte at the position and the one three on, both inside the sprite.
bool HoldsCommand(FByteSpan sprite, std::uint32_t position, std::uint8_t first)
{
    // The command takes three bytes, itself and two operands, so its end byte sits at + 3.
    // Checking that last position also proves the earlier ones lie inside.
    const std::uint64_t last = std::uint64_t{position} + 3;
    return last < sprite.size() && ByteAt(sprite, position) == first && ByteAt(sprite, last) == CommandEnd;
}

FByteSpan SpanOf(const FBytes& bytes) noexcept
{
    return FByteSpan{bytes.data(), bytes.size()};
}

} // namespace

TResult<FScene51Sprites> ReadScene51Sprites(const FIso9660& disc, const FDiscFileIndex& index)
{
    TResult<FBattleSceneGraphics> graphics = ReadBattleSceneGraphics(disc, index, Scene);
    if (!graphics)
        return std::move(graphics).Error();
    return ExtractScene51Sprites(*graphics);
}

TResult<FScene51Sprites> ExtractScene51Sprites(const FBattleSceneGraphics& graphics)
{
    if (graphics.Entries.empty() || graphics.Entries[0].ModelFlag() != 0 ||
        graphics.Entries[0].DataOffset() <= NotASpriteOffset ||
        graphics.Entries[0].ImageSetOffset() <= NotASpriteOffset)
        return FError("scene 51's first entry is not a sprite with images of its own");
    const FBattleSceneGraphicsEntry& first = graphics.Entries[0];

    // The sprite runs up to the next data of any entry, or to the file's end.
    const std::uint64_t start = first.DataOffset();
    std::uint64_t end = graphics.Bytes.size();
    bool bounded = false;
    for (const FBattleSceneGraphicsEntry& entry : graphics.Entries)
    {
        const std::uint64_t data = entry.DataOffset();
        // Only offsets strictly above the start count, so entries sharing this sprite do not cut
        // it to nothing. With a start of 0x800 and offsets 0x800, 0x2000 and 0x1400, the end is
        // 0x1400. `bounded` lets the first such offset replace the file size even when it is
        // larger, so that a sprite bounded only past the file is refused below.
        if (data > start && (!bounded || data < end))
        {
            end = data;
            bounded = true;
        }
    }
    if (end > graphics.Bytes.size() || end <= start)
        return FError("scene 51's first sprite runs past its graphics");

    const FBytes unpatched(graphics.Bytes.begin() + static_cast<std::ptrdiff_t>(start),
                           graphics.Bytes.begin() + static_cast<std::ptrdiff_t>(end));
    // This span views `unpatched`, which is never changed; appending to `patched` may move that
    // buffer but leaves the span valid.
    const FByteSpan source = SpanOf(unpatched);
    TResult<FBattleSpriteFile> read = ReadBattleSpriteFile(source);
    if (!read)
        return std::move(read).Error();
    const FSpriteFile& sprite = read->Sprite;
    if (!sprite.IsCompact() || sprite.AnimationCount() < FewestAnimations)
        return FError("Yzq's battle sprite lacks the animations of his fight");

    const std::uint32_t table = sprite.AnimationTable;
    const std::uint32_t crouchAnimation = ReadTableOffsetU16(source, table, CrouchSource);
    const std::uint32_t fallAnimation = ReadTableOffsetU16(source, table, FallSource);
    const std::uint32_t crouch = ReadJumpTarget(source, crouchAnimation);
    const std::uint32_t fall = ReadJumpTarget(source, fallAnimation);
    if (!HoldsCommand(source, crouch, CommandIndexedData) || !HoldsCommand(source, fall, CommandJump))
        return FError("Yzq's battle sprite's crouch and fall are not the ones Varnoth knows");

    // Every source is read from the unpatched bytes.
    FBytes patched = unpatched;
    // Entries count from the table and not from their own slot, so a value can be copied as it
    // stands: slots 18, 19, 24 and 28 all start where 17 does.
    for (const auto& [slot, from] : SlotSources)
        PatchU16(patched, TableSlot(table, slot), U16At(source, TableSlot(table, from)));
    const std::uint32_t crouchAt = AppendCrouchSequence(patched, source, crouchAnimation, crouch);
    // With the table at 0x40 and the sequence at 0x3000, the entry becomes 0x2FC0.
    PatchU16(patched, TableSlot(table, CrouchSlot), static_cast<std::uint16_t>(crouchAt - table));
    // The jump's operand is signed and counts from the command byte itself: 0xFFF0 at a fall of
    // 0x500 means 16 bytes back, 0x4F0.
    const std::uint32_t fallTarget =
        fall + static_cast<std::uint32_t>(
                   std::int32_t{static_cast<std::int16_t>(U16At(source, std::uint64_t{fall} + 1))});
    const std::uint32_t fallAt = AppendFallSequence(patched, source, fallAnimation, fallTarget);
    PatchU16(patched, TableSlot(table, FallSlot), static_cast<std::uint16_t>(fallAt - table));

    TResult<FBattleSpriteFile> reread = ReadBattleSpriteFile(SpanOf(patched));
    if (!reread)
        return std::move(reread).Error();

    TResult<std::vector<FImageSetImage>> set = ParseImageSet(SpanOf(graphics.Bytes), first.ImageSetOffset());
    if (!set)
        return std::move(set).Error();

    FScene51Sprites result;
    result.Sprite = std::move(*reread);
    const FByteSpan file = SpanOf(graphics.Bytes);
    const std::size_t kept = std::min(set->size(), ImagesKept);
    for (std::size_t i = 0; i < kept; ++i)
    {
        const FImageSetImage& image = (*set)[i];
        // An image wider or taller than video memory cannot lie in it: it is not kept.
        if (image.Width > VramImageWidth || image.Height > VramImageHeight)
            continue;
        FVramImage upload;
        // The column follows the image's index in the set, so a skipped image leaves its column
        // free: image 3 goes to x = 192 whether or not image 2 was kept. Positions in `Images` can
        // therefore differ from set indices.
        upload.X = static_cast<std::uint16_t>(ImageColumnStep * i);
        upload.Y = ImageRow;
        upload.Width = static_cast<std::int16_t>(image.Width);
        upload.Height = static_cast<std::int16_t>(image.Height);
        const std::uint64_t words = std::uint64_t{image.Width} * image.Height;
        upload.Units.resize(static_cast<std::size_t>(words));
        // ParseImageSet has already checked that these texels lie inside the file.
        for (std::uint64_t k = 0; k < words; ++k)
            upload.Units[static_cast<std::size_t>(k)] = U16At(file, std::uint64_t{image.Offset} + 2 * k);
        result.Images.push_back(std::move(upload));
    }
    return result;
}

std::uint32_t AppendCrouchSequence(FBytes& bytes, FByteSpan unpatched, std::uint32_t animation6,
                                   std::uint32_t crouch)
{
    const std::uint32_t at = AppendSequenceHead(bytes, unpatched, animation6);
    AppendCopy(bytes, unpatched, crouch, 3);
    // The hold byte takes the place of the 0x80 that ends the source program.
    bytes.push_back(CommandHold);
    return at;
}

std::uint32_t AppendFallSequence(FBytes& bytes, FByteSpan unpatched, std::uint32_t animation14,
                                 std::uint32_t fall)
{
    const std::uint32_t at = AppendSequenceHead(bytes, unpatched, animation14);
    const std::uint32_t jump = at + 10;
    bytes.push_back(CommandJump);
    // The distance is worked out anew because the jump now sits elsewhere. For a sequence at
    // 0x3000 the jump is at 0x300A, and a target of 0x4F0 gives -0x2B1A, stored as 0xD4E6.
    AppendU16Le(bytes, static_cast<std::uint16_t>(fall - jump));
    bytes.push_back(CommandHold);
    return at;
}

std::uint32_t ReadJumpTarget(FByteSpan sprite, std::uint32_t x)
{
    // The offset counts from its own field: x = 0x100 holding 0x20 at 0x102 gives 0x122.
    return x + 2 + U16At(sprite, std::uint64_t{x} + 2);
}

std::uint8_t DefaultPerformanceAnimation(std::uint8_t code) noexcept
{
    if (code >= 7 && code <= 9)
        return 29;
    if (code >= 10 && code <= 12)
        return 30;
    if (code == 13)
        return 31;
    // Codes below 7 and above 13 both end here: 6 and 14 give 32, while 8 gives 29 and 11 gives
    // 30.
    return 32;
}

} // namespace Varnoth
