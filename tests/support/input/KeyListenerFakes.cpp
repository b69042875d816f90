/*
 * Decides which keys the recording forwarder takes, and binds test chords on top of the default
 * controls.
 */
#include "tests/support/input/KeyListenerFakes.h"

namespace Varnoth::Test
{

bool FRecordingKeyForwarder::Forward(std::string_view key, std::int32_t device, EKeyEventKind kind,
                                     float amount)
{
    // The device number is checked before the mapper is asked, and a refused key leaves no record.
    if (!PlayerTakesInput || device < 0 || IsNegatedKeyName(key) || !IsGamepadKeyName(key) ||
        Mapper.PlatformUserOf(device) == Mapper.PrimaryPlatformUser())
        return false;
    Forwarded.push_back({std::string(key), device, kind, amount});
    return true;
}

FControlSettings MakeControlsWithChords(const std::vector<FCommandChord>& chords)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // The current gamepad key count serves as the index, so a chord goes after the keys its
    // command already has.
    for (const FCommandChord& chord : chords)
        controls.AssignKey(chord.Command, controls.CountKeys(chord.Command, EKeyKind::Gamepad), chord.Chord);
    return controls;
}

} // namespace Varnoth::Test
