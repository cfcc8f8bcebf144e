// A profile file may be anything the user points the open box at: hand-edited, damaged, or
// not a profile at all.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "profile/profile.h"
#include "protocol/headlessforms.h"

namespace {

// The new PIN is never written to the file, so it is left out of the comparison.
bool sameForms(const cid::HeadlessForms &a, const cid::HeadlessForms &b)
{
    for (int box = 0; box < cid::kSettingsBoxCount; ++box) {
        const auto which = static_cast<cid::SettingsBox>(box);
        if (which != cid::SettingsBox::edt_newpin && a.text(which) != b.text(which))
            return false;
    }
    for (int number = 1; number <= 5; ++number)
        for (int column = 1; column <= 8; ++column)
            if (a.tick(number, column) != b.tick(number, column))
                return false;
    for (int column = 0; column < cid::kGridColumns; ++column)
        for (int row = 0; row < cid::kGridRows; ++row)
            if (a.cell(column, row) != b.cell(column, row))
                return false;
    return a.protocolIndex() == b.protocolIndex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const cid::BytesView content(reinterpret_cast<const char *>(data), size);
    cid::HeadlessForms forms;
    const cid::HeadlessForms untouched;
    const auto result = cid::profile::loadProfile(content, forms, forms);
    if (!result) {
        // A refused file changes nothing.
        if (result.error().message.empty() || !sameForms(forms, untouched))
            std::abort();
        return 0;
    }
    // What was loaded must survive being saved and loaded again.
    const cid::Bytes saved = cid::profile::saveProfile(forms, forms);
    cid::HeadlessForms again;
    if (!cid::profile::loadProfile(saved, again, again) || !sameForms(forms, again))
        std::abort();
    return 0;
}
