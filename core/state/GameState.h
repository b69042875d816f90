#pragma once

// The state of a game in progress as the console game kept it: the 9,048-byte block that the game's own
// code reads and writes (names, characters, gears, party, money, item lists, story words and flags, the
// location to resume at) behind a 5-byte header of the system's own. Every game program reads and
// writes it through the named accessors below; the new-game file fills it, saves and save states copy
// it. Offsets follow StateLayout.h: they count from the header's first byte.
//
// Accessors whose index comes with a bound (GetCharacterByte, the party and gear records, the lists)
// give none, false or an empty span outside it and change nothing. The others reproduce the console's
// unchecked arithmetic for every index whose field lies inside the record; field scripts and saves'
// party bytes can pass any index, and a field outside the record reads 0 and is never written.

#include "core/base/Bytes.h"
#include "core/state/StateLayout.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{

class FGameState
{
  public:
    // All zero.
    FGameState() = default;

    FByteSpan Record() const noexcept { return Bytes; }
    FMutableByteSpan Record() noexcept { return Bytes; }
    // The console game's 9,048 bytes, from record offset 5.
    FByteSpan Block() const noexcept { return Record().subspan(StateLayout::HeaderBytes); }
    FMutableByteSpan Block() noexcept { return Record().subspan(StateLayout::HeaderBytes); }

    friend bool operator==(const FGameState&, const FGameState&) = default;

  private:
    std::array<std::uint8_t, StateLayout::RecordBytes> Bytes{};
};

// --- Header ---------------------------------------------------------------------------------------------

// 0 while the field or world map runs the menu, 2 once the menu has loaded a game.
std::uint8_t GetResumeKind(const FGameState& state) noexcept;
void SetResumeKind(FGameState& state, std::uint8_t kind) noexcept;
std::uint16_t GetHeaderWord(const FGameState& state) noexcept;
void SetHeaderWord(FGameState& state, std::uint16_t value) noexcept;
std::uint8_t GetHeaderByte(const FGameState& state) noexcept;
void SetHeaderByte(FGameState& state, std::uint8_t value) noexcept;

// --- Reads ----------------------------------------------------------------------------------------------

// Byte 160 of character N (the gear piloted); none unless N >= 0 and the byte lies inside the block.
std::optional<std::uint8_t> GetCharacterByte(const FGameState& state, std::int32_t n) noexcept;
// Word W of character N's word table (0 HP, 1 maximum HP, 2 EP, 3 maximum EP).
std::uint16_t GetCharacterWord(const FGameState& state, std::int32_t n, std::uint8_t w) noexcept;
std::uint8_t GetCharacterByte119(const FGameState& state, std::int32_t n) noexcept;
std::uint8_t GetCharacterByte120(const FGameState& state, std::int32_t n) noexcept;
// The flag word of party record N; none for N above 10, taken unsigned.
std::optional<std::uint16_t> GetPartyRecordFlags(const FGameState& state, std::int32_t n) noexcept;
// Gear N's 32-bit current and maximum values; none for N above 19, taken unsigned.
std::optional<std::uint32_t> GetGearCurrent(const FGameState& state, std::int32_t n) noexcept;
std::optional<std::uint32_t> GetGearMaximum(const FGameState& state, std::int32_t n) noexcept;
std::uint32_t GetGold(const FGameState& state) noexcept;
// Word N of the word table; word 0 is the story progress.
std::uint16_t GetStateWord(const FGameState& state, std::int32_t n) noexcept;
std::uint8_t GetStateByte6617(const FGameState& state) noexcept;
std::array<std::uint16_t, 4> GetStateQuad6193(const FGameState& state) noexcept;
std::uint16_t GetStateWord6201(const FGameState& state) noexcept;
std::array<std::uint16_t, 2> GetStatePair6217(const FGameState& state) noexcept;
std::array<std::uint16_t, 2> GetStatePair6227(const FGameState& state) noexcept;
std::uint16_t GetMemberMaskA(const FGameState& state) noexcept;
std::uint16_t GetMemberMaskB(const FGameState& state) noexcept;
std::uint16_t GetMemberMaskC(const FGameState& state) noexcept;
std::array<std::uint8_t, 3> GetPartySlots(const FGameState& state) noexcept;
std::uint8_t GetStateFlagByte(const FGameState& state, std::int32_t n) noexcept;
std::uint16_t GetFlags8891(const FGameState& state) noexcept;
// Item N's stock byte and its gear ammunition stock byte; none from N = 210 (gear: 162). Inside the
// bounds a number that names no ammunition reads the byte of whatever field lies there.
std::optional<std::uint8_t> GetItemStock(const FGameState& state, std::uint32_t item) noexcept;
std::optional<std::uint8_t> GetGearAmmunitionStock(const FGameState& state, std::uint32_t item) noexcept;
std::uint16_t GetLocationMap(const FGameState& state) noexcept;
std::uint16_t GetLocationAngle(const FGameState& state) noexcept;
std::uint16_t GetLocationParam(const FGameState& state) noexcept;
std::uint16_t GetLocationExtra(const FGameState& state) noexcept;
std::array<std::uint8_t, 8> LoadArenaRecord(const FGameState& state) noexcept;
std::uint32_t GetArenaRequest(const FGameState& state) noexcept;

// --- Writes ---------------------------------------------------------------------------------------------

bool SetCharacterByte(FGameState& state, std::int32_t n, std::uint8_t value) noexcept;
void SetCharacterWord(FGameState& state, std::int32_t n, std::uint8_t w, std::uint16_t value) noexcept;
void SetCharacterByte120(FGameState& state, std::int32_t n, std::uint8_t value) noexcept;
bool SetPartyRecordFlags(FGameState& state, std::int32_t n, std::uint16_t value) noexcept;
bool SetGearCurrent(FGameState& state, std::int32_t n, std::uint32_t value) noexcept;
// Callers hold the money at or below 9,999,999.
void SetGold(FGameState& state, std::uint32_t value) noexcept;
void SetStateWord(FGameState& state, std::int32_t n, std::uint16_t value) noexcept;
void SetStateQuad6193(FGameState& state, const std::array<std::uint16_t, 4>& words) noexcept;
void SetStateWord6201(FGameState& state, std::uint16_t value) noexcept;
void SetMemberMaskA(FGameState& state, std::uint16_t value) noexcept;
void SetMemberMaskB(FGameState& state, std::uint16_t value) noexcept;
void SetMemberMaskC(FGameState& state, std::uint16_t value) noexcept;
void SetPartySlots(FGameState& state, const std::array<std::uint8_t, 3>& slots) noexcept;
void SetStateFlagByte(FGameState& state, std::int32_t n, std::uint8_t value) noexcept;
void SetFlags8891(FGameState& state, std::uint16_t value) noexcept;
// False (nothing written) from N = 210 (gear: 162).
bool SetItemStock(FGameState& state, std::uint32_t item, std::uint8_t value) noexcept;
bool SetGearAmmunitionStock(FGameState& state, std::uint32_t item, std::uint8_t value) noexcept;
void SetLocationMap(FGameState& state, std::uint16_t value) noexcept;
void SetLocationParam(FGameState& state, std::uint16_t value) noexcept;
void SetLocationExtra(FGameState& state, std::uint16_t value) noexcept;
// Map at 8,991, b at 8,995, angle at 8,993, param at 8,997.
void SetLocation(FGameState& state, std::uint16_t map, std::uint16_t b, std::uint16_t angle,
                 std::uint16_t param) noexcept;
// Map, angle, param and extra word at 8,991, 8,993, 8,997 and 8,999.
void SetLocationFromField(FGameState& state, std::uint16_t map, std::uint16_t angle, std::uint16_t param,
                          std::uint16_t extra) noexcept;
// The map and param of the location, state word 1 = param, state word 0 = progress.
void SetStartPoint(FGameState& state, std::uint16_t map, std::uint16_t param,
                   std::uint16_t progress) noexcept;
void StoreArenaRecord(FGameState& state, const std::array<std::uint8_t, 8>& record) noexcept;
void SetArenaRequest(FGameState& state, std::uint32_t value) noexcept;

// --- Records --------------------------------------------------------------------------------------------

// Character record A and party record A over B; false (nothing copied) when A or B is above 10.
bool CopyCharacterRecord(FGameState& state, std::int32_t from, std::int32_t to) noexcept;
// Gear record A over B; false when A or B is above 19.
bool CopyGearRecord(FGameState& state, std::int32_t from, std::int32_t to) noexcept;
// Every gear's current values take their maxima (32-bit at +96 from +100, 16-bit at +56 from +58).
void RestoreAllGears(FGameState& state) noexcept;

// The program the stored location belongs to: 3 the world map when the map word has any of bits
// 0x3C00 set, else 1 the field.
inline constexpr std::int32_t FieldProgramCode = 1;
inline constexpr std::int32_t WorldMapProgramCode = 3;
std::int32_t GetLocationKind(const FGameState& state) noexcept;

// --- Item lists -----------------------------------------------------------------------------------------

// Five lists, each an array of item numbers (255 an empty slot) and a parallel array of counts:
// 0 items, 1 character weapons, 2 character accessories, 3 gear weapons, 4 gear accessories.
inline constexpr std::int32_t ItemListCount = 5;
inline constexpr std::uint8_t EmptyItem = 255;

// List N's item numbers; empty unless N is 0 to 4.
FByteSpan GetStateSpan(const FGameState& state, std::int32_t n) noexcept;
FMutableByteSpan GetStateSpan(FGameState& state, std::int32_t n) noexcept;
// List N's counts; empty unless N is 0 to 4.
FByteSpan GetStateSpanAlt(const FGameState& state, std::int32_t n) noexcept;
FMutableByteSpan GetStateSpanAlt(FGameState& state, std::int32_t n) noexcept;

// Takes one of the item from the first slot of list N that holds it with a count above 0 (a count of 1
// leaves the slot empty); false, nothing changed, when no slot does or N names no list.
bool TakeOneFromStateList(FGameState& state, std::int32_t n, std::uint8_t item) noexcept;

// --- The message text's view ----------------------------------------------------------------------------

// The view through which message windows read names and state bytes for their control codes. It holds a
// pointer to the state; a view over no state reads nothing.
class FStateTextView
{
  public:
    explicit FStateTextView(const FGameState* state) noexcept : State(state) {}
    virtual ~FStateTextView() = default;

    // For N from 0 to 452 the bytes from 5 + 20N to the block's end (9,048 - 20N bytes), else empty.
    virtual FByteSpan GetNameSpan(std::int32_t n) const noexcept;
    // For codes 128 to 1,699 the byte at 7,353 + code (128 the first party slot), else 255.
    virtual std::uint8_t GetCodeByte(std::int32_t code) const noexcept;

  private:
    const FGameState* State;
};

} // namespace Varnoth
