/*
 * Turns small byte-code programs into running sprites and logs what they ask of the show. A test
 * assembles a program, whose label offsets are filled in by Finish, and AddProgram wraps the bytes
 * in a sprite file that the rig keeps. SpriteRunning binds a new sprite to that program, and Run
 * or Tick then steps it. Calls that reach the recording services become text lines in call order,
 * and the answers come from fields the test sets beforehand, except that a wait request is always
 * refused.
 */
#include "tests/support/battleshow/ActorRig.h"

#include "tests/support/graphics/ArctangentFixture.h"

#include <sstream>
#include <stdexcept>

namespace Varnoth::Test
{

namespace
{
// Puts one space before each argument, left to right. A byte-sized integer would print as a
// character, so callers widen small fields with int{}.
template <class... TArgs> std::string Line(const char* name, const TArgs&... args)
{
    std::ostringstream out;
    out << name;
    ((out << ' ' << args), ...);
    return out.str();
}

// The brackets are arguments too, so spaces stand inside them: operands 1, 2, 3 without a position
// and with Position 0 read "[ 1 2 3 0 0 ]".
std::string Operands(const FActorOperands& o)
{
    return Line("[", int{o.O0}, int{o.O1}, int{o.O2}, int{o.HasPosition}, o.Position, "]");
}
} // namespace

bool FRecordingActorServices::RequestWait()
{
    Calls.push_back("RequestWait");
    return false;
}

// When the answer is false, out keeps what the caller had in it, so a test can see whether the
// caller relies on it after a refusal. BonePosition does the same.
bool FRecordingActorServices::ObjectPosition(std::int32_t slot, FLongVector& out)
{
    Calls.push_back(Line("ObjectPosition", slot));
    if (ObjectPositionAnswer)
        out = ObjectPositionValue;
    return ObjectPositionAnswer;
}

bool FRecordingActorServices::BonePosition(std::int32_t slot, std::int32_t bone, const FShortVector& offset,
                                           bool ground, FLongVector& out)
{
    Calls.push_back(Line("BonePosition", slot, bone, offset.X, offset.Y, offset.Z, int{ground}));
    if (BonePositionAnswer)
        out = BonePositionValue;
    return BonePositionAnswer;
}

void FRecordingActorServices::ObjectReaction(std::int32_t slot, std::uint16_t mask, std::int32_t value)
{
    Calls.push_back(Line("ObjectReaction", slot, mask, value));
}

void FRecordingActorServices::ObjectSwitch(std::int32_t value)
{
    Calls.push_back(Line("ObjectSwitch", value));
}

void FRecordingActorServices::HostRecord(std::int32_t index, std::int32_t number,
                                         const FActorOperands& operands)
{
    Calls.push_back(Line("HostRecord", index, number, Operands(operands)));
}

void FRecordingActorServices::SpecialModel(std::int32_t kind, std::uint16_t mask)
{
    Calls.push_back(Line("SpecialModel", kind, mask));
}

void FRecordingActorServices::FreeObjectSlot11()
{
    Calls.push_back("FreeObjectSlot11");
}

bool FRecordingActorServices::MarkInstances(FSprite&)
{
    Calls.push_back("MarkInstances");
    return MarkAnswer;
}

// The sprite itself is not logged, so a line does not tell which sprite asked; of the record,
// elements 0 to 5 follow the bracketed operands.
void FRecordingActorServices::ShowEffect(std::int32_t kind, FSprite&, const FActorOperands& operands,
                                         const FShowEffectRecord& record)
{
    Calls.push_back(Line("ShowEffect", kind, Operands(operands), record[0], record[1], record[2], record[3],
                         record[4], record[5]));
}

void FRecordingActorServices::CopyVramArea(const FVramRect& rect, std::int32_t x, std::int32_t y)
{
    Calls.push_back(Line("CopyVramArea", rect.X, rect.Y, rect.Width, rect.Height, x, y));
}

// Logs the size of the bytes, not their contents.
bool FRecordingActorServices::UploadImageSet(FByteSpan bytes, std::uint32_t position)
{
    Calls.push_back(Line("UploadImageSet", bytes.size(), position));
    return UploadAnswer;
}

void FRecordingActorServices::RestoreGearPlaces()
{
    Calls.push_back("RestoreGearPlaces");
}

void FRecordingActorServices::SoundEffect(std::int32_t number)
{
    Calls.push_back(Line("SoundEffect", number));
}

void FRecordingActorServices::SystemSoundEffect(std::int32_t number)
{
    Calls.push_back(Line("SystemSoundEffect", number));
}

void FRecordingActorServices::StopSoundEffect(std::int32_t number)
{
    Calls.push_back(Line("StopSoundEffect", number));
}

void FRecordingActorServices::SoundEffectOnChannel(std::int32_t number, std::int32_t channel)
{
    Calls.push_back(Line("SoundEffectOnChannel", number, channel));
}

void FRecordingActorServices::SequenceFade(std::int32_t volume, std::int32_t ticks)
{
    Calls.push_back(Line("SequenceFade", volume, ticks));
}

void FRecordingActorServices::LoadBundleEffectSet(const FSpriteBundle&, const FSpriteBundleEntry& entry)
{
    Calls.push_back(Line("LoadBundleEffectSet", entry.Offset, entry.Size));
}

void FRecordingActorServices::LoadBundleSoundBank(const FSpriteBundle& bundle,
                                                  const FSpriteBundleEntry& entry)
{
    Calls.push_back(Line("LoadBundleSoundBank", entry.Offset, entry.Size, int{bundle.BankFlag}));
}

FActorAssembler& FActorAssembler::Bytes(std::initializer_list<std::uint8_t> bytes)
{
    Program.insert(Program.end(), bytes.begin(), bytes.end());
    return *this;
}

FActorAssembler& FActorAssembler::Op(std::uint8_t code, std::initializer_list<std::uint8_t> operands)
{
    Program.push_back(code);
    Program.insert(Program.end(), operands.begin(), operands.end());
    return *this;
}

// The start is taken before the command byte goes in, because the offset counts from that byte.
// The two zeros hold its place until Finish: a label placed right after a command without further
// operands gets offset 3.
FActorAssembler& FActorAssembler::ToLabel(std::uint8_t code, const std::string& label,
                                          std::initializer_list<std::uint8_t> after)
{
    const std::uint32_t from = Here();
    Program.push_back(code);
    Fixups.push_back({Program.size(), from, label});
    Program.push_back(0);
    Program.push_back(0);
    Program.insert(Program.end(), after.begin(), after.end());
    return *this;
}

// The offset bytes lie after the selector but still count from the command byte, so a label
// directly behind this command gets offset 4.
FActorAssembler& FActorAssembler::JumpIfRegister(std::uint8_t selector, const std::string& label)
{
    const std::uint32_t from = Here();
    Program.push_back(0xFA);
    Program.push_back(selector);
    Fixups.push_back({Program.size(), from, label});
    Program.push_back(0);
    Program.push_back(0);
    return *this;
}

FActorAssembler& FActorAssembler::Sub(std::uint8_t number, std::initializer_list<std::uint8_t> operands)
{
    const std::uint8_t code = operands.size() == 0 ? 0xC3 : operands.size() == 1 ? 0xEC : 0xF9;
    Program.push_back(code);
    Program.push_back(number);
    Program.insert(Program.end(), operands.begin(), operands.end());
    return *this;
}

// Unlike in ToLabel, the offset's origin is its own first byte: with the command at 8, the offset
// lies at 10 and counts from 10, so data at 20 gives 10.
FActorAssembler& FActorAssembler::SubWithData(std::uint8_t number, const std::string& label)
{
    Program.push_back(0xF9);
    Program.push_back(number);
    // Sub-commands count their data from the byte after the sub-command number.
    Fixups.push_back({Program.size(), Here(), label});
    Program.push_back(0);
    Program.push_back(0);
    return *this;
}

FActorAssembler& FActorAssembler::SubFromRegisters(std::uint8_t number, std::uint8_t selector)
{
    return Op(0xE8, {number, selector});
}

// Jumps look labels up only in Finish, so a label may be placed after the jumps that use it.
// Placing a name again moves it for earlier jumps as well.
FActorAssembler& FActorAssembler::Label(const std::string& name)
{
    Labels[name] = Here();
    return *this;
}

std::uint32_t FActorAssembler::At(const std::string& label) const
{
    const auto found = Labels.find(label);
    if (found == Labels.end())
        throw std::logic_error("the program names label " + label + ", which it never places");
    return found->second;
}

// Patches a copy, so the assembler can go on growing and be finished again.
FBytes FActorAssembler::Finish() const
{
    FBytes program = Program;
    for (const FFixup& fixup : Fixups)
    {
        // A backward jump wraps to two's complement: from 10 to a label at 4 is -6, or 0xFFFA,
        // stored as 0xFA, 0xFF. The distance must fit in 16 bits, since the cast drops the rest.
        const auto offset =
            static_cast<std::uint16_t>(static_cast<std::int64_t>(At(fixup.Label)) - fixup.From);
        program[fixup.Where] = static_cast<std::uint8_t>(offset);
        program[fixup.Where + 1] = static_cast<std::uint8_t>(offset >> 8);
    }
    return program;
}

std::unique_ptr<FActorProgramFile> MakeActorProgramFile(const FBytes& program, const FBytes& data)
{
    FSpriteFileSpec spec;
    spec.DataTable = data;
    spec.Animations = {FSpriteAnimationSpec{.Program = program}};
    const FWrittenSpriteFile written = WriteSpriteFile(spec);
    TResult<FSpriteFile> parsed = ParseSpriteFile(written.Bytes);
    if (!parsed)
        throw std::logic_error("the program's sprite file does not parse");
    auto file = std::make_unique<FActorProgramFile>();
    file->File = std::move(*parsed);
    file->ProgramStart = written.Programs.at(0);
    return file;
}

// Engine and actors share one seed, so both draw on the same random state, and one arctangent
// table. Everything is linked and set before Reset. The pointers lead to the rig's own members,
// which stay put because the rig can be neither copied nor moved.
FActorRig::FActorRig() : Table(MakeTestArctangentTable()), Rules(std::make_unique<FBattleRulesState>())
{
    Engine.ArctangentTable = &Table;
    Engine.Seed = &Seed;
    Actors.Link(Engine, Geometry, Camera, Floor, Fade, Shake, Services);
    Actors.Seed = &Seed;
    Actors.ArctangentTable = &Table;
    Actors.Rules = Rules.get();
    Actors.Reset();
}

// Runs while every member still exists, so the actors stop before the engine, files and services
// they are linked to go away.
FActorRig::~FActorRig()
{
    Actors.Stop();
}

// Each file has its own allocation, so the returned reference and the pointers sprites hold to it
// stay valid when more programs are added.
FActorProgramFile& FActorRig::AddProgram(const FBytes& program, const FBytes& data)
{
    Files.push_back(MakeActorProgramFile(program, data));
    return *Files.back();
}

FSprite& FActorRig::SpriteRunning(const FActorProgramFile& file, const FShortVector& point)
{
    FSprite* sprite = Actors.CreateEffectSprite(&file.File, point);
    if (sprite == nullptr)
        throw std::logic_error("the actors made no effect sprite");
    // The 16-bit word 2 bytes into the animation table is the offset of animation 0, counted from
    // the table's start.
    Engine.BindAnimation(*sprite, &file.File,
                         file.File.AnimationTable + file.File.U16(file.File.AnimationTable + 2));
    // Set after the bind, so that no wait left by creating or binding the sprite remains.
    sprite->Wait = 0;
    return *sprite;
}

void FActorRig::Run(FSprite& sprite)
{
    Actors.RunSequence(sprite, 0);
}

void FActorRig::Tick(std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        Engine.Tick();
}

} // namespace Varnoth::Test
