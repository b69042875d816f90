/*
 * Runs palette animations that fade or blend colours, either in a video memory rectangle or in the
 * nine-element colour matrix. StartClutAnimation sizes the buffers and fills the first and second
 * colours; StepClutAnimations advances the phase, turns it into a level and, when that level
 * changes, works out new colours. The result goes to video memory, into the matrix, or through
 * FeedLinkedClutAnimation into the first colours of another active animation, so chains share
 * those buffers. An animation ends when its level goes negative or it is stopped, and a video
 * memory one then puts its first colours back.
 */
#include "core/base/Result.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/gear/ModelArithmetic.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/PaletteFade.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace Varnoth
{
namespace
{

constexpr char StepsWithoutColours[] = "a CLUT animation steps without the colours it blends";
constexpr char FeedsPastColours[] = "a CLUT animation feeds past the colours of the one it feeds";
// Index into FixSwitches of the switch that keeps a feed within the source's rectangle.
constexpr std::uint8_t StageColoursSwitch = 2;

std::int16_t Low16(std::int64_t value) noexcept
{
    // Keeps the low 16 bits and reads them as signed, so 32,768 becomes -32,768 instead of being
    // clamped.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
}

// Kinds 0-3 name a VRAM rectangle, the others a block of the colour matrix.
bool IsVramKind(std::uint8_t kind) noexcept
{
    return kind < ClutMatrixScale;
}

FVramRect RectangleOf(const FClutAnimation& animation) noexcept
{
    return {animation.X, animation.Y, animation.Width, animation.Rows};
}

std::int16_t SizeOrFull(std::int16_t value) noexcept
{
    // A size of 0 stands for 256.
    return value == 0 ? std::int16_t{256} : value;
}

// The animation ends or stops: a VRAM animation writes its first colours back, then it holds nothing.
void EndAnimation(IBattleObjectsHost* host, FClutAnimation& animation)
{
    // Writes back the first colours as they are now, including any that a linked animation fed
    // into them. It must run before the buffers are cleared below.
    if (animation.HasFirst != 0 && IsVramKind(animation.Kind) && host != nullptr)
        host->UploadTexels(RectangleOf(animation), animation.FirstColours);
    animation.HasFirst = 0;
    animation.HasSecond = 0;
    animation.HasOutput = 0;
    animation.FirstColours.clear();
    animation.SecondColours.clear();
    animation.OutputColours.clear();
    // Frees the slot: StartClutAnimation accepts it again, and feeds and FSpillReader pass over
    // it.
    animation.Active = 0;
}

// The colours a feed reads: the source's output, then past its end its second and first colours and the
// output, second and first colours of every later active animation of the object's list; 0 past them all.
class FSpillReader
{
  public:
    // Holds views of the buffers, not copies, so none of them may be resized while the reader
    // lives. Colours that a feed writes into a later animation of the list are seen by reads that
    // come after.
    FSpillReader(const FBattleObject& object, const FClutAnimation& source)
    {
        Lists.push_back(source.OutputColours);
        Lists.push_back(source.SecondColours);
        Lists.push_back(source.FirstColours);
        const std::vector<FClutAnimation>& list = object.ClutAnimations;
        // The source is found by address. One that is not in the object's list adds no later
        // animations, because the search then starts at the end.
        std::size_t next = list.size();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (&list[i] == &source)
                next = i + 1;
        for (; next < list.size(); ++next)
        {
            if (list[next].Active == 0)
                continue;
            Lists.push_back(list[next].OutputColours);
            Lists.push_back(list[next].SecondColours);
            Lists.push_back(list[next].FirstColours);
        }
    }

    std::uint16_t At(std::int64_t index) const noexcept
    {
        if (index < 0)
            return 0;
        // Treats the lists as one long row. With 16 output, no second and 16 first colours, index
        // 20 leaves 4 after the output, passes the empty list and reads first colour 4.
        std::uint64_t rest = static_cast<std::uint64_t>(index);
        for (const std::span<const std::uint16_t>& list : Lists)
        {
            if (rest < list.size())
                return list[static_cast<std::size_t>(rest)];
            rest -= list.size();
        }
        return 0;
    }

  private:
    std::vector<std::span<const std::uint16_t>> Lists;
};

} // namespace

// Only the element's number is checked, not the column: column 4 of row 0 is element 4, the same
// as column 1 of row 1. Outside the nine it records a fault and returns null, so callers must test
// the pointer before use.
std::int16_t* FBattleObjects::ColourMatrixElement(std::int32_t column, std::int32_t row)
{
    const std::int64_t number = static_cast<std::int64_t>(column) + 3 * static_cast<std::int64_t>(row);
    if (number >= 0 && number < static_cast<std::int64_t>(ColourMatrix.size()))
        return &ColourMatrix[static_cast<std::size_t>(number)];
    Fail(JoinText("a CLUT animation reaches the colour matrix's element ", number, ", past its nine"));
    return nullptr;
}

// Fills a buffer for a video memory animation, either from a rectangle at (values[0], values[1])
// with the animation's own size or with one colour made from the three values. Other kinds, and a
// rectangle without a host, leave the zeros set at the start.
void FBattleObjects::ReadClutSource(std::vector<std::uint16_t>& colours, std::uint8_t kind,
                                    const FClutAnimation& rectangle,
                                    const std::array<std::int16_t, 3>& values)
{
    if (kind == ClutSourceRectangle)
    {
        if (Host != nullptr)
            Host->ReadVram({values[0], values[1], rectangle.Width, rectangle.Rows}, colours);
    }
    else if (kind == ClutSourceValues)
    {
        // Packs three 5-bit parts, the first value lowest: 1, 2, 3 give 1 + 64 + 3072 = 3137. The
        // third is not masked, so its bit 5 reaches the colour's top bit.
        const auto colour =
            static_cast<std::uint16_t>((static_cast<std::uint32_t>(values[2]) << 10) |
                                       ((static_cast<std::uint32_t>(values[1]) << 5) & 0x3E0u) |
                                       (static_cast<std::uint32_t>(values[0]) & 31u));
        std::fill(colours.begin(), colours.end(), colour);
    }
}

// The colour matrix's counterpart of ReadClutSource: a rectangle copies matrix elements from
// (values[0], values[1]) on, while plain values are stored as they are, one per row, without
// packing.
void FBattleObjects::FillClutSource(std::vector<std::uint16_t>& colours, std::uint8_t kind,
                                    const FClutAnimation& rectangle,
                                    const std::array<std::int16_t, 3>& values)
{
    if (kind != ClutSourceRectangle && kind != ClutSourceValues)
        return;
    const std::int64_t width = rectangle.Width;
    for (std::int32_t r = 0; r < rectangle.Rows && !HasFault(); ++r)
    {
        for (std::int32_t c = 0; c < rectangle.Width && !HasFault(); ++c)
        {
            // Indices only grow: once one falls past the vector, every later one does.
            const std::int64_t index = r * width + c;
            if (index >= static_cast<std::int64_t>(colours.size()))
                return;
            if (kind == ClutSourceRectangle)
            {
                const std::int16_t* element = ColourMatrixElement(values[0] + c, values[1] + r);
                if (element == nullptr)
                    return;
                colours[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(*element);
                continue;
            }
            // The value follows the matrix row, not the rectangle's: with Y 1, rows 0, 1 and 2
            // take values 1, 2 and 0. A negative sum can leave a negative remainder in C++, which
            // must not be used as an index.
            const std::int32_t registerNumber = (r + rectangle.Y) % 3;
            if (registerNumber < 0)
            {
                Fail("a CLUT animation fills a matrix row with a stale register's colour");
                return;
            }
            colours[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(values[registerNumber]);
        }
    }
}

void FBattleObjects::StartClutAnimation(FClutAnimation& animation, const FClutAnimationDesc& desc)
{
    // A running animation ignores a new start; it has to end or be stopped first.
    if (animation.Active != 0)
        return;
    animation.Active = 1;
    animation.Fed = 0;
    animation.Kind = desc.Kind;
    animation.Link = desc.Link;
    animation.Phase = 0;
    // No drawn level is negative, so -1 makes the first step that yields a level draw, whatever
    // that level is.
    animation.LastLevel = -1;
    animation.Speed = desc.Speed;
    animation.Divisor = desc.Divisor;
    animation.BaseLevel = desc.BaseLevel;
    animation.Curve = desc.Curve;
    animation.MatrixFeed = desc.MatrixFeed;

    // The caller may ask for all three colour sets; the kind decides which stay. Even kinds lose
    // the second colours and their source, and kinds with bit 2 lose the output, since their
    // results go into the matrix.
    std::uint32_t flags = desc.Flags;
    if ((desc.Kind & 1u) == 0)
        flags &= ~(ClutFlag::SecondSourceMask | ClutFlag::Second);
    if ((desc.Kind & 4u) != 0)
        flags &= ~ClutFlag::Output;

    std::int16_t width = SizeOrFull(desc.Width);
    const std::int16_t rows = SizeOrFull(desc.Rows);
    // Video memory widths are rounded up to even, after 0 has become 256: 5 gives 6, and 256 stays
    // 256.
    if (desc.Kind == ClutFade || desc.Kind == ClutBlend)
        width = Low16((static_cast<std::int32_t>(width) + 1) / 2 * 2);
    else if (desc.Kind != ClutMatrixScale && desc.Kind != ClutMatrixBlend)
        return;

    animation.X = desc.X;
    animation.Y = desc.Y;
    animation.Width = width;
    animation.Rows = rows;
    animation.ColourCount = static_cast<std::int32_t>(width) * rows;
    // A rectangle from sequence data may ask for up to 32,767 x 32,767 colours: more than video memory
    // holds (and the colour matrix far less) is refused before anything is allocated.
    if (animation.ColourCount > ClutAnimationMaxColours)
    {
        Fail(JoinText("a CLUT animation asks for ", width, " by ", rows,
                      " colours, more than video memory holds"));
        return;
    }

    animation.HasOutput = (flags & ClutFlag::Output) != 0 ? 1 : 0;
    animation.HasSecond = (flags & ClutFlag::Second) != 0 ? 1 : 0;
    animation.HasFirst = (flags & ClutFlag::First) != 0 ? 1 : 0;
    // A negative product gives empty buffers instead of a huge unsigned size.
    const std::size_t size = animation.ColourCount > 0 ? static_cast<std::size_t>(animation.ColourCount) : 0;
    animation.OutputColours.assign(animation.HasOutput != 0 ? size : 0, 0);
    animation.SecondColours.assign(animation.HasSecond != 0 ? size : 0, 0);
    animation.FirstColours.assign(animation.HasFirst != 0 ? size : 0, 0);

    const auto firstSource = static_cast<std::uint8_t>(flags & ClutFlag::FirstSourceMask);
    const auto secondSource =
        static_cast<std::uint8_t>((flags & ClutFlag::SecondSourceMask) >> ClutFlag::SecondSourceShift);
    const auto fills = [](std::uint8_t source)
    { return source == ClutSourceRectangle || source == ClutSourceValues; };
    // Checked before the fill, so a source never writes to a buffer that its flags left empty.
    if (fills(firstSource) && animation.HasFirst == 0)
    {
        Fail("a CLUT animation fills a first source it has no room for");
        return;
    }
    if (fills(secondSource) && animation.HasSecond == 0)
    {
        Fail("a CLUT animation fills a second source it has no room for");
        return;
    }

    if (IsVramKind(animation.Kind))
    {
        ReadClutSource(animation.FirstColours, firstSource, animation, desc.FirstSource);
        ReadClutSource(animation.SecondColours, secondSource, animation, desc.SecondSource);
    }
    else
    {
        FillClutSource(animation.FirstColours, firstSource, animation, desc.FirstSource);
        FillClutSource(animation.SecondColours, secondSource, animation, desc.SecondSource);
    }
}

void FBattleObjects::StepClutAnimations(FBattleObject& object, FClutAnimation& animation,
                                        std::int32_t extraFrames)
{
    if (animation.Active == 0)
        return;
    // One step covers the current frame and the extra ones: speed 16 with 2 extra frames adds 48
    // to the phase. The sum wraps at 16 bits, so a long-running phase can turn negative.
    const std::uint32_t frames = static_cast<std::uint32_t>(extraFrames) + 1u;
    const std::int16_t phase =
        Low16(static_cast<std::int64_t>(static_cast<std::uint16_t>(animation.Phase)) +
              static_cast<std::int64_t>((frames * static_cast<std::uint32_t>(animation.Speed)) & 0xFFFFu));

    const std::int16_t divisor = animation.Divisor;
    const std::int16_t base = animation.BaseLevel;
    std::int16_t level = 0;
    if (animation.Curve == 0)
    {
        // The swing is raised by 4096 so that a cosine of -4096 gives 0. A cosine of 4096 gives
        // 8192, which a divisor of 256 turns into 32 above the base level.
        const std::int16_t swing = Low16(CosFixed(phase) + 4096);
        level = Low16(base + ModelDivide(*this, swing, divisor));
    }
    else
    {
        const std::int16_t quotient = Low16(ModelDivide(*this, phase, divisor));
        if (animation.Curve == 1)
        {
            // Climbs from the base level and ends past 32. With base 0 and divisor 8, phase 256
            // gives 32 and is still drawn; phase 264 gives 33, hence -1, the sign to end.
            const std::int16_t x = Low16(quotient + base);
            level = x <= 32 ? x : std::int16_t{-1};
        }
        else if (animation.Curve == 2)
            level = Low16(base - quotient);
        else
            level = std::max(Low16(32 - quotient), base);
    }
    // A zero divisor faults; the animation stays as it was.
    if (divisor == 0)
        return;
    // Stored only now, so a step that faults on its divisor does not advance the animation.
    animation.Phase = phase;

    if (level < 0)
    {
        EndAnimation(Host, animation);
        return;
    }
    // An unchanged level skips the colour work, the upload and the feed to a linked animation
    // alike.
    if (level == animation.LastLevel)
        return;
    animation.LastLevel = level;

    if (animation.Kind == ClutFade || animation.Kind == ClutBlend)
    {
        if (animation.HasOutput == 0 || animation.HasFirst == 0 ||
            (animation.Kind == ClutBlend && animation.HasSecond == 0))
        {
            Fail(StepsWithoutColours);
            return;
        }
        // Bounded by the output buffer as well as the count, so the span never reaches past the
        // buffer.
        const std::size_t count = std::min(
            animation.ColourCount > 0 ? static_cast<std::size_t>(animation.ColourCount) : std::size_t{0},
            animation.OutputColours.size());
        const std::span<std::uint16_t> output(animation.OutputColours.data(), count);
        if (animation.Kind == ClutFade)
            ScaleClutColours(animation.FirstColours, level, output);
        else
            BlendClutTowards(animation.SecondColours, animation.FirstColours, level, output);
        // Only an unlinked animation shows its own output; a linked one leaves it to be fed to its
        // target below.
        if (animation.Link == ClutLinkNone && Host != nullptr)
            Host->UploadTexels(RectangleOf(animation), animation.OutputColours);
    }
    else if (animation.Kind == ClutMatrixScale || animation.Kind == ClutMatrixBlend)
    {
        const bool blend = animation.Kind == ClutMatrixBlend;
        if (animation.HasFirst == 0 || (blend && animation.HasSecond == 0))
        {
            Fail(StepsWithoutColours);
            return;
        }
        std::size_t i = 0;
        for (std::int32_t r = 0; r < animation.Rows && !HasFault(); ++r)
        {
            for (std::int32_t c = 0; c < animation.Width && !HasFault(); ++c, ++i)
            {
                if (i >= animation.FirstColours.size() || (blend && i >= animation.SecondColours.size()))
                    break;
                std::int16_t* element = ColourMatrixElement(animation.X + c, animation.Y + r);
                if (element == nullptr)
                    break;
                // The buffers are unsigned, but matrix elements are signed, so they are converted
                // before the arithmetic.
                const std::int64_t first = static_cast<std::int16_t>(animation.FirstColours[i]);
                if (blend)
                {
                    // Level 32 gives the first colour and level 0 the second. With first 4096,
                    // second 1024 and level 8 the result is 1024 + 3072 * 8 / 32 = 1792. Working
                    // in 64 bits keeps the product from overflowing.
                    const std::int64_t second = static_cast<std::int16_t>(animation.SecondColours[i]);
                    *element = Low16(second + (first - second) * level / 32);
                }
                else
                    *element = Low16(first * level / 32);
            }
        }
        if (HasFault())
            return;
    }

    // A link of 0 or more is an index into the same object's list, and one past the list feeds
    // nothing. ClutLinkScene names the one scene animation, which this class holds outside the
    // objects' lists.
    FClutAnimation* target = nullptr;
    if (animation.Link >= 0)
    {
        if (static_cast<std::size_t>(animation.Link) < object.ClutAnimations.size())
            target = &object.ClutAnimations[static_cast<std::size_t>(animation.Link)];
    }
    else if (animation.Link == ClutLinkScene)
        target = &SceneClutAnimation;
    if (target != nullptr && target->Active != 0)
        FeedLinkedClutAnimation(object, animation, *target);
}

void FBattleObjects::StopClutAnimation(FClutAnimation& animation)
{
    // Stopping takes the same path as a natural end, so the first colours are restored here too.
    if (animation.Active != 0)
        EndAnimation(Host, animation);
}

void FBattleObjects::FeedLinkedClutAnimation(FBattleObject& object, const FClutAnimation& source,
                                             FClutAnimation& target)
{
    // The overlap of the two rectangles along one axis: its length and the offsets into each.
    struct FSpan
    {
        std::int64_t Count = 0;
        std::int64_t SourceOffset = 0;
        std::int64_t TargetOffset = 0;
    };
    const auto overlap =
        [](std::int64_t sourceAt, std::int64_t sourceSize, std::int64_t targetAt, std::int64_t targetSize)
    {
        // Counts from the later of the two starts to the end of the rectangle that starts first,
        // without cutting to the other's size. Source at 16 and target at 24, both 16 wide, give
        // 16 + 16 - 24 = 8 columns from source offset 8.
        if (targetAt < sourceAt)
            return FSpan{targetSize + targetAt - sourceAt, 0, sourceAt - targetAt};
        return FSpan{sourceSize + sourceAt - targetAt, targetAt - sourceAt, 0};
    };
    const FSpan columns = overlap(source.X, source.Width, target.X, target.Width);
    const FSpan rowSpan = overlap(source.Y, source.Rows, target.Y, target.Rows);
    std::int64_t count = columns.Count;
    std::int64_t rows = rowSpan.Count;
    if (count < 1 || rows < 1)
        return;

    // Set as soon as the rectangles overlap, before the checks that may still refuse the feed.
    target.Fed = 1;
    const bool vramTarget = IsVramKind(target.Kind);
    // A video memory target needs the source's output colours, which matrix kinds do not have; a
    // matrix target needs a source marked MatrixFeed. Either way the target must have first
    // colours to write into.
    if (target.HasFirst == 0 || (vramTarget ? source.HasOutput == 0 : source.MatrixFeed == 0))
    {
        Fail("a CLUT animation feeds one from colours or into a source it does not have");
        return;
    }

    // Cuts the overlap to the source's rectangle, also when no switches are set. A source 8 wide
    // at 16 and a target 64 wide at 0 overlap by 48 columns, cut here to 8. With the switch off,
    // the longer reads run on into the source's next rows and then into FSpillReader's further
    // lists.
    if (FixSwitches == nullptr || (*FixSwitches)[StageColoursSwitch] != 0)
    {
        count = std::min<std::int64_t>(count, source.Width - columns.SourceOffset);
        rows = std::min<std::int64_t>(rows, source.Rows - rowSpan.SourceOffset);
        if (count < 1 || rows < 1)
            return;
    }

    std::vector<std::uint16_t>& colours = target.FirstColours;
    const std::int64_t size = static_cast<std::int64_t>(colours.size());
    // Finds the last index before anything is written, so a feed that would pass the end faults
    // with the target's colours untouched.
    const std::int64_t lastWritten =
        (rowSpan.TargetOffset + rows - 1) * target.Width + columns.TargetOffset + count - 1;
    if (lastWritten >= size)
    {
        Fail(FeedsPastColours);
        return;
    }

    // Built only for a video memory target; a matrix target takes its colours from the colour
    // matrix itself.
    const std::optional<FSpillReader> spill =
        vramTarget ? std::optional<FSpillReader>(std::in_place, object, source) : std::nullopt;
    for (std::int64_t i = 0; i < rows && !HasFault(); ++i)
    {
        for (std::int64_t j = 0; j < count; ++j)
        {
            const std::int64_t index = (rowSpan.TargetOffset + i) * target.Width + columns.TargetOffset + j;
            if (index < 0 || index >= size)
            {
                // Only a rectangle of negative size leads here.
                Fail(FeedsPastColours);
                return;
            }
            std::uint16_t colour = 0;
            if (spill)
                colour = spill->At(columns.SourceOffset + (rowSpan.SourceOffset + i) * source.Width + j);
            else
            {
                const std::int16_t* element =
                    ColourMatrixElement(static_cast<std::int32_t>(columns.SourceOffset + j),
                                        static_cast<std::int32_t>(rowSpan.SourceOffset + i));
                if (element == nullptr)
                    return;
                colour = static_cast<std::uint16_t>(*element);
            }
            // Replaces what the target blends from, not what it shows: the new colours appear once
            // the target works out its own output.
            colours[static_cast<std::size_t>(index)] = colour;
        }
    }
}

} // namespace Varnoth
