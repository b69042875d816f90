#pragma once

// Message windows: the typewriter that shows encoded messages (MessageCodec.h) the way the console game
// did. A window lays the glyphs of a page out on a fixed number of lines of a fixed width, a few glyphs a
// frame; scrolls when its lines are full; stops at {more}, {page} and the end for the player's confirm;
// pauses for the timed controls; and inserts names, item names and numbers that the text asks for. Every
// game mode that shows text owns windows of this type.
//
// Each frame the owner applies the player's confirm when WaitKind is not 0 (ClearEdgeFlags lets the text
// go on, Acknowledge finishes it), calls Update, and draws from GetLine and NewGlyphs. Field scripts
// wait on these windows, so the update in which a window types, waits, pages and closes decides when a
// scene goes on: the timing below is the console's to the frame.
//
// Units. A line's x counts width units of 4 pixels (a narrow glyph 2, a wide one 3) unless the context's
// font is proportional: then x counts pixels and a line breaks only past 4 x the window width.
//
// At a raised text speed a window still scrolls, and ends a {close} page, no earlier than the same page
// did at normal speed: taking a page, it types the page in a scratch window at normal speed and keeps
// the updates of each part and the frames of each scroll (MeasurePacing, WindowPacing.cpp).
//
// The window is plain data with no virtual operations; it owns its containers, and what it inserts it
// types from copies of its own (numbers and names) or from the context's table set, which the owner
// keeps alive. Typing never fails and never reads outside the text it types: a look-ahead past a text's
// end reads 0. Its work is bounded by the text it reads: a typing step and an update read at most
// MaxReadsPerStep and MaxReadsPerUpdate codes, and the pacing measure of a page at most the reads its
// bytes allow (PacingReadsPerPage, PacingReadsPerByte), in at most PacingMeasureRounds scratch updates.

#include "core/base/Bytes.h"
#include "core/formats/TimImage.h"
#include "core/text/GlyphCode.h"
#include "core/text/MesFont.h"
#include "core/text/MessageTable.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace Varnoth
{

// The window's state bits.
inline constexpr std::uint16_t WindowRingFull = 0x0001;   // each further line break scrolls
inline constexpr std::uint16_t WindowOwnerBit = 0x0002;   // the owner's; kept by Reset and Acknowledge
inline constexpr std::uint16_t WindowShown = 0x0004;      // a page is shown (typed or waiting)
inline constexpr std::uint16_t WindowWaiting = 0x0008;    // waiting for the player; StopKind says why
inline constexpr std::uint16_t WindowHeld = 0x0010;       // typing held by the owner
inline constexpr std::uint16_t WindowClearLines = 0x0020; // clear the lines at the next update
inline constexpr std::uint16_t WindowPageBreak = 0x0040;  // the wait is a page break
inline constexpr std::uint16_t WindowInserting = 0x0080;  // an inserted text is being typed
inline constexpr std::uint16_t WindowFast = 0x0100;       // three times the step budget this update
inline constexpr std::uint16_t WindowAutoEnd = 0x0200;    // the page ends by itself ({auto})

// Why a window waits.
inline constexpr std::uint8_t WindowStopNone = 0;
inline constexpr std::uint8_t WindowStopEnd = 1;
inline constexpr std::uint8_t WindowStopPage = 2;
inline constexpr std::uint8_t WindowStopMore = 3;

// The player's text speeds: glyphs per typing step times 1, 2 or 4, or the page at once.
inline constexpr std::uint8_t TextSpeedNormal = 0;
inline constexpr std::uint8_t TextSpeedDouble = 1;
inline constexpr std::uint8_t TextSpeedQuadruple = 2;
inline constexpr std::uint8_t TextSpeedInstant = 3;

// A scratch window that never reaches a wait is given up after this many updates, or once it has read
// more codes than PacingReadsPerPage and PacingReadsPerByte for each byte of the page: the measure's work
// stays linear in the page's bytes, whatever a crafted page inserts or repeats. A page typed within the
// rounds reads one or two codes an update at the speeds messages choose, and its insertions (names,
// numbers, item names) a few codes for each byte of their controls: far from the reads.
inline constexpr int PacingMeasureRounds = 8192;
inline constexpr std::uint64_t PacingReadsPerPage = 4 * PacingMeasureRounds;
inline constexpr std::uint64_t PacingReadsPerByte = 16;
// Insertions a window may make without typing a glyph in between, in one typing step or over several;
// past it a control inserts nothing, so a message that inserts itself, or two that insert each other,
// still end, however many units the insertions use ({item}) and however many steps they take.
inline constexpr int MaxInsertionsWithoutGlyph = 32;
// Codes one typing step reads at most (glyphs, controls, line breaks, ends of inserted texts); at the
// limit the step ends as when its units are used. A step has at most 3 x 4 x 255 = 3,060 units before
// {speed} adds to them, and a message's step reads a few codes a unit at most, of far fewer units: only a
// crafted text reaches the limit ({speed} in a text that inserts itself, adding units faster than its
// glyphs use them, or a text that inserts itself after each glyph at the highest speeds).
inline constexpr int MaxReadsPerStep = 4096;
// At instant text speed an update takes no further typing step once it has read this many codes, so an
// update of a page that never waits reads at most this and one step more.
inline constexpr int MaxReadsPerUpdate = 4096;

// One typed glyph: its bytes as the message holds them (lead 0 for a one-byte glyph) and where it went.
struct FTypedGlyph
{
    std::uint8_t First = 0;  // the lead byte; 0 for a one-byte glyph
    std::uint8_t Second = 0; // the code byte (the one byte of a one-byte glyph)
    std::int16_t X = 0;      // the window's x before the glyph
    std::uint8_t Order = 0;  // glyphs the typing step could still type after this one, at most 255

    constexpr FGlyphCode Code() const noexcept { return {First, Second}; }
    friend bool operator==(const FTypedGlyph&, const FTypedGlyph&) = default;
};

// The glyphs one update typed on one line: a stretch of NewGlyphs.
struct FTypedRun
{
    std::int32_t First = 0; // index in NewGlyphs
    std::int32_t Count = 0;
    std::uint8_t LineId = 0;
    std::uint16_t LineNumber = 0; // the window's line number when the run began

    friend bool operator==(const FTypedRun&, const FTypedRun&) = default;
};

struct FMessageLine
{
    std::vector<FTypedGlyph> Glyphs;
    std::int16_t X = 0; // the line's width so far: the window's x after its last glyph
    std::uint8_t LineId = 0;
};

// People's names, as the owner knows them.
class IMessageNames
{
  public:
    virtual ~IMessageNames() = default;
    // The encoded bytes of a name; the window copies them at once, so the span need only last until the
    // next call.
    virtual FByteSpan NameText(std::uint8_t nameNumber) = 0;
    // The name number that a {name} argument from 0x80 on stands for; 0xFF for no one.
    virtual std::uint8_t MapNameIndex(std::uint8_t argument) = 0;
};

// What typing reads besides the window; the owner keeps one per game mode and may share it between its
// windows.
struct FMessageContext
{
    const FMesFont* Font = nullptr;            // none: every byte a one-byte glyph 3 units wide
    const FMessageTableSet* Tables = nullptr;  // the kernel's name tables; none: insertions are empty
    IMessageNames* Names = nullptr;            // none: {name} inserts nothing
    std::array<std::uint8_t, 8> ButtonNames{}; // message numbers in table 49 for {button} 0 to 7
    FBytes NumberText;                         // the last number formatted, with its end byte
    std::uint8_t TextSpeed = TextSpeedNormal;  // 0 to 3
    std::uint8_t AutoAdvance = 0;              // 0 off, 1 to 3 (AdvanceAutoTimer)
    std::array<std::uint8_t, 8> OwnerBytes{};  // not read by windows; copied with the context
    std::uint8_t FixedAdvance = 0;             // proportional mode: one-byte glyphs 8, two-byte 7
    std::int32_t AutoTimer = 0;                // AdvanceAutoTimer's count

    bool Proportional() const noexcept { return Font != nullptr && Font->IsProportional(); }
};

// Which text a window is typing: its page, a span it does not own (a table's message, or the text of
// LayOutText for the length of that call), or one of its two copies of an inserted text.
enum class EWindowText : std::uint8_t
{
    Page,
    Span,
    Copy0,
    Copy1,
};

struct FWindowTextRef
{
    EWindowText Source = EWindowText::Page;
    FByteSpan Span; // for EWindowText::Span
};

// The work of a pacing measure: its scratch window's updates and the codes they read.
struct FPacingWork
{
    std::uint64_t Updates = 0;
    std::uint64_t Reads = 0;

    friend bool operator==(const FPacingWork&, const FPacingWork&) = default;
};

class FMessageWindow
{
  public:
    // The widest window: a line's x in pixels (4 x width + 1 at most) fits the 16-bit cursor.
    static constexpr std::int32_t MaxWidth = 8191;

    // width | 1 (0 to MaxWidth) and at least one line; the ring holds as many lines, numbered 0, 1, ...
    explicit FMessageWindow(std::int32_t width = 1, std::int32_t lineCount = 1);

    // The same reset on a window in use; the cursor, the current and top line and the line number stay.
    void Reinitialize(std::int32_t width, std::int32_t lineCount);

    // Queues a copy of a page; returns the queue's length.
    int QueueText(FByteSpan text);

    // One game frame.
    void Update(FMessageContext& context);

    // StopKind while the window waits, else 0.
    std::uint8_t WaitKind() const noexcept;
    // The confirm that finishes the text (nothing while a delay runs).
    void Acknowledge() noexcept;
    // The confirm that consumes a wait and lets the text go on.
    void ClearEdgeFlags() noexcept;
    void Reset() noexcept;
    // Empties the queue unless a delay runs.
    void DropQueuedText() noexcept;
    // Lines in use: the ring's size at most, 1 at least.
    void SetLineCount(std::int32_t count) noexcept;
    int LinesShown() const noexcept;
    // Line i in display order, top first; an empty line past the ring.
    const FMessageLine& GetLine(std::int32_t index) const noexcept;
    int CountGlyphs() const noexcept;

    // Shows a text at once with one typing step of `budget` units; returns line 0. The text is read only
    // during the call.
    const FMessageLine& LayOutText(FMessageContext& context, FByteSpan text, std::uint8_t budget);
    // Lays the text out with a budget of 100 and draws the glyphs of line 0 into the target's units in
    // the chosen layer; returns the text's width in pixels. Only the first line is drawn.
    int DrawText(FMessageContext& context, FByteSpan text, FVramImage& target, int layer);

    // The glyph codes about to be typed on the current line, in the font's layout (lead byte low): the
    // glyphs of this update, then those ahead of the text position, while fewer than `most` are out. A
    // line break gives -1 once when allowed and stops otherwise. Empty unless a page is shown and not
    // waiting.
    void UpcomingGlyphs(std::uint8_t leadByte, std::size_t most, std::vector<std::int16_t>& out,
                        bool allowLineBreak) const;

    // --- Pacing (WindowPacing.cpp) ------------------------------------------------------------------
    // Types the page just taken in a scratch window at normal speed: PageTimes and LineTimes, and the
    // scratch window's work in PacingWork. A measure given up (past the rounds or the reads) keeps no
    // PageTimes and the LineTimes as far as it got.
    void MeasurePacing(const FMessageContext& context);
    // True while the next line break would scroll earlier than at normal speed.
    bool HoldsForPacing(const FMessageContext& context) const noexcept;
    // Takes back the part of the delay that pacing added to the last {close}.
    void DropPacingDelay() noexcept;
    // The delay pacing adds to a {close} typed now: twice the updates this part is ahead.
    std::int16_t PacingExtra() const noexcept;

    // --- Typing (MessageTyping.cpp) ------------------------------------------------------------------
    // One typing step: breaks the line when it is full, then types until the step's units are used, a
    // code ends the step or it has read MaxReadsPerStep codes.
    void TypeStep(FMessageContext& context);
    // The text of a number in the name table's digit entries (digit set 0 or 16), with a sign for
    // {signed}; into the context's NumberText, with its end byte.
    static void FormatNumber(FMessageContext& context, std::int32_t value, std::uint8_t digitSet,
                             bool withSign);

    FByteSpan TypedText() const noexcept { return TextOf(Typed); }
    FByteSpan OuterText() const noexcept { return TextOf(Outer); }
    // Lines in use, as the ring's indices take them.
    std::int32_t LinesInUse() const noexcept;
    // A line breaks when the cursor passes this.
    std::int32_t LineLimit(const FMessageContext& context) const noexcept;

    // --- State ---------------------------------------------------------------------------------------
    std::int16_t CursorX = 0;
    std::int16_t CurrentLine = 0;
    std::int16_t Width = 1;
    std::int16_t LineCount = 1;
    std::int16_t TopLine = 0;
    std::int16_t LineNumber = 0; // line breaks since the page began
    std::uint16_t Flags = 0;
    std::uint8_t Speed = 1;      // glyphs per typing step chosen by the text
    std::uint8_t StepBudget = 1; // glyphs per typing step in use
    std::uint8_t SavedSpeed = 0; // speed to restore at the next page (0 none)
    std::uint8_t StopKind = WindowStopNone;
    std::uint8_t EndPending = 0; // the next typing step ends the page
    std::uint8_t Mark = 0;
    std::uint8_t Highlight = 0xFF;
    std::array<std::uint8_t, 3> ChoiceTag{};
    std::array<std::int32_t, 4> Numbers{};
    std::int16_t ItemCode = 0;
    std::int16_t Delay = 0;
    std::int16_t SkipCountdown = 0;
    std::int16_t SkipInterval = 0;
    std::deque<FBytes> Pages;
    FBytes PageText;
    FWindowTextRef Typed;
    std::uint64_t TextPos = 0;
    FWindowTextRef Outer;
    std::uint64_t OuterPos = 0;
    std::array<FBytes, 2> InsertedCopies;
    std::vector<FMessageLine> Lines;      // the typing ring
    std::vector<FMessageLine> ShownLines; // display order, rebuilt by every update
    std::int16_t ShownLineCount = 0;
    std::vector<FTypedGlyph> NewGlyphs; // typed during the current update
    std::vector<FTypedRun> NewRuns;     // one per line touched in the current update
    bool EventUpdated = false;
    bool EventTyped = false;
    bool EventPageTaken = false;
    bool EventLinesCleared = false;
    std::vector<std::int32_t> PageTimes;
    std::uint64_t PageIndex = 0;
    std::vector<std::vector<std::int32_t>> LineTimes;
    std::uint64_t ScrollsThisPage = 0;
    std::int32_t PageFrames = 0;
    std::int16_t PacingDelay = 0;
    bool FixedSpeed = false;        // set by {delay}: the text speed's factor is not applied
    int InsertionsWithoutGlyph = 0; // since the last glyph typed or page taken
    std::uint64_t Reads = 0;        // codes read by the typing steps since the window was made
    FPacingWork PacingWork;         // of the last pacing measure

  private:
    FByteSpan TextOf(const FWindowTextRef& text) const noexcept;
    void ResetLines(std::int32_t lineCount);
    void BreakLine();
    void RunTypingSteps(FMessageContext& context);

    // The pacing measure's scratch window: nothing shows it, so it keeps no glyphs in its lines, builds
    // no shown lines and has none to clear; what it measures (its waits, ends and line breaks) is the
    // same.
    bool Scratch = false;
};

// One frame of the automatic advance: true when the owner should act as if the player had confirmed.
// Modes 1 to 3 wait 120, 90 or 60 frames plus 5, 4 or 3 a glyph; mode 0 never fires, any other mode at
// once. Not ready, or mode 0, starts the count over.
bool AdvanceAutoTimer(std::int32_t& timer, std::uint8_t mode, bool ready, std::int32_t glyphs,
                      std::int32_t frames) noexcept;

} // namespace Varnoth
