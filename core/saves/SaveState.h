#pragma once

// One save state: everything needed to resume a game at the moment it was taken, apart from the game's
// own memory-card saves (the console context's game record, its next-program request with the field's
// resumable state, the random state and the play-time clock), and the file that carries it.
//
// The file: the magic "VRTHSTAT", the format version 2 and the CRC-32 of every byte after the first 16,
// then the body, packed and little-endian (StateCoding.h): the game-state block, the sixteen enemy-script
// words, the tick counter, the text mode, the text name as a counted string, the packed party order and
// text-code switches, the extension kind, the game state's header (after the record's other values), the
// program request, the random state and the play-time clock's five bytes. A request without a field
// snapshot takes 619 bytes, so such a file is 9,743 + n bytes for a text name of n bytes.
//
// A state file is untrusted: reading checks the magic, the version, the CRC and that the body uses
// every byte of the file, sizes no list beyond the bytes left, and never fails but with a reason.

#include "core/base/Bytes.h"
#include "core/state/GameClocks.h"
#include "core/state/GameRecord.h"
#include "core/kernel/ProgramRequest.h"
#include "core/kernel/StateCoding.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{

inline constexpr std::array<std::uint8_t, 8> SaveStateMagic = {'V', 'R', 'T', 'H', 'S', 'T', 'A', 'T'};
inline constexpr std::uint32_t SaveStateVersion = 2;
inline constexpr std::size_t SaveStateHeaderBytes = 16;
// The program request's file form without a field snapshot.
inline constexpr std::size_t ProgramRequestBytes = 619;
// A whole file whose request holds no field snapshot, less the text name's bytes.
inline constexpr std::size_t SaveStateFixedBytes = 9743;

// A value, copied and moved whole; the request owns its field snapshot. A new state is all zero, with an
// empty text name, no field snapshot and the resume record's byte at 255.
struct FSaveState
{
    FGameRecord Record;
    FProgramRequest Request;
    std::uint32_t RandomState = 0; // the game's generator, stepped as x * 1103515245 + 12345
    FPlayTime PlayTime;

    friend bool operator==(const FSaveState&, const FSaveState&) = default;
};

// Why a file is not a state.
enum class ESaveStateFault : std::uint8_t
{
    NotAState = 0,    // shorter than the header, or without the magic
    OtherVersion = 1, // a format version other than 2
    Damaged = 2,      // a wrong CRC, or a body that does not fill the file exactly
};

struct FSaveStateRead
{
    std::optional<FSaveState> State;
    ESaveStateFault Fault = ESaveStateFault::NotAState; // when there is no state
};

// Reads a whole file. A field snapshot in the request is read over a snapshot that `makeSnapshot` makes
// (the field runtime's MakeFieldSnapshot); without one a state that holds a snapshot counts as damaged.
// The request's world-map data is always none.
FSaveStateRead ReadSaveState(FByteSpan bytes, FFieldSnapshotMaker makeSnapshot);

// The file's bytes.
FBytes WriteSaveState(const FSaveState& state);

// The program request's file form alone (the part of a state after the game record).
void WriteProgramRequest(FStateWriter& writer, const FProgramRequest& request);
// Reads the request over `request`: a present snapshot is read over a fresh one from `makeSnapshot`, an
// absent one drops the snapshot the request held; the world-map data becomes none.
void ReadProgramRequest(FStateReader& reader, FProgramRequest& request, FFieldSnapshotMaker makeSnapshot);

} // namespace Varnoth
