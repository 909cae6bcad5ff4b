/*
 * Checks that Guard turns whatever its body throws into the caller's chosen failure value, plus a
 * class name and a message that can be read afterwards. Each call to Guard replaces the stored
 * error, so the texts have to be read before the next call.
 */
#include "api/boundary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rastrel::api::Guard;

// What each kind of failure leaves for the caller; a failed body always gives
// the false value.
TEST(Boundary, FailuresBecomeFalseAndLastError) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*raise)();
        const char* wantClass;
        const char* wantMessage;
    };
    const Case cases[] = {
        {"library error", [] { throw rastrel::ConvertError("no such picture kind"); },
         "EConvertError", "no such picture kind"},
        {"graphic error",
         [] { throw rastrel::GraphicError(rastrel::GraphicErrorKind::InvalidImage, "BMP"); },
         "EInvalidGraphic", "Invalid or damaged BMP image"},
        {"out of memory", [] { throw std::bad_alloc(); }, "EOutOfMemory", "Out of memory"},
        {"other exception", [] { throw std::runtime_error("odd"); }, "Exception", "odd"},
        {"not an exception", [] { throw 42; }, "Exception", "Unknown error"},
    };
    for (const Case& c : cases) {
        // The body can only return 1, so -7 must come from the failure path.
        const int result = Guard(-7, [&] {
            c.raise();
            return 1;
        });
        EXPECT_EQ(result, -7) << c.name;
        EXPECT_STREQ(rastrel::api::LastErrorClass(), c.wantClass) << c.name;
        EXPECT_STREQ(rastrel::api::LastErrorMessage(), c.wantMessage) << c.name;
    }
    // The next call starts clean, whether it succeeds or says false.
    EXPECT_EQ(Guard(0, [] { return 0; }), 0);
    EXPECT_STREQ(rastrel::api::LastErrorClass(), "");
    EXPECT_STREQ(rastrel::api::LastErrorMessage(), "");
}

TEST(Boundary, LongMessagesAreCutNotOverrun) {
    const std::string longText(5000, 'm');
    Guard(0, [&] {
        throw rastrel::Error(std::string(300, 'C'), longText);
        // Never reached, but it gives the lambda an int return type; with the throw alone it would
        // be void.
        return 1;
    });
    const std::string cls = rastrel::api::LastErrorClass();
    const std::string msg = rastrel::api::LastErrorMessage();
    // Both texts exceed their limits, 300 against 63 and 5000 against 1023. They must lose only
    // their tail and still end properly, or these copies would differ.
    EXPECT_EQ(cls, std::string(63, 'C'));
    EXPECT_EQ(msg, std::string(1023, 'm'));
}

}  // namespace
