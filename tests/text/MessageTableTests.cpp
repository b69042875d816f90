/*
 * Checks with GoogleTest how message tables are read, extended, built and rebuilt, and how a file
 * that lists many such tables is searched. Malformed or overlapping tables are written byte by
 * byte with RawTable, while well-formed expectations come from MakeMessageTable, whose own layout
 * is pinned against literal bytes. Edited tables are mostly parsed again and read through the
 * lookup calls, so an edit and the reader have to agree on the format. Many cases sit on one
 * limit: a message's start is a 16-bit offset, so it cannot exceed 0xFFFF, though its bytes may
 * run on beyond that.
 */
#include "core/text/MessageTable.h"

#include "core/text/MessageCodec.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// One message's entries as RawTable writes them. Nothing here is checked against the body, so a
// test can make messages overlap or start past the end.
struct FRawMessage
{
    // Counted from the table's first byte, not from the body. With three messages the body starts
    // at 4 + 4 x 3 = 16, so 16 is the smallest offset that reaches it.
    std::uint16_t Offset;
    std::uint8_t Width;
    std::uint8_t Lines;
};

// A table put together by hand: its header with the given word at offset 2, then the body bytes.
FBytes RawTable(const std::vector<FRawMessage>& messages, const FBytes& body, std::uint16_t word2 = 0x5A5A)
{
    FBytes table;
    // The count is stored less one: three messages give 2, and 0xFFFF stands for an empty table.
    // That leaves 65,535 as the largest count, since 65,536 messages would store 0xFFFF and read
    // as none.
    AppendU16Le(table, messages.empty() ? 0xFFFF : static_cast<std::uint16_t>(messages.size() - 1));
    AppendU16Le(table, word2);
    for (const FRawMessage& m : messages)
        AppendU16Le(table, m.Offset);
    // A second loop is needed because the format keeps all offsets together first and the width
    // and line pairs after them.
    for (const FRawMessage& m : messages)
    {
        table.push_back(m.Width);
        table.push_back(m.Lines);
    }
    table.insert(table.end(), body.begin(), body.end());
    return table;
}

// Copies a span into a vector so that EXPECT_EQ compares contents with a literal byte list.
FBytes Bytes(FByteSpan span)
{
    return FBytes(span.begin(), span.end());
}

// The bytes are stored as given and no end byte is added, so a test that wants a terminated
// message has to write the 0x00 itself.
FEncodedMessage Message(FBytes bytes, std::uint8_t width = 0, std::uint8_t lines = 0)
{
    return FEncodedMessage{std::move(bytes), width, lines};
}

TEST(MessageTableParse, ChecksTheHeaderAndTheOffsetsOnly)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        // Empty where parsing has to succeed, because ErrorText() is compared with it in both
        // outcomes.
        std::string Error;
        // Compared only when parsing succeeds; the failing cases just fill it with 0.
        std::uint32_t Count;
    };
    // The largest table there can be: 4 bytes of header and 4 for each of 65,535 messages, 262,144
    // in all, with no body. Taking one byte away must make it fail.
    FBytes most(4 + 4 * 65535, 0xAA);
    StoreU16Le(most.data(), 0xFFFE);
    const std::vector<FCase> cases = {
        {"empty table", {0xFF, 0xFF, 0x00, 0x00}, "", 0},
        {"two bytes", {0xFF, 0xFF}, "a message table is too short", 0},
        {"nothing", {}, "a message table is too short", 0},
        {"one message without its entries",
         {0x00, 0x00, 0x00, 0x00},
         "a message table's offsets run past it",
         0},
        {"one message, seven bytes",
         {0x00, 0x00, 0x00, 0x00, 8, 0, 4},
         "a message table's offsets run past it",
         0},
        {"one message, eight bytes", {0x00, 0x00, 0x00, 0x00, 8, 0, 4, 1}, "", 1},
        {"65,535 messages", most, "", 65535},
        {"65,535 messages less a byte", FBytes(most.begin(), most.end() - 1),
         "a message table's offsets run past it", 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TResult<FMessageTable> table = FMessageTable::Parse(c.Bytes);
        EXPECT_EQ(table.ErrorText(), c.Error);
        if (table)
        {
            EXPECT_EQ(table->Count(), c.Count);
            EXPECT_EQ(table->Bytes().size(), c.Bytes.size());
        }
    }
}

TEST(MessageTableLookup, MessagesRunToTheEndOfTheSpan)
{
    // Message 0 at 16, message 1 shares its last bytes, message 2 starts exactly at the end.
    const FBytes body = {0x20, 0x21, 0x00, 0x30, 0x00};
    // The header and entries take 16 bytes and the body 5, so the table ends at 21. Offset 18
    // points at the 0x00 inside message 0, and offset 21 is the first position behind the table.
    const FBytes bytes = RawTable({{16, 10, 2}, {18, 11, 3}, {21, 12, 4}}, body);
    ASSERT_EQ(bytes.size(), 21u);
    const TResult<FMessageTable> table = FMessageTable::Parse(bytes);
    ASSERT_TRUE(table) << table.ErrorText();

    // A lookup does not stop at the 0x00 in the middle: the span goes from the message's start to
    // the end of the table, and finding the end byte is left to whoever reads it.
    EXPECT_EQ(Bytes(table->GetMessage(0)), (FBytes{0x20, 0x21, 0x00, 0x30, 0x00}));
    EXPECT_EQ(Bytes(table->GetMessage(1)), (FBytes{0x00, 0x30, 0x00}));
    EXPECT_TRUE(table->GetMessage(2).empty());
    // An offset equal to the table's size already counts as past the end. The window sizes of such
    // a message can still be read, as they come from the entries and not from the body.
    EXPECT_TRUE(table->StartsPastEnd(2));
    EXPECT_EQ(table->WindowWidth(2), 12);
    EXPECT_EQ(table->WindowLines(2), 4);
    EXPECT_FALSE(table->StartsPastEnd(0));

    // Index 3 is one past the last message. An index outside the table gives empty or zero results
    // and is not reported as starting past the end, so StartsPastEnd does not tell whether an
    // index exists.
    for (const std::int32_t outside : {-1, 3, 1000, std::numeric_limits<std::int32_t>::min()})
    {
        SCOPED_TRACE(outside);
        EXPECT_TRUE(table->GetMessage(outside).empty());
        EXPECT_FALSE(table->StartsPastEnd(outside));
        EXPECT_EQ(table->WindowWidth(outside), 0);
        EXPECT_EQ(table->WindowLines(outside), 0);
    }
}

TEST(MessageTableAppend, NumbersNewMessagesAfterTheOldOnesAndShiftsOldOffsets)
{
    // Three messages, a byte between two of them, and one that starts past the table.
    const FBytes body = {0x20, 0x00, 0x77, 0x21, 0x22, 0x00};
    // The table is 16 + 6 = 22 bytes long. The stray 0x77 lies at 18, between messages 0 and 1,
    // and offset 30 is 8 bytes past the end.
    FBytes table = RawTable({{16, 4, 1}, {19, 6, 2}, {30, 8, 3}}, body, 0x1234);
    const FBytes newA = {0x40, 0x41, 0x00};
    const FBytes newB = {0x42, 0x00};
    const std::vector<FEncodedMessage> added = {Message(newA, 7, 1), Message(newB, 9, 2)};

    const std::optional<std::uint32_t> first = FMessageTable::AppendMessages(table, added);
    // The result is the number of the first new message, which equals the old count.
    ASSERT_EQ(first, 3u);
    const TResult<FMessageTable> view = FMessageTable::Parse(table);
    ASSERT_TRUE(view) << view.ErrorText();
    ASSERT_EQ(view->Count(), 5u);
    EXPECT_EQ(LoadU16Le(table.data() + 2), 0) << "the word at offset 2 is not kept";
    // Two new messages add 2 x 4 bytes of entries in front of the body, so each old offset that
    // lies inside the table moves up by 8.
    EXPECT_EQ(view->MessageOffset(0), 16 + 8);
    EXPECT_EQ(view->MessageOffset(1), 19 + 8);
    // The new end is 22 + 8 + 3 + 2 = 35. Merely shifting the old offset to 38 would not do in
    // general: a message that was empty could start inside the appended bytes once the table grows
    // far enough.
    EXPECT_EQ(view->MessageOffset(2), table.size()) << "a message past the old end gets the new end";
    EXPECT_EQ(view->MessageOffset(3), 22 + 8);
    EXPECT_EQ(view->MessageOffset(4), 22 + 8 + 3);
    EXPECT_EQ(table.size(), 22u + 8 + 3 + 2);
    EXPECT_EQ(Bytes(view->GetMessage(0).first(3)), (FBytes{0x20, 0x00, 0x77}))
        << "the bytes between messages stay";
    // Only the first three bytes are compared because message 3 runs on through message 4 to the
    // end of the table. Message 4 is the last one, so its span can be compared whole.
    EXPECT_EQ(Bytes(view->GetMessage(3).first(3)), newA);
    EXPECT_EQ(Bytes(view->GetMessage(4)), newB);
    for (int i = 0; i < 5; ++i)
    {
        const int widths[] = {4, 6, 8, 7, 9};
        const int lines[] = {1, 2, 3, 1, 2};
        EXPECT_EQ(view->WindowWidth(i), widths[i]);
        EXPECT_EQ(view->WindowLines(i), lines[i]);
    }
}

TEST(MessageTableAppend, RefusalsLeaveTheBytesAsTheyWere)
{
    struct FCase
    {
        const char* Name;
        FBytes Table;
        std::vector<FEncodedMessage> Added;
        bool Accepted;
    };
    // Four bytes with no messages. Appending two messages to it puts the body at 4 + 4 x 2 = 12,
    // which is where the 12 and 11 in the lengths below come from.
    const FBytes empty = {0xFF, 0xFF, 0x00, 0x00};
    std::vector<FCase> cases;
    cases.push_back({"an unreadable table", {0x00, 0x00, 0x00}, {Message({0x20, 0x00})}, false});
    cases.push_back(
        {"an empty message at an end below 64 KiB", empty, {Message({}), Message({0x20, 0x00})}, true});
    // The first message runs the table's end past 0xFFFF; the empty second one needs that end.
    cases.push_back({"an empty message at an end past 64 KiB",
                     empty,
                     {Message(FBytes(0xFFF8, 0x20)), Message({})},
                     false});
    // The last message starts at 0xFFFF exactly and runs on: accepted when no message needs the end.
    cases.push_back({"a last message starting at 0xFFFF",
                     empty,
                     {Message(FBytes(0xFFFF - 12, 0x20)), Message(FBytes(300, 0x21))},
                     true});
    // The first message covers 12 up to 12 + 65,524 = 65,536, so the second would start one past
    // the largest 16-bit offset. One byte less, as in the case before, still fits.
    cases.push_back({"a last message starting at 0x10000",
                     empty,
                     {Message(FBytes(0xFFFF - 11, 0x20)), Message(FBytes(300, 0x21))},
                     false});
    // An old message past the table's end needs the end offset as well.
    cases.push_back({"an old message past its table, end past 64 KiB",
                     RawTable({{40, 0, 0}}, {0x00}),
                     {Message(FBytes(0xFFF8, 0x20))},
                     false});
    for (FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // AppendMessages edits the vector in place, so it works on a copy and the case keeps the
        // original for the comparison after a refusal.
        FBytes table = c.Table;
        const std::optional<std::uint32_t> first = FMessageTable::AppendMessages(table, c.Added);
        EXPECT_EQ(first.has_value(), c.Accepted);
        if (!c.Accepted)
            EXPECT_EQ(table, c.Table);
        else
            EXPECT_TRUE(FMessageTable::Parse(table));
    }

    // The word 0x7777 shows that an append of nothing really writes nothing, since an append with
    // messages sets that word to 0. The result is still the old count, 1.
    FBytes unchanged = RawTable({{12, 1, 1}}, {0x20, 0x00}, 0x7777);
    const FBytes before = unchanged;
    EXPECT_EQ(FMessageTable::AppendMessages(unchanged, {}), 1u);
    EXPECT_EQ(unchanged, before) << "appending nothing changes nothing";
}

TEST(MessageTableAppend, HoldsAtMost65535Messages)
{
    // A table may list 65,535 messages; it takes no more. (Its header alone then reaches past 0xFFFF, so
    // a new message could not start inside 64 KiB either.)
    FBytes table(4 + 4 * 65535, 0);
    StoreU16Le(table.data(), 0xFFFE);
    ASSERT_EQ(FMessageTable::Parse(table)->Count(), 65535u);
    const FBytes before = table;
    // Appending nothing to a full table is no refusal: it returns the count, while nullopt is kept
    // for an append that cannot be done.
    EXPECT_EQ(FMessageTable::AppendMessages(table, {}), 65535u);
    const std::vector<FEncodedMessage> one = {Message({0x20, 0x00})};
    EXPECT_EQ(FMessageTable::AppendMessages(table, one), std::nullopt);
    EXPECT_EQ(table, before);
}

TEST(MakeMessageTable, LaysTheMessagesOutInOrder)
{
    EXPECT_EQ(MakeMessageTable({}), (FBytes{0xFF, 0xFF, 0x00, 0x00}));
    const std::vector<FEncodedMessage> messages = {Message({0x20, 0x00}, 3, 1), Message({}, 5, 2),
                                                   Message({0x21, 0x22, 0x00}, 7, 3)};
    const std::optional<FBytes> bytes = MakeMessageTable(messages);
    ASSERT_TRUE(bytes);
    // Three messages put the body at 16. Message 0 takes 16 and 17, message 2 takes 18 to 20, and
    // the empty message 1 gets the end, 21. Giving it 18 instead would make it read message 2's
    // bytes.
    const FBytes expected = {0x02, 0x00, 0x00, 0x00,         // count - 1, word
                             16,   0,    21,   0,    18,  0, // offsets: the empty one at the end
                             3,    1,    5,    2,    7,   3, // sizes
                             0x20, 0x00, 0x21, 0x22, 0x00};
    EXPECT_EQ(*bytes, expected);
}

TEST(MakeMessageTable, TakesAsManyAsTheFormatAllows)
{
    // 65,535 one-byte messages end at 4 + 4 x 65,535 + 65,535, far past 0xFFFF: refused by the starts.
    // With the header alone, 16,382 one-byte messages reach 0xFFFF + 1.
    std::vector<FEncodedMessage> fits(13106, Message({0x00}));
    // Each one-byte message costs 5 bytes, 4 of entries and 1 of body. With 13,106 of them the
    // last starts at 4 + 4 x 13,106 + 13,105 = 65,533, so the 5 bytes of one more no longer fit
    // below the limit.
    const std::optional<FBytes> table = MakeMessageTable(fits);
    ASSERT_TRUE(table);
    EXPECT_EQ(FMessageTable::Parse(*table)->Count(), 13106u);
    fits.push_back(Message({0x00}));
    EXPECT_FALSE(MakeMessageTable(fits)) << "the last message would start at 0x10000";
}

TEST(MessageTableReplace, RebuildsEveryMessageCutAfterItsEndByte)
{
    // Message 0 is followed by junk, message 1 starts past the table, message 2 shares message 0's end.
    const FBytes body = {0x20, 0x21, 0x00, 0x99, 0x98, 0x30, 0x00};
    // The body covers 16 to 22. Message 0 ends with the 0x00 at 18, which is all of message 2, and
    // the junk from 19 on belongs to no message. Offset 40 is past the end.
    const FBytes table = RawTable({{16, 4, 1}, {40, 5, 2}, {18, 6, 3}}, body, 0x4444);
    const std::optional<FBytes> rebuilt = FMessageTable::ReplaceMessages(table, {});
    ASSERT_TRUE(rebuilt);
    // The shared end byte is written twice, once for each message, so the rebuilt messages no
    // longer overlap. Message 1 becomes empty, and all three keep their window sizes.
    const std::vector<FEncodedMessage> expected = {Message({0x20, 0x21, 0x00}, 4, 1), Message({}, 5, 2),
                                                   Message({0x00}, 6, 3)};
    EXPECT_EQ(*rebuilt, *MakeMessageTable(expected));
}

TEST(MessageTableReplace, TakesTheFirstReplacementOfEachIndex)
{
    const FBytes table = *MakeMessageTable(
        std::vector<FEncodedMessage>{Message({0x20, 0x00}, 2, 1), Message({0x21, 0x00}, 2, 1)});
    // Both entries name message 1. The first one has to win with its bytes and its window sizes
    // together; message 0 is not named and stays as it was.
    const std::vector<FMessageReplacement> replacements = {{1, Message({0x40, 0x00}, 9, 9)},
                                                           {1, Message({0x41, 0x00}, 8, 8)}};
    const std::optional<FBytes> rebuilt = FMessageTable::ReplaceMessages(table, replacements);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(*rebuilt, *MakeMessageTable(std::vector<FEncodedMessage>{Message({0x20, 0x00}, 2, 1),
                                                                       Message({0x40, 0x00}, 9, 9)}));

    for (const std::int32_t index : {-1, 2, 70000})
    {
        SCOPED_TRACE(index);
        // A valid replacement stands in front of the bad one, so the test shows that one index
        // outside the table refuses the whole call instead of being skipped.
        const std::vector<FMessageReplacement> outside = {{0, Message({0x40, 0x00})},
                                                          {index, Message({0x00})}};
        EXPECT_FALSE(FMessageTable::ReplaceMessages(table, outside));
    }
    EXPECT_FALSE(FMessageTable::ReplaceMessages(FBytes{0x01, 0x00, 0x00}, {}));
}

TEST(MessageTableReplace, AMessageWithoutAnEndByteGetsOne)
{
    // The last message runs to the end of the span; a two-byte glyph takes the final 00 as its second
    // byte, so that 00 is no end byte either. Without an end byte of their own, the rebuilt messages would
    // run on into the one behind them.
    struct FCase
    {
        const char* Name;
        FBytes Tail;
        // The bytes expected after the rebuild, with the added end bytes. For 0x30 0xFE the first
        // added 0x00 becomes the second byte of the 0xFE glyph and only the next one ends the
        // message. For a lone 0x0F, two are taken as arguments and the third ends it.
        FBytes Kept;
    };
    // A control or a lead byte cut short by the span's end would take the end byte behind it once other
    // bytes follow: more end bytes go on until the message ends by itself.
    for (const FCase& c : {FCase{"plain glyphs", {0x30, 0x31}, {0x30, 0x31, 0x00}},
                           FCase{"a two-byte glyph", {0x30, 0xFE, 0x00}, {0x30, 0xFE, 0x00, 0x00}},
                           FCase{"a control's argument", {0x0F, 0x00, 0x00}, {0x0F, 0x00, 0x00, 0x00}},
                           FCase{"a lone lead byte", {0x30, 0xFE}, {0x30, 0xFE, 0x00, 0x00}},
                           FCase{"a control cut short", {0x0F, 0x03, 0x00}, {0x0F, 0x03, 0x00, 0x00, 0x00}},
                           FCase{"a lone control byte", {0x30, 0x0F}, {0x30, 0x0F, 0x00, 0x00, 0x00}},
                           FCase{"an end byte of its own", {0x30, 0x00}, {0x30, 0x00}}})
    {
        SCOPED_TRACE(c.Name);
        // Message 0 fills 12 and 13, so the tail begins at 14, the offset given to message 1
        // below.
        FBytes body = {0x20, 0x00};
        body.insert(body.end(), c.Tail.begin(), c.Tail.end());
        const FBytes table = RawTable({{12, 1, 1}, {14, 2, 2}}, body);
        const std::vector<FMessageReplacement> replaceFirst = {{0, Message({0x40, 0x00}, 3, 3)}};
        const std::optional<FBytes> rebuilt = FMessageTable::ReplaceMessages(table, replaceFirst);
        ASSERT_TRUE(rebuilt);
        const TResult<FMessageTable> view = FMessageTable::Parse(*rebuilt);
        ASSERT_TRUE(view);
        // Message 1 is last in the rebuilt table too, so its span holds just its own bytes and
        // shows exactly how many end bytes were added.
        EXPECT_EQ(Bytes(view->GetMessage(1)), c.Kept);
        EXPECT_EQ(view->WindowWidth(1), 2);
    }
}

TEST(MessageTableReplace, AMessageWithoutAnEndByteDoesNotRunIntoTheNextOne)
{
    // Message 0 is the tail of the table without an end byte; message 1 is laid out behind it in the
    // rebuilt table.
    const FBytes table = RawTable({{14, 1, 1}, {12, 2, 2}}, {0x20, 0x00, 0x30, 0x31});
    const std::optional<FBytes> rebuilt = FMessageTable::ReplaceMessages(table, {});
    ASSERT_TRUE(rebuilt);
    const TResult<FMessageTable> view = FMessageTable::Parse(*rebuilt);
    ASSERT_TRUE(view);
    // Without an added end byte the decoder would read on into message 1 and give QRA.
    EXPECT_EQ(DecodeMessageText(view->GetMessage(0)), "QR");
    EXPECT_EQ(DecodeMessageText(view->GetMessage(1)), "A");
}

TEST(MessageTableReplace, RefusesATableThatWouldOutgrowTheFormat)
{
    // Message 0 grows so far that message 1 would start past 0xFFFF.
    const FBytes table =
        *MakeMessageTable(std::vector<FEncodedMessage>{Message({0x20, 0x00}), Message({0x21, 0x00})});
    // The body starts at 12, so 0x10000 bytes for message 0 push the start of message 1 to at
    // least 0x1000C.
    const std::vector<FMessageReplacement> grow = {{0, Message(FBytes(0x10000, 0x20))}};
    EXPECT_FALSE(FMessageTable::ReplaceMessages(table, grow));

    // Many messages that share one long body without an end byte are refused without copying it for each.
    FBytes shared(4 + 4 * 60000, 0);
    StoreU16Le(shared.data(), 59999);
    for (std::uint32_t i = 0; i < 60000; ++i)
        StoreU16Le(shared.data() + 4 + 2 * i, 0xF000);
    shared.resize(shared.size() + (8 << 20), 0x20);
    EXPECT_FALSE(FMessageTable::ReplaceMessages(shared, {}));
}

// A set starts with a 32-bit table count, followed by one 32-bit offset for each table, so the
// list ends at 4 + 4N. Offsets count from the start of the file.
TEST(MessageTableSetParse, ChecksTheListAndEachOffset)
{
    struct FCase
    {
        const char* Name;
        FBytes File;
        std::string Error;
    };
    FBytes wrapping = {0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0}; // 0x40000000 tables: 4N + 4 wraps to 4 in 32 bits
    // Both offset cases use an 8-byte file with one table. Offset 8 is refused because a table has
    // to start inside the file, unlike a message, which may start at its table's end. Offset 7
    // passes: parsing the set does not check that a readable table begins there.
    const std::vector<FCase> cases = {
        {"three bytes", {0x01, 0x00, 0x00}, "the kernel's name tables are too short"},
        {"no table", {0x00, 0x00, 0x00, 0x00}, ""},
        {"a list past its file",
         {0x02, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},
         "the kernel's name table list runs past its file"},
        {"a count that wraps in 32 bits", wrapping, "the kernel's name table list runs past its file"},
        {"an offset at the file's end",
         {0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},
         "a kernel name table lies outside its file"},
        {"an offset inside", {0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}, ""},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FMessageTableSet::Parse(c.File).ErrorText(), c.Error);
    }

    // A set without tables is valid, so the lookups have to cope with it and return empty spans.
    const TResult<FMessageTableSet> none = FMessageTableSet::Parse({0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->GetTable(0).empty());
    EXPECT_TRUE(none->GetNameEntry(0).empty());
}

TEST(MessageTableSetLookup, TablesAndMessagesRunToTheEndOfTheFile)
{
    const std::vector<FBytes> list = Support::MakeTestNameTableList(3);
    const TResult<FMessageTableSet> set = FMessageTableSet::Parse(Support::BuildNameTableSet(list));
    ASSERT_TRUE(set) << set.ErrorText();
    ASSERT_EQ(set->TableCount(), 28u);
    const FByteSpan table5 = set->GetTable(5);
    // The span of a table is not cut at the next table. Comparing the end pointers also shows that
    // it points into the set's own bytes and is no copy.
    EXPECT_EQ(table5.data() + table5.size(), set->Bytes().data() + set->Bytes().size());
    EXPECT_EQ(DecodeMessageText(set->GetMessage(5, 1)), "Alias 5");
    const FByteSpan message = set->GetMessage(26, 0);
    EXPECT_EQ(message.data() + message.size(), set->Bytes().data() + set->Bytes().size())
        << "a message runs on across the tables after it";
    EXPECT_TRUE(set->GetMessage(5, 2).empty());
    // The set has 28 tables, so 28 is the first index outside it. A bad table index and a bad
    // message index both give an empty span.
    EXPECT_TRUE(set->GetMessage(28, 0).empty());
    EXPECT_TRUE(set->GetMessage(-1, 0).empty());
    EXPECT_TRUE(set->GetTable(28).empty());
}

TEST(MessageTableSetLookup, NameEntriesComeFromTheTwentyEighthTable)
{
    const TResult<FMessageTableSet> set = FMessageTableSet::Parse(Support::MakeTestNameTables(5));
    ASSERT_TRUE(set);
    // An entry is two bytes. The second byte rises with the index, from 0x60 for entry 0 to 0x64
    // for entry 4, so a lookup with a wrong stride would show.
    EXPECT_EQ(Bytes(set->GetNameEntry(0)), (FBytes{0x82, 0x60}));
    EXPECT_EQ(Bytes(set->GetNameEntry(4)), (FBytes{0x82, 0x64}));
    // The two extreme values would break a 32-bit doubling of the index: twice the smallest value
    // wraps to 0, which would pass for entry 0.
    for (const std::int32_t outside : {5, -1, 0x7FFFFFFF, std::numeric_limits<std::int32_t>::min()})
    {
        SCOPED_TRACE(outside);
        EXPECT_TRUE(set->GetNameEntry(outside).empty());
    }

    // With 27 tables there is no name-character table.
    std::vector<FBytes> list = Support::MakeTestNameTableList(5);
    list.pop_back();
    const TResult<FMessageTableSet> short27 = FMessageTableSet::Parse(Support::BuildNameTableSet(list));
    // A missing last table does not make the set invalid; only the name entry lookup comes back
    // empty.
    ASSERT_TRUE(short27);
    EXPECT_TRUE(short27->GetNameEntry(0).empty());
}

} // namespace
} // namespace Varnoth
