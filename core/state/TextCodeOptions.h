#pragma once

// The text-code options at work: the four switches of FTextCodeOptions (GameRecord.h) that show a
// character who changed in the story in an earlier look. Every place that draws or names party members
// passes character codes through them. A concerns code 9 (shown as 2, and battle looks 11 and 16 as 3),
// B code 10 (shown as 6); C and D, for codes 1 and 0, are read by the field's party drawing itself.

#include "core/state/GameRecord.h"

#include <cstdint>

namespace Varnoth
{

// 2 for code 9 while switch A is on, 6 for code 10 while switch B is on, every other code unchanged.
std::uint8_t MapTextControlCode(const FTextCodeOptions& options, std::uint8_t code) noexcept;
// 3 for the battle look codes 11 and 16 while switch A is on, every other code unchanged.
std::uint8_t RemapTextCode(const FTextCodeOptions& options, std::uint8_t code) noexcept;
// Whether code is 11 and switch A is on.
bool IsFlaggedTextCode11(const FTextCodeOptions& options, std::uint8_t code) noexcept;
// Flips the switch of a character code (9 A, 10 B, 1 C, 0 D) and answers true; any other code changes
// nothing and answers false.
bool ToggleTextCodeOption(FTextCodeOptions& options, std::uint8_t code) noexcept;

// The packed byte of saves and save states: bit 0 A, bit 1 B, bit 2 C, bit 3 D. Unpacking ignores bits
// 4 to 7.
std::uint8_t PackTextCodeOptions(const FTextCodeOptions& options) noexcept;
FTextCodeOptions UnpackTextCodeOptions(std::uint8_t packed) noexcept;

} // namespace Varnoth
