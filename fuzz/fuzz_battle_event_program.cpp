// The battle events' program over files of the input: the event program, its objects' archive and its
// effect set put on a fixture disc built in memory beside a few portraits and voice files, read with
// ReadBattleEventProgram, then asked for portraits, voice sets' base and bank files and event objects with
// numbers of the input (some past either end of their tables). A program that reads holds only offsets
// inside its archive, the archive ends in its 16 zero bytes, and every answer is bytes or a text.
//
// Input: a flag byte (bit 0: the program's chunk follows 19,292 pattern bytes, so that its first 180 bytes
// are the portrait table), the three files as chunks (a 32-bit length, cut to what is left, and the bytes),
// then requests of 9 bytes each: a kind byte and two 32-bit numbers, until the input ends or the limit.

#include "core/battledraw/BattleEventProgram.h"
#include "core/formats/Lzss.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace Varnoth;

namespace
{

constexpr std::size_t RequestLimit = 64;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

FBytes Chunk(FFuzzReader& in)
{
    const std::size_t asked = in.Long();
    const std::size_t at = std::min(in.At, in.Size);
    const std::size_t length = std::min(asked, in.Size - at);
    in.At = at + length;
    return FBytes(in.Data + at, in.Data + at + length);
}

// A number near the tables' ends or any 32-bit value.
std::int32_t Number(FFuzzReader& in)
{
    const std::int32_t value = in.Signed();
    return (value & 0x100) != 0 ? value : (value & 0x7F) - 8;
}

void CheckAnswer(const TResult<FBytes>& answer)
{
    Check(answer.HasValue() || !answer.ErrorText().empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    const std::uint32_t flags = in.Byte();
    // A few portraits and voice files: every run builds its disc.
    Test::FEventProgramDisc files;
    for (const std::int32_t portrait : {0, 5, 8, 255})
        files.Portraits[portrait] = Test::EventPortraitFile(portrait);
    for (const std::int32_t file : {200, 201, 203, 280, 281})
        files.VoiceFiles[file] = Test::EventVoiceFile(file);
    FBytes program = Chunk(in);
    if ((flags & 1) != 0)
    {
        FBytes whole = Test::PatternBytes(EventPortraitTableAt, 32);
        whole.insert(whole.end(), program.begin(), program.end());
        program = std::move(whole);
    }
    files.Program = std::move(program);
    files.Objects = Chunk(in);
    files.EffectSet = Chunk(in);
    // An empty file is one the disc lacks.
    for (std::optional<FBytes>* file : {&files.Program, &files.Objects, &files.EffectSet})
        if ((*file)->empty())
            file->reset();

    Test::FGameDiscBuilder builder;
    Test::PlaceEventProgramDisc(builder, files);
    const TResult<Test::FOpenedGameDisc> disc = Test::OpenGameDisc(builder);
    if (!disc)
        return 0;
    FEventVoiceSetTable voiceSets = Test::MakeEventVoiceSets();
    voiceSets[static_cast<std::size_t>(flags >> 4) % EventVoiceSetCount].BaseFile =
        static_cast<std::int16_t>(in.Word());
    const TResult<FBattleEventProgram> read = ReadBattleEventProgram(disc->Disc, disc->Index, voiceSets);
    if (!read)
    {
        Check(!read.ErrorText().empty());
        return 0;
    }
    const FBattleEventProgram& events = *read;
    Check(events.ObjectsArchive.size() >= 4 + EventObjectsPadding);
    Check(std::all_of(events.ObjectsArchive.end() - EventObjectsPadding, events.ObjectsArchive.end(),
                      [](std::uint8_t b) { return b == 0; }));
    for (const std::uint32_t offset : events.ObjectOffsets)
        Check(offset < events.ObjectsArchive.size() - EventObjectsPadding);

    for (std::size_t request = 0; request < RequestLimit && !in.Empty(); ++request)
    {
        const std::uint32_t kind = in.Byte() % 4;
        const std::int32_t n = Number(in);
        const std::int32_t other = in.Signed();
        switch (kind)
        {
        case 0:
            CheckAnswer(ReadBattlePortrait(events, n, other));
            break;
        case 1:
            CheckAnswer(ReadVoiceSetBase(events, n));
            break;
        case 2:
            CheckAnswer(ReadVoiceSetBank(events, n, other));
            break;
        default:
        {
            const TResult<FBytes> object = ReadEventObject(events, n);
            CheckAnswer(object);
            Check(object.HasError() || object->size() <= MaxLzssSize);
            break;
        }
        }
    }
    return 0;
}
