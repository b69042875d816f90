// The command table and the two dispatchers of the command-stream interpreter.

#include "core/sound/SoundCommands.h"

namespace Varnoth
{
namespace SoundCommands
{

const FTable& Table()
{
    // The lambda runs once, at the first call, and the language makes concurrent first calls wait
    // for it. Bytes that no family sets keep a null handler, which both dispatchers test for.
    static const FTable table = []
    {
        FTable t{};
        AddFlowCommands(t);
        AddTimeCommands(t);
        AddNoteCommands(t);
        AddEnvelopeCommands(t);
        AddPitchCommands(t);
        AddModulatorCommands(t);
        return t;
    }();
    return table;
}

} // namespace SoundCommands

FSoundCursor FSoundDriver::RunCommand(std::uint8_t command, FSoundPlayer& player, FSoundTrack& track,
                                      FSoundCursor cursor)
{
    if (command < 0x80)
        return cursor;
    const SoundCommands::FEntry& entry = SoundCommands::Table()[command - 0x80];
    // 0xC5 reads entry 69, a voice command, and goes on from here. A byte without a handler takes
    // the same way, and RunVoiceCommand hands its cursor back unchanged.
    if (!entry.Handler || entry.VoiceCommand)
        return RunVoiceCommand(command, player, track, cursor);
    SoundCommands::FContext context{*this, player, track, cursor, command};
    return entry.Handler(context);
}

FSoundCursor FSoundDriver::RunVoiceCommand(std::uint8_t command, FSoundPlayer& player, FSoundTrack& track,
                                           FSoundCursor cursor)
{
    if (command < 0x80)
        return cursor;
    const SoundCommands::FEntry& entry = SoundCommands::Table()[command - 0x80];
    // A flow command such as 0x90 handed straight to this function runs nothing.
    if (!entry.Handler || !entry.VoiceCommand)
        return cursor; // no command of its own: the cursor stays after the opcode
    SoundCommands::FContext context{*this, player, track, cursor, command};
    return entry.Handler(context);
}

} // namespace Varnoth
