// SPDX-License-Identifier: MIT
#include "front/options.h"

#include <cstdio>
#include <cstdlib>

#include "build_config.h"
#include "support/messages.h"

int opt_all_locales;
int opt_charmaps;
int opt_category_name;
int opt_keyword_name;
int opt_verbose;

// The framework translates these texts itself, through the current domain.
static const struct argp_option option_table[] = {
    {nullptr, 0, nullptr, 0, "System information:", 0},
    {"all-locales", 'a', nullptr, OPTION_NO_USAGE, "Write names of available locales", 0},
    {"charmaps", 'm', nullptr, OPTION_NO_USAGE, "Write names of available charmaps", 0},
    {nullptr, 0, nullptr, 0, "Modify output format:", 0},
    {"category-name", 'c', nullptr, 0, "Write names of selected categories", 0},
    {"keyword-name", 'k', nullptr, 0, "Write names of selected keywords", 0},
    {"verbose", 'v', nullptr, 0, "Print more information", 0},
    {nullptr, 0, nullptr, 0, nullptr, 0},
};

const struct argp option_parser = {
    option_table,                        // options
    parse_option,                        // parser
    "NAME\n[-a|-m]",                     // operand lines of the usage
    "Get locale-specific information.",  // documentation
    nullptr,                             // child parsers
    filter_help,                         // help filter
    nullptr,                             // message domain: the current one
};

extern "C" {
// Defined by the program; its presence makes the framework offer --version.
void (*argp_program_version_hook)(FILE*, struct argp_state*) = show_version;
}

error_t parse_option(int key, char*, struct argp_state*)
{
    switch (key) {
    case 'a': opt_all_locales = 1; return 0;
    case 'm': opt_charmaps = 1; return 0;
    case 'c': opt_category_name = 1; return 0;
    case 'k': opt_keyword_name = 1; return 0;
    case 'v': opt_verbose = 1; return 0;
    default:
        // Operands are left unconsumed, so parsing stops at the first one.
        return ARGP_ERR_UNKNOWN;
    }
}

void show_version(FILE* stream, struct argp_state*)
{
    fprintf(stream, "locale %s%s\n", "(Velmora) ", LOCALE_VERSION_NUMBER);
    fprintf(stream, translate(LOCALE_NOTICE), LOCALE_YEAR);
    fprintf(stream, translate("Written by %s.\n"), LOCALE_AUTHOR);
}

char* filter_help(int key, const char* text, void*)
{
    if (key != ARGP_KEY_HELP_EXTRA)
        return const_cast<char*>(text);
    char* extra = nullptr;
    if (asprintf(&extra, translate("For bug reporting instructions, please see:\n%s.\n"),
                 LOCALE_BUG_ADDRESS)
        < 0)
        return nullptr;
    return extra;
}
