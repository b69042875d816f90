#pragma once

// The log of the dialogue shown so far, which the player pages back through: the last 200 messages that
// message windows typed, each as lines of the glyphs the windows typed (names and numbers as they were
// inserted), with the line the player chose where the message offered a choice.
//
// The owners of windows (the field's four, the battle's, the arena's) feed it: after every
// FMessageWindow::Update they pass the window to Capture, which copies only what that update typed; when
// the player confirms a choice, they pass the chosen line to RecordChoice. A window's text stays one
// entry from its first glyph until the window takes its next queued page: its {page} breaks continue
// the entry below the lines logged so far, and scrolling lines keep their numbers.

#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace Varnoth
{

// Source ids: the owner's kind in the low byte, the window's slot in the high byte.
inline constexpr std::uint8_t MessageLogFieldKind = 0; // slots 0 to 3
inline constexpr std::uint8_t MessageLogBattleKind = 1;
inline constexpr std::uint8_t MessageLogArenaKind = 2;
constexpr std::uint16_t MessageLogSourceId(std::uint8_t kind, std::uint8_t slot) noexcept
{
    return static_cast<std::uint16_t>(kind | (slot << 8));
}

struct FMessageLogEntry
{
    std::vector<std::vector<FTypedGlyph>> Lines;
    std::int32_t ChosenLine = -1; // -1 none
    std::array<std::uint8_t, 3> ChoiceTag{};
};

// A window that has fed the log.
struct FMessageLogSource
{
    std::uint16_t Id = 0;
    bool Active = false;           // the window's current text has an entry
    std::uint64_t EntryNumber = 0; // running number of that entry
    std::int32_t LineOffset = 0;   // added to a run's line number to give the line in the entry
};

class FMessageLog
{
  public:
    static constexpr std::size_t MostEntries = 200;

    // Appends what the window typed in its last update.
    void Capture(std::uint16_t sourceId, const FMessageWindow& window);
    // The player chose line `choice` (counted in the window's lines of the current page) of the message
    // the window shows. Ignored when that message is no longer held or has no such line.
    void RecordChoice(std::uint16_t sourceId, const FMessageWindow& window, std::int32_t choice);
    // The window's record, made (inactive) on first use.
    FMessageLogSource& FindSource(std::uint16_t sourceId);

    // Oldest first; entry k has running number FirstNumber + k.
    std::deque<FMessageLogEntry> Entries;
    std::uint64_t FirstNumber = 0;
    std::vector<FMessageLogSource> Sources;
    // Grows with every change of an entry, so that readers know when to look again.
    std::uint64_t Revision = 0;

  private:
    // The source's entry, when it is still held.
    FMessageLogEntry* HeldEntry(const FMessageLogSource& source) noexcept;
};

} // namespace Varnoth
