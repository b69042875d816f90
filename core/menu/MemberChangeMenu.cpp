// The Member Change screen: reading which characters may appear and the party's display order, the
// reserve list and its names, the cards and cursors, the selection with its two-step pick, and the party
// written back (empty slots last) when the player leaves.

#include "core/menu/MemberChangeMenu.h"

#include "core/base/ConsoleMath.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{

namespace
{

namespace Places = MemberChangeTablePlaces;

// Stands for an empty party slot as well as an unused list entry, so the two can be tested alike.
// It has to stay outside the range of real character numbers.
constexpr std::uint8_t NoCharacter = 255;
constexpr std::size_t SlotCount = 3;
constexpr std::size_t CharacterCount = StateLayout::CharacterCount;
constexpr std::uint16_t AvailableMask = 0x7FF;

constexpr std::int32_t PartyColumn = 0;
constexpr std::int32_t ListColumn = 1;
constexpr std::int32_t PartyRows = 3;
// The list rows run from 0 to 5, so this is 5, the row where Down begins to scroll.
constexpr std::int32_t LastListRow = static_cast<std::int32_t>(MemberChangeListRows) - 1;
constexpr std::int32_t PartyCardPitch = 56;
constexpr std::int32_t ListCardPitch = 32;

constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t HalfScale = 2048;
constexpr std::int32_t CursorFrame = 264;
constexpr std::int32_t PortraitFrameFirst = 334;
// With "fix.member_change_says_ep" the fourth value's caption reads EP.
constexpr std::size_t EpDecoration = 6;
constexpr std::int32_t EpCaptionFrame = 14;
constexpr std::int32_t NoDecoration = 0xFFFF;
constexpr std::size_t DecorationCount = 9;
constexpr std::size_t CursorPlaces = 9;

// Card layout places.
constexpr std::size_t PortraitPlace = 9;
constexpr std::size_t ValueAPlace = 10;
constexpr std::size_t ValueBPlace = 12;
constexpr std::size_t ValueCPlace = 13;
constexpr std::size_t ValueDPlace = 14;
constexpr std::size_t ValueEPlace = 15;
constexpr std::size_t NamePlace = 16;

// Character record fields a card shows.
constexpr std::size_t ValueAField = 98;
constexpr std::size_t ValueBField = 76;
constexpr std::size_t ValueCField = 78;
constexpr std::size_t ValueDField = 80;
constexpr std::size_t ValueEField = 82;

// The names' image: page 6 (VRAM x 384), 4-bit, one name per bit pair, coloured by the text palettes at
// (0, 465) and (16, 465).
constexpr std::uint8_t NameQuadCode = 0x2C;
constexpr std::uint16_t NameTexturePage = 6;
constexpr std::uint16_t NamePalette = 0x7440;
constexpr std::uint32_t NameImageBaseX = 384;
constexpr std::int32_t NameWidth = 72;
constexpr std::int32_t NameHeight = 13;
constexpr std::size_t NameImageCount = 6;

// The window of the two columns.
constexpr std::int32_t ListWindow = 2;

constexpr std::uint16_t FontColoursY = 465;
constexpr std::uint16_t TextPlanesY = 448;
constexpr std::uint16_t TextPlaneWhite = 0x7FFF;

// The range test comes first because shifting a 32-bit value by 32 or more is undefined.
bool HasBit(std::uint32_t bits, std::uint32_t n) noexcept
{
    return n < 32 && ((bits >> n) & 1u) != 0;
}

} // namespace

FMemberChangeMenu::FMemberChangeMenu(const FMenuServices& services, const FMenuRequest& request)
    : FMenuBase(services, request)
{
}

FMemberChangeMenu::~FMemberChangeMenu() = default;

FMenuTask FMemberChangeMenu::Start()
{
    return RunMemberChange();
}

void FMemberChangeMenu::Tick()
{
    RunFrameStep(MemberChangeInputMasks(), false, false);
}

void FMemberChangeMenu::DrawScreen()
{
    SubmitCursors();
    // Stays false until RunBuildCards has built the party cards, so the frames before that submit
    // no cards. Afterwards each card's own Shown flag decides.
    if (!CardsShown)
        return;
    for (FMemberCard& card : ListCards)
        SubmitCard(card);
    for (FMemberCard& card : PartyCards)
        SubmitCard(card);
}

// --- Party and list --------------------------------------------------------------------------------------

void FMemberChangeMenu::ReadPartyState()
{
    // Without a game state these defaults remain: nobody is available, so all three slots read as
    // empty.
    Available.fill(false);
    OrderInUse = false;
    std::array<std::uint8_t, SlotCount> slots{NoCharacter, NoCharacter, NoCharacter};
    FPartyOrder::FSlots display{0, 1, 2};
    if (Services.GameState != nullptr)
    {
        const FGameState& state = Services.GameState->State;
        // A character needs its bit in both masks. With A 0x0007 and B 0x0005 the result is
        // 0x0005, which leaves characters 0 and 2.
        const std::uint32_t bits =
            std::uint32_t{GetMemberMaskA(state)} & std::uint32_t{GetMemberMaskB(state)} & AvailableMask;
        for (std::size_t i = 0; i < Available.size(); ++i)
            Available[i] = HasBit(bits, static_cast<std::uint32_t>(i));
        slots = GetPartySlots(state);
        // With the request flag, current party members count as available even when the masks
        // leave them out, since they must still be shown in their slots. When the party flag is
        // set too, anyone outside the party who has no gear drops out.
        if (RequestFlag != 0)
        {
            for (std::size_t i = 0; i < CharacterCount; ++i)
            {
                const bool inParty = std::find(slots.begin(), slots.end(), i) != slots.end();
                const bool withoutGear =
                    PartyFlag != 0 && GetCharacterGear(static_cast<std::uint32_t>(i)) == MenuNoGear;
                Available[i] = inParty || (Available[i] && !withoutGear);
            }
        }
        const FPartyOrder& stored = Services.GameState->PartyOrder;
        // The stored display order is used only while it names the same members as the slots.
        // After any other change to the party it no longer fits, and the default order takes over.
        if (Services.PartyOrderOption != 0 && stored.HoldsSameMembers(slots))
        {
            OrderInUse = true;
            display = stored.SlotOrder(slots);
        }
        else
        {
            display = FPartyOrder{}.SlotOrder(slots);
        }
    }
    for (std::size_t j = 0; j < SlotCount; ++j)
    {
        const std::uint8_t position = display[j];
        // Row j shows party slot display[j]; with display {2, 0, 1} the top row shows slot 2. The
        // mapping is kept so that RunSelection can write each member back to the slot it came
        // from.
        SlotPosition[j] = position;
        std::uint8_t member = NoCharacter;
        // An out-of-range position, an empty slot and a character who is not available all become
        // NoCharacter. RunSelection writes these rows back, so an unavailable character also
        // leaves the party on exit.
        if (position < SlotCount)
        {
            const std::uint8_t character = slots[position];
            if (character < Available.size() && Available[character])
                member = character;
        }
        SlotMember(j) = member;
    }
    SubmitBackdrop();
}

void FMemberChangeMenu::PrepareCharacterList()
{
    // Needs ReadPartyState to have run, because it filters by Available and by the members in the
    // slots. Entries are packed from the front with NoCharacter behind them, and scrolling relies
    // on that.
    ListCharacters.fill(NoCharacter);
    std::size_t count = 0;
    const auto add = [this, &count](std::uint8_t character)
    {
        // The count test keeps the write inside the array when more characters qualify than the
        // list can hold.
        if (!Available[character] || count >= ListCharacters.size())
            return;
        for (std::size_t j = 0; j < SlotCount; ++j)
            if (SlotMember(j) == character)
                return;
        ListCharacters[count++] = character;
    };
    add(0);
    // Starts at 1 because character 0 has just been offered, and the lambda does not look for
    // duplicates within the list itself.
    for (std::uint8_t k = 1; k < CharacterCount; ++k)
        add(k);

    // Names go in pairs into the middle text image, character 2k in plane 0 and 2k + 1 in plane 1, one
    // image place per pair.
    for (std::size_t k = 0; k < NameImageCount; ++k)
    {
        // One image serves every pair in turn, so it is cleared first to keep the previous pair's
        // names out of the next upload.
        std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
        const auto first = static_cast<std::uint32_t>(2 * k);
        DrawMessageText(MiddleLayout, MiddleTextImage, GetNameRecord(first), 0);
        DrawMessageText(MiddleLayout, MiddleTextImage, GetNameRecord(first + 1), 1);
        // The table holds x relative to 384, and BuildCard derives the texture u from the same
        // word. A word of 16 uploads to x 400 and is read at u 64, as four 4-bit texels fill one
        // 16-bit VRAM unit.
        MiddleTextImage.X =
            static_cast<std::uint16_t>(TableWord(Places::NameImageX + 4 * k) + NameImageBaseX);
        MiddleTextImage.Y = static_cast<std::uint16_t>(TableWord(Places::NameImageY + 4 * k));
        UploadImage(MiddleTextImage, MenuImageTag::TextLines);
    }
}

// Exchanges a party slot with a list entry and returns false, changing nothing, when the exchange
// is not allowed. It relies on the two choices lying in different columns, which RunSelection
// ensures by moving the cursor across after a pick and ignoring Left and Right until the pick
// ends. That is why the picked column is not needed.
bool FMemberChangeMenu::TrySwap(std::int32_t column, std::int32_t row, std::int32_t pickedColumn,
                                std::int32_t pickedRow)
{
    static_cast<void>(pickedColumn);
    if (Services.GameState == nullptr)
        return false;
    const bool inList = column == ListColumn;
    // Whichever choice lies in the party gives the slot and the other gives the entry. With the
    // cursor on list row 2, picked row 0 and ListPosition 3, slot 0 is exchanged with entry 5. The
    // sum is taken in 64 bits so that it cannot overflow before the range test.
    const std::int64_t slot = inList ? pickedRow : row;
    const std::int64_t entry = std::int64_t{ListPosition} + (inList ? row : pickedRow);
    if (slot < 0 || slot >= static_cast<std::int64_t>(SlotCount) || entry < 0 ||
        entry >= static_cast<std::int64_t>(ListCharacters.size()))
        return false;
    const std::uint8_t member = SlotMember(static_cast<std::size_t>(slot));
    const std::uint8_t character = ListCharacters[static_cast<std::size_t>(entry)];

    const FGameState& state = Services.GameState->State;
    // Mask C locks characters in place. With the request flag, anyone missing from mask A or B is
    // locked as well, so a party member whom ReadPartyState admitted in spite of the masks is
    // shown but cannot be moved.
    std::uint32_t locked = GetMemberMaskC(state);
    if (RequestFlag != 0)
        locked |= ~(std::uint32_t{GetMemberMaskA(state)} & std::uint32_t{GetMemberMaskB(state)});
    // Characters past the masks' bits cannot be asked about: they stay where they are.
    const auto isLocked = [locked](std::uint8_t c) { return c >= 16 || HasBit(locked, c); };
    // Both sides must hold a character, so a swap never fills or empties a slot and the number of
    // members stays the same. It also keeps the list free of gaps.
    if (member == NoCharacter || character == NoCharacter || isLocked(member) || isLocked(character))
        return false;

    // The stored order changes along with the swap, so that it still holds the same members as the
    // party written back on exit. This reaches the game state at once, while the slots wait until
    // the player leaves.
    if (OrderInUse)
        Services.GameState->PartyOrder.ReplaceMember(member, character);
    SlotMember(static_cast<std::size_t>(slot)) = character;
    // The departing member takes over the newcomer's entry, so the list is not sorted again. The
    // caller has to have the cards rebuilt.
    ListCharacters[static_cast<std::size_t>(entry)] = member;
    return true;
}

// --- Cards and cursors -----------------------------------------------------------------------------------

std::int32_t FMemberChangeMenu::TableWord(std::size_t byte) const noexcept
{
    // Callers pass byte offsets, which must be multiples of 4, while the table is read by word
    // index: byte 36 is word 9.
    return MenuData != nullptr ? MenuData->MemberChangeTables.Word(byte / 4) : 0;
}

FMemberCardLayout FMemberChangeMenu::CardLayout(bool list) const noexcept
{
    const std::size_t base = list ? Places::ListLayout : Places::PartyLayout;
    FMemberCardLayout layout;
    for (std::size_t i = 0; i < layout.X.size(); ++i)
    {
        layout.X[i] = TableWord(base + 4 * i);
        // All the x words come before the y words. For place 16 of the list layout at 208, x is at
        // byte 272 and y at byte 340.
        layout.Y[i] = TableWord(base + 4 * (layout.X.size() + i));
    }
    return layout;
}

void FMemberChangeMenu::BuildCard(FMemberCard& card, std::uint8_t character, std::int32_t row,
                                  const FMemberCardLayout& layout, std::int32_t pitch)
{
    // On this return and the next, the card keeps its previous packets and its Shown flag.
    if (Services.GameState == nullptr || character >= CharacterCount)
        return;
    const FByteSpan records = Services.GameState->State.Record();
    const std::size_t at =
        StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * std::size_t{character};
    if (at + StateLayout::CharacterRecordBytes > records.size())
        return;
    const FByteSpan record = records.subspan(at, StateLayout::CharacterRecordBytes);
    // Joins two bytes with the low one first: 0x2C followed by 0x01 gives 300.
    const auto half = [&record](std::size_t field)
    { return static_cast<std::uint32_t>(record[field] | record[field + 1] << 8); };

    // The layout describes row 0 and other rows only move down by whole pitches; party row 2 lies
    // 112 below the first. The x places are the same for every row.
    const std::int32_t dy = Mul32(row, pitch);
    const auto y = [&layout, dy](std::size_t place) { return Add32(layout.Y[place], dy); };

    // Cards are rebuilt in place and the frames collect in these vectors, so packets from the last
    // build have to go first.
    card.Decorations.clear();
    card.Portrait.clear();
    if (MenuData != nullptr)
    {
        const bool saysEp = Services.Fix(MenuFixFlags::MemberChangeSaysEp) != 0;
        for (std::size_t i = 0; i < DecorationCount; ++i)
        {
            std::int32_t frame = TableWord(Places::Decorations + 4 * i);
            // Tested before the 0xFFFF check, so with the fix on the caption is drawn even where
            // the table has no decoration.
            if (i == EpDecoration && saysEp)
                frame = EpCaptionFrame;
            else if (frame == NoDecoration)
                continue;
            MenuData->Sheet.DrawFrame(frame, layout.X[i], y(i), FullScale, card.Decorations);
        }
        const std::uint32_t mapped = MapCharacter(character);
        // A larger mapped value has no portrait. The vector then stays empty, which SubmitCard
        // checks for.
        if (mapped < 0x10000)
            MenuData->Sheet.DrawFrame(PortraitFrameFirst + static_cast<std::int32_t>(mapped),
                                      layout.X[PortraitPlace], y(PortraitPlace), FullScale, card.Portrait);
    }

    // The name's texels: the pair's image place, the character's bit pair through its palette.
    const std::size_t pair = character / 2u;
    FGpuPacket& name = card.NameQuad;
    name = {};
    name.Code = NameQuadCode;
    name.Texpage = NameTexturePage;
    // A palette word holds y in its upper bits and x / 16 in the low six, so 0x7440 is (0, 465)
    // and 0x7441 is (16, 465). Character 5 uses pair 2 with the second palette, which brings out
    // plane 1.
    name.Clut = static_cast<std::uint16_t>(NamePalette | (character & 1u));
    SetScreenRect(name, layout.X[NamePlace], y(NamePlace), NameWidth, NameHeight);
    SetPacketColour(name, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    const auto u = static_cast<std::uint32_t>(TableWord(Places::NameImageX + 4 * pair)) * 4u;
    const auto v = static_cast<std::uint32_t>(TableWord(Places::NameImageY + 4 * pair)) & 0xFFu;
    FMenuQuad::SetUvRect(name, static_cast<std::int32_t>(u & 0xFFu), static_cast<std::int32_t>(v), NameWidth,
                         NameHeight);

    // Values A and B keep three places, C packs its digits to the left, D keeps two places and E packs
    // its two.
    DrawNumber(card.ValueA, record[ValueAField], 6, 3, layout.X[ValueAPlace], y(ValueAPlace), false);
    DrawNumber(card.ValueB, half(ValueBField), 6, 3, layout.X[ValueBPlace], y(ValueBPlace), false);
    DrawNumber(card.ValueC, half(ValueCField), 6, 3, layout.X[ValueCPlace], y(ValueCPlace), true);
    DrawNumber(card.ValueD, half(ValueDField), 7, 2, layout.X[ValueDPlace], y(ValueDPlace), false);
    DrawNumber(card.ValueE, half(ValueEField), 7, 2, layout.X[ValueEPlace], y(ValueEPlace), true);
    card.Shown = true;
}

void FMemberChangeMenu::SubmitCard(FMemberCard& card)
{
    if (!card.Shown)
        return;
    // Taking the front of an empty vector is undefined, hence the test for a card without a
    // portrait.
    if (!card.Portrait.empty())
        AppendPrimitive(MenuGeneralSlot, card.Portrait.front());
    AppendPrimitive(MenuGeneralSlot, card.NameQuad);
    QueuePrimitives(card.Decorations);
    for (const std::vector<FGpuPacket>* value :
         {&card.ValueA, &card.ValueB, &card.ValueC, &card.ValueD, &card.ValueE})
        QueuePrimitives(*value);
}

void FMemberChangeMenu::DrawCursor(std::int32_t column, std::int32_t row, std::int32_t which)
{
    const bool picked = which != 0;
    // The marker has a layer of its own, so it stays on the picked card while the cursor's layer
    // is rebuilt on each pass of the selection loop.
    std::vector<FGpuPacket>& layer = picked ? PickedLayer : CursorLayer;
    layer.clear();
    // The table lists the three party rows before the six list rows, so list row 2 is place 5. A
    // place outside the table leaves the layer empty, and SubmitCursors skips it.
    const std::int64_t place = std::int64_t{row} + (column == ListColumn ? PartyRows : 0);
    if (MenuData != nullptr && place >= 0 && place < static_cast<std::int64_t>(CursorPlaces))
    {
        const auto k = static_cast<std::size_t>(place);
        MenuData->Sheet.DrawFrame(CursorFrame, TableWord(Places::CursorX + 4 * k),
                                  TableWord(Places::CursorY + 4 * k), HalfScale, layer);
    }
    (picked ? PickedShown : CursorShown) = true;
    CursorsOn = true;
}

void FMemberChangeMenu::SubmitCursors()
{
    if (!CursorsOn)
        return;
    if (CursorShown && !CursorLayer.empty())
        AppendPrimitive(MenuGeneralSlot, CursorLayer.front());
    if (PickedShown && !PickedLayer.empty())
        AppendPrimitive(MenuGeneralSlot, PickedLayer.front());
}

// --- Flows -----------------------------------------------------------------------------------------------

FMenuTask FMemberChangeMenu::RunMemberChange()
{
    SoundOn = true;
    // Must come before RunSelection, whose list is made from the availability and slots read here.
    ReadPartyState();
    BufferIndex = 0;

    // This row of colours holds the palettes that the name quads refer to, so it is uploaded
    // before any card is drawn.
    if (MenuData != nullptr)
    {
        FVramImage colours;
        colours.X = 0;
        colours.Y = FontColoursY;
        colours.Width = static_cast<std::int16_t>(MenuData->FontColours.size());
        colours.Height = 1;
        colours.Units.assign(MenuData->FontColours.begin(), MenuData->FontColours.end());
        UploadImage(colours, MenuImageTag::TextLines);
    }

    std::array<std::uint8_t, 4> titles{};
    for (std::size_t k = 0; k < titles.size(); ++k)
        titles[k] = MenuData != nullptr ? MenuData->MemberChangeTables.Byte(Places::TitleTexts + k) : 0;
    DrawString(TitleCells, titles, 0);

    FVramImage planes;
    planes.X = 0;
    planes.Y = TextPlanesY;
    planes.Width = 16;
    planes.Height = 1;
    planes.Units.assign(16, 0);
    planes.Units[1] = TextPlaneWhite;
    UploadImage(planes, MenuImageTag::TextLines);

    InitFadeQuads();
    DrawingOn = true;

    // The order matters: RunSelection stores the chosen party, and RunClosing then reads it back
    // to move the empty slots.
    co_await RunSelection();
    co_await RunClosing();
}

FMenuTask FMemberChangeMenu::RunSelection()
{
    PrepareCharacterList();
    OpenWindow(ListWindow, 120, 6, 184, 200, true, false, MenuGeneralSlot, false);
    CursorShown = false;
    PickedShown = false;
    while (!IsWindowOpen(ListWindow))
        co_await AwaitMenuFrame(*this);

    ListPosition = 0;
    bool running = true;
    std::int32_t column = PartyColumn;
    std::int32_t row = 0;
    bool cardsDrawn = false;
    bool picking = false;
    std::int32_t pickedColumn = 0;
    std::int32_t pickedRow = 0;
    while (running)
    {
        // Waiting at the top gives each pass one frame and one input code. While RunBuildCards is
        // running, this loop handles no input.
        co_await AwaitMenuFrame(*this);
        if (!cardsDrawn)
        {
            co_await RunBuildCards();
            cardsDrawn = true;
        }
        // Drawn before the input is handled, so a move made below becomes visible on the next
        // pass.
        DrawCursor(column, row, 0);
        switch (InputCode)
        {
        case MenuInput::Right:
        case MenuInput::Left:
        {
            // True for Right in the party column and for Left in the list; the other two cases do
            // nothing.
            const bool across = (InputCode == MenuInput::Right) == (column == PartyColumn);
            if (!picking && across)
            {
                PlaySound(MenuSound::Move);
                column = column == PartyColumn ? ListColumn : PartyColumn;
                // The columns have different numbers of rows, so the row is not carried over: list
                // row 5 has no counterpart in the party.
                row = 0;
            }
            break;
        }
        case MenuInput::Down:
            if (column == PartyColumn)
            {
                PlaySound(MenuSound::Move);
                // The party column wraps, from row 2 to 0 here and from 0 to 2 on Up, whereas the
                // list stops at its ends.
                row = row + 1 < PartyRows ? row + 1 : 0;
            }
            else
            {
                // Down always sounds in the list, even on the last row; there it scrolls the list while
                // an entry waits below it, and otherwise nothing moves.
                PlaySound(MenuSound::Move);
                if (row < LastListRow)
                {
                    ++row;
                }
                else
                {
                    // At ListPosition 0 the entry below the last row is 6. With eleven entries the
                    // position can reach 5, where the next would be 11 and fails the size test.
                    const std::int64_t below =
                        std::int64_t{ListPosition} + static_cast<std::int64_t>(MemberChangeListRows);
                    if (below >= 0 && below < static_cast<std::int64_t>(ListCharacters.size()) &&
                        ListCharacters[static_cast<std::size_t>(below)] != NoCharacter)
                    {
                        ++ListPosition;
                        cardsDrawn = false;
                    }
                }
            }
            break;
        case MenuInput::Up:
            if (column == PartyColumn)
            {
                PlaySound(MenuSound::Move);
                row = row > 0 ? row - 1 : PartyRows - 1;
            }
            else if (row >= 1)
            {
                PlaySound(MenuSound::Move);
                --row;
            }
            else if (ListPosition > 0)
            {
                // Unlike Down, Up makes no sound when the list is already at its top.
                --ListPosition;
                PlaySound(MenuSound::Move);
                cardsDrawn = false;
            }
            break;
        case MenuInput::Confirm:
            if (picking)
            {
                // A refused swap leaves the pick active, so the player can try another card or
                // cancel with Back.
                if (TrySwap(column, row, pickedColumn, pickedRow))
                {
                    picking = false;
                    cardsDrawn = false;
                    PickedShown = false;
                    PlaySound(MenuSound::Confirm);
                }
                else
                {
                    PlaySound(MenuSound::Refused);
                }
            }
            else
            {
                // An empty card can be picked too; TrySwap refuses it later. The marker and the
                // picked position are taken before column and row move to the other side.
                picking = true;
                DrawCursor(column, row, 1);
                PlaySound(MenuSound::Confirm);
                pickedColumn = column;
                pickedRow = row;
                column = column == PartyColumn ? ListColumn : PartyColumn;
                row = 0;
            }
            break;
        case MenuInput::Back:
            PlaySound(MenuSound::Back);
            // The first Back only cancels a pick, leaving the cursor in its current column;
            // without a pick, Back ends the loop.
            if (picking)
            {
                picking = false;
                PickedShown = false;
            }
            else
            {
                running = false;
            }
            break;
        default:
            break;
        }
    }

    // The extra frame is drawn without cursors before the window starts to close.
    CursorsOn = false;
    co_await AwaitMenuFrame(*this);
    CloseWindow(ListWindow);
    if (Services.GameState != nullptr)
    {
        // Undoes the display order. Rows {4, 0, 7} with positions {2, 0, 1} are stored as slots
        // {0, 7, 4}.
        std::array<std::uint8_t, SlotCount> party{NoCharacter, NoCharacter, NoCharacter};
        for (std::size_t j = 0; j < SlotCount; ++j)
            if (SlotPosition[j] < SlotCount)
                party[SlotPosition[j]] = SlotMember(j);
        SetPartySlots(Services.GameState->State, party);
    }
}

FMenuTask FMemberChangeMenu::RunBuildCards()
{
    const FMemberCardLayout partyLayout = CardLayout(false);
    for (std::size_t j = 0; j < SlotCount; ++j)
    {
        const std::uint8_t member = SlotMember(j);
        if (member != NoCharacter)
            BuildCard(PartyCards[j], member, static_cast<std::int32_t>(j), partyLayout, PartyCardPitch);
        else
            PartyCards[j].Shown = false;
    }
    // Set before the reserve cards are built, so the party shows at once while the list fills in.
    // On a rebuild, a list row keeps its old card until its turn comes.
    CardsShown = true;

    // One reserve card a frame.
    const FMemberCardLayout listLayout = CardLayout(true);
    for (std::size_t i = 0; i < ListCards.size(); ++i)
    {
        const std::size_t entry = static_cast<std::size_t>(std::max(ListPosition, 0)) + i;
        const std::uint8_t character = entry < ListCharacters.size() ? ListCharacters[entry] : NoCharacter;
        if (character == NoCharacter)
        {
            ListCards[i].Shown = false;
            // Empty rows skip the wait below and cost no frame; six filled rows take six frames.
            continue;
        }
        co_await AwaitMenuFrame(*this);
        BuildCard(ListCards[i], character, static_cast<std::int32_t>(i), listLayout, ListCardPitch);
    }
}

FMenuTask FMemberChangeMenu::RunClosing()
{
    if (Services.GameState != nullptr)
    {
        const std::array<std::uint8_t, SlotCount> slots = GetPartySlots(Services.GameState->State);
        std::array<std::uint8_t, SlotCount> compacted{NoCharacter, NoCharacter, NoCharacter};
        std::size_t used = 0;
        // Keeps the members in order and closes the gaps: {255, 4, 7} becomes {4, 7, 255}.
        for (const std::uint8_t slot : slots)
            if (slot != NoCharacter)
                compacted[used++] = slot;
        SetPartySlots(Services.GameState->State, compacted);
    }
    co_await RunMenuClosing(*this);
}

} // namespace Varnoth
