// Types arbitrary pages into a message window, as message bytes from discs and text overrides reach it,
// over a small font, a name-table set that is either the input's own or a small one with insertions of
// every kind (a message that inserts itself among them), and people's names from the input. Every text
// speed is tried with the owner's confirms and bits from the input, for a bounded number of updates:
// each update returns within its bound of codes read, as the pacing measure of each page taken within
// its own, its runs account for its glyphs, the cursor stays in the ring, and nothing is read outside the
// page (each page and table lives in an allocation of its own size). Every shown line then
// goes through the button layout at two offsets, and each page is drawn at once into a small picture.

#include "core/text/ButtonNames.h"
#include "core/text/MessageWindow.h"
#include "tests/support/text/WindowFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const FMesFont& Font(bool proportional)
{
    return proportional ? Test::ProportionalWindowFont() : Test::WindowFont();
}

// Names cut from the input, each answered in a buffer of its own size.
class FFuzzNames : public IMessageNames
{
  public:
    explicit FFuzzNames(FByteSpan source) : Source(source) {}

    FByteSpan NameText(std::uint8_t nameNumber) override
    {
        const std::size_t start = Source.empty() ? 0 : nameNumber % Source.size();
        const std::size_t length = std::min<std::size_t>(Source.size() - start, nameNumber % 7);
        Answer.assign(Source.begin() + static_cast<std::ptrdiff_t>(start),
                      Source.begin() + static_cast<std::ptrdiff_t>(start + length));
        Answer.shrink_to_fit();
        return Answer;
    }
    std::uint8_t MapNameIndex(std::uint8_t argument) override
    {
        return static_cast<std::uint8_t>(argument * 3);
    }

  private:
    FByteSpan Source;
    FBytes Answer;
};

// Reads the input from the front, 0 once it is used up.
struct FReader
{
    FByteSpan Data;
    std::size_t At = 0;

    std::uint8_t Byte() { return At < Data.size() ? Data[At++] : 0; }
    FByteSpan Take(std::size_t length)
    {
        length = std::min(length, Data.size() - std::min(At, Data.size()));
        const FByteSpan taken = Data.subspan(std::min(At, Data.size()), length);
        At += length;
        return taken;
    }
};

void CheckWindow(const FMessageWindow& window)
{
    std::int64_t glyphs = 0;
    for (const FTypedRun& run : window.NewRuns)
    {
        Check(run.First == glyphs && run.Count > 0);
        glyphs += run.Count;
    }
    Check(glyphs == static_cast<std::int64_t>(window.NewGlyphs.size()));
    Check(window.LinesInUse() >= 1 && static_cast<std::size_t>(window.LinesInUse()) <= window.Lines.size());
    Check(window.CurrentLine >= 0 && window.CurrentLine < window.LinesInUse());
    Check(window.TopLine >= 0 && window.TopLine < window.LinesInUse());
    Check(window.Lines.size() == window.ShownLines.size());
}

void LayOutButtons(const FMessageWindow& window, const FMesFont* font)
{
    FButtonLine line;
    std::vector<FButtonGlyphPlace> places;
    for (std::int32_t i = 0; i < window.ShownLineCount; ++i)
        for (const std::int32_t offset : {0, 256})
        {
            places.clear();
            LayoutLineWithButtons(line, window, i, offset, 256, font, i, places);
            for (const FButtonGlyphPlace& place : places)
                Check(place.X >= 0 && place.Width > 0 && place.X + place.Width <= 256);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FReader reader{FByteSpan(data, size)};
    const std::uint8_t setup = reader.Byte();
    const std::int32_t width = reader.Byte();
    const std::int32_t lines = reader.Byte() % 16;
    const std::uint8_t speed = reader.Byte();
    const std::uint8_t fontChoice = setup % 3;
    const FMesFont* font = fontChoice == 0 ? nullptr : &Font(fontChoice == 2);

    // The input's own table set, in an allocation of exactly its size, when it parses.
    const FByteSpan tableBytes = reader.Take(std::size_t{reader.Byte()} * 8);
    FBytes tableFile(tableBytes.begin(), tableBytes.end());
    TResult<FMessageTableSet> ownTables = FMessageTableSet::Parse(std::move(tableFile));
    const FMessageTableSet& tables = ownTables ? *ownTables : Test::InsertionTables();
    FFuzzNames names(reader.Take(reader.Byte()));

    std::vector<FBytes> pages;
    for (int page = 0; page < 4 && reader.At < size; ++page)
    {
        const FByteSpan bytes = reader.Take(reader.Byte());
        pages.emplace_back(bytes.begin(), bytes.end());
    }
    const FByteSpan actions = reader.Take(size);

    for (std::uint8_t textSpeed = TextSpeedNormal; textSpeed <= TextSpeedInstant; ++textSpeed)
    {
        FMessageContext context;
        context.Font = font;
        context.Tables = (setup & 0x04) != 0 ? nullptr : &tables;
        context.Names = (setup & 0x08) != 0 ? nullptr : &names;
        context.ButtonNames = {0, 1, 2, 3, 4, 5, 6, 7};
        context.TextSpeed = textSpeed;
        context.FixedAdvance = (setup >> 4) & 1;
        FMessageWindow window(width, lines);
        window.Speed = speed;
        window.ItemCode = static_cast<std::int16_t>((setup >> 5) * 0x0101);
        window.Numbers = {-1, std::numeric_limits<std::int32_t>::min(), 0, 12345};
        for (const FBytes& page : pages)
            window.QueueText(page);
        for (int frame = 0; frame < 120; ++frame)
        {
            const std::uint8_t action =
                actions.empty() ? 1 : actions[static_cast<std::size_t>(frame) % actions.size()];
            if (window.WaitKind() != 0 && (action & 3) == 1)
                window.ClearEdgeFlags();
            else if (window.WaitKind() != 0 && (action & 3) == 2)
                window.Acknowledge();
            if ((action & 0x10) != 0)
                window.Flags |= WindowFast;
            if ((action & 0xE0) == 0xE0)
                window.DropPacingDelay();
            const std::uint64_t reads = window.Reads;
            window.Update(context);
            CheckWindow(window);
            Check(window.Reads - reads <= std::uint64_t{MaxReadsPerUpdate + MaxReadsPerStep});
            if (window.EventPageTaken)
            {
                Check(window.PacingWork.Updates <= std::uint64_t{PacingMeasureRounds});
                Check(window.PacingWork.Reads <=
                      PacingReadsPerPage + PacingReadsPerByte * window.PageText.size() + MaxReadsPerStep);
            }
            std::vector<std::int16_t> upcoming;
            window.UpcomingGlyphs(font ? font->FirstLead() : 0, 40, upcoming, (action & 4) != 0);
            Check(upcoming.size() <= window.NewGlyphs.size() + 40);
        }
        LayOutButtons(window, font);

        // Each page drawn at once into a picture in an allocation of its own size.
        FVramImage picture;
        picture.Width = 16;
        picture.Height = 13;
        picture.Units.assign(16 * 13, 0);
        FMessageWindow layout(width, 1);
        for (const FBytes& page : pages)
        {
            FBytes exact(page.begin(), page.end());
            exact.shrink_to_fit();
            const int drawn = layout.DrawText(context, exact, picture, textSpeed & 1);
            Check(drawn >= -32768 * 4 && drawn <= 32767 * 4);
            std::vector<FButtonGlyphPlace> places;
            FButtonLine line;
            LayoutGlyphsWithButtons(line, layout.Lines[0].Glyphs, 256, font, 0, places);
        }
    }
    return 0;
}
