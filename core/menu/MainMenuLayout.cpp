// The main Menu's command strip and position tables, built once from the menu data's main tables when
// the menu is made. The pictures of the mode-2 entries, the hook's entry and the Options command are the
// sheet's added frames 512 to 523: the mode-2 entries one row lower when the hook's entry takes the top
// row, the options word in place of the first entry's caption when the Options host is there.

#include "core/base/ConsoleMath.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"

namespace Varnoth
{

namespace
{

// The sheet's added frames.
constexpr std::int32_t OptionsCaption = 512;
constexpr std::int32_t OptionsCommandPicture = 513;
constexpr std::int32_t OptionsCommandCaption = 514;
constexpr std::int32_t LoweredPictures = 515; // 515 to 517, their captions 518 to 520
constexpr std::int32_t LoweredCaptions = 518;
constexpr std::int32_t LoweredOptionsCaption = 521;
constexpr std::int32_t HookPicture = 522;
constexpr std::int32_t HookCaption = 523;

// The Options command's place in mode 0: the last command's, one step further up the strip (the step
// the sheet moves its picture by).
constexpr std::size_t OptionsPosition = 11;
constexpr std::size_t LastCommandPosition = 6;
constexpr std::int32_t OptionsStepX = -10;
constexpr std::int32_t OptionsStepY = -16;

void ReadWordsAt(const FMenuModuleTables& tables, std::size_t byte, std::span<std::int32_t> out)
{
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = tables.Word(byte / 4 + k);
}

template <std::size_t N>
void ReadBytesAt(const FMenuModuleTables& tables, std::size_t byte, std::array<std::uint8_t, N>& out)
{
    for (std::size_t k = 0; k < N; ++k)
        out[k] = tables.Byte(byte + k);
}

FChoiceEntry EntryAt(const FMenuModuleTables& tables, std::size_t byte)
{
    return {tables.Word(byte / 4), tables.Word(byte / 4 + 1)};
}

} // namespace

void FMainMenu::InitLayout()
{
    namespace At = MainTablePlaces;
    FMainMenuLayout& layout = Layout;
    layout = {};
    CommandList.clear();
    const bool withHook = static_cast<bool>(Services.Hook);
    const bool withOptions = Services.OptionsService != nullptr;
    if (MenuData != nullptr)
    {
        const FMenuModuleTables& t = MenuData->MainTables;
        ReadWordsAt(t, At::ChoiceX, std::span(layout.ChoiceX).first(OptionsPosition));
        ReadWordsAt(t, At::ChoiceY, std::span(layout.ChoiceY).first(OptionsPosition));
        constexpr std::size_t gridRowCount = 11;
        layout.GridRows.resize(gridRowCount);
        for (std::size_t r = 0; r < gridRowCount; ++r)
            for (std::size_t c = 0; c < 4; ++c)
                layout.GridRows[r][c] = EntryAt(t, At::GridRows + 32 * r + 8 * c);
        for (std::size_t e = 0; e < 3; ++e)
            layout.ModeTwoEntries.push_back(EntryAt(t, At::ModeTwoEntries + 8 * e));
        for (std::size_t e = 0; e < 7; ++e)
            CommandList.push_back(EntryAt(t, At::CommandEntries + 8 * e));
        ReadWordsAt(t, At::ModeTwoHighlightX, layout.ModeTwoHighlightX);
        ReadWordsAt(t, At::CommandHighlightX, layout.CommandHighlightX);
        ReadBytesAt(t, At::HeaderTexts, layout.HeaderTexts);
        ReadBytesAt(t, At::CommandTexts, layout.CommandTexts);
        ReadBytesAt(t, At::ModeTwoTexts, layout.ModeTwoTexts);
        ReadWordsAt(t, At::SoundChoiceHighlightX, layout.SoundChoiceHighlightX);
        ReadBytesAt(t, At::SoundChoiceTexts, layout.SoundChoiceTexts);
        ReadWordsAt(t, At::NameStripX, layout.NameStripX);
        ReadWordsAt(t, At::NameStripY, layout.NameStripY);
        ReadWordsAt(t, At::PanelFrames, layout.PanelFrames);
        ReadWordsAt(t, At::PanelFrameX, layout.PanelFrameX);
        ReadWordsAt(t, At::PanelFrameY, layout.PanelFrameY);
        for (std::size_t k = 0; k < layout.PanelNumbers.size(); ++k)
            ReadWordsAt(t, At::PanelNumbers + 8 * k, layout.PanelNumbers[k]);
        ReadWordsAt(t, At::PanelNameOffset, layout.PanelNameOffset);
        ReadWordsAt(t, At::RowCursors, layout.RowCursorX);
        ReadWordsAt(t, At::RowCursors + 16, layout.RowCursorY);
        for (std::size_t kind = 0; kind < layout.RowLayouts.size(); ++kind)
        {
            FPartyRowLayout& row = layout.RowLayouts[kind];
            const std::size_t base = At::RowLayouts + 240 * kind;
            ReadWordsAt(t, base, row.Frames);
            ReadWordsAt(t, base + 36, row.FrameX);
            ReadWordsAt(t, base + 72, row.FrameY);
            ReadWordsAt(t, base + 108, row.Panel);
            ReadWordsAt(t, base + 116, row.Name);
            for (std::size_t k = 0; k < row.Numbers.size(); ++k)
                ReadWordsAt(t, base + 124 + 8 * k, row.Numbers[k]);
        }
        ReadWordsAt(t, At::NameTableX, layout.NameTableX);
        ReadWordsAt(t, At::NameTableY, layout.NameTableY);
    }
    else
    {
        layout.ModeTwoEntries.resize(3);
    }
    layout.ChoiceX[OptionsPosition] = Add32(layout.ChoiceX[LastCommandPosition], OptionsStepX);
    layout.ChoiceY[OptionsPosition] = Add32(layout.ChoiceY[LastCommandPosition], OptionsStepY);

    // The mode-2 list: with the hook, the three entries one row lower and the hook's entry on top.
    if (withHook)
        for (std::size_t e = 0; e < 3; ++e)
            layout.ModeTwoEntries[e] = {LoweredPictures + static_cast<std::int32_t>(e),
                                        LoweredCaptions + static_cast<std::int32_t>(e)};
    if (withOptions)
        layout.ModeTwoEntries[0].Caption = withHook ? LoweredOptionsCaption : OptionsCaption;
    if (withHook)
        layout.ModeTwoEntries.insert(layout.ModeTwoEntries.begin(), FChoiceEntry{HookPicture, HookCaption});
    if (MenuData == nullptr)
        CommandList.clear();
    if (withOptions && MenuData != nullptr)
        CommandList.push_back({OptionsCommandPicture, OptionsCommandCaption});

    ChoiceX = layout.ChoiceX;
    ChoiceY = layout.ChoiceY;
    GridRows = layout.GridRows;
}

} // namespace Varnoth
