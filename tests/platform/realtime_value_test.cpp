/*
 * Pins down how a Value and a Table behave in memory: typed reads that answer a pointer or null,
 * equality, wire size, nesting depth and the log form. The tests share no state and build their
 * values in place, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/realtime/value.h"

namespace {

namespace rt = platform::rt;
using rt::Table;
using rt::Value;

TEST(RealtimeValue, TypedReadsAnswerNothingForAnotherTypeOrAMissingKey) {
    const Table t{{1, 7}, {2, "ana"}, {3, true}, {4, std::uint8_t(7)}, {5, std::int64_t(7)}, {6, Table{{1, 2}}}};
    struct Case {
        int key;
        bool isInt, isText, isBool, isTable;
    };
    // Keys 4 and 5 both hold a 7, as uint8_t and int64_t, yet getInt answers null for them: a read
    // matches the stored type and does not convert. Key 9 is absent.
    const Case cases[] = {
        {1, true, false, false, false},  {2, false, true, false, false}, {3, false, false, true, false},
        {4, false, false, false, false}, {5, false, false, false, false}, {6, false, false, false, true},
        {9, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(t.getInt(c.key) != nullptr, c.isInt);
        EXPECT_EQ(t.getText(c.key) != nullptr, c.isText);
        EXPECT_EQ(t.getBool(c.key) != nullptr, c.isBool);
        EXPECT_EQ(t.getTable(c.key) != nullptr, c.isTable);
    }
    EXPECT_EQ(*t.getInt(1), 7);
    EXPECT_EQ(*t.getText(2), "ana");
    EXPECT_EQ(*t.getTable(6)->getInt(1), 2);
    // Integer and text keys are different keys.
    EXPECT_EQ(t.find(std::string("1")), nullptr);
}

TEST(RealtimeValue, EqualityIsTypeSensitiveAndDeep) {
    EXPECT_NE(Value(1), Value(std::uint8_t(1)));
    EXPECT_NE(Value(1), Value(std::int64_t(1)));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_EQ(Value(Table{{1, Table{{2, "x"}}}}), Value(Table{{1, Table{{2, "x"}}}}));
    EXPECT_NE(Value(Table{{1, Table{{2, "x"}}}}), Value(Table{{1, Table{{2, "y"}}}}));
    EXPECT_EQ(Value(std::vector<Value>{1, "a"}), Value(std::vector<Value>{1, "a"}));
}

TEST(RealtimeValue, SizeAndDepthGrowWithTheContent) {
    EXPECT_LT(Value("ab").wireSize(), Value(std::string(100, 'x')).wireSize());
    EXPECT_GE(Value(std::string(100, 'x')).wireSize(), 100u);
    EXPECT_EQ(Value(5).depth(), 0);
    EXPECT_EQ(Value(Table{{1, 5}}).depth(), 1);
    // An empty container still counts as a level: table, table, list, empty table make 4.
    EXPECT_EQ(Value(Table{{1, Table{{1, std::vector<Value>{Table{}}}}}}).depth(), 4);
}

TEST(RealtimeValue, LogFormsEscapeControlCharactersAndAreCut) {
    EXPECT_EQ(Value(Table{{1, "a\"b\n"}, {std::string("k"), 2}}).toString(), "{1: \"a\\\"b\\x0a\", \"k\": 2}");
    auto longForm = Value(std::string(1000, 'x')).toString(20);
    // Twenty characters are kept and three more mark the cut: 20 + 3 = 23.
    EXPECT_EQ(longForm.size(), 23u);
    Value deep = Table{};
    // Fifty levels at about five characters each stay far below 4096, so the elision comes from
    // the nesting, not the length.
    for (int i = 0; i < 50; ++i) deep = Value(Table{{1, deep}});
    EXPECT_NE(deep.toString(4096).find("{...}"), std::string::npos);
}

}  // namespace
