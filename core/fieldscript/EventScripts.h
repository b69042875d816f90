#pragma once

// A field map's event-script section: which script variables are read unsigned, the 32 entry points of
// every actor, and the bytecode. The section comes from the map's archive, or from a map source that a
// mod carries, so it is untrusted: the parser checks the actor count against the bytes, and the writer
// refuses parts that would land outside the section's tables.
//
// The section's bytes, little-endian:
//   0    128 bytes  the unsigned-variable bitset: bit (w AND 31) of 32-bit word w / 32 marks variable
//                   word w as read zero-extended
//   128  4          the actor count N, at most 256
//   132  64 N       per actor, 32 16-bit entry offsets into the bytecode (entry 0 first)
//   132 + 64 N      the bytecode, to the end
//
// An entry offset of 0 is an unused entry, except actor 0's entry 0, which may be the script at offset 0
// unless the bytecode begins with 255: such a bytecode begins with an entrance table of 7-byte records
// from offset 1.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint32_t EventScriptBitsetBytes = 128;
inline constexpr std::uint32_t EventScriptHeaderBytes = 132;
inline constexpr std::uint32_t EventScriptEntryCount = 32;
inline constexpr std::uint32_t EventScriptMaxActors = 256;
// The zero bytes kept after the bytecode, so that a reader may look a few bytes past the last instruction
// without leaving the buffer.
inline constexpr std::uint32_t EventScriptTailBytes = 32;
// Bytecode is addressed by 16-bit offsets.
inline constexpr std::uint64_t EventScriptMaxBytecode = 65536;
// The first byte of a bytecode that begins with an entrance table.
inline constexpr std::uint8_t EntranceTableMark = 255;
inline constexpr std::uint32_t EntranceRecordBytes = 7;

// One entrance: where the party appears.
struct FFieldEntrance
{
    std::int16_t X = 0;
    std::int16_t Z = 0;
    std::uint8_t Layer = 0;
    std::uint8_t CameraDirection = 0; // 255: its user takes it from a variable
    std::uint8_t Facing = 0;          // 255: likewise

    friend bool operator==(const FFieldEntrance&, const FFieldEntrance&) = default;
};

// The parsed section.
class FEventScripts
{
  public:
    using FEntryTable = std::array<std::uint16_t, EventScriptEntryCount>;

    std::array<std::uint8_t, EventScriptBitsetBytes> UnsignedVariables{};
    std::vector<FEntryTable> Entries;
    // The bytecode followed by EventScriptTailBytes zero bytes.
    FBytes Bytecode;
    // The bytecode's length without the zero bytes; every bound is checked against it.
    std::uint64_t Length = 0;

    // The bytecode without the zero bytes.
    FByteSpan Code() const noexcept { return FByteSpan(Bytecode.data(), static_cast<std::size_t>(Length)); }

    // Whether variable word w (0 to 1,023) is read zero-extended.
    bool IsUnsignedVariable(std::uint32_t word) const noexcept;

    // Appends the code to the bytecode and gives the offset where it starts; none, nothing changed, when
    // the bytecode would grow past 65,536 bytes or already holds them all.
    std::optional<std::uint16_t> AppendCode(FByteSpan code);

    // Whether an actor's entry is used: its offset is not 0, or it is actor 0's entry 0 of a bytecode
    // that is not empty and does not begin with 255. False for an actor or entry the section lacks.
    bool HasEntry(std::int32_t actor, std::int32_t entry) const noexcept;
};

// The section's bytes parsed; errors "event script section is shorter than its header" and "event script
// section names N actors its L bytes cannot hold".
TResult<FEventScripts> ParseEventScripts(FByteSpan section);

// Copies the replacement over the bytecode at the offset only when the expected and replacement runs
// have one length, the run lies inside the bytecode and the bytes there equal the expected ones; answers
// whether it did. A patch never lands on bytecode other than the one it was made for.
bool PatchExpectedBytes(FEventScripts& scripts, std::uint64_t offset, FByteSpan expected,
                        FByteSpan replacement) noexcept;

// The known faults of a few disc maps' event scripts patched in place, each only where the bytes are the
// ones it was made for: three always, the others under their fix switches (the twenty field fix flags)
// (core/fieldscript/MapFixes.cpp).
void ApplyBuiltInMapFixes(std::int32_t map, FEventScripts& scripts,
                          std::span<const std::uint8_t, 20> fixFlags) noexcept;

// Entrance k of the bytecode's entrance table; none when the bytecode does not begin with 255, k is
// negative or record k does not lie inside the bytecode.
std::optional<FFieldEntrance> ReadFieldEntrance(const FEventScripts& scripts, std::int64_t entrance) noexcept;

// What the map-source tools build a section from.
struct FEventScriptEntry
{
    std::int32_t Actor = 0;
    std::int32_t Entry = 0; // 0 to 31
    std::uint16_t Offset = 0;
};

struct FEventScriptParts
{
    std::optional<std::int32_t> ActorCount;
    // Variable byte addresses (0 to 2,047) read zero-extended.
    std::vector<std::uint16_t> UnsignedVariables;
    // In order; a later entry for the same place overwrites an earlier one.
    std::vector<FEventScriptEntry> Entries;
    // The bytecode does not start at offset 0.
    bool BytecodeNotAtZero = false;
    FBytes Bytecode;
};

// The section's bytes. Errors: "a script section needs its actor count and bytecode from offset 0"; "a
// script section of N actors is past the 0 to 256 its format holds"; "unsigned variable address B is past
// the 2048 bytes of variables"; "a script of actor A among N actors"; "entry E of actor A is past the 32
// entries of an actor". The parts come from map sources that mods carry, so an address or entry that
// would land outside the bitset or outside the actor's row of entries is refused, never written.
TResult<FBytes> WriteEventScriptSection(const FEventScriptParts& parts);

// One entry of a map source's label list: a name and a bytecode offset.
struct FMapSourceLabel
{
    std::string Name;
    std::uint16_t Offset = 0;
};

// The offset of the first label whose name equals the text exactly, or none.
std::optional<std::uint16_t> FindLabelOffset(const std::vector<FMapSourceLabel>& labels,
                                             std::string_view name);

} // namespace Varnoth
