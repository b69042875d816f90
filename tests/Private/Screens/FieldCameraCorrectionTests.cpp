// The field picture's two camera corrections over small camera-only frame records: the precise correction
// from the console view to the frame's float view and its blend between frames, the game's camera values
// at the fraction (the yaw the short way round), the player-camera correction from the game's view to the
// player's, and the scene objects moved by a correction (whole transforms, translations only, the rows
// left over).

#include "Private/Screens/FieldCameraCorrection.h"
#include "core/graphics/FloatTransform.h"
#include "tests/support/fielddraw/FakeFieldPictureQuery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A frame record whose console view is the identity moved by (0, 0, 1000) and whose float view is the same,
// the precise view on and the reference point at the origin.
FFieldFrameBuffer CameraFrame()
{
    FFieldFrameBuffer frame;
    frame.DerivedViews[0] = FFixedTransform::Identity();
    frame.DerivedViews[0].Translation = {0, 0, 1000};
    frame.FloatLookAt = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1000};
    frame.HasFloatLookAt = true;
    return frame;
}

void ExpectNear(const FMatrix4& actual, const FMatrix4& expected, float tolerance, const std::string& name)
{
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.M[r][c], expected.M[r][c], tolerance) << name << ": entry " << r << ", " << c;
}

TEST(FieldCameraCorrection, PreciseCorrectionOnlyWhereTheTwoViewsAgree)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct FCase
    {
        std::string Name;
        std::function<void(FFieldFrameBuffer&)> Change;
        bool Corrected;
    };
    // The float view stretches x by 1.25 and moves by (3, -2, 0): the views agree at the origin and part by
    // a quarter of the reference point's x (exact in floats), minus the shift.
    const auto stretch = [](FFieldFrameBuffer& f) {
        f.FloatLookAt = {1.25f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1000};
    };
    const std::vector<FCase> cases{
        {"the same views", [](FFieldFrameBuffer&) {}, true},
        {"no precise view", [](FFieldFrameBuffer& f) { f.HasFloatLookAt = false; }, false},
        {"a flat console view", [](FFieldFrameBuffer& f) { f.DerivedViews[0].Matrix = {}; }, false},
        {"a console view of determinant below 1e-8",
         [](FFieldFrameBuffer& f) { f.DerivedViews[0].Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1}; }, false},
        {"256 units apart at the reference point",
         [&](FFieldFrameBuffer& f) {
             stretch(f);
             f.Target = {1024, 50, -7};
         },
         true},
        {"257 units apart at the reference point",
         [&](FFieldFrameBuffer& f) {
             stretch(f);
             f.Target = {1028, 50, -7};
         },
         false},
        {"far apart away from the reference point",
         [&](FFieldFrameBuffer& f) {
             stretch(f);
             f.FloatLookAt[3] = 3;
             f.FloatLookAt[7] = -2;
         },
         true},
        {"a turned float view",
         [](FFieldFrameBuffer& f) {
             f.FloatLookAt = {0.96f, -0.28f, 0, 4, 0.28f, 0.96f, 0, 0, 0, 0, 1, 1010};
             f.Target = {300, 200, 100};
         },
         true},
        {"a NaN in the float view", [&](FFieldFrameBuffer& f) { f.FloatLookAt[5] = nan; }, false},
        {"an infinite float view", [&](FFieldFrameBuffer& f) { f.FloatLookAt[11] = inf; }, false},
    };
    for (const FCase& c : cases)
    {
        FFieldFrameBuffer frame = CameraFrame();
        c.Change(frame);
        const std::optional<FMatrix4> correction = ComputePreciseCameraCorrection(frame);
        ASSERT_EQ(correction.has_value(), c.Corrected) << c.Name;
        if (correction)
        {
            // Through the console view and then the correction is through the float view.
            ExpectNear(RowVectorForm(frame.DerivedViews[0]) * *correction, RowVectorForm(frame.FloatLookAt), 1e-3f,
                       c.Name);
        }
    }
}

TEST(FieldCameraCorrection, PreciseCorrectionBlendsEntryByEntryFromTheOtherFrame)
{
    FFieldFrameBuffer current = CameraFrame();
    current.FloatLookAt = {0.96f, -0.28f, 0, 12, 0.28f, 0.96f, 0, -4, 0, 0, 1, 1010};
    FFieldFrameBuffer other = CameraFrame();
    other.FloatLookAt = {1.1f, 0, 0.2f, -6, 0, 0.9f, 0, 8, 0.1f, 0, 1, 995};
    FFieldFrameBuffer otherWithout = other;
    otherWithout.HasFloatLookAt = false;
    const FMatrix4 kc = *ComputePreciseCameraCorrection(current);
    const FMatrix4 ko = *ComputePreciseCameraCorrection(other);

    FMatrix4 quarter;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            quarter.M[r][c] = ko.M[r][c] + (kc.M[r][c] - ko.M[r][c]) * 0.25f;
    struct FCase
    {
        std::string Name;
        const FFieldFrameBuffer* Other;
        bool Blend;
        FMatrix4 Expected;
    };
    const std::vector<FCase> cases{
        {"blended at a quarter", &other, true, quarter},
        {"the scene not blended", &other, false, kc},
        {"no other frame", nullptr, true, kc},
        {"no correction for the other frame", &otherWithout, true, kc},
    };
    for (const FCase& c : cases)
    {
        const std::optional<FMatrix4> k = BlendedPreciseCameraCorrection(current, c.Other, c.Blend, 0.25f);
        ASSERT_TRUE(k.has_value()) << c.Name;
        ExpectNear(*k, c.Expected, 1e-4f, c.Name);
    }
    FFieldFrameBuffer currentWithout = current;
    currentWithout.HasFloatLookAt = false;
    EXPECT_FALSE(BlendedPreciseCameraCorrection(currentWithout, &other, true, 0.25f).has_value());
}

TEST(FieldCameraCorrection, GameCameraValuesBlendTheYawTheShortWayRound)
{
    struct FCase
    {
        float CurrentYaw;
        float OtherYaw;
        float Fraction;
        float Expected; // compared modulo whole turns
    };
    const std::vector<FCase> cases{
        {170, -170, 0.5f, 180},  {-170, 170, 0.5f, 180}, {10, 350, 0.5f, 0},   {30, 10, 0.25f, 15},
        {170, -170, 0.0f, -170}, {170, -170, 1.0f, 170}, {725, 0, 0.5f, 2.5f}, {-90, 90, 0.5f, 0},
    };
    for (const FCase& c : cases)
    {
        FFieldFrameBuffer current = CameraFrame();
        FFieldFrameBuffer other = CameraFrame();
        current.Zoom = 2.0f;
        current.Pitch = 20.0f;
        current.Yaw = c.CurrentYaw;
        other.Zoom = 1.0f;
        other.Pitch = 10.0f;
        other.Yaw = c.OtherYaw;
        const std::string name = std::to_string(c.CurrentYaw) + " from " + std::to_string(c.OtherYaw) + " at " +
                                 std::to_string(c.Fraction);
        const FPlayerCameraAngles angles = BlendedGameCameraAngles(current, &other, c.Fraction);
        EXPECT_FLOAT_EQ(angles.Zoom, 1.0f + c.Fraction) << name;
        EXPECT_FLOAT_EQ(angles.Pitch, 10.0f + 10.0f * c.Fraction) << name;
        const double off = std::remainder(static_cast<double>(angles.Yaw) - c.Expected, 360.0);
        EXPECT_NEAR(off, 0.0, 1e-3) << name << " gives " << angles.Yaw;
        // Without the other frame the current frame's values stand.
        EXPECT_EQ(BlendedGameCameraAngles(current, nullptr, c.Fraction),
                  (FPlayerCameraAngles{2.0f, 20.0f, c.CurrentYaw}))
            << name;
    }
}

// The player camera's look-at: turned by the yaw about y and by the pitch about x, the eye at 1,000 x zoom.
std::array<float, 12> TurnedLookAt(const FPlayerCameraAngles& angles)
{
    const double yaw = angles.Yaw * std::numbers::pi / 180.0;
    const double pitch = angles.Pitch * std::numbers::pi / 180.0;
    const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // Rx(pitch) . Ry(yaw)
    const double r[3][3] = {{cy, 0, sy}, {sp * sy, cp, -sp * cy}, {-cp * sy, sp, cp * cy}};
    std::array<float, 12> rows{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            rows[i * 4 + j] = static_cast<float>(r[i][j]);
    rows[11] = 1000.0f * angles.Zoom;
    return rows;
}

FFloatTransform ToTransform(const std::array<float, 12>& rows)
{
    FFloatTransform t;
    for (std::size_t r = 0; r < 3; ++r)
    {
        for (std::size_t c = 0; c < 3; ++c)
            t.Matrix[r * 3 + c] = rows[r * 4 + c];
        t.Translation[r] = rows[r * 4 + 3];
    }
    return t;
}

void PutObject(FFieldSceneFrame& scene, const FFloatTransform& t)
{
    for (std::size_t r = 0; r < 3; ++r)
        scene.Objects.push_back({t.Matrix[r * 3], t.Matrix[r * 3 + 1], t.Matrix[r * 3 + 2], t.Translation[r]});
}

void ExpectObject(const FFieldSceneFrame& scene, std::size_t object, const FFloatTransform& expected,
                  float tolerance, const std::string& name)
{
    for (std::size_t r = 0; r < 3; ++r)
    {
        const FFieldObjectRow& row = scene.Objects[object * 3 + r];
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(row[c], expected.Matrix[r * 3 + c], 1e-4f) << name << ": row " << r << ", column " << c;
        EXPECT_NEAR(row[3], expected.Translation[r], tolerance) << name << ": translation " << r;
    }
}

TEST(FieldCameraCorrection, PlayerCameraCorrectionOnlyWhenThePlayerTurnedAway)
{
    FFieldFrameBuffer current = CameraFrame();
    current.Zoom = 1.0f;
    current.Pitch = 10.0f;
    current.Yaw = 170.0f;
    FFieldFrameBuffer other = current;
    other.Yaw = -170.0f;
    struct FCase
    {
        std::string Name;
        std::optional<FPlayerCameraAngles> Player;
        const FFieldFrameBuffer* Other;
        bool Corrected;
    };
    const std::vector<FCase> cases{
        {"no player camera", std::nullopt, nullptr, false},
        {"the game's own values", FPlayerCameraAngles{1.0f, 10.0f, 170.0f}, nullptr, false},
        {"the blended game values", FPlayerCameraAngles{1.0f, 10.0f, 180.0f}, &other, false},
        {"the current frame's values while blending", FPlayerCameraAngles{1.0f, 10.0f, 170.0f}, &other, true},
        {"zoomed", FPlayerCameraAngles{1.5f, 10.0f, 170.0f}, nullptr, true},
        {"tilted", FPlayerCameraAngles{1.0f, 25.0f, 170.0f}, nullptr, true},
        {"turned", FPlayerCameraAngles{1.0f, 10.0f, 140.0f}, nullptr, true},
    };
    for (const FCase& c : cases)
    {
        Support::FFakeFieldPictureQuery field;
        field.PlayerView = c.Player;
        field.LookAt = TurnedLookAt;
        const std::optional<FMatrix4> k = ComputePlayerCameraCorrection(field, current, c.Other, 0.5f);
        ASSERT_EQ(k.has_value(), c.Corrected) << c.Name;
        if (!k)
            continue;
        // Through the game's view and then the correction is through the player's.
        const FPlayerCameraAngles game = BlendedGameCameraAngles(current, c.Other, 0.5f);
        ExpectNear(RowVectorForm(TurnedLookAt(game)) * *k, RowVectorForm(TurnedLookAt(*c.Player)), 1e-3f,
                   c.Name);
    }

    // A game view that cannot be inverted gives no correction.
    Support::FFakeFieldPictureQuery flat;
    flat.PlayerView = FPlayerCameraAngles{1.0f, 10.0f, 140.0f};
    flat.LookAt = [](const FPlayerCameraAngles& angles) {
        return angles.Yaw == 140.0f ? TurnedLookAt(angles) : std::array<float, 12>{};
    };
    EXPECT_FALSE(ComputePlayerCameraCorrection(flat, current, nullptr, 0.5f).has_value());
}

TEST(FieldCameraCorrection, TurnedPlayerCameraMovesWholeObjectsAndTranslationsOfTheRest)
{
    FFieldFrameBuffer current = CameraFrame();
    current.Zoom = 1.0f;
    current.Pitch = 10.0f;
    current.Yaw = 30.0f;
    const FPlayerCameraAngles player{1.2f, 25.0f, -15.0f};
    Support::FFakeFieldPictureQuery field;
    field.PlayerView = player;
    field.LookAt = TurnedLookAt;
    const std::optional<FMatrix4> k = ComputePlayerCameraCorrection(field, current, nullptr, 0.5f);
    ASSERT_TRUE(k.has_value());

    // Two objects placed in the world (a turn, a stretch and a place) and seen through the game's view;
    // the first is a whole transform, the second is not; one row of a third object is left over.
    const FFloatTransform game = ToTransform(TurnedLookAt({1.0f, 10.0f, 30.0f}));
    const FFloatTransform turned = ToTransform(TurnedLookAt(player));
    FFloatTransform first;
    first.Matrix = {0, -2, 0, 1, 0, 0, 0, 0, 1};
    first.Translation = {40, -30, 200};
    FFloatTransform second;
    second.Matrix = {1, 0, 0, 0, 0.5f, 0, 0, 0, 3};
    second.Translation = {-120, 15, 60};
    FFieldSceneFrame scene;
    PutObject(scene, FFloatTransform::Compose(game, first));
    PutObject(scene, FFloatTransform::Compose(game, second));
    scene.Objects.push_back({7, 8, 9, 10});
    scene.WholeTransformRows = 3;

    CorrectSceneObjects(scene, *k);
    // The whole object is seen through the player's view.
    ExpectObject(scene, 0, FFloatTransform::Compose(turned, first), 1e-2f, "whole");
    // The other keeps its turn and stretch as seen through the game's view; only its place follows the
    // player's.
    FFloatTransform placeOnly = FFloatTransform::Compose(game, second);
    const FFloatTransform seen = FFloatTransform::Compose(turned, second);
    placeOnly.Translation = seen.Translation;
    ExpectObject(scene, 1, placeOnly, 1e-2f, "translation only");
    EXPECT_EQ(scene.Objects[6], (FFieldObjectRow{7, 8, 9, 10}));
}

TEST(FieldCameraCorrection, SceneObjectsLeftAloneWithoutAWholeObjectOrAUsableCorrection)
{
    FMatrix4 shift;
    shift.M[3] = {5, 6, 7, 1};
    const std::vector<FFieldObjectRow> twoRows{{1, 0, 0, 1}, {0, 1, 0, 2}};
    FFieldSceneFrame short_;
    short_.Objects = twoRows;
    CorrectSceneObjects(short_, shift);
    EXPECT_EQ(short_.Objects, twoRows);

    const std::vector<FFieldObjectRow> identity{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}};
    FFieldSceneFrame broken;
    broken.Objects = identity;
    FMatrix4 withNan = shift;
    withNan.M[1][1] = std::numeric_limits<float>::quiet_NaN();
    CorrectSceneObjects(broken, withNan);
    EXPECT_EQ(broken.Objects, identity);

    // With every row whole (the default) the object moves by the shift.
    FFieldSceneFrame whole;
    whole.Objects = identity;
    CorrectSceneObjects(whole, shift);
    EXPECT_EQ(whole.Objects, (std::vector<FFieldObjectRow>{{1, 0, 0, 6}, {0, 1, 0, 8}, {0, 0, 1, 10}}));
}

} // namespace
} // namespace Varnoth
