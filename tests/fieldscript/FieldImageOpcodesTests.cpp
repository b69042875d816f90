#include "core/field/FieldScreen.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/formats/TimImage.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/formats/TimWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Flags;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;
using FRequests = std::vector<FVramRequest>;
using FReads = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Variable 0x60 is unsigned; the others are signed.
constexpr std::uint16_t UnsignedVariable = 0x60;
constexpr std::uint16_t SignedVariable = 0x40;

// LoadTim 1's flag bit that makes its w (read by the LoadTim 0 before it) an immediate.
constexpr std::int64_t ImmediateW = 0x80;

// A 4-bit TIM with a CLUT of four colours at (16, 480) and a picture of 1 x 2 units at (320, 8), and a
// 16-bit TIM without a CLUT, 2 x 1 units at (512, 4).
const std::vector<std::uint16_t> ClutUnits = {0x0001, 0x0002, 0x0003, 0x0004};
const std::vector<std::uint16_t> ClutPictureUnits = {0x1111, 0x2222};
const std::vector<std::uint16_t> PlainPictureUnits = {0x7FFF, 0x001F};

FBytes TimWithClut()
{
    return Support::WriteTim(0x08, Support::FTimBlockSpec{16, 480, 4, 1, ClutUnits, {}, 0},
                             Support::FTimBlockSpec{320, 8, 1, 2, ClutPictureUnits, {}, 0});
}
FBytes TimWithoutClut()
{
    return Support::WriteTim(0x02, std::nullopt,
                             Support::FTimBlockSpec{512, 4, 2, 1, PlainPictureUnits, {}, 0});
}
FTimImage ParsedTim(const FBytes& bytes)
{
    TResult<FTimImage> image = ReadTimImage(bytes);
    EXPECT_TRUE(image.HasValue());
    return image ? std::move(*image) : FTimImage{};
}

FVramRequest Request(std::uint16_t kind, std::int16_t x, std::int16_t y, std::int16_t width,
                     std::int16_t height)
{
    FVramRequest request;
    request.Kind = kind;
    request.X = x;
    request.Y = y;
    request.Width = width;
    request.Height = height;
    return request;
}
FVramRequest Upload(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                    std::uint32_t offset)
{
    FVramRequest request = Request(2, x, y, width, height);
    request.Offset = offset;
    return request;
}
// The save and restore of the kept corner x 960, y 256, 64 x 256.
const FVramRequest BackupSave = Request(3, 960, 256, 64, 256);
const FVramRequest BackupRestore = Request(4, 960, 256, 64, 256);

FVramRequest FadedRow(std::int16_t y, std::int16_t height, std::int32_t row, std::int32_t factor)
{
    FVramRequest request = Request(6, 0, y, 256, height);
    request.Row = row;
    request.Factor = factor;
    return request;
}

// Actor 0 running the code from offset 0 after the map's init, with the fake disc files attached. Each
// Step is one run of the given budget.
struct FImageRunner
{
    explicit FImageRunner(const Support::FScriptAssembler& code) : FImageRunner(Assemble(code)) {}
    explicit FImageRunner(const FBytes& bytecode) : Field(1, bytecode, {}, {UnsignedVariable})
    {
        State().CurrentActor = 0;
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
        State().InitScriptsDone = true;
        State().FileReader = &Files;
    }
    FFieldState& State() { return *Field.State; }
    FFieldScreen& Screen() { return State().Screen; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t budget = 1)
    {
        return State().RunCurrentActorScript(budget);
    }

    Support::FFieldStateFixture Field;
    Support::FFakeFieldFileReader Files;
};

// Every opcode of the family on neutral input, with the image files there, an image held and a row fade
// of height 1 set up: it completes in one step by its decoded length, yielding where it says so; VramRowFade
// with a sub-operation past 3 repeats on its FE byte, without a yield, until the budget is spent.
TEST(FieldImageOpcodesTest, EveryOpcodeAdvancesByItsLengthOnNeutralInput)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Yields;
        bool Repeats;
    };
    const FCase cases[] = {
        {"LoadTim", {0}, true, false},
        {"LoadTim", {1, 0, Imm(0), Imm(0), Imm(0)}, true, false},
        {"LoadTim", {2}, true, false},
        {"ShowCockpitHud", {}, false, false},
        {"VramBackup", {0}, false, false},
        {"VramBackup", {1}, false, false},
        {"VramRowFade", {0, Imm(0), Imm(0)}, true, false},
        {"VramRowFade", {1, Imm(0), Imm(0)}, false, false},
        {"VramRowFade", {2}, true, false},
        {"VramRowFade", {3}, true, false},
        {"VramRowFade", {4}, false, true},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::string name =
            std::string(c.Mnemonic) + (c.Operands.empty() ? "" : " " + std::to_string(c.Operands[0].Value));
        FImageRunner run(code);
        run.Files.Files[{4, 2043}] = TimWithClut();
        run.Files.Files[{4, 170}] = TimWithClut();
        run.State().LoadedImage = ParsedTim(TimWithClut());
        run.Screen().RowFadeOn = true;
        run.Screen().RowFade = {0, 0, 256, 1};
        EXPECT_EQ(run.Step(c.Repeats ? 5 : 1), std::nullopt) << name;
        EXPECT_EQ(run.Pc(), c.Repeats ? 0 : DecodedLength(code)) << name;
        EXPECT_EQ(run.State().Yield, c.Yields) << name;
    }
}

// LoadTim 0 reads file 2,043 + the w of the LoadTim 1 right after it, an immediate when that instruction's
// flag byte has bit 0x80 and else the variable with its signedness; the image is held, and the pair's
// second instruction uploads the CLUT to row c + 232 and then the picture to (x, y), each yielding.
TEST(FieldImageOpcodesTest, LoadThenUploadReadsTheFileOfTheFollowingW)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand W;
        std::int64_t ExtraFlags;
        std::int32_t File;
    };
    const FCase cases[] = {
        {"an immediate 3", 3, ImmediateW, 2046},
        {"an immediate -3", 0xFFFD, ImmediateW, 2040},
        {"a signed variable of 3", SignedVariable, 0, 2046},
        {"a signed variable of -1", SignedVariable + 2, 0, 2042},
        {"an unsigned variable of 0xFFFF", UnsignedVariable, 0, 2043 + 0xFFFF},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("LoadTim", {0})
            .Emit("LoadTim", {1, c.W, Imm(640), Imm(16), Imm(1), Flags(c.ExtraFlags)})
            .Emit("Hang");
        FImageRunner run(code);
        run.Word(SignedVariable) = 3;
        run.Word(SignedVariable + 2) = 0xFFFF;
        run.Word(UnsignedVariable) = 0xFFFF;
        run.Files.Files[{4, c.File}] = TimWithClut();

        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Files.Reads, (FReads{{4, c.File}})) << c.Name;
        EXPECT_EQ(run.Pc(), 3) << c.Name;
        EXPECT_TRUE(run.State().Yield) << c.Name;
        ASSERT_TRUE(run.State().LoadedImage.has_value()) << c.Name;
        EXPECT_EQ(run.State().LoadedImage->PixelMode, 4) << c.Name;
        EXPECT_TRUE(run.Screen().Requests.empty()) << c.Name;

        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Pc(), 15) << c.Name;
        EXPECT_TRUE(run.State().Yield) << c.Name;
        EXPECT_EQ(run.Screen().Requests, (FRequests{Upload(0, 233, 4, 1, 0), Upload(640, 16, 1, 2, 4)}))
            << c.Name;
        std::vector<std::uint16_t> texels = ClutUnits;
        texels.insert(texels.end(), ClutPictureUnits.begin(), ClutPictureUnits.end());
        EXPECT_EQ(run.Screen().PixelBuffer, texels) << c.Name;
        EXPECT_EQ(run.Files.Reads.size(), 1u) << c.Name; // the upload reads nothing
        EXPECT_TRUE(run.State().LoadedImage.has_value()) << c.Name;
    }
}

// A LoadTim 0 in the bytecode's last three bytes reads its w and flag byte past the bytecode, as zeros:
// the variable at address 0.
TEST(FieldImageOpcodesTest, LoadTimAtTheBytecodesEndReadsZerosPastIt)
{
    Support::FScriptAssembler code;
    code.Emit("LoadTim", {0});
    const FBytes bytecode = Assemble(code);
    ASSERT_EQ(bytecode.size(), 3u);
    FImageRunner run(bytecode);
    run.Word(0) = 7;
    run.Files.Files[{4, 2050}] = TimWithoutClut();
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Files.Reads, (FReads{{4, 2050}}));
    EXPECT_EQ(run.Pc(), 3);
    EXPECT_TRUE(run.State().LoadedImage.has_value());
}

// An image that cannot be read, for LoadTim 0 (file 2,043 + w) and ShowCockpitHud (file 170): fault 25 with
// the file, 0 without a file reader; the pc stays on the second opcode byte, the image held before stays
// held and nothing is queued or shown.
TEST(FieldImageOpcodesTest, AnUnreadableImageFaultsWithItsFile)
{
    enum class EFiles
    {
        None,
        Missing,
        NotATim,
    };
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        EFiles Files;
        std::int32_t Argument;
    };
    const FCase cases[] = {
        {"LoadTim 0 without files", "LoadTim", {0}, EFiles::None, 0},
        {"LoadTim 0 of a missing file", "LoadTim", {0}, EFiles::Missing, 2048},
        {"LoadTim 0 of a file that is not a TIM", "LoadTim", {0}, EFiles::NotATim, 2048},
        {"ShowCockpitHud without files", "ShowCockpitHud", {}, EFiles::None, 0},
        {"ShowCockpitHud of a missing file", "ShowCockpitHud", {}, EFiles::Missing, 170},
        {"ShowCockpitHud of a file that is not a TIM", "ShowCockpitHud", {}, EFiles::NotATim, 170},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, c.Operands);
        if (c.Operands.size() == 1)
            code.Emit("LoadTim", {1, 5, Imm(0), Imm(0), Imm(0), Flags(ImmediateW)});
        code.Emit("Hang");
        FImageRunner run(code);
        run.State().LoadedImage = ParsedTim(TimWithoutClut());
        if (c.Files == EFiles::None)
            run.State().FileReader = nullptr;
        if (c.Files == EFiles::NotATim)
            run.Files.Files[{4, c.Argument}] = FBytes(32, 0xAB);

        EXPECT_EQ(run.Step(), 0) << c.Name;
        EXPECT_EQ(run.State().Fault, (FFieldScriptFault{25, c.Argument})) << c.Name;
        EXPECT_EQ(run.Pc(), 1) << c.Name;
        const FReads reads = c.Files == EFiles::None ? FReads{} : FReads{{4, c.Argument}};
        EXPECT_EQ(run.Files.Reads, reads) << c.Name;
        ASSERT_TRUE(run.State().LoadedImage.has_value()) << c.Name;
        EXPECT_EQ(run.State().LoadedImage->PixelMode, 16) << c.Name;
        EXPECT_TRUE(run.Screen().Requests.empty()) << c.Name;
        EXPECT_EQ(run.Screen().Cockpit.On, 0) << c.Name;
    }
}

// LoadTim 1 with nothing held, never or since a LoadTim that drops it (any b past 1): fault 26 (0), the
// pc on its second byte, nothing queued.
TEST(FieldImageOpcodesTest, AnUploadWithNothingHeldFaults)
{
    struct FCase
    {
        const char* Name;
        std::optional<std::int64_t> Drop;
    };
    const FCase cases[] = {
        {"never held", std::nullopt}, {"dropped by LoadTim 2", 2}, {"dropped by LoadTim 255", 255}};
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        if (c.Drop)
            code.Emit("LoadTim", {*c.Drop});
        const std::uint16_t upload = code.Offset();
        code.Emit("LoadTim", {1, 0, Imm(704), Imm(256), Imm(0)}).Emit("Hang");
        FImageRunner run(code);
        if (c.Drop)
        {
            run.State().LoadedImage = ParsedTim(TimWithClut());
            ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
            EXPECT_TRUE(run.State().Yield) << c.Name;
            EXPECT_FALSE(run.State().LoadedImage.has_value()) << c.Name;
        }
        EXPECT_EQ(run.Step(), upload) << c.Name;
        EXPECT_EQ(run.State().Fault, (FFieldScriptFault{26, 0})) << c.Name;
        EXPECT_EQ(run.Pc(), upload + 1) << c.Name;
        EXPECT_TRUE(run.Screen().Requests.empty()) << c.Name; // not even the backup
        EXPECT_FALSE(run.Screen().VramBackupHeld) << c.Name;
    }
}

// The backup is queued before the uploads only for x above 703 and y above 255, as signed values; the
// CLUT goes to x 0 of row c + 232 except for c = 255, which leaves it where its file put it; an image
// without a CLUT uploads its picture alone.
TEST(FieldImageOpcodesTest, UploadPlacesTheBackupAndTheClut)
{
    struct FCase
    {
        const char* Name;
        bool Clut;
        std::int16_t X;
        std::int16_t Y;
        std::int16_t Row;
        FRequests Requests;
    };
    const FCase cases[] = {
        {"(704, 256)", true, 704, 256, 0, {BackupSave, Upload(0, 232, 4, 1, 0), Upload(704, 256, 1, 2, 4)}},
        {"(703, 256)", true, 703, 256, 0, {Upload(0, 232, 4, 1, 0), Upload(703, 256, 1, 2, 4)}},
        {"(704, 255)", true, 704, 255, 0, {Upload(0, 232, 4, 1, 0), Upload(704, 255, 1, 2, 4)}},
        {"(-1, 256), x signed", true, -1, 256, 0, {Upload(0, 232, 4, 1, 0), Upload(-1, 256, 1, 2, 4)}},
        {"CLUT row 255", true, 0, 0, 255, {Upload(16, 480, 4, 1, 0), Upload(0, 0, 1, 2, 4)}},
        {"CLUT row 254", true, 0, 0, 254, {Upload(0, 486, 4, 1, 0), Upload(0, 0, 1, 2, 4)}},
        {"CLUT row -1", true, 0, 0, -1, {Upload(0, 231, 4, 1, 0), Upload(0, 0, 1, 2, 4)}},
        {"no CLUT, at (704, 256)", false, 704, 256, 3, {BackupSave, Upload(704, 256, 2, 1, 0)}},
    };
    for (const FCase& c : cases)
    {
        FImageRunner run(Instruction("LoadTim", {1, 0, Imm(c.X), Imm(c.Y), Imm(c.Row)}));
        run.State().LoadedImage = ParsedTim(c.Clut ? TimWithClut() : TimWithoutClut());
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Screen().Requests, c.Requests) << c.Name;
        EXPECT_EQ(run.Screen().VramBackupHeld, c.Requests.front().Kind == 3) << c.Name;
    }
}

// The held image keeps the places an upload gave it, so a later upload with CLUT row 255 sends the CLUT
// where the last one put it; reading another image replaces the held one with its CLUT or without one.
TEST(FieldImageOpcodesTest, TheHeldImageKeepsItsPlacesUntilReplaced)
{
    Support::FScriptAssembler code;
    code.Emit("LoadTim", {1, 0, Imm(100), Imm(200), Imm(8)})
        .Emit("LoadTim", {1, 0, Imm(300), Imm(400), Imm(255)})
        .Emit("LoadTim", {0})
        .Emit("LoadTim", {1, 6, Imm(0), Imm(0), Imm(8), Flags(ImmediateW)})
        .Emit("Hang");
    FImageRunner run(code);
    run.State().LoadedImage = ParsedTim(TimWithClut());
    run.Files.Files[{4, 2049}] = TimWithoutClut();
    for (int step = 0; step < 4; ++step)
        ASSERT_EQ(run.Step(), std::nullopt) << step;
    EXPECT_EQ(run.Screen().Requests,
              (FRequests{Upload(0, 240, 4, 1, 0), Upload(100, 200, 1, 2, 4), Upload(0, 240, 4, 1, 6),
                         Upload(300, 400, 1, 2, 10), Upload(0, 0, 2, 1, 12)}));
    ASSERT_TRUE(run.State().LoadedImage.has_value());
    EXPECT_FALSE(run.State().LoadedImage->Clut.has_value());
    EXPECT_EQ(run.State().LoadedImage->PixelMode, 16);
}

// ShowCockpitHud reads file 170, uploads its CLUT to (0, 232) and its picture to (896, 0) without keeping
// the image, and shows the cockpit: on, blink phase 0, its counter running on; no yield.
TEST(FieldImageOpcodesTest, ShowCockpitHudUploadsFile170AndShowsTheCockpit)
{
    struct FCase
    {
        const char* Name;
        bool Clut;
        FRequests Requests;
    };
    const FCase cases[] = {
        {"with a CLUT", true, {Upload(0, 232, 4, 1, 0), Upload(896, 0, 1, 2, 4)}},
        {"without a CLUT", false, {Upload(896, 0, 2, 1, 0)}},
    };
    for (const FCase& c : cases)
    {
        FImageRunner run(Instruction("ShowCockpitHud"));
        run.Files.Files[{4, 170}] = c.Clut ? TimWithClut() : TimWithoutClut();
        run.Screen().Cockpit.Phase = 3;
        run.Screen().Cockpit.Counter = 9;
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Files.Reads, (FReads{{4, 170}})) << c.Name;
        EXPECT_EQ(run.Screen().Requests, c.Requests) << c.Name;
        EXPECT_EQ(run.Screen().Cockpit.On, 1) << c.Name;
        EXPECT_EQ(run.Screen().Cockpit.Phase, 0) << c.Name;
        EXPECT_EQ(run.Screen().Cockpit.Counter, 9) << c.Name;
        EXPECT_FALSE(run.State().LoadedImage.has_value()) << c.Name;
        EXPECT_EQ(run.Pc(), 2) << c.Name;
        EXPECT_FALSE(run.State().Yield) << c.Name;
    }
}

// VramBackup 0 saves the kept corner once until a VramBackup of any other b restores it; a restore without
// a save queues nothing.
TEST(FieldImageOpcodesTest, VramBackupSavesOnceAndAnyOtherOperandRestores)
{
    Support::FScriptAssembler code;
    code.Emit("VramBackup", {1})
        .Emit("VramBackup", {0})
        .Emit("VramBackup", {0})
        .Emit("VramBackup", {7})
        .Emit("VramBackup", {1})
        .Emit("VramBackup", {0})
        .Emit("Hang");
    FImageRunner run(code);
    EXPECT_EQ(run.Step(6), std::nullopt);
    EXPECT_EQ(run.Pc(), 18);
    EXPECT_EQ(run.Screen().Requests, (FRequests{BackupSave, BackupRestore, BackupSave}));
    EXPECT_TRUE(run.Screen().VramBackupHeld);
}

// VramRowFade 0 a h keeps the rectangle (0, a, 256, h), queues it as kind 5 and yields; h as a signed
// value below 0 is fault 9 (h) with nothing set up. An unsigned variable of 0xFFFF is not negative and is
// kept as the 16-bit height -1.
TEST(FieldImageOpcodesTest, RowFadeSetUpByTopAndHeight)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Height; // in a variable
        std::uint16_t Variable;
        std::optional<FFieldScriptFault> Fault;
        std::int16_t KeptHeight;
    };
    const FCase cases[] = {
        {"height 32", 32, SignedVariable, std::nullopt, 32},
        {"height 0", 0, SignedVariable, std::nullopt, 0},
        {"height -1", 0xFFFF, SignedVariable, FFieldScriptFault{9, -1}, 0},
        {"height -32768", 0x8000, SignedVariable, FFieldScriptFault{9, -32768}, 0},
        {"an unsigned height of 0xFFFF", 0xFFFF, UnsignedVariable, std::nullopt, -1},
    };
    for (const FCase& c : cases)
    {
        FImageRunner run(Instruction("VramRowFade", {0, Imm(16), Var(c.Variable)}));
        run.Word(c.Variable) = c.Height;
        if (c.Fault)
        {
            EXPECT_EQ(run.Step(), 0) << c.Name;
            EXPECT_EQ(run.State().Fault, *c.Fault) << c.Name;
            EXPECT_EQ(run.Pc(), 1) << c.Name;
            EXPECT_FALSE(run.Screen().RowFadeOn) << c.Name;
            EXPECT_TRUE(run.Screen().Requests.empty()) << c.Name;
            continue;
        }
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_TRUE(run.Screen().RowFadeOn) << c.Name;
        EXPECT_EQ(run.Screen().RowFade, (std::array<std::int16_t, 4>{0, 16, 256, c.KeptHeight})) << c.Name;
        EXPECT_EQ(run.Screen().Requests, (FRequests{Request(5, 0, 16, 256, c.KeptHeight)})) << c.Name;
        EXPECT_FALSE(run.Screen().RowFadePending) << c.Name;
        EXPECT_TRUE(run.State().Yield) << c.Name;
        EXPECT_EQ(run.Pc(), 7) << c.Name;
    }
}

// VramRowFade 1 r v after a fade of (0, 16, 256, 32): rows 0 to 31 queue kind 6 with the rectangle, the row
// and the factor and mark the fade touched, without a yield; row 32 (the height), a negative row, or any
// row once VramRowFade 2 has ended the fade, is fault 26 (r) with the pc on the second opcode byte.
TEST(FieldImageOpcodesTest, RowsFadeOnlyInsideTheFade)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Row; // in a variable
        bool Ended;
        bool Faults;
    };
    const FCase cases[] = {
        {"row 0", 0, false, false},
        {"row 31", 31, false, false},
        {"row 32, the height", 32, false, true},
        {"row -1", 0xFFFF, false, true},
        {"row 0 after the fade ended", 0, true, true},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("VramRowFade", {0, Imm(16), Imm(32)});
        if (c.Ended)
            code.Emit("VramRowFade", {2});
        const std::uint16_t fade = code.Offset();
        code.Emit("VramRowFade", {1, Var(SignedVariable), Imm(20)}).Emit("Hang");
        FImageRunner run(code);
        run.Word(SignedVariable) = c.Row;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        if (c.Ended)
        {
            ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
            EXPECT_TRUE(run.State().Yield) << c.Name;
            EXPECT_FALSE(run.Screen().RowFadeOn) << c.Name;
        }
        run.Screen().Requests.clear();

        const std::int32_t row = static_cast<std::int16_t>(c.Row);
        if (c.Faults)
        {
            EXPECT_EQ(run.Step(), fade) << c.Name;
            EXPECT_EQ(run.State().Fault, (FFieldScriptFault{26, row})) << c.Name;
            EXPECT_EQ(run.Pc(), fade + 1) << c.Name;
            EXPECT_TRUE(run.Screen().Requests.empty()) << c.Name;
            EXPECT_FALSE(run.Screen().RowFadePending) << c.Name;
            continue;
        }
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Screen().Requests, (FRequests{FadedRow(16, 32, row, 20)})) << c.Name;
        EXPECT_TRUE(run.Screen().RowFadePending) << c.Name;
        EXPECT_FALSE(run.State().Yield) << c.Name;
        EXPECT_EQ(run.Pc(), fade + 7) << c.Name;
    }
}

// Each row fade lets the run start 32 more instructions: a run of budget 1 that fades a row goes on
// through 32 more.
TEST(FieldImageOpcodesTest, FadingARowExtendsTheRunBy32)
{
    Support::FScriptAssembler code;
    code.Emit("VramRowFade", {0, Imm(0), Imm(4)}).Emit("VramRowFade", {1, Imm(3), Imm(0)});
    for (int i = 0; i < 40; ++i)
        code.Emit("IncVar", {Var(SignedVariable)});
    code.Emit("Hang");
    FImageRunner run(code);
    ASSERT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.State().RunBudget, 33);
    ASSERT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Word(SignedVariable), 32);
    EXPECT_EQ(run.State().RunBudget, 33);
}

// VramRowFade 2 ends the fade and yields, 3 only yields; any other b repeats on its FE byte without a yield
// and leaves the fade as it is.
TEST(FieldImageOpcodesTest, RowFadeEndsYieldsOrRepeats)
{
    struct FCase
    {
        std::int64_t Operation;
        bool FadeOn;
        std::uint16_t Pc;
        bool Yields;
    };
    const FCase cases[] = {
        {2, false, 3, true},
        {3, true, 3, true},
        {4, true, 0, false},
        {255, true, 0, false},
    };
    for (const FCase& c : cases)
    {
        FImageRunner run(Instruction("VramRowFade", {c.Operation}));
        run.Screen().RowFadeOn = true;
        run.Screen().RowFade = {0, 8, 256, 8};
        EXPECT_EQ(run.Step(4), std::nullopt) << c.Operation;
        EXPECT_EQ(run.Pc(), c.Pc) << c.Operation;
        EXPECT_EQ(run.State().Yield, c.Yields) << c.Operation;
        EXPECT_EQ(run.Screen().RowFadeOn, c.FadeOn) << c.Operation;
        EXPECT_EQ(run.Screen().RowFade, (std::array<std::int16_t, 4>{0, 8, 256, 8})) << c.Operation;
        EXPECT_TRUE(run.Screen().Requests.empty()) << c.Operation;
    }
}

} // namespace
} // namespace Varnoth
