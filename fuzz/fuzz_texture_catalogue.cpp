// Runs the disc texture catalogue, with the game's own loaders as its readers, over a small disc whose
// files are fuzzed bytes, every job to the end: whatever the files hold, the catalogue makes one step a
// job, never crashes, and keeps its pictures inside their sizes.
//
// Input (at most MaxInput bytes):
//   0      flags: bits 0-2 the battle stage count k the index gives (directory 15 file 5 recorded with the
//          size -2k, none for 0); bit 3 the battle's setup program and an effect count of 1 (the party's
//          and the effects' jobs then exist)
//   then up to MaxRecords records: a place byte (modulo the places below), a file byte (modulo the
//   place's file count), a 16-bit length and that many bytes (cut at the input's end).

#include "core/graphics/DiscTextureCatalogue.h"
#include "core/programs/TextureCatalogueReaders.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

using namespace Varnoth;

namespace
{

constexpr std::size_t MaxInput = 48 * 1024;
constexpr std::size_t MaxRecords = 8;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Where a record's file goes: directory, first file, number of files, step between them.
struct FPlace
{
    std::int32_t Directory;
    std::int32_t First;
    std::int32_t Count;
    std::int32_t Step;
};

constexpr std::array<FPlace, 12> Places = {{
    {4, 5, 2, 1},    // sprite files
    {4, 1914, 2, 1}, // extra sprite files
    {4, 184, 4, 1},  // field maps 0 and 1: archive, stream
    {4, 1722, 2, 1}, // gear model 0: motion, model
    {13, 3, 3, 2},   // battle scenes 0 to 2
    {14, 34, 2, 1},  // effect 0: sprite, textures
    {44, 1, 2, 1},   // the common effects' images and sprite
    {45, 1, 2, 1},   // character 0's battle sprite and attacks
    {15, 6, 2, 1},   // battle stage 0: model, record
    {25, 1, 4, 1},   // loose files holding pictures
    {18, 2, 1, 1},   // the result screen
    {35, 1, 3, 1},   // the lists' help
}};

const FBytes& SetupProgram()
{
    static const FBytes program = []
    {
        Test::FBattleSetupTables tables;
        tables.Characters[0] = {1, 2};
        tables.CharacterColumn = 80;
        return Test::WriteBattleSetupProgram(tables);
    }();
    return program;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (size > MaxInput)
        return 0;
    FFuzzReader in{data, size};
    const std::uint32_t flags = in.Byte();

    Test::FGameDiscBuilder builder;
    std::map<std::pair<std::int32_t, std::int32_t>, FBytes> files;
    for (std::size_t r = 0; r < MaxRecords && !in.Empty(); ++r)
    {
        const FPlace& place = Places[in.Byte() % Places.size()];
        const std::int32_t file =
            place.First + place.Step * static_cast<std::int32_t>(in.Byte() % place.Count);
        const std::uint32_t length = in.Word();
        FBytes bytes;
        for (std::uint32_t i = 0; i < length && !in.Empty(); ++i)
            bytes.push_back(static_cast<std::uint8_t>(in.Byte()));
        if (!bytes.empty())
            files[{place.Directory, file}] = std::move(bytes);
    }
    if (const std::int32_t stages = static_cast<std::int32_t>(flags & 7); stages != 0)
        builder.AddIndexedFile(15, 5, FBytes(4, 0),
                               {.StartSector = std::nullopt, .RecordedSize = -2 * stages});
    if ((flags & 8) != 0)
    {
        builder.AddIndexedFile(12, 4, SetupProgram());
        builder.AddIndexedFile(14, 1, FBytes(4, 0), {.StartSector = std::nullopt, .RecordedSize = -34});
    }
    for (auto& [where, bytes] : files)
        builder.AddIndexedFile(where.first, where.second, std::move(bytes));

    TResult<Test::FOpenedGameDisc> opened = Test::OpenGameDisc(builder);
    if (!opened)
        return 0;
    const FIso9660& disc = opened->Disc;
    const FDiscFileIndex& index = opened->Index;

    FDiscTextureCatalogue catalogue(disc, index, MakeTextureCatalogueReaders());
    const std::size_t jobs = catalogue.JobCount();
    for (std::size_t job = 0; job < jobs; ++job)
    {
        Check(catalogue.NextJobNumber() == job);
        const TResult<std::vector<FDiscTexture>> pictures = catalogue.Step();
        Check(catalogue.NextJobNumber() == job + 1);
        if (!pictures)
        {
            Check(pictures.ErrorText().rfind(catalogue.KeyName(job) + ": ", 0) == 0);
            continue;
        }
        for (const FDiscTexture& picture : *pictures)
        {
            Check(picture.Job == job);
            Check(picture.Width > 0 && picture.Height > 0);
            Check(picture.Pixels.size() ==
                  static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4);
        }
    }
    // Past the last job: nothing more, nothing changed.
    const TResult<std::vector<FDiscTexture>> past = catalogue.Step();
    Check(past && past->empty() && catalogue.NextJobNumber() == jobs);
    return 0;
}
