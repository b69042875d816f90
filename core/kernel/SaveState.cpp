/*
 * Turns a save state into one run of bytes and back. Writer and reader functions come in pairs
 * that walk the same members in the same order; the bytes carry no names or tags, so a member
 * added, moved or widened on one side has to change on the other too. A header of magic, version
 * and checksum comes first, and ReadSaveState tests these in that order before it decodes the
 * body. Decoding returns no errors on the way: the stream reader remembers a failure, and the
 * outcome is judged once after the last member.
 */
#include "core/kernel/SaveState.h"

#include "core/base/Checksums.h"
#include "core/kernel/GameState.h"
#include "core/kernel/TextCodeOptions.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The matrix goes out as 16-bit values and the translation as 32-bit ones, so the two can't be
// merged into one loop without changing the file form.
void WriteTransform(FStateWriter& writer, const FFixedTransform& transform)
{
    for (const std::int16_t value : transform.Matrix)
        writer.I16(value);
    writer.I32(transform.Translation.X);
    writer.I32(transform.Translation.Y);
    writer.I32(transform.Translation.Z);
}

void ReadTransform(FStateReader& reader, FFixedTransform& transform)
{
    for (std::int16_t& value : transform.Matrix)
        value = reader.I16();
    transform.Translation.X = reader.I32();
    transform.Translation.Y = reader.I32();
    transform.Translation.Z = reader.I32();
}

void WriteResume(FStateWriter& writer, const FFieldResume& resume)
{
    writer.Write(resume.FieldBytes);
    writer.U8(resume.BattleSet);
    writer.Truth(resume.WorldMapFlag);
    writer.U8(resume.Byte18);
    writer.U32(resume.Value19);
    writer.U8(resume.Byte23);
    writer.U8(resume.MenuParameter);
    writer.U32(resume.MenuScreenRequests);
    for (const std::uint32_t value : resume.FollowedValues)
        writer.U32(value);
    // The snapshot's length isn't stored, so this byte is all that tells the reader whether one
    // follows. After a 1 come whatever bytes the snapshot itself writes.
    writer.Truth(resume.Snapshot ? 1 : 0);
    if (resume.Snapshot)
        resume.Snapshot.Get()->Write(writer);
}

// A null makeSnapshot is accepted as long as the state carries no snapshot; with one, the reader
// is failed and the whole state is refused.
void ReadResume(FStateReader& reader, FFieldResume& resume, FFieldSnapshotMaker makeSnapshot)
{
    reader.Read(resume.FieldBytes);
    resume.BattleSet = reader.U8();
    resume.WorldMapFlag = reader.Truth();
    resume.Byte18 = reader.U8();
    resume.Value19 = reader.U32();
    resume.Byte23 = reader.U8();
    resume.MenuParameter = reader.U8();
    resume.MenuScreenRequests = reader.U32();
    for (std::uint32_t& value : resume.FollowedValues)
        value = reader.U32();
    // A reader that has already failed gives 0 here, so a damaged body leaves by this branch and
    // no snapshot is made for it.
    if (reader.U8() == 0)
    {
        resume.Snapshot.Reset();
        return;
    }
    // IFieldSnapshot is an interface, so the object to read into has to come from the caller's
    // maker. A null maker and a maker that returns null end the same way.
    std::unique_ptr<IFieldSnapshot> snapshot = makeSnapshot != nullptr ? makeSnapshot() : nullptr;
    if (snapshot == nullptr)
    {
        // Nothing here can take a field's snapshot: the state cannot be read whole.
        reader.Fail();
        resume.Snapshot.Reset();
        return;
    }
    // The snapshot has to take exactly the bytes that its Write produced: the request's remaining
    // members are read from wherever it stops.
    snapshot->Read(reader);
    resume.Snapshot.Reset(std::move(snapshot));
}

void WriteRecord(FStateWriter& writer, const FGameRecord& record)
{
    writer.Write(record.State.Block());
    for (const std::uint16_t word : record.ScriptWords)
        writer.U16(word);
    writer.I32(record.TickCounter);
    writer.U8(record.TextMode);
    // Stored as a 32-bit count and then the characters, so what follows has no fixed offset in the
    // file.
    writer.String(record.TextName);
    writer.Write(record.PartyOrder.Serialize());
    writer.U8(PackTextCodeOptions(record.TextCodeOptions));
    writer.U8(record.ExtensionKind);
    writer.U8(GetResumeKind(record.State));
    writer.U16(GetHeaderWord(record.State));
    writer.U8(GetHeaderByte(record.State));
}

void ReadRecord(FStateReader& reader, FGameRecord& record)
{
    reader.Read(record.State.Block());
    for (std::uint16_t& word : record.ScriptWords)
        word = reader.U16();
    record.TickCounter = reader.I32();
    record.TextMode = reader.U8();
    record.TextName = reader.String();
    FPartyOrder::FPacked packed{};
    reader.Read(packed);
    // An order that breaks the rules comes back empty; the state still loads.
    record.PartyOrder = FPartyOrder::Parse(packed);
    record.TextCodeOptions = UnpackTextCodeOptions(reader.U8());
    record.ExtensionKind = reader.U8();
    // These three are set once the block has been filled, so reading the block can't overwrite
    // them.
    SetResumeKind(record.State, reader.U8());
    SetHeaderWord(record.State, reader.U16());
    SetHeaderByte(record.State, reader.U8());
}

} // namespace

// WorldMapData is left out of the file; ReadProgramRequest clears it.
void WriteProgramRequest(FStateWriter& writer, const FProgramRequest& request)
{
    writer.U8(request.ProgramCode);
    writer.U8(request.Movie.Request);
    writer.U8(request.Movie.Movie);
    writer.U8(request.Movie.FollowingProgram);
    writer.U8(request.Movie.NotSkippable);
    writer.U16(request.Movie.EndFrame);
    writer.U32(request.DiscIndex);
    WriteTransform(writer, request.Camera);
    writer.U8(request.BattleByte);
    writer.Truth(request.SceneSelect);
    writer.U8(request.PendingBattleSet);
    writer.Truth(request.OneShotBattle);
    writer.U8(request.BattleOrigin);
    // Raw bytes with no count in front: the number of records and the size of each are part of the
    // file form, and changing either shifts everything behind them.
    for (const FEncounterRecord& record : request.Encounters)
        writer.Write(record);
    WriteResume(writer, request.Resume);
    writer.Truth(request.FieldEntered);
    writer.U32(request.FirstFieldReturn);
    writer.U32(request.SecondFieldReturn);
    writer.Truth(request.EntryByte);
    writer.U8(request.MenuMode);
    writer.Truth(request.MenuByte);
    writer.U32(request.ArenaRequest);
    writer.U16(request.ArenaValue);
    writer.U8(request.ArenaByte);
    writer.Write(request.BattleStart);
}

void ReadProgramRequest(FStateReader& reader, FProgramRequest& request, FFieldSnapshotMaker makeSnapshot)
{
    request.ProgramCode = reader.U8();
    request.Movie.Request = reader.U8();
    request.Movie.Movie = reader.U8();
    request.Movie.FollowingProgram = reader.U8();
    request.Movie.NotSkippable = reader.U8();
    request.Movie.EndFrame = reader.U16();
    // Taken as the file gives it. RestoreSaveState refuses an index above 1 before anything is
    // copied into a context.
    request.DiscIndex = reader.U32();
    ReadTransform(reader, request.Camera);
    request.BattleByte = reader.U8();
    request.SceneSelect = reader.Truth();
    request.PendingBattleSet = reader.U8();
    request.OneShotBattle = reader.Truth();
    request.BattleOrigin = reader.U8();
    for (FEncounterRecord& record : request.Encounters)
        reader.Read(record);
    ReadResume(reader, request.Resume, makeSnapshot);
    request.FieldEntered = reader.Truth();
    request.FirstFieldReturn = reader.U32();
    request.SecondFieldReturn = reader.U32();
    request.EntryByte = reader.Truth();
    request.MenuMode = reader.U8();
    request.MenuByte = reader.Truth();
    request.ArenaRequest = reader.U32();
    request.ArenaValue = reader.U16();
    request.ArenaByte = reader.U8();
    reader.Read(request.BattleStart);
    // The file holds no world map data, so what the request had before is dropped instead of
    // staying beside members that came from the state.
    request.WorldMapData.reset();
}

// State is filled only on the last path. Fault is not reset there and still says Damaged, so a
// caller has to look at State first and at Fault only when State is empty.
FSaveStateRead ReadSaveState(FByteSpan bytes, FFieldSnapshotMaker makeSnapshot)
{
    FSaveStateRead result;
    // The size test comes first because the magic comparison and the loads at 8 and 12 don't check
    // bounds themselves.
    if (bytes.size() < SaveStateHeaderBytes ||
        !std::equal(SaveStateMagic.begin(), SaveStateMagic.end(), bytes.begin()))
    {
        result.Fault = ESaveStateFault::NotAState;
        return result;
    }
    // Tested before the checksum, so a state of another version is reported as such whatever its
    // body holds.
    if (LoadU32Le(bytes.data() + 8) != SaveStateVersion)
    {
        result.Fault = ESaveStateFault::OtherVersion;
        return result;
    }
    const FByteSpan body = bytes.subspan(SaveStateHeaderBytes);
    result.Fault = ESaveStateFault::Damaged;
    // The checksum covers the body alone, not the header. A mismatch returns before a single
    // member is decoded.
    if (Crc32(body) != LoadU32Le(bytes.data() + 12))
        return result;

    // Decoded into a local, so a failure halfway leaves the result without a half-filled state.
    FSaveState state;
    FStateReader reader(body);
    ReadRecord(reader, state.Record);
    ReadProgramRequest(reader, state.Request, makeSnapshot);
    state.RandomState = reader.U32();
    state.PlayTime.Frames = reader.U8();
    state.PlayTime.Seconds = reader.U8();
    state.PlayTime.Minutes = reader.U8();
    state.PlayTime.Hours = reader.U8();
    state.PlayTime.Stopped = reader.Truth();
    // A state uses every byte of its file, no more and no fewer.
    if (reader.Failed() || !reader.AtEnd())
        return result;
    result.State = std::move(state);
    return result;
}

FBytes WriteSaveState(const FSaveState& state)
{
    FStateWriter writer;
    writer.Write(SaveStateMagic);
    writer.U32(SaveStateVersion);
    // Holds the place of the checksum at offset 12, which can't be computed until the body is
    // written. The magic must take 8 bytes for the version to land at 8 and this at 12.
    writer.U32(0);
    WriteRecord(writer, state.Record);
    WriteProgramRequest(writer, state.Request);
    writer.U32(state.RandomState);
    writer.U8(state.PlayTime.Frames);
    writer.U8(state.PlayTime.Seconds);
    writer.U8(state.PlayTime.Minutes);
    writer.U8(state.PlayTime.Hours);
    writer.Truth(state.PlayTime.Stopped);
    // A reference to the writer's own bytes, so the checksum is patched in place. As it is a
    // reference, the return needs the move to avoid copying the whole state.
    FBytes& bytes = writer.Written();
    StoreU32Le(bytes.data() + 12, Crc32(FByteSpan(bytes).subspan(SaveStateHeaderBytes)));
    return std::move(bytes);
}

} // namespace Varnoth
