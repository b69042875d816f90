#pragma once

// The game's message tables: one block of bytes that lists its messages by offset, gives each message
// the size of the window that shows it, and holds the encoded messages (see MessageCodec.h). Every
// number is little-endian and every offset counts from the table's first byte:
//
//   0               count minus one (0xFFFF: no message)
//   2               a word the game leaves alone; tables built here hold 0 there
//   4 + 2i          offset of message i
//   4 + 2n + 2i     window width and window lines of message i (one byte each)
//   4 + 4n          the encoded messages, each ended by a 0 byte
//
// At most 65,535 messages, every offset at most 0xFFFF. A table may run past 64 KiB as long as every
// message it holds starts inside the first 65,536 bytes; a view's span may reach past the table's own
// end (to the end of the file that holds it), and every bound is taken against that span.
//
// The kernel's name tables are a table set: a 32-bit count, 32-bit offsets of the tables, and the tables,
// each reaching to the end of the file. Its table 27 is not a message table but the name-character table
// of two-byte entries.
//
// Everything here is a pure function of the caller's bytes; views own nothing.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

// An encoded message ready to go into a table. The bytes include the message's end byte; the builders
// copy them as they are.
struct FEncodedMessage
{
    FBytes Bytes;
    std::uint8_t WindowWidth = 0;
    std::uint8_t WindowLines = 0;

    friend bool operator==(const FEncodedMessage&, const FEncodedMessage&) = default;
};

struct FMessageReplacement
{
    std::int32_t Index = 0;
    FEncodedMessage Message;
};

class FMessageTable
{
  public:
    static constexpr std::uint32_t MaxMessages = 65535;
    static constexpr std::uint32_t MaxOffset = 0xFFFF;
    static constexpr std::uint16_t NoMessages = 0xFFFF;

    static TResult<FMessageTable> Parse(FByteSpan bytes);

    FByteSpan Bytes() const noexcept { return View; }
    std::uint32_t Count() const noexcept { return MessageCount; }

    // From the message's offset to the end of the span: the message, its end byte and whatever follows.
    // Empty for an index out of range and for a message that starts past the span.
    FByteSpan GetMessage(std::int32_t index) const noexcept;
    // A message the table lists but holds no byte of (its offset at or past the span's end).
    bool StartsPastEnd(std::int32_t index) const noexcept;
    // The message's size pair; 0 for an index out of range.
    int WindowWidth(std::int32_t index) const noexcept;
    int WindowLines(std::int32_t index) const noexcept;
    std::uint16_t MessageOffset(std::int32_t index) const noexcept;

    // Appends the messages behind the table's own and returns the number of the first, or none (the bytes
    // unchanged) when the table does not parse or cannot take them.
    static std::optional<std::uint32_t> AppendMessages(FBytes& table,
                                                       std::span<const FEncodedMessage> messages);

    // A new table with the given messages replaced; every other message is cut after its end byte, and a
    // message that runs to the end of the span gets end bytes until it ends whatever follows it. None when
    // the table does not parse, an index is out of range or the new table would break the format's
    // limits.
    static std::optional<FBytes> ReplaceMessages(FByteSpan table,
                                                 std::span<const FMessageReplacement> replacements);

  private:
    FMessageTable(FByteSpan bytes, std::uint32_t count) : View(bytes), MessageCount(count) {}
    bool InRange(std::int32_t index) const noexcept
    {
        return index >= 0 && static_cast<std::uint32_t>(index) < MessageCount;
    }

    FByteSpan View;
    std::uint32_t MessageCount = 0;
};

// A new table that holds exactly these messages, numbered from 0; none when they do not fit the format.
std::optional<FBytes> MakeMessageTable(std::span<const FEncodedMessage> messages);

class FMessageTableSet
{
  public:
    // The table of name characters among the kernel's name tables.
    static constexpr std::int32_t NameCharacterTable = 27;

    static TResult<FMessageTableSet> Parse(FBytes file);

    const FBytes& Bytes() const noexcept { return File; }
    const std::vector<std::uint32_t>& TableOffsets() const noexcept { return Offsets; }
    std::size_t TableCount() const noexcept { return Offsets.size(); }

    // From the table's offset to the end of the file; empty for a number out of range.
    FByteSpan GetTable(std::int32_t table) const noexcept;
    // A message of a table, reaching to the end of the file; empty when the table is out of range or
    // does not parse, or the message is out of range or starts past the file.
    FByteSpan GetMessage(std::int32_t table, std::int32_t message) const noexcept;
    // The two bytes of entry `index` of the name-character table; empty when the set has no such table
    // or the entry does not lie inside the file.
    FByteSpan GetNameEntry(std::int32_t index) const noexcept;

  private:
    FBytes File;
    std::vector<std::uint32_t> Offsets;
};

} // namespace Varnoth
