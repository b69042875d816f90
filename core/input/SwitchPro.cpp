/*
 * Drives a Switch pad over a transport: starts it up, turns its input reports into a pad state and
 * builds its rumble reports. StartSwitchPad comes first; it tries the USB commands, then reads the
 * stick calibration from flash and switches features on through subcommands that share one running
 * packet number. The calibration it returns goes into ParseSwitchReport with the input reports and
 * is widened there as the sticks travel further. For rumble, ShouldSendRumble decides whether a
 * value is due, SwitchRumble builds the bytes and NoteRumbleSent records the send.
 */
#include "core/input/SwitchPro.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{
namespace
{

constexpr int Tries = 5;
constexpr std::uint64_t AnswerWaitMs = 100;
constexpr std::uint8_t UsbCommandReport = 0x80;
constexpr std::uint8_t UsbAnswerReport = 0x81;
constexpr std::uint8_t SubcommandReport = 0x01;
constexpr std::uint8_t SubcommandAnswerReport = 0x21;
constexpr std::uint8_t RumbleReport = 0x10;

constexpr std::int32_t FullCentre = 2048, FullExtent = 1003;
constexpr std::int32_t SimpleCentre = 0x8000, SimpleExtent = 0x4000;

std::uint8_t NextPacket(std::uint8_t packet) noexcept
{
    return static_cast<std::uint8_t>((packet + 1) & 0x0F);
}

// Reads until the awaited answer arrives, the deadline passes or a read comes back empty.
template <class TMatch> std::optional<FBytes> AwaitAnswer(ISwitchTransport& transport, TMatch&& matches)
{
    const std::uint64_t deadline = transport.NowMs() + AnswerWaitMs;
    for (;;)
    {
        const std::uint64_t now = transport.NowMs();
        if (now >= deadline)
            return std::nullopt;
        // The read gets just the time left, so a stream of other reports, which are dropped,
        // cannot stretch the wait. The check above keeps the unsigned difference from wrapping.
        std::optional<FBytes> report = transport.Read(static_cast<std::uint32_t>(deadline - now));
        if (!report)
            return std::nullopt;
        if (matches(*report))
            return report;
    }
}

void WriteUntilSent(ISwitchTransport& transport, FByteSpan report)
{
    for (int attempt = 0; attempt < Tries; ++attempt)
        if (transport.Write(report))
            return;
}

// Two 12-bit values share three bytes: the first takes byte 0 and the low half of byte 1, the
// second the high half of byte 1 and byte 2. The bytes 00 08 80 hold 2048 twice.
std::int32_t TwelveBitsFirst(FByteSpan b) noexcept
{
    return b[0] + (b[1] & 0x0F) * 256;
}
std::int32_t TwelveBitsSecond(FByteSpan b) noexcept
{
    return b[1] / 16 + b[2] * 16;
}

std::int32_t CentreOrDefault(std::int32_t centre) noexcept
{
    return centre >= 1025 && centre <= 3071 ? centre : FullCentre;
}

std::int32_t Extent(std::int32_t distance) noexcept
{
    // All bits clear or all set counts as no distance given, and 1433 x 7 / 10 = 1003 then equals
    // FullExtent. Other distances shrink to seven tenths, so a stick reads as fully deflected
    // before its recorded end: 1400 becomes 980.
    if (distance == 0 || distance == 0xFFF)
        distance = 1433;
    return distance < 2 ? 1 : distance * 7 / 10;
}

// One stick's nine bytes in one of the two orders: which three-byte group holds the centre, the
// distances below and the distances above.
void ReadStick(FSwitchCalibration& calibration, int firstAxis, FByteSpan nine, int centreAt, int belowAt,
               int aboveAt)
{
    const FByteSpan centre = nine.subspan(static_cast<std::size_t>(centreAt) * 3, 3);
    const FByteSpan below = nine.subspan(static_cast<std::size_t>(belowAt) * 3, 3);
    const FByteSpan above = nine.subspan(static_cast<std::size_t>(aboveAt) * 3, 3);
    const std::int32_t centres[2] = {TwelveBitsFirst(centre), TwelveBitsSecond(centre)};
    const std::int32_t belows[2] = {TwelveBitsFirst(below), TwelveBitsSecond(below)};
    const std::int32_t aboves[2] = {TwelveBitsFirst(above), TwelveBitsSecond(above)};
    for (int i = 0; i < 2; ++i)
    {
        // Values holds three numbers an axis: centre, extent below, extent above. Axes 0 and 1 are
        // the left stick's X and Y, 2 and 3 the right's, so the right stick starts at index 6.
        std::int32_t* axis = &calibration.Values[static_cast<std::size_t>((firstAxis + i) * 3)];
        axis[0] = CentreOrDefault(centres[i]);
        axis[1] = Extent(belows[i]);
        axis[2] = Extent(aboves[i]);
    }
}

void ReadLeftStick(FSwitchCalibration& c, FByteSpan nine)
{
    ReadStick(c, 0, nine, 1, 2, 0);
}
void ReadRightStick(FSwitchCalibration& c, FByteSpan nine)
{
    ReadStick(c, 2, nine, 0, 1, 2);
}

float CalibratedAxis(std::int32_t value, std::int32_t* axis) noexcept
{
    const std::int32_t d = value - axis[0];
    std::int32_t& extent = d < 0 ? axis[1] : axis[2];
    const std::int32_t magnitude = d < 0 ? -d : d;
    // A reading past the known extent becomes the new extent and stays in the calibration, so
    // results keep within -1 to 1. With centre 2048 and extent 1003, 3300 gives 1252 / 1252 = 1.0,
    // and a later 2674 gives 626 / 1252 = 0.5.
    if (magnitude > extent)
        extent = magnitude;
    if (extent <= 0)
        extent = 1;
    return static_cast<float>(d) / static_cast<float>(extent);
}

} // namespace

// The first 12 values serve the full reports' 12-bit sticks, the next 12 the simple report's
// 16-bit sticks. Flash data replaces values in the first half alone.
FSwitchCalibration::FSwitchCalibration() noexcept
{
    for (std::size_t axis = 0; axis < 4; ++axis)
    {
        Values[axis * 3 + 0] = FullCentre;
        Values[axis * 3 + 1] = FullExtent;
        Values[axis * 3 + 2] = FullExtent;
        Values[12 + axis * 3 + 0] = SimpleCentre;
        Values[12 + axis * 3 + 1] = SimpleExtent;
        Values[12 + axis * 3 + 2] = SimpleExtent;
    }
}

bool SendUsbCommand(ISwitchTransport& transport, std::uint8_t command, bool waitForAnswer)
{
    const std::uint8_t report[2] = {UsbCommandReport, command};
    for (int attempt = 0; attempt < Tries; ++attempt)
    {
        if (!transport.Write(report))
            continue;
        if (!waitForAnswer)
            return true;
        const auto answer =
            AwaitAnswer(transport, [command](const FBytes& r)
                        { return r.size() >= 2 && r[0] == UsbAnswerReport && r[1] == command; });
        if (answer)
            return true;
    }
    return false;
}

std::optional<FBytes> SendSubcommand(ISwitchTransport& transport, std::uint8_t& packetNumber, std::uint8_t id,
                                     FByteSpan arguments)
{
    for (int attempt = 0; attempt < Tries; ++attempt)
    {
        // The eight bytes after the packet number are what SwitchRumble builds for two motors at
        // 0: 00 01 40 40, twice.
        FBytes report = {SubcommandReport,
                         static_cast<std::uint8_t>(packetNumber & 0x0F),
                         0x00,
                         0x01,
                         0x40,
                         0x40,
                         0x00,
                         0x01,
                         0x40,
                         0x40,
                         id};
        report.insert(report.end(), arguments.begin(), arguments.end());
        packetNumber = NextPacket(packetNumber);
        if (!transport.Write(report))
            continue;
        const auto answer = AwaitAnswer(transport,
                                        [id](const FBytes& r) {
                                            // The answer has to carry the high bit of byte 13 and
                                            // repeat the id in byte 14; input reports arriving
                                            // meanwhile fail this and are skipped.
                                            return r.size() > 14 && r[0] == SubcommandAnswerReport &&
                                                   (r[13] & 0x80) != 0 && r[14] == id;
                                        });
        if (answer && answer->size() > 15)
            return FBytes(answer->begin() + 15, answer->end());
    }
    return std::nullopt;
}

std::optional<FBytes> ReadFlash(ISwitchTransport& transport, std::uint8_t& packetNumber,
                                std::uint32_t address, std::uint8_t length)
{
    std::uint8_t arguments[5];
    StoreU32Le(arguments, address);
    arguments[4] = length;
    const std::optional<FBytes> data = SendSubcommand(transport, packetNumber, 0x10, arguments);
    // The reply repeats the address and length before the data. Comparing them rejects a late
    // answer to another flash read, which has the same subcommand id and so passes
    // SendSubcommand's own check.
    if (!data || data->size() < static_cast<std::size_t>(length) + 5 || LoadU32Le(data->data()) != address ||
        (*data)[4] != length)
        return std::nullopt;
    return FBytes(data->begin() + 5, data->begin() + 5 + length);
}

FSwitchCalibration BuildSwitchCalibration(FByteSpan user, FByteSpan factory)
{
    FSwitchCalibration calibration;
    if (factory.size() >= 18)
    {
        ReadLeftStick(calibration, factory.subspan(0, 9));
        ReadRightStick(calibration, factory.subspan(9, 9));
    }
    // User calibration overrides the factory's stick by stick, and counts only behind its marker
    // bytes B2 A1. The left stick takes bytes 0 to 10 and the right 11 to 21, so one may come from
    // the user area while the other keeps the factory's values or the defaults.
    if (user.size() > 10 && user[0] == 0xB2 && user[1] == 0xA1)
        ReadLeftStick(calibration, user.subspan(2, 9));
    if (user.size() > 21 && user[11] == 0xB2 && user[12] == 0xA1)
        ReadRightStick(calibration, user.subspan(13, 9));
    return calibration;
}

FSwitchStartResult StartSwitchPad(ISwitchTransport& transport)
{
    FSwitchStartResult result;
    const std::uint8_t keepSending[2] = {UsbCommandReport, 0x04};
    if (SendUsbCommand(transport, 0x01, true))
    {
        result.Usb = true;
        if (!SendUsbCommand(transport, 0x02, true))
            return result;
        SendUsbCommand(transport, 0x03, true);
        SendUsbCommand(transport, 0x02, true);
        WriteUntilSent(transport, keepSending);
    }
    const std::optional<FBytes> user = ReadFlash(transport, result.PacketNumber, 0x8010, 22);
    const std::optional<FBytes> factory = ReadFlash(transport, result.PacketNumber, 0x603D, 18);
    result.Calibration = BuildSwitchCalibration(user ? FByteSpan(*user) : FByteSpan(),
                                                factory ? FByteSpan(*factory) : FByteSpan());
    const std::uint8_t enableVibration = 0x01;
    const bool vibration =
        SendSubcommand(transport, result.PacketNumber, 0x48, FByteSpan(&enableVibration, 1)).has_value();
    // Over USB the earlier answers already show that a pad is there. Otherwise, if both flash
    // reads and the vibration command brought no usable answer, the start ends without setting Ok.
    if (result.Usb)
    {
        const std::uint8_t fullReports = 0x30;
        SendSubcommand(transport, result.PacketNumber, 0x03, FByteSpan(&fullReports, 1));
        WriteUntilSent(transport, keepSending);
    }
    else if (!user && !factory && !vibration)
        return result;
    const std::uint8_t firstLight = 0x01;
    SendSubcommand(transport, result.PacketNumber, 0x30, FByteSpan(&firstLight, 1));
    result.Ok = true;
    return result;
}

bool ParseSwitchReport(FByteSpan r, FSwitchCalibration& calibration, FHidPadState& state) noexcept
{
    if (r.size() <= 11)
        return false;
    std::int32_t* c = calibration.Values.data();
    // Filled from scratch and copied out at the end, so released buttons clear and a rejected
    // report leaves state untouched.
    FHidPadState out;
    if (r[0] == 0x30 || r[0] == 0x31)
    {
        struct FBit
        {
            std::uint8_t Byte, Mask;
            std::uint32_t Button; // 0: a trigger
            bool LeftTrigger;
        };
        constexpr FBit bits[] = {
            {3, 0x01, HidButtons::FaceLeft, false},      {3, 0x02, HidButtons::FaceTop, false},
            {3, 0x04, HidButtons::FaceBottom, false},    {3, 0x08, HidButtons::FaceRight, false},
            {3, 0x40, HidButtons::RightShoulder, false}, {3, 0x80, 0, false},
            {4, 0x01, HidButtons::SpecialLeft, false},   {4, 0x02, HidButtons::SpecialRight, false},
            {4, 0x04, HidButtons::RightThumb, false},    {4, 0x08, HidButtons::LeftThumb, false},
            {5, 0x01, HidButtons::DPadDown, false},      {5, 0x02, HidButtons::DPadUp, false},
            {5, 0x04, HidButtons::DPadRight, false},     {5, 0x08, HidButtons::DPadLeft, false},
            {5, 0x40, HidButtons::LeftShoulder, false},  {5, 0x80, 0, true},
        };
        for (const FBit& bit : bits)
        {
            if ((r[bit.Byte] & bit.Mask) == 0)
                continue;
            if (bit.Button != 0)
                out.Buttons |= bit.Button;
            else if (bit.LeftTrigger)
                out.LeftTrigger = 1.0f;
            else
                out.RightTrigger = 1.0f;
        }
        out.LeftX = CalibratedAxis(TwelveBitsFirst(r.subspan(6, 3)), c + 0);
        out.LeftY = CalibratedAxis(TwelveBitsSecond(r.subspan(6, 3)), c + 3);
        out.RightX = CalibratedAxis(TwelveBitsFirst(r.subspan(9, 3)), c + 6);
        out.RightY = CalibratedAxis(TwelveBitsSecond(r.subspan(9, 3)), c + 9);
        state = out;
        return true;
    }
    if (r[0] == 0x3F)
    {
        const std::uint8_t b1 = r[1], b2 = r[2];
        if (b1 & 0x01)
            out.Buttons |= HidButtons::FaceBottom;
        if (b1 & 0x02)
            out.Buttons |= HidButtons::FaceRight;
        if (b1 & 0x04)
            out.Buttons |= HidButtons::FaceLeft;
        if (b1 & 0x08)
            out.Buttons |= HidButtons::FaceTop;
        if (b1 & 0x10)
            out.Buttons |= HidButtons::LeftShoulder;
        if (b1 & 0x20)
            out.Buttons |= HidButtons::RightShoulder;
        if (b1 & 0x40)
            out.LeftTrigger = 1.0f;
        if (b1 & 0x80)
            out.RightTrigger = 1.0f;
        if (b2 & 0x01)
            out.Buttons |= HidButtons::SpecialLeft;
        if (b2 & 0x02)
            out.Buttons |= HidButtons::SpecialRight;
        if (b2 & 0x04)
            out.Buttons |= HidButtons::LeftThumb;
        if (b2 & 0x08)
            out.Buttons |= HidButtons::RightThumb;
        out.Buttons |= HatButtons(r[3]);
        out.LeftX = CalibratedAxis(LoadU16Le(r.data() + 4), c + 12);
        // Y is negated here and not in the full reports, because the two layouts count it in
        // opposite directions.
        out.LeftY = -CalibratedAxis(LoadU16Le(r.data() + 6), c + 15);
        out.RightX = CalibratedAxis(LoadU16Le(r.data() + 8), c + 18);
        out.RightY = -CalibratedAxis(LoadU16Le(r.data() + 10), c + 21);
        state = out;
        return true;
    }
    return false;
}

std::uint8_t RumbleAmplitudeCode(std::uint8_t v) noexcept
{
    // Zero has no logarithm, and off has to stay apart from the faintest rumble, which the clamp
    // below holds at 1.
    if (v == 0)
        return 0;
    const double a = v / 255.0;
    double code;
    // The three curves nearly meet: 30 gives 15 and 31 gives 17, 58 gives 31 and 59 gives 32. At
    // 255 the result is about 99.9, which rounds to 100.
    if (a > 0.23)
        code = 32.0 * std::log2(v * 0.03411764705882352);
    else if (a > 0.12)
        code = 16.0 * std::log2(v * 0.06666666666666667);
    else
        code = 4.0 * std::log2(v * 0.034861176693699765) + 15.0;
    return static_cast<std::uint8_t>(Clamp(RoundToInt32(code), 1, 100));
}

FBytes SwitchRumble(std::uint8_t packetNumber, std::uint8_t smallMotor, std::uint8_t largeMotor)
{
    const std::uint8_t high = RumbleAmplitudeCode(smallMotor);
    const std::uint8_t low = RumbleAmplitudeCode(largeMotor);
    const std::uint8_t w0 = 0x00;
    const auto w1 = static_cast<std::uint8_t>(high * 2 + 1);
    // The large motor's code is split, its lowest bit going to the top of w2 and the rest to w3: a
    // code of 15 gives C0 and 47.
    const auto w2 = static_cast<std::uint8_t>(0x40 + (low & 1) * 0x80);
    const auto w3 = static_cast<std::uint8_t>(low / 2 + 0x40);
    return {RumbleReport, static_cast<std::uint8_t>(packetNumber & 0x0F), w0, w1, w2, w3, w0, w1, w2, w3};
}

bool ShouldSendRumble(const FRumblePacing& pacing, std::uint64_t nowMs, std::uint16_t value) noexcept
{
    const std::uint64_t since = nowMs >= pacing.LastMs ? nowMs - pacing.LastMs : 0;
    // Sends keep 30 ms apart whatever the value; an unchanged non-zero value goes again after 50
    // ms, an unchanged 0 not at all. After 300 at 1000 ms, a new value may go at 1030 and 300
    // again at 1050. A refused value is not stored, so the caller has to offer it again.
    if (pacing.Sent && since < 30)
        return false;
    if (value == pacing.LastValue && (value == 0 || since < 50))
        return false;
    return true;
}

// To be called after a send; the pacing test changes nothing itself, so an unrecorded send would
// not hold back the next.
void NoteRumbleSent(FRumblePacing& pacing, std::uint64_t nowMs, std::uint16_t value) noexcept
{
    pacing.Sent = true;
    pacing.LastMs = nowMs;
    pacing.LastValue = value;
}

} // namespace Varnoth
