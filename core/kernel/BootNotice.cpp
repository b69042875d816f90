/*
 * Builds still-picture notices and runs their fades. The create functions unpack a picture from
 * the executable or the disc into the notice's own video memory, then set the texture blocks, the
 * quads and the step at which the fade-out starts. After that, Step advances the count until it
 * returns false, and Draw turns the count into a grey level through Brightness. Count and
 * FadeStart together are the whole timeline, so moving FadeStart lengthens the hold.
 */
#include "core/kernel/BootNotice.h"

#include "core/base/ConsoleMath.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/formats/Lzss.h"
#include "core/graphics/DrawList.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint16_t BootNoticeTexpage = 10;
constexpr std::uint16_t TranslationTexpageLeft = 138;
constexpr std::uint16_t TranslationTexpageRight = 140;
constexpr std::int32_t BootNoticeFadeStart = 110;
constexpr std::int32_t TranslationFadeStart = 328;
constexpr std::uint32_t TranslationRecordBase = 1599;

// The picture's width in pixels: 16-bit units times 16 over the bits a pixel.
std::int64_t PixelWidth(const FTimImage& tim) noexcept
{
    // At 8 bits a pixel, 160 units are 320 pixels. Mode 0 would divide by zero; its width of 0
    // fails the callers' size checks.
    return tim.PixelMode == 0 ? 0 : std::int64_t{tim.Picture.Width} * 16 / tim.PixelMode;
}

// Every block shares the one palette position to which ReadNoticePicture uploads the CLUT.
FNoticeTextureBlock MakeBlock(std::uint16_t texpage)
{
    return {DecodeTexpageWord(texpage), {NoticePaletteX, NoticePaletteY}};
}

} // namespace

bool FBootNotice::Step(std::uint16_t buttons) noexcept
{
    // Summed in 64 bits, because FadeStart follows the count of a held notice and can come near
    // the 32-bit limit.
    if (static_cast<std::int64_t>(Count) >= std::int64_t{FadeStart} + NoticeEndAfterFadeStart)
        return false;
    // A skippable notice may hold for ever; its count wraps rather than overflows.
    Count = Add32(Count, 1);
    if (!Skippable || SkipRequested)
        return true;
    if (Count > NoticeFadeSteps)
    {
        // Pulling FadeStart along keeps Brightness on its steady level. Once a skip is requested
        // this branch is no longer reached, FadeStart stays put and the fade-out runs.
        FadeStart = Count - NoticeFadeSteps;
        SkipRequested = (buttons & NoticeSkipButtons & ~LastButtons) != 0;
    }
    // Recorded during the fade-in too, so a button held since then is no new press and does not
    // skip.
    LastButtons = buttons;
    return true;
}

// Rises by 8 a step from 0 at count 1, holds at 120, then falls by 8 a step to 0. The clamp keeps
// the result within a byte for Draw.
std::int32_t FBootNotice::Brightness() const noexcept
{
    if (Count <= 0)
        return 0;
    if (Count <= NoticeFadeSteps)
        return 8 * (Count - 1);
    const std::int64_t count = Count;
    if (count <= std::int64_t{FadeStart} + NoticeFadeSteps)
        return 120;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(8 * (NoticeEndAfterFadeStart - (count - FadeStart)), 0, 128));
}

void FBootNotice::Draw(std::vector<FScreenPrimitive>& list) const
{
    list.clear();
    if (Count == 0)
        return;
    const auto level = static_cast<std::uint8_t>(Brightness());
    for (std::size_t q = 0; q < Quads.size(); ++q)
    {
        const FNoticeQuad& quad = Quads[q];
        if (quad.Block >= Blocks.size())
            continue;
        FScreenTextureAttributes attributes;
        attributes.Page = Blocks[quad.Block].Page;
        attributes.Palette = Blocks[quad.Block].Palette;
        FScreenPrimitive& primitive = list.emplace_back();
        InitScreenQuad(primitive, quad.X, quad.Y, quad.Width, quad.Height, attributes, 0, 0,
                       {level, level, level});
        // Numbered by place in Quads, from 1, so a skipped quad does not shift the ids of the
        // others.
        primitive.InterpolationId = static_cast<std::uint32_t>(q + 1);
    }
}

// The notice's video memory is touched only after every check has passed. On success the returned
// picture has a CLUT, which CreateTranslationNotice relies on.
TResult<FTimImage> ReadNoticePicture(FByteSpan bytes, FBootNotice& notice)
{
    TResult<FBytes> unpacked = DecompressLzss(bytes);
    if (unpacked.HasError())
        return std::move(unpacked).Error();
    TResult<FTimImage> tim = ReadTimImage(*unpacked);
    if (tim.HasError())
        return std::move(tim).Error();
    if (!tim->Clut)
        return FError("the boot notice's picture has no CLUT");
    // Moves a copy, so the returned picture keeps the coordinates it was read with.
    FVramImage palette = *tim->Clut;
    palette.X = NoticePaletteX;
    palette.Y = NoticePaletteY;
    notice.Vram.Upload(palette);
    FVramImage pixels = tim->Picture;
    pixels.X = NoticePixelsX;
    pixels.Y = NoticePixelsY;
    notice.Vram.Upload(pixels);
    return tim;
}

TResult<std::unique_ptr<FBootNotice>> CreateBootNotice(const FBootExecutable& executable,
                                                       const FIso9660& disc, const FDiscFileIndex& index)
{
    // The mark is tested first, as it sends the whole job to the disc's picture. A short view
    // counts as no mark.
    const FByteSpan mark = executable.View(TranslationMarkAddress, 4);
    if (mark.size() == 4 && LoadU32Le(mark.data()) == TranslationMarkWord)
        return CreateTranslationNotice(disc, index, TranslationPicture);
    // Must come before the subtraction below, which would wrap for an address past the end of the
    // loaded data.
    if (!executable.Contains(BootNoticeAddress, 4))
        return FError("the executable does not carry the boot notice");

    auto notice = std::make_unique<FBootNotice>();
    // The packed length is not known here, so the unpacker gets everything up to the end of the
    // loaded data.
    const std::uint64_t textEnd = std::uint64_t{executable.LoadAddress} + executable.LoadedLength;
    const FByteSpan packed =
        executable.View(BootNoticeAddress, static_cast<std::uint32_t>(textEnd - BootNoticeAddress));
    TResult<FTimImage> picture = ReadNoticePicture(packed, *notice);
    if (picture.HasError())
        return std::move(picture).Error();
    if (PixelWidth(*picture) != 256 || picture->Picture.Height != 48)
        return FError("the boot notice's picture is not 256 x 48");
    notice->Blocks.push_back(MakeBlock(BootNoticeTexpage));
    notice->Quads.push_back({32, 88, 256, 48, 0});
    notice->FadeStart = BootNoticeFadeStart;
    return notice;
}

TResult<std::unique_ptr<FBootNotice>>
CreateTranslationNotice(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t picture)
{
    // 64-bit: a base near 2^32 plus the picture's number must not wrap onto a low record.
    const std::int64_t recordNumber =
        index.MovieFrameBase ? std::int64_t{*index.MovieFrameBase} + picture - 1 : std::int64_t{-1};
    // Pictures count from 1, so picture 1 is the record at the base itself. The sign is tested
    // before the cast, which would turn -1 into a huge index.
    if (recordNumber < 0 || static_cast<std::uint64_t>(recordNumber) >= index.Records.size())
        return MakeError("the disc lacks the translation's picture ", picture);
    TResult<FBytes> bytes =
        ReadIndexedFileSectors(disc, index.Records[static_cast<std::size_t>(recordNumber)]);
    if (bytes.HasError())
        return std::move(bytes).Error();

    auto notice = std::make_unique<FBootNotice>();
    TResult<FTimImage> tim = ReadNoticePicture(*bytes, *notice);
    if (tim.HasError())
        return std::move(tim).Error();
    // These sizes must match the two quads below, which split the 320 columns into 256 and 64
    // because a texture page is 256 pixels wide.
    if (tim->PixelMode != 8 || PixelWidth(*tim) != 320 || tim->Picture.Height != 224 ||
        tim->Clut->Width != 256)
        return MakeError("the translation's picture ", picture, " is not an 8-bit 320 x 224");
    notice->Blocks.push_back(MakeBlock(TranslationTexpageLeft));
    notice->Blocks.push_back(MakeBlock(TranslationTexpageRight));
    notice->Quads.push_back({0, 8, 256, 224, 0});
    notice->Quads.push_back({256, 8, 64, 224, 1});
    notice->FadeStart = TranslationFadeStart;
    return notice;
}

// Being skippable, this notice has its FadeStart moved along by Step after the fade-in, so it
// stays until a skip button is newly pressed.
TResult<std::unique_ptr<FBootNotice>> CreateTranslationCreditsNotice(const FIso9660& disc,
                                                                     const FDiscFileIndex& index)
{
    TResult<std::unique_ptr<FBootNotice>> notice =
        CreateTranslationNotice(disc, index, TranslationCreditsPicture);
    if (notice.HasError())
        return notice;
    (*notice)->FadeStart = 0;
    (*notice)->Skippable = 1;
    return notice;
}

std::optional<FDiscFileRecord> GetTranslationFileRecord(const FDiscFileIndex& index)
{
    // Without the lower bound the subtraction would go below zero; a base of 1599 gives record 0.
    if (!index.MovieFrameBase || *index.MovieFrameBase < TranslationRecordBase)
        return std::nullopt;
    const std::uint64_t record = *index.MovieFrameBase - TranslationRecordBase;
    if (record >= index.Records.size())
        return std::nullopt;
    return index.Records[static_cast<std::size_t>(record)];
}

} // namespace Varnoth
