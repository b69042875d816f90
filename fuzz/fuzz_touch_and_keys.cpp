// Runs a stream of touch and gamepad key events through the on-screen pad and the key listener, as the
// viewport client and the key listener's pre-processor feed them, with frames that read the pad between:
// fingers of any id (a start for a finger already down among them) at any position, not-a-number and
// infinities included, keys of any device, repeats, capture with and without combinations, and command
// chords of touch buttons and of keys.
//
// Every run stays defined, and: no pad bit is held without a live finger (with no finger down, a second
// read of the pad is empty); a held-back chord button and the touch chord's waiting bit are always down;
// a release (of a finger or a key) and a repeat never complete a chord, nor does anything while capturing;
// a released key is not held; the fingers' ids stay distinct.
//
// The input's layout: fuzz/TouchAndKeysInput.h.

#include "core/input/ControlSettings.h"
#include "core/input/KeyListener.h"
#include "core/input/TouchControls.h"
#include "fuzz/TouchAndKeysInput.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class FNoForwarding final : public IKeyForwarder
{
  public:
    bool Forward(std::string_view, std::int32_t, EKeyEventKind, float) override { return false; }
};

const FControlSettings& ChordControls()
{
    static const FControlSettings controls = []
    {
        FControlSettings made = MakeDefaultControls(ButtonLayoutUsa);
        const auto add = [&](int action, std::string_view chord)
        { made.AssignKey(action, made.CountKeys(action, EKeyKind::Gamepad), chord); };
        add(FirstCommandAction + 0, "Gamepad_LeftShoulder+Gamepad_FaceButton_Top");
        add(FirstCommandAction + 1, "Gamepad_DPad_Up+Gamepad_FaceButton_Bottom");
        add(FirstCommandAction + 2, "Gamepad_LeftStick_Right+Gamepad_RightShoulder");
        add(FirstCommandAction + 3, "Gamepad_FaceButton_Top+Gamepad_LeftShoulder");
        add(FirstCommandAction + 4, "Gamepad_Special_Left+Gamepad_Special_Right");
        return made;
    }();
    return controls;
}

void CheckTouchState(const FTouchControls& touch, const FKeyListenerState& listener)
{
    const std::uint16_t down = touch.GetPadBits();
    Check((touch.SuppressedBits & ~down) == 0);
    Check((listener.TouchChord & ~down) == 0);
    if (touch.Touches.empty())
        Check(down == 0);
    for (std::size_t i = 0; i < touch.Touches.size(); ++i)
        for (std::size_t j = i + 1; j < touch.Touches.size(); ++j)
            Check(touch.Touches[i].Id != touch.Touches[j].Id);
    if (listener.Listening)
        Check(listener.PendingCommands == 0);
}

// A read of the pad; with no finger down, the read after it holds nothing.
void ReadFrame(FTouchControls& touch, const FControlSettings& controls)
{
    const FPadSample sample = touch.ReadPad(controls);
    Check(((sample.StickOnly & ~sample.Buttons)) == 0);
    if (!touch.Touches.empty())
        return;
    const FPadSample empty = touch.ReadPad(controls);
    Check(empty.Buttons == 0 && empty.StickOnly == 0 && empty.StickX == 0x80 && empty.StickY == 0x80);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FTouchAndKeysFuzzInput input = ReadTouchAndKeysFuzzInput(data, size);
    const FControlSettings& controls = ChordControls();
    const float aspect = TouchAndKeysFuzzAspect(input.Aspect);
    FTouchControls touch(aspect, (input.Options & TouchAndKeysFuzzStick) != 0 ? TouchMovementStick
                                                                              : TouchMovementDPad);
    FKeyListenerState listener;
    FNoForwarding forwarder;

    const auto touchEvent = [&](auto&& change, bool release)
    {
        const std::uint16_t before = touch.GetPadBits();
        const std::uint8_t pending = listener.PendingCommands;
        const std::uint16_t suppressed = touch.SuppressedBits;
        change();
        ApplyTouchInput(listener, touch, before, controls);
        if (release)
        {
            Check((listener.PendingCommands & ~pending) == 0);
            Check((touch.SuppressedBits & ~suppressed) == 0);
        }
        CheckTouchState(touch, listener);
    };

    for (const FTouchAndKeysFuzzEvent& event : input.Events)
    {
        const std::uint64_t id = TouchAndKeysFuzzIds[event.Selector % TouchAndKeysFuzzIds.size()];
        const std::string_view key = TouchAndKeysFuzzKeys[event.Selector % TouchAndKeysFuzzKeys.size()];
        const std::int32_t device = static_cast<std::int32_t>(event.Device % 4) - 1;
        const float x =
            event.RawPosition() ? std::bit_cast<float>(event.X) : TouchAndKeysFuzzX(event.X, aspect);
        const float y = event.RawPosition() ? std::bit_cast<float>(event.Y) : TouchAndKeysFuzzY(event.Y);
        switch (event.Operation())
        {
        case ETouchAndKeysFuzzOp::Start:
            touchEvent([&] { touch.OnTouchStarted(id, x, y); }, false);
            break;
        case ETouchAndKeysFuzzOp::Move:
            touchEvent([&] { touch.OnTouchMoved(id, x, y); }, false);
            break;
        case ETouchAndKeysFuzzOp::End:
            touchEvent([&] { touch.OnTouchEnded(id); }, true);
            Check(std::none_of(touch.Touches.begin(), touch.Touches.end(),
                               [id](const FTouch& t) { return t.Id == id; }));
            break;
        case ETouchAndKeysFuzzOp::KeyDown:
        case ETouchAndKeysFuzzOp::KeyRepeat:
        {
            const bool repeat = event.Operation() == ETouchAndKeysFuzzOp::KeyRepeat;
            const std::uint8_t pending = listener.PendingCommands;
            listener.KeyDown(key, device, repeat, controls, forwarder);
            if (repeat)
                Check(listener.PendingCommands == pending);
            break;
        }
        case ETouchAndKeysFuzzOp::KeyUp:
        {
            const std::uint8_t pending = listener.PendingCommands;
            listener.KeyUp(key, device, forwarder);
            Check(listener.PendingCommands == pending);
            Check(!listener.HeldKeys(device).contains(key));
            break;
        }
        case ETouchAndKeysFuzzOp::Frame:
            ReadFrame(touch, controls);
            listener.PendingCommands = 0;
            if ((event.Selector & 1) != 0)
                listener.WaitForRelease = false;
            break;
        case ETouchAndKeysFuzzOp::Listen:
            listener.SetListening((event.Selector & 1) != 0, (event.Selector & 2) != 0);
            if ((event.Selector & 4) != 0)
                listener.WaitForRelease = true;
            break;
        }
        if (listener.Listening)
            Check(listener.PendingCommands == 0);
    }

    // Every finger lifted: two reads later nothing is held.
    while (!touch.Touches.empty())
    {
        const std::uint64_t id = touch.Touches.front().Id;
        touchEvent([&] { touch.OnTouchEnded(id); }, true);
    }
    Check(touch.SuppressedBits == 0 && listener.TouchChord == 0);
    ReadFrame(touch, controls);
    return 0;
}
