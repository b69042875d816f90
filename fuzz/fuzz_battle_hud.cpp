// The battle HUD driven by the input over HUD data built in code: the party, the shared-portrait byte, the
// character options, the HUD mode and the scene file come first, then frames of up to four calls each
// (HUD commands with any number and arguments, message lines and their flags, the show's window and
// portrait records, a new Begin), every frame ending with ToggleFlag, AnimateCursor and BuildDrawList. Every
// call must return, inside its arrays, with a fault number the HUD knows and the draw list's button count
// as the host reads it.

#include "FuzzReader.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleShow.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battlehud/BattleHud.h"
#include "core/kernel/ConsoleContext.h"
#include "core/state/GameRecord.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/text/FontFixtures.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace Varnoth;

namespace
{

constexpr int MostFrames = 256;
constexpr std::uint8_t LastFault = HudFault::RewardKind;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// What every run shares: the fixture's data, font and rules, a notice list, and an event program whose
// portraits are TIMs with a CLUT (entries' first bytes below 4), a TIM without one and bytes of no TIM.
struct FWorld
{
    Test::FHudFixture Fixture{{0, 1, 2}, {}, false};
    std::unique_ptr<Test::FOpenedGameDisc> Disc;
    FBattleEventProgram Portraits;
    std::unique_ptr<FConsoleContext> Notices;
    FTextCodeOptions CharacterOptions;

    FWorld()
    {
        Test::FEventProgramDisc files = Test::MakeEventProgramDisc();
        files.Portraits.clear();
        for (std::int32_t p = 0; p < 16; ++p)
            files.Portraits[p] = p < 4 ? Test::MakeHudPortraitPicture(static_cast<std::uint8_t>(p))
                                       : Test::EventPortraitFile(p);
        Test::FGameDiscBuilder builder;
        Test::PlaceEventProgramDisc(builder, files);
        TResult<Test::FOpenedGameDisc> opened = Test::OpenGameDisc(builder);
        if (!opened)
            throw std::logic_error(std::string(opened.ErrorText()));
        Disc = std::make_unique<Test::FOpenedGameDisc>(std::move(*opened));
        Portraits.PortraitDisc = &Disc->Disc;
        Portraits.PortraitIndex = &Disc->Index;
        Portraits.PortraitTable = Test::MakeEventPortraitTable();
        TResult<FMesFont> font = Test::MakeTestFont({});
        if (!font)
            throw std::logic_error("the test font does not load");
        Notices = std::make_unique<FConsoleContext>(std::move(*font));
        Notices->OpenFrameTexts();
        Fixture.RulesState().CharacterOptionBytes = &CharacterOptions;
    }
};

FWorld& World()
{
    static FWorld world;
    return world;
}

std::uint8_t Byte(FFuzzReader& in)
{
    return static_cast<std::uint8_t>(in.Byte());
}

void ReadRules(FFuzzReader& in, FWorld& world, FBytes& scene)
{
    FBattleRulesState& rules = world.Fixture.RulesState();
    for (std::uint8_t& member : rules.PartyMembers)
    {
        const std::uint8_t c = Byte(in);
        member = (c & 0x80) != 0 ? NoCharacter : static_cast<std::uint8_t>(c % 16);
    }
    rules.FixedCompanions = Byte(in) & 1;
    world.CharacterOptions = {Byte(in), Byte(in), Byte(in), Byte(in)};
    rules.Flow.HudMode = Byte(in) % 4;
    rules.Flow.WindowOpened = 0;
    // The scene file: the fixture's, or input bytes with the table's offset among them.
    const std::uint32_t sceneBytes = Byte(in);
    if (sceneBytes == 0)
        scene = world.Fixture.SceneBytes;
    else
    {
        scene.clear();
        for (std::uint32_t i = 0; i < sceneBytes && !in.Empty(); ++i)
            scene.push_back(Byte(in));
    }
    rules.SceneBytes = scene;
}

FBattleShowCommand ReadShowCommand(FFuzzReader& in)
{
    static constexpr std::array<std::uint8_t, 6> Kinds = {26, 27, 29, 30, 31, 0};
    FBattleShowCommand command(Kinds[Byte(in) % Kinds.size()], {});
    for (std::size_t i = 0; i < FBattleShowCommand::ArgumentCount; ++i)
        command.SetArgument(i, static_cast<std::uint16_t>(in.Word()));
    // Portrait numbers mostly within the table.
    if (command.Kind() == 30 && (command.Argument(0) & 0x8000) == 0)
        command.SetArgument(0, static_cast<std::uint16_t>(command.Argument(0) % 96));
    return command;
}

void Call(FFuzzReader& in, FBattleHud& hud, FWorld& world, FVram& vram)
{
    switch (Byte(in) % 10)
    {
    case 0:
    case 1:
    case 2:
    {
        const std::uint8_t command = Byte(in);
        const std::uint8_t a = Byte(in);
        hud.RunCommand((command & 0x80) != 0 ? command : static_cast<std::uint8_t>(command % 56), a,
                       Byte(in));
        break;
    }
    case 3:
    {
        const std::uint8_t line = Byte(in);
        hud.ShowMessage(line, Byte(in));
        break;
    }
    case 4:
        hud.ShowMessageKind7(Byte(in));
        break;
    case 5:
        hud.ShowBattleMessage(Byte(in));
        break;
    case 6:
    {
        const std::uint8_t line = Byte(in);
        hud.SetSlotFlag(line, Byte(in));
        break;
    }
    case 7:
        hud.ShowPortrait(ReadShowCommand(in));
        break;
    case 8:
        if ((Byte(in) & 1) != 0)
            hud.ClearEntries();
        else
            hud.ResetWindows();
        break;
    default:
        if (Byte(in) == 0xA5)
            hud.Begin(&world.Fixture.RulesState(), vram);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    FWorld& world = World();
    FBytes scene;
    ReadRules(in, world, scene);
    const std::uint8_t links = Byte(in);
    const FHudTextLinks text{&*world.Fixture.Font, &world.Fixture.Font->NameTables(), nullptr};
    FBattleHud hud(world.Fixture.Data, text, world.Fixture.Options,
                   (links & 1) != 0 ? &world.Portraits : nullptr,
                   (links & 2) != 0 ? world.Notices.get() : nullptr);
    auto vram = std::make_unique<FVram>();
    hud.Begin(&world.Fixture.RulesState(), *vram);
    FBattleHudQuads list;

    for (int frame = 0; frame < MostFrames && !in.Empty(); ++frame)
    {
        const std::uint32_t calls = Byte(in) % 4 + 1;
        for (std::uint32_t k = 0; k < calls; ++k)
            Call(in, hud, world, *vram);
        hud.ToggleFlag();
        hud.AnimateCursor(Byte(in) % 4);
        hud.BuildDrawList(list, Byte(in) & 1);
        Check(hud.FaultCode() <= LastFault);
        Check(hud.HasStopped() == (hud.FaultCode() != 0));
        Check(hud.DrawList().Count == list.Buttons.size());
        Check(hud.IsLoaded() || hud.SheetRegions().empty());
    }
    return 0;
}
