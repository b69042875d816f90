// The menu base's images and game-state helpers: uploads into the menu's own video memory, the backdrop
// of the menu data's pictures, the special frames and faces of characters who changed in the story (and
// of the persona), rectangles cut out of the menu data's pictures, and the characters' numbers, names,
// gears and the decimal digits the screens show.

#include "core/formats/PaletteRecolour.h"
#include "core/menu/MenuBase.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/PersonaFace.h"
#include "core/state/StateLayout.h"
#include "core/state/TextCodeOptions.h"

#include <cstddef>
#include <limits>

namespace Varnoth
{

namespace
{

// Sprite-sheet frames 334 to 344 name where the special frames lie; frames 331 and 332 where the two
// face places' palettes and pixels go.
constexpr std::int32_t SpecialFrameFirst = 334;
constexpr std::uint32_t SpecialFrameCount = 11;
constexpr std::int32_t FaceFrameFirst = 331;
constexpr std::int32_t SecondFaceShift = 12; // place 1's pixels lie 12 units right of the frame's place
constexpr std::int32_t SpecialFrameWidth = 12;
constexpr std::int32_t SpecialFrameHeight = 24;
constexpr std::int32_t SpecialPaletteWidth = 256;
constexpr std::uint8_t LastGear = 19;

bool OptionOn(std::uint8_t option) noexcept
{
    return option != 0;
}

} // namespace

// --- Images ----------------------------------------------------------------------------------------------

void FMenuBase::UploadImage(const FVramImage& image, std::uint8_t tag)
{
    const auto write = [this](const FVramImage& written)
    {
        if (Vram)
            Vram->Upload(written);
        if (VramObserver != nullptr)
            VramObserver->OnUpload(written);
    };
    if (image.Tag != 0)
    {
        write(image);
        return;
    }
    FVramImage tagged = image;
    tagged.Tag = tag;
    write(tagged);
}

void FMenuBase::SubmitBackdrop()
{
    if (MenuData == nullptr)
        return;
    for (const FVramImage& image : MenuData->Images)
        UploadImage(image, MenuImageTag::MenuImages);
    if (Services.GameState == nullptr)
        return;
    const FTextCodeOptions& options = Services.GameState->TextCodeOptions;
    if (OptionOn(options.C))
        UploadSpecialFrame(1);
    if (OptionOn(options.D) && !MenuData->PersonaFace.empty())
        UploadSpecialFrame(0);
}

void FMenuBase::UploadSpecialFrame(std::uint32_t n)
{
    if (Services.GameState == nullptr || MenuData == nullptr || n >= SpecialFrameCount)
        return;
    const std::span<const FSheetPart> parts =
        MenuData->Sheet.GetFrameParts(SpecialFrameFirst + static_cast<std::int32_t>(n));
    if (parts.empty())
        return;
    const FSheetPart& part = parts.front();
    // The part's words as the console reads them: 16-bit unsigned page, texel and palette positions.
    const auto word = [](std::int16_t value)
    { return static_cast<std::int32_t>(static_cast<std::uint16_t>(value)); };
    const std::int32_t x = (word(part.PageX) & 0xFFC0) + ((word(part.U) >> 1) & 0x7F);
    const std::int32_t y = (word(part.PageY) & 0xFF00) + word(part.V);
    std::optional<FVramImage> picture = CutVramRect(x, y, SpecialFrameWidth, SpecialFrameHeight);
    std::optional<FVramImage> palette =
        CutVramRect(word(part.ClutX), word(part.ClutY), SpecialPaletteWidth, 1);
    if (!picture || !palette)
        return;

    const FTextCodeOptions& options = Services.GameState->TextCodeOptions;
    if (n == 1 && OptionOn(options.C))
    {
        FTimImage image;
        image.PixelMode = 8;
        image.Clut = std::move(*palette);
        image.Picture = std::move(*picture);
        RecolourIndexedImage(image);
        picture = std::move(image.Picture);
        palette = std::move(*image.Clut);
    }
    if (n == 0 && UsesPersona(0))
    {
        // The persona's face takes the frame's place; a face that cannot be made leaves the frame as cut.
        TResult<FTimImage> face = LoadPersonaFaceSmall(MenuData->PersonaFace);
        if (face && face->Clut)
        {
            FVramImage facePicture = std::move(face->Picture);
            FVramImage facePalette = std::move(*face->Clut);
            facePicture.X = picture->X;
            facePicture.Y = picture->Y;
            facePalette.X = palette->X;
            facePalette.Y = palette->Y;
            picture = std::move(facePicture);
            palette = std::move(facePalette);
        }
    }
    UploadImage(*picture, MenuImageTag::Faces);
    UploadImage(*palette, MenuImageTag::Faces);
}

std::optional<FVramImage> FMenuBase::CutVramRect(std::int32_t x, std::int32_t y, std::int32_t width,
                                                 std::int32_t height) const
{
    if (MenuData == nullptr || width <= 0 || height <= 0 ||
        width > std::numeric_limits<std::int16_t>::max() || height > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    const std::int64_t left = x;
    const std::int64_t top = y;
    for (const FVramImage& image : MenuData->Images)
    {
        const FVramRect rect = ImageRect(image);
        if (rect.Width <= 0 || rect.Height <= 0 ||
            image.Units.size() < static_cast<std::size_t>(rect.Width) * static_cast<std::size_t>(rect.Height))
            continue;
        if (left < rect.X || top < rect.Y || left + width > rect.X + rect.Width ||
            top + height > rect.Y + rect.Height)
            continue;
        FVramImage cut;
        cut.X = static_cast<std::uint16_t>(x);
        cut.Y = static_cast<std::uint16_t>(y);
        cut.Width = static_cast<std::int16_t>(width);
        cut.Height = static_cast<std::int16_t>(height);
        cut.Units.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const std::size_t column = static_cast<std::size_t>(left - rect.X);
        for (std::int64_t row = 0; row < height; ++row)
        {
            const std::size_t from =
                static_cast<std::size_t>(top - rect.Y + row) * static_cast<std::size_t>(rect.Width) + column;
            cut.Units.insert(cut.Units.end(), image.Units.begin() + static_cast<std::ptrdiff_t>(from),
                             image.Units.begin() +
                                 static_cast<std::ptrdiff_t>(from + static_cast<std::size_t>(width)));
        }
        return cut;
    }
    return std::nullopt;
}

bool FMenuBase::UsesPersona(std::uint32_t character) const noexcept
{
    return Services.GameState != nullptr && character == 0 &&
           OptionOn(Services.GameState->TextCodeOptions.D) && MenuData != nullptr &&
           !MenuData->PersonaFace.empty();
}

void FMenuBase::LoadFaceImage(std::uint32_t place, std::uint32_t character)
{
    if (MenuData == nullptr)
        return;
    TResult<FTimImage> face = UsesPersona(character)
                                  ? LoadPersonaFaceLarge(MenuData->PersonaFace)
                                  : ReadTimImage(MenuData->GetPortrait(MapCharacter(character)));
    if (!face || !face->Clut)
        return;
    FTimImage& image = *face;
    if (character == 1 && Services.GameState != nullptr && OptionOn(Services.GameState->TextCodeOptions.C))
        RecolourIndexedImage(image);

    // Places beyond the sheet's frame numbers have no frame, which DescribeFrame answers with zeros.
    const std::int32_t frame = place < 0x10000 ? FaceFrameFirst + static_cast<std::int32_t>(place) : -1;
    const FSheetFrameInfo info = MenuData->Sheet.DescribeFrame(frame);
    FVramImage& palette = *image.Clut;
    palette.X = static_cast<std::uint16_t>(info.ClutX);
    palette.Y = static_cast<std::uint16_t>(info.ClutY);
    image.Picture.X = static_cast<std::uint16_t>(info.X + (place == 1 ? SecondFaceShift : 0));
    image.Picture.Y = static_cast<std::uint16_t>(info.Y);
    UploadImage(palette, MenuImageTag::Faces);
    UploadImage(image.Picture, MenuImageTag::Faces);
}

// --- Game-state helpers ----------------------------------------------------------------------------------

std::uint32_t FMenuBase::MapCharacter(std::uint32_t character) const noexcept
{
    if (Services.GameState == nullptr || character > 0xFF)
        return character;
    return MapTextControlCode(Services.GameState->TextCodeOptions, static_cast<std::uint8_t>(character));
}

FByteSpan FMenuBase::GetNameRecord(std::uint32_t n) const noexcept
{
    if (Services.GameState == nullptr)
        return {};
    if (n == 0 && OptionOn(Services.GameState->TextCodeOptions.D))
        return GetPersonaName();
    const std::uint64_t offset =
        StateLayout::Names + std::uint64_t{StateLayout::NameBytes} * std::uint64_t{n};
    const FByteSpan record = Services.GameState->State.Record();
    if (offset >= record.size())
        return {};
    return record.subspan(static_cast<std::size_t>(offset));
}

void FMenuBase::SplitDigits(std::uint32_t value) noexcept
{
    // The first entry takes everything from 100,000,000 up, so values of 1,000,000,000 and more give it
    // a number above 9, as the screens always showed.
    Digits[0] = static_cast<std::uint8_t>(value / 100000000u);
    std::uint32_t rest = value % 100000000u;
    std::uint32_t divisor = 10000000u;
    for (std::size_t k = 1; k < Digits.size(); ++k)
    {
        Digits[k] = static_cast<std::uint8_t>(rest / divisor);
        rest %= divisor;
        divisor /= 10;
    }
    for (std::size_t k = 0; k + 1 < Digits.size() && Digits[k] == 0; ++k)
        Digits[k] = 255;
}

std::uint8_t FMenuBase::GetCharacterGear(std::uint32_t character) const noexcept
{
    if (Services.GameState == nullptr ||
        character > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return MenuNoGear;
    const std::optional<std::uint8_t> gear =
        GetCharacterByte(Services.GameState->State, static_cast<std::int32_t>(character));
    // Gear bytes past the 20 gear records (a save can carry them) would reach into other records.
    if (!gear || *gear > LastGear)
        return MenuNoGear;
    return *gear;
}

} // namespace Varnoth
