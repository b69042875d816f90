/*
 * Fills new frames of a sprite sheet with moved copies of its own parts, recognises known art by a
 * SHA-1 over its rendered colour indices, and decodes a save icon to RGBA. EditMenuSheet needs
 * just the sheet and the tables; the later steps also need the loaded images, in which FindUnit
 * looks up texels and palette colours. ApplyKnownOptionsFrames and DrawOptionsWord overwrite three
 * frames that EditMenuSheet fills, so they have to run after it. Nothing is kept between calls:
 * the caller's sheet carries the state. ReadSaveIcon and DecodeSaveIcon form a separate path that
 * does not touch the sheet.
 */
#include "core/menu/MenuSheetEdits.h"

#include "core/base/Checksums.h"
#include "core/base/ConsoleMath.h"
#include "core/disc/GameFile.h"
#include "core/formats/SectionedFile.h"
#include "core/menu/MenuData.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Varnoth
{

namespace
{

using namespace MenuSheetFrames;

// The frames copied from the game's own: 513 and 526 show frames 271 and 284 moved up and left.
constexpr std::int32_t FirstCopySource = 271;
constexpr std::int32_t SecondCopySource = 284;
constexpr std::int32_t FirstCopy = 513;
constexpr std::int32_t SecondCopy = 526;
constexpr std::int32_t CopyMoveX = -10;
constexpr std::int32_t CopyMoveY = -16;

// The places of the options word in frames 512 and 514 (the composed and copied art); the drawn word
// sits one texel up and left of them.
constexpr std::int32_t WordX = -85;
constexpr std::int32_t WordY = 49;
constexpr std::int32_t WordTopX = -145;
constexpr std::int32_t WordTopY = -71;
constexpr std::int32_t DrawnWordShift = -1;

// The command frames moved to the new layout: 515 + i, 518 + i and 528 + i for the three rows whose
// frames the main tables name at 22 + 2i and 23 + 2i, and 522, 523, 535 for the last row (words 110
// and 111).
constexpr std::int32_t PlainRowFrames = 515;
constexpr std::int32_t SecondRowFrames = 518;
constexpr std::int32_t HighlightedRowFrames = 528;
constexpr std::int32_t LastRowPlain = 522;
constexpr std::int32_t LastRowSecond = 523;
constexpr std::int32_t LastRowHighlighted = 535;
constexpr std::size_t RowFrameWords = 22;
constexpr std::size_t LastRowFrameWord = 110;
constexpr std::size_t LastRowSecondWord = 111;
// The layout's positions: x at words 0 to 10, y at words 11 to 21.
constexpr std::size_t LayoutYWords = 11;
constexpr std::size_t LastRowPosition = 9;

// The frame 299 part that ends the composed word: its texels from 26 on, 6 wide.
constexpr std::int32_t EndingUShift = 26;
constexpr std::int16_t EndingWidth = 6;

// A whole video memory of 4-bit texels: 1,024 x 512 words of four indices.
constexpr std::int64_t MostRenderedTexels = std::int64_t{1024} * 512 * 4;

constexpr std::size_t ClutColours = 16;
constexpr std::uint16_t DefaultBright = 0xFFFF;
// Black with the top bit set. A plain 0 would not do as a colour, since 0 counts as transparent.
constexpr std::uint16_t DefaultDark = 0x8000;

constexpr std::string_view OptionsText = "Options";

constexpr std::uint32_t SaveIconSection = 1;
constexpr std::size_t SaveIconSide = 16;
constexpr std::size_t SaveIconPixelCount = SaveIconSide * SaveIconSide;
// Four 4-bit pixels share a 16-bit word, so 256 pixels take 64 words.
constexpr std::size_t SaveIconUnits = SaveIconPixelCount / 4;
constexpr std::string_view SaveIconUnreadable = "the save icon cannot be read: ";
constexpr std::string_view SaveIconUnfit = "the save icon is not a 16-colour TIM of 16 x 16 pixels";

// The difference of two table words as the game's 32-bit arithmetic gives it (wrapping).
std::int32_t Difference(const FMenuModuleTables& tables, std::size_t a, std::size_t b) noexcept
{
    // Widened to 64 bits before subtracting, because a signed 32-bit overflow would be undefined;
    // Wrap32 then brings the result back into range.
    return Wrap32(std::int64_t{tables.Word(a)} - tables.Word(b));
}

// The parts of a frame given by a number of any size: none for a number the sheet lacks.
std::vector<FSheetPart> CopyFrame(const FSpriteSheet& sheet, std::int64_t frame)
{
    // The negative test comes first, as the cast to unsigned would turn -1 into a huge number.
    // Table words reach this point unchecked, so this test is what keeps the index in range.
    if (frame < 0 || static_cast<std::uint64_t>(frame) >= sheet.Frames.size())
        return {};
    const std::vector<FSheetPart>& parts = sheet.Frames[static_cast<std::size_t>(frame)];
    // Returned as a copy, so a later write to the sheet cannot change or invalidate the parts the
    // caller holds.
    return parts;
}

// The parts with (dx, dy) added to their places, 16-bit wrapping.
std::vector<FSheetPart> Shifted(std::vector<FSheetPart> parts, std::int64_t dx, std::int64_t dy)
{
    for (FSheetPart& part : parts)
    {
        // The sum is made in 64 bits because dx is, so no distance overflows before the wrap;
        // 32767 moved by 1 becomes -32768.
        part.X = Wrap16(part.X + dx);
        part.Y = Wrap16(part.Y + dy);
    }
    return parts;
}

FSheetPart PlacedAt(FSheetPart part, std::int64_t x, std::int64_t y) noexcept
{
    part.X = Wrap16(x);
    part.Y = Wrap16(y);
    return part;
}

void Set(FSpriteSheet& sheet, std::int32_t frame, std::vector<FSheetPart> parts)
{
    // Every frame written here lies within 0-65535, which SetFrame always takes.
    static_cast<void>(sheet.SetFrame(frame, parts));
}

// The word of the last image whose rectangle holds (column, row), or none.
std::optional<std::uint16_t> FindUnit(std::span<const FVramImage> images, std::int64_t column,
                                      std::int64_t row) noexcept
{
    // Searched from the back so that a later image covers an earlier one, as a later upload to
    // video memory would.
    for (auto it = images.rbegin(); it != images.rend(); ++it)
    {
        const FVramImage& image = *it;
        const std::int64_t left = image.X;
        const std::int64_t top = image.Y;
        // The right and bottom edges are exclusive, so an image of zero width or height holds
        // nothing.
        if (column < left || row < top || column >= left + image.Width || row >= top + image.Height)
            continue;
        // Row-major position in the image: with Width 16, the word 3 columns and 2 rows in is 2 *
        // 16 + 3 = 35.
        const auto at = static_cast<std::uint64_t>((row - top) * image.Width + (column - left));
        // An image whose units fall short of its rectangle holds only the texels they cover.
        if (at >= image.Units.size())
            continue;
        return image.Units[static_cast<std::size_t>(at)];
    }
    return std::nullopt;
}

// Adds the three 5-bit components as a brightness from 0 to 93. Bit 15 is left out, so 0x8000
// gives 0 and 0xFFFF gives 93.
std::int32_t ComponentSum(std::uint16_t colour) noexcept
{
    return (colour & 31) + ((colour >> 5) & 31) + ((colour >> 10) & 31);
}

// Empty indices are how RenderPartIndices reports failure, so they never match; neither does an
// empty digest, which lets a catalogue entry stay unset.
bool MatchesDigest(FByteSpan indices, const std::string& digest)
{
    return !indices.empty() && !digest.empty() && Sha1ToHex(ComputeSha1(indices)) == digest;
}

// Frames 512, 514 and 521 from the parts of a recognised picture, moved to the word's three places.
void SetWordFrames(FSpriteSheet& sheet, const FMenuModuleTables& tables, std::span<const FSheetPart> parts)
{
    // MoveParts puts the smallest X and Y of the parts at the given place, whatever places they
    // had in their source frame. The parts must not be a view of the sheet's own frames, since
    // each Set writes to the sheet before the next one reads them.
    Set(sheet, OptionsWord, MoveParts(parts, WordX, WordY));
    Set(sheet, OptionsWordTop, MoveParts(parts, WordTopX, WordTopY));
    // The word moves by the distance between the first two layout positions: with x words 10 and
    // 30 the distance is 20, and the word lands at x = -85 + 20 = -65.
    Set(sheet, OptionsWordMoved,
        MoveParts(parts, Wrap32(std::int64_t{Difference(tables, 1, 0)} + WordX),
                  Wrap32(std::int64_t{Difference(tables, 1 + LayoutYWords, LayoutYWords)} + WordY)));
}

// Scales 0-31 to 0-255, rounding down: 31 gives 255, 16 gives 131. The mask lets callers pass a
// colour merely shifted, with higher components still in it.
std::uint8_t Widen5(std::uint32_t component) noexcept
{
    return static_cast<std::uint8_t>((component & 31) * 255 / 31);
}

} // namespace

std::vector<FSheetPart> ComposeOptionsWord(const FSpriteSheet& sheet, std::int32_t x, std::int32_t y)
{
    const std::span<const FSheetPart> word = sheet.GetFrameParts(WordSource);
    const std::span<const FSheetPart> ending = sheet.GetFrameParts(WordEnding);
    // Guards the fixed indices word[0] to word[2] and ending[0] below.
    if (word.size() < 3 || ending.empty())
        return {};
    // 64-bit copies, so that adding up to 30 cannot overflow for an x or y near the 32-bit limit;
    // PlacedAt wraps the result to 16 bits.
    const std::int64_t left = x;
    const std::int64_t top = y;
    // A copy, so the changed U and Width do not reach frame 299 itself.
    FSheetPart last = ending[0];
    last.U = Wrap16(std::int64_t{last.U} + EndingUShift);
    last.Width = EndingWidth;
    // The order of the parts matters beyond drawing: HasComposedOptionsWord hashes their texels
    // part by part, so reordering them would change the digest.
    return {PlacedAt(word[2], left, top), PlacedAt(word[0], left + 6, top + 2),
            PlacedAt(word[1], left + 11, top), PlacedAt(last, left + 30, top)};
}

FBytes RenderPartIndices(std::span<const FSheetPart> parts, std::span<const FVramImage> images)
{
    // Counted before anything is rendered: a sheet from the disc may ask for far more than any art holds.
    std::int64_t texels = 0;
    for (const FSheetPart& part : parts)
    {
        if (part.Depth != 0)
            return {};
        // Parts with a zero or negative side add nothing here, and the loops below skip them as
        // well.
        if (part.Width > 0 && part.Height > 0)
            texels += std::int64_t{part.Width} * part.Height;
        // Tested after each part, so the sum stops soon after 2,097,152 texels and can neither
        // overflow nor lead to a huge reserve.
        if (texels > MostRenderedTexels)
            return {};
    }
    FBytes indices;
    indices.reserve(static_cast<std::size_t>(texels));
    for (const FSheetPart& part : parts)
    {
        // The page origin is rounded down to a multiple of 64 words across and 256 rows down: a
        // PageX of 336 gives 320. Going through uint16_t keeps the values from being negative.
        const std::int64_t pageX = static_cast<std::uint16_t>(part.PageX) & 0xFFC0;
        const std::int64_t pageY = static_cast<std::uint16_t>(part.PageY) & 0xFF00;
        // Read as unsigned so that (u + c) % 4 below is never negative, which would make the shift
        // invalid.
        const std::int64_t u = static_cast<std::uint16_t>(part.U);
        const std::int64_t v = static_cast<std::uint16_t>(part.V);
        for (std::int64_t r = 0; r < part.Height; ++r)
            for (std::int64_t c = 0; c < part.Width; ++c)
            {
                // A word holds four texels, the lowest bits first: for u + c = 9 this reads word 2
                // of the row, and the texel is in bits 4 to 7.
                const std::optional<std::uint16_t> unit =
                    FindUnit(images, pageX + (u + c) / 4, pageY + v + r);
                // One missing texel discards everything, so a partly loaded picture is never
                // compared with a digest.
                if (!unit)
                    return {};
                indices.push_back(static_cast<std::uint8_t>((*unit >> (4 * ((u + c) % 4))) & 15));
            }
    }
    return indices;
}

std::array<std::uint16_t, 4> PickWordColours(const FSpriteSheet& sheet, std::span<const FVramImage> images)
{
    std::optional<std::uint16_t> bright;
    std::optional<std::uint16_t> dark;
    const std::span<const FSheetPart> ending = sheet.GetFrameParts(WordEnding);
    if (!ending.empty())
        for (std::size_t k = 0; k < ClutColours; ++k)
        {
            // The palette is a row of 16 words starting at (ClutX, ClutY), looked up in the same
            // images as the texels.
            const std::optional<std::uint16_t> colour = FindUnit(
                images, std::int64_t{ending[0].ClutX} + static_cast<std::int64_t>(k), ending[0].ClutY);
            if (!colour || *colour == 0)
                continue;
            // The strict comparisons here and below keep the first colour on a tie. The first
            // usable colour sets both bright and dark, so the two defaults are used together or
            // not at all; a single usable colour serves as both.
            if (!bright || ComponentSum(*colour) > ComponentSum(*bright))
                bright = colour;
            if (!dark || ComponentSum(*colour) < ComponentSum(*dark))
                dark = colour;
        }
    const std::uint16_t light = bright.value_or(DefaultBright);
    return {0, light, dark.value_or(DefaultDark), light};
}

std::vector<FSheetPart> MoveParts(std::span<const FSheetPart> parts, std::int32_t x, std::int32_t y)
{
    // Needed before front(), which has no meaning on an empty span.
    if (parts.empty())
        return {};
    // One distance moves every part, so their arrangement is kept: parts at X 4 and 10 moved to x
    // = -85 shift by -89 and land at -85 and -79.
    std::int16_t left = parts.front().X;
    std::int16_t top = parts.front().Y;
    for (const FSheetPart& part : parts)
    {
        left = std::min(left, part.X);
        top = std::min(top, part.Y);
    }
    return Shifted(std::vector<FSheetPart>(parts.begin(), parts.end()), std::int64_t{x} - left,
                   std::int64_t{y} - top);
}

// Works from parts and table words alone, so it can run before the pictures are loaded. A source
// that is missing still sets its target frame, to an empty one.
void EditMenuSheet(FSpriteSheet& sheet, const FMenuModuleTables& tables)
{
    // The four copies are taken before any of them is set.
    std::vector<FSheetPart> word = ComposeOptionsWord(sheet, WordX, WordY);
    std::vector<FSheetPart> firstCopy = Shifted(CopyFrame(sheet, FirstCopySource), CopyMoveX, CopyMoveY);
    std::vector<FSheetPart> wordTop = ComposeOptionsWord(sheet, WordTopX, WordTopY);
    std::vector<FSheetPart> secondCopy = Shifted(CopyFrame(sheet, SecondCopySource), CopyMoveX, CopyMoveY);
    Set(sheet, OptionsWord, std::move(word));
    Set(sheet, FirstCopy, std::move(firstCopy));
    Set(sheet, OptionsWordTop, std::move(wordTop));
    Set(sheet, SecondCopy, std::move(secondCopy));

    // From here each frame is copied when it is set: a table may name a frame written just before.
    for (std::int32_t i = 0; i < 3; ++i)
    {
        const auto row = static_cast<std::size_t>(i);
        // Each row moves from its own layout position to the next one. For i = 1, dx is word 2
        // minus word 1 and dy is word 13 minus word 12; frames 516 and 529 come from word 24, and
        // frame 519 from word 25.
        const std::int32_t dx = Difference(tables, row + 1, row);
        const std::int32_t dy = Difference(tables, row + 1 + LayoutYWords, row + LayoutYWords);
        // Held in 64 bits so that plain + Highlighted cannot overflow for a large table word;
        // CopyFrame then gives no parts for a number outside the sheet.
        const std::int64_t plain = tables.Word(RowFrameWords + 2 * row);
        const std::int64_t second = tables.Word(RowFrameWords + 2 * row + 1);
        Set(sheet, PlainRowFrames + i, Shifted(CopyFrame(sheet, plain), dx, dy));
        Set(sheet, HighlightedRowFrames + i, Shifted(CopyFrame(sheet, plain + Highlighted), dx, dy));
        Set(sheet, SecondRowFrames + i, Shifted(CopyFrame(sheet, second), dx, dy));
    }

    // The same distance as row 0 of the loop above, so this word moves together with that row's
    // frames.
    Set(sheet, OptionsWordMoved,
        ComposeOptionsWord(sheet, Wrap32(std::int64_t{Difference(tables, 1, 0)} + WordX),
                           Wrap32(std::int64_t{Difference(tables, 1 + LayoutYWords, LayoutYWords)} + WordY)));

    // The last step of the layout, from position 9 to 10: x words 9 and 10, y words 20 and 21.
    const std::int32_t dx = Difference(tables, LastRowPosition + 1, LastRowPosition);
    const std::int32_t dy =
        Difference(tables, LastRowPosition + 1 + LayoutYWords, LastRowPosition + LayoutYWords);
    const std::int64_t plain = tables.Word(LastRowFrameWord);
    Set(sheet, LastRowPlain, Shifted(CopyFrame(sheet, plain), dx, dy));
    Set(sheet, LastRowHighlighted, Shifted(CopyFrame(sheet, plain + Highlighted), dx, dy));
    Set(sheet, LastRowSecond, Shifted(CopyFrame(sheet, tables.Word(LastRowSecondWord)), dx, dy));
}

bool HasComposedOptionsWord(const FSpriteSheet& sheet, std::span<const FVramImage> images,
                            const FMenuCatalogue& catalogue)
{
    // Composed at (0, 0) because rendering reads texture places and sizes but not X and Y, so the
    // position does not affect the digest. The sheet is left as it is: on true, the frames already
    // set by EditMenuSheet stand.
    const std::vector<FSheetPart> parts = ComposeOptionsWord(sheet, 0, 0);
    return MatchesDigest(RenderPartIndices(parts, images), catalogue.ComposedWordDigest);
}

bool ApplyKnownOptionsFrames(FSpriteSheet& sheet, const FMenuModuleTables& tables,
                             std::span<const FVramImage> images, const FMenuCatalogue& catalogue)
{
    struct FKnownArt
    {
        std::optional<std::size_t> Parts; // none: all of frame 316's parts
        // Points into the caller's catalogue, which outlives this local table.
        const std::string* Digest;
    };
    const FKnownArt known[] = {{std::nullopt, &catalogue.WholeFrameDigest},
                               {std::size_t{3}, &catalogue.FirstThreePartsDigest}};
    for (const FKnownArt& art : known)
    {
        // Copied afresh for each try, since resize may cut it; SetWordFrames also needs parts that
        // do not belong to the sheet.
        std::vector<FSheetPart> parts = CopyFrame(sheet, WordSource);
        if (art.Parts)
        {
            // Without this test, resize would pad a shorter frame with default parts.
            if (parts.size() < *art.Parts)
                continue;
            parts.resize(*art.Parts);
        }
        if (!MatchesDigest(RenderPartIndices(parts, images), *art.Digest))
            continue;
        SetWordFrames(sheet, tables, parts);
        return true;
    }
    return false;
}

bool DrawOptionsWord(FSpriteSheet& sheet, const FMenuModuleTables& tables, const FMesFont& font,
                     std::span<const FVramImage> images)
{
    const std::array<std::uint16_t, 4> colours = PickWordColours(sheet, images);
    FSheetPicture picture = BuildTextSheetFrame(font, colours, OptionsText);
    FSheetPart part;
    // The size is read before the picture is moved into the sheet below.
    part.Width = Wrap16(picture.Width);
    part.Height = Wrap16(picture.Height);
    part.Picture = sheet.AddPicture(std::move(picture));
    // Leaves before any frame is set, so on failure the frames of the first pass remain.
    if (part.Picture < 0)
        return false;
    const std::int64_t movedX = std::int64_t{Difference(tables, 1, 0)} + WordX + DrawnWordShift;
    const std::int64_t movedY =
        std::int64_t{Difference(tables, 1 + LayoutYWords, LayoutYWords)} + WordY + DrawnWordShift;
    // The three frames share one picture and differ just in the part's place; here it is (-86,
    // 48).
    Set(sheet, OptionsWord, {PlacedAt(part, WordX + DrawnWordShift, WordY + DrawnWordShift)});
    Set(sheet, OptionsWordTop, {PlacedAt(part, WordTopX + DrawnWordShift, WordTopY + DrawnWordShift)});
    Set(sheet, OptionsWordMoved, {PlacedAt(part, movedX, movedY)});
    return true;
}

TResult<FSaveIconPixels> ReadSaveIcon(const FIso9660& disc, const FDiscFileIndex& index)
{
    TResult<FBytes> file = ReadMenuFile(disc, index, MenuFiles::Archive);
    // A read error is passed on unchanged, while a section error below gets a prefix saying that
    // the icon was being read.
    if (!file)
        return std::move(file).Error();
    const TResult<FBytes> tim = ReadLzssSection(*file, SaveIconSection);
    if (!tim)
        return MakeError(SaveIconUnreadable, tim.Error());
    return DecodeSaveIcon(*tim);
}

TResult<FSaveIconPixels> DecodeSaveIcon(FByteSpan tim)
{
    const TResult<FTimImage> image = ReadTimImage(tim);
    // Clut is tested before it is dereferenced. The two size tests keep the loop in range: pixel
    // 255 reads word 63, and a 4-bit index reaches colour 15 at most.
    if (!image || image->PixelMode != 4 || !image->Clut || image->Clut->Units.size() < ClutColours ||
        image->Picture.Units.size() < SaveIconUnits)
        return FError(std::string(SaveIconUnfit));
    const std::vector<std::uint16_t>& clut = image->Clut->Units;
    const std::vector<std::uint16_t>& units = image->Picture.Units;
    FSaveIconPixels pixels{};
    for (std::size_t n = 0; n < SaveIconPixelCount; ++n)
    {
        // Pixel 6, for example, is in word 1 at bits 8 to 11.
        const std::size_t colourIndex = (units[n / 4] >> (4 * (n % 4))) & 15;
        const std::uint32_t colour = clut[colourIndex];
        // Red is in the lowest five bits, then green, then blue.
        pixels[4 * n] = Widen5(colour);
        pixels[4 * n + 1] = Widen5(colour >> 5);
        pixels[4 * n + 2] = Widen5(colour >> 10);
        // Just the full word 0 is transparent; 0x8000 has the same black components but stays
        // opaque.
        pixels[4 * n + 3] = colour == 0 ? 0 : 255;
    }
    return pixels;
}

} // namespace Varnoth
