#include "core/battleshow/ShowTasks.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/state/GameRandom.h"

#include <algorithm>
#include <optional>

namespace Varnoth
{
namespace
{

// Bit 5 of a sprite's control word: the sprite is watched, and its release takes its group's tasks with it.
constexpr std::uint32_t WatchedBit = 1u << 5;

// The value the engine's fault 9 names when a sprite that no longer names its task asks for a show task:
// the sub-command of the request (25 a drift, 36 and 37 the follows of kinds 4 and 5).
constexpr std::uint32_t DriftRequest = 25;
constexpr std::int32_t FollowRequestBase = 32;

constexpr std::int32_t ScrollingFollow = 4;
constexpr std::int32_t AnchoredFollow = 5;
constexpr std::int32_t SlidingFollow = 6;

// The shatter's model: its object entry gives the vertex table's offset at byte 0, the primitive list's at
// byte 16 and the primitive count at byte 20, each counted from the entry; vertices are 8 bytes (x, y, z).
constexpr std::uint64_t VertexTableAt = 0;
constexpr std::uint64_t PrimitiveListAt = 16;
constexpr std::uint64_t PrimitiveCountAt = 20;
constexpr std::uint64_t VertexBytes = 8;
constexpr std::uint8_t UnlitBit = 0x01; // of a primitive's byte 2
constexpr std::uint8_t QuadBit = 0x08;  // of its byte 3
constexpr std::uint8_t KindBits = 0x1C;
constexpr std::uint32_t LitLayout = 256;

// Where a primitive of each layout keeps its vertex indices: the byte offsets of indices 0, 1, 2 and of
// the fourth word (a triangle's fourth is its third).
struct FShatterLayout
{
    std::uint16_t Layout;
    std::array<std::uint8_t, 4> Offsets;
};

constexpr std::array<FShatterLayout, 16> ShatterLayouts{{
    {0, {8, 10, 12, 12}},
    {4, {20, 22, 24, 24}},
    {8, {8, 10, 12, 14}},
    {12, {24, 26, 28, 30}},
    {16, {16, 18, 20, 20}},
    {20, {28, 30, 32, 32}},
    {24, {20, 22, 24, 26}},
    {28, {36, 38, 40, 42}},
    {256, {10, 12, 14, 14}},
    {260, {18, 20, 22, 22}},
    {264, {10, 12, 14, 16}},
    {268, {22, 24, 26, 28}},
    {272, {16, 22, 26, 26}},
    {276, {18, 22, 26, 26}},
    {280, {22, 26, 30, 34}},
    {284, {22, 26, 30, 34}},
}};

const FShatterLayout* FindShatterLayout(std::uint32_t layout) noexcept
{
    const auto found = std::find_if(ShatterLayouts.begin(), ShatterLayouts.end(),
                                    [layout](const FShatterLayout& entry) { return entry.Layout == layout; });
    return found != ShatterLayouts.end() ? &*found : nullptr;
}

// The shatter's scene models are drawn under 0x78000000 | key: the key keeps to the bits below the kind.
constexpr std::uint32_t SceneModelKeyMask = 0x07FFFFFF;

// A free task of the pool, or a new one at its end. A task freed by the battle's begin may still stand in
// the engine's list; it leaves it before it is started again.
template <class TTask>
TTask& TakeFreeTask(std::vector<std::unique_ptr<TTask>>& pool, FShowTaskLists& lists, FSpriteEngine& engine)
{
    for (const std::unique_ptr<TTask>& task : pool)
        if (task->Free)
        {
            engine.RemoveTask(*task); // nothing when it is not listed
            return *task;
        }
    pool.push_back(std::make_unique<TTask>(lists));
    return *pool.back();
}

template <class TTask>
TTask* FindLive(std::vector<std::unique_ptr<TTask>>& pool, const ISpriteTask* task) noexcept
{
    for (const std::unique_ptr<TTask>& candidate : pool)
        if (candidate.get() == task && !candidate->Free)
            return candidate.get();
    return nullptr;
}

template <class TTask> bool AnyLive(const std::vector<std::unique_ptr<TTask>>& pool) noexcept
{
    return std::any_of(pool.begin(), pool.end(),
                       [](const std::unique_ptr<TTask>& task) { return !task->Free; });
}

// One byte of the rules' generator: bits 16-23 of the seed after one step (0 without a seed).
std::int32_t NextRandomByte(std::uint32_t* seed) noexcept
{
    if (seed == nullptr)
        return 0;
    return static_cast<std::int32_t>((AdvanceRandomSeed(*seed) >> 16) & 0xFF);
}

// The part the draw pass draws for a piece: its spin, its place and its polygon about its centre.
void PlacePart(const FShatterPiece& piece, FModelPartRecord& part) noexcept
{
    part.Angles = piece.Spin;
    part.X = piece.Position[0];
    part.Y = piece.Position[1];
    part.Z = piece.Position[2];
    part.Vertices = piece.Offsets;
}

// The polygon of the primitive at `primitive`: its vertices about their integer centre, the centre as the
// piece's place. False when its header, an index or a vertex lies past the model's bytes, or its layout is
// not one a shatter knows.
bool ReadShatterPolygon(FByteSpan bytes, std::uint64_t primitive, std::uint64_t vertexTable,
                        FShatterPiece& piece)
{
    const std::optional<std::uint8_t> flags = ReadU8(bytes, primitive + 2);
    const std::optional<std::uint8_t> mode = ReadU8(bytes, primitive + 3);
    if (!flags || !mode)
        return false;
    const std::uint32_t layoutNumber = ((*flags & UnlitBit) == 0 ? LitLayout : 0) + (*mode & KindBits);
    const FShatterLayout* layout = FindShatterLayout(layoutNumber);
    if (layout == nullptr)
        return false;
    const std::size_t count = (*mode & QuadBit) != 0 ? 4 : 3;

    std::array<FShortVector, 4> vertices{};
    std::array<std::int32_t, 3> sum{};
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::optional<std::uint16_t> index = ReadU16Le(bytes, primitive + layout->Offsets[k]);
        if (!index)
            return false;
        const std::uint64_t at = vertexTable + VertexBytes * *index;
        const std::optional<std::int16_t> x = ReadI16Le(bytes, at);
        const std::optional<std::int16_t> y = ReadI16Le(bytes, at + 2);
        const std::optional<std::int16_t> z = ReadI16Le(bytes, at + 4);
        if (!x || !y || !z)
            return false;
        vertices[k] = {*x, *y, *z};
        sum[0] += *x;
        sum[1] += *y;
        sum[2] += *z;
    }
    if (count == 3)
        vertices[3] = vertices[2];

    const auto n = static_cast<std::int32_t>(count);
    const FShortVector centre{Wrap16(sum[0] / n), Wrap16(sum[1] / n), Wrap16(sum[2] / n)};
    for (std::size_t k = 0; k < vertices.size(); ++k)
        piece.Offsets[k] = {Sub16(vertices[k].X, centre.X), Sub16(vertices[k].Y, centre.Y),
                            Sub16(vertices[k].Z, centre.Z)};
    piece.Position = {ShiftLeft32(centre.X, 16), ShiftLeft32(centre.Y, 16), ShiftLeft32(centre.Z, 16)};
    return true;
}

} // namespace

bool SpriteStillListed(const FSpriteEngine& engine, const FSprite* sprite, std::uint32_t identity) noexcept
{
    if (sprite == nullptr)
        return false;
    for (std::size_t i = 0; i < engine.EntryCount(); ++i)
        if (engine.EntryAt(i).Sprite.get() == sprite)
            return SpriteIdentity(*sprite) == identity;
    return false;
}

// --- Follow tasks ------------------------------------------------------------------------------------------

void FShowFollowTask::Tick()
{
    FSprite* sprite = Lists->CheckedSpriteOf(*this);
    if (sprite == nullptr)
        return;
    if (Kind == ScrollingFollow)
    {
        // The sprite stays where it is; what it would have moved scrolls the strip instead.
        const std::array<std::int32_t, 3> velocity{sprite->SpeedX, sprite->SpeedY, sprite->SpeedZ};
        sprite->X = Sub32(sprite->X, velocity[0]);
        sprite->Y = Sub32(sprite->Y, velocity[1]);
        sprite->Z = Sub32(sprite->Z, velocity[2]);
        for (std::size_t axis = 0; axis < Offset.size(); ++axis)
            Offset[axis] = Add32(Offset[axis], velocity[axis]);
    }
    else if (Kind == AnchoredFollow || Kind == SlidingFollow)
        Offset[0] = Sub32(Offset[0], sprite->Speed);
}

FSpriteStripCommand FShowFollowTask::StripCommand() const noexcept
{
    // Kind 5 draws the strip where the sprite started; kind 6 where the sprite stands now (a strip of any
    // kind but 4 moves the sprite to the command's position, which then keeps it in place).
    FSpriteStripCommand command;
    command.Mode = Kind;
    command.StripOffset = Offset[0];
    command.OffsetY = Offset[1];
    if (Kind == AnchoredFollow)
    {
        command.X = Start[0];
        command.Y = Start[1];
        command.Z = Start[2];
    }
    else if (const FSprite* sprite = Sprite.Get())
    {
        command.X = sprite->X;
        command.Y = sprite->Y;
        command.Z = sprite->Z;
    }
    return command;
}

// --- Drift tasks -------------------------------------------------------------------------------------------

void FShowDriftTask::Tick()
{
    Angle = Add32(Angle, Speed);
}

FSpriteWaveCommand FShowDriftTask::WaveCommand() const noexcept
{
    // The four parameters are the wave's amplitude and its step, the phase step and its change; the angle
    // is the phase, so that the rows sway as the angle turns.
    return {Parameters[0], Parameters[1], Parameters[2], Parameters[3], Angle};
}

// --- Shatter tasks -----------------------------------------------------------------------------------------

void FShowShatterTask::Tick()
{
    for (std::size_t i = 0; i < Pieces.size(); ++i)
    {
        FShatterPiece& piece = Pieces[i];
        for (std::size_t axis = 0; axis < piece.Position.size(); ++axis)
            piece.Position[axis] = Add32(piece.Position[axis], piece.Velocity[axis]);
        piece.Velocity[1] = Add32(piece.Velocity[1], piece.Gravity);
        for (std::size_t axis = 0; axis < piece.Spin.size(); ++axis)
            piece.Spin[axis] = Add16(piece.Spin[axis], piece.SpinSpeed[axis]);
        if (i < Parts.size())
            PlacePart(piece, Parts[i]);
    }
    Lifetime = Sub32(Lifetime, 1);
    if (Lifetime < 0)
    {
        Free = true;
        if (Lists->Engine != nullptr)
            Lists->Engine->RemoveTask(*this);
    }
}

FBattleSceneModel FShowShatterTask::SceneModel() const noexcept
{
    // Each shatter is drawn under its serial number, so that two at once keep apart.
    return {Caster, Serial & SceneModelKeyMask, Parts};
}

// --- The lists ---------------------------------------------------------------------------------------------

bool FShowTaskLists::StartFollow(FSprite& sprite, std::int32_t kind)
{
    if (Engine == nullptr ||
        !Engine->GuardTaskAccess(sprite, static_cast<std::uint32_t>(Add32(FollowRequestBase, kind))))
        return false;
    FShowFollowTask& task = TakeFreeTask(Follows, *this, *Engine);
    FSprite* leader = sprite.Leader.Get();
    task.Sprite = &sprite;
    task.Leader = leader;
    task.LeaderIdentity = leader != nullptr ? SpriteIdentity(*leader) : 0;
    task.Kind = kind;
    task.Offset = {};
    task.Start = kind == AnchoredFollow ? std::array<std::int32_t, 3>{sprite.X, sprite.Y, sprite.Z}
                                        : std::array<std::int32_t, 3>{};
    task.Free = false;
    Engine->AddTask(task, &sprite);
    sprite.AnimFlags |= WatchedBit;
    return true;
}

bool FShowTaskLists::StartShatter(FSprite& sprite, const FFixedTransform& caster,
                                  const FShowEffectRecord& record, FBattleScene& scene)
{
    if (Engine == nullptr || ArctangentTable == nullptr || sprite.Model == nullptr)
        return false;
    const FByteSpan bytes = sprite.Model->Bytes;
    const std::uint64_t at = sprite.ModelPos;
    if (!ReadBattleModel(ModelReader, bytes, at))
        return false;
    const std::optional<std::uint32_t> vertexTable = ReadU32Le(bytes, at + VertexTableAt);
    const std::optional<std::uint32_t> primitiveList = ReadU32Le(bytes, at + PrimitiveListAt);
    const std::optional<std::uint32_t> count = ReadU32Le(bytes, at + PrimitiveCountAt);
    if (!vertexTable || !primitiveList || !count || *count != ModelReader.Primitives.size())
        return false;

    // Every polygon is read before a task is taken: a model that does not read leaves the pool and the
    // engine's list as they were and draws nothing from the generator. Every place is summed in 64 bits
    // from the entry.
    std::vector<FShatterPiece> pieces(*count);
    std::uint64_t primitive = at + *primitiveList;
    for (FShatterPiece& piece : pieces)
    {
        const std::optional<std::uint8_t> words = ReadU8(bytes, primitive + 1);
        if (!words || !ReadShatterPolygon(bytes, primitive, at + *vertexTable, piece))
            return false;
        primitive += 4 * std::uint64_t{*words} + 4;
    }

    FShowShatterTask& task = TakeFreeTask(Shatters, *this, *Engine);
    task.Pieces.assign(pieces.begin(), pieces.end());
    task.Parts.assign(*count, FModelPartRecord{});

    const std::int32_t gravity = record[0];
    const std::int32_t baseSpeed = record[1];
    const std::int32_t speedRange = record[2];
    const std::int32_t spinRange = record[3];
    for (std::size_t i = 0; i < task.Pieces.size(); ++i)
    {
        FShatterPiece& piece = task.Pieces[i];
        FModelPartRecord& part = task.Parts[i];
        static_cast<void>(
            FillModelInstanceParts(scene, sprite, ModelReader, static_cast<std::uint32_t>(i), part));

        // The piece flies away from the model's origin through its centre.
        const std::int32_t x = FixedIntegerPart(piece.Position[0]);
        const std::int32_t y = FixedIntegerPart(piece.Position[1]);
        const std::int32_t z = FixedIntegerPart(piece.Position[2]);
        const std::int32_t yaw = Atan2Fixed(z, x, *ArctangentTable);
        const std::int32_t pitch =
            Atan2Fixed(y, SquareRootFixed(Add32(Mul32(z, z), Mul32(x, x))), *ArctangentTable);
        const std::int32_t speed =
            Add32(baseSpeed, ConsoleDivide(Mul32(speedRange, NextRandomByte(Seed)), 256));
        const FLongVector velocity = ApplyMatrixToLongVector(
            MakeRotationMatrixXyz({0, Wrap16(yaw), Wrap16(pitch)}), FLongVector{speed, 0, 0});
        piece.Velocity = {velocity.X, velocity.Y, velocity.Z};
        for (std::int16_t& spin : piece.SpinSpeed)
        {
            const std::int32_t r = Mul32(spinRange, NextRandomByte(Seed));
            spin = Wrap16(Sub32(ConsoleDivide(r, 256), ConsoleDivide(r, 512)));
        }
        piece.Gravity = gravity;
        PlacePart(piece, part);
    }

    task.ModelBytes = bytes;
    task.ModelAt = at;
    task.Caster = caster;
    task.Lifetime = record[4];
    ShatterCounter += 1;
    task.Serial = ShatterCounter;
    task.Free = false;
    Engine->AddTask(task, nullptr);
    return true;
}

bool FShowTaskLists::StartDrift(FSprite& sprite, const FShowEffectRecord& record)
{
    if (Engine == nullptr || !Engine->GuardTaskAccess(sprite, DriftRequest))
        return false;
    FShowDriftTask& task = TakeFreeTask(Drifts, *this, *Engine);
    FSprite* leader = sprite.Leader.Get();
    task.Sprite = &sprite;
    task.Leader = leader;
    task.LeaderIdentity = leader != nullptr ? SpriteIdentity(*leader) : 0;
    task.Angle = record[0];
    task.Parameters = {record[1], record[2], record[3], record[4]};
    task.Speed = record[5];
    task.Free = false;
    // The sprite owns the task: its group's release ends the drift with it.
    Engine->AddTask(task, &sprite);
    return true;
}

bool FShowTaskLists::CountLive() const noexcept
{
    return AnyLive(Follows) || AnyLive(Shatters) || AnyLive(Drifts);
}

void FShowTaskLists::ClearFlags() noexcept
{
    for (const std::unique_ptr<FShowFollowTask>& task : Follows)
        task->Free = true;
    for (const std::unique_ptr<FShowShatterTask>& task : Shatters)
        task->Free = true;
    for (const std::unique_ptr<FShowDriftTask>& task : Drifts)
        task->Free = true;
}

FShowFollowTask* FShowTaskLists::FindFollow(const ISpriteTask* task) noexcept
{
    return FindLive(Follows, task);
}

FShowShatterTask* FShowTaskLists::FindShatter(const ISpriteTask* task) noexcept
{
    return FindLive(Shatters, task);
}

FShowDriftTask* FShowTaskLists::FindDrift(const ISpriteTask* task) noexcept
{
    return FindLive(Drifts, task);
}

FSprite* FShowTaskLists::CheckedSpriteOf(FShowFollowTask& task)
{
    if (Engine == nullptr)
        return nullptr;
    if (!SpriteStillListed(*Engine, task.Leader.Get(), task.LeaderIdentity))
    {
        Engine->SetFault(SpriteFault::Unsupported, FollowLeaderFault);
        return nullptr;
    }
    return task.Sprite.Get();
}

} // namespace Varnoth
