// SPDX-License-Identifier: MIT
// Program entry: set up the locale and the message catalogue, parse the
// options, then run exactly one mode.
#include <cstdlib>
#include <libintl.h>
#include <locale.h>

#include "charmaps/list_charmaps.h"
#include "front/default_locale.h"
#include "front/environment_report.h"
#include "front/locpath_warning.h"
#include "front/options.h"
#include "keywords/query.h"
#include "locales/list_locales.h"
#include "support/alloc.h"
#include "support/data_paths.h"
#include "support/messages.h"
#include "support/standard_streams.h"

[[noreturn]] static void run_mode(int argc, char** argv, int first_operand)
{
    if (opt_all_locales) {
        // Decided before LC_COLLATE is set: only a failure of the start-up
        // categories warns here.
        if (default_locale_failed)
            warn_locpath();
        set_default_locale(LC_COLLATE, "LC_COLLATE");
        exit(list_locales(default_data_paths()));
    }
    if (opt_charmaps) {
        // LC_COLLATE stays "C", so charmap names sort in byte order.
        if (default_locale_failed)
            warn_locpath();
        exit(list_charmaps(default_data_paths()));
    }
    set_default_locale(LC_ALL, "LC_ALL");
    if (default_locale_failed)
        warn_locpath();
    if (first_operand == argc) {
        if (!opt_category_name && !opt_keyword_name)
            print_environment();
    } else {
        for (int i = first_operand; i < argc; ++i)
            query_name(argv[i]);
    }
    exit(0);
}

int main(int argc, char** argv)
{
    reserve_standard_descriptors();
    install_memory_exhausted_handler();
    if (!check_stdout_at_exit())
        exit_memory_exhausted();

    set_default_locale(LC_CTYPE, "LC_CTYPE");
    set_default_locale(LC_MESSAGES, "LC_MESSAGES");
    textdomain(c_library_message_domain);

    int first_operand = argc;
    // The framework ends the program itself on a bad option; an error it
    // returns can only be its own want of memory, and going on would run
    // the wrong mode.
    if (argp_parse(&option_parser, argc, argv, 0, &first_operand, nullptr) != 0)
        exit_memory_exhausted();
    run_mode(argc, argv, first_operand);
}
