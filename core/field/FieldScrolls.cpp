#include "core/field/FieldScrolls.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// Offsets and speeds count sixteenths of a video-memory unit.
constexpr std::int32_t SubUnits = 16;
// "fix.scrollers_wrap_within_width" keeps an offset inside the width only while the width's sixteenths
// fit a 16-bit offset.
constexpr std::int32_t MostWrappedSubUnits = 32768;
constexpr std::size_t TimerWord = 5;
constexpr std::int32_t TimerStepTicks = 30; // the counter runs 0 to 30: one step every 31 ticks
constexpr std::uint8_t TimerStopped = 0x80;
constexpr std::uint8_t TimerCountsDown = 0x04;

FVramRequest LineCopy(std::int32_t x, std::int32_t y, std::int32_t width, std::int16_t height,
                      std::int32_t targetX, std::int32_t targetY) noexcept
{
    FVramRequest copy;
    copy.Kind = 0;
    copy.X = Wrap16(x);
    copy.Y = Wrap16(y);
    copy.Width = Wrap16(width);
    copy.Height = height;
    copy.TargetX = Wrap16(targetX);
    copy.TargetY = Wrap16(targetY);
    copy.Brightness = 128;
    return copy;
}

} // namespace

FLineScroll MakeLineScroll(std::int16_t x, std::int16_t y, std::uint16_t width, std::int16_t height,
                           std::int16_t rows, std::uint16_t targetX, std::uint16_t targetY, std::int8_t speed)
{
    FLineScroll scroll;
    scroll.X = x;
    scroll.Y = y;
    scroll.Width = width;
    scroll.Height = height;
    // The opcode refuses rows below 1; a scroll made otherwise has no rows and the console's quotient.
    scroll.RowHeight = Wrap16(ConsoleDivide(height, rows));
    scroll.TargetX = targetX;
    scroll.TargetY = targetY;
    const std::size_t count = rows > 0 ? static_cast<std::size_t>(rows) : 0;
    scroll.Speeds.assign(count, speed);
    scroll.Offsets.assign(count, 0);
    return scroll;
}

void StepLineScrolls(FFieldScreen& screen, bool wrapWithinWidth)
{
    screen.LineScrollRequests.clear();
    for (FLineScroll& scroll : screen.LineScrolls)
    {
        // A width of 0 is refused by the opcode and no save state brings a line scroll back; one made by
        // hand has nothing to copy and is skipped like one without rows (the modulo below needs a width).
        const std::size_t rows = std::min(scroll.Speeds.size(), scroll.Offsets.size());
        if (rows == 0 || scroll.Width == 0)
            continue;
        const std::int32_t width = scroll.Width;
        const std::int32_t span = width * SubUnits;
        const bool wrap = wrapWithinWidth && span <= MostWrappedSubUnits;
        std::int16_t rowY = scroll.Y;
        std::uint16_t rowTargetY = scroll.TargetY;
        for (std::size_t r = 0; r < rows; ++r)
        {
            const std::int32_t moved = scroll.Offsets[r] + scroll.Speeds[r];
            std::int16_t& offset = scroll.Offsets[r];
            if (wrap)
            {
                const std::int32_t rest = moved % span;
                offset = static_cast<std::int16_t>(rest < 0 ? rest + span : rest);
            }
            else
                offset = Wrap16(moved);
            // A negative offset's whole units read as a large unsigned value: without the fix the row jumps.
            const auto units = static_cast<std::uint16_t>(ShiftRightArithmetic(offset, 4));
            const std::int32_t g = units % width;
            if (scroll.RowHeight != 0)
            {
                if (g != 0)
                    screen.LineScrollRequests.push_back(LineCopy(scroll.X, rowY, g, scroll.RowHeight,
                                                                 scroll.TargetX + width - g, rowTargetY));
                if (g != width)
                    screen.LineScrollRequests.push_back(LineCopy(
                        scroll.X + g, rowY, width - g, scroll.RowHeight, scroll.TargetX, rowTargetY));
            }
            rowY = Add16(rowY, scroll.RowHeight);
            rowTargetY = static_cast<std::uint16_t>(rowTargetY + scroll.RowHeight);
        }
    }
}

void AddModelUvScroll(FFieldScreen& screen, std::int16_t actor, std::uint16_t packed)
{
    auto found = std::find_if(screen.UvScrolls.begin(), screen.UvScrolls.end(),
                              [actor](const FModelUvScroll& s) { return s.Actor == actor; });
    if (found == screen.UvScrolls.end())
    {
        screen.UvScrolls.push_back({actor, 0, 0});
        found = screen.UvScrolls.end() - 1;
    }
    found->Du = Wrap8(found->Du + Wrap8(packed & 0xFF));
    found->Dv = Wrap8(found->Dv + Wrap8(packed >> 8));
}

std::pair<std::int8_t, std::int8_t> FindModelUvScroll(const FFieldScreen& screen, std::int16_t actor) noexcept
{
    for (const FModelUvScroll& s : screen.UvScrolls)
        if (s.Actor == actor)
            return {s.Du, s.Dv};
    return {0, 0};
}

void StepFieldTimer(FFieldTimer& timer, std::span<std::uint16_t, 1024> variables) noexcept
{
    timer.Time = Add32(timer.Time, 1);
    if (timer.Time <= TimerStepTicks)
        return;
    timer.Time = 0;
    if ((timer.State & TimerStopped) != 0)
        return;
    std::uint16_t& value = variables[TimerWord];
    std::int32_t minutes = value >> 8;
    std::int32_t seconds = value & 0xFF;
    if ((timer.State & TimerCountsDown) != 0)
    {
        if (seconds > 0)
            --seconds;
        else if (minutes > 0)
        {
            --minutes;
            seconds = 59;
        }
    }
    else if (++seconds > 60) // 0:60 is shown before 1:00
    {
        seconds = 0;
        minutes = (minutes + 1) & 0xFF;
    }
    value = static_cast<std::uint16_t>((minutes << 8) | (seconds & 0xFF));
}

} // namespace Varnoth
