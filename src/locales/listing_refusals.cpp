// SPDX-License-Identifier: MIT
#include "locales/listing_refusals.h"

#include <algorithm>
#include <cerrno>
#include <error.h>
#include <iterator>
#include <libintl.h>
#include <sys/stat.h>

#include "support/alloc.h"
#include "support/messages.h"
#include "support/regular_file.h"
#include "support/standard_streams.h"

void listing_refusals::lost(listing_loss kind, int error_number)
{
    for (loss& known : lost_) {
        if (known.kind == kind && known.error_number == error_number) {
            ++known.count;
            return;
        }
    }
    lost_.push_back(loss{kind, error_number, 1});
}

namespace {

// Where a loss's reason comes in the report: the shortages in their own
// order, then any other reason.
std::size_t reason_rank(int error_number)
{
    std::size_t rank = 0;
    while (rank < std::size(shortage_reasons) && shortage_reasons[rank] != error_number)
        ++rank;
    return rank;
}

}  // namespace

bool listing_refusals::report() const
{
    flush_standard_output();
    // By kind, in the order the listing reads its sources, then by reason.
    std::vector<loss> losses = lost_;
    std::stable_sort(losses.begin(), losses.end(), [](const loss& a, const loss& b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return reason_rank(a.error_number) < reason_rank(b.error_number);
    });
    bool reported = false;
    for (const loss& lost : losses) {
        const std::size_t count = lost.count;
        const int error_number = lost.error_number;
        // The archive and the directory are one each: their loss is
        // said without a count, though it takes every locale they hold.
        switch (lost.kind) {
        case listing_loss::archive:
            error(0, error_number, "%s", translate("cannot read the locale archive"));
            break;
        case listing_loss::directory:
            error(0, error_number, "%s", translate("cannot read the locale directory"));
            break;
        case listing_loss::category_files:
            error(0, error_number,
                  dcngettext(nullptr, "cannot read the category files of %zu locale",
                             "cannot read the category files of %zu locales", count, LC_MESSAGES),
                  count);
            break;
        case listing_loss::alias_file:
            error(0, error_number,
                  dcngettext(nullptr, "cannot read %zu alias file", "cannot read %zu alias files",
                             count, LC_MESSAGES),
                  count);
            break;
        }
        reported = true;
    }
    return reported;
}

listing_file open_listing_file(const char* path, off_t least, listing_refusals& refusals)
{
    listing_file file;
    const int error_number = refusals.retry([&]() -> int {
        file.opened = false;
        file.reader.reset();
        // Anything but a regular file (a FIFO, a device) counts as a file
        // that cannot be opened: nothing of it is waited for or read.
        regular_file found = open_regular_file(path);
        if (found.stat_failed) {
            file.opened = true;
            return found.error_number;
        }
        if (!found.fd)
            return open_failure(path, found.error_number);
        file.opened = true;
        const off_t size = found.status.st_size;
        // The size test is made on the full size, before anything is
        // read; a file too short for it, or empty, is had and holds
        // nothing.
        if (size < least || size <= 0)
            return 0;
        file.reader.emplace(std::move(found.fd), static_cast<std::uint64_t>(size));
        return 0;
    });
    if (is_shortage(error_number))
        file.refused = error_number;
    else
        exit_if_out_of_memory(error_number);
    return file;
}
