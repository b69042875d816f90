// The gamepad device against the kernel's own HID layer: a virtual pad made through uhid is found by
// libudev, opened through hidraw, read and written, and the kernel's parser of its description (the
// axis ranges its input device reports) agrees with the value capabilities read here.

#include "Private/Input/HidPad.h"
#include "Private/Input/HidrawSystem.h"

#include "tests/support/input/HidDescriptionWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <linux/uhid.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint16_t VirtualVendor = 0x1209;
constexpr std::uint16_t VirtualProduct = 0x7A01;

Support::FGamepadDescriptionOptions VirtualPadOptions()
{
    Support::FGamepadDescriptionOptions options;
    options.Buttons = 10;
    options.AxisBits = 16;
    options.AxisMinimum = -32768;
    options.AxisMaximum = 32767;
    options.OutputBytes = 8;
    return options;
}

class FVirtualPad
{
  public:
    ~FVirtualPad()
    {
        if (Fd >= 0)
        {
            uhid_event destroy{};
            destroy.type = UHID_DESTROY;
            [[maybe_unused]] const ssize_t written = ::write(Fd, &destroy, sizeof destroy);
            ::close(Fd);
        }
    }

    // An empty text when the pad was made, else why not.
    std::string Create(const FBytes& description)
    {
        Fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (Fd < 0)
            return std::string("/dev/uhid cannot be opened: ") + std::strerror(errno);
        uhid_event create{};
        create.type = UHID_CREATE2;
        std::strncpy(reinterpret_cast<char*>(create.u.create2.name), "Varnoth virtual pad",
                     sizeof create.u.create2.name - 1);
        create.u.create2.rd_size = static_cast<__u16>(description.size());
        std::memcpy(create.u.create2.rd_data, description.data(), description.size());
        create.u.create2.bus = BUS_USB;
        create.u.create2.vendor = VirtualVendor;
        create.u.create2.product = VirtualProduct;
        if (::write(Fd, &create, sizeof create) != static_cast<ssize_t>(sizeof create))
            return std::string("the kernel refused the virtual pad: ") + std::strerror(errno);
        return {};
    }

    bool SendInput(const FBytes& data)
    {
        uhid_event input{};
        input.type = UHID_INPUT2;
        input.u.input2.size = static_cast<__u16>(data.size());
        std::memcpy(input.u.input2.data, data.data(), data.size());
        return ::write(Fd, &input, sizeof input) == static_cast<ssize_t>(sizeof input);
    }

    // The data of the next output report the kernel hands the pad: the device's reads block until the
    // kernel has an event for it, so the wait ends with the report however slowly it comes.
    std::optional<FBytes> NextOutput()
    {
        for (;;)
        {
            uhid_event event{};
            const ssize_t got = ::read(Fd, &event, sizeof event);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            if (event.type == UHID_OUTPUT)
                return FBytes(event.u.output.data, event.u.output.data + event.u.output.size);
        }
    }

  private:
    int Fd = -1;
};

// The hidraw device of the virtual pad, which the kernel adds on a worker of its own after the pad is made.
// Its appearance is the event waited on, looked for every 50 ms with no time limit (a pad that never
// appears is ended by the test runner's timeout).
std::string FindVirtualPad(FHidrawSystem& system)
{
    for (;;)
    {
        for (const std::string& path : system.ListDevicePaths())
        {
            auto file = system.Open(path, false);
            if (!file)
                continue;
            const auto info = file->Info();
            if (info && info->VendorId == VirtualVendor && info->ProductId == VirtualProduct)
                return path;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The event node of the input device the kernel made from the hidraw device, when there is one.
std::optional<std::filesystem::path> FindEventNode(const std::string& hidrawPath)
{
    namespace fs = std::filesystem;
    const fs::path inputs =
        fs::path("/sys/class/hidraw") / fs::path(hidrawPath).filename() / "device" / "input";
    std::error_code error;
    for (const auto& input : fs::directory_iterator(inputs, error))
        for (const auto& entry : fs::directory_iterator(input.path(), error))
            if (entry.path().filename().string().rfind("event", 0) == 0)
            {
                const fs::path node = fs::path("/dev/input") / entry.path().filename();
                if (fs::exists(node, error))
                    return node;
            }
    return std::nullopt;
}

TEST(UhidPeerTest, AVirtualPadIsFoundReadWrittenAndItsRangesAgree)
{
    if (!std::filesystem::exists("/dev/uhid"))
        GTEST_SKIP() << "the kernel offers no /dev/uhid here, so no virtual pad can be made";
    const Support::FGamepadDescriptionOptions options = VirtualPadOptions();
    const FBytes description = Support::WriteGamepadDescription(options);
    if (!std::filesystem::exists("/sys/class/hidraw"))
        GTEST_SKIP() << "the kernel makes no hidraw devices here, so the virtual pad would never show up";
    FVirtualPad virtualPad;
    if (const std::string why = virtualPad.Create(description); !why.empty())
        GTEST_SKIP() << why;
    FHidrawSystem system;
    const std::string path = FindVirtualPad(system);

    const FSecondsClock clock = []
    { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    std::unique_ptr<FHidPad> pad = OpenHidPad(system, path, clock);
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->Kind, EHidPadKind::Generic);
    EXPECT_EQ(pad->Name, "Varnoth virtual pad");
    EXPECT_EQ(pad->Description.InputReportLength, 12u);
    ASSERT_TRUE(pad->StartRead());

    // Buttons 1 and 10, hat 4 (down), the left stick full left.
    FBytes report = Support::WriteGamepadReport(options, (1u << 0) | (1u << 9), 4, {-32768, 0, 0, 32767});
    report.erase(report.begin()); // unnumbered: the kernel takes the data alone
    ASSERT_TRUE(virtualPad.SendInput(report));
    // The pad's reads never block: the report's arrival is looked for every 10 ms, with no time limit.
    FHidPadState state;
    for (;;)
    {
        ASSERT_TRUE(pad->Poll(state, clock()));
        if (state.Buttons != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(state.Buttons, HidButtons::FaceLeft | HidButtons::RightThumb | HidButtons::DPadDown);
    EXPECT_EQ(state.LeftX, -1.0f);
    EXPECT_EQ(state.RightY, -1.0f);

    const FBytes rumble = {0x00, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(pad->StartWrite(rumble));
    const std::optional<FBytes> output = virtualPad.NextOutput();
    ASSERT_TRUE(output) << "the kernel handed the virtual pad no output report";
    EXPECT_EQ(output->size(), rumble.size());
    EXPECT_TRUE(std::equal(rumble.begin() + 1, rumble.end(), output->begin() + 1));

    const std::optional<std::filesystem::path> eventNode = FindEventNode(path);
    if (!eventNode)
        GTEST_SKIP()
            << "the kernel made no input event node for the virtual pad, so its axis ranges cannot be "
               "compared";
    const int eventFd = ::open(eventNode->c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(eventFd, 0) << std::strerror(errno);
    const std::pair<int, std::uint16_t> axes[] = {
        {ABS_X, 0x30}, {ABS_Y, 0x31}, {ABS_Z, 0x32}, {ABS_RZ, 0x35}, {ABS_HAT0X, 0x39}};
    for (const auto& [code, usage] : axes)
    {
        const auto cap = std::find_if(pad->ValueCaps.begin(), pad->ValueCaps.end(),
                                      [usage = usage](const FHidValueCap& c) { return c.Usage == usage; });
        ASSERT_NE(cap, pad->ValueCaps.end()) << usage;
        input_absinfo info{};
        ASSERT_EQ(::ioctl(eventFd, EVIOCGABS(code), &info), 0) << code;
        if (usage == 0x39)
        {
            EXPECT_EQ(info.minimum, -1); // the kernel turns a hat into two axes of -1 to 1
            EXPECT_EQ(cap->LogicalMaximum - cap->LogicalMinimum, 7);
            continue;
        }
        EXPECT_EQ(info.minimum, cap->LogicalMinimum) << code;
        EXPECT_EQ(info.maximum, cap->LogicalMaximum) << code;
    }
    ::close(eventFd);
}

} // namespace
} // namespace Varnoth
