/*
 * Pins down how raw pad samples become the words the game reads. Each test pushes samples with a
 * frame number, port 1 first and port 2 last, and takes events back through Pop for port 1, PopRaw
 * for both ports, or TakeMerged for all waiting port 1 events in one. Pressed and repeat bits
 * depend on what earlier pushes held, so the loops feed frames in rising order, and the long ones
 * drain the sixteen slots as they go. The last test leaves the queue and counts down vibration
 * ticks instead.
 */
#include "core/input/ControlSettings.h"
#include "core/input/PadQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

// Leaves the other fields at their defaults, so a test that gives only buttons does not deflect
// the stick.
FPadSample Holding(std::uint16_t buttons)
{
    FPadSample sample;
    sample.Buttons = buttons;
    return sample;
}

// Every sample bit on both ports with both swap flags: where it lands in the game's pad word.
TEST(PadQueueTest, ConvertsEverySampleBitToTheGamePadWord)
{
    struct FCase
    {
        std::uint16_t Sample;
        std::uint16_t GameClear; // port 1 with the swap flag clear, and port 2 always
        std::uint16_t GameSet;   // port 1 with the swap flag set
    };
    // With the flag set the word is a plain exchange of the two bytes: Triangle, sample bit 12,
    // lands in bit 4. With it clear, bits 4 to 7 are mirrored as well, so Triangle ends in bit 7
    // and Circle in bit 6. The other twelve buttons come out the same either way.
    const FCase cases[] = {
        {SampleButtons::Select, GameButtons::Select, GameButtons::Select},
        {SampleButtons::L3, GameButtons::L3, GameButtons::L3},
        {SampleButtons::R3, GameButtons::R3, GameButtons::R3},
        {SampleButtons::Start, GameButtons::Start, GameButtons::Start},
        {SampleButtons::Up, GameButtons::Up, GameButtons::Up},
        {SampleButtons::Right, GameButtons::Right, GameButtons::Right},
        {SampleButtons::Down, GameButtons::Down, GameButtons::Down},
        {SampleButtons::Left, GameButtons::Left, GameButtons::Left},
        {SampleButtons::L2, GameButtons::L2, GameButtons::L2},
        {SampleButtons::R2, GameButtons::R2, GameButtons::R2},
        {SampleButtons::L1, GameButtons::L1, GameButtons::L1},
        {SampleButtons::R1, GameButtons::R1, GameButtons::R1},
        {SampleButtons::Triangle, 0x0080, 0x0010},
        {SampleButtons::Circle, 0x0040, 0x0020},
        {SampleButtons::Cross, 0x0020, 0x0040},
        {SampleButtons::Square, 0x0010, 0x0080},
    };
    for (const FCase& c : cases)
    {
        for (const bool flag : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "sample " << std::hex << c.Sample << " flag " << flag);
            FPadQueue queue;
            queue.FaceButtonsSwapped = flag ? 1 : 0;
            queue.Push(Holding(c.Sample), 0, Holding(c.Sample));
            // Dereferencing an empty optional is undefined; the push just above guarantees one
            // event. PopRaw is needed because Pop hands out port 1 alone.
            const FPadEvent event = *queue.PopRaw();
            EXPECT_EQ(event.Port1.Held, flag ? c.GameSet : c.GameClear);
            EXPECT_EQ(event.Port2.Held, c.GameClear); // port 2 ignores the flag
        }
    }
}

TEST(PadQueueTest, TheSampleBitsOfTheActionsGiveTheGameWordsTheGameTests)
{
    FPadQueue queue;
    std::uint16_t sample = 0;
    // Not every action has a pad bit, so PadBitOfAction gives an optional; these four have one.
    // Bits 3, 0, 10 and 11 make 0x0C09, which the byte exchange turns into 0x090C.
    for (const EControlAction action :
         {EControlAction::Start, EControlAction::Select, EControlAction::L1, EControlAction::R1})
        sample = static_cast<std::uint16_t>(sample | (1u << *PadBitOfAction(ActionNumber(action))));
    queue.Push(Holding(sample), 0, {});
    EXPECT_EQ(queue.Pop()->Held, GameButtons::ResetChord);
}

TEST(PadQueueTest, CrossAndCircleTogetherStayTwoBits)
{
    for (const bool flag : {false, true})
    {
        FPadQueue queue;
        queue.FaceButtonsSwapped = flag ? 1 : 0;
        const FPadSample both = Holding(SampleButtons::Cross | SampleButtons::Circle);
        queue.Push(both, 0, both);
        const FPadEvent event = *queue.PopRaw();
        // 0x0060 is bits 5 and 6, which the mirroring trades with each other, so both flag values
        // give the same word. Moving the bits one after the other in place would merge them into
        // one.
        EXPECT_EQ(event.Port1.Held, 0x0060);
        EXPECT_EQ(event.Port2.Held, 0x0060);
    }
}

TEST(PadQueueTest, BothFaceSwapsAgreeOnEveryWord)
{
    // The counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and never end
    // the loop.
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word)
    {
        const auto w = static_cast<std::uint16_t>(word);
        // ASSERT ends the test at the first bad word instead of printing up to 65536 failures. The
        // line after it holds that the swap undoes itself.
        ASSERT_EQ(SwapFaceButtons(w), SwapFaceButtonsPacked(w)) << word;
        ASSERT_EQ(SwapFaceButtons(SwapFaceButtons(w)), w) << word;
    }
}

// A button held from the first push: which events repeat it, at frame lengths 1 and 2.
TEST(PadQueueTest, RepeatsAHeldButtonAfterTheDelayOnThePeriodsBeats)
{
    for (const int frameLength : {1, 2})
    {
        SCOPED_TRACE(frameLength);
        FPadQueue queue;
        queue.SetRepeatTiming(frameLength);
        EXPECT_EQ(queue.InitialDelay, 32 * frameLength);
        EXPECT_EQ(queue.RepeatPeriod, 4 * frameLength);
        const std::uint32_t delay = 32u * static_cast<std::uint32_t>(frameLength);
        const std::uint32_t period = 4u * static_cast<std::uint32_t>(frameLength);
        std::vector<std::uint32_t> beats;
        // The end stops just before the fourth beat: at length 1, frames 0 to 43 give beats 32, 36
        // and 40; at length 2, frames 0 to 87 give 64, 72 and 80.
        for (std::uint32_t frame = 0; frame < delay + 3 * period; ++frame)
        {
            queue.Push(Holding(SampleButtons::Cross), frame, {});
            const FPadPortEvent event = *queue.Pop();
            EXPECT_EQ(event.Held, GameButtons::Cross);
            EXPECT_EQ(event.Pressed, frame == 0 ? GameButtons::Cross : 0) << frame;
            // The press on frame 0 raises Repeat too, so it is left out of the beats.
            if (frame > 0 && event.Repeat != 0)
                beats.push_back(frame);
            if (frame > 0 && frame < delay)
            {
                EXPECT_EQ(event.Repeat, 0) << frame;
            }
        }
        EXPECT_EQ(beats, (std::vector<std::uint32_t>{delay, delay + period, delay + 2 * period}));
    }
}

TEST(PadQueueTest, ASecondButtonRestartsTheDelayForBoth)
{
    FPadQueue queue;
    for (std::uint32_t frame = 0; frame < 40; ++frame)
    {
        queue.Push(Holding(SampleButtons::Cross), frame, {});
        queue.Pop();
    }
    // Frame 40 would have been a beat for Cross alone, after 32 and 36. The new button moves the
    // start of the delay to 40, so the next repeat is due at 40 + 32 = 72 and carries both
    // buttons.
    queue.Push(Holding(SampleButtons::Cross | SampleButtons::Square), 40, {});
    EXPECT_EQ(queue.Pop()->Pressed, GameButtons::Square);
    for (std::uint32_t frame = 41; frame < 72; ++frame)
    {
        queue.Push(Holding(SampleButtons::Cross | SampleButtons::Square), frame, {});
        EXPECT_EQ(queue.Pop()->Repeat, 0) << frame;
    }
    queue.Push(Holding(SampleButtons::Cross | SampleButtons::Square), 72, {});
    EXPECT_EQ(queue.Pop()->Repeat, GameButtons::Cross | GameButtons::Square);
}

// Pushes before the context knows the frame length, and a frame length that is not a length.
TEST(PadQueueTest, RepeatsWithoutTimingAndWithAFrameLengthBelowOne)
{
    // 999 is a marker, not a length: that round never calls SetRepeatTiming and shows the
    // defaults. The lengths -1 and 0 end up with the timing of length 1.
    for (const int frameLength : {-1, 0, 999})
    {
        FPadQueue queue;
        if (frameLength != 999)
            queue.SetRepeatTiming(frameLength);
        EXPECT_EQ(queue.InitialDelay, 32);
        EXPECT_EQ(queue.RepeatPeriod, 4);
        int repeats = 0;
        for (std::uint32_t frame = 0; frame < 48; ++frame)
        {
            queue.Push(Holding(SampleButtons::Up), frame, {});
            repeats += queue.Pop()->Repeat != 0 ? 1 : 0;
        }
        EXPECT_EQ(repeats, 1 + 4); // the press, then frames 32, 36, 40, 44
    }
    // 32 and 4 times this length do not fit in an int, so both results stop at the largest int
    // instead of turning negative.
    FPadQueue huge;
    huge.SetRepeatTiming(0x7FFFFFFF);
    EXPECT_EQ(huge.InitialDelay, 0x7FFFFFFF);
    EXPECT_EQ(huge.RepeatPeriod, 0x7FFFFFFF);
}

TEST(PadQueueTest, TheSeventeenthPushOverflowsAndKeepsTheQueue)
{
    FPadQueue queue;
    // Alternating the held button makes neighbouring records differ, so a shifted slot would show
    // in the comparison with last.
    for (std::uint16_t i = 0; i < 16; ++i)
        queue.Push(Holding(static_cast<std::uint16_t>(i % 2 ? SampleButtons::Up : 0)), i, {});
    EXPECT_FALSE(queue.Overflowed());
    const FPadEvent last = *queue.Peek(15);
    // The newest sample is the one dropped: the sixteen waiting records keep their places, and the
    // overflow flag remembers the loss until Clear.
    queue.Push(Holding(SampleButtons::Start), 16, {});
    EXPECT_TRUE(queue.Overflowed());
    EXPECT_EQ(queue.Count(), 16);
    EXPECT_EQ(*queue.Peek(15), last);
    EXPECT_FALSE(queue.Peek(16).has_value());
    queue.TakeMerged();
    EXPECT_TRUE(queue.Overflowed()); // merging does not clear it
    queue.Clear();
    EXPECT_FALSE(queue.Overflowed());
    EXPECT_EQ(queue.Count(), 0);
}

TEST(PadQueueTest, EmptyQueuesAnswerNothingAndChangeNothing)
{
    FPadQueue queue;
    EXPECT_FALSE(queue.Pop().has_value());
    EXPECT_FALSE(queue.PopRaw().has_value());
    EXPECT_EQ(queue.Head(), 0);
    EXPECT_EQ(queue.Count(), 0);
    const FPadPortEvent merged = queue.TakeMerged();
    EXPECT_EQ(merged, FPadPortEvent{});
    // 0x80 is the middle of the byte. Zeros would read as a stick pushed fully left and up.
    EXPECT_EQ(merged.StickX, 0x80);
    EXPECT_EQ(merged.StickY, 0x80);
    EXPECT_EQ(merged.Analog, 0);
}

TEST(PadQueueTest, MergesPortOneWordsAndKeepsTheNewestStick)
{
    FPadQueue queue;
    FPadSample first = Holding(SampleButtons::Up);
    first.StickOnly = SampleButtons::Up;
    first.StickX = 10;
    first.Analog = 1;
    FPadSample second = Holding(SampleButtons::L1);
    second.CameraButtons = SampleButtons::L1;
    second.StickX = 200;
    second.StickY = 20;
    // Port 2 holds Start in both pushes, so a merge that let the second port through would show in
    // Held.
    queue.Push(first, 0, Holding(SampleButtons::Start));
    queue.Push(second, 1, Holding(SampleButtons::Start));
    // Button words are ORed over both events, while the stick bytes and Analog come from the later
    // event alone: the first one's 10 and 1 vanish.
    const FPadPortEvent merged = queue.TakeMerged();
    EXPECT_EQ(merged.Held, GameButtons::Up | GameButtons::L1);
    EXPECT_EQ(merged.Pressed, GameButtons::Up | GameButtons::L1);
    EXPECT_EQ(merged.StickOnly, GameButtons::Up);
    EXPECT_EQ(merged.CameraButtons, GameButtons::L1);
    EXPECT_EQ(merged.StickX, 200);
    EXPECT_EQ(merged.StickY, 20);
    EXPECT_EQ(merged.Analog, 0);
    EXPECT_EQ(queue.Count(), 0);
}

TEST(PadQueueTest, TheRingWrapsAroundItsSixteenSlots)
{
    FPadQueue queue;
    for (std::uint32_t frame = 0; frame < 40; ++frame)
    {
        queue.Push(Holding(frame % 2 ? SampleButtons::Down : 0), frame, {});
        // Frames 0, 3 and so on up to 39 skip the pop. That is 14 of 40, so 40 - 26 = 14 events
        // stay. The count never reaches 16, while the write position passes the end of the ring
        // twice.
        if (frame % 3 != 0)
        {
            ASSERT_TRUE(queue.Pop().has_value());
        }
    }
    EXPECT_EQ(queue.Count(), 14);
    EXPECT_FALSE(queue.Overflowed());
    int popped = 0;
    while (queue.Pop())
        ++popped;
    EXPECT_EQ(popped, 14);
}

TEST(PadQueueTest, RecordsHaveTheirFixedByteLayouts)
{
    FPadSample sample;
    sample.Buttons = 0x1234;
    sample.StickOnly = 0x00F0;
    sample.StickX = 1;
    sample.StickY = 2;
    sample.Analog = 1;
    sample.CameraButtons = 0x0C00;
    // Words are stored low byte first, so 0x1234 becomes 0x34, 0x12. Byte 7 is zero and
    // CameraButtons starts at 8.
    const auto bytes = sample.ToBytes();
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 10>{0x34, 0x12, 0xF0, 0x00, 1, 2, 1, 0, 0x00, 0x0C}));
    EXPECT_EQ(FPadSample::FromBytes(bytes), sample);
    // One byte short of a record is refused, not read in part.
    EXPECT_FALSE(FPadSample::FromBytes(std::span(bytes).first(9)).has_value());

    FPadQueue queue;
    queue.Push(sample, 0, {});
    // Each port takes 14 bytes: the held word at 0, stick-only at 6, the stick bytes at 8 and 9,
    // Analog at 10, the camera word at 12. Port 2 follows from byte 14.
    const auto event = queue.PopRaw()->ToBytes();
    // Held: 0x1234 byte-exchanged is 0x3412; bit 4 moves to 7, the rest stays.
    EXPECT_EQ(event[0] | (event[1] << 8), 0x3482);
    EXPECT_EQ(event[6] | (event[7] << 8), 0xF000);   // stick-only directions land in 12 to 15
    EXPECT_EQ(event[12] | (event[13] << 8), 0x000C); // L1 and R1 land in 2 and 3
    EXPECT_EQ(event[8], 1);
    EXPECT_EQ(event[9], 2);
    EXPECT_EQ(event[10], 1);
    EXPECT_EQ(event[14 + 8], 0x80); // port 2's empty stick
}

TEST(PadVibrationTest, CountsDownAndReportsOnFromTheCounter)
{
    FPadVibration vibration;
    vibration.Set(0, 1);
    vibration.Set(1, 2);
    vibration.Set(2, 9); // no such port
    // On reflects the counter as it was before this tick lowered it, so a count of n gives n ticks
    // on: counters 1 and 2 give On 1, 1, then 0, 1, then 0, 0.
    vibration.Tick();
    EXPECT_EQ(vibration.On, (std::array<std::uint8_t, 2>{1, 1}));
    EXPECT_EQ(vibration.Counters, (std::array<std::uint16_t, 2>{0, 1}));
    vibration.Tick();
    EXPECT_EQ(vibration.On, (std::array<std::uint8_t, 2>{0, 1}));
    vibration.Tick();
    EXPECT_EQ(vibration.On, (std::array<std::uint8_t, 2>{0, 0}));
    // A counter at 0 stays there; wrapping to 0xFFFF would switch the motor on again.
    EXPECT_EQ(vibration.Counters, (std::array<std::uint16_t, 2>{0, 0}));
}

} // namespace
} // namespace Varnoth
