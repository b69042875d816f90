/*
 * Runs a menu host one frame at a time against fake services, so that a test can read back what
 * each frame drew, uploaded, played and used. The constructor points the services record at the
 * harness's own members, Open builds a host over that record, and StepFrame advances the clocks,
 * queues the pad sample and steps the host, in that order. Run repeats StepFrame until there is a
 * reason to stop. StepFrame, Run and TestMenu use the host without a check, so Open or
 * OpenTestMenu has to come first.
 */
#include "tests/support/menu/MenuHarness.h"

#include "core/base/ConsoleMath.h"
#include "tests/support/menu/MenuDataFixture.h"

#include <algorithm>
#include <utility>

namespace Varnoth::Test
{

std::vector<std::uint32_t> FRecordingSoundService::Effects() const
{
    std::vector<std::uint32_t> effects;
    for (const FMenuSoundCall& call : Calls)
        if (call.Kind == FMenuSoundCall::EKind::Effect)
            effects.push_back(call.Value);
    return effects;
}

bool FFakeDiscChecker::IsDiscAvailable(std::int32_t disc)
{
    // Recorded before the range test, so a question about disc 2 or -1 still shows up in Asked
    // although the answer is false.
    Asked.push_back(disc);
    return disc >= 0 && disc < 2 && Available[static_cast<std::size_t>(disc)];
}

bool FFakeAssetJobs::Start(std::uint8_t jobCode)
{
    // The request is kept even when StartAnswer makes the job refuse it. Progress is left alone,
    // so a test moves the job on by setting that itself.
    Started.push_back(jobCode);
    return StartAnswer;
}

bool FFakeDiscImportJob::Start(std::int32_t mode, std::wstring_view path)
{
    Started.push_back({mode, std::wstring(path)});
    return StartAnswer;
}

FMenuPadScript& FMenuPadScript::Hold(std::uint32_t first, std::uint32_t count, std::uint16_t buttons)
{
    // Hold(3, 2, b) names frames 3 and 4. A later Hold on the same frame replaces the earlier word
    // and does not merge with it, so buttons held together belong in one call.
    for (std::uint32_t frame = first; frame < first + count; ++frame)
        Held[frame] = buttons;
    return *this;
}

FMenuPadScript& FMenuPadScript::Unplug(std::uint32_t first, std::uint32_t count)
{
    for (std::uint32_t frame = first; frame < first + count; ++frame)
        Unplugged.insert(frame);
    return *this;
}

std::uint16_t FMenuPadScript::HeldOn(std::uint32_t frame) const noexcept
{
    const auto found = Held.find(frame);
    return found == Held.end() ? std::uint16_t{0} : found->second;
}

std::uint16_t SampleButtonsForGameWord(std::uint16_t gameButtons, bool faceButtonsSwapped) noexcept
{
    // The queue exchanges the sample's bytes and then swaps the face buttons unless the flag is set;
    // both steps are their own inverse.
    const std::uint16_t exchanged = faceButtonsSwapped ? gameButtons : SwapFaceButtons(gameButtons);
    // The queue's steps are undone in reverse order: the face swap above comes first and the byte
    // exchange last.
    return ExchangeBytes(exchanged);
}

FTestMenu::FTestMenu(const FMenuServices& services, const FMenuRequest& request, FFlow flow)
    : FMenuBase(services, request), Flow(std::move(flow))
{
}

FMenuTask FTestMenu::Start()
{
    ++StartCount;
    // A menu made without a flow returns a default FMenuTask and still counts the start.
    return Flow ? Flow(*this) : FMenuTask{};
}

void FTestMenu::Tick()
{
    ++TickCount;
    if (OnTick)
        OnTick(*this);
}

namespace
{

std::array<FTestMember, 3> DefaultMembers()
{
    std::array<FTestMember, 3> members{};
    for (std::uint8_t i = 0; i < 3; ++i)
    {
        members[i].Character = i;
        members[i].Gear = i;
        // Hit points of 100, 101 and 102 let a test tell the three members apart by value.
        members[i].Hp = static_cast<std::uint16_t>(100 + i);
        members[i].HpMax = 200;
        members[i].Ep = 10;
        members[i].EpMax = 20;
    }
    return members;
}

} // namespace

// The temporary array lives until the delegated constructor returns, so the span over it stays
// valid while the party state is made.
FMenuHarness::FMenuHarness() : FMenuHarness(DefaultMembers(), {0, 1, 2}) {}

// Folder is declared before Saves in the class and is therefore built first, which Saves needs for
// its path.
FMenuHarness::FMenuHarness(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots)
    : Saves(Folder.Path())
{
    Record.State = MakePartyState(members, slots);
    Pads.Port1.Connected = 1;
    Options.AssetJobs = &AssetJobs;
    Options.DiscImportJob = &DiscImportJob;
    FillServices();
}

FMenuHarness::~FMenuHarness()
{
    // The menu goes before everything its services point at.
    HostObject.reset();
}

const TResult<FMenuData>& FMenuHarness::SharedMenuData()
{
    // The result is kept for the whole program whether it is data or an error, so a failed load is
    // not tried again and the address FillServices takes from it stays good.
    static const TResult<FMenuData> data = FMenuDataFixture().Load();
    return data;
}

void FMenuHarness::FillServices()
{
    const TResult<FMenuData>& data = SharedMenuData();
    // A failed load does not stop the harness from being built. The services then carry a null
    // MenuData, and the reason is in SharedMenuData.
    Services.MenuData = data.HasValue() ? &data.Value() : nullptr;
    Services.GameState = &Record;
    Services.RandomSeed = &RandomSeed;
    Services.PadQueue = &Pads;
    Services.PlayTime = &PlayTime;
    Services.SoundService = &Sound;
    Services.OptionsService = &Options;
    Services.DiscChecker = &DiscChecker;
    Services.SaveStore = &Saves;
}

FMenuHost& FMenuHarness::Open(const FMenuRequest& request, const FMenuKindTable& kinds)
{
    // The old host is destroyed before the new one is built, so two never share the services.
    // Script frames count from 0 again, but the clocks, the pad queue and the recorded calls carry
    // on from the previous menu.
    HostObject.reset();
    NextFrame = 0;
    HostObject = std::make_unique<FMenuHost>(Services, request, kinds);
    return *HostObject;
}

FMenuKindTable FMenuHarness::KindsOf(FTestMenu::FFlow flow)
{
    auto maker = [flow](const char* name)
    {
        return [flow, name](const FMenuServices& services, const FMenuRequest& request)
        {
            auto menu = std::make_unique<FTestMenu>(services, request, flow);
            // Maker is set while the pointer still has the test type. The name is a string
            // literal, so the captured pointer outlives the table.
            menu->Maker = name;
            return std::unique_ptr<FMenuBase>(std::move(menu));
        };
    };
    FMenuKindTable kinds;
    kinds.Main = maker("Main");
    kinds.MemberChange = maker("MemberChange");
    kinds.EnterName = maker("EnterName");
    kinds.Shop = maker("Shop");
    kinds.GearShop = maker("GearShop");
    return kinds;
}

FTestMenu& FMenuHarness::OpenTestMenu(FTestMenu::FFlow flow, const FMenuRequest& request)
{
    Open(request, KindsOf(std::move(flow)));
    return TestMenu();
}

FTestMenu& FMenuHarness::TestMenu()
{
    // The cast throws std::bad_cast when the open menu is of another kind.
    return dynamic_cast<FTestMenu&>(HostObject->GetMenu());
}

FMenuFrameRecord FMenuHarness::StepFrame()
{
    FMenuFrameRecord frame;
    frame.Frame = NextFrame++;
    frame.PadConnected = Pad.ConnectedOn(frame.Frame);

    // The console context's frame: the play-time count (wrapping as the console's) and the clock go on
    // whether or not a pad is there; a connected pad gives the frame's sample.
    Record.TickCounter = Add32(Record.TickCounter, 1);
    AdvancePlayTime(PlayTime);
    Pads.Port1.Connected = frame.PadConnected ? 1 : 0;
    // On an unplugged frame nothing is pushed, even if the script names held buttons for it. The
    // sample is stamped with the count already advanced above.
    if (frame.PadConnected)
    {
        FPadSample sample;
        sample.Buttons = SampleButtonsForGameWord(Pad.HeldOn(frame.Frame), Pads.FaceButtonsSwapped != 0);
        Pads.Push(sample, static_cast<std::uint32_t>(Record.TickCounter), FPadSample{});
    }

    // Both recorders grow for as long as the harness lives, so the sizes before the step mark
    // where this frame's entries begin: with 5 uploads before and 7 after, the frame gets entries
    // 5 and 6.
    const std::size_t uploadsBefore = Observer.Uploads.size();
    const std::size_t soundsBefore = Sound.Calls.size();
    TResult<bool> step = HostObject->Step(&Observer);
    if (step.HasValue())
        frame.Running = step.Value();
    else
        frame.Error = step.Error().What();

    // Filled in after a failed step too, so the record shows the state the error left behind. The
    // packets are copied because the record has to outlast the next step.
    const FMenuDrawList& drawList = HostObject->GetDrawList();
    frame.Packets = drawList.Packets;
    frame.DrawListFrameNumber = drawList.FrameNumber;
    frame.Uploads.assign(Observer.Uploads.begin() + static_cast<std::ptrdiff_t>(uploadsBefore),
                         Observer.Uploads.end());
    frame.Sounds.assign(Sound.Calls.begin() + static_cast<std::ptrdiff_t>(soundsBefore), Sound.Calls.end());
    frame.ArenaUsed = HostObject->GetMenu().ArenaUsed;
    frame.TickCounter = static_cast<std::uint32_t>(Record.TickCounter);
    frame.PlayTime = PlayTime;
    return frame;
}

FMenuRunRecord FMenuHarness::Run(std::uint32_t frameCap)
{
    FMenuRunRecord run;
    for (std::uint32_t n = 0; n < frameCap; ++n)
    {
        run.Frames.push_back(StepFrame());
        const FMenuFrameRecord& frame = run.Frames.back();
        run.ArenaHighWater = std::max(run.ArenaHighWater, frame.ArenaUsed);
        // Tested before Running, which is false on an error frame as well; the other way round an
        // error would be reported as Finished.
        if (frame.Error)
        {
            run.End = EMenuRunEnd::Error;
            run.Error = *frame.Error;
            return run;
        }
        if (!frame.Running)
        {
            run.End = EMenuRunEnd::Finished;
            run.Result = HostObject->GetResult();
            return run;
        }
    }
    // Reached when the menu is still running after the last allowed frame, or at once with a cap
    // of 0. Another Run then continues from the next frame number.
    run.End = EMenuRunEnd::FrameCap;
    return run;
}

} // namespace Varnoth::Test
