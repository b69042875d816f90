// The HUD object: its 14 operations as the show calls them, its message lookup and its fault reporting.

#include "core/battlehud/BattleHud.h"

#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleShow.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/formats/TimImage.h"
#include "core/kernel/ConsoleContext.h"

#include <optional>
#include <utility>

namespace Varnoth
{
namespace
{

// The scene file holds the offset of its message table at byte 48; a file of 49 bytes or fewer has none.
constexpr std::size_t SceneTableOffsetAt = 48;
constexpr std::size_t SceneFileShortest = 50;

// The show's commands that reach the HUD through slot 12.
constexpr std::uint8_t PositionNumbersCommand = 26;
constexpr std::uint8_t HidePanelsCommand = 27;
constexpr std::uint8_t OpenWindowCommand = 29;
constexpr std::uint8_t PortraitCommand = 30;
constexpr std::uint8_t CloseWindowCommand = 31;

// The HUD command that the show's command 27 runs.
constexpr HudCommand HidePanelsHudCommand = 1;
// Message entries: 0 the battle-message window's, 7 the last; window 4 holds entries 1 to 7, window 5 entry
// 0.
constexpr std::uint8_t LastEntry = 7;
constexpr std::uint8_t MessageWindow = 4;
constexpr std::uint8_t BattleMessageWindow = 5;
constexpr std::uint8_t EventWindow = 0;

// The one-byte text a message that starts past its table reads as, once the notice is taken.
constexpr std::array<std::uint8_t, 1> EmptyMessage{0};

std::optional<FMessageTable> ParseTable(FByteSpan bytes)
{
    TResult<FMessageTable> table = FMessageTable::Parse(bytes);
    if (!table)
        return std::nullopt;
    return *table;
}

} // namespace

FBattleHud::FBattleHud(const FBattleHudData& data, const FHudTextLinks& text,
                       const std::array<std::uint8_t, 6>& options, const FBattleEventProgram* portraits,
                       FConsoleContext* notices)
    : Data(&data), Text(text), Options(options), Portraits(portraits), Notices(notices)
{
}

FBattleHud::~FBattleHud() = default;

void FBattleHud::Begin(FBattleRulesState* state, FVram& vram)
{
    RulesState = state;
    State.reset();
    // Every part of the state reads the rules' state: without one the HUD stays not loaded and does nothing.
    if (state == nullptr)
        return;
    State.emplace(*Data, Text, vram);
    State->Attach(state, Options);

    // The scene's messages: the table at the offset stored at byte 48 of the scene file, to the file's end.
    // The tables keep their last parsed values when the new bytes do not parse.
    const FByteSpan scene = state->SceneBytes;
    if (scene.size() >= SceneFileShortest)
    {
        const std::size_t offset = LoadU16Le(scene.data() + SceneTableOffsetAt);
        if (offset < scene.size())
        {
            FBytes bytes(scene.begin() + static_cast<std::ptrdiff_t>(offset), scene.end());
            if (std::optional<FMessageTable> table = ParseTable(bytes))
            {
                // The moved vector keeps its buffer, which the table views.
                SceneMessageBytes = std::move(bytes);
                SceneMessages = table;
            }
        }
    }
    if (std::optional<FMessageTable> table = ParseTable(Data->BattleMessages))
        BattleMessages = table;
}

void FBattleHud::ResetWindows()
{
    if (State)
        State->ResetHudWindows();
}

void FBattleHud::ToggleFlag()
{
    if (State)
        State->Parity ^= 1;
}

void FBattleHud::BuildDrawList(FBattleHudQuads& list, std::uint8_t hide)
{
    if (!State)
    {
        list.Packets.clear();
        list.Buttons.clear();
        LastButtonCount = 0;
        return;
    }
    State->PanelsOff = hide;
    State->BuildDrawList(list);
    LastButtonCount = static_cast<std::uint32_t>(list.Buttons.size());
}

void FBattleHud::AnimateCursor(std::uint8_t kind)
{
    if (!State)
        return;
    // StepCursor gives the gauge flight its pending frame and spin steps and moves the marker's shade.
    if (kind == 1)
    {
        State->StepCursor();
        State->StepPaletteCycle();
    }
    else if (kind == 2)
        State->StepPaletteCycle();
}

void FBattleHud::ShowMessage(std::uint8_t line, std::uint8_t message)
{
    if (!State)
        return;
    // SetMessageEntry refuses a line above 7 with the state's fault 3.
    const FByteSpan text = GetMessage(false, message);
    if (Fault == 0)
        State->SetMessageEntry(line, text);
}

void FBattleHud::ShowMessageKind7(std::uint8_t message)
{
    if (!State)
        return;
    const FByteSpan text = GetMessage(true, message);
    if (Fault == 0)
        State->SetMessageEntry(LastEntry, text);
}

void FBattleHud::ShowBattleMessage(std::uint8_t message)
{
    if (!State)
        return;
    const FByteSpan text = GetMessage(false, message);
    if (Fault == 0)
        State->SetBattleMessageEntry(text);
}

void FBattleHud::SetSlotFlag(std::uint8_t line, std::uint8_t flag)
{
    if (!State)
        return;
    if (line > LastEntry)
    {
        State->Fault = HudFault::OutOfRange;
        return;
    }
    State->Entries[line].Shown = flag;
    State->Windows[MessageWindow].Visible = flag;
}

void FBattleHud::ClearEntries()
{
    if (!State)
        return;
    for (FHudMessageEntry& entry : State->Entries)
        entry.Shown = 0;
    State->Windows[MessageWindow].Visible = 0;
    State->Windows[BattleMessageWindow].Visible = 0;
}

void FBattleHud::RunCommand(std::uint8_t command, std::uint8_t a, std::uint8_t b)
{
    if (State && command <= LastHudCommand)
        State->RunCommand(command, a, b);
}

void FBattleHud::ShowPortrait(const FBattleShowCommand& command)
{
    if (!State)
        return;
    const FByteSpan record = command.Record();
    switch (command.Kind())
    {
    case PositionNumbersCommand:
        // The combination values of the slot at byte 2 (empty until the combination display is built).
        State->SetPositionNumbers(record[2]);
        return;
    case HidePanelsCommand:
        State->RunCommand(HidePanelsHudCommand, 0, 0);
        return;
    case OpenWindowCommand:
        State->OpenHudWindow(EventWindow, static_cast<std::int16_t>(command.Argument(0)),
                             static_cast<std::int16_t>(command.Argument(1)),
                             static_cast<std::int16_t>(command.Argument(2)),
                             static_cast<std::int16_t>(command.Argument(3)), record[10] != 0);
        return;
    case PortraitCommand:
    {
        const std::uint16_t portrait = command.Argument(0);
        if (Portraits == nullptr || portrait >= EventPortraitCount)
        {
            Fault = HudFault::NoPortrait;
            return;
        }
        const bool flip = (record[4] & 1) != 0;
        const TResult<FBytes> file = ReadBattlePortrait(*Portraits, portrait, flip ? 1 : 0);
        if (!file)
        {
            Fault = HudFault::NoPortrait;
            return;
        }
        const TResult<FTimImage> picture = ReadTimImage(*file);
        if (!picture || !picture->Clut)
        {
            Fault = HudFault::NoPortrait;
            return;
        }
        State->ShowPortraitPicture(*picture, flip, static_cast<std::int16_t>(command.Argument(2)),
                                   static_cast<std::int16_t>(command.Argument(3)),
                                   static_cast<std::int16_t>(command.Argument(4)));
        return;
    }
    case CloseWindowCommand:
        State->CloseHudWindow(EventWindow);
        return;
    default:
        return;
    }
}

bool FBattleHud::HasStopped()
{
    return Fault != 0 || (State && State->Fault != 0);
}

std::uint8_t FBattleHud::FaultCode() const
{
    if (Fault != 0)
        return Fault;
    return State ? State->Fault : 0;
}

std::span<const FTextureRegion> FBattleHud::SheetRegions() const noexcept
{
    if (!State)
        return {};
    if (State->Sheet == &Data->ResultSheet)
        return Data->ResultSheetRegions;
    return Data->HudSheetRegions;
}

FByteSpan FBattleHud::GetMessage(bool battleTable, std::uint8_t message)
{
    const std::optional<FMessageTable>& table = battleTable ? BattleMessages : SceneMessages;
    if (table && table->StartsPastEnd(message) && Notices != nullptr &&
        Notices->AddUniqueString(PastTableNotice))
        return EmptyMessage;
    if (table && message < table->Count() && !table->StartsPastEnd(message))
        return table->GetMessage(message);
    Fault = HudFault::MissingMessage;
    return {};
}

FBattleHudDrawList FBattleHud::DrawList() const noexcept
{
    if (!State)
        return {};
    return {0, LastButtonCount};
}

void FBattleHud::Release() noexcept
{
    State.reset();
    LastButtonCount = 0;
}

} // namespace Varnoth
