// The gear shop's model view: reading and placing the shown gear's model, switching to another member's
// gear, the model's slide and turn between its rest pose and a pose per screen, the two lamps, the spark
// and the flash around it, the textures the models upload and the draw list's gear view record.

#include "core/menu/GearShopMenu.h"

#include "core/fielddraw/FieldGearModels.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRandom.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace Varnoth
{

namespace
{

constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t CameraDistance = 512;
constexpr std::int32_t FullStep = 65536; // 1.0 in 16.16
constexpr std::uint8_t ShopGearCount = 17;
// The height table is indexed with 12 entries for a gear, so gear 16, the last, starts at entry
// 192 and has 16 left before this bound.
constexpr std::size_t HeightEntries = 208;
constexpr std::size_t PoseMask = 15;
constexpr std::size_t Places = 6;
constexpr std::uint8_t LastPlace = Places - 1;
// The planning count's loop stops once the units travelled reach the distance; this bound only ends a
// move whose step is 0.
constexpr std::int32_t MostPlanSteps = 1 << 16;

// The decorations' sheet frames.
constexpr std::int32_t FlashFirstFrame = 359;
constexpr std::int32_t SparkFirstFrame = 370;
constexpr std::uint16_t NoLampFrame = 0xFFFF;
constexpr std::uint8_t FlashDelayFrames = 4;
constexpr std::uint8_t LampLitDelay = 8;
constexpr std::uint8_t LampChangeDelay = 2;
constexpr std::uint8_t SparkDelayFrames = 1;
constexpr std::int16_t LampFlickerLow = 3;
constexpr std::int16_t LampFlickerHigh = 4;
constexpr std::int16_t SparkLitFirst = 3;
constexpr std::int16_t SparkLitLast = 10;
constexpr std::int16_t SparkFadeFirst = 2;
// The flash's start place and the two copies' offsets from it.
constexpr std::int16_t FlashStartX = 24;
constexpr std::int16_t FlashStartY = 110;
constexpr std::array<std::int32_t, 3> FlashCopyX{0, 8, 16};
constexpr std::array<std::int32_t, 3> FlashCopyY{0, 10, 20};
// Chances out of 256 of a new random place: the flash, a lit lamp, the lit spark (3 or less).
constexpr std::uint8_t FlashMoveBelow = 8;
constexpr std::uint8_t LampMoveBelow = 16;
constexpr std::uint8_t SparkMoveAtMost = 3;
// The upload tag of the gears' textures.
constexpr std::uint8_t GearUploadTag = 6;
// The widest and tallest image an FVramImage's 16-bit signed sizes hold.
constexpr std::uint16_t MostImageSide = 0x7FFF;

// |to - from| of two 32-bit values, wrapping as the console's subtraction did.
std::uint32_t Distance(std::int32_t from, std::int32_t to) noexcept
{
    // Unsigned arithmetic keeps the wrap defined: the lowest and highest 32-bit values are
    // 4,294,967,295 apart, which fits the unsigned result but would overflow a signed subtraction.
    const auto a = static_cast<std::uint32_t>(from);
    const auto b = static_cast<std::uint32_t>(to);
    return to < from ? a - b : b - a;
}

// (amount x 65,536) / over as the console's signed 32-bit division, the product wrapping.
std::int32_t StepFraction(std::uint32_t amount, std::uint32_t over) noexcept
{
    // The quotient is a 16.16 fraction: 100 over 400 gives 6,553,600 / 400 = 16,384, a quarter of
    // FullStep. An amount of 32,768 or more reaches the sign bit in this shift.
    const auto numerator = static_cast<std::int32_t>(amount << 16);
    const auto denominator = static_cast<std::int32_t>(over);
    if (denominator == 0)
        return 0;
    // Widened so that the one quotient past 32 bits (the lowest value over -1) wraps instead of trapping.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(numerator) / denominator);
}

// start - h when falling, else start + h, wrapping.
std::int32_t Advanced(std::int32_t start, std::int32_t h, bool falls) noexcept
{
    const auto s = static_cast<std::uint32_t>(start);
    const auto d = static_cast<std::uint32_t>(h);
    return static_cast<std::int32_t>(falls ? s - d : s + d);
}

// Whether the position has arrived at (or passed) the target in the direction of travel.
bool HasArrived(std::int32_t position, std::int32_t target, bool falls) noexcept
{
    // The comparison includes equality and overshoot because a step can jump over the target:
    // going from 0 to 100 in steps of 8, the position passes from 96 to 104.
    return falls ? position <= target : position >= target;
}

// The whole units of a 16.16 accumulator (arithmetic shift, as the console's).
std::int32_t WholeUnits(std::uint32_t travel) noexcept
{
    return static_cast<std::int32_t>(travel) >> 16;
}

// The frames a move along one axis counts while it has not arrived: an 8-bit count.
std::uint8_t CountMoveFrames(std::int32_t start, std::int32_t target, bool falls, std::int32_t step,
                             std::int32_t speed) noexcept
{
    // The planning repeats the sums StepGearTurn makes later, with the same step and speed, so the
    // count fits the real move. From 0 to 100 at a full step and a speed of 8, twelve frames end
    // short of the target (8 to 96) and the thirteenth arrives, so the result is 12: the arriving
    // frame is not counted.
    const std::uint32_t increment = static_cast<std::uint32_t>(step) * static_cast<std::uint32_t>(speed);
    std::uint32_t sum = 0;
    std::uint8_t count = 0;
    const std::uint32_t distance = Distance(start, target);
    for (std::int32_t k = 0; k < MostPlanSteps; ++k)
    {
        sum += increment;
        // Past 32,767 whole units the signed accumulator turns negative and the position test
        // alone would miss the target; the unsigned comparison with the distance still ends the
        // loop.
        if (HasArrived(Advanced(start, WholeUnits(sum), falls), target, falls) || (sum >> 16) >= distance)
            break;
        // The count wraps at 256. A step of 0 over a real distance runs through all 65,536 passes
        // and so comes back to 0, which the caller reads as no frames at all.
        ++count;
    }
    return count;
}

// A draw of the game's generator; without one the lowest value.
std::uint8_t RandomIn(std::uint32_t* seed, std::uint8_t lo, std::uint8_t hi) noexcept
{
    // Without a generator a draw from 0 to 255 gives 0, which passes every chance test below, so
    // the decorations then take place 0 at each roll.
    return seed != nullptr ? RandomBetween(*seed, lo, hi) : lo;
}

} // namespace

// Puts the view at its rest pose with no move running and the decorations dark. The statistics,
// the shown gear and any files waiting to be installed are left as they are.
void FGearShopMenu::ResetGearView() noexcept
{
    MoveFlags = 0;
    Depth = GearRestDepth;
    Height = GearRestHeight;
    StartDepth = GearRestDepth;
    StartHeight = GearRestHeight;
    StartTurn = GearRestTurn;
    // The targets matter as much as the positions: the next move copies them as its start, so a
    // stale target here would make the gear jump when that move begins.
    TargetDepth = GearRestDepth;
    TargetHeight = GearRestHeight;
    TargetTurn = GearRestTurn;
    DepthStep = 0;
    HeightStep = 0;
    TurnStep = 0;
    DepthTravel = 0;
    HeightTravel = 0;
    TurnTravel = 0;
    DepthFalls = 0;
    HeightFalls = 0;
    TurnFalls = 0;
    MoveSpeed = GearMoveSpeed;
    LampsOn = 0;
    FlashOn = 0;
    LampState = {};
    SparkState = GearLampState::Out;
    LampDelay = {};
    SparkDelay = 0;
    FlashDelay = 0;
    FlashFrame = 0;
    LampPhase = {};
    SparkPhase = 0;
    LampAtX = {};
    LampAtY = {};
    SparkAtX = 0;
    SparkAtY = 0;
    FlashAtX = 0;
    FlashAtY = 0;
    for (std::vector<FGpuPacket>& list : LampLists)
        list.clear();
    SparkList.clear();
    for (std::vector<FGpuPacket>& list : FlashLists)
        list.clear();
}

// First half of showing a gear: it fills PendingModel and leaves the view untouched, and
// InstallShownGear does the rest. On an error PendingModel keeps what it held before.
FOptionalError FGearShopMenu::ReadShownGearFiles(std::uint8_t gear)
{
    const bool hasModel =
        gear < ShopGearCount && MenuData != nullptr && MenuData->GearShopGears[gear].Model != -1;
    if (!hasModel)
        return FError("the gear shop shows gear " + std::to_string(gear) + ", which has no model");
    if (Services.Disc == nullptr || Services.FileIndex == nullptr)
        return FError("the gear shop reads its gears' files from a disc it was not given");
    TResult<FGearModel> files =
        LoadGearModel(*Services.Disc, *Services.FileIndex, MenuData->GearShopGears[gear].Model);
    if (!files)
        return files.Error();
    PendingModel = std::move(*files);
    return std::nullopt;
}

// Second half of showing a gear: it consumes the files read before, so each call needs its own
// successful ReadShownGearFiles. Statistics are drawn and switched on only after the model has
// been placed; on an error StatsShown keeps its value.
FOptionalError FGearShopMenu::InstallShownGear(std::uint8_t gear)
{
    if (!PendingModel)
        return FError("the gear shop shows a gear whose files it has not read");
    FGearModel files = std::move(*PendingModel);
    // Moving the value out leaves the optional engaged, so it must be reset by hand. Doing so
    // before the placing means that a refused model is not kept for another try.
    PendingModel.reset();
    // Without a record the entry names no model, which the placing refuses.
    const FGearShopEntry entry =
        gear < ShopGearCount && MenuData != nullptr ? MenuData->GearShopGears[gear] : FGearShopEntry{};
    if (FOptionalError error = LoadGearShopModel(GearView, entry, std::move(files)))
        return error;
    UploadGearTextures();
    DrawGearStats();
    StatsShown = 1;
    return std::nullopt;
}

// Replaces the shown gear over several menu frames: wait, free the old model, wait, read and
// install the new one, wait. It does nothing while any axis still moves or when fewer than two
// members are available.
FMenuTask FGearShopMenu::StartSwitchGear(bool backwards)
{
    if (MoveFlags != 0 || AvailableCount < 2)
        co_return;
    // SwitchIndex counts among the available members and wraps at both ends: with three of them,
    // going back from 0 gives 2 and going on from 2 gives 0.
    if (backwards)
        SwitchIndex = SwitchIndex <= 0 ? AvailableCount - 1 : SwitchIndex - 1;
    else
        SwitchIndex = SwitchIndex >= AvailableCount - 1 ? 0 : SwitchIndex + 1;

    // The (SwitchIndex + 1)-th available member.
    std::int32_t member = -1;
    // Turns the position among the available members into a character index. With members 0, 2 and
    // 3 available and SwitchIndex 1, member 0 raises the count to 1, member 1 is skipped and
    // member 2 is taken. If none matches, the member stays -1 and the gear becomes MenuNoGear.
    std::int32_t seen = 0;
    for (std::size_t c = 0; c < MemberAvailable.size(); ++c)
    {
        if (!MemberAvailable[c])
            continue;
        if (seen == SwitchIndex)
        {
            member = static_cast<std::int32_t>(c);
            break;
        }
        ++seen;
    }

    co_await AwaitMenuFrame(*this);
    if (GearView.Models)
        GearView.Models->FreeModel(GearShopSlot);
    co_await AwaitMenuFrame(*this);

    const std::uint8_t gear = member >= 0 ? GetCharacterGear(static_cast<std::uint32_t>(member)) : MenuNoGear;
    if (FOptionalError error = ReadShownGearFiles(gear))
        co_await SetError(error->What());
    ShownGear = gear;
    if (FOptionalError error = InstallShownGear(gear))
        co_await SetError(error->What());
    co_await AwaitMenuFrame(*this);
}

// Sends the gear from its last target to the pose of the selected grid cell and lights the
// decorations. The task ends when the lamps and the spark are lit, which does not depend on the
// slide having arrived.
FMenuTask FGearShopMenu::StartMoveGearToPose()
{
    const FGearShopTables& tables = ShopTables();
    // The start is the previous target and not the current Depth and Height. The two agree once
    // the previous move has arrived; begun earlier, the new move would jump to that target first.
    StartDepth = TargetDepth;
    StartHeight = TargetHeight;
    StartTurn = TargetTurn;

    TargetDepth = tables.GearDepth[ShownGear % ShopGearCount];
    // Each gear has 12 heights, four to a grid row: cell 1 at row offset 1 for gear 2 reads entry
    // 1 + 24 + 4 = 29. The sum is made in 64 bits so that it cannot overflow before the range
    // check, and an index outside the table gives height 0.
    const std::int64_t heightIndex =
        std::int64_t{GridSelected} + 12 * std::int64_t{ShownGear} + 4 * std::int64_t{GridRowOffset};
    TargetHeight = heightIndex >= 0 && heightIndex < static_cast<std::int64_t>(HeightEntries)
                       ? tables.GearHeight[static_cast<std::size_t>(heightIndex)]
                       : 0;
    TargetTurn = tables.GearTurn[static_cast<std::size_t>(PoseIndex())];
    // The plan reads the starts and targets, so both must be set by now; the flags that let
    // StepGearTurn run come after it.
    PlanGearMove();
    MoveFlags = GearMoveBit::All;

    FlashOn = 1;
    LampState = {GearLampState::Lighting, GearLampState::Lighting};
    SparkState = GearLampState::Lighting;
    LampDelay = {};
    SparkDelay = 0;
    FlashDelay = 0;
    FlashFrame = 0;
    LampPhase = {};
    SparkPhase = 0;
    FlashAtX = FlashStartX;
    FlashAtY = FlashStartY;
    LampsOn = 1;

    // These waits rely on TickGearView running meanwhile. Watching lamp 0 is enough because both
    // lamps start together and keep the same delays. Counted in ticks, the lamps are lit on the
    // tenth and the spark already on the fifth.
    while (LampState[0] != GearLampState::Lit)
        co_await AwaitMenuFrame(*this);
    while (SparkState != GearLampState::Lit)
        co_await AwaitMenuFrame(*this);
}

// Plans the way back to the rest pose and starts the fade without waiting for either. The lamp
// phases are kept, so the lamps fade from the phase they show; the flash goes on until a lamp is
// out.
void FGearShopMenu::ReturnGearToRest()
{
    LampState = {GearLampState::GoingOut, GearLampState::GoingOut};
    SparkState = GearLampState::GoingOut;
    // A lit lamp may have up to eight ticks left before its next change; clearing the delays lets
    // the fade begin on the next tick.
    LampDelay = {};
    SparkDelay = 0;
    LampsOn = 1;
    StartDepth = TargetDepth;
    StartHeight = TargetHeight;
    StartTurn = TargetTurn;
    TargetDepth = GearRestDepth;
    TargetHeight = GearRestHeight;
    TargetTurn = GearRestTurn;
    PlanGearMove();
    MoveFlags = GearMoveBit::All;
}

// Works out steps that bring depth, height and turn to their targets together. With distances of
// 100 and 400, depth gets 16,384 and height 65,536; at a speed of 8 they cover 2 and 8 units a
// frame, and both count 49 frames and arrive on the 50th. A turn of 1,024 over those 49 frames
// gets a step of 1,369,568, reaches 1,023 on frame 49 and also ends on the 50th.
void FGearShopMenu::PlanGearMove()
{
    DepthTravel = 0;
    HeightTravel = 0;
    TurnTravel = 0;
    DepthFalls = TargetDepth < StartDepth ? 1 : 0;
    HeightFalls = TargetHeight < StartHeight ? 1 : 0;

    // The longer axis moves at the full speed, the other in proportion.
    const std::uint32_t depthDistance = Distance(StartDepth, TargetDepth);
    const std::uint32_t heightDistance = Distance(StartHeight, TargetHeight);
    // Equal distances take the second branch. If both are 0, the height step is 0 and the depth
    // step full, and both axes arrive on their first step.
    if (depthDistance < heightDistance)
    {
        DepthStep = StepFraction(depthDistance, heightDistance);
        HeightStep = FullStep;
    }
    else
    {
        HeightStep = StepFraction(heightDistance, depthDistance);
        DepthStep = FullStep;
    }

    const std::uint8_t depthFrames =
        CountMoveFrames(StartDepth, TargetDepth, DepthFalls != 0, DepthStep, MoveSpeed);
    const std::uint8_t heightFrames =
        CountMoveFrames(StartHeight, TargetHeight, HeightFalls != 0, HeightStep, MoveSpeed);

    // The turn takes as many frames as the slower slide.
    TurnFalls = TargetTurn < StartTurn ? 1 : 0;
    const std::uint8_t frames = std::max(depthFrames, heightFrames);
    TurnStep = frames == 0 ? 0 : StepFraction(Distance(StartTurn, TargetTurn), frames);
}

// Advances the running move by one frame. Each axis clears its own bit of MoveFlags on arrival, so
// a value of 0 means that the whole move has ended, which StartSwitchGear requires.
void FGearShopMenu::StepGearTurn()
{
    const auto slide = [this](std::uint8_t bit, std::int32_t step, std::int32_t& travel, std::int32_t start,
                              std::int32_t target, bool falls, std::int32_t& position)
    {
        if ((MoveFlags & bit) == 0)
            return;
        const std::uint32_t moved = static_cast<std::uint32_t>(travel) +
                                    static_cast<std::uint32_t>(MoveSpeed) * static_cast<std::uint32_t>(step);
        travel = static_cast<std::int32_t>(moved);
        // The position is worked out again from the start and the total travel, so the fractions
        // dropped by the shift do not add up from frame to frame.
        const std::int32_t at = Advanced(start, WholeUnits(moved), falls);
        // The units travelled decide too: a slide of 32,768 or more (table values far apart) would pass
        // the accumulator's sign and never arrive, and leaving the shop waits for it.
        if (!HasArrived(at, target, falls) && (moved >> 16) < Distance(start, target))
            position = at;
        else
        {
            // Landing on the exact target removes the overshoot and makes the next move's start,
            // taken from the target, match what is shown.
            position = target;
            MoveFlags = static_cast<std::uint8_t>(MoveFlags & ~bit);
        }
    };
    slide(GearMoveBit::Depth, DepthStep, DepthTravel, StartDepth, TargetDepth, DepthFalls != 0, Depth);
    slide(GearMoveBit::Height, HeightStep, HeightTravel, StartHeight, TargetHeight, HeightFalls != 0, Height);

    if ((MoveFlags & GearMoveBit::Turn) == 0)
        return;
    // MoveSpeed has no part here: the turn's step was already divided by a number of frames that
    // includes the speed.
    const std::uint32_t turned =
        static_cast<std::uint32_t>(TurnTravel) + static_cast<std::uint32_t>(TurnStep);
    TurnTravel = static_cast<std::int32_t>(turned);
    std::int32_t angle = Advanced(StartTurn, WholeUnits(turned), TurnFalls != 0);
    // A turn without a step (neither slide counted a frame) would never arrive: it arrives at once; so
    // does a turn of 32,768 or more, whose step the console's signed arithmetic turned the wrong way.
    if (TurnStep == 0 || HasArrived(angle, TargetTurn, TurnFalls != 0) ||
        (turned >> 16) >= Distance(StartTurn, TargetTurn))
    {
        angle = TargetTurn;
        MoveFlags = static_cast<std::uint8_t>(MoveFlags & ~GearMoveBit::Turn);
    }
    // The turn is applied to the first skeleton entry's Y angle, keeping the low 16 bits. Without
    // a model nothing is written, but the travel and the flag above have already advanced, so the
    // move still ends.
    if (GearView.Models)
        if (FGearModelSlot* slot = GearView.Models->Slot(GearShopSlot);
            slot != nullptr && !slot->Skeleton.empty())
            slot->Skeleton[0].Angles.Y = static_cast<std::int16_t>(static_cast<std::uint32_t>(angle));
}

// Numbers the selected cell with four cells to a row, and masks the result so that it can index
// the 16-entry pose tables: cell 2 at row offset 3 gives 14, at row offset 4 it gives 18, which
// becomes 2.
std::int32_t FGearShopMenu::PoseIndex() const noexcept
{
    const std::uint32_t index =
        static_cast<std::uint32_t>(GridSelected) + 4u * static_cast<std::uint32_t>(GridRowOffset);
    return static_cast<std::int32_t>(index & PoseMask);
}

// Runs the decorations for one tick and rebuilds their draw lists when their delays allow;
// SubmitGearDecorations queues those lists. The lamps go before the flash's test because a lamp
// that goes out clears FlashOn, which stops the flash on the same tick.
void FGearShopMenu::TickGearView()
{
    if (LampsOn == 0)
        return;
    AnimateLamps();
    AnimateSpark();
    if (FlashOn == 0)
        return;
    if (FlashDelay != 0)
    {
        --FlashDelay;
        return;
    }
    const FGearShopTables& tables = ShopTables();
    // This is rolled only when the flash is redrawn, a chance of 1 in 32. X and Y are drawn
    // separately, so they may come from different table entries.
    if (RandomIn(Services.RandomSeed, 0, 255) < FlashMoveBelow)
    {
        FlashAtX = tables.FlashX[RandomIn(Services.RandomSeed, 0, LastPlace) % Places];
        FlashAtY = tables.FlashY[RandomIn(Services.RandomSeed, 0, LastPlace) % Places];
    }
    for (std::size_t k = 0; k < FlashLists.size(); ++k)
    {
        FlashLists[k].clear();
        if (MenuData != nullptr)
            MenuData->Sheet.DrawFrame(FlashFirstFrame + FlashFrame, FlashAtX + FlashCopyX[k],
                                      FlashAtY + FlashCopyY[k], FullScale, FlashLists[k]);
    }
    FlashFrame = FlashFrame == 0 ? 1 : 0;
    // Four waiting ticks follow each redraw, so the flash swaps between its two frames every fifth
    // tick.
    FlashDelay = FlashDelayFrames;
}

// Moves both lamps through their states. Lighting shows phases 0 to 3, each for three ticks, then
// the lamp is lit and alternates between phases 3 and 4, each for nine ticks. Going out counts
// down from the current phase to 0 at the lighting pace.
void FGearShopMenu::AnimateLamps()
{
    const FGearShopTables& tables = ShopTables();
    for (std::size_t i = 0; i < LampState.size(); ++i)
    {
        std::uint8_t& state = LampState[i];
        if (state == GearLampState::Out)
            continue;
        if (state == GearLampState::Lighting)
        {
            // While lighting, the place is looked up again on each tick, so it follows the grid
            // selection if that changes.
            const std::size_t place = tables.LampPlace[static_cast<std::size_t>(PoseIndex())] % Places;
            LampAtX[i] = tables.LampX[i];
            LampAtY[i] = tables.LampY[i][place];
        }
        else if (state == GearLampState::Lit && RandomIn(Services.RandomSeed, 0, 255) < LampMoveBelow)
        {
            // Only the height of a lamp varies; its X is fixed for each lamp. The roll comes
            // before the delay test and so happens on waiting ticks too, but a new place shows
            // only when the list is next rebuilt.
            LampAtX[i] = tables.LampX[i];
            LampAtY[i] = tables.LampY[i][RandomIn(Services.RandomSeed, 0, LastPlace) % Places];
        }

        if (LampDelay[i] != 0)
        {
            --LampDelay[i];
            continue;
        }

        std::vector<FGpuPacket>& list = LampLists[i];
        list.clear();
        // The phase is read before the state changes, so the drawing and the transition below work
        // from the same value. A phase outside the lamp's frame table draws nothing.
        const std::int16_t phase = LampPhase[i];
        if (MenuData != nullptr && phase >= 0 &&
            static_cast<std::size_t>(phase) < tables.LampFrames[i].size())
            for (const std::uint16_t frame : tables.LampFrames[i][static_cast<std::size_t>(phase)])
                if (frame != NoLampFrame)
                    MenuData->Sheet.DrawFrame(frame, LampAtX[i], LampAtY[i], FullScale, list);

        switch (state)
        {
        case GearLampState::Lit:
            // The lit lamp flickers between its last two phases.
            LampPhase[i] = phase == LampFlickerLow ? LampFlickerHigh : LampFlickerLow;
            LampDelay[i] = LampLitDelay;
            break;
        case GearLampState::Lighting:
            // On phase 3 the lamp becomes lit and its phase goes on to 4, from where the flicker
            // takes over.
            LampPhase[i] = static_cast<std::int16_t>(phase + 1);
            if (phase == LampFlickerLow)
                state = GearLampState::Lit;
            LampDelay[i] = LampChangeDelay;
            break;
        default:
            LampPhase[i] = static_cast<std::int16_t>(phase - 1);
            if (LampPhase[i] < 0)
            {
                state = GearLampState::Out;
                // The first lamp to go out ends the flash as well. Its phase stays at -1, which
                // StartMoveGearToPose sets back to 0 before lighting.
                FlashOn = 0;
            }
            LampDelay[i] = LampChangeDelay;
            break;
        }
    }
}

// Redraws the spark on every second tick and then picks its next phase: 0 to 2 while lighting, 3
// to 10 in a loop while lit, and 2 down to 0 while fading. Unlike the lamps, it rolls for a new
// place only on a tick that redraws.
void FGearShopMenu::AnimateSpark()
{
    if (SparkState == GearLampState::Out)
        return;
    if (SparkDelay != 0)
    {
        --SparkDelay;
        return;
    }
    const FGearShopTables& tables = ShopTables();
    if (SparkState == GearLampState::Lighting)
    {
        const std::size_t place = tables.LampPlace[static_cast<std::size_t>(PoseIndex())] % Places;
        // One place gives both coordinates here, while the lit spark below draws X and Y
        // separately and can combine two places.
        SparkAtX = tables.SparkX[place];
        SparkAtY = tables.SparkY[place];
    }
    else if (SparkState == GearLampState::Lit && RandomIn(Services.RandomSeed, 0, 255) <= SparkMoveAtMost)
    {
        SparkAtX = tables.SparkX[RandomIn(Services.RandomSeed, 0, LastPlace) % Places];
        SparkAtY = tables.SparkY[RandomIn(Services.RandomSeed, 0, LastPlace) % Places];
    }

    SparkList.clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(SparkFirstFrame + SparkPhase, SparkAtX, SparkAtY, FullScale, SparkList);
    SparkDelay = SparkDelayFrames;

    switch (SparkState)
    {
    case GearLampState::Lighting:
        ++SparkPhase;
        if (SparkPhase > SparkFadeFirst)
            SparkState = GearLampState::Lit;
        break;
    case GearLampState::Lit:
        SparkPhase = SparkPhase >= SparkLitLast ? SparkLitFirst : static_cast<std::int16_t>(SparkPhase + 1);
        break;
    case GearLampState::GoingOut:
        // The frame just drawn was still the last lit one. From here the spark jumps to phase 2,
        // whatever its lit phase was, and the fading state counts down from there.
        SparkPhase = SparkFadeFirst;
        SparkState = GearLampState::Fading;
        break;
    default:
        --SparkPhase;
        if (SparkPhase < 0)
            SparkState = GearLampState::Out;
        break;
    }
}

// Carries out the model set's queued texture uploads and copies, then empties the queues. The
// uploads go first, so a copy can take its source from a texture of the same batch. Without a
// video memory the observer still sees the uploads, but the copies are skipped because there is
// nothing to read.
void FGearShopMenu::UploadGearTextures()
{
    if (!GearView.Models)
        return;
    FGearModels& models = *GearView.Models;
    // The default tag is shared by other users of the memory object, so it is saved here and must
    // be put back on the way out; an early return between the two would leave the gear tag in
    // force.
    const std::uint8_t previousTag = Vram ? Vram->DefaultTag : 0;
    if (Vram)
        Vram->DefaultTag = GearUploadTag;
    const auto written = [this](const FVramImage& image)
    {
        if (VramObserver == nullptr)
            return;
        FVramImage tagged = image;
        tagged.Tag = GearUploadTag;
        VramObserver->OnUpload(tagged);
    };

    for (const FGearTextureUpload& upload : models.Uploads)
    {
        // An upload with fewer texels than its rectangle (or whose size has no 16-bit image form) is
        // refused by the memory; the observer does not see it either.
        const std::size_t texels = std::size_t{upload.Width} * std::size_t{upload.Height};
        // The sides are checked before the casts to 16-bit signed sizes below, where 32,768 would
        // turn negative.
        if (upload.Width > MostImageSide || upload.Height > MostImageSide || upload.Texels.size() < texels)
            continue;
        FVramImage image;
        image.X = upload.X;
        image.Y = upload.Y;
        image.Width = static_cast<std::int16_t>(upload.Width);
        image.Height = static_cast<std::int16_t>(upload.Height);
        image.Units = upload.Texels;
        if (Vram)
            Vram->Upload(image);
        written(image);
    }

    for (const FVramCopyRequest& copy : models.CopyRequests)
    {
        if (copy.Width <= 0 || copy.Height <= 0 || !Vram)
            continue;
        // The sizes come from the gear files: a copy reads at most the whole memory (its wrapped texels
        // would only repeat), so a 16-bit size never reads or allocates past 1,024 x 512.
        const FVramRect from{copy.SourceX, copy.SourceY,
                             static_cast<std::int16_t>(std::min<std::int32_t>(copy.Width, VramWidth)),
                             static_cast<std::int16_t>(std::min<std::int32_t>(copy.Height, VramConsoleRows))};
        FVramImage image;
        // The rectangle is read into a separate image before it is written. The destination is set
        // after the read, so nothing the read stores in the image can replace it.
        Vram->ReadRectInto(from, image);
        image.X = static_cast<std::uint16_t>(copy.DestinationX);
        image.Y = static_cast<std::uint16_t>(copy.DestinationY);
        Vram->CopyRect(image, from);
        written(image);
    }

    if (Vram)
        Vram->DefaultTag = previousTag;
    // StepGearModels comes through here on each call, so a queue left full would be uploaded again
    // each time.
    models.ClearPendingUploads();
}

// Queues the lists built by the tick and the statistics drawing. A lamp or spark that has gone out
// keeps its last packets, so the state tests are what hide it. The statistics depend on their own
// flag and are shown even when the decorations are off.
void FGearShopMenu::SubmitGearDecorations()
{
    if (LampsOn != 0)
    {
        if (FlashOn != 0)
            for (const std::vector<FGpuPacket>& list : FlashLists)
                QueuePrimitives(list);
        for (std::size_t i = 0; i < LampLists.size(); ++i)
            if (LampState[i] != GearLampState::Out)
                QueuePrimitives(LampLists[i]);
        if (SparkState != GearLampState::Out)
            QueuePrimitives(SparkList);
    }
    if (StatsShown != 0)
    {
        AppendPrimitive(MenuGeneralSlot, NameQuad);
        QueuePrimitives(StatFramesList);
        for (const std::vector<FGpuPacket>& list : FigureLists)
            QueuePrimitives(list);
    }
}

// Steps the models and then sends off pending textures, so anything queued by the step is uploaded
// in the same call. An error is recorded for the menu but does not stop the uploads or the light.
void FGearShopMenu::StepGearModels()
{
    if (FOptionalError error = GearView.Step())
    {
        ErrorText = error->What();
        ErrorSet = true;
    }
    UploadGearTextures();
    if (!GearView.Models)
        return;
    const std::optional<FFixedTransform> light =
        FindGearLightTransform(GearLightSlots(*GearView.Models), GetGearShopLightSetup());
    // When no light transform is found, the shared one keeps its earlier value.
    if (light && Services.GearLight != nullptr)
        *Services.GearLight = *light;
}

// Passes the zoom camera and the gear's place to the draw list. Height and Depth become the Y and
// Z translation; the turn is not part of this record, since StepGearTurn puts it into the
// skeleton.
void FGearShopMenu::WriteGearViewRecord()
{
    FMenuGearView& record = DrawList.GearView;
    record.CameraAngles = ZoomCamera.Angles;
    record.CameraShift = {ZoomCamera.Translation[0], ZoomCamera.Translation[1]};
    record.Distance = CameraDistance;
    record.ViewOn = ViewOn;
    record.Transform = MakeRotationMatrixXyz({0, 1024, 0});
    // This must follow the matrix assignment, which replaces the whole transform including its
    // translation.
    record.Transform.Translation = {0, Height, Depth};
}

// Built once on the first call and shared by reference afterwards. It starts from the default
// setup and replaces only the first row of the light matrix and the first column of the colour
// matrix, so the other lights keep their defaults.
const FModelLightSetup& GetGearShopLightSetup()
{
    static const FModelLightSetup setup = []
    {
        FModelLightSetup made = DefaultLightSetup();
        made.LightMatrix.At(0, 0) = 1350;
        made.LightMatrix.At(0, 1) = -3641;
        made.LightMatrix.At(0, 2) = 1350;
        for (int row = 0; row < 3; ++row)
            made.ColourMatrix.At(row, 0) = 1536;
        return made;
    }();
    return setup;
}

} // namespace Varnoth
