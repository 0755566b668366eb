// SPDX-License-Identifier: MIT
#include "front/environment_report.h"

#include <cstdlib>
#include <cstring>

#include "keywords/category_table.h"

static const char quoted_specials[] = "$`\"\\";
static const char unquoted_specials[] = "~|&;<>()$`\\\"' \t\n";

// Copies runs of ordinary characters whole and puts a backslash before each special one: a$b,
// quoted, goes out as a, then \$, then b, between double quotes.
void write_env_assignment(FILE* stream, const char* name, const char* value, bool quoted)
{
    fprintf(stream, "%s=", name);
    if (quoted)
        fputc('"', stream);
    if (*value != '\0') {
        const char* specials = quoted ? quoted_specials : unquoted_specials;
        for (;;) {
            size_t run = strcspn(value, specials);
            fprintf(stream, "%.*s", static_cast<int>(run), value);
            value += run;
            if (*value == '\0')
                break;
            fputc('\\', stream);
            fputc(*value, stream);
            ++value;
            if (*value == '\0')
                break;
        }
    }
    if (quoted)
        fputc('"', stream);
    fputc('\n', stream);
}

void print_env_assignment(const char* name, const char* value, bool quoted)
{
    write_env_assignment(stdout, name, value, quoted);
}

// Makes unset and empty look alike, so callers need only test the first byte.
static const char* getenv_or_empty(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

// A non-empty LC_ALL overrides each category, then the category's own variable counts, then a
// non-empty LANG, then POSIX. Quotes mark a value the category did not get from its own variable:
// with LANG=C and LC_TIME=POSIX, LC_TIME=POSIX is printed bare and LC_CTYPE="C" quoted.
void print_environment()
{
    const char* all = getenv_or_empty("LC_ALL");
    const char* lang = getenv_or_empty("LANG");
    print_env_assignment("LANG", lang, false);
    for (int slot = 0; slot < category_slot_count; ++slot) {
        if (slot == empty_category_slot)
            continue;
        const char* name = category_table[slot].name;
        // Plain getenv here, since a variable set but empty is printed as empty and does not fall
        // back to LANG.
        const char* own = getenv(name);
        if (*all != '\0')
            print_env_assignment(name, all, true);
        else if (own != nullptr)
            print_env_assignment(name, own, false);
        else
            print_env_assignment(name, *lang != '\0' ? lang : "POSIX", true);
    }
    print_env_assignment("LC_ALL", all, false);
}
