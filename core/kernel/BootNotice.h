#pragma once

// The boot notice: the picture that the console game shows before its first movie, which the boot
// executable carries packed, faded in and out by the game runner before the first program starts. A
// disc with the fan translation patch shows the translation's own picture instead, and the field shows
// the translation's credits picture the same way, held until the player presses Start or Circle. Each
// notice keeps its picture in a video memory of its own and draws it as textured quads.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscFileRecord.h"
#include "core/formats/TimImage.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FBootExecutable;

inline constexpr std::uint32_t BootNoticeAddress = 0x8004EABC;
// The translation patch's executable holds this word here.
inline constexpr std::uint32_t TranslationMarkAddress = 0x80019D6C;
inline constexpr std::uint32_t TranslationMarkWord = 0x08013AAF;
inline constexpr std::int32_t TranslationPicture = 12;
inline constexpr std::int32_t TranslationCreditsPicture = 13;
// Every notice picture lands here in the notice's own video memory, whatever its file says.
inline constexpr std::uint16_t NoticePixelsX = 640;
inline constexpr std::uint16_t NoticePixelsY = 0;
inline constexpr std::uint16_t NoticePaletteX = 0;
inline constexpr std::uint16_t NoticePaletteY = 240;
// Start or Circle in the game's pad word: a new press skips a skippable notice.
inline constexpr std::uint16_t NoticeSkipButtons = 0x0820;
inline constexpr std::int32_t NoticeFadeSteps = 16;
// The notice ends this many steps after its fade start.
inline constexpr std::int32_t NoticeEndAfterFadeStart = 33;

struct FNoticeTextureBlock
{
    FTexturePage Page;
    FClutPosition Palette;
};

struct FNoticeQuad
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint64_t Block = 0; // in the notice's texture blocks
};

class FBootNotice
{
  public:
    FVram Vram;
    std::int32_t Count = 0;     // steps taken
    std::int32_t FadeStart = 0; // the count at which the fade-out begins
    std::uint8_t Skippable = 0;
    std::uint8_t SkipRequested = 0;
    std::uint16_t LastButtons = 0;
    std::vector<FNoticeTextureBlock> Blocks;
    std::vector<FNoticeQuad> Quads;

    // One step a game frame with the game's pad word; false once the notice has run out. A notice fades in
    // over 16 steps, holds, and fades out from its fade start + 17 until fade start + 33. A skippable one
    // holds until a press of Start or Circle that begins after its fade-in.
    bool Step(std::uint16_t buttons) noexcept;

    // 0 before the first step, then 0, 8, ... 120 over the fade-in, 120 while it holds, 128, 120, ... 8 over
    // the fade-out.
    std::int32_t Brightness() const noexcept;

    // One textured quad for each of the notice's quads, in its brightness, with the draw ids 1, 2, ...
    void Draw(std::vector<FScreenPrimitive>& list) const;
};

// The boot executable's notice, or the translation's picture 12 when the executable is the translation
// patch's: "the executable does not carry the boot notice", "the boot notice's picture is not 256 x 48",
// or the picture's fault.
TResult<std::unique_ptr<FBootNotice>> CreateBootNotice(const FBootExecutable& executable,
                                                       const FIso9660& disc, const FDiscFileIndex& index);

// Translation picture N, record (movie frame base + N - 1) of the file index: "the disc lacks the
// translation's picture " N, "the translation's picture " N " is not an 8-bit 320 x 224", the read's or
// the picture's fault.
TResult<std::unique_ptr<FBootNotice>>
CreateTranslationNotice(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t picture);

// Picture 13, the credits: skippable, with its fade start at 0.
TResult<std::unique_ptr<FBootNotice>> CreateTranslationCreditsNotice(const FIso9660& disc,
                                                                     const FDiscFileIndex& index);

// Unpacks the LZSS bytes, reads the TIM and uploads its palette to (0, 240) and its pixels to (640, 0) of
// the notice's video memory: the LZSS and TIM faults, "the boot notice's picture has no CLUT".
TResult<FTimImage> ReadNoticePicture(FByteSpan bytes, FBootNotice& notice);

// The record of the translation's data (movie frame base - 1,599) for a base of at least 1,599.
std::optional<FDiscFileRecord> GetTranslationFileRecord(const FDiscFileIndex& index);

} // namespace Varnoth
