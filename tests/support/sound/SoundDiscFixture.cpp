/*
 * Assembles a game disc in memory: executable, indexed files and movies go into one builder, whose
 * output is opened as a disc. The executable's digest goes into a copy of the built-in release
 * catalogue, so the fixture is recognised as the release asked for; it is taken once the last file
 * and movie are added. Movie sectors are written over the finished image, because their numbering
 * depends on where the builder placed them. Building faults throw, while LoadEffectSetFixture
 * returns its errors.
 */
#include "tests/support/sound/SoundDiscFixture.h"

#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Varnoth::Test
{

FWdsWriter ResidentBankWriter(std::size_t k)
{
    // The modulo keeps the index inside the array for k above 3: k = 5 gives id 0x25, 4,096 bytes
    // and address 0x30000.
    static constexpr std::int32_t Preferred[] = {0x20000, 0x30000, 0x40000, 0};
    return BankWriter(static_cast<std::uint16_t>(0x20 + k), k == 3 ? 2048 : 4096, Preferred[k % 4]);
}

FSedsWriter ResidentEffectSetWriter()
{
    return EffectSetWriter(ResidentEffectSetId, 4);
}

TResult<FSoundSequence> LoadEffectSetFixture(const FIso9660& disc, const FDiscFileIndex& index,
                                             std::int32_t directory, std::int32_t file)
{
    const FDiscFileRecord* record = index.Find(directory, file);
    // A record may exist without content, so a size of zero or less counts as missing too. Read
    // and parse errors are passed on.
    if (record == nullptr || record->Size < 1)
        return MakeError("the disc lacks file ", file, " of directory ", directory);
    TResult<FBytes> bytes = ReadIndexedFile(disc, *record);
    if (!bytes)
        return bytes.Error();
    return ParseSedsFile(std::move(*bytes));
}

FBytes FieldProgramWithSongTable(const std::vector<FFieldSong>& table, std::uint64_t offset)
{
    FBytes program(static_cast<std::size_t>(offset));
    for (std::size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 7));
    for (const FFieldSong& song : table)
        program.insert(program.end(), {song.Bank, song.CommonRule});
    // With three songs at offset 0x120 the program is now 288 + 6 + 16 = 310 bytes, which the next
    // step rounds up to 312.
    program.resize(program.size() + 16, 0xEE);
    program.resize((program.size() + 7) / 8 * 8, 0xEE); // whole groups of literals at worst
    // Whether greedy output ends on a whole group depends on the matches found. If it does not,
    // literals are used, one item per byte: 312 bytes make 39 groups of eight.
    FPackedLzss greedy = PackLzss(program, ELzssPacking::Greedy);
    if (greedy.WholeGroups)
        return std::move(greedy.Bytes);
    return PackLzss(program, ELzssPacking::Literals).Bytes;
}

FFieldSongTableCatalogue FixtureSongTableCatalogue(std::uint64_t entries, std::uint64_t offset)
{
    FFieldSongTableCatalogue catalogue;
    // Both rows name file 14, where MakeSoundDisc stores the packed program; offset and entries
    // must match what FieldProgramWithSongTable was given.
    for (EDiscIdentity release : {EDiscIdentity::UsaDisc1, EDiscIdentity::UsaDisc2})
        catalogue.Rows.push_back({static_cast<std::uint8_t>(release), 14, offset, entries});
    return catalogue;
}

FDiscFileIndex FSoundDisc::Index() const
{
    TResult<FBootExecutable> executable = ReadBootExecutable(Disc);
    if (!executable)
        throw std::runtime_error("fixture executable does not read: " + std::string(executable.ErrorText()));
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable);
    if (!index)
        throw std::runtime_error("fixture index does not build: " + std::string(index.ErrorText()));
    return std::move(*index);
}

std::unique_ptr<FSoundDisc> MakeSoundDisc(EDiscIdentity identity, bool withTables,
                                          const FSoundDriverTableBuilder& tables,
                                          const FSoundDiscContents& contents)
{
    FDiscIdentityCatalogue catalogue = BuiltInDiscIdentityCatalogue();
    // Points into the catalogue's list, which must not grow or shrink until the digest has been
    // written through it.
    FReleaseRow* row = nullptr;
    for (FReleaseRow& known : catalogue.KnownReleases)
        if (known.Release.Identity == identity && !known.Release.Patched && !row)
            row = &known;
    if (!row)
        throw std::invalid_argument("no catalogue row for the identity");

    FGameDiscBuilder builder(row->ExecutableName);
    // Without the tables the text ends before the first of them, as in an executable of another program.
    builder.Executable() =
        FGameExecutableBuilder(GameLoadAddress, withTables ? SoundDriverTextBytes : GameTextBytes);
    if (withTables)
        tables.WriteTo(builder.Executable());
    if (contents.ResidentFiles)
    {
        for (std::size_t k = 0; k < 4; ++k)
            builder.AddIndexedFile(1, static_cast<std::int32_t>(k) + 2, ResidentBankWriter(k).Build());
        builder.AddIndexedFile(4, 168, ResidentEffectSetWriter().Build());
        builder.AddIndexedFile(1, 14, FieldProgramWithSongTable(contents.FieldSongs));
    }
    if (contents.AddFiles)
        contents.AddFiles(builder);
    for (const FSoundDiscMovie& movie : contents.Movies)
        builder.AddMovie(movie.Sectors, movie.ExtraBytes);
    // The file index is built from the executable (see Index), so adding a file after this point
    // would leave the digest wrong.
    row->Digest = Sha1ToHex(ComputeSha1(builder.BuildExecutable()));

    TResult<FIso9660> disc = FError("");
    if (contents.Movies.empty())
        disc = OpenMemoryDisc(builder.BuildUserData());
    else
    {
        // The movies' sectors as the writer makes them, over the sectors the disc reserved for them.
        FBytes image = builder.BuildRawSectors();
        for (std::size_t m = 0; m < contents.Movies.size(); ++m)
        {
            // Movie m is file m + 2 of directory 25. Its writer is called even for 0 sectors and
            // must then return no bytes.
            const std::uint32_t first = builder.RecordOf(25, static_cast<std::int32_t>(m) + 2).StartSector;
            const FBytes sectors = contents.Movies[m].Write(first);
            const std::uint64_t at = std::uint64_t{first} * CdRawSectorBytes;
            // A shorter movie is accepted and leaves the builder's bytes in the rest of its
            // sectors.
            if (sectors.size() > std::uint64_t{contents.Movies[m].Sectors} * CdRawSectorBytes ||
                at + sectors.size() > image.size())
                throw std::logic_error("a fixture movie is larger than the sectors it was given");
            std::copy(sectors.begin(), sectors.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (!contents.UserDataImage)
            disc = OpenMemoryDisc(std::move(image), CdRawSectorBytes);
        else
        {
            FBytes userData = builder.BuildUserData();
            for (std::size_t m = 0; m < contents.Movies.size(); ++m)
            {
                const std::uint32_t first =
                    builder.RecordOf(25, static_cast<std::int32_t>(m) + 2).StartSector;
                for (std::uint32_t k = 0; k < contents.Movies[m].Sectors; ++k)
                {
                    // Sector numbers agree in both images and only the sector size differs: sector
                    // 302 is read from 302 × 2,352 = 710,304 plus the data offset and goes to 302
                    // × 2,048 = 618,496.
                    const std::uint64_t from =
                        (std::uint64_t{first} + k) * CdRawSectorBytes + CdMode2UserDataOffset;
                    const std::uint64_t to = (std::uint64_t{first} + k) * CdUserDataBytes;
                    if (to + CdUserDataBytes > userData.size())
                        throw std::logic_error("a fixture movie lies past the user-data image");
                    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), CdUserDataBytes,
                                userData.begin() + static_cast<std::ptrdiff_t>(to));
                }
            }
            disc = OpenMemoryDisc(std::move(userData));
        }
    }
    if (!disc)
        throw std::runtime_error("fixture disc does not open: " + std::string(disc.ErrorText()));
    // On the heap the catalogues keep their addresses when the owner is moved, so the pointers
    // that Options gives out hold for as long as this object lives.
    return std::make_unique<FSoundDisc>(FSoundDisc{std::move(disc).Value(), std::move(catalogue),
                                                   FixtureSongTableCatalogue(contents.FieldSongs.size())});
}

std::unique_ptr<FSoundDisc> MakeSoundDisc(const FSoundDiscContents& contents)
{
    return MakeSoundDisc(EDiscIdentity::UsaDisc1, true, FullDriverTables(), contents);
}

} // namespace Varnoth::Test
