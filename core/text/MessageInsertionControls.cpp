// The controls that insert a text: messages of the kernel's name tables, people's names and numbers.
//
// The inserted text is typed in place of the control; when it ends, typing goes on after the control.
// Insertion is one level deep: an insertion met inside an inserted text keeps that text as the outer one,
// and the end of the outer inserted text then counts as the end of the whole text. Past
// MaxInsertionsWithoutGlyph insertions since the window's last glyph a control inserts nothing, so a text
// that inserts itself without typing a glyph comes back to its outer text and ends. Table messages are
// typed where the table set holds them; names and numbers from the window's own copies, so that windows
// that share a context never type each other's numbers.

#include "core/text/MessageTyping.h"

namespace Varnoth::Typing
{

namespace
{

constexpr std::int32_t ItemTables[] = {22, 23, 17, 51, 50};
constexpr std::int32_t WeaponTable = 23;
constexpr std::int32_t Table24 = 24;
constexpr std::int32_t Table25 = 25;
constexpr std::int32_t NoOneTable = 26;
constexpr std::int32_t ButtonTable = 49;
constexpr std::uint8_t NoOne = 0xFF;
constexpr std::uint8_t DigitsPlain = 0;
constexpr std::uint8_t DigitsSecond = 16;

void StartInsertion(FTypingStep& step, std::uint64_t lastByte, FWindowTextRef text)
{
    FMessageWindow& window = step.Window;
    window.Outer = window.Typed;
    window.OuterPos = lastByte;
    window.Typed = text;
    window.TextPos = 0;
    window.Flags = static_cast<std::uint16_t>(window.Flags | WindowInserting);
    if (window.InsertionsWithoutGlyph < MaxInsertionsWithoutGlyph)
        ++window.InsertionsWithoutGlyph;
}

// Past the bound of insertions without a glyph the control inserts nothing: the empty text ends at once
// and uses a unit, so the step always moves on. True when it did so.
bool InsertedNothingPastBound(FTypingStep& step, std::uint64_t lastByte)
{
    if (step.Window.InsertionsWithoutGlyph < MaxInsertionsWithoutGlyph)
        return false;
    StartInsertion(step, lastByte, {EWindowText::Span, {}});
    return true;
}

void InsertMessage(FTypingStep& step, std::uint64_t lastByte, std::int32_t table, std::int32_t message)
{
    if (InsertedNothingPastBound(step, lastByte))
        return;
    const FMessageTableSet* tables = step.Context.Tables;
    StartInsertion(step, lastByte,
                   {EWindowText::Span, tables ? tables->GetMessage(table, message) : FByteSpan{}});
}

// The copy that is not the text being typed (which becomes the outer text) takes the bytes.
void InsertCopy(FTypingStep& step, std::uint64_t lastByte, FByteSpan bytes)
{
    FMessageWindow& window = step.Window;
    const bool second = window.Typed.Source == EWindowText::Copy0;
    FBytes& copy = window.InsertedCopies[second ? 1 : 0];
    copy.assign(bytes.begin(), bytes.end());
    StartInsertion(step, lastByte, {second ? EWindowText::Copy1 : EWindowText::Copy0, {}});
}

EStepFlow InsertNumber(FTypingStep& step, const FControlBytes& control, std::uint8_t digitSet, bool withSign)
{
    const std::uint64_t lastByte = control.At + 2;
    if (InsertedNothingPastBound(step, lastByte))
        return EStepFlow::GoOnFree;
    FMessageWindow::FormatNumber(step.Context, step.Window.Numbers[control.Argument & 3], digitSet, withSign);
    const FBytes& text = step.Context.NumberText;
    InsertCopy(step, lastByte, FByteSpan(text).first(text.empty() ? 0 : text.size() - 1));
    return EStepFlow::GoOnFree;
}

} // namespace

// {table t m}: message m of table t.
EStepFlow ControlTable(FTypingStep& step, const FControlBytes& control)
{
    InsertMessage(step, control.At + 3, control.Argument, control.Second);
    return EStepFlow::GoOnFree;
}

// {item}: the item code's high byte picks the table (items, weapons, accessories and the two kinds of
// gear parts), its low byte the message. This control uses a unit, whatever it inserts.
EStepFlow ControlItem(FTypingStep& step, const FControlBytes& control)
{
    const auto code = static_cast<std::uint16_t>(step.Window.ItemCode);
    const std::uint32_t kind = code >> 8;
    if (kind < std::size(ItemTables))
        InsertMessage(step, control.At + 1, ItemTables[kind], code & 0xFF);
    else
        step.Window.TextPos += 2;
    return EStepFlow::GoOn;
}

// {name n}: a person's name; from 0x80 on the owner maps the argument to a name number, and no one
// reads as message 0 of table 26.
EStepFlow ControlName(FTypingStep& step, const FControlBytes& control)
{
    const std::uint64_t lastByte = control.At + 2;
    if (InsertedNothingPastBound(step, lastByte))
        return EStepFlow::GoOnFree;
    IMessageNames* names = step.Context.Names;
    std::uint8_t number = control.Argument;
    if (number >= 0x80 && names != nullptr)
        number = names->MapNameIndex(number);
    if (number == NoOne)
        InsertMessage(step, lastByte, NoOneTable, 0);
    else if (names != nullptr)
        InsertCopy(step, lastByte, names->NameText(number));
    else
        StartInsertion(step, lastByte, {EWindowText::Span, {}});
    return EStepFlow::GoOnFree;
}

EStepFlow ControlWeapon(FTypingStep& step, const FControlBytes& control)
{
    InsertMessage(step, control.At + 2, WeaponTable, control.Argument);
    return EStepFlow::GoOnFree;
}

EStepFlow ControlTable24(FTypingStep& step, const FControlBytes& control)
{
    InsertMessage(step, control.At + 2, Table24, control.Argument);
    return EStepFlow::GoOnFree;
}

EStepFlow ControlTable25(FTypingStep& step, const FControlBytes& control)
{
    InsertMessage(step, control.At + 2, Table25, control.Argument);
    return EStepFlow::GoOnFree;
}

EStepFlow ControlNumber(FTypingStep& step, const FControlBytes& control)
{
    return InsertNumber(step, control, DigitsPlain, false);
}

EStepFlow ControlDigits(FTypingStep& step, const FControlBytes& control)
{
    return InsertNumber(step, control, DigitsSecond, false);
}

EStepFlow ControlSigned(FTypingStep& step, const FControlBytes& control)
{
    return InsertNumber(step, control, DigitsSecond, true);
}

// {button n}: the name of the button in slot n & 7 of the owner's button order.
EStepFlow ControlButton(FTypingStep& step, const FControlBytes& control)
{
    InsertMessage(step, control.At + 2, ButtonTable, step.Context.ButtonNames[control.Argument & 7]);
    return EStepFlow::GoOnFree;
}

} // namespace Varnoth::Typing
