// Images read from the disc and uploaded to video memory, the cockpit HUD's picture, the video-memory
// backup and row fades.
//
// None of these opcodes writes video memory: they queue requests on the field screen (uploads of kind 2,
// the backup and restore of kinds 3 and 4, the row fade's rectangle and rows of kinds 5 and 6, all of
// brightness 128), which the field drawing carries out after the frame step. An image is read as file N of
// disc directory 4 through the state's file reader (the script machine's Files) and parsed as a TIM;
// LoadTim keeps it in the state's LoadedImage (the script machine's HeldImage) until it is uploaded or
// dropped. An image that cannot be read is fault 25 with its file (0 without a file reader), a missing
// image or a row outside the fade fault 26, a negative fade height fault 9; each leaves the pc.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldScreen.h"
#include "core/field/FieldServices.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/formats/TimImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The disc directory of the field's images.
constexpr std::int32_t ImageDirectory = 4;
// LoadTim 0 reads file FirstLoadTimFile + w.
constexpr std::int32_t FirstLoadTimFile = 2043;
// The cockpit HUD's picture and where its CLUT and picture go.
constexpr std::int32_t CockpitImageFile = 170;
constexpr std::uint16_t CockpitPictureX = 896;
constexpr std::uint16_t CockpitPictureY = 0;
// CLUTs go to x 0 of row ClutRowBase + c; c = KeepClutRow leaves the CLUT where its file puts it.
constexpr std::int32_t ClutRowBase = 232;
constexpr std::int32_t KeepClutRow = 255;
// An upload past both of these (x above 703, y above 255) may overwrite the kept area: the backup first.
constexpr std::int32_t BackupAboveX = 703;
constexpr std::int32_t BackupAboveY = 255;
// The row fade's rectangle: x 0, 256 wide.
constexpr std::int16_t RowFadeX = 0;
constexpr std::int16_t RowFadeWidth = 256;
constexpr std::uint16_t RowFadeRectKind = 5;
constexpr std::uint16_t RowFadeRowKind = 6;
// The instructions each row fade step lets the run start beside it.
constexpr std::int32_t RowFadeBudget = 32;

// File N of the image directory parsed as a TIM, or fault 25 (N; 0 without a file reader) and none.
std::optional<FTimImage> ReadImageFile(FFieldState& state, std::int32_t file)
{
    if (state.FileReader == nullptr)
    {
        state.Fault.Record(EFieldFault::ImageUnreadable, 0);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    if (!state.FileReader->ReadFile(ImageDirectory, file, bytes))
    {
        state.Fault.Record(EFieldFault::ImageUnreadable, file);
        return std::nullopt;
    }
    TResult<FTimImage> image = ReadTimImage(bytes);
    if (!image)
    {
        state.Fault.Record(EFieldFault::ImageUnreadable, file);
        return std::nullopt;
    }
    return std::move(*image);
}

// The picture moved to (x, y) and its upload queued.
void UploadAt(FFieldScreen& screen, FVramImage& image, std::uint16_t x, std::uint16_t y)
{
    image.X = x;
    image.Y = y;
    screen.QueueImageUpload(image);
}

// LoadTim 0: reads file 2,043 + w, where w and its flag byte (bit 0x80: a signed immediate) lie past this
// three-byte instruction, at the w operand and flag byte of the LoadTim 1 that follows it. The image read
// replaces any held one.
void ReadHeldImage(FFieldState& state)
{
    const std::int32_t file = Add32(FirstLoadTimFile, OperandFlagged(state, 5, 13, 0x80));
    std::optional<FTimImage> image = ReadImageFile(state, file);
    if (!image)
        return;
    state.LoadedImage = std::move(*image);
    Advance(state, 2);
    YieldRun(state);
}

// LoadTim 1 w x y c: the held image's CLUT to row c + 232 (kept in place for c = 255) and its picture to
// (x, y), the CLUT's upload first; the backup is queued before both for x above 703 and y above 255. The
// w operand is LoadTim 0's. The image stays held with its new places.
void UploadHeldImage(FFieldState& state)
{
    if (!state.LoadedImage)
    {
        state.Fault.Record(EFieldFault::ImageRowUnavailable, 0);
        return;
    }
    const std::int32_t x = OperandFlagged(state, 4, 10, 0x40);
    const std::int32_t y = OperandFlagged(state, 6, 10, 0x20);
    const std::int32_t clutRow = OperandFlagged(state, 8, 10, 0x10);
    FFieldScreen& screen = state.Screen;
    if (y > BackupAboveY && x > BackupAboveX)
        screen.QueueVramBackup();
    FTimImage& image = *state.LoadedImage;
    if (image.Clut)
    {
        if (clutRow != KeepClutRow)
        {
            image.Clut->X = 0;
            image.Clut->Y = static_cast<std::uint16_t>(clutRow + ClutRowBase);
        }
        screen.QueueImageUpload(*image.Clut);
    }
    UploadAt(screen, image.Picture, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    Advance(state, 11);
    YieldRun(state);
}

// LoadTim b (FE77): 0 reads an image and holds it, 1 uploads the held one, any other b drops it; each
// yields.
void LoadTim(FFieldState& state)
{
    switch (OperandByte(state, 1))
    {
    case 0:
        ReadHeldImage(state);
        return;
    case 1:
        UploadHeldImage(state);
        return;
    default:
        state.LoadedImage.reset();
        Advance(state, 2);
        YieldRun(state);
        return;
    }
}

// ShowCockpitHud (FEB1): the cockpit's picture (file 170) with its CLUT at (0, 232) and the picture at
// (896, 0), not kept; then the cockpit instruments are shown (on, blink phase 0, their counter running
// on; the script machine's ResetActorMoveState).
void ShowCockpitHud(FFieldState& state)
{
    std::optional<FTimImage> image = ReadImageFile(state, CockpitImageFile);
    if (!image)
        return;
    FFieldScreen& screen = state.Screen;
    if (image->Clut)
        UploadAt(screen, *image->Clut, 0, static_cast<std::uint16_t>(ClutRowBase));
    UploadAt(screen, image->Picture, CockpitPictureX, CockpitPictureY);
    screen.Cockpit.Show();
    Advance(state, 1);
}

// VramBackup b (FEA3): 0 saves the kept corner of video memory (once until restored), any other b
// restores it (when saved).
void VramBackup(FFieldState& state)
{
    if (OperandByte(state, 1) == 0)
        state.Screen.QueueVramBackup();
    else
        state.Screen.QueueVramRestore();
    Advance(state, 2);
}

// VramRowFade 0 a h: the row fade over x 0, y a, 256 x h is set up and its rectangle queued (kind 5);
// yields. A negative h is fault 9 (h).
void BeginRowFade(FFieldState& state)
{
    ExtendRunBudget(state, RowFadeBudget);
    const std::int32_t top = OperandValue(state, 2);
    const std::int32_t height = OperandValue(state, 4);
    if (height < 0)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, height);
        return;
    }
    FFieldScreen& screen = state.Screen;
    screen.RowFadeOn = true;
    screen.RowFade = {RowFadeX, Wrap16(top), RowFadeWidth, Wrap16(height)};
    FVramRequest request;
    request.Kind = RowFadeRectKind;
    request.X = screen.RowFade[0];
    request.Y = screen.RowFade[1];
    request.Width = screen.RowFade[2];
    request.Height = screen.RowFade[3];
    screen.Requests.push_back(request);
    YieldRun(state);
    Advance(state, 6);
}

// VramRowFade 1 r v: row r of the fade's rectangle with factor v (kind 6), without a yield. Without a fade
// set up, or a row outside 0 to the height less 1, fault 26 (r).
void FadeRow(FFieldState& state)
{
    ExtendRunBudget(state, RowFadeBudget);
    const std::int32_t row = OperandValue(state, 2);
    const std::int32_t factor = OperandValue(state, 4);
    FFieldScreen& screen = state.Screen;
    if (!screen.RowFadeOn || row < 0 || row >= screen.RowFade[3])
    {
        state.Fault.Record(EFieldFault::ImageRowUnavailable, row);
        return;
    }
    FVramRequest request;
    request.Kind = RowFadeRowKind;
    request.X = screen.RowFade[0];
    request.Y = screen.RowFade[1];
    request.Width = screen.RowFade[2];
    request.Height = screen.RowFade[3];
    request.Row = row;
    request.Factor = factor;
    screen.Requests.push_back(request);
    screen.RowFadePending = true;
    Advance(state, 6);
}

// VramRowFade b (FEDD): 0 sets a row fade up, 1 fades one of its rows, 2 ends it and yields, 3 only
// yields; any other b repeats the instruction.
void VramRowFade(FFieldState& state)
{
    switch (OperandByte(state, 1))
    {
    case 0:
        BeginRowFade(state);
        return;
    case 1:
        FadeRow(state);
        return;
    case 2:
        state.Screen.RowFadeOn = false;
        [[fallthrough]];
    case 3:
        YieldRun(state);
        Advance(state, 2);
        return;
    default:
        StepBackToPrefix(state);
        return;
    }
}

} // namespace

void RegisterImageOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE77, &LoadTim);
    registry.Set(0xFEB1, &ShowCockpitHud);
    registry.Set(0xFEA3, &VramBackup);
    registry.Set(0xFEDD, &VramRowFade);
}

} // namespace Varnoth
