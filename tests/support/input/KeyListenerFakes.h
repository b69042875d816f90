#pragma once

// Stand-ins for the key listener's surroundings: a forwarder that hands keys on as the application's does
// (a gamepad key of a device whose platform user is not the primary one, while player 1 takes input) and
// records what it handed on, and control settings with command chords bound.

#include "core/input/ControlSettings.h"
#include "core/input/InputDevices.h"
#include "core/input/KeyListener.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

struct FForwardedKey
{
    std::string Key;
    std::int32_t Device = 0;
    EKeyEventKind Kind = EKeyEventKind::Pressed;
    float Amount = 0.0f;

    friend bool operator==(const FForwardedKey&, const FForwardedKey&) = default;
};

class FRecordingKeyForwarder final : public IKeyForwarder
{
  public:
    explicit FRecordingKeyForwarder(const IInputDeviceMapper& mapper) : Mapper(mapper) {}

    bool Forward(std::string_view key, std::int32_t device, EKeyEventKind kind, float amount) override;

    // False: player 1 does not exist or takes no input.
    bool PlayerTakesInput = true;
    std::vector<FForwardedKey> Forwarded;

  private:
    const IInputDeviceMapper& Mapper;
};

// The default controls of layout "usa" with each chord ("Gamepad_X+Gamepad_Y") added to its command
// (18 to 22).
struct FCommandChord
{
    int Command;
    std::string Chord;
};
FControlSettings MakeControlsWithChords(const std::vector<FCommandChord>& chords);

// "Gamepad_LeftShoulder+Gamepad_FaceButton_Top" as the save-state chord.
inline constexpr std::string_view SaveStateChord = "Gamepad_LeftShoulder+Gamepad_FaceButton_Top";

// Every captured key that waits, oldest first, taken from the listener (its state or its subsystem).
template <class TListener> std::vector<FListenedKey> DrainListenedKeys(TListener& listener)
{
    std::vector<FListenedKey> keys;
    FListenedKey key;
    while (listener.PopEvent(key))
        keys.push_back(key);
    return keys;
}

} // namespace Varnoth::Test
