// The five pairings of a drawn gear over a performing gear, as the game joins them: which performer bone
// each drawn bone follows, which drawn bones make the two legs whose feet are planted, and the performer's
// own pieces a pairing keeps in the picture. Then the limb ends of the red Varnoth's model, whose pieces
// part when its joints bend.

#include "core/gear/GearPerformer.h"

namespace Varnoth
{
namespace
{

// Follow tables, entry 0 the root (never read); {bone, alternative, hidden}.
constexpr std::array<FBoneFollow, 56> Follow11Over3{{
    {0},  {1},  {16}, {16}, {31},        {31}, {31}, {20}, {20}, {21}, {39}, {22}, {23, 24}, {23, 24},
    {31}, {33}, {31}, {1},  {1},         {3},  {4},  {36}, {5},  {5},  {1},  {1},  {9},      {10},
    {38}, {11}, {11}, {34}, {34},        {34}, {33}, {33}, {26}, {26}, {27}, {41}, {28},     {31},
    {14}, {6},  {15}, {12}, {23, 24, 1}, {40}, {34}, {33}, {29}, {30}, {42}, {32}, {6},      {12},
}};
constexpr std::array<FBoneFollow, 60> Follow10Over2{{
    {0},  {1},  {1},  {37}, {2},  {3},  {11}, {11}, {5},  {11}, {11}, {6},  {7},  {14}, {14},
    {9},  {14}, {14}, {31}, {25}, {26}, {27}, {29}, {29}, {29}, {19}, {20}, {21}, {23}, {23},
    {23}, {41}, {44}, {11}, {12}, {12}, {12}, {3},  {4},  {14}, {15}, {15}, {15}, {7},  {8},
    {32}, {33}, {29}, {30}, {27}, {47}, {25}, {47}, {23}, {24}, {21}, {46}, {19}, {46}, {24},
}};
constexpr std::array<FBoneFollow, 62> Follow0Over0{{
    {0},  {1},  {16}, {17},     {18}, {18}, {25}, {25}, {26}, {27}, {28}, {30, 29}, {25}, {18}, {19}, {19},
    {20}, {21}, {22}, {23, 24}, {19}, {31}, {32}, {51}, {51}, {50}, {50}, {35},     {35}, {35}, {2},  {3},
    {3},  {5},  {5},  {6},      {7},  {9},  {10}, {10}, {12}, {12}, {13}, {14},     {48}, {49}, {25}, {47},
    {46}, {19}, {51}, {51},     {51}, {50}, {50}, {50}, {38}, {5},  {8},  {42},     {12}, {15},
}};
constexpr std::array<FBoneFollow, 62> Follow1Over1{{
    {0},  {1},  {2},  {3},      {4},  {5},  {6},  {7},  {8},  {9},  {10}, {12, 11}, {13}, {14}, {15}, {16},
    {17}, {18}, {19}, {20, 21}, {22}, {23}, {24}, {33}, {34}, {25}, {26}, {41},     {73}, {76}, {42}, {43},
    {44}, {46}, {46}, {47},     {48}, {51}, {52}, {53}, {55}, {55}, {56}, {57},     {60}, {61}, {13}, {63},
    {62}, {22}, {34}, {34},     {34}, {26}, {26}, {26}, {77}, {46}, {48}, {80},     {55}, {57},
}};
constexpr std::array<FBoneFollow, 37> Follow15Over15{{
    {0},  {1},  {14}, {37}, {17}, {17}, {27}, {30}, {27}, {65}, {42}, {38}, {40},
    {41}, {20}, {21}, {22}, {23}, {23}, {23}, {25}, {26}, {22}, {22}, {18}, {19},
    {31}, {32}, {33}, {33}, {33}, {35}, {36}, {32}, {32}, {28}, {29},
}};

// Feet: hip, knee, ankle, sole; thigh bones; shin bones; the performer's ankle; the performer's soles.
constexpr std::array<FFootRig, 2> Feet11Over3{{
    {19, 20, 43, 54, {19, 42, 0}, {20, 21, 22, 23}, 6, {6, 7}},
    {26, 27, 45, 55, {26, 44, 0}, {27, 28, 29, 30}, 12, {12, 13}},
}};
constexpr std::array<FFootRig, 2> Feet10Over2{{
    {5, 6, 34, 34, {5, 38, 8}, {6, 9, 10, 33}, 12, {12, 12}},
    {12, 13, 40, 40, {12, 44, 15}, {13, 16, 17, 39}, 15, {15, 15}},
}};
constexpr std::array<FFootRig, 2> Feet0Over0{{
    {32, 33, 35, 36, {32, 56, 0}, {33, 34, 57, 0}, 7, {7, 8}},
    {39, 40, 42, 43, {39, 59, 0}, {40, 41, 60, 0}, 14, {14, 15}},
}};
constexpr std::array<FFootRig, 2> Feet1Over1{{
    {32, 33, 35, 36, {32, 56, 0}, {33, 34, 57, 0}, 48, {48, 49}},
    {39, 40, 42, 43, {39, 59, 0}, {40, 41, 60, 0}, 57, {57, 58}},
}};

// The performer's pieces that 10 over 2 draws too.
constexpr std::array<std::uint8_t, 16> Kept10Over2{48, 49, 50, 51, 52, 53, 54, 55,
                                                   57, 59, 63, 64, 65, 66, 67, 68};

// In the order the searches take them.
constexpr std::array<FGearPairing, 5> Pairings{{
    {3, 11, -1, 0, 45, Follow11Over3, Feet11Over3, 0, 0, {}},
    {2, 10, -1, 0, 70, Follow10Over2, Feet10Over2, 0, 0, Kept10Over2},
    {0, 0, LimbEndScene, 0, 52, Follow0Over0, Feet0Over0, 0, 1, {}},
    {1, 1, LimbEndScene, 0, 83, Follow1Over1, Feet1Over1, 0, 0, {}},
    {15, 15, 70, 0, 71, Follow15Over15, {}, 1, 0, {}},
}};

// The first two pair two gears; the other three draw a gear's scene model over its own skeleton.
constexpr std::size_t PairedRecords = 2;

// Limb ends: the vertices of each bone's piece whose centre marks the end. Each arm is a chain of three
// joints that share the same lists; each leg a knee over the piece below it.
constexpr std::array<std::uint8_t, 4> EndsJoint1Upper{13, 14, 15, 16};
constexpr std::array<std::uint8_t, 5> EndsJoint1Lower{5, 6, 7, 8, 9};
constexpr std::array<std::uint8_t, 5> EndsJoint2Upper{0, 1, 2, 3, 4};
constexpr std::array<std::uint8_t, 3> EndsJoint2Lower{1, 5, 8};
constexpr std::array<std::uint8_t, 5> EndsJoint3Upper{2, 4, 11, 13, 14};
constexpr std::array<std::uint8_t, 5> EndsJoint3Lower{0, 9, 10, 11, 12};
constexpr std::array<std::uint8_t, 4> EndsKneeOfFirstLeg{4, 5, 8, 10};
constexpr std::array<std::uint8_t, 4> EndsKneeOfSecondLeg{4, 5, 8, 9};
constexpr std::array<std::uint8_t, 4> EndsUnderKnee{14, 17, 20, 21};

constexpr std::array<FLimbEndRig, 8> LimbEnds{{
    {12, EndsJoint1Upper, 45, EndsJoint1Lower, 8, 0},
    {45, EndsJoint2Upper, 44, EndsJoint2Lower, 9, 0},
    {44, EndsJoint3Upper, 11, EndsJoint3Lower, 10, 0},
    {20, EndsJoint1Upper, 48, EndsJoint1Lower, 16, 0},
    {48, EndsJoint2Upper, 47, EndsJoint2Lower, 17, 0},
    {47, EndsJoint3Upper, 19, EndsJoint3Lower, 18, 0},
    {56, EndsKneeOfFirstLeg, 34, EndsUnderKnee, 56, 1},
    {59, EndsKneeOfSecondLeg, 41, EndsUnderKnee, 59, 1},
}};

} // namespace

std::span<const FGearPairing> GearPairings() noexcept
{
    return Pairings;
}

std::span<const FLimbEndRig> LimbEndRigs() noexcept
{
    return LimbEnds;
}

const FGearPairing* FindGearPairing(std::int32_t a, std::int32_t b) noexcept
{
    const auto gearA = static_cast<std::uint8_t>(a & 0xFF);
    const auto gearB = static_cast<std::uint8_t>(b & 0xFF);
    for (std::size_t i = 0; i < PairedRecords; ++i)
        if (Pairings[i].GearA == gearA && Pairings[i].GearB == gearB)
            return &Pairings[i];
    return nullptr;
}

const FGearPairing* FindSingleGearPairing(std::int32_t a) noexcept
{
    const auto gearA = static_cast<std::uint8_t>(a & 0xFF);
    for (std::size_t i = PairedRecords; i < Pairings.size(); ++i)
        if (Pairings[i].GearA == gearA)
            return &Pairings[i];
    return nullptr;
}

} // namespace Varnoth
