// The show's shatter over model bytes from the input: a sprite whose part animation is the input's bytes
// at an input position asks for a shatter with input parameters, twice (the second reusing the pool), and
// every started shatter is ticked through its lifetime (at most a bound of ticks) and drawn as a scene
// model into a frame. A shatter starts only over a model its reader reads, with one piece and one part per
// primitive; its scene model names its own parts; nothing reads outside the bytes (the sanitizers check),
// and a refused shatter leaves no task in the engine.
//
// Input: the seed, the two model positions, the two parameter records (gravity, base speed, speed range,
// spin range, lifetime), then the model's bytes. Little-endian, 0 past the end.

#include "FuzzReader.h"

#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battledraw/BattleScene.h"
#include "core/battleshow/ShowTasks.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::int32_t MaxTicks = 40;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FArctangentTable table = Test::MakeTestArctangentTable();
    FFuzzReader in{data, size};

    std::uint32_t seed = in.Long();
    std::array<std::uint32_t, 2> positions{};
    for (std::uint32_t& position : positions)
        position = in.Long();
    std::array<FShowEffectRecord, 2> records{};
    for (FShowEffectRecord& record : records)
        for (std::size_t i = 0; i < 5; ++i)
            record[i] = in.Signed();
    FSpriteFile file;
    if (in.At < size)
        file.Bytes.assign(data + in.At, data + size);

    FSpriteEngine engine;
    FShowTaskLists lists;
    lists.Engine = &engine;
    lists.Seed = &seed;
    lists.ArctangentTable = &table;

    FGeometryState geometry;
    const FFixedTransform view = MakeRotationMatrixXyz({0, 0, 0});
    FBattleRenderSnapshot frame;
    std::vector<FShowDrawOrderEntry> order;
    FBattleScene scene;
    scene.Geometry = &geometry;
    scene.CameraView = &view;
    scene.Frame = &frame;
    scene.DrawOrder = &order;

    FSprite* sprite = engine.CreateSprite();
    Check(sprite != nullptr);
    sprite->Model = &file;
    for (std::size_t n = 0; n < positions.size(); ++n)
    {
        sprite->ModelPos = positions[n];
        const std::size_t entries = engine.EntryCount();
        const bool started = lists.StartShatter(*sprite, FFixedTransform{}, records[n], scene);
        if (!started)
        {
            Check(engine.EntryCount() == entries);
            continue;
        }
        const FShowShatterTask* task = nullptr;
        for (const auto& candidate : lists.Shatters)
            if (lists.FindShatter(candidate.get()) == candidate.get() && engine.HasTask(*candidate) &&
                candidate->Serial == lists.ShatterCounter)
                task = candidate.get();
        Check(task != nullptr);
        Check(task->Pieces.size() == lists.ModelReader.Primitives.size());
        Check(task->Parts.size() == task->Pieces.size());

        FShowShatterTask& live = *lists.FindShatter(task);
        for (std::int32_t tick = 0; tick < MaxTicks && !live.Free; ++tick)
        {
            live.Tick();
            const FBattleSceneModel model = live.SceneModel();
            Check(model.Parts.size() == live.Pieces.size());
            DrawBattleSceneModel(scene, model);
        }
        Check(live.Free != engine.HasTask(live));
    }
    for (const FShowDrawOrderEntry& entry : order)
        Check(entry.Index < frame.ModelPrimitives.size());
    for (const FModelPrimitiveRecord& record : frame.ModelPrimitives)
        Check(record.TransformRecord < frame.ModelTransforms.size());
    return 0;
}
