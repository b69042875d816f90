/*
 * Builds console test data in memory: encoded title lines are joined into a chapter file, which
 * goes with the executable, font and new-game file into a disc builder shaped by a spec. The
 * remaining helpers make title overrides, a release and an overlay font. Unsuitable input or a
 * failed font is reported by throwing.
 */
#include "tests/support/kernel/ConsoleFixtures.h"

#include "core/kernel/BootNotice.h"
#include "core/kernel/ChapterTitles.h"
#include "core/text/GlyphCharacterMap.h"
#include "tests/support/state/StateFixtures.h"

#include <stdexcept>
#include <string>

namespace Varnoth::Test
{

FBytes ChapterLine(std::string_view title, std::size_t slots)
{
    FBytes line;
    // Slots is a minimum, so a longer title is kept whole. "Ruins" in 15 slots becomes 5 codes and
    // 10 blanks, 30 bytes, plus the line end.
    for (std::size_t k = 0; k < std::max(slots, title.size()); ++k)
    {
        const char character = k < title.size() ? title[k] : ' ';
        const std::optional<FShiftJisPair> code = CharacterToShiftJis(character);
        if (!code)
            throw std::invalid_argument(std::string("no full-width code for '") + character + "'");
        line.push_back(code->First);
        line.push_back(code->Second);
    }
    line.push_back(ChapterLineEnd);
    return line;
}

FBytes ChapterFile(std::initializer_list<std::string_view> titles)
{
    FBytes file;
    for (const std::string_view title : titles)
    {
        // ChapterLine would pad an empty title to 15 blanks, so the empty line is written here as
        // a bare line end.
        if (title.empty())
        {
            file.push_back(ChapterLineEnd);
            continue;
        }
        const FBytes line = ChapterLine(title);
        file.insert(file.end(), line.begin(), line.end());
    }
    return file;
}

std::shared_ptr<const FMessageOverrides>
MakeChapterOverrides(const std::map<std::int32_t, std::string>& titles, FTextWarningSink sink)
{
    std::shared_ptr<FMessageOverrides> overrides = MakeMessageOverrides();
    auto& table = overrides->Tables[std::string(ChapterTitlesTable)];
    for (const auto& [number, text] : titles)
        table[number] = {{}, text, JoinText("chapters.txt line ", number)};
    overrides->Sink = std::move(sink);
    return overrides;
}

std::int16_t FixtureArctangent(std::size_t k)
{
    // Each entry has its own value, so reading a wrong index shows. The last, k = 1024, gives 3073
    // and still fits 16 bits.
    return static_cast<std::int16_t>(3 * k + 1);
}

FGameDiscBuilder MakeConsoleDisc(const FConsoleDiscSpec& spec)
{
    // The executable is assigned before anything is written to it; tables written earlier would be
    // lost with the builder it replaces.
    FGameDiscBuilder disc;
    // Without the table the text ends before its place.
    disc.Executable() =
        FGameExecutableBuilder(GameLoadAddress, spec.ArctangentTable ? ConsoleTextBytes : FontTextBytes);
    WriteFontTables(disc.Executable(), {});
    if (spec.ArctangentTable)
    {
        FBytes table;
        // 1025 entries of two bytes take 0x802 bytes, from 0x80057030 through 0x80057831, which is
        // why the longer text size is needed.
        for (std::size_t k = 0; k < 1025; ++k)
            AppendU16Le(table, static_cast<std::uint16_t>(FixtureArctangent(k)));
        disc.Executable().Write(ConsoleArctangentAddress, std::move(table));
    }
    if (spec.MovieFrameBase)
        disc.Executable().SetMovieFrameBase(*spec.MovieFrameBase);
    if (spec.BootNotice)
        disc.Executable().Write(BootNoticeAddress, *spec.BootNotice);
    if (!spec.NoFont)
    {
        disc.AddIndexedFile(1, 6, PackForDisc(BuildMesFontFile()));
        disc.AddIndexedFile(1, 7, PackForDisc(MakeTestNameTableSet(TestNameCharacters())));
    }
    disc.AddIndexedFile(16, 3, spec.NewGameFile ? *spec.NewGameFile : BuildNewGameFile({}));
    // NoChapters wins: titles given in the spec are then ignored and the file is absent.
    if (!spec.NoChapters)
        disc.AddIndexedFile(ChapterTitlesDirectory, ChapterTitlesFile,
                            spec.ChapterTitles ? *spec.ChapterTitles
                                               : ChapterFile({"Awakening", "Awakening", "Ruins", "Sea"}));
    if (spec.MovieSubtitleFile)
        disc.AddIndexedFile(ConsoleSubtitleDirectory, 1, *spec.MovieSubtitleFile);
    return disc;
}

FDiscRelease MakeRelease(EDiscIdentity identity, bool japaneseCommands)
{
    FDiscRelease release;
    release.Identity = identity;
    // Derived from the identity, so the two cannot disagree in a test.
    release.DiscNumber = DiscNumberOfIdentity(identity);
    release.JapaneseCommands = japaneseCommands;
    return release;
}

FMesFont MakeOverlayFont(bool proportional)
{
    TResult<FMesFont> font = [&]
    {
        if (!proportional)
            return MakeTestFont({});
        const FProportionalTables tables = MakeTestProportionalTables(16);
        return MakeTestFont({}, &tables);
    }();
    // Callers get a plain font rather than a result, so a failure ends the test by exception.
    if (!font)
        throw std::runtime_error(std::string(font.ErrorText()));
    return std::move(*font);
}

} // namespace Varnoth::Test
