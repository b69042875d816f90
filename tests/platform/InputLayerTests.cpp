/*
 * Checks how raw pad and keyboard input becomes action values, and how input events pass through a
 * chain of preprocessors. In the first half, key and axis states are set on a mapping context, and
 * dead zone, scale and sign show up only when an action is read. In the second half, two pads
 * share one platform user until a press on the second one claims port two. From then on the ports'
 * preprocessor consumes that pad's events, until it is unregistered. The steps of each test build
 * on the state left by the earlier ones, so their order matters.
 */
#include "platform/ActionMapping.h"
#include "platform/InputDeviceMapper.h"
#include "platform/InputPreprocessors.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

constexpr int ViewZoom = ActionNumber(EControlAction::ViewZoom);
constexpr int Cross = ActionNumber(EControlAction::Cross);

TEST(ActionMappingTest, AppliesTheDeadZoneNegationAndTheLargestValue)
{
    FActionMappingContext context;
    FPadActions actions;
    actions.ApplyKeyBindings(MakeDefaultControls(ButtonLayoutUsa), context);
    struct FCase
    {
        float RightY;
        float Zoom;
    };
    // "-Gamepad_RightY": below 0.2 nothing, then scaled over 0.2..1 and negated: pushing up zooms out.
    const FCase cases[] = {{0.0f, 0.0f},  {0.2f, 0.0f},  {-0.19f, 0.0f},
                           {0.6f, -0.5f}, {-1.0f, 1.0f}, {1.5f, -1.0f}};
    // With 0.6 the result is (0.6 - 0.2) / 0.8 = 0.5, negated to -0.5. An input of 1.5 is limited
    // to full deflection and gives -1. The context is reused, so the last case leaves the axis at
    // 1.5 for the raw value check further down.
    for (const FCase& c : cases)
    {
        context.SetAxis("Gamepad_RightY", c.RightY);
        EXPECT_NEAR(context.ActionValue(ViewZoom), c.Zoom, 1e-6) << c.RightY;
    }
    // Of two keys of one action, the one of larger magnitude wins; a button is 1 while down.
    context.SetKeyDown("E", true);
    EXPECT_EQ(context.ActionValue(Cross), 1.0f);
    EXPECT_TRUE(context.IsKeyDown("E"));
    // Releases E without a key-up event.
    context.FlushPressedKeys();
    EXPECT_EQ(context.ActionValue(Cross), 0.0f);
    EXPECT_EQ(context.RawKeyValue("Gamepad_RightY"), 1.5f); // axes are not pressed keys
    EXPECT_TRUE(context.IsGamepadAxisKey("Gamepad_LeftTriggerAxis"));
    EXPECT_FALSE(context.IsGamepadAxisKey("MouseX"));
    EXPECT_FALSE(context.HasKey("NoSuchKey"));
    // A default binding to a key name the engine does not know could never fire, so every
    // mapping's key is looked up.
    for (const auto& mapping : context.GetMappings())
        EXPECT_TRUE(FindEngineKey(mapping.Key)) << mapping.Key;
}

// Logs key presses without consuming them, which shows which events got past the processors ahead
// of it.
class FRecordingProcessor final : public IInputPreprocessor
{
  public:
    FRecordingProcessor(std::vector<std::string>& log, std::string name) : Log(log), Name(std::move(name)) {}
    bool HandleKeyDown(std::string_view key, std::int32_t, bool) override
    {
        Log.push_back(Name + " " + std::string(key));
        return false;
    }

  private:
    // Held by reference, so the vector must outlive the processor.
    std::vector<std::string>& Log;
    std::string Name;
};

TEST(InputPreprocessorTest, PortTwosGamepadIsTakenBeforeTheOthersSeeIt)
{
    FInputDeviceMapper mapper;
    const std::int32_t first = mapper.AllocateDeviceId();
    const std::int32_t second = mapper.AllocateDeviceId();
    // Both pads start on platform user 0, so the later move of the second one to user 1 can be put
    // down to the claim.
    mapper.MapDevice(first, 0, true);
    mapper.MapDevice(second, 0, true);
    FPadPorts ports(mapper);
    ports.SecondPortInUse = true;
    ports.PortOneDevice = first;
    std::vector<std::string> log;
    std::vector<std::int32_t> claims;
    FRecordingProcessor listener(log, "listener");
    FPadPortsPreprocessor portsProcessor(ports, [&](std::int32_t device) { claims.push_back(device); });
    FInputPreprocessorChain chain;
    chain.Register(listener);
    // Registered after the listener, yet it must see events first: its type, not the order of
    // registration, puts it ahead. Otherwise the second pad's press would be logged too.
    chain.Register(portsProcessor, PadPortsPreprocessorType);
    EXPECT_FALSE(chain.KeyDown("Gamepad_FaceButton_Bottom", first, false));
    EXPECT_TRUE(chain.KeyDown("Gamepad_FaceButton_Bottom", second, false));
    EXPECT_EQ(claims, (std::vector<std::int32_t>{second}));
    EXPECT_EQ(log, (std::vector<std::string>{"listener Gamepad_FaceButton_Bottom"}));
    EXPECT_EQ(mapper.PlatformUserOf(second), 1);
    // Once the pad is claimed, its stick movements and key releases are consumed as well as its
    // presses.
    EXPECT_TRUE(chain.Analog("Gamepad_LeftX", second, 0.5f));
    EXPECT_TRUE(chain.KeyUp("Gamepad_FaceButton_Bottom", second));
    chain.Unregister(portsProcessor);
    EXPECT_FALSE(chain.KeyDown("Gamepad_FaceButton_Bottom", second, false));

    // A disconnection the mapper announces frees the port.
    mapper.OnConnectionChange(
        [&](std::int32_t device, bool connected)
        {
            if (!connected)
                ports.OnDeviceDisconnected(device);
        });
    // Reports the pad as disconnected under user 1, the one it was given by the claim.
    mapper.MapDevice(second, 1, false);
    EXPECT_EQ(ports.PortTwoDevice, NoInputDevice);
}

} // namespace
} // namespace Varnoth
