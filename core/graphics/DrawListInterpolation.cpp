/*
 * Works out how the instances of a newer frame are drawn part of the way back towards the frame
 * before it. The match functions pair the two frames by id or key, and InterpolateDrawInstances
 * uses such a table to write one matrix and one flag per newer instance, along with the camera
 * values. InterpolateViewTransform and InterpolateCamera then multiply view corrections onto those
 * matrices and read the flags, so InterpolateDrawInstances has to run first with the same newer
 * list. Fraction 0 stands for the older frame and 1 for the newer.
 */
#include "core/graphics/DrawListInterpolation.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{
namespace
{

// Consecutive frames whose camera moved further than this on an axis were a teleport.
constexpr float TeleportDistance = 1024.0f;
// The cosine below which the viewing direction turned too far (about 30 degrees).
constexpr float LeastViewCosine = 0.866f;
// An instance of groups 2 and up that moved further than this in world space jumped.
constexpr float JumpDistance = 512.0f;
// Degrees to the renderer's 1,024 a turn.
constexpr float DegreesToYawUnits = 2.8444445f;

// The index breaks ties because std::sort doesn't keep equal ids in list order, and FirstWithId
// promises the earliest one.
bool ById(const FIdIndex& a, const FIdIndex& b) noexcept
{
    return a.Id != b.Id ? a.Id < b.Id : a.Index < b.Index;
}

// The index of the first pair with the id, or -1.
std::int32_t FirstWithId(const std::vector<FIdIndex>& pairs, std::uint32_t id) noexcept
{
    // Needs pairs sorted by ById. INT32_MIN sorts before any real index, so the bound lands on the
    // id's first pair: in (5,0), (7,1), (7,4), id 7 gives 1, while id 6 also stops at (7,1) and
    // gives -1.
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), FIdIndex{id, INT32_MIN}, ById);
    return it != pairs.end() && it->Id == id ? it->Index : -1;
}

// The 3x4 matrix is stored row by row with the translation as the fourth entry of each row (M[3],
// M[7], M[11]). Unpacking it lets a finished matrix go through Compose again.
FFloatTransform FromMatrix3x4(const FFloatMatrix3x4& m) noexcept
{
    FFloatTransform t;
    for (std::size_t r = 0; r < 3; ++r)
    {
        for (std::size_t c = 0; c < 3; ++c)
            t.Matrix[r * 3 + c] = m.M[r * 4 + c];
        t.Translation[r] = m.M[r * 4 + 3];
    }
    return t;
}

FFloatTransform InstanceTransform(const FDrawInstance& instance) noexcept
{
    FFloatTransform t = ToFloatMatrix(instance.Transform);
    for (std::size_t k = 0; k < 3; ++k)
        t.Translation[k] += instance.Position[k];
    return t;
}

FFloatVector Apply(const FFloatTransform& t, const FFloatVector& p) noexcept
{
    const FFloatVector r = FFloatTransform::RotateVector(t, p);
    return {r[0] + t.Translation[0], r[1] + t.Translation[1], r[2] + t.Translation[2]};
}

// The IEEE remainder by 360, with -180 taken as 180.
float TurnDegrees(float degrees) noexcept
{
    // The result lies above -180 and up to 180: 350 gives -10, and 540 gives -180, which becomes
    // 180.
    const float e = std::remainder(degrees, 360.0f);
    return e == -180.0f ? 180.0f : e;
}

// The remainder keeps the sign of d, so both ends need folding. With width 1,000, 900 becomes
// -100, and -1,700 becomes -700 and then 300. A distance of exactly half the width keeps its sign.
std::int64_t ShortWay(std::int64_t d, std::int32_t width) noexcept
{
    if (width <= 0)
        return d;
    d %= width;
    const std::int64_t half = width / 2;
    if (d > half)
        d -= width;
    else if (d < -half)
        d += width;
    return d;
}

// Whether the two lists belong together: what InterpolateDrawInstances asks before it blends anything.
bool CanBlend(const FDrawList& newer, const FDrawList& older, std::span<const std::int32_t> table,
              const FFloatVector& delta)
{
    // The table must have been made for this newer list. Frame numbers are compared in 64 bits so
    // that adding 1 to the largest one can't overflow.
    if (table.size() != newer.Instances.size() ||
        std::int64_t{newer.FrameNumber} != std::int64_t{older.FrameNumber} + 1 || newer.Instances.empty())
        return false;
    // CameraDelta always gives 0 for y, so only x and z are tested. A move of exactly 1,024 still
    // blends.
    if (!(std::fabs(delta[0]) <= TeleportDistance) || !(std::fabs(delta[2]) <= TeleportDistance))
        return false;
    std::array<float, 3> rows[2];
    const FDrawList* lists[2] = {&newer, &older};
    for (std::size_t l = 0; l < 2; ++l)
    {
        float length = 0;
        for (int c = 0; c < 3; ++c)
        {
            rows[l][static_cast<std::size_t>(c)] = lists[l]->ViewTransform.At(2, c);
            length += rows[l][static_cast<std::size_t>(c)] * rows[l][static_cast<std::size_t>(c)];
        }
        // A zero row has no direction, and dividing by its length would fill the row with NaN.
        // Dividing by the length also cancels the fixed-point scale, so the product below is a
        // plain cosine.
        if (length == 0)
            return false;
        length = std::sqrt(length);
        for (float& v : rows[l])
            v /= length;
    }
    const float cosine = rows[0][0] * rows[1][0] + rows[0][1] * rows[1][1] + rows[0][2] * rows[1][2];
    // A turn of 31 degrees has a cosine of about 0.857 and is refused. Rolling about the viewing
    // direction leaves the third row as it is and so isn't noticed.
    if (!(cosine >= LeastViewCosine))
        return false;
    // Only the success of the two inversions matters here; the result is thrown away and worked
    // out again by the caller.
    FFloatTransform inverse;
    return FFloatTransform::Invert(ToFloatMatrix(newer.ViewTransform), inverse) &&
           FFloatTransform::Invert(ToFloatMatrix(older.ViewTransform), inverse);
}

} // namespace

void MatchScreenPrimitivesById(std::span<const FScreenPrimitive> older,
                               std::span<const FScreenPrimitive> newer, std::vector<std::int32_t>& table,
                               std::vector<FIdIndex>& scratch)
{
    scratch.clear();
    // Id 0 means no id. It is skipped here and in the loop over the newer primitives, as otherwise
    // unrelated primitives without an id would pair up.
    for (std::size_t i = 0; i < older.size(); ++i)
        if (older[i].InterpolationId != 0)
            scratch.push_back(
                {static_cast<std::uint32_t>(older[i].InterpolationId), static_cast<std::int32_t>(i)});
    std::sort(scratch.begin(), scratch.end(), ById);
    table.assign(newer.size(), -1);
    for (std::size_t i = 0; i < newer.size(); ++i)
    {
        if (newer[i].InterpolationId == 0)
            continue;
        const std::int32_t j = FirstWithId(scratch, static_cast<std::uint32_t>(newer[i].InterpolationId));
        if (j >= 0 && older[static_cast<std::size_t>(j)].VertexCount == newer[i].VertexCount)
            table[i] = j;
    }
}

void MatchDrawInstancesById(const FDrawList& older, const FDrawList& newer, std::vector<std::int32_t>& table,
                            std::vector<FIdIndex>& scratch)
{
    // Unlike a screen primitive's id, key 0 is an ordinary key (group 0, id 0), so no instance is
    // skipped. Newer instances that share a key all get the same older one.
    scratch.clear();
    for (std::size_t i = 0; i < older.Instances.size(); ++i)
        scratch.push_back({older.Instances[i].Key, static_cast<std::int32_t>(i)});
    std::sort(scratch.begin(), scratch.end(), ById);
    table.assign(newer.Instances.size(), -1);
    for (std::size_t i = 0; i < newer.Instances.size(); ++i)
        table[i] = FirstWithId(scratch, newer.Instances[i].Key);
}

void InterpolateDrawInstances(const FDrawList& newer, const FDrawList* older,
                              std::span<const std::int32_t> table, float fraction,
                              FDrawListInterpolation& out)
{
    // The outputs are first set to the newer frame as drawn, so each early return below, and each
    // instance skipped in the loop, leaves a complete result.
    const std::size_t count = newer.Instances.size();
    out.Matrices.assign(count, FFloatMatrix3x4::Identity());
    out.Interpolated.assign(count, 0);
    out.ProjectionDistance = static_cast<float>(newer.ProjectionDistance);
    out.ScreenCentreY = static_cast<float>(newer.ScreenCentreY);
    out.YawOffset = 0;
    out.CameraInterpolated = false;
    if (older == nullptr)
        return;
    const FFloatVector delta = FDrawList::CameraDelta(newer, *older);
    if (!CanBlend(newer, *older, table, delta))
        return;

    out.CameraInterpolated = true;
    const float f = fraction;
    out.ProjectionDistance =
        static_cast<float>(older->ProjectionDistance) +
        (static_cast<float>(newer.ProjectionDistance) - static_cast<float>(older->ProjectionDistance)) * f;
    out.ScreenCentreY =
        static_cast<float>(older->ScreenCentreY) +
        (static_cast<float>(newer.ScreenCentreY) - static_cast<float>(older->ScreenCentreY)) * f;
    // The difference is brought into -2,048 to 2,047 to turn the short way; 4,096 is added because
    // % can give a negative remainder. Newer 100 and older 4,000 give -3,900, which becomes 196.
    std::int32_t d = static_cast<std::int16_t>(newer.CameraYaw) - static_cast<std::int16_t>(older->CameraYaw);
    d = ((d + 2048) % 4096 + 4096) % 4096 - 2048;
    // Runs from the whole turn backwards at fraction 0 to nothing at 1, and the quarter changes
    // 4,096 to a turn into 1,024. A turn of 196 at fraction 0.25 gives -36.75.
    out.YawOffset = static_cast<float>(d) * (f - 1.0f) * 0.25f;

    FFloatTransform viewNewer;
    FFloatTransform viewOlder;
    // CanBlend has already inverted both views successfully, so the results aren't tested again.
    FFloatTransform::Invert(ToFloatMatrix(newer.ViewTransform), viewNewer);
    FFloatTransform::Invert(ToFloatMatrix(older->ViewTransform), viewOlder);
    for (std::size_t i = 0; i < count; ++i)
    {
        // An unmatched instance keeps the identity and a 0 flag. The upper bound guards against a
        // table made for a longer older list.
        const std::int32_t j = table[i];
        if (j < 0 || static_cast<std::size_t>(j) >= older->Instances.size())
            continue;
        const FDrawInstance& a = newer.Instances[i];
        const FDrawInstance& b = older->Instances[static_cast<std::size_t>(j)];
        // Unless both instances carry a float transform, both use the fixed one with its position,
        // so the two ends of the blend are built the same way.
        const bool bothFloat = a.HasFloatTransform && b.HasFloatTransform;
        const FFloatTransform ta = bothFloat ? a.FloatTransform : InstanceTransform(a);
        FFloatTransform tb = bothFloat ? b.FloatTransform : InstanceTransform(b);
        const std::uint32_t group = a.Group();
        if (group == 0)
        {
            // Group 0 moves with the camera: the older place is seen from the newer camera.
            const FFloatVector moved = FFloatTransform::RotateVector(tb, delta);
            // Translations are in view space, so the camera's move is turned by the older rotation
            // before it is added. The rotation itself stays.
            for (std::size_t k = 0; k < 3; ++k)
                tb.Translation[k] += moved[k];
        }
        else if (group != 1)
        {
            // Each translation goes back to world space through its own frame's view; compared in
            // view space, a mere turn of the camera could look like a jump. Group 1 is blended
            // without this test.
            const FFloatVector wn = Apply(viewNewer, ta.Translation);
            const FFloatVector wo = Apply(viewOlder, tb.Translation);
            bool jumped = false;
            // The limit holds for each axis by itself, so a move of 500 on all three passes.
            // Written this way round, a NaN counts as a jump.
            for (std::size_t k = 0; k < 3; ++k)
                jumped = jumped || !(std::fabs(wn[k] - (wo[k] - delta[k])) <= JumpDistance);
            if (jumped)
                continue;
        }
        out.Matrices[i] = InterpolateFloatTransforms(tb, ta, f);
        out.Interpolated[i] = 1;
    }
}

FFloatVector FDrawList::CameraDelta(const FDrawList& newer, const FDrawList& older) noexcept
{
    // Subtracting in 64 bits keeps far apart coordinates from overflowing. With a width of 8,192,
    // going from 8,100 to 100 gives -8,000 and then 192, a short step over the edge.
    const std::int64_t dx = ShortWay(std::int64_t{newer.CameraX} - older.CameraX, newer.WrapWidthX);
    const std::int64_t dz = ShortWay(std::int64_t{newer.CameraZ} - older.CameraZ, newer.WrapWidthZ);
    return {static_cast<float>(dx), 0.0f, static_cast<float>(-dz)};
}

std::optional<FFloatTransform> FDrawList::ViewCorrection(const FDrawList& list,
                                                         const FDrawListViewBuilders& builders)
{
    if (!list.HasView || !builders.View)
        return std::nullopt;
    FFloatTransform inverse;
    if (!FFloatTransform::Invert(ToFloatMatrix(list.ViewTransform), inverse))
        return std::nullopt;
    // The inverse leads from the console's view back to the world, and the builder's view leads
    // from there into the adjusted one.
    return FFloatTransform::Compose(builders.View(list.CameraRecord, list.ViewAdjustment), inverse);
}

std::optional<std::pair<FFloatTransform, FFloatTransform>>
FDrawList::AdjustmentCorrections(const FDrawList& list, const FFloatVector& live,
                                 const FFloatVector& adjustment, const FDrawListViewBuilders& builders)
{
    // Calling an empty std::function throws, so both builders are checked before use.
    if (!builders.View || !builders.Heading)
        return std::nullopt;
    FFloatTransform viewInverse;
    FFloatTransform headingInverse;
    if (!FFloatTransform::Invert(builders.View(list.CameraRecord, adjustment), viewInverse) ||
        !FFloatTransform::Invert(builders.Heading(list.CameraRecord, adjustment), headingInverse))
        return std::nullopt;
    return std::pair{FFloatTransform::Compose(builders.View(list.CameraRecord, live), viewInverse),
                     FFloatTransform::Compose(builders.Heading(list.CameraRecord, live), headingInverse)};
}

void FDrawList::InterpolateViewTransform(const FDrawList& newer, const FDrawList* older, float fraction,
                                         FDrawListInterpolation& out, const FDrawListViewBuilders& builders)
{
    const std::optional<FFloatTransform> correction = ViewCorrection(newer, builders);
    // The sizes differ unless InterpolateDrawInstances has filled the output for this newer list.
    if (!correction || out.Matrices.size() != newer.Instances.size() ||
        out.Interpolated.size() != out.Matrices.size())
        return;
    // Without a usable older correction, the newer frame's own serves every instance.
    FFloatTransform blended = *correction;
    if (out.CameraInterpolated && older != nullptr)
    {
        const std::optional<FFloatTransform> previous = ViewCorrection(*older, builders);
        FFloatTransform blend;
        if (previous && BlendFloatTransforms(*previous, *correction, fraction, blend))
            blended = blend;
    }
    for (std::size_t i = 0; i < out.Matrices.size(); ++i)
    {
        if (newer.Instances[i].Group() == 1)
            continue;
        // An instance that wasn't blended still stands where the newer frame has it, so it needs
        // the newer correction; the blended one would shift it.
        const FFloatTransform& c = out.Interpolated[i] ? blended : *correction;
        out.Matrices[i] =
            FFloatTransform::ToMatrix3x4(FFloatTransform::Compose(c, FromMatrix3x4(out.Matrices[i])));
    }
}

void FDrawList::InterpolateCamera(const FDrawList& newer, const FDrawList* older, float fraction,
                                  const FFloatVector& live, FDrawListInterpolation& out,
                                  const FDrawListViewBuilders& builders)
{
    if (!newer.HasView || out.Matrices.size() != newer.Instances.size() ||
        out.Interpolated.size() != out.Matrices.size())
        return;
    FFloatVector b = newer.ViewAdjustment;
    if (out.CameraInterpolated && older != nullptr && older->HasView)
    {
        const FFloatVector& o = older->ViewAdjustment;
        b[0] = o[0] + (newer.ViewAdjustment[0] - o[0]) * fraction;
        b[1] = o[1] + (newer.ViewAdjustment[1] - o[1]) * fraction;
        // The yaw turns the short way: from 170 to -170 the difference of -340 becomes 20, so
        // fraction 0.5 gives 180 and not 0.
        b[2] = o[2] + fraction * TurnDegrees(newer.ViewAdjustment[2] - o[2]);
    }
    // Comparing with the blend alone wouldn't do, since instances that weren't blended are
    // corrected from the newer adjustment.
    if (live == b && live == newer.ViewAdjustment)
        return;
    const auto toBlend = AdjustmentCorrections(newer, live, b, builders);
    const auto toNewer = AdjustmentCorrections(newer, live, newer.ViewAdjustment, builders);
    // Both pairs must exist before the first matrix is changed, so a failure leaves matrices and
    // yaw offset untouched.
    if (!toBlend || !toNewer)
        return;
    for (std::size_t i = 0; i < out.Matrices.size(); ++i)
    {
        const auto& k = out.Interpolated[i] ? *toBlend : *toNewer;
        // Group 1, which InterpolateViewTransform passes over, takes the heading correction, the
        // others the view correction.
        const FFloatTransform& c = newer.Instances[i].Group() == 1 ? k.second : k.first;
        out.Matrices[i] =
            FFloatTransform::ToMatrix3x4(FFloatTransform::Compose(c, FromMatrix3x4(out.Matrices[i])));
    }
    // Adds to the offset InterpolateDrawInstances left; a live yaw 90 degrees ahead of the blend
    // adds 256.
    out.YawOffset += TurnDegrees(live[2] - b[2]) * DegreesToYawUnits;
}

} // namespace Varnoth
