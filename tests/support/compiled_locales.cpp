// SPDX-License-Identifier: MIT
#include "support/compiled_locales.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "support/run_program.h"
#include "support/temp_dir.h"

// Compiles the test suite's own locale sources by running localedef through a shell, and judges
// success by the files it leaves behind. Failures come back as text from the compile step, and the
// shared directory turns them into an exception.
const char* localedef_byte_order() { return TEST_LOCALEDEF_BYTE_ORDER; }

std::string fixture_path(const std::string& relative)
{
    return std::string(TEST_FIXTURES_DIR) + "/" + relative;
}

std::string compile_locale(const std::string& source, const std::string& charmap,
                           const std::string& output_dir, const std::string& name,
                           const std::string& extra_args)
{
    std::filesystem::create_directories(output_dir);
    // The byte order option and extra_args are pasted into the command text, so the shell splits
    // them into separate options. The paths are passed as "$1" to "$3" and stay whole even with
    // spaces; the "sh" before them only fills $0.
    std::vector<std::string> argv{"/bin/sh",
                                  "-c",
                                  "exec localedef " + std::string(localedef_byte_order()) + " "
                                      + extra_args + " -i \"$1\" -f \"$2\" \"$3\"",
                                  "sh",
                                  source,
                                  charmap,
                                  output_dir + "/" + name};
    run_options options;
    // LC_ALL=C keeps the messages of localedef untranslated.
    options.env = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "LC_ALL=C"};
    run_result result = run_program(argv, options);
    // localedef exits with 1 after mere warnings (categories left at their
    // defaults, say) and still writes the locale: only the files count.
    if (std::filesystem::exists(output_dir + "/" + name + "/LC_CTYPE")
        || std::filesystem::exists(output_dir + "/locale-archive"))
        return "";
    return "localedef failed:" + result.out + result.err;
}

const std::string& test_locale_dir()
{
    // Static because the path is returned by reference, and so that later calls reuse the
    // directory instead of compiling again.
    static std::unique_ptr<temp_dir> dir;
    static std::string path;
    if (!dir) {
        dir = std::make_unique<temp_dir>();
        path = dir->path();
        std::string error =
            compile_locale(fixture_path("locales/tst_AA"), fixture_path("locales/TEST-8.charmap"),
                           path, "tst_AA.TEST-8");
        if (!error.empty())
            throw std::runtime_error(error);
    }
    return path;
}
