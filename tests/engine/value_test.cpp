/*
 * Pins down how eng::Value converts, guards container access, copies, moves and compares. A table
 * pairs sample values with the answers of four conversions and one test walks it, while NaN and
 * the round trip of reals through text have tests of their own. The container tests build small
 * nested trees, change or move one part, and check what the rest still holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "eng/value.h"

namespace {

using eng::Value;
using eng::ValueMap;
using eng::ValueVector;

// The answers are listed separately because they need not agree: the text "1e3" is 1 as an
// integer, which stops at the e, but 1000 as a double.
struct ConversionCase {
    const char* what;
    Value value;
    bool asBool;
    std::int64_t asInt;
    double asDouble;
    const char* asString;
};

const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
const double kInf = std::numeric_limits<double>::infinity();

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so asDouble ends in 2 while the
// integer and the text keep the 3. Text has its own rule for bool: empty, "0" and "false" are
// false, and the other texts here are true, even "abc", whose number is 0.
const ConversionCase kConversions[] = {
    {"null", Value(), false, 0, 0, ""},
    {"true", Value(true), true, 1, 1, "true"},
    {"false", Value(false), false, 0, 0, "false"},
    {"zero", Value(0), false, 0, 0, "0"},
    {"negative int", Value(-7), true, -7, -7, "-7"},
    {"int64 beyond double precision", Value(std::int64_t{9007199254740993}), true, 9007199254740993,
     9007199254740992.0, "9007199254740993"},
    {"unsigned beyond int", Value(4000000000u), true, 4000000000, 4000000000.0, "4000000000"},
    {"size_t", Value(std::size_t{12}), true, 12, 12, "12"},
    {"long long", Value(-5LL), true, -5, -5, "-5"},
    {"unsigned beyond int64 clamps", Value(18446744073709551615ull), true, kMax, 9223372036854775807.0,
     "9223372036854775807"},
    {"int64 min", Value(kMin), true, kMin, -9223372036854775808.0, "-9223372036854775808"},
    {"real truncates toward zero", Value(2.5), true, 2, 2.5, "2.5"},
    {"negative real truncates toward zero", Value(-2.9), true, -2, -2.9, "-2.9"},
    {"whole real prints without a point", Value(3.0), true, 3, 3, "3"},
    {"huge real clamps", Value(1e300), true, kMax, 1e300, "1e+300"},
    {"huge negative real clamps", Value(-1e300), true, kMin, -1e300, "-1e+300"},
    {"decimal text", Value("12"), true, 12, 12, "12"},
    {"blanks, sign and trailing junk", Value("  -12abc"), true, -12, -12, "  -12abc"},
    {"plus sign", Value("+5"), true, 5, 5, "+5"},
    {"text with a fraction", Value("12.75"), true, 12, 12.75, "12.75"},
    {"exponent text", Value("1e3"), true, 1, 1000, "1e3"},
    {"not a number", Value("abc"), true, 0, 0, "abc"},
    {"empty text", Value(""), false, 0, 0, ""},
    {"text zero", Value("0"), false, 0, 0, "0"},
    {"text false", Value("false"), false, 0, 0, "false"},
    {"text true", Value("true"), true, 0, 0, "true"},
    {"integer text too big clamps", Value("99999999999999999999"), true, kMax, 1e20, "99999999999999999999"},
    {"integer text too small clamps", Value("-99999999999999999999"), true, kMin, -1e20,
     "-99999999999999999999"},
    {"real text overflows to infinity", Value("1e999"), true, 1, kInf, "1e999"},
    {"map", Value(ValueMap{{"a", Value(1)}}), false, 0, 0, ""},
    {"vector", Value(ValueVector{Value(1)}), false, 0, 0, ""},
};

TEST(ValueConversions, EachTypeConvertsAsAPlistReaderWould) {
    for (const auto& c : kConversions) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

// NaN equals nothing, itself included, so it cannot be a row of the table. Casting it to an
// integer is undefined in C++, hence the fixed answer 0.
TEST(ValueConversions, NotANumberNeverBecomesAnArbitraryInteger) {
    Value nan(std::nan(""));
    EXPECT_EQ(nan.asInt(), 0);
    EXPECT_TRUE(std::isnan(nan.asDouble()));
}

TEST(ValueConversions, RealsPrintShortestAndReadBackExactly) {
    // Printing too few digits shows up here: 1/3 written as 0.333333 would read back as a
    // different double.
    for (double d : {0.1, 1.0 / 3.0, 123456.789, -1e-300, 5e-324}) {
        Value back(Value(d).asString());
        EXPECT_EQ(back.asDouble(), d) << Value(d).asString();
    }
}

TEST(ValueContainers, WrongTypeAccessAnswersEmptyAndMutableAccessConverts) {
    const Value s("text");
    EXPECT_TRUE(s.asMap().empty());
    EXPECT_TRUE(s.asVector().empty());

    Value v("text");
    // On a non-const value asMap() replaces the text with an empty map and returns a reference
    // into it, so the new key stays.
    v.asMap()["k"] = Value(1);
    EXPECT_TRUE(v.isMap());
    EXPECT_EQ(v.asMap().at("k").asInt(), 1);
    v.asVector().push_back(Value("x"));
    EXPECT_TRUE(v.isVector());
    EXPECT_EQ(v.asVector().size(), 1u);
    // v is not const, so this call itself turns the vector into a new, empty map.
    EXPECT_TRUE(v.asMap().empty());  // the old map is gone
}

TEST(ValueContainers, AMemberOfAnythingButAMapIsNull) {
    const Value answer(ValueMap{{"idFB", Value("31")}, {"resul", Value(1)}});
    EXPECT_EQ(answer.member("idFB").asString(), "31");
    EXPECT_EQ(answer.member("resul").asInt(), 1);
    EXPECT_TRUE(answer.member("missing").isNull());
    // The text and the vector hold the very word that is looked up, yet only a map key may match.
    for (const Value& notAMap : {Value(), Value("idFB"), Value(7), Value(ValueVector{Value("idFB")})})
        EXPECT_TRUE(notAMap.member("idFB").isNull());
}

TEST(ValueContainers, CopiesAreDeepAndMovesLeaveNull) {
    Value original(ValueMap{{"list", Value(ValueVector{Value(1), Value(ValueMap{{"n", Value("a")}})})}});
    Value copy = original;
    copy.asMap()["list"].asVector()[1].asMap()["n"] = Value("changed");
    EXPECT_EQ(original.asMap().at("list").asVector()[1].asMap().at("n").asString(), "a");
    EXPECT_NE(copy, original);

    Value moved = std::move(copy);
    EXPECT_TRUE(copy.isNull());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_EQ(moved.asMap().at("list").asVector()[1].asMap().at("n").asString(), "changed");
}

TEST(ValueContainers, AssigningAChildToItsParentKeepsTheChild) {
    Value tree(ValueVector{Value(ValueMap{{"deep", Value(ValueVector{Value(7)})}}), Value(2)});
    // The assignment must secure the child before it drops the old vector, because dropping the
    // vector destroys the child. The move from tree2 below needs the same order.
    tree = tree.asVector()[0];  // the source lives inside the target
    ASSERT_TRUE(tree.isMap());
    EXPECT_EQ(tree.asMap().at("deep").asVector()[0].asInt(), 7);

    Value tree2(ValueMap{{"child", Value(ValueVector{Value("x")})}});
    tree2 = std::move(tree2.asMap()["child"]);
    ASSERT_TRUE(tree2.isVector());
    EXPECT_EQ(tree2.asVector()[0].asString(), "x");

    Value self(ValueVector{Value(1)});
    const Value& alias = self;
    self = alias;
    EXPECT_EQ(self, Value(ValueVector{Value(1)}));
}

TEST(ValueEquality, ComparesTypeAndContentsAllTheWayDown) {
    struct Case {
        const char* what;
        Value a, b;
        bool equal;
    };
    // Types must match before contents count, so 1 and 1.0 differ although both read as 1. The
    // last row passes the length 3, since without it both strings would end at the zero byte and
    // be the same "a".
    const Case cases[] = {
        {"null and null", Value(), Value(), true},
        {"int and the same real", Value(1), Value(1.0), false},
        {"int and its text", Value(1), Value("1"), false},
        {"same nested map", Value(ValueMap{{"a", Value(ValueVector{Value(true)})}}),
         Value(ValueMap{{"a", Value(ValueVector{Value(true)})}}), true},
        {"nested difference", Value(ValueMap{{"a", Value(ValueVector{Value(true)})}}),
         Value(ValueMap{{"a", Value(ValueVector{Value(false)})}}), false},
        {"empty map and empty vector", Value(ValueMap{}), Value(ValueVector{}), false},
        {"texts with an inner zero byte", Value(std::string("a\0b", 3)), Value(std::string("a\0c", 3)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

}  // namespace
