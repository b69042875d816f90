/*
 * Turns a save state into the bytes of its file and back. The templates for the request's head and
 * tail and the record's head serve both directions, with an encoder or a decoder passed in as the
 * coder, so the order of their lines is the file layout. What differs between the directions is
 * coded by hand in write and read functions that must keep the same order. ReadSaveState checks
 * the header and the CRC before it parses the body, and hands out a state only when the whole body
 * was used.
 */
#include "core/saves/SaveState.h"

#include "core/base/Checksums.h"
#include "core/state/GameState.h"
#include "core/state/TextCodeOptions.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The request up to the snapshot's presence byte.
template <typename TCoder, typename TRequest> void CodeRequestHead(TCoder& c, TRequest& request)
{
    // Adding, removing or reordering a line here moves the layout for writer and reader together,
    // so files already written would be misread unless SaveStateVersion changes too.
    c(request.ProgramCode);
    c(request.Movie.Request);
    c(request.Movie.Movie);
    c(request.Movie.FollowingProgram);
    c(request.Movie.NotSkippable);
    c(request.Movie.EndFrame);
    c(request.DiscIndex);
    c(request.Camera);
    c(request.BattleByte);
    c.Truth(request.SceneSelect);
    c(request.PendingBattleSet);
    c.Truth(request.OneShotBattle);
    c(request.BattleOrigin);
    c(request.Encounters);
    auto& resume = request.Resume;
    c(resume.FieldBytes);
    c(resume.BattleSet);
    c.Truth(resume.WorldMapFlag);
    c(resume.Byte18);
    c(resume.Value19);
    c(resume.Byte23);
    c(resume.MenuParameter);
    c(resume.MenuScreenRequests);
    c(resume.FollowedValues);
}

// The request after the resume record.
template <typename TCoder, typename TRequest> void CodeRequestTail(TCoder& c, TRequest& request)
{
    c.Truth(request.FieldEntered);
    c(request.FirstFieldReturn);
    c(request.SecondFieldReturn);
    c.Truth(request.EntryByte);
    c(request.MenuMode);
    c.Truth(request.MenuByte);
    c(request.ArenaRequest);
    c(request.ArenaValue);
    c(request.ArenaByte);
    c(request.BattleStart);
}

// The present snapshot read over a fresh one from the field's maker; none drops what the record held.
void ReadSnapshot(FStateReader& reader, FFieldResume& resume, FFieldSnapshotMaker makeSnapshot)
{
    // After a zero the tail follows at once; any other value counts as present.
    if (reader.U8() == 0)
    {
        resume.Snapshot.Reset();
        return;
    }
    std::unique_ptr<IFieldSnapshot> snapshot = makeSnapshot != nullptr ? makeSnapshot() : nullptr;
    if (snapshot == nullptr)
    {
        // Nothing here can take a field's snapshot: the state cannot be read whole.
        reader.Fail();
        resume.Snapshot.Reset();
        return;
    }
    // No length is stored here in front of the snapshot, so Read must take exactly the bytes that
    // Write gave, or the tail is read from the wrong place.
    snapshot->Read(reader);
    resume.Snapshot.Reset(std::move(snapshot));
}

// The record but the text name, the party order, the switches and the header, which follow it.
template <typename TCoder, typename TRecord> void CodeRecordHead(TCoder& c, TRecord& record)
{
    // TRecord is const when writing and mutable when reading, which picks the matching form of
    // Block().
    c.Bytes(record.State.Block());
    c(record.ScriptWords);
    c(record.TickCounter);
    c(record.TextMode);
}

void WriteRecord(FStateWriter& writer, const FGameRecord& record)
{
    FStateEncoder c{writer};
    CodeRecordHead(c, record);
    writer.String(record.TextName);
    writer.Write(record.PartyOrder.Serialize());
    writer.U8(PackTextCodeOptions(record.TextCodeOptions));
    writer.U8(record.ExtensionKind);
    // These three values are fetched from the state through accessors, not through the record
    // head; ReadRecord sets them in the same order, once the block is in place.
    writer.U8(GetResumeKind(record.State));
    writer.U16(GetHeaderWord(record.State));
    writer.U8(GetHeaderByte(record.State));
}

void ReadRecord(FStateReader& reader, FGameRecord& record)
{
    FStateDecoder c{reader};
    CodeRecordHead(c, record);
    record.TextName = reader.String();
    FPartyOrder::FPacked packed{};
    reader.Read(packed);
    // An order that breaks the rules comes back empty; the state still loads.
    record.PartyOrder = FPartyOrder::Parse(packed);
    record.TextCodeOptions = UnpackTextCodeOptions(reader.U8());
    record.ExtensionKind = reader.U8();
    SetResumeKind(record.State, reader.U8());
    SetHeaderWord(record.State, reader.U16());
    SetHeaderByte(record.State, reader.U8());
}

} // namespace

void WriteProgramRequest(FStateWriter& writer, const FProgramRequest& request)
{
    FStateEncoder c{writer};
    CodeRequestHead(c, request);
    // ReadSnapshot tests this byte; the snapshot's own bytes follow only after a 1.
    writer.Truth(request.Resume.Snapshot ? 1 : 0);
    if (request.Resume.Snapshot)
        request.Resume.Snapshot.Get()->Write(writer);
    CodeRequestTail(c, request);
}

void ReadProgramRequest(FStateReader& reader, FProgramRequest& request, FFieldSnapshotMaker makeSnapshot)
{
    FStateDecoder c{reader};
    CodeRequestHead(c, request);
    ReadSnapshot(reader, request.Resume, makeSnapshot);
    CodeRequestTail(c, request);
    // The file holds no world-map data, so what the request held before must go, or it would stay
    // beside a request it does not belong to.
    request.WorldMapData.reset();
}

FSaveStateRead ReadSaveState(FByteSpan bytes, FFieldSnapshotMaker makeSnapshot)
{
    FSaveStateRead result;
    // The size test comes first because the magic compare and the loads at 8 and 12 read the first
    // 16 bytes unchecked.
    if (bytes.size() < SaveStateHeaderBytes ||
        !std::equal(SaveStateMagic.begin(), SaveStateMagic.end(), bytes.begin()))
    {
        result.Fault = ESaveStateFault::NotAState;
        return result;
    }
    // Tested before the CRC, so a file of another version is reported as such even when its body
    // is damaged too.
    if (LoadU32Le(bytes.data() + 8) != SaveStateVersion)
    {
        result.Fault = ESaveStateFault::OtherVersion;
        return result;
    }
    const FByteSpan body = bytes.subspan(SaveStateHeaderBytes);
    // Set once for both returns below. It also stays set on success, so callers must look at State
    // before Fault.
    result.Fault = ESaveStateFault::Damaged;
    if (Crc32(body) != LoadU32Le(bytes.data() + 12))
        return result;

    // Parsed into a local, so a state read only in part never reaches the caller. Reader failures
    // are not tested after each read but once at the end.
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
    // Holds the place of the CRC at bytes 12 to 15, after 8 bytes of magic and 4 of version.
    writer.U32(0);
    WriteRecord(writer, state.Record);
    WriteProgramRequest(writer, state.Request);
    writer.U32(state.RandomState);
    writer.U8(state.PlayTime.Frames);
    writer.U8(state.PlayTime.Seconds);
    writer.U8(state.PlayTime.Minutes);
    writer.U8(state.PlayTime.Hours);
    writer.Truth(state.PlayTime.Stopped);
    FBytes& bytes = writer.Written();
    // The CRC starts after the header, so storing it does not change the bytes it covers.
    StoreU32Le(bytes.data() + 12, Crc32(FByteSpan(bytes).subspan(SaveStateHeaderBytes)));
    // The name is a reference to the writer's buffer, so without the move the return would copy
    // the whole file.
    return std::move(bytes);
}

} // namespace Varnoth
