/*
 * Holds the rules for changing the key lists of the control actions and builds the default lists
 * of each button layout. A list may mix gamepad keys with other keys, so entries are addressed by
 * kind and position within that kind, which IndexOfKind turns into a list index. SetKeys,
 * AssignKey and BindKey pass names through IsKeyNameAllowed and take a key from its old place when
 * storing it, which keeps it on one action. Resets and layout changes take their bindings from
 * MakeDefaultControls.
 */
#include "core/input/ControlSettings.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace Varnoth
{
namespace
{

constexpr std::string_view GamepadPrefix = "Gamepad_";

// Hashes key names held as strings and looked up as views alike.
struct FKeyNameHash
{
    using is_transparent = void;
    // Together with std::equal_to<> on the map, the transparent hash lets find and contains take a
    // string_view without building a temporary string.
    std::size_t operator()(std::string_view name) const noexcept
    {
        return std::hash<std::string_view>{}(name);
    }
};

// The sample bit of each pad-button action, in action order (up, down, left, right, cross, circle,
// square, triangle, l1, r1, l2, r2, start, select).
constexpr std::array<int, 14> PadBits = {4, 6, 7, 5, 14, 13, 15, 12, 10, 11, 8, 9, 3, 0};

// The default keys of layout "usa", keyboard and mouse first, then gamepad keys.
const std::array<std::vector<std::string_view>, ControlActionCount>& UsaDefaultKeys()
{
    // A row's index is its action number, so the rows must follow the order of EControlAction, and
    // an action without defaults still needs its empty row. Order within a row sets the position
    // per kind: in the first, "Up" is Other position 1 and "Gamepad_DPad_Up" is Gamepad position
    // 0.
    static const std::array<std::vector<std::string_view>, ControlActionCount> keys = {{
        {"W", "Up", "Gamepad_DPad_Up", "Gamepad_LeftStick_Up"},
        {"S", "Down", "Gamepad_DPad_Down", "Gamepad_LeftStick_Down"},
        {"A", "Left", "Gamepad_DPad_Left", "Gamepad_LeftStick_Left"},
        {"D", "Right", "Gamepad_DPad_Right", "Gamepad_LeftStick_Right"},
        {"E", "Enter", "Gamepad_FaceButton_Bottom"},
        {"Q", "Escape", "Gamepad_FaceButton_Right"},
        {"F", "Gamepad_FaceButton_Left"},
        {"SpaceBar", "Gamepad_FaceButton_Top"},
        {"Tab", "Gamepad_LeftShoulder"},
        {"R", "Gamepad_RightShoulder"},
        {"One", "Gamepad_LeftTrigger"},
        {"Four", "Gamepad_RightTrigger"},
        {"P", "Gamepad_Special_Right"},
        {"BackSpace", "Gamepad_Special_Left"},
        {"MouseX", "Gamepad_RightX"},
        {},
        {"MouseWheelAxis", "-Gamepad_RightY"},
        {"MiddleMouseButton", "Gamepad_RightThumbstick"},
        {"F5"},
        {"F9"},
        {"F7"},
        {"F6"},
        {"L", "Gamepad_LeftThumbstick"},
    }};
    return keys;
}

constexpr bool IsActionNumber(int action) noexcept
{
    return action >= 0 && action < ControlActionCount;
}

std::uint8_t KnownLayout(std::uint8_t layout) noexcept
{
    return layout < ButtonLayoutCount ? layout : ButtonLayoutUsa;
}

// The index in the list of the entry at the position among the entries of the kind.
std::optional<std::size_t> IndexOfKind(const FKeyList& list, EKeyKind kind, std::size_t position)
{
    // Counts only entries of the kind: in {"E", "Enter", "Gamepad_FaceButton_Bottom"}, Gamepad
    // position 0 gives index 2 and Other position 2 gives nothing.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (KeyKindOf(list[i]) != kind)
            continue;
        if (seen == position)
            return i;
        ++seen;
    }
    return std::nullopt;
}

// Sets the entry at the position among the keys of the kind, or appends the key when there is none.
void PutKeyAt(FKeyList& list, std::size_t position, std::string key)
{
    if (const auto index = IndexOfKind(list, KeyKindOf(key), position))
        list[*index] = std::move(key);
    else
        list.push_back(std::move(key));
}

// Overwrites the list's keys of the kind, position by position, with the given keys.
void OverwriteKeysOfKind(FKeyList& list, EKeyKind kind, const FKeyList& keys)
{
    // The keys must be of the given kind, since PutKeyAt takes the kind from the key itself.
    // Because i rises from 0, a position missing from the list is the next free one, and an append
    // lands exactly there.
    for (std::size_t i = 0; i < keys.size(); ++i)
        PutKeyAt(list, i, keys[i]);
    // Each erase moves the next surplus key to this same position, so the search repeats until
    // nothing is found there.
    while (const auto surplus = IndexOfKind(list, kind, keys.size()))
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*surplus));
}

void SwapGamepadKeys(FControlSettings& controls, EControlAction a, EControlAction b)
{
    // Both lists are copied first, because the first overwrite destroys the keys that b is to
    // receive.
    const FKeyList first = controls.KeysOfKind(ActionNumber(a), EKeyKind::Gamepad);
    const FKeyList second = controls.KeysOfKind(ActionNumber(b), EKeyKind::Gamepad);
    OverwriteKeysOfKind(controls.Keys[ActionNumber(a)], EKeyKind::Gamepad, second);
    OverwriteKeysOfKind(controls.Keys[ActionNumber(b)], EKeyKind::Gamepad, first);
}

} // namespace

std::optional<int> PadBitOfAction(int action) noexcept
{
    if (action < 0 || action >= static_cast<int>(PadBits.size()))
        return std::nullopt;
    return PadBits[static_cast<std::size_t>(action)];
}

std::optional<int> ActionOfPadBit(int bit) noexcept
{
    // The inverse of PadBitOfAction: bit 14 gives action 4, while bits 1 and 2 are not in the
    // table and give nothing.
    for (std::size_t action = 0; action < PadBits.size(); ++action)
        if (PadBits[action] == bit)
            return static_cast<int>(action);
    return std::nullopt;
}

bool IsNegatedKeyName(std::string_view name) noexcept
{
    return !name.empty() && name.front() == '-';
}

std::string_view StripKeyNegation(std::string_view name) noexcept
{
    if (IsNegatedKeyName(name))
        name.remove_prefix(1);
    return name;
}

bool IsGamepadKeyName(std::string_view name) noexcept
{
    // Only the start of the name is tested, so a combination such as
    // "Gamepad_LeftShoulder+Gamepad_RightShoulder" passes too and counts among the Gamepad
    // positions.
    const std::string_view key = StripKeyNegation(name);
    return key.size() > GamepadPrefix.size() && key.starts_with(GamepadPrefix);
}

EKeyKind KeyKindOf(std::string_view name) noexcept
{
    return IsGamepadKeyName(name) ? EKeyKind::Gamepad : EKeyKind::Other;
}

bool IsAxisAction(int action) noexcept
{
    return action >= ActionNumber(EControlAction::ViewTurn) &&
           action <= ActionNumber(EControlAction::ViewZoom);
}

std::optional<std::pair<std::string_view, std::string_view>>
SplitKeyCombination(std::string_view name) noexcept
{
    const std::size_t plus = name.find('+');
    if (plus == std::string_view::npos || name.find('+', plus + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view held = name.substr(0, plus);
    const std::string_view pressed = name.substr(plus + 1);
    // IsGamepadKeyName ignores a leading '-', so negated halves have to be refused separately. An
    // empty half, left by a '+' at either end, fails the gamepad test that follows.
    if (IsNegatedKeyName(held) || IsNegatedKeyName(pressed))
        return std::nullopt;
    if (!IsGamepadKeyName(held) || !IsGamepadKeyName(pressed) || held == pressed)
        return std::nullopt;
    // Both views point into the storage behind name and last no longer than it does.
    return std::pair{held, pressed};
}

bool IsKeyNameAllowed(int action, std::string_view name) noexcept
{
    if (!IsActionNumber(action) || StripKeyNegation(name).empty())
        return false;
    if (name.find('+') == std::string_view::npos)
        return true;
    return action >= FirstCommandAction && SplitKeyCombination(name).has_value();
}

bool IsSameKey(std::string_view a, std::string_view b) noexcept
{
    return StripKeyNegation(a) == StripKeyNegation(b);
}

void FControlSettings::SetKeys(int action, std::span<const std::string> names)
{
    if (!IsActionNumber(action))
        return;
    // The same as emptying the list and assigning each name past the end in turn, without going over
    // every list once per name: a long line of names in a hand-edited file stays cheap. The names are
    // copied first because they may be one of the lists about to change.
    FKeyList accepted;
    for (const std::string& name : names)
        if (IsKeyNameAllowed(action, name))
            accepted.push_back(name);
    // Each name's last place in the list, keyed by its own copy of the name without its '-', so that
    // moving the accepted names into the list below leaves the keys intact.
    std::unordered_map<std::string, std::size_t, FKeyNameHash, std::equal_to<>> lastPlace;
    // A later duplicate overwrites the earlier index. For {"W", "Up", "-W"} the map holds "W" at 2
    // and "Up" at 1, so the action ends with {"Up", "-W"}.
    for (std::size_t i = 0; i < accepted.size(); ++i)
        lastPlace.insert_or_assign(std::string(StripKeyNegation(accepted[i])), i);

    // The action's own list is left out because it is replaced as a whole at the end.
    for (int other = 0; other < ControlActionCount; ++other)
        if (other != action)
            std::erase_if(Keys[static_cast<std::size_t>(other)],
                          [&](const std::string& key) { return lastPlace.contains(StripKeyNegation(key)); });

    FKeyList list;
    // Each name is looked up before its string is moved out, and its stripped form was inserted
    // above, so find cannot miss.
    for (std::size_t i = 0; i < accepted.size(); ++i)
        if (lastPlace.find(StripKeyNegation(accepted[i]))->second == i)
            list.push_back(std::move(accepted[i]));
    Keys[static_cast<std::size_t>(action)] = std::move(list);
}

void FControlSettings::AssignKey(int action, std::size_t position, std::string_view name)
{
    if (!IsKeyNameAllowed(action, name))
        return;
    // The copy is needed because name may view an entry that the erase below destroys.
    std::string key(name);
    for (FKeyList& list : Keys)
        std::erase_if(list, [&](const std::string& entry) { return IsSameKey(entry, key); });
    // The position counts after the removal: with {"E", "Enter"}, assigning "E" to position 1
    // first leaves {"Enter"} and then appends, giving {"Enter", "E"}. A different key already at
    // the position is overwritten and, unlike in BindKey, gets no other place.
    PutKeyAt(Keys[static_cast<std::size_t>(action)], position, std::move(key));
}

void FControlSettings::BindKey(int action, std::size_t position, std::string_view name)
{
    if (!IsKeyNameAllowed(action, name))
        return;
    std::string key(name);
    const EKeyKind kind = KeyKindOf(key);
    const std::string* oldSlot = FindKeySlot(action, kind, position);
    // Copied by value, since the steps below change the lists that oldSlot points into.
    const std::optional<std::string> oldKey = oldSlot ? std::optional<std::string>(*oldSlot) : std::nullopt;

    if (const std::optional<FKeyPosition> found = FindKey(key))
    {
        std::string* foundSlot = FindKeySlot(found->Action, kind, found->Position);
        // The key is already on this action and the requested position is past its last key of the
        // kind. The entry stays where it is and takes only the new spelling, for example "-MouseX"
        // for "MouseX"; going on would append a second entry.
        if (found->Action == action && !oldKey)
        {
            *foundSlot = std::move(key);
            return;
        }
        // With the defaults, binding "Q" at position 0 of Cross puts "E" into Circle's slot, and
        // PutKeyAt then puts "Q" into Cross's. If the key is found in the very slot being bound,
        // this changes nothing and PutKeyAt stores the new spelling. A combination replaced on a
        // command cannot move to a pad button, so there the found key is only removed.
        if (oldKey && IsKeyNameAllowed(found->Action, *oldKey))
        {
            *foundSlot = *oldKey;
        }
        else
        {
            RemoveKey(found->Action, kind, found->Position);
        }
    }
    PutKeyAt(Keys[static_cast<std::size_t>(action)], position, std::move(key));
}

std::optional<FKeyPosition> FControlSettings::FindKey(std::string_view name) const
{
    // A leading '-' does not affect the kind, so either spelling finds the key. Entries of the
    // other kind are passed over uncounted, which makes the position fit FindKeySlot.
    const EKeyKind kind = KeyKindOf(name);
    for (int action = 0; action < ControlActionCount; ++action)
    {
        std::size_t position = 0;
        for (const std::string& entry : Keys[static_cast<std::size_t>(action)])
        {
            if (KeyKindOf(entry) != kind)
                continue;
            if (IsSameKey(entry, name))
                return FKeyPosition{action, position};
            ++position;
        }
    }
    return std::nullopt;
}

std::string FControlSettings::GetKey(int action, EKeyKind kind, std::size_t position) const
{
    const std::string* slot = FindKeySlot(action, kind, position);
    return slot ? *slot : std::string();
}

std::string FControlSettings::FirstKey(int action, EKeyKind kind) const
{
    return GetKey(action, kind, 0);
}

std::string* FControlSettings::FindKeySlot(int action, EKeyKind kind, std::size_t position)
{
    // Reuses the const overload; casting const away is legal because this object is not const. The
    // pointer may dangle once the list it points into changes size.
    return const_cast<std::string*>(std::as_const(*this).FindKeySlot(action, kind, position));
}

const std::string* FControlSettings::FindKeySlot(int action, EKeyKind kind, std::size_t position) const
{
    if (!IsActionNumber(action))
        return nullptr;
    const FKeyList& list = Keys[static_cast<std::size_t>(action)];
    const auto index = IndexOfKind(list, kind, position);
    return index ? &list[*index] : nullptr;
}

std::size_t FControlSettings::CountKeys(int action, EKeyKind kind) const
{
    if (!IsActionNumber(action))
        return 0;
    const FKeyList& list = Keys[static_cast<std::size_t>(action)];
    return static_cast<std::size_t>(std::count_if(
        list.begin(), list.end(), [&](const std::string& key) { return KeyKindOf(key) == kind; }));
}

FKeyList FControlSettings::KeysOfKind(int action, EKeyKind kind) const
{
    FKeyList keys;
    if (!IsActionNumber(action))
        return keys;
    for (const std::string& key : Keys[static_cast<std::size_t>(action)])
        if (KeyKindOf(key) == kind)
            keys.push_back(key);
    return keys;
}

void FControlSettings::RemoveKey(int action, EKeyKind kind, std::size_t position)
{
    if (!IsActionNumber(action))
        return;
    FKeyList& list = Keys[static_cast<std::size_t>(action)];
    // Later keys of the kind move down one position, so positions noted before the call may no
    // longer fit.
    if (const auto index = IndexOfKind(list, kind, position))
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
}

bool FControlSettings::SwapFirstTwoKeys(int action, EKeyKind kind)
{
    std::string* first = FindKeySlot(action, kind, 0);
    std::string* second = FindKeySlot(action, kind, 1);
    if (!first || !second)
        return false;
    // Only the texts change places, so keys of the other kind keep their list index even when they
    // stand between the two.
    std::swap(*first, *second);
    return true;
}

void FControlSettings::ResetKeysToDefaults(EKeyKind kind)
{
    const FControlSettings defaults = MakeDefaultControls(ButtonLayout);
    for (int action = 0; action < ControlActionCount; ++action)
    {
        FKeyList& list = Keys[static_cast<std::size_t>(action)];
        std::erase_if(list, [&](const std::string& key) { return KeyKindOf(key) == kind; });
        // KeysOfKind returns a fresh copy, so moving the strings out of it leaves the defaults
        // intact.
        for (std::string& key : defaults.KeysOfKind(action, kind))
            list.push_back(std::move(key));
    }
}

bool FControlSettings::ChangeButtonLayout(std::uint8_t newLayout)
{
    newLayout = KnownLayout(newLayout);
    const FControlSettings oldDefaults = MakeDefaultControls(ButtonLayout);
    const FControlSettings newDefaults = MakeDefaultControls(newLayout);
    constexpr std::array<std::pair<EControlAction, EControlAction>, 2> pairs = {{
        {EControlAction::Cross, EControlAction::Circle},
        {EControlAction::Square, EControlAction::Triangle},
    }};
    bool everyPairMoved = true;
    for (const auto& [firstAction, secondAction] : pairs)
    {
        const int first = ActionNumber(firstAction);
        const int second = ActionNumber(secondAction);
        // Checking the first action is enough, as layouts differ only by exchanging a pair's
        // gamepad keys. From layout 1 to 2, cross and circle have equal defaults and are skipped,
        // and only square and triangle can move.
        if (oldDefaults.KeysOfKind(first, EKeyKind::Gamepad) ==
            newDefaults.KeysOfKind(first, EKeyKind::Gamepad))
            continue;
        // Content and order must both match, so an added, missing or reordered gamepad key counts
        // as a change. Overwriting untouched pairs alone also keeps each key on one action,
        // because the new defaults merely exchange the same keys within the pair.
        const bool untouched =
            KeysOfKind(first, EKeyKind::Gamepad) == oldDefaults.KeysOfKind(first, EKeyKind::Gamepad) &&
            KeysOfKind(second, EKeyKind::Gamepad) == oldDefaults.KeysOfKind(second, EKeyKind::Gamepad);
        if (!untouched)
        {
            everyPairMoved = false;
            continue;
        }
        for (const int action : {first, second})
            OverwriteKeysOfKind(Keys[static_cast<std::size_t>(action)], EKeyKind::Gamepad,
                                newDefaults.KeysOfKind(action, EKeyKind::Gamepad));
    }
    ButtonLayout = newLayout;
    return everyPairMoved;
}

FControlSettings MakeDefaultControls(std::uint8_t buttonLayout)
{
    // The other layouts are derived from the "usa" table by exchange: in layout 2 Cross gets
    // "Gamepad_FaceButton_Right" and Square gets "Gamepad_FaceButton_Top", while keyboard and
    // mouse keys stay as they are.
    FControlSettings controls;
    controls.ButtonLayout = KnownLayout(buttonLayout);
    const auto& defaults = UsaDefaultKeys();
    for (std::size_t action = 0; action < defaults.size(); ++action)
        for (const std::string_view key : defaults[action])
            controls.Keys[action].emplace_back(key);
    // "circle_confirms" swaps confirm and cancel on the gamepad; "japan" also swaps square and triangle.
    if (controls.ButtonLayout != ButtonLayoutUsa)
        SwapGamepadKeys(controls, EControlAction::Cross, EControlAction::Circle);
    if (controls.ButtonLayout == ButtonLayoutJapan)
        SwapGamepadKeys(controls, EControlAction::Square, EControlAction::Triangle);
    return controls;
}

} // namespace Varnoth
