// The field movie cues read from random program bytes over a catalogue row that the input places: the
// cue position falls inside the program or up to 16 bytes past its end, and the last set number may be
// far more than the program could hold. Every run ends after at most one pass over the program. Checked on
// every run: a fault is one of the reader's three texts and an identity that does not fold onto the row's
// release gives the first; read cues give the row's number of sets, and walking the program again from
// the position finds the leading end, each set's cues in their order (frame, low byte of the cue word, the
// word's channel bits) and each set's end, all within the program; the sets past the last are empty. The
// built-in rows are read over the same bytes.
//
// Input, little-endian: the identity (byte), the position (16-bit, taken modulo the program's size plus
// 16), the last set number (32-bit), then the unpacked program.

#include "FuzzReader.h"

#include "core/fielddraw/FieldMovieCues.h"

#include <cstdlib>
#include <string_view>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::string_view UnknownRelease = "no movie cues are known for this release";
constexpr std::string_view EndsInside = "the Field program ends inside its movie cues";
constexpr std::string_view NoLeadingEnd = "the Field program's movie cues do not start with the end of a set";

void CheckFault(const TResult<FFieldMovieCues>& cues)
{
    const std::string_view text = cues.ErrorText();
    Check(text == UnknownRelease || text == EndsInside || text == NoLeadingEnd);
}

// The cues against the program's slots from the position on.
void CheckCues(const FFieldMovieCues& cues, FByteSpan program, const FFieldMovieCuesRow& row)
{
    Check(cues.SetCount() == row.LastSet);
    std::uint64_t at = row.CuePosition;
    Check(RangeInside(program.size(), at, 4) && LoadU16Le(program.data() + at) == 0xFFFF);
    at += 4;
    for (std::uint64_t set = 0; set < row.LastSet; ++set)
    {
        for (const FFieldMovieCue& cue : cues.CueSet(static_cast<std::int32_t>(set)))
        {
            Check(RangeInside(program.size(), at, 4));
            const std::uint16_t word = LoadU16Le(program.data() + at + 2);
            Check(cue.Frame != 0xFFFF && cue.Frame == LoadU16Le(program.data() + at));
            Check(cue.EffectIndex == (word & 0xFF) && cue.Channel == ((word >> 7) & 0x0E));
            Check(cue.Channel % 2 == 0 && cue.Channel >= 0 && cue.Channel <= 14);
            at += 4;
        }
        Check(RangeInside(program.size(), at, 4) && LoadU16Le(program.data() + at) == 0xFFFF);
        at += 4;
    }
    Check(cues.CueSet(-1).empty());
    Check(cues.CueSet(static_cast<std::int32_t>(row.LastSet)).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    const auto identity = static_cast<EDiscIdentity>(in.Byte());
    const std::uint32_t position = in.Word();
    const std::uint32_t lastSet = in.Long();
    const FByteSpan program = in.At < size ? FByteSpan(data + in.At, size - in.At) : FByteSpan();

    FFieldMovieCuesRow row;
    row.Release = EDiscIdentity::UsaDisc1;
    row.CuePosition = position % (program.size() + 16);
    row.LastSet = lastSet;
    const FFieldMovieCuesCatalogue catalogue{{row}};

    const TResult<FFieldMovieCues> cues = BuildFieldMovieCues(program, identity, catalogue);
    if (BaseDiscIdentity(identity) != row.Release)
        Check(cues.ErrorText() == UnknownRelease);
    if (cues)
        CheckCues(*cues, program, row);
    else
        CheckFault(cues);

    const TResult<FFieldMovieCues> builtIn = BuildFieldMovieCues(program, identity);
    if (builtIn)
        CheckCues(*builtIn, program, *BuiltInFieldMovieCuesCatalogue().Find(identity));
    else
        CheckFault(builtIn);
    return 0;
}
