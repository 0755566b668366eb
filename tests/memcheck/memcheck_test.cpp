// SPDX-License-Identifier: MIT
// Runs every mode of the fixture build under memcheck: no invalid read or
// write, no use of an uninitialised value, and no block left behind.
//
// The program gives back everything it holds before it exits, so that
// every block the checker finds lost at the exit is a leak, whatever the
// build's optimisation made of the stacks: the check matches no stack at
// all. The charmap listing's worker processes are the exception. A worker
// ends through _exit on top of the listing's frames, which never resume in
// it: what it holds then is its copy of the listing's memory, which the
// listing's own process gives back, and how much of that copy the checker
// still finds pointers to depends only on which registers the optimiser
// left them in. So a worker's exit-time heap says nothing about leaks and
// is not judged; every other error in a worker is. What workers run, the
// reading of charmaps, is checked for leaks in a listing that reads every
// charmap itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/compiled_locales.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// A tree with an archive and a directory locale made by the platform's
// locale compiler, an alias file, and plain, gzip and bzip2 charmaps. Some
// aliases and one charmap's code-set name repeat names already listed, so
// that the listings insert names twice: a copy that is not given back then
// shows as a definite leak.
class memcheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new temp_dir;
        std::string locale_dir = *root_ / "usr/lib/locale";
        make_dirs(locale_dir);
        std::string source = fixture_path("locales/tst_AA");
        std::string charmap = fixture_path("locales/TEST-8.charmap");
        ASSERT_EQ(compile_locale(source, charmap, locale_dir, "tst_DIR.TEST-8", "--no-archive"),
                  "");
        run_options quiet;
        quiet.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
        run_program({"/bin/sh", "-c",
                     std::string("localedef ") + localedef_byte_order()
                         + " --prefix=\"$1\" -i \"$2\" -f \"$3\" tst_ARC.TEST-8",
                     "sh", root_->path(), source, charmap},
                    quiet);
        write_file(*root_ / "usr/share/locale/locale.alias",
                   "# aliases\narchived tst_ARC.test8\ndirectory tst_DIR.TEST-8\nnowhere xx_XX\n"
                   "C POSIX\ntst_ARC.test8 tst_DIR.TEST-8\narchived tst_DIR.TEST-8\n");
        std::string charmaps = *root_ / "usr/share/i18n/charmaps";
        std::string header = "<code_set_name> ";
        write_file(charmaps + "/PLAIN",
                   header + "PLAIN-SET\n% alias P\nCHARMAP\n<U0041> /x41\nEND CHARMAP\n");
        write_file(charmaps + "/ZIPPED",
                   header + "ZIPPED-SET\nCHARMAP\n<U0041> /x41\nEND CHARMAP\n");
        write_file(charmaps + "/BZIPPED",
                   header + "BZIPPED-SET\nCHARMAP\n<U0041> /x41\nEND CHARMAP\n");
        // Listed under its file name and again under its code-set name.
        write_file(charmaps + "/ECHO-SET",
                   header + "ECHO-SET\nCHARMAP\n<U0041> /x41\nEND CHARMAP\n");
        run_program({"/bin/sh", "-c", "gzip \"$1\"/ZIPPED && bzip2 \"$1\"/BZIPPED", "sh", charmaps},
                    quiet);
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }

    // Runs the fixture binary under the checker, which writes what it finds
    // in each process of the run to a file of that process's own in
    // `findings`.
    static run_result run_checked(const std::vector<std::string>& args,
                                  std::vector<std::string> env, const temp_dir& findings)
    {
        std::vector<std::string> argv{VALGRIND_PROGRAM,
                                      "--quiet",
                                      "--error-exitcode=99",
                                      "--leak-check=full",
                                      "--show-leak-kinds=definite,possible",
                                      "--errors-for-leak-kinds=definite,possible",
                                      "--xml=yes",
                                      "--xml-file=" + findings / "%p.xml",
                                      fixture_binary()};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("LOCALE_FIXTURE_ROOT=" + root_->path());
        env.push_back("PATH=/usr/bin:/bin");
        run_options options;
        options.env = std::move(env);
        return run_program(argv, options);
    }

    static temp_dir* root_;
};

temp_dir* memcheck::root_ = nullptr;

// The texts of every element `name` in `xml`, in order.
std::vector<std::string> elements(const std::string& xml, const std::string& name)
{
    std::string open = "<" + name + ">";
    std::string close = "</" + name + ">";
    std::vector<std::string> texts;
    for (std::size_t start = xml.find(open); start != std::string::npos;
         start = xml.find(open, start)) {
        start += open.size();
        std::size_t end = xml.find(close, start);
        if (end == std::string::npos)
            break;
        texts.push_back(xml.substr(start, end - start));
        start = end;
    }
    return texts;
}

// What the checker reported of one process.
struct process_findings {
    std::string parent;              // the process id of its parent
    std::vector<std::string> kinds;  // the kind of every error, in order
    std::string xml;                 // the whole report, for messages
};

std::vector<process_findings> read_findings(const temp_dir& findings)
{
    std::vector<process_findings> processes;
    for (const auto& entry : std::filesystem::directory_iterator(findings.path())) {
        process_findings process;
        process.xml = read_file(entry.path());
        std::vector<std::string> parents = elements(process.xml, "ppid");
        if (!parents.empty())
            process.parent = parents.front();
        for (const std::string& error : elements(process.xml, "error")) {
            std::vector<std::string> kinds = elements(error, "kind");
            process.kinds.push_back(kinds.empty() ? "an error of no kind" : kinds.front());
        }
        processes.push_back(std::move(process));
    }
    return processes;
}

struct mode_case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* expected_in_output;
};

TEST_F(memcheck, every_mode_runs_clean)
{
    std::vector<mode_case> cases = {
        {"environment report", {}, {"LANG=tst_AA.TEST-8", "LC_TIME=x y"}, "LC_TIME=x\\ y\n"},
        {"keyword query",
         {"-c", "-k", "LC_TIME", "LC_MONETARY", "grouping", "category"},
         {"LOCPATH=" + test_locale_dir(), "LC_ALL=tst_AA.TEST-8"},
         "conversion_rate=3;7\n"},
        {"unknown name", {"decimal_point", "nonsense"}, {}, ".\n"},
        // The whole lists: every repeated name is there once.
        {"locale listing",
         {"-a"},
         {},
         "C\nPOSIX\narchived\ndirectory\ntst_ARC.test8\ntst_DIR.TEST-8\n"},
        {"verbose locale listing", {"-a", "-v"}, {}, "locale: tst_DIR.TEST-8 "},
        {"charmap listing in workers",
         {"-m"},
         {"LOCALE_TEST_CHARMAP_WORKERS=2"},
         "BZIPPED\nBZIPPED-SET\nECHO-SET\nPLAIN\nPLAIN-SET\nZIPPED\nZIPPED-SET\n"},
        {"charmap listing alone",
         {"-m"},
         {"LOCALE_TEST_CHARMAP_WORKERS=0"},
         "BZIPPED\nBZIPPED-SET\nECHO-SET\nPLAIN\nPLAIN-SET\nZIPPED\nZIPPED-SET\n"},
        {"help", {"--help"}, {}, "Get locale-specific information."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir findings;
        run_result result = run_checked(c.args, c.env, findings);
        // Memcheck replaces functions of the dynamic loader, which it finds
        // only in the loader's debugging symbols; for a 32-bit program those
        // come with the 32-bit C library's debug package.
        if (result.err.find("Fatal error at startup") != std::string::npos)
            GTEST_SKIP() << "valgrind cannot start the " << 8 * sizeof(void*)
                         << "-bit program on this machine (for a 32-bit one it needs "
                            "libc6-dbg:i386, which scripts/install-deps.sh installs):\n"
                         << result.err;
        EXPECT_NE(result.status, 99) << result;
        EXPECT_NE(result.out.find(c.expected_in_output), std::string::npos) << result;
        EXPECT_EQ(result.err.find("=="), std::string::npos) << result;

        // The program itself is the one process started from here.
        std::string here = std::to_string(getpid());
        std::size_t programs = 0;
        for (const process_findings& process : read_findings(findings)) {
            bool program = process.parent == here;
            programs += program ? 1 : 0;
            for (const std::string& kind : process.kinds) {
                if (program || kind.rfind("Leak_", 0) != 0)
                    ADD_FAILURE() << kind << (program ? " in the program" : " in a worker") << ":\n"
                                  << process.xml;
            }
        }
        EXPECT_EQ(programs, 1u) << result;
    }
}

}  // namespace
