// SPDX-License-Identifier: MIT
#include "support/data_paths.h"

#include "build_config.h"

#ifdef LOCALE_FIXTURE_ROOT_VARIABLE
#include <cstdlib>
#include <cstring>

#include "support/alloc.h"

// The test build roots every path under the directory that the variable
// names, so that whole-program tests run against fixture trees in parallel.
// The production build never compiles this.
static const char* rooted(const char* root, const char* path)
{
    std::size_t root_length = std::strlen(root);
    // One root goes before the first element and one after each ':'. Root "/t" and path "/a:/b"
    // give extra 4 and a block of 5 + 4 + 1 = 10 bytes, filled exactly by "/t/a:/t/b" and its zero
    // byte.
    std::size_t extra = root_length;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == ':')
            extra += root_length;
    char* result = static_cast<char*>(alloc_or_die(std::strlen(path) + extra + 1));
    char* out = result;
    const char* element = path;
    for (;;) {
        std::memcpy(out, root, root_length);
        out += root_length;
        // The last element has no ':' after it: its length runs to the end of the string, and the
        // loop ends once it is copied.
        const char* end = std::strchr(element, ':');
        std::size_t length = end ? static_cast<std::size_t>(end - element) : std::strlen(element);
        std::memcpy(out, element, length);
        out += length;
        if (end == nullptr)
            break;
        *out++ = ':';
        element = end + 1;
    }
    *out = '\0';
    return result;
}

const data_paths& default_data_paths()
{
    // Built on the first call only, so a later change of the variable has no effect. The blocks
    // from rooted are never freed, which keeps the pointers valid until the process exits.
    static const data_paths paths = [] {
        const char* root = std::getenv(LOCALE_FIXTURE_ROOT_VARIABLE);
        if (root == nullptr)
            root = "";
        return data_paths{rooted(root, LOCALE_LOCALE_DIR), rooted(root, LOCALE_ARCHIVE_PATH),
                          rooted(root, LOCALE_ALIAS_PATH_LIST), rooted(root, LOCALE_CHARMAP_DIR)};
    }();
    return paths;
}

// A count from the environment, or fixed_default when the variable is
// unset, empty, not a decimal number or above most.
static std::size_t count_setting(const char* variable, std::size_t fixed_default,
                                 unsigned long most)
{
    const char* setting = std::getenv(variable);
    if (setting == nullptr || *setting == '\0')
        return fixed_default;
    char* end;
    // An overflowing number comes back as ULONG_MAX, which the test against most rejects for the
    // limits used below, so errno need not be read. Text without digits leaves end at its non-zero
    // first byte, and "12x" leaves it at the 'x'; both give fixed_default. "0" is accepted as a
    // count.
    unsigned long count = std::strtoul(setting, &end, 10);
    if (*end != '\0' || count > most)
        return fixed_default;
    return count;
}

std::size_t charmap_lookahead_window(std::size_t fixed_default)
{
    // A setting of 1024 is still taken; 1025 gives fixed_default.
    return count_setting("LOCALE_TEST_CHARMAP_LOOKAHEAD", fixed_default, 1024);
}

std::size_t charmap_worker_count(std::size_t fixed_default)
{
    return count_setting("LOCALE_TEST_CHARMAP_WORKERS", fixed_default, 64);
}
#else
const data_paths& default_data_paths()
{
    // The paths are compile-time constants here: no environment is read and nothing is allocated.
    static constexpr data_paths paths{LOCALE_LOCALE_DIR, LOCALE_ARCHIVE_PATH,
                                      LOCALE_ALIAS_PATH_LIST, LOCALE_CHARMAP_DIR};
    return paths;
}

std::size_t charmap_lookahead_window(std::size_t fixed_default) { return fixed_default; }

std::size_t charmap_worker_count(std::size_t fixed_default) { return fixed_default; }
#endif
