/*
 * Keeps the first fault that a script run meets and words it as one sentence. A handler squeezes
 * what it knows into a single signed 32-bit argument, and the switch over the kinds picks the
 * helper that reads it back: unsigned, signed, one half of it, or hexadecimal. Wording only reads
 * the field state and never empties the fault slot, so the caller hands in the kind and argument
 * and clears the slot itself. The located form adds the map, the current actor, the pc and the
 * opcode bytes, so it must be called while the state still names the actor that failed.
 */
#include "core/fieldscript/FieldScriptFault.h"

#include "core/base/NumberText.h"
#include "core/base/Result.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/EventScripts.h"
#include "core/fieldscript/FieldOpcodeSupport.h"

namespace Varnoth
{
namespace
{

// The cast keeps all 32 bits, so an argument of -1 reads as 4294967295.
std::string Unsigned(std::int32_t argument)
{
    return JoinText(static_cast<std::uint32_t>(argument));
}
std::string Signed(std::int32_t argument)
{
    return JoinText(argument);
}
// Drops the upper half and takes bit 15 as the sign: 0x0002FFFF reads as -1.
std::string Signed16(std::int32_t argument)
{
    return JoinText(static_cast<std::int16_t>(argument));
}
// Goes unsigned before the shift, so no sign bits are drawn in: 0xFFFF0040 gives 65535 here and 64
// from LowHalf.
std::string HighHalf(std::int32_t argument)
{
    return JoinText(static_cast<std::uint32_t>(argument) >> 16);
}
std::string LowHalf(std::int32_t argument)
{
    return JoinText(static_cast<std::uint32_t>(argument) & 0xFFFF);
}
// The digits are a minimum, and a negative argument shows its two's complement: -1 with 4 digits
// gives FFFFFFFF.
std::string Hex(std::int32_t argument, int digits)
{
    return FieldHexText(static_cast<std::uint32_t>(argument), digits);
}
std::string LowByteHex(std::int32_t argument)
{
    return FieldHexText(static_cast<std::uint32_t>(argument) & 0xFF, 2);
}

using FieldScript::BytecodeLength;

// Empty text means that there is nothing of the gear models' own to say, either because none are
// attached or because they report none; the caller then falls back on a general sentence.
std::string GearModelsFault(const FFieldState& state)
{
    if (state.GearModels != nullptr)
        return std::string(state.GearModels->FaultText());
    return {};
}

} // namespace

bool FFieldScriptFault::Record(EFieldFault kind, std::int32_t argument) noexcept
{
    // The kind alone marks the slot as taken. Later faults of the run are dropped, so the sentence
    // names the first cause and not what followed from it.
    if (Kind != 0)
        return false;
    Kind = static_cast<std::uint8_t>(kind);
    Argument = argument;
    return true;
}

void AppendHexDigits(std::string& text, std::uint32_t value, int minimumDigits)
{
    AppendPaddedInteger(text, value, 16, minimumDigits);
}

std::string FieldHexText(std::uint32_t value, int minimumDigits)
{
    std::string text;
    AppendHexDigits(text, value, minimumDigits);
    return text;
}

std::string DescribeFieldScriptFault(const FFieldState& state, std::uint8_t kind, std::int32_t argument)
{
    const std::int32_t a = argument;
    // Any byte may be cast here, as the enum has a fixed underlying type; a value without a case
    // falls out of the switch to the last return.
    switch (static_cast<EFieldFault>(kind))
    {
    case EFieldFault::OpcodeNotImplemented:
        // One argument covers both opcode forms. 0xDA is below 256 and reads "opcode DA"; 0xFE40
        // is not, so its low byte gives "opcode FE 40". The unsigned comparison sends negative
        // values to the second form.
        if (static_cast<std::uint32_t>(a) < 256)
            return JoinText("opcode ", Hex(a, 2), " is not implemented");
        return JoinText("opcode FE ", LowByteHex(a), " is not implemented");
    case EFieldFault::PcOutsideBytecode:
        // The length is looked up while wording, so the scripts that faulted must still be
        // attached.
        return JoinText("the pc ", Hex(a, 4), " is outside the ", BytecodeLength(state), "-byte bytecode");
    case EFieldFault::NoScriptState:
        return JoinText("actor ", Unsigned(a), " has no script state");
    case EFieldFault::VariablePastEnd:
        return JoinText("variable address ", Hex(a, 4), " is past the variables");
    case EFieldFault::ZonePastEnd:
        return JoinText("zone ", Unsigned(a), " is past the map's ", state.ZoneCount(), " zones");
    case EFieldFault::ReadPastBytecode:
        return JoinText("it reads the bytecode at ", Hex(a, 4), ", past its end");
    case EFieldFault::FloorNotOnWalkmesh:
        return JoinText("the map's walkmesh does not hold the actor's floor (layer or triangle ", Signed16(a),
                        ")");
    case EFieldFault::SquareRootOutsideTable:
        return JoinText("the square root of ", Hex(a, 8), " lies outside libgte's table");
    case EFieldFault::IndexPastTable:
        return JoinText("index ", Signed(a), " is past the table the instruction reads");
    case EFieldFault::EncountersDoNotFit:
        return "the encounters asked for cannot all fall on different ticks of their period";
    case EFieldFault::NoFieldMusic:
        return "it asks for a song, and no field music is attached";
    case EFieldFault::NoGameState:
        return "it reads the game's state, and none is attached";
    case EFieldFault::NoActorModelSystem:
        return JoinText("actor ", Unsigned(a), " needs a sprite, and no actor model system is attached");
    case EFieldFault::NoSpriteForFile:
        return JoinText("there is no sprite for file or party slot ", Unsigned(a));
    case EFieldFault::GearHasNoModel:
        // The gear models' own text comes first, since it can be more exact; the general sentence
        // is used only when that text is empty.
        if (std::string own = GearModelsFault(state); !own.empty())
            return own;
        return JoinText(
            "actor ", Unsigned(a),
            "'s gear has no model loaded, where the original works on the gears' module's memory as "
            "it is");
    case EFieldFault::GearSlotPastFour:
        return JoinText("gear slot ", Unsigned(a),
                        " is past the four the field's gear arrays hold, which the original overruns");
    case EFieldFault::JointPastGearSlots:
        return JoinText("a point on a joint of gear slot ", Unsigned(a),
                        ", past the gears' module's slots, whose table the original reads past");
    case EFieldFault::PlatformWithoutModel:
        return JoinText("platform actor ", Unsigned(a),
                        " has no model to stand on, or is attached to an actor the map does not have");
    case EFieldFault::WindowNotPlaced:
        return JoinText("message ", Unsigned(a),
                        "'s window is placed by no band and no x of the script's, where the original reads a "
                        "stale stack word");
    case EFieldFault::NoPartySprites:
        return "it loads the party's sprite files, and none are attached";
    case EFieldFault::PartySpriteUnreadable:
        // An argument of 0 stands for no particular file, so the sentence then leaves out the
        // number.
        if (a != 0)
            return JoinText("the party's sprite file 4/", Unsigned(a), " cannot be read into its buffer");
        return "the party's sprite files cannot be read into their buffers";
    case EFieldFault::OpcodeNotImplementedAfterInit:
        return JoinText("opcode FE ", LowByteHex(a), " is not implemented once the map's init is over");
    case EFieldFault::ActorHasNoSprite:
        return JoinText("actor ", Unsigned(a), " has no sprite");
    case EFieldFault::VramScrollerInvalid:
        // CreateLineScroll packs this as (rows << 16) | width. No rows and a width of 64 arrive as
        // 0x00000040 and read as 0 bands, 64 texels. The row word is shown unsigned, so -1 rows
        // reads as 65535.
        return JoinText("a VRAM scroller of ", HighHalf(a), " bands ", LowHalf(a),
                        " texels wide, which the original divides by zero or cannot allocate");
    case EFieldFault::ImageUnreadable:
        if (a != 0)
            return JoinText("the image file 4/", Unsigned(a), " cannot be read as a TIM");
        return "it reads an image, and no files are attached";
    case EFieldFault::ImageRowUnavailable:
        return JoinText("it uses an image or CLUT rows it has not read or has given up, or a row past them (",
                        Signed(a), ")");
    case EFieldFault::ScreenMarkerMisused:
        // Signed, because the marker kind comes straight from a script operand and is recorded
        // before it is known to be in range: a kind of -1 reads as -1.
        return JoinText(
            "screen marker ", Signed(a),
            " is used before the markers are made, after they are given up, past the 33 or twice in a "
            "tick, where the original writes memory it does not own or hangs");
    case EFieldFault::ScrollNeedsFlatTextures:
        return JoinText(
            "actor ", Unsigned(a),
            " has no model of flat-textured polygons alone, whose texture coordinates the original's "
            "scroll assumes");
    case EFieldFault::LayerMissing:
        return JoinText(
            "the actor is placed on walkmesh layer ", Signed16(a),
            ", which the map does not have: the original takes its height and floor normal from stale "
            "stack");
    case EFieldFault::SoundBankSlotWrong:
        return JoinText(
            "sound bank slot ", Signed(a),
            " is not the gear battles' bank's, where the original unloads no bank or one behind the "
            "music's back");
    case EFieldFault::SoundBankUnreadable:
        // Two numbers share the argument, the upper half unsigned and the lower signed: 0x00020005
        // reads as 2/5.
        return JoinText("sound bank file ", HighHalf(a), "/", Signed16(a), " cannot be read");
    case EFieldFault::SoundBankUpload:
        return "no sound bank was read for the upload, or it does not fit in sound RAM";
    // Listed without a sentence of its own, so that it shares the final return with the unknown
    // kinds.
    case EFieldFault::None:
        break;
    }
    return "no fault";
}

std::string DescribeFieldFault(const FFieldState& state, std::uint8_t kind, std::int32_t argument)
{
    return DescribeFieldScriptFault(state, kind, argument);
}

std::string DescribeFieldScriptFaultAt(const FFieldState& state, std::uint32_t pc, std::uint8_t kind,
                                       std::int32_t argument)
{
    // The actor is taken from the state and not from the argument, which for many kinds means
    // something else.
    std::string text = JoinText("field map ", state.MapNumber, ", actor ", state.CurrentActor, ", pc ");
    AppendHexDigits(text, pc, 4);
    // The bytecode is touched only behind this test. A pc past the end is itself one of the faults
    // worded here, and it simply gets no opcode part.
    if (pc < BytecodeLength(state))
    {
        const FBytes& bytecode = state.EventScripts->Bytecode;
        const std::uint8_t opcode = bytecode[pc];
        text += ", opcode ";
        AppendHexDigits(text, opcode, 2);
        if (opcode == 0xFE)
        {
            text += ' ';
            // An FE in the last byte has no second byte to read, so 00 is shown: in 16 bytes of
            // bytecode, a pc of 15 gives "FE 00".
            AppendHexDigits(text, pc + 1 < bytecode.size() ? bytecode[pc + 1] : 0, 2);
        }
    }
    text += ": ";
    text += DescribeFieldScriptFault(state, kind, argument);
    return text;
}

} // namespace Varnoth
