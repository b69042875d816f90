/*
 * Looks a game file up in the disc's file index and reads it, either at its exact size or as whole
 * sectors. A missing record and a record without a size end in the same error, before the disc is
 * read. The packed-program readers build on the sector read and unpack its result.
 */
#include "core/disc/GameFile.h"

#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/formats/Lzss.h"

#include <limits>
#include <string>
#include <utility>

namespace Varnoth
{

TResult<FBytes> ReadGameFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                             std::int64_t file)
{
    // Checked before the narrowing cast: 4,294,967,297 would otherwise be cut to 1 and name file 1
    // of the directory.
    const bool nameable = file >= 1 && file <= std::numeric_limits<std::int32_t>::max();
    const FDiscFileRecord* record =
        nameable ? index.Find(directory, static_cast<std::int32_t>(file)) : nullptr;
    if (!record || record->Size <= 0)
        return MakeError("the disc lacks file ", file, " of directory ", directory);
    return ReadIndexedFile(disc, *record);
}

TResult<FBytes> ReadGameFileSectors(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                    std::int32_t file, std::string_view missing)
{
    const FDiscFileRecord* record = index.Find(directory, file);
    if (!record || record->Size <= 0)
        return FError(std::string(missing));
    return ReadIndexedFileSectors(disc, *record);
}

TResult<FBytes> ReadPackedProgram(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file,
                                  std::string_view missing)
{
    TResult<FBytes> packed = ReadGameFileSectors(disc, index, PackedProgramDirectory, file, missing);
    if (!packed)
        return std::move(packed).Error();
    return DecompressLzss(*packed);
}

TResult<FBytes> ReadPackedProgram(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file)
{
    // The joined text is a temporary that lives until the call returns, long enough for the view
    // of it.
    return ReadPackedProgram(
        disc, index, file, JoinText("the disc lacks file ", file, " of directory ", PackedProgramDirectory));
}

} // namespace Varnoth
