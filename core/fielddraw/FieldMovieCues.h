#pragma once

// The cues of the movies played inside the field, which the Field program holds: per movie a list of
// timed cues that the Field program's host acts on while the movie runs. Read once, when the console
// context is made, at the release's position in the unpacked Field program.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscIdentity.h"
#include "core/kernel/ConsoleServices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// Where one release keeps its movie cues.
struct FFieldMovieCuesRow
{
    EDiscIdentity Release = EDiscIdentity::UsaDisc1;
    std::int32_t FieldProgramFile = 14; // of directory 1
    std::uint64_t CuePosition = 0;      // in the unpacked Field program
    std::uint64_t LastSet = 0;          // the number of the last set

    friend bool operator==(const FFieldMovieCuesRow&, const FFieldMovieCuesRow&) = default;
};

struct FFieldMovieCuesCatalogue
{
    std::vector<FFieldMovieCuesRow> Rows;

    // The row of the release that the identity folds onto (the undubbed discs onto the USA ones), or null.
    const FFieldMovieCuesRow* Find(EDiscIdentity identity) const noexcept;
};

// The rows of the two USA discs.
const FFieldMovieCuesCatalogue& BuiltInFieldMovieCuesCatalogue();

class FFieldMovieCues : public IFieldMovieCues
{
  public:
    FFieldMovieCues() = default;
    explicit FFieldMovieCues(std::vector<std::vector<FFieldMovieCue>> sets) : Sets(std::move(sets)) {}

    std::span<const FFieldMovieCue> CueSet(std::int32_t set) const override;
    std::size_t SetCount() const noexcept { return Sets.size(); }

  private:
    std::vector<std::vector<FFieldMovieCue>> Sets;
};

// The cue sets from the unpacked Field program: "no movie cues are known for this release", "the Field
// program ends inside its movie cues" or "the Field program's movie cues do not start with the end of a set".
TResult<FFieldMovieCues>
BuildFieldMovieCues(FByteSpan program, EDiscIdentity identity,
                    const FFieldMovieCuesCatalogue& catalogue = BuiltInFieldMovieCuesCatalogue());

// The same read from the disc's Field program (through its packed-program reader); its faults too.
TResult<FFieldMovieCues>
ReadFieldMovieCues(const FIso9660& disc, const FDiscFileIndex& index, EDiscIdentity identity,
                   const FFieldMovieCuesCatalogue& catalogue = BuiltInFieldMovieCuesCatalogue());

// The console context's loader of the cues over the catalogue (which must outlive it).
std::function<TResult<std::unique_ptr<IFieldMovieCues>>(const FIso9660&, const FDiscFileIndex&,
                                                        EDiscIdentity)>
MakeFieldMovieCuesLoader(const FFieldMovieCuesCatalogue& catalogue = BuiltInFieldMovieCuesCatalogue());

} // namespace Varnoth
