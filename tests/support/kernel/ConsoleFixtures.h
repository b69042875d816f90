#pragma once

// Fixtures of the console context: whole game discs that a context can be created from (the boot
// executable with the font's tables and an arctangent table, the message font, the new-game file and the
// chapter titles), title files written in full-width characters, and the test font of the overlays.
// Nothing of the real game is used.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscIdentity.h"
#include "core/text/MesFont.h"
#include "core/text/MessageOverrides.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/text/FontFixtures.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// Text through 0x80057831, so that the arctangent table at 0x80057030 fits.
inline constexpr std::uint32_t ConsoleTextBytes = 0x48000;
inline constexpr std::uint32_t ConsoleArctangentAddress = 0x80057030;

// One title line: the characters of `title` as full-width codes, blank-padded to `slots` codes (a blank is
// the full-width space), then the line end. A character without a full-width code throws.
FBytes ChapterLine(std::string_view title, std::size_t slots = 15);
// Lines one after another; an empty title gives an empty line.
FBytes ChapterFile(std::initializer_list<std::string_view> titles);

// The player's overrides of table "chapters": entry N's text, from the place "chapters.txt line N"; their
// warnings go to the sink.
std::shared_ptr<const FMessageOverrides>
MakeChapterOverrides(const std::map<std::int32_t, std::string>& titles, FTextWarningSink sink = {});

struct FConsoleDiscSpec
{
    bool ArctangentTable = true;         // without it the executable's text ends before the table's place
    std::optional<FBytes> NewGameFile;   // BuildNewGameFile({}) unless given
    std::optional<FBytes> ChapterTitles; // three chapters unless given; an absent file with NoChapters
    bool NoChapters = false;
    bool NoFont = false;
    std::optional<std::uint32_t> MovieFrameBase;
    std::optional<FBytes> MovieSubtitleFile; // as file 1 of directory 26 when given
    std::optional<FBytes> BootNotice;        // the packed picture at the boot notice's place when given
};

inline constexpr std::int32_t ConsoleSubtitleDirectory = 26;

// The arctangent table's entries in the fixture: entry k is 3k + 1.
std::int16_t FixtureArctangent(std::size_t k);

FGameDiscBuilder MakeConsoleDisc(const FConsoleDiscSpec& spec = {});

// A release of the identity as the identification would give it.
FDiscRelease MakeRelease(EDiscIdentity identity, bool japaneseCommands = false);

// The test font of the overlays, fixed-width, or proportional with the test width tables.
FMesFont MakeOverlayFont(bool proportional = false);

} // namespace Varnoth::Test
