// The HUD state's construction, its attach step at the start of a battle, the party portraits, the palette
// rows and their cycle, the cursor's counters and blink, and the image uploads.

#include "core/battlehud/BattleHudState.h"

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/formats/PaletteRecolour.h"
#include "core/graphics/SpriteSheet.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"
#include "core/state/PersonaFace.h"
#include "core/text/MesFont.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Varnoth
{

namespace
{

// Text strips: a layout of width N draws into (N | 1) + 3 halfwords of 13 rows.
constexpr std::int32_t EntryLayoutWidth = 57;
constexpr std::int32_t DigitLayoutWidth = 2;

// The two text CLUTs: one 32 x 1 image at (0, 496).
constexpr std::uint16_t TextClutX = 0;
constexpr std::uint16_t TextClutY = 496;

// The party's portraits: sheet frames 97 to 99, each slot's picture 6 halfwords further right.
constexpr std::int32_t PortraitFrame = 97;
constexpr std::int32_t PortraitStride = 6;
constexpr std::uint8_t SharedPortrait = 11;
constexpr std::uint8_t PersonaCharacter = 0;
constexpr std::uint8_t RecolouredCharacter = 1;
constexpr std::uint8_t GearPilotCharacter = 7; // always in its gear, never shown on foot

// The palette rows: the CLUT rows around sheet frame 92's, CLUT entries 1 to 198, four copies of each so
// that any 198 values from an offset of 0 to 196 lie in one run.
constexpr std::int32_t PaletteFrameNumber = 92;
constexpr std::array<std::int32_t, 4> PaletteRowOffsets{-1, 0, -2, -3};
constexpr std::uint16_t PaletteRowX = 1;
constexpr std::int32_t PaletteRowWidth = 198;
constexpr std::int32_t PaletteStep = 4;

// The window edge textures: frames 75 and 80 (top and bottom) are copied to their own places.
constexpr std::array<std::int32_t, 4> EdgeFrames{75, 80, 77, 78};
constexpr std::array<std::array<std::int16_t, 2>, 2> MovedEdgePlaces{{{960, 52}, {968, 52}}};

// A cursor tick: the gauge flight's frame steps, and the marker shade's step and turning point.
constexpr std::uint8_t FrameStepIncrement = 6;
constexpr std::int32_t ShadeStep = 4;
constexpr std::int32_t ShadeTop = 128;

// A text strip of a layout's width: (width | 1) + 3 words.
FVramImage MakeTextStrip(std::int32_t layoutWidth)
{
    return MakeBlankHudImage((layoutWidth | 1) + 3);
}

void ClearPairs(std::span<FHudPrimitivePair> pairs) noexcept
{
    for (FHudPrimitivePair& pair : pairs)
        ClearHudPair(pair);
}

template <std::size_t N> void ClearList(FHudSpriteList<N>& list) noexcept
{
    ClearPairs(list.Entries);
}

// A CLUT word of (x, y), as the sheet's parts carry it.
std::uint16_t ClutWordAt(std::int32_t x, std::int32_t y) noexcept
{
    FSheetPart part;
    part.ClutX = Wrap16(x);
    part.ClutY = Wrap16(y);
    return SheetPartClutWord(part);
}

} // namespace

std::uint32_t HudDrawModeWord(const FHudFramePlace& place) noexcept
{
    return 0xE1000000u | place.Texpage;
}

std::uint32_t HudTextureWindowWord(const FHudFramePlace& place) noexcept
{
    // Offsets and masks in 8-texel steps: the mask of a size is -(size / 8), in five bits.
    const auto field = [](std::int32_t value) { return static_cast<std::uint32_t>(value / 8) & 31u; };
    return 0xE2000000u | field(place.V) << 15 | field(place.U) << 10 | field(Neg32(place.Height)) << 5 |
           field(Neg32(place.Width));
}

FBattleHudState::FBattleHudState(const FBattleHudData& data, const FHudTextLinks& text, FVram& vram)
    : Data(&data), Sheet(&data.HudSheet), Text(text), Vram(&vram)
{
    TextContext.Font = text.Font;
    TextContext.Tables = text.Tables;

    for (FHudPartyPanel& panel : Panels)
    {
        ClearList(panel.GaugeShadow);
        ClearHudPair(panel.Face);
        ClearList(panel.FootLabel);
        ClearList(panel.GearLabel);
        ClearList(panel.Gauge);
        ClearList(panel.Digits);
        ClearList(panel.Number);
        ClearHudPair(panel.StatusBar);
        ClearHudPair(panel.GaugeBar);
    }
    ClearList(Steps.Gauge);
    ClearList(Steps.Ticks);
    ClearList(Steps.Numbers);
    ClearList(Steps.Layout);
    ClearList(Steps.Pulse);
    ClearList(Combo.Names);
    ClearList(Combo.Buttons);
    ClearList(Combo.Counts);
    ClearPairs(Picture.Entries);
    ClearList(Menu.Marks);
    ClearList(Menu.Frame);
    ClearList(Menu.Cursor);
    ClearList(Menu.Extra);
    ClearHudPair(Marker.Quad);
    ClearHudPair(Marker.DrawMode);
    ClearList(Flight.List);
    ClearPairs(TextureWindows);
    for (FHudWindow& window : Windows)
    {
        ClearList(window.Corners);
        for (std::array<FHudPrimitivePair, 2>& edge : window.Edges)
            ClearPairs(edge);
        ClearHudPair(window.Body);
        ClearHudPair(window.DrawMode);
    }
    InitMessageLines();

    for (FVramImage& image : EntryImages)
        image = MakeTextStrip(EntryLayoutWidth);
    for (FVramImage& image : Digits)
        image = MakeTextStrip(DigitLayoutWidth);
    BlankDigit = MakeTextStrip(DigitLayoutWidth);
}

void FBattleHudState::Attach(FBattleRulesState* rules, const std::array<std::uint8_t, 6>& options)
{
    Rules = rules;
    Options = options;

    // The party panels' kinds and the party count - 1 (-1 with nobody, also without a rules' state).
    std::int32_t present = 0;
    for (std::size_t s = 0; s < Panels.size(); ++s)
    {
        if (Rules == nullptr)
        {
            Panels[s].Kind = 0;
            continue;
        }
        const std::uint8_t character = Rules->PartyMembers[s];
        const bool inGear = Rules->SlotRecords[s].SlotInGear != 0;
        // An empty slot is 127, and also 255 (the battle's end empties slots so): one test for the kind,
        // the count and the portraits, so that an empty slot never reads a portrait past the pictures.
        if (IsEmptyPartySlot(character))
            Panels[s].Kind = 0;
        else
        {
            Panels[s].Kind = inGear && character != GearPilotCharacter ? 2 : 1;
            ++present;
        }
    }
    PartyLast = static_cast<std::int8_t>(present - 1);

    for (const FVramImage& image : Data->ImageList)
        UploadImage(image, HudUploadTag::Sheet);

    FVramImage cluts;
    cluts.X = TextClutX;
    cluts.Y = TextClutY;
    cluts.Width = static_cast<std::int16_t>(Data->TextCluts.size());
    cluts.Height = 1;
    cluts.Units.assign(Data->TextCluts.begin(), Data->TextCluts.end());
    cluts.Tag = HudUploadTag::Text;
    UploadImage(cluts, HudUploadTag::Text);

    PreparePositionRecords();
    UploadPartyPortraits(Data->PortraitPictures, PortraitFrame);

    // Frame 92's place and the CLUT words of the four palette rows (in the rows' order).
    PaletteFrame = DescribeSheetFrame(PaletteFrameNumber);
    for (std::size_t i = 0; i < StatusCluts.size(); ++i)
        StatusCluts[i] = ClutWordAt(PaletteFrame.ClutX, PaletteFrame.ClutY + PaletteRowOffsets[i]);

    BuildFrameRemapTables();
    InitPanelPackets();
    PlacePanelStaticFrames();
    InitPanelMarker();
    BuildDigitImages();
    BuildPaletteRows();
}

void FBattleHudState::PreparePositionRecords()
{
    if (Rules == nullptr)
        return;
    // The ring record of a position record stays empty: the rules' state keeps no field for the byte that
    // would name it. The ring values are the tables' first (the second for the gear pilot) and third.
    const std::array<std::uint32_t, 3>& values = Data->Tables.RingValues;
    for (std::size_t s = 0; s < Steps.Positions.size(); ++s)
    {
        FHudStepMarks::FPositionRecord& record = Steps.Positions[s];
        record.Values[0] = Rules->PartyMembers[s] == GearPilotCharacter ? values[1] : values[0];
        record.Values[1] = values[2];
    }
}

void FBattleHudState::UploadPartyPortraits(FByteSpan pictures, std::int32_t baseFrame)
{
    if (Rules == nullptr)
        return;
    const FTextCodeOptions characterOptions = Rules->GetCharacterOptions();
    for (std::size_t s = 0; s < Panels.size(); ++s)
    {
        std::uint8_t character = Rules->PartyMembers[s];
        if (IsEmptyPartySlot(character))
            continue;
        if (Rules->FixedCompanions != 0 && s > 0)
            character = SharedPortrait;

        const std::uint64_t at = std::uint64_t{character} * HudPortraitBytes;
        if (pictures.size() < at + HudPortraitBytes)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        TResult<FTimImage> parsed =
            ReadTimImage(pictures.subspan(static_cast<std::size_t>(at), HudPortraitBytes));
        if (!parsed)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        FTimImage picture = std::move(*parsed);
        if (character == RecolouredCharacter && characterOptions.C != 0)
            RecolourIndexedImage(picture);
        else if (character == PersonaCharacter && characterOptions.D != 0 && !Data->PersonaFace.empty())
        {
            TResult<FTimImage> face = LoadPersonaFaceSmall(Data->PersonaFace);
            if (face)
                picture = std::move(*face);
        }

        const std::int32_t frame = Add32(baseFrame, static_cast<std::int32_t>(s));
        const FSheetFrameInfo place = Sheet->DescribeFrame(frame);
        if (picture.Clut)
        {
            FVramImage& clut = *picture.Clut;
            clut.X = static_cast<std::uint16_t>(place.ClutX);
            clut.Y = static_cast<std::uint16_t>(place.ClutY);
            clut.Tag = HudUploadTag::Portrait;
            UploadImage(clut, HudUploadTag::Portrait);
        }
        picture.Picture.X =
            static_cast<std::uint16_t>(Add32(place.X, PortraitStride * static_cast<std::int32_t>(s)));
        picture.Picture.Y = static_cast<std::uint16_t>(place.Y);
        picture.Picture.Tag = HudUploadTag::Portrait;
        UploadImage(picture.Picture, HudUploadTag::Portrait);
    }
}

void FBattleHudState::BuildPaletteRows()
{
    const std::int32_t base = PaletteFrame.ClutY;
    for (std::size_t i = 0; i < Palette.Rows.size(); ++i)
    {
        const std::int32_t y = base + PaletteRowOffsets[i];
        FVramImage& row = Palette.Rows[i];
        row.X = PaletteRowX;
        row.Y = static_cast<std::uint16_t>(y);
        row.Width = PaletteRowWidth;
        row.Height = 1;
        row.Tag = HudUploadTag::Sheet;
        row.Units.clear();
        std::array<std::uint16_t, 792>& values = Palette.Values[i];
        for (std::int32_t j = 0; j < PaletteRowWidth; ++j)
        {
            // The rows' place as an upload reads it: a signed 16-bit row.
            const std::uint16_t value =
                Vram->ReadSampledUnit(static_cast<std::int16_t>(row.Y), PaletteRowX + j);
            for (std::size_t copy = 0; copy < values.size() / PaletteRowWidth; ++copy)
                values[copy * PaletteRowWidth + static_cast<std::size_t>(j)] = value;
        }
    }

    for (std::size_t k = 0; k < EdgePlaces.size(); ++k)
    {
        FHudFramePlace place = DescribeSheetFrame(EdgeFrames[k]);
        if (k < MovedEdgePlaces.size())
        {
            const std::int32_t texels = TexelsPerUnit(DecodeTexpageWord(place.Texpage).ColourDepth);
            const std::int16_t x = MovedEdgePlaces[k][0];
            const std::int16_t y = MovedEdgePlaces[k][1];
            const std::int32_t units = place.Width > 0 ? (place.Width + texels - 1) / texels : 0;
            if (units > 0 && place.Height > 0)
            {
                const FVramRect from{Wrap16(place.TextureX), Wrap16(place.TextureY), Wrap16(units),
                                     Wrap16(place.Height)};
                FVramImage copy;
                Vram->CopyRectWithin(from, x, y, copy);
            }
            FSheetPart page;
            page.PageX = x;
            page.PageY = y;
            page.Depth = static_cast<std::int16_t>((place.Texpage >> 7) & 3);
            place.TextureX = x;
            place.TextureY = y;
            place.U = (x & 63) * texels;
            place.V = y & 255;
            place.Texpage = SheetPartTexpageWord(page);
        }
        EdgePlaces[k] = place;
    }

    // The two draw-mode entries' four packets, one a stored place: entry e, parity p from place 2e + p.
    for (std::size_t k = 0; k < EdgePlaces.size(); ++k)
    {
        FGpuPacket packet;
        packet.Code = HudDrawModeCode;
        packet.DrawMode = HudDrawModeWord(EdgePlaces[k]);
        packet.TextureWindow = HudTextureWindowWord(EdgePlaces[k]);
        TextureWindows[k / 2].Packets[k % 2] = packet;
    }
}

void FBattleHudState::StepPaletteCycle()
{
    Palette.Step = static_cast<std::uint8_t>(Palette.Step + 1);
    if ((Palette.Step & 1) == 0)
        return;
    const std::int32_t last = static_cast<std::int32_t>(Palette.Values[0].size()) - PaletteRowWidth;
    const std::int32_t from = Palette.Offset >= 0 && Palette.Offset <= last ? Palette.Offset : 0;
    for (std::size_t i = 0; i < Palette.Rows.size(); ++i)
    {
        FVramImage& row = Palette.Rows[i];
        if (row.Width != PaletteRowWidth)
            continue; // not built
        const auto first = Palette.Values[i].begin() + from;
        row.Units.assign(first, first + PaletteRowWidth);
        UploadImage(row, HudUploadTag::Sheet);
    }
    Palette.Offset = Add32(from, PaletteStep);
    if (Palette.Offset > PaletteRowWidth)
        Palette.Offset = 0;
}

void FBattleHudState::StepCursor()
{
    Flight.PendingFrames = static_cast<std::uint8_t>(Flight.PendingFrames + FrameStepIncrement);
    Flight.PendingSpins = static_cast<std::uint8_t>(Flight.PendingSpins + 1);
    if (Marker.Shown == 0)
        return;
    if (Marker.ShadeDown == 0)
    {
        Marker.Shade = Add32(Marker.Shade, ShadeStep);
        if (Marker.Shade > ShadeTop)
        {
            Marker.Shade = ShadeTop - ShadeStep;
            Marker.ShadeDown = 1;
        }
    }
    else
    {
        Marker.Shade = Sub32(Marker.Shade, ShadeStep);
        if (Marker.Shade < 0)
        {
            Marker.Shade = ShadeStep;
            Marker.ShadeDown = 0;
        }
    }
}

FHudFramePlace FBattleHudState::DescribeSheetFrame(std::int32_t frame) const
{
    const std::span<const FSheetPart> parts = Sheet->GetFrameParts(frame);
    if (parts.empty())
        return {};
    const FSheetFrameInfo info = Sheet->DescribeFrame(frame);
    const FSheetPart& first = parts.front();
    FHudFramePlace place;
    place.ClutX = info.ClutX;
    place.ClutY = info.ClutY;
    place.TextureX = info.X;
    place.TextureY = info.Y;
    place.U = first.U;
    place.V = first.V;
    place.Width = first.Width;
    place.Height = first.Height;
    place.Texpage = SheetPartTexpageWord(first);
    place.Clut = SheetPartClutWord(first);
    return place;
}

void FBattleHudState::UploadImage(const FVramImage& image, std::uint8_t tag)
{
    if (image.Tag != 0)
    {
        Vram->Upload(image);
        if (Listener != nullptr)
            Listener->OnHudUpload(image);
        return;
    }
    FVramImage tagged = image;
    tagged.Tag = tag;
    Vram->Upload(tagged);
    if (Listener != nullptr)
        Listener->OnHudUpload(tagged);
}

} // namespace Varnoth
