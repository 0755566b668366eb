// SPDX-License-Identifier: MIT
#include "locales/listing_refusals.h"

#include <cerrno>
#include <error.h>
#include <libintl.h>
#include <sys/stat.h>

#include "support/alloc.h"
#include "support/messages.h"
#include "support/regular_file.h"
#include "support/standard_streams.h"

void listing_refusals::lost(listing_loss kind, int error_number)
{
    for (std::size_t reason = 0; reason < std::size(shortage_reasons); ++reason) {
        if (shortage_reasons[reason] == error_number)
            ++lost_[static_cast<std::size_t>(kind)][reason];
    }
}

bool listing_refusals::report() const
{
    flush_standard_output();
    bool reported = false;
    for (std::size_t kind = 0; kind < kinds; ++kind) {
        for (std::size_t reason = 0; reason < std::size(shortage_reasons); ++reason) {
            const std::size_t count = lost_[kind][reason];
            if (count == 0)
                continue;
            const int error_number = shortage_reasons[reason];
            // The archive and the directory are one each: their loss is
            // said without a count, though it takes every locale they hold.
            switch (static_cast<listing_loss>(kind)) {
            case listing_loss::archive:
                error(0, error_number, "%s", translate("cannot read the locale archive"));
                break;
            case listing_loss::directory:
                error(0, error_number, "%s", translate("cannot read the locale directory"));
                break;
            case listing_loss::category_files:
                error(0, error_number,
                      dcngettext(nullptr, "cannot read the category files of %zu locale",
                                 "cannot read the category files of %zu locales", count,
                                 LC_MESSAGES),
                      count);
                break;
            case listing_loss::alias_file:
                error(0, error_number,
                      dcngettext(nullptr, "cannot read %zu alias file",
                                 "cannot read %zu alias files", count, LC_MESSAGES),
                      count);
                break;
            }
            reported = true;
        }
    }
    return reported;
}

listing_file map_listing_file(const char* path, off_t least, listing_refusals& refusals)
{
    listing_file file;
    const int error_number = refusals.retry([&]() -> int {
        file.opened = false;
        file.mapping.reset();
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
        // mapped; a file too short for it, or empty, is had and holds
        // nothing.
        if (size < least || size <= 0)
            return 0;
        file.mapping = memory_mapping::map_file(found.fd.get(), size);
        return file.mapping ? 0 : errno;
    });
    if (is_shortage(error_number))
        file.refused = error_number;
    else
        exit_if_out_of_memory(error_number);
    return file;
}
