// The HUD's text work area: the message lookup, the labels and digit images, image copies and digits in
// video memory, numbers as sheet frames, the help lines and the label quads.
//
// Text is drawn into 4-bit images of two planes (bits 0-1 and 2-3 of each pixel) that go to three text
// areas of video memory: (896, 256), (960, 256) and (960, 0), one 4-bit texture page each. A quad shows a
// plane through the text CLUT of that plane (CLUT A plane 0, CLUT B plane 1).

#include "core/base/ConsoleMath.h"
#include "core/battlehud/BattleHudState.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::int32_t TextLineRows = 13;
// A row image: one line of 120 pixels; a wide row: 240 pixels.
constexpr std::int16_t RowImageWidth = 30;
constexpr std::int16_t WideRowImageWidth = 60;
constexpr std::int16_t DigitImageWidth = 6;

// Table 18 of the battle's message table set: messages 0-9 the digits, 10-20 the labels of plane 0 and
// 21-31 those of plane 1.
constexpr std::int32_t SystemTable = 18;
constexpr std::int32_t FirstLabelMessage = 10;
constexpr std::int32_t FirstSecondLabelMessage = 21;
constexpr std::size_t LabelRows = FBattleHudState::LabelCount / 2;

// The label images stand in text area 2 from row 269, one under the other; the digits in row 256 of the
// same columns, 2 words (8 pixels) apart.
constexpr std::int32_t LabelImageX = 990;
constexpr std::int32_t LabelImageY = 269;
constexpr std::uint8_t LabelU = 120;
constexpr std::int32_t LabelFirstV = 13;
constexpr std::int32_t DigitImageX = 990;
constexpr std::int32_t DigitImageY = 256;
constexpr std::int32_t DigitStep = 2;

// The help lines: one wide row in text area 3.
constexpr std::int32_t HelpLineX = 960;
constexpr std::int32_t HelpLineY = 0;

// Numbers: nine decimal digits, each sheet frame d drawing digit d, 8 pixels apart.
constexpr std::int32_t DigitPlaces = 9;
constexpr std::int32_t FullScale = 4096;

// The largest image a copy may take: the console's video memory.
constexpr std::int32_t MaxImageWidth = 1024;
constexpr std::int32_t MaxImageHeight = 512;

// A message of the set, or an empty span for none or an empty one.
FByteSpan FindMessage(const FMessageTableSet* tables, std::int32_t table, std::int32_t message) noexcept
{
    if (tables == nullptr)
        return {};
    const FByteSpan text = tables->GetMessage(table, message);
    if (text.empty() || text.front() == MessageEndByte)
        return {};
    return text;
}

// A label's width byte: the text's width, which a line of the layouts never takes past a byte.
std::uint8_t LabelWidth(std::int32_t width) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(width, 0, 255));
}

} // namespace

FVramImage MakeBlankHudImage(std::int32_t width)
{
    FVramImage image;
    image.Width = static_cast<std::int16_t>(width);
    image.Height = TextLineRows;
    image.Units.assign(static_cast<std::size_t>(std::max(width, 0)) * TextLineRows, 0);
    return image;
}

FByteSpan FBattleHudState::GetHudMessage(std::int32_t table, std::int32_t message)
{
    const FByteSpan text = FindMessage(Text.Tables, table, message);
    if (text.empty())
        Fault = HudFault::MissingMessage;
    return text;
}

void FBattleHudState::BuildHudLabels()
{
    for (std::size_t i = 0; i < LabelRows; ++i)
    {
        const auto row = static_cast<std::int32_t>(i);
        FVramImage image = MakeBlankHudImage(RowImageWidth);
        const std::int32_t first =
            DrawTextInto(ListLayout, GetHudMessage(SystemTable, FirstLabelMessage + row), image, 0);
        const std::int32_t second =
            DrawTextInto(ListLayout, GetHudMessage(SystemTable, FirstSecondLabelMessage + row), image, 1);
        const auto v = static_cast<std::uint8_t>(LabelFirstV + TextLineRows * row);
        Labels[i] = {LabelWidth(first), 0, LabelU, v};
        Labels[LabelRows + i] = {LabelWidth(second), 1, LabelU, v};
        image.X = static_cast<std::uint16_t>(LabelImageX);
        image.Y = static_cast<std::uint16_t>(LabelImageY + TextLineRows * row);
        UploadImage(image, HudUploadTag::Text);
    }
    // Each digit's copy covers the blank columns of the one before it: in the end every digit keeps its
    // first 2 words.
    for (std::size_t j = 0; j < DigitCount; ++j)
        PlaceDigit(Digits[j], DigitImageX + DigitStep * static_cast<std::int32_t>(j), DigitImageY);
}

void FBattleHudState::BuildDigitImages()
{
    // A table set without a digit draws a blank digit: the digits are made when the battle starts, where a
    // missing message is no fault.
    for (std::size_t i = 0; i < DigitCount; ++i)
    {
        FVramImage& digit = Digits[i];
        digit = MakeBlankHudImage(DigitImageWidth);
        DrawTextInto(DigitLayout, FindMessage(Text.Tables, SystemTable, static_cast<std::int32_t>(i)), digit,
                     0);
    }
    BlankDigit = MakeBlankHudImage(DigitImageWidth);
}

void FBattleHudState::PlaceImageCopy(const FVramImage& image, std::int32_t x, std::int32_t y,
                                     std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1 || width > MaxImageWidth || height > MaxImageHeight)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    FVramImage copy = image;
    copy.X = static_cast<std::uint16_t>(x);
    copy.Y = static_cast<std::uint16_t>(y);
    copy.Width = static_cast<std::int16_t>(width);
    copy.Height = static_cast<std::int16_t>(height);
    copy.Units.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    UploadImage(copy, HudUploadTag::Text);
}

void FBattleHudState::PlaceDigit(const FVramImage& digitOrBlank, std::int32_t x, std::int32_t y)
{
    PlaceImageCopy(digitOrBlank, x, y, DigitImageWidth, TextLineRows);
}

std::array<std::uint8_t, 9> NumberDigits(std::uint32_t number) noexcept
{
    // A number of 10^9 or more leaves its first "digit" above 9, which names another picture as it did on
    // the console.
    std::array<std::uint8_t, DigitPlaces> digits{};
    std::uint32_t divisor = 100000000;
    for (std::uint8_t& digit : digits)
    {
        digit = static_cast<std::uint8_t>(number / divisor);
        number %= divisor;
        divisor /= 10;
    }
    for (std::size_t p = 0; p + 1 < digits.size() && digits[p] == 0; ++p)
        digits[p] = BlankDigitPlace;
    return digits;
}

std::int32_t FBattleHudState::AppendNumberFrames(FHudListRef list, std::int32_t& count, std::uint32_t value,
                                                 std::int32_t firstDigit, std::int32_t x, std::int32_t y,
                                                 bool skipBlanks, std::int32_t firstFrame, std::int32_t step)
{
    const std::array<std::uint8_t, DigitPlaces> digits = NumberDigits(value);
    std::int32_t drawn = 0;
    for (std::int32_t p = std::max(firstDigit, 0); p < DigitPlaces; ++p)
    {
        const std::uint8_t digit = digits[static_cast<std::size_t>(p)];
        if (digit == BlankDigitPlace)
        {
            if (!skipBlanks)
                x = Add32(x, step);
            continue;
        }
        // The count grows by the parts that found room in the list; it may be the list's own count, which
        // the append has already raised, so it is set rather than added to.
        const std::int32_t start = count;
        const std::int32_t parts = AppendSheetFrame(Add32(firstFrame, digit), list, start, x, y, FullScale);
        const std::int64_t room = start < 0 ? 0 : static_cast<std::int64_t>(list.Entries.size()) - start;
        count = Add32(start, static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 0, parts)));
        ++drawn;
        x = Add32(x, step);
    }
    return drawn;
}

std::array<std::int32_t, 2> FBattleHudState::DrawHelpLines(std::int32_t table, std::int32_t first)
{
    // Help tables 0 to 2 are the lists' help files (Ethers on foot, Ethers in a gear, the gears'
    // Specials), 3 the items' help of the battle data file.
    const FBytes* help = nullptr;
    switch (table)
    {
    case 0:
        help = &Data->EthersHelp;
        break;
    case 1:
        help = &Data->GearEthersHelp;
        break;
    case 2:
        help = &Data->SpecialsHelp;
        break;
    case 3:
        help = &Data->ItemsHelp;
        break;
    default:
        Fault = HudFault::OutOfRange;
        return {};
    }
    const TResult<FMessageTable> messages = FMessageTable::Parse(*help);
    if (!messages)
    {
        Fault = HudFault::MissingMessage;
        return {};
    }
    const std::array<FByteSpan, 2> texts{messages->GetMessage(first), messages->GetMessage(first | 1)};
    for (const FByteSpan text : texts)
        if (text.empty() || text.front() == MessageEndByte)
        {
            Fault = HudFault::MissingMessage;
            return {};
        }

    FVramImage image = MakeBlankHudImage(WideRowImageWidth);
    const std::array<std::int32_t, 2> widths{DrawTextInto(EntryLayout, texts[0], image, 0),
                                             DrawTextInto(EntryLayout, texts[1], image, 1)};
    image.X = HelpLineX;
    image.Y = HelpLineY;
    UploadImage(image, HudUploadTag::Text);
    return widths;
}

void FBattleHudState::SetLabelQuad(FGpuPacket& packet, std::int32_t x, std::int32_t y,
                                   const FHudLabel& label) const noexcept
{
    const std::int32_t w = label.Width;
    SetHudQuad(packet, x, y, Add32(x, w), Add32(y, TextLineRows), label.U, label.V, label.U + w,
               label.V + TextLineRows);
    packet.Clut = label.Plane == 0 ? ClutA : ClutB;
}

std::int32_t FBattleHudState::DrawTextInto(FMessageWindow& layout, FByteSpan text, FVramImage& image,
                                           std::int32_t plane)
{
    return layout.DrawText(TextContext, text, image, plane != 0 ? 1 : 0);
}

} // namespace Varnoth
