#include "common/json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrine {
namespace {

std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonValue, WholeValuesOnly) {
    struct Case {
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {R"({"a": [1, -2, true, false, null, "x\"y"], "b": {}})", true},
        {" \r\n[ ]\t", true},
        {"", false},
        {"[1,]", false},
        {R"({"a" 1})", false},
        {R"({"a": 1} x)", false},
        {R"(["open)", false},
        {R"(["ends in an escape\)", false},
        {"[tru]", false},
        {"[1 2]", false},
        {Nested(kMaxJsonDepth + 1), true},
        {Nested(kMaxJsonDepth + 2), false},  // refused, never recursed into
        {std::string(100000, '['), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseJson(c.text).has_value(), c.parses) << c.text.substr(0, 60);
    }
}

TEST(JsonValue, IntegersAndTruthOfMembers) {
    const auto v =
        ParseJson(R"({"pid": 4242, "neg": -7, "long": 1234567890123, "frac": 1.5, "exp": 1e3,)"
                  R"( "s": "4242", "focused": true, "off": false, "pid2": 1})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->integer("pid"), 4242);
    EXPECT_EQ(v->integer("neg"), -7);
    EXPECT_FALSE(v->integer("long"));  // more digits than any pid or coordinate
    EXPECT_FALSE(v->integer("frac"));
    EXPECT_FALSE(v->integer("exp"));
    EXPECT_FALSE(v->integer("s"));
    EXPECT_FALSE(v->integer("missing"));
    EXPECT_TRUE(v->isTrue("focused"));
    EXPECT_FALSE(v->isTrue("off"));
    EXPECT_FALSE(v->isTrue("pid"));
    EXPECT_EQ(v->member("s")->text, "4242");
}

}  // namespace
}  // namespace kestrine
