// The four-row list of a member in a gear: four names with numbers of up to four digits, the highlight,
// two icon labels and two help lines; row 1 can carry a fixed special name.
//
// Row r's name lies in text area 1 at (896, 258 + 16 r), its number's four digits in text area 2 at x 960,
// 962, 964 and 966 of the same line.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/state/GameStateBytes.h"
#include "core/text/GlyphCharacterMap.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace Varnoth
{
namespace
{

constexpr std::uint8_t PartySlots = 3;
constexpr std::int32_t RowCount = 4;

// The party record's word of the rows a member has (bit 15 - r: row r), for characters below 100.
constexpr std::uint64_t RowsField = 26;
constexpr std::uint8_t CharacterLimit = 100;
// Program block word of each row.
constexpr std::array<std::size_t, RowCount> RowBlockWords{13, 14, 15, 3};

// Row r's record: ability record 151 + 42 a + r; its number shows at most 9999.
constexpr std::uint32_t FirstRecord = 151;
constexpr std::uint32_t RecordStride = 42;
constexpr std::uint32_t NumberCap = 9999;

// The names: message r + 4 g of battle message table 52; the help: help table 2, messages 8 g + 2 r and
// 8 g + 2 r + 1 (g the gear's ability set).
constexpr std::int32_t NameTable = 52;
constexpr std::int32_t NamesPerSet = 4;
constexpr std::int32_t HelpTable = 2;
constexpr std::int32_t HelpPerSet = 8;

// Video memory places.
constexpr std::int32_t NameX = 896;
constexpr std::int32_t RowY = 258;
constexpr std::int32_t ClearY = 256;
constexpr std::int32_t RowStep = 16;
constexpr std::int32_t NumberX = 960;
constexpr std::int32_t HelpAreaX = 960;
constexpr std::int32_t HelpAreaY = 0;
constexpr std::int32_t WideRowWidth = 60;

// Menu pairs and their places on screen.
constexpr std::size_t NamePair = 0;
constexpr std::size_t NumberPair = 2;
constexpr std::size_t HighlightPair = 4;
constexpr std::int32_t BodyTop = 84;
constexpr std::int32_t BodyBottom = 148;
constexpr std::int32_t NameWidth = 96;
constexpr std::int32_t NumberWidth = 32;
constexpr std::int32_t HighlightY = 164;
constexpr std::int32_t HighlightWidth = 96;
constexpr std::int32_t HighlightHeight = 16;
constexpr std::int32_t FirstIconX = 36;
constexpr std::int32_t IconY = 166;

std::int32_t LayoutWord(const FBattleHudData& data, std::size_t word) noexcept
{
    return data.Tables.LayoutWords[word];
}

} // namespace

void FBattleHudState::ShowFourRowList(std::uint8_t slot)
{
    if (slot >= PartySlots || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    InitMenuPackets();
    BuildHudLabels();
    FVramImage blank = MakeBlankHudImage(WideRowWidth);
    blank.X = HelpAreaX;
    blank.Y = HelpAreaY;
    UploadImage(blank, HudUploadTag::Text);

    const std::int32_t set = HudInputs::GearAbilitySet(*Rules, slot);
    for (std::int32_t r = 0; r < RowCount && Fault == 0; ++r)
    {
        const bool available = IsFourRowEntryAvailable(slot, r);
        const FAbilityRecord* record = HudInputs::AbilityRecord(*Rules, FirstRecord + RecordStride * slot +
                                                                            static_cast<std::uint32_t>(r));
        if (record == nullptr)
            Fault = HudFault::OutOfRange;
        const std::uint32_t number =
            available && record != nullptr
                ? std::min<std::uint32_t>(HudInputs::RecordNumber(*record), NumberCap)
                : 0;

        const std::int32_t rowY = RowY + RowStep * r;
        ClearListRow(NameX, ClearY + RowStep * r);
        if (available)
        {
            const FByteSpan name = HudInputs::IsAltLook(*Rules, slot, static_cast<std::uint8_t>(r))
                                       ? SpecialNameText()
                                       : GetHudMessage(NameTable, r + NamesPerSet * set);
            PlaceListText(name, NameX, rowY);
        }

        // The thousands, hundreds and tens from the first digit that is not 0; the units of every row that
        // has an entry.
        ClearListRow(NumberX, ClearY + RowStep * r);
        PlaceListNumber(number, 4, NumberX, rowY, available);
    }

    const std::int32_t nameX = LayoutWord(*Data, HudLayoutWord::FourRowNameX);
    const std::int32_t numberX = LayoutWord(*Data, HudLayoutWord::FourRowNumberX);
    FGpuPacket& names = MenuPacket(NamePair);
    names.Clut = ClutA;
    SetHudQuad(names, nameX, BodyTop, nameX + NameWidth, BodyBottom, 0, 0, NameWidth, BodyBottom - BodyTop);
    SetHudQuad(MenuPacket(NumberPair), numberX, BodyTop, numberX + NumberWidth, BodyBottom, 0, 0, NumberWidth,
               BodyBottom - BodyTop);
    Menu.PanelParity = Parity;
    Menu.PanelShown = 1;
}

void FBattleHudState::UpdateFourRowCursor(std::uint8_t slot)
{
    if (Rules == nullptr)
        return;
    const std::uint8_t row = HudInputs::CursorIndex(*Rules);
    if (row != Menu.LastColumn)
    {
        HighlightFourRowEntry(slot, row);
        Menu.LastColumn = row;
    }
    DrawHudCursor(LayoutWord(*Data, HudLayoutWord::FourRowCursorX),
                  RowStep * row + LayoutWord(*Data, HudLayoutWord::FourRowCursorY));
}

void FBattleHudState::HighlightFourRowEntry(std::uint8_t slot, std::int32_t row)
{
    if (Menu.PacketsBuilt == 0)
    {
        Fault = HudFault::MenuNotBuilt;
        return;
    }
    if (slot >= PartySlots || row < 0 || row >= RowCount || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    if (!IsFourRowEntryAvailable(slot, row))
    {
        Menu.HighlightShown = 0;
        return;
    }
    const std::int32_t x = LayoutWord(*Data, HudLayoutWord::FourRowHighlightX);
    const std::int32_t v = HighlightHeight * row;
    SetHudQuad(MenuPacket(HighlightPair), x, HighlightY, x + HighlightWidth, HighlightY + HighlightHeight, 0,
               v, HighlightWidth, v + HighlightHeight);
    const FAbilityRecord* record =
        HudInputs::AbilityRecord(*Rules, FirstRecord + RecordStride * slot + static_cast<std::uint32_t>(row));
    if (record == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    PlaceRecordIconLabels(HudInputs::RecordFlags(*record), FirstIconX,
                          LayoutWord(*Data, HudLayoutWord::FourRowIconX), IconY);
    const std::int32_t set = HudInputs::GearAbilitySet(*Rules, slot);
    PlaceHelpLineQuads(DrawHelpLines(HelpTable, HelpPerSet * set + 2 * row),
                       LayoutWord(*Data, HudLayoutWord::FourRowHelpX));
    Menu.HighlightParity = Parity;
    Menu.HighlightShown = 1;
}

bool FBattleHudState::IsFourRowEntryAvailable(std::uint8_t slot, std::int32_t row)
{
    if (slot >= PartySlots || row < 0 || row >= RowCount || Rules == nullptr || Rules->GameState == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return false;
    }
    const std::uint8_t character = HudInputs::SlotCharacter(*Rules, slot);
    if (character >= CharacterLimit)
    {
        Fault = HudFault::OutOfRange;
        return false;
    }
    const std::uint16_t rows = ReadStateWord(Rules->GameState, PartyRecordOffset(character, RowsField));
    const bool has =
        ((rows >> (15 - row)) & 1) != 0 || HudInputs::IsAltLook(*Rules, slot, static_cast<std::uint8_t>(row));
    return has && !HudInputs::IsRowBlocked(*Rules, slot, RowBlockWords[static_cast<std::size_t>(row)]);
}

FByteSpan SpecialNameText()
{
    // Each character's glyph code as message bytes (a two-byte code's lead first; a character without a
    // glyph a 0 byte), then the end byte. A function-local static is built once, also under concurrent
    // first calls.
    static const std::vector<std::uint8_t> text = []
    {
        std::vector<std::uint8_t> bytes;
        for (const char character : std::string_view("True Yzq"))
        {
            const std::optional<FGlyphCode> code = CharacterToGlyphCode(character);
            if (!code)
            {
                bytes.push_back(0);
                continue;
            }
            if (code->Lead != 0)
                bytes.push_back(code->Lead);
            bytes.push_back(code->Code);
        }
        bytes.push_back(0);
        return bytes;
    }();
    return text;
}

} // namespace Varnoth
