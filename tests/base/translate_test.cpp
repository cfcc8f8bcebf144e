// The translation hook of the layers below the window.

#include "base/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cid {
namespace {

// Markers %1 and %2 are replaced in one pass over the text, so an argument holding "%2" is never
// expanded again. %3 with only two arguments stays, as do %0, %a and a lone %, and the text around
// them passes byte for byte.
TEST(FillArguments, FillsEachMarkerOnceAndLeavesTheRestAlone)
{
    struct Case {
        const char *text;
        std::vector<std::string> args;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"%1-%2", {"a", "b"}, "a-b"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1 %2", {"%2", "x"}, "%2 x"},  // an argument is never read for markers
        {"%1 and %3", {"a", "b"}, "a and %3"},
        {"100% sure, 50%", {"a"}, "100% sure, 50%"},
        {"%0 %a %", {"a"}, "%0 %a %"},
        {"防区%1未填写完:%2", {"07", "Z"}, "防区07未填写完:Z"},
        {"", {"a"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        // Each case has one or two arguments; the switch builds a list of exactly that many, so
        // fillArguments sees the count a caller would pass.
        switch (c.args.size()) {
            case 1:
                out = fillArguments(c.text, {c.args[0]});
                break;
            default:
                out = fillArguments(c.text, {c.args[0], c.args[1]});
                break;
        }
        EXPECT_EQ(out, c.expected);
    }
}

// The backend is process-wide, so the test installs one and then clears it; this keeps the hook
// from reaching other tests.
TEST(Translate, TheSourceTextUnlessABackendIsInstalled)
{
    EXPECT_EQ(translate("ctx", "Open Com"), "Open Com");
    setTranslationBackend([](const char *context, const char *source) {
        return std::string(context) + "|" + source;
    });
    EXPECT_EQ(translate("ctx", "Open Com"), "ctx|Open Com");
    // An empty function removes the backend, and translate goes back to returning the source text.
    setTranslationBackend({});
    EXPECT_EQ(translate("ctx", "Open Com"), "Open Com");
}

}  // namespace
}  // namespace cid
