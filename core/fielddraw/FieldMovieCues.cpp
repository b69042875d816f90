#include "core/fielddraw/FieldMovieCues.h"

#include "core/disc/GameFile.h"

#include <utility>

namespace Varnoth
{

namespace
{

// The frame word that closes a set (a 16-bit -1).
constexpr std::uint16_t SetEnd = 0xFFFF;

// Each cue (and each set's end) takes one slot: the frame word, then the cue word.
constexpr std::uint64_t CueSlotBytes = 4;

FFieldMovieCue MakeCue(std::uint16_t frame, std::uint16_t word) noexcept
{
    FFieldMovieCue cue;
    cue.Frame = frame;
    cue.EffectIndex = static_cast<std::uint8_t>(word & 0xFF);
    // The console's 8-byte record leaves the byte after the effect unused.
    cue.Byte = 0;
    cue.Channel = static_cast<std::int32_t>((word >> 7) & 0x0E);
    return cue;
}

} // namespace

const FFieldMovieCuesRow* FFieldMovieCuesCatalogue::Find(EDiscIdentity identity) const noexcept
{
    return FindReleaseRow(Rows, identity);
}

const FFieldMovieCuesCatalogue& BuiltInFieldMovieCuesCatalogue()
{
    static const FFieldMovieCuesCatalogue catalogue = []
    {
        FFieldMovieCuesRow row;
        row.FieldProgramFile = 14;
        row.CuePosition = 0x3E570;
        row.LastSet = 10;
        FFieldMovieCuesCatalogue built;
        built.Rows = RowsForBothUsaDiscs(row);
        return built;
    }();
    return catalogue;
}

std::span<const FFieldMovieCue> FFieldMovieCues::CueSet(std::int32_t set) const
{
    if (set < 0 || static_cast<std::uint64_t>(set) >= Sets.size())
        return {};
    return Sets[static_cast<std::size_t>(set)];
}

TResult<FFieldMovieCues> BuildFieldMovieCues(FByteSpan program, EDiscIdentity identity,
                                             const FFieldMovieCuesCatalogue& catalogue)
{
    const FFieldMovieCuesRow* row = catalogue.Find(identity);
    if (row == nullptr)
        return FError("no movie cues are known for this release");

    // The data opens with the end of an empty set; the sets after it are the movies' 0, 1, ... Every slot
    // read moves 4 bytes on, so a row's last set number past what the program holds ends at its end.
    std::vector<std::vector<FFieldMovieCue>> sets;
    std::uint64_t at = row->CuePosition;
    for (std::uint64_t closed = 0; closed <= row->LastSet; ++closed)
    {
        if (closed > 0)
            sets.emplace_back();
        while (true)
        {
            if (!RangeInside(program.size(), at, CueSlotBytes))
                return FError("the Field program ends inside its movie cues");
            const std::uint16_t frame = LoadU16Le(program.data() + at);
            const std::uint16_t word = LoadU16Le(program.data() + at + 2);
            at += CueSlotBytes;
            if (frame == SetEnd)
                break;
            if (closed == 0)
                return FError("the Field program's movie cues do not start with the end of a set");
            sets.back().push_back(MakeCue(frame, word));
        }
    }
    return FFieldMovieCues(std::move(sets));
}

TResult<FFieldMovieCues> ReadFieldMovieCues(const FIso9660& disc, const FDiscFileIndex& index,
                                            EDiscIdentity identity, const FFieldMovieCuesCatalogue& catalogue)
{
    const FFieldMovieCuesRow* row = catalogue.Find(identity);
    if (row == nullptr)
        return FError("no movie cues are known for this release");
    TResult<FBytes> unpacked = ReadPackedProgram(disc, index, row->FieldProgramFile, FieldProgramMissing);
    if (unpacked.HasError())
        return std::move(unpacked).Error();
    return BuildFieldMovieCues(*unpacked, identity, catalogue);
}

std::function<TResult<std::unique_ptr<IFieldMovieCues>>(const FIso9660&, const FDiscFileIndex&,
                                                        EDiscIdentity)>
MakeFieldMovieCuesLoader(const FFieldMovieCuesCatalogue& catalogue)
{
    return [&catalogue](const FIso9660& disc, const FDiscFileIndex& index,
                        EDiscIdentity identity) -> TResult<std::unique_ptr<IFieldMovieCues>>
    {
        TResult<FFieldMovieCues> cues = ReadFieldMovieCues(disc, index, identity, catalogue);
        if (cues.HasError())
            return std::move(cues).Error();
        return std::unique_ptr<IFieldMovieCues>(std::make_unique<FFieldMovieCues>(std::move(cues).Value()));
    };
}

} // namespace Varnoth
