/*
 * Shows past messages as a scrollable page of text. The constructor copies the messages, lays
 * every line and gap out on one vertical axis and uploads the palette. HandlePad then moves a
 * whole-line target, Position, and eases the shown offset, Displayed, towards it. Draw works from
 * Displayed: it picks the lines in view, renders their glyphs into a shared texture when the set
 * has changed, and emits the sprites, button overlays and scroll bar. Both positions count up from
 * the newest end, so 0 shows the last line and larger values show older text. Draw advances
 * nothing, so without HandlePad calls the page stands still.
 */
#include "core/kernel/DialogueLog.h"

#include "core/base/ConsoleMath.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFont.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{

namespace
{

constexpr std::int32_t TrackX = 306;
constexpr std::int32_t TrackWidth = 2;
constexpr FRgb TrackColour{24, 24, 28};
constexpr FRgb ThumbColour{112, 112, 120};
constexpr std::int32_t SpriteX = 16;
// A sprite covers at most 256 texels across, so a wider line continues in a second sprite that
// starts exactly where the first ends: 16 + 256 = 272.
constexpr std::int32_t SecondSpriteX = 272;
constexpr std::int32_t SpriteWidth = 256;
constexpr std::int32_t SecondSpritePageX = 64; // 256 pixels of 4 bits
// A 4-bit texture uses 16 colours, so the palette for odd lines starts 16 entries after the one
// for even lines.
constexpr std::int32_t OddLinePaletteX = 16;
// Rate of the exponential easing in HandlePad. An elapsed time of 1/60 covers 1 - exp(-0.4), about
// a third of the remaining distance.
constexpr double Smoothing = 24.0;
// A scratch row wide enough for any glyph drawn left of column 312 (a proportional glyph and its shadow
// reach 16 pixels and a unit pair further), cut to the image's 80 words afterwards.
constexpr std::int32_t ScratchWords = DialogueImageWords + 16;

// A character the map lacks becomes a blank, and an empty code if even the blank is lacking, so
// the caller always gets a code to place.
FGlyphCode GlyphOfCharacter(char character)
{
    return CharacterToGlyphCode(character).value_or(CharacterToGlyphCode(' ').value_or(FGlyphCode{}));
}

FTypedGlyph TypedGlyph(FGlyphCode code, std::int64_t x)
{
    FTypedGlyph glyph;
    glyph.First = code.Lead;
    glyph.Second = code.Code;
    // X is stored in 16 bits. Clamping keeps an overlong line at the limit instead of letting it
    // wrap round to the other side.
    glyph.X = static_cast<std::int16_t>(Clamp<std::int64_t>(x, INT16_MIN, INT16_MAX));
    return glyph;
}

} // namespace

// The messages are copied, so the log may change afterwards, but the font is held by pointer and
// must outlive this object.
FDialogueLog::FDialogueLog(const FMessageLog& messages, const FMesFont& font,
                           std::span<const std::uint8_t, DialoguePaletteBytes> palette,
                           const FRgb& windowColour)
    : Font(&font), History(messages.Entries.begin(), messages.Entries.end()), WindowColour(windowColour),
      Image(static_cast<std::size_t>(DialogueImageWords) * DialogueImageRows, 0)
{
    // An empty log gets one made-up message holding the placeholder text, so layout, scrolling and
    // drawing need no case of their own for it.
    if (History.empty())
    {
        std::vector<FTypedGlyph> line;
        std::int64_t x = 0;
        for (const char character : DialogueEmptyText)
        {
            const FGlyphCode code = GlyphOfCharacter(character);
            line.push_back(TypedGlyph(code, x));
            x += font.GlyphWidthClass(code.FontValue());
        }
        FMessageLogEntry entry;
        entry.Lines.push_back(std::move(line));
        History.push_back(std::move(entry));
    }

    std::int64_t y = 0;
    for (std::size_t m = 0; m < History.size(); ++m)
    {
        const auto message = static_cast<std::int32_t>(m);
        // A gap goes before each message once the table has an entry, so none stands at the top or
        // after the last message. Its Line of -1 marks it as no text, and every reader of the
        // table must test for that before using Line as an index. Messages of two lines and one
        // line give text, text, gap, text.
        if (!Table.empty())
        {
            Table.push_back({message - 1, -1, y, DialogueGapHeight});
            y += DialogueGapHeight;
        }
        for (std::size_t l = 0; l < History[m].Lines.size(); ++l)
        {
            Table.push_back({message, static_cast<std::int32_t>(l), y, DialogueLineHeight});
            y += DialogueLineHeight;
        }
    }
    Height = y;

    FVramImage colours;
    colours.X = 0;
    colours.Y = DialoguePaletteY;
    colours.Width = static_cast<std::int16_t>(DialoguePaletteBytes / 2);
    colours.Height = 1;
    for (std::size_t i = 0; i < DialoguePaletteBytes; i += 2)
        colours.Units.push_back(LoadU16Le(palette.data() + i));
    Memory.Upload(colours);
}

std::int64_t FDialogueLog::MaxScroll() const noexcept
{
    // Content that fits the view gives 0, which keeps Position at 0 whatever is pressed.
    return std::max<std::int64_t>(Height - DialogueViewHeight, 0);
}

void FDialogueLog::ScrollOneLine(bool back)
{
    if (back)
    {
        // The content row at the top edge of the view. Going backwards through the table finds the
        // nearest line that starts above it, and that line's start becomes the new top edge. With
        // Height 500, a view of 200 and Position 0 the limit is 300; a line at 288 gives Position
        // 500 - 288 - 200 = 12.
        const std::int64_t limit = Height - Position - DialogueViewHeight;
        for (auto entry = Table.rbegin(); entry != Table.rend(); ++entry)
            if (entry->Line >= 0 && entry->Y < limit)
            {
                Position = std::min(MaxScroll(), Height - entry->Y - DialogueViewHeight);
                return;
            }
        Position = MaxScroll();
        return;
    }
    // The content row at the bottom edge of the view. The first line that ends below it is brought
    // fully into view with its end on that edge. Gaps are skipped in both directions, so a step
    // always aligns to text.
    const std::int64_t bottom = Height - Position;
    for (const FDialogueLine& entry : Table)
        if (entry.Line >= 0 && entry.Y + entry.Height > bottom)
        {
            Position = std::max<std::int64_t>(Height - entry.Y - entry.Height, 0);
            return;
        }
    Position = 0;
}

void FDialogueLog::Scroll(std::int32_t lines)
{
    // A step that leaves the position where it is leaves it there for every later step too, so a huge
    // count ends as soon as the content's end is reached.
    const std::int64_t steps = lines < 0 ? -std::int64_t{lines} : std::int64_t{lines};
    for (std::int64_t i = 0; i < steps; ++i)
    {
        const std::int64_t before = Position;
        ScrollOneLine(lines > 0);
        if (Position == before)
            break;
    }
}

bool FDialogueLog::HandlePad(double elapsed, const FPadSample& sample)
{
    const std::uint16_t buttons = sample.Buttons;
    std::uint16_t pressed = 0;
    // The first call only records the buttons, so one still held from before does not count as a
    // press and cannot close the log at once.
    if (FirstCall)
        FirstCall = false;
    else
        pressed = static_cast<std::uint16_t>(buttons & ~PreviousButtons);
    PreviousButtons = buttons;

    if ((pressed & (SampleButtons::Circle | SampleButtons::Cross)) != 0)
        return false;

    // Up wins when both directions are held.
    const bool up = (buttons & SampleButtons::Up) != 0;
    if (up || (buttons & SampleButtons::Down) != 0)
    {
        const std::int32_t direction = up ? -1 : 1;
        const std::uint16_t bit = up ? SampleButtons::Up : SampleButtons::Down;
        // The change of direction matters besides the fresh press: with both held, releasing Up
        // leaves Down without a new press, yet it must step at once and start its own delay.
        if ((pressed & bit) != 0 || direction != HeldDirection)
        {
            ScrollOneLine(up);
            HeldDirection = direction;
            RepeatTimer = DialogueRepeatDelay;
        }
        else
        {
            // Adding the period to what is left, rather than setting the timer to it, carries the
            // overshoot on, so a long frame makes several steps and the average rate holds.
            RepeatTimer -= elapsed;
            // An endless elapsed time would repeat for ever: once a repeat no longer moves, none will.
            while (RepeatTimer <= 0.0)
            {
                const std::int64_t before = Position;
                ScrollOneLine(up);
                RepeatTimer += DialogueRepeatPeriod;
                if (Position == before)
                    break;
            }
        }
    }
    else
        HeldDirection = 0;

    if ((pressed & (SampleButtons::L1 | SampleButtons::Left)) != 0)
        Scroll(DialoguePageLines);
    if ((pressed & (SampleButtons::R1 | SampleButtons::Right)) != 0)
        Scroll(-DialoguePageLines);

    // The eased fraction depends on elapsed through an exponential, so two short frames move the
    // text as far as one long frame of the same total. Within half a unit it snaps to the target,
    // as easing alone would only creep closer.
    const double target = static_cast<double>(Position);
    if (std::abs(target - Displayed) >= 0.5)
        Displayed += (1.0 - std::exp(-Smoothing * elapsed)) * (target - Displayed);
    else
        Displayed = target;
    return true;
}

std::vector<std::int32_t> FDialogueLog::VisibleLines() const
{
    // Turns a content row into a screen row. Long content is anchored with its end at the bottom
    // of the view and moves down as Displayed grows; short content starts at the top. Draw
    // computes the same offset, and the two must agree or sprites would be placed for lines that
    // were not chosen here.
    const double offset = Height > DialogueViewHeight
                              ? static_cast<double>(DialogueViewTop + DialogueViewHeight - Height) + Displayed
                              : static_cast<double>(DialogueViewTop);
    std::vector<std::int32_t> visible;
    for (std::size_t i = 0; i < Table.size() && visible.size() < DialogueVisibleLines; ++i)
    {
        const double y = static_cast<double>(Table[i].Y) + offset;
        if (Table[i].Line >= 0 && y > -2.0 && y < DialogueViewTop + DialogueViewHeight)
            visible.push_back(static_cast<std::int32_t>(i));
    }
    return visible;
}

void FDialogueLog::RenderVisibleLines(std::span<const std::int32_t> visible)
{
    // Scrolling within the same set of lines only moves sprites, so the texture is kept. The
    // Rendered flag is needed because an empty first set would otherwise equal the empty
    // remembered one and skip the first upload.
    if (Rendered && std::equal(visible.begin(), visible.end(), RenderedLines.begin(), RenderedLines.end()))
        return;
    RenderedLines.assign(visible.begin(), visible.end());
    Rendered = true;
    ++Renders;
    std::fill(Image.begin(), Image.end(), std::uint16_t{0});

    const bool pixels = Font->IsProportional();
    std::vector<std::uint16_t> scratch(static_cast<std::size_t>(ScratchWords) * DialogueGlyphRows);
    // Two lines share one row of glyph cells, so the count is rounded up: 5 lines need 3 pairs,
    // the last one half used.
    const std::size_t pairs = std::min<std::size_t>((visible.size() + 1) / 2, DialogueVisibleLines / 2);
    for (std::size_t pair = 0; pair < pairs; ++pair)
    {
        // Both lines of a pair are drawn into the same scratch, which must be emptied between
        // pairs but not between the two lines.
        std::fill(scratch.begin(), scratch.end(), std::uint16_t{0});
        for (std::size_t k = 2 * pair; k < std::min(visible.size(), 2 * pair + 2); ++k)
        {
            const auto index = static_cast<std::size_t>(visible[k]);
            if (index >= Table.size() || Table[index].Line < 0)
                continue;
            const FDialogueLine& entry = Table[index];
            for (const FTypedGlyph& glyph :
                 History[static_cast<std::size_t>(entry.Message)].Lines[static_cast<std::size_t>(entry.Line)])
            {
                // A proportional font stores X in pixels, any other in units of 4 pixels; the
                // limit is in pixels.
                const std::int32_t x = pixels ? glyph.X : 4 * glyph.X;
                if (x >= DialogueGlyphLimit)
                    continue;
                // The parity of the slot chooses which of the two overlaid lines the glyph belongs
                // to. Draw picks the palette by the same parity, so the two must change together.
                DrawGlyphToVram(Font, glyph.Code().FontValue(), scratch, ScratchWords, glyph.X,
                                static_cast<int>(k % 2), glyph.Order);
            }
        }
        // Glyphs end at column 320: what the scratch holds past it belongs to no line.
        for (std::int32_t row = 0; row < DialogueGlyphRows; ++row)
            std::copy_n(scratch.begin() + static_cast<std::ptrdiff_t>(row) * ScratchWords, DialogueImageWords,
                        Image.begin() + (static_cast<std::ptrdiff_t>(pair) * DialogueGlyphRows + row) *
                                            DialogueImageWords);
    }

    FVramImage upload;
    upload.Width = DialogueImageWords;
    upload.Height = DialogueImageRows;
    upload.Units = Image;
    Memory.Upload(upload);
}

std::int32_t FDialogueLog::LineWidth(const std::vector<FTypedGlyph>& glyphs) const
{
    const std::int64_t scale = Font->IsProportional() ? 1 : 4;
    std::int64_t width = 0;
    // Takes the furthest right edge rather than the last glyph's, so the order of the glyphs does
    // not matter. In a font that is not proportional, X 10 with width 3 ends at 13 * 4 = 52
    // pixels.
    for (const FTypedGlyph& glyph : glyphs)
        width = std::max(width,
                         (std::int64_t{glyph.X} + Font->GlyphWidthClass(glyph.Code().FontValue())) * scale);
    return static_cast<std::int32_t>(std::min<std::int64_t>(width, DialogueLineWidthLimit));
}

FRgb FDialogueLog::LineColour(const FDialogueLine& line) const
{
    const FMessageLogEntry& message = History[static_cast<std::size_t>(line.Message)];
    // The chosen answer keeps its own colour even where it would also pass as a name.
    if (line.Line == message.ChosenLine)
        return message.ChoiceTag;
    const FGlyphCode quote = GlyphOfCharacter('"');
    // No field marks a speaker's name, so it is inferred: a short first line without a quotation
    // mark, followed by a line that opens with one. Anna above "Hello." gets the name colour; a
    // message of one line never does.
    if (line.Line == 0 && message.Lines.size() >= 2)
    {
        const std::vector<FTypedGlyph>& name = message.Lines[0];
        const std::vector<FTypedGlyph>& speech = message.Lines[1];
        const bool nameHasQuote =
            std::any_of(name.begin(), name.end(), [&](const FTypedGlyph& g) { return g.Code() == quote; });
        if (!name.empty() && name.size() <= DialogueNameGlyphLimit && !nameHasQuote && !speech.empty() &&
            speech.front().Code() == quote)
            return DialogueNameColour;
    }
    return DialogueNeutralColour;
}

void FDialogueLog::Draw(std::vector<FScreenPrimitive>& list, std::vector<FButtonGlyphPlace>& overlays)
{
    list.clear();
    overlays.clear();
    for (int i = 0; i < 2; ++i)
    {
        FScreenPrimitive& background = list.emplace_back();
        InitGouraudQuad(background, {0, 0, 320, 224},
                        {WindowColour, WindowColour, WindowColour, WindowColour});
        SetBlendFlags(background, WholeQuadBlendFlags);
        SetClipRect(background, DialogueNoClipRect);
    }

    const std::vector<std::int32_t> visible = VisibleLines();
    // Must precede the sprites below, because sprite k reads the cell that this call gives to the
    // k-th visible line.
    RenderVisibleLines(visible);

    const double offset = Height > DialogueViewHeight
                              ? static_cast<double>(DialogueViewTop + DialogueViewHeight - Height) + Displayed
                              : static_cast<double>(DialogueViewTop);
    for (std::size_t k = 0; k < visible.size(); ++k)
    {
        const FDialogueLine& entry = Table[static_cast<std::size_t>(visible[k])];
        const FMessageLogEntry& message = History[static_cast<std::size_t>(entry.Message)];
        const std::vector<FTypedGlyph>& glyphs = message.Lines[static_cast<std::size_t>(entry.Line)];
        const std::int32_t width = LineWidth(glyphs);
        const FRgb colour = LineColour(entry);
        const std::int32_t y = FloatToInt32(static_cast<double>(entry.Y) + offset);
        // Slots 0 and 1 read the first row of cells, 2 and 3 the second. Slot 5 thus reads row 2
        // with the odd palette.
        const auto row = static_cast<std::uint8_t>(DialogueGlyphRows * static_cast<std::int32_t>(k / 2));

        // Stays empty on a message's last line, so the button layout never joins text across two
        // messages.
        std::vector<std::int16_t> next;
        if (static_cast<std::size_t>(entry.Line) + 1 < message.Lines.size())
            for (const FTypedGlyph& glyph : message.Lines[static_cast<std::size_t>(entry.Line) + 1])
                next.push_back(static_cast<std::int16_t>(glyph.Code().FontValue()));

        // A width of 300 splits into 256 and 44. At 256 or less the second part is not positive
        // and is left out.
        const struct
        {
            std::int32_t X;
            std::int32_t PageX;
            std::int32_t Width;
        } parts[] = {{SpriteX, 0, std::min(width, SpriteWidth)},
                     {SecondSpriteX, SecondSpritePageX, width - SpriteWidth}};
        for (std::size_t p = 0; p < 2; ++p)
        {
            if (p == 1 && parts[p].Width <= 0)
                break;
            FScreenTextureAttributes attributes;
            attributes.Page = {parts[p].PageX, 0, ColourDepthIndex4, 0};
            attributes.Palette = {k % 2 == 0 ? 0 : OddLinePaletteX, DialoguePaletteY};
            // The overlays refer to their sprite by its index in the list, which stays valid as
            // the list grows; the reference taken next does not survive another insertion.
            const auto sprite = static_cast<std::int32_t>(list.size());
            FScreenPrimitive& quad = list.emplace_back();
            InitScreenQuad(quad, parts[p].X, y, std::max(parts[p].Width, 0), DialogueGlyphRows, attributes, 0,
                           row, colour);
            SetClipRect(quad, DialogueTextClipRect);
            SetTintMark(quad, colour != DialogueNeutralColour);
            LayoutJoinedLineWithButtons(ButtonState, glyphs, next, static_cast<std::int32_t>(p) * SpriteWidth,
                                        std::max(parts[p].Width, 0), Font, sprite, overlays);
        }
    }

    // The bar appears only when there is something to scroll, which also keeps the division by
    // Height - DialogueViewHeight below from being by zero.
    if (Height > DialogueViewHeight)
    {
        FScreenPrimitive& track = list.emplace_back();
        InitGouraudQuad(track, {TrackX, DialogueViewTop, TrackWidth, DialogueViewHeight},
                        {TrackColour, TrackColour, TrackColour, TrackColour});
        SetBlendFlags(track, SemiTransparentBlendFlags);
        // The thumb shrinks as the content grows, but not below 8: a Height of 1000 gives 40, one
        // of 10000 gives 4 and is raised to 8.
        const std::int64_t thumbHeight = std::max<std::int64_t>(8, 40000 / Height);
        // Displayed counts from the newest end, so the fraction is inverted: 0 puts the thumb at
        // the bottom of the track, the maximum at the top. Using Displayed rather than Position
        // makes it glide with the text.
        const double thumbY = static_cast<double>(DialogueViewHeight - thumbHeight) *
                                  (1.0 - Displayed / static_cast<double>(Height - DialogueViewHeight)) +
                              DialogueViewTop;
        FScreenPrimitive& thumb = list.emplace_back();
        InitGouraudQuad(thumb,
                        {static_cast<std::int16_t>(TrackX), FloatToInt16(thumbY),
                         static_cast<std::int16_t>(TrackWidth), static_cast<std::int16_t>(thumbHeight)},
                        {ThumbColour, ThumbColour, ThumbColour, ThumbColour});
        SetBlendFlags(thumb, SemiTransparentBlendFlags);
    }
}

} // namespace Varnoth
