// SPDX-License-Identifier: MIT
// The whole -a listing, through the fixture-rooted program, on
// fixtures written from the layouts and on locales compiled by the
// platform's localedef; and the production binary on the machine's own
// locale directory.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "locales/locales_test_support.h"
#include "support/archive_writer.h"
#include "support/category_writer.h"
#include "support/compiled_locales.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// A private root directory laid out like the installed system. The program is started with this
// root, and the header helpers build their expected text from the same paths, so each tree must
// outlive the runs and comparisons that use it.
struct listing_tree {
    temp_dir root;
    std::string locale_dir() const { return root / "usr/lib/locale"; }
    std::string archive() const { return root / "usr/lib/locale/locale-archive"; }
    std::string alias_file() const { return root / "usr/share/locale/locale.alias"; }
    // With the default empty title both files are valid but have nothing to print, so the verbose
    // block of such a locale is its header alone.
    void add_directory_locale(const std::string& name, const std::string& title = "") const
    {
        write_file(locale_dir() + "/" + name + "/LC_IDENTIFICATION", identification_data({title}));
        write_file(locale_dir() + "/" + name + "/LC_CTYPE", ctype_data(""));
    }
    // The name column is exactly 15 characters: substr cuts longer names and resize pads shorter
    // ones, so "mm_MM" is followed by ten spaces before the one that precedes "archive:".
    std::string archive_header(const std::string& name) const
    {
        std::string padded = name.substr(0, 15);
        padded.resize(15, ' ');
        return "locale: " + padded + " archive: " + archive() + "\n" + separator_79 + "\n";
    }
    // The name is cut in the column but not in the path, which has to lead to the real directory.
    std::string directory_header(const std::string& name) const
    {
        std::string padded = name.substr(0, 15);
        padded.resize(15, ' ');
        return "locale: " + padded + " directory: " + locale_dir() + "/" + name + "\n"
               + separator_79 + "\n";
    }
};

TEST(list_locales, without_sources_lists_the_two_builtins)
{
    // The root is empty, so there is no archive, no locale directory and no alias file. Their
    // absence is no error: the status is 0 and standard error stays empty.
    temp_dir root;
    run_result result = run_fixture(root.path(), {"-a"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

TEST(list_locales, verbose_without_sources_prints_nothing)
{
    temp_dir root;
    // C and POSIX are listed by name without -v, but there is no category data behind them here,
    // so they get no block.
    run_result result = run_fixture(root.path(), {"-a", "-v"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "") << result;
}

TEST(list_locales, long_options_select_the_same_listing)
{
    listing_tree tree;
    tree.add_directory_locale("xx_XX", "Ex");
    EXPECT_EQ(run_fixture(tree.root.path(), {"--all-locales"}).out, "C\nPOSIX\nxx_XX\n");
    EXPECT_EQ(run_fixture(tree.root.path(), {"--all-locales", "--verbose"}).out,
              tree.directory_header("xx_XX") + "    title | Ex\n");
}

TEST(list_locales, name_in_archive_directory_and_alias_file_is_listed_once)
{
    listing_tree tree;
    // The sources overlap on purpose. de_DE.utf8 is in all three, POSIX is in the archive, C is
    // both a directory and an alias, and german is defined twice. The listing must merge them by
    // name, and the built-in names must not come back a second time.
    write_file(
        tree.archive(),
        write_archive({simple_archive_locale("de_DE.utf8"), simple_archive_locale("POSIX")}).bytes);
    tree.add_directory_locale("de_DE.utf8");
    tree.add_directory_locale("C");
    write_file(tree.alias_file(), "de_DE.utf8 de_DE.utf8\nC POSIX\ngerman de_DE.utf8\n"
                                  "german de_DE.utf8\n");
    run_result result = run_fixture(tree.root.path(), {"-a"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\nde_DE.utf8\ngerman\n") << result;
}

TEST(list_locales, verbose_shows_archive_blocks_then_new_directory_blocks)
{
    listing_tree tree;
    // The archive is written with zz_ZZ first and the blocks are expected with mm_MM first, so the
    // order comes from sorting and not from the slots.
    write_file(tree.archive(), write_archive({simple_archive_locale("zz_ZZ", "Zed"),
                                              simple_archive_locale("mm_MM", "Em")})
                                   .bytes);
    tree.add_directory_locale("zz_ZZ", "shadowed by the archive");
    tree.add_directory_locale("aa_AA", "Aye");
    tree.add_directory_locale("C", "built in");
    write_file(tree.alias_file(), "alias aa_AA\n");
    run_result result = run_fixture(tree.root.path(), {"-a", "-v"});
    EXPECT_EQ(result.status, 0) << result;
    // aa_AA would sort before both archive names but comes after them, as the directory blocks
    // form a second group. The directories zz_ZZ and C add nothing, and neither does the alias. An
    // empty line stands between blocks, with none after the last.
    EXPECT_EQ(result.out, tree.archive_header("mm_MM") + "    title | Em\n\n"
                              + tree.archive_header("zz_ZZ") + "    title | Zed\n\n"
                              + tree.directory_header("aa_AA") + "    title | Aye\n")
        << result;
}

// With -v an archive slot whose record or category data lies outside the
// file gets no block and does not count as one printed: the first block
// shown has no empty line before it, the others exactly one, and a
// directory locale of that name is shown instead. Without -v the records
// are not read, so the name is listed all the same.
TEST(list_locales, verbose_archive_slots_without_a_block_keep_the_separators)
{
    struct damaged_case {
        const char* what;
        std::vector<archive_locale> archived;
        // These are indexes into archived, in the order written there, and not positions in the
        // sorted output.
        std::vector<int> damaged_records;         // record offset past the end
        std::vector<int> damaged_identification;  // identification past the end
        std::vector<std::pair<std::string, std::string>> directories;  // name, title
        std::string listed;                                            // without -v
        // A function and not a string, because the headers contain the path of the temporary root,
        // which is not known until the tree of the case has been made.
        std::function<std::string(const listing_tree&)> blocks;        // with -v
    };
    // In the second case aa_AA has no directory to fall back on and vanishes from the verbose
    // output, while yy_YY is shown from its directory. mm_MM is then the first block, so an empty
    // line before it would mean that the damaged slot had been counted.
    const std::vector<damaged_case> cases = {
        {"the only archive locale is damaged",
         {simple_archive_locale("aa_AA", "Arc")},
         {0},
         {},
         {{"aa_AA", "Dir"}, {"zz_ZZ", "Zed"}},
         "C\nPOSIX\naa_AA\nzz_ZZ\n",
         [](const listing_tree& tree) {
             return tree.directory_header("aa_AA") + "    title | Dir\n\n"
                    + tree.directory_header("zz_ZZ") + "    title | Zed\n";
         }},
        {"the first and last of three archive locales are damaged",
         {simple_archive_locale("aa_AA", "Arc"), simple_archive_locale("mm_MM", "Em"),
          simple_archive_locale("yy_YY", "Arc")},
         {0},
         {2},
         {{"yy_YY", "Why"}, {"zz_ZZ", "Zed"}},
         "C\nPOSIX\naa_AA\nmm_MM\nyy_YY\nzz_ZZ\n",
         [](const listing_tree& tree) {
             return tree.archive_header("mm_MM") + "    title | Em\n\n"
                    + tree.directory_header("yy_YY") + "    title | Why\n\n"
                    + tree.directory_header("zz_ZZ") + "    title | Zed\n";
         }},
        {"every archive locale is damaged and there is no directory locale",
         {simple_archive_locale("aa_AA", "Arc"), simple_archive_locale("bb_BB", "Arc")},
         {0},
         {1},
         {},
         "C\nPOSIX\naa_AA\nbb_BB\n",
         [](const listing_tree&) { return std::string(); }},
    };
    for (const damaged_case& c : cases) {
        listing_tree tree;
        // The image is complete and valid at this point. The damage is patched in memory, and the
        // file is written after the last patch.
        archive_image image = write_archive(c.archived);
        // The size of the file is the first offset that lies outside it.
        const auto end = static_cast<std::uint32_t>(image.bytes.size());
        // The record offset sits 8 bytes into the slot. Changing it leaves the slot's name
        // readable, which is why the plain listing still shows the locale.
        for (int i : c.damaged_records)
            put_u32(image.bytes, image.slot_at(i) + 8, end);
        // Here the slot and its record stay good and the position of the identification data is
        // wrong, so the program has to follow the record before it can find the damage.
        for (int i : c.damaged_identification)
            put_u32(image.bytes, image.record_offsets[i] + record_identification_location, end + 1);
        write_file(tree.archive(), image.bytes);
        for (const auto& [name, title] : c.directories)
            tree.add_directory_locale(name, title);
        run_result listed = run_fixture(tree.root.path(), {"-a"});
        EXPECT_EQ(listed.out, c.listed) << c.what << listed;
        run_result verbose = run_fixture(tree.root.path(), {"-a", "-v"});
        EXPECT_EQ(verbose.status, 0) << c.what << verbose;
        EXPECT_EQ(verbose.out, c.blocks(tree)) << c.what << verbose;
        EXPECT_EQ(verbose.err, "") << c.what << verbose;
    }
}

TEST(list_locales, verbose_category_data_whose_offset_table_runs_past_it_gives_no_lines)
{
    // Every offset that the summaries read lies inside the data and leads
    // to a text; only the item count says that the table goes on past the
    // end, by one word or by far.
    auto past_the_end = [](std::string data, bool far) {
        // This is the number of whole words after the 8-byte header, texts included. One more is
        // the smallest count that does not fit: 80 bytes give 18 words, and a count of 19 needs 8
        // + 76 = 84 bytes. The far count asks for a table of 0x04000000 bytes, which does not wrap
        // in 32 bits.
        const auto words = static_cast<std::uint32_t>((data.size() - 8) / 4);
        put_u32(data, 4, far ? 0x01000000 : words + 1);
        return data;
    };
    for (bool far : {false, true}) {
        SCOPED_TRACE(far ? "far past the end" : "one word past the end");
        listing_tree tree;
        // Both categories are changed, in the archive and in a directory, so the two ways of
        // reading a locale are held to the same rule.
        write_file(
            tree.archive(),
            write_archive({archive_locale{"ar_AR", past_the_end(identification_data({"Arc"}), far),
                                          past_the_end(ctype_data("ARC-1"), far)}})
                .bytes);
        write_file(tree.locale_dir() + "/dd_DD/LC_IDENTIFICATION",
                   past_the_end(identification_data({"Dir"}), far));
        write_file(tree.locale_dir() + "/dd_DD/LC_CTYPE", past_the_end(ctype_data("DIR-1"), far));
        // A healthy locale that sorts last shows that the listing goes on after the bad ones.
        tree.add_directory_locale("ok_OK", "Fine");
        run_result result = run_fixture(tree.root.path(), {"-a", "-v"});
        EXPECT_EQ(result.status, 0) << result;
        // The category data itself lies inside its file, so the locale keeps its header and counts
        // as a block for the empty lines. Only its field lines and its codeset line are missing.
        // This differs from a category placed outside the archive, where the whole block is left
        // out.
        EXPECT_EQ(result.out, tree.archive_header("ar_AR") + "\n" + tree.directory_header("dd_DD")
                                  + "\n" + tree.directory_header("ok_OK") + "    title | Fine\n")
            << result;
        EXPECT_EQ(result.err, "") << result;
    }
}

TEST(list_locales, verbose_separator_is_79_dashes)
{
    listing_tree tree;
    tree.add_directory_locale("xx_XX");
    run_result result = run_fixture(tree.root.path(), {"-a", "-v"});
    std::istringstream lines(result.out);
    std::string header, separator;
    std::getline(lines, header);
    std::getline(lines, separator);
    // The length is spelled out here because the header helpers use the shared separator_79, and a
    // wrong length in that constant would otherwise agree with itself.
    EXPECT_EQ(separator, std::string(79, '-')) << result;
}

TEST(list_locales, verbose_block_is_byte_exact)
{
    listing_tree tree;
    // The name has 25 characters, so the column keeps "a_locale_with_a". The address has a line
    // break in it, and its second line is expected without any indent.
    write_file(tree.archive(),
               write_archive({archive_locale{"a_locale_with_a_long_name",
                                             identification_data({"Title", "", "Street 1\nTown", "",
                                                                  "e@x", "+1 2", "", "Lang", "", "",
                                                                  "App", "Ab", "", "2026-01-01"}),
                                             ctype_data("UTF-8")}})
                   .bytes);
    run_result result = run_fixture(tree.root.path(), {"-a", "-v"});
    // The text is written out without archive_header and separator_79, so that a mistake in those
    // helpers cannot hide one in the output.
    EXPECT_EQ(
        result.out,
        "locale: a_locale_with_a archive: " + tree.archive() + "\n"
            + "-------------------------------------------------------------------------------\n"
              "    title | Title\n"
              "  address | Street 1\nTown\n"
              "    email | e@x\n"
              "telephone | +1 2\n"
              " language | Lang\n"
              "application | App\n"
              "abbreviation | Ab\n"
              "     date | 2026-01-01\n"
              "  codeset | UTF-8\n")
        << result;
}

// A locale of the suite's own whose collation differs from byte order:
// lower-case letters in reverse, then upper-case ones, then the rest.
const std::string& collation_locale_dir()
{
    // Both statics are set up on the first call, in this order, because the second compiles into
    // the directory made by the first. The directory stays until the test program ends, so the
    // locale is compiled once for all the tests that need it.
    static temp_dir dir;
    static const std::string error = [] {
        std::string source = dir / "tst_CO.src";
        write_file(source, "comment_char %\nescape_char /\n"
                               + read_file(fixture_path("locales/ctype.inc"))
                               + read_file(fixture_path("locales/reverse_collation.inc")));
        // Only LC_CTYPE and LC_COLLATE are defined: -c writes the locale
        // although the other categories are missing.
        return compile_locale(source, fixture_path("locales/TEST-8.charmap"), dir.path(),
                              "tst_CO.TEST-8", "-c");
    }();
    // The message is kept, so after a failed compile each later call throws again and no test goes
    // on with a locale that was not made.
    if (!error.empty())
        throw std::runtime_error(error);
    return dir.path();
}

std::vector<std::string> collation_env(const std::string& variable)
{
    // LOCPATH makes the C library look for locales in that directory, and the given variable then
    // selects the compiled one by name.
    return {"LOCPATH=" + collation_locale_dir(), variable + "=tst_CO.TEST-8"};
}

TEST(list_locales, names_follow_the_users_collation)
{
    listing_tree tree;
    write_file(
        tree.archive(),
        write_archive({simple_archive_locale("apple"), simple_archive_locale("cherry")}).bytes);
    tree.add_directory_locale("berry");
    tree.add_directory_locale("dates");
    write_file(tree.alias_file(), "Apricot apple\n");
    // One variable is set at a time, since LC_ALL overrides LC_COLLATE, which overrides LANG. Each
    // must select the collation by itself.
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        run_result result = run_fixture(tree.root.path(), {"-a"}, collation_env(variable));
        EXPECT_EQ(result.status, 0) << variable << result;
        // The names come from the archive, two directories, an alias and the built-ins, and are
        // sorted as one list. The lower-case names run backwards from dates to apple, then the
        // upper-case ones run forwards, so C and POSIX have no reserved place at the top.
        EXPECT_EQ(result.out, "dates\ncherry\nberry\napple\nApricot\nC\nPOSIX\n")
            << variable << result;
        EXPECT_EQ(result.err, "") << variable << result;
    }
    // In the C collation, for contrast: byte order.
    EXPECT_EQ(run_fixture(tree.root.path(), {"-a"}).out,
              "Apricot\nC\nPOSIX\napple\nberry\ncherry\ndates\n");
}

TEST(list_locales, verbose_blocks_follow_the_users_collation)
{
    listing_tree tree;
    write_file(tree.archive(),
               write_archive({simple_archive_locale("apple"), simple_archive_locale("cherry"),
                              simple_archive_locale("berry")})
                   .bytes);
    tree.add_directory_locale("dog");
    tree.add_directory_locale("egg");
    run_result result = run_fixture(tree.root.path(), {"-a", "-v"}, collation_env("LC_ALL"));
    // The collation works inside each group and does not mix them. egg and dog would come before
    // cherry in one sorted list, but the archive blocks still go first. No title was given, so
    // each block is a bare header.
    EXPECT_EQ(result.out, tree.archive_header("cherry") + "\n" + tree.archive_header("berry") + "\n"
                              + tree.archive_header("apple") + "\n" + tree.directory_header("egg")
                              + "\n" + tree.directory_header("dog"))
        << result;
}

// Locales compiled by the platform's localedef, so that the reader is
// checked on data it did not write itself. tst_AA's identification, as its
// source gives it.
const std::string tst_AA_summary = "    title | Test locale with every kind of value\n"
                                   "   source | The test suite\n"
                                   "  address | Nowhere 1\n"
                                   "    email | tests@example.org\n"
                                   " language | Testish\n"
                                   "territory | Testland\n"
                                   "application | unit tests\n"
                                   "abbreviation | TA\n"
                                   " revision | 1.0\n"
                                   "     date | 2026-12-23\n"
                                   "  codeset | TEST-8\n";

// Runs localedef --prefix=root; returns its output when it wrote nothing.
std::string localedef_into(const std::string& root, const std::string& name,
                           const std::string& extra = "")
{
    // The directory is made beforehand, so that localedef has a place under the prefix for its
    // archive or its locale directory.
    make_dirs(root + "/usr/lib/locale");
    // The shell is there to find localedef through PATH. The word "sh" becomes $0, and the root,
    // source, charmap and name become $1 to $4, quoted so that a path with spaces stays one
    // argument. extra is pasted into the command unquoted, so it can be empty or hold several
    // options.
    std::vector<std::string> argv{"/bin/sh",
                                  "-c",
                                  "exec localedef --prefix=\"$1\" "
                                      + std::string(localedef_byte_order()) + " " + extra
                                      + " -i \"$2\" -f \"$3\" \"$4\"",
                                  "sh",
                                  root,
                                  fixture_path("locales/tst_AA"),
                                  fixture_path("locales/TEST-8.charmap"),
                                  name};
    run_options options;
    // LC_ALL=C keeps the messages of localedef, which may end up in a failure report, independent
    // of the user's language.
    options.env = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "LC_ALL=C"};
    run_result result = run_program(argv, options);
    // localedef exits with 1 when it gave warnings but still wrote the locale, so 0 and 1 both
    // count as success. A higher status returns the messages.
    return result.status <= 1 ? "" : result.out + result.err;
}

TEST(list_locales_localedef, archive_written_by_localedef_is_read)
{
    listing_tree tree;
    // The two calls share one root, so the second adds its locale to the archive that the first
    // created.
    ASSERT_EQ(localedef_into(tree.root.path(), "tst_AA.TEST-8"), "");
    ASSERT_EQ(localedef_into(tree.root.path(), "tst_AB.TEST-8"), "");
    // Without this check, a localedef that wrote directories instead would leave the archive
    // reader untested.
    ASSERT_TRUE(std::filesystem::exists(tree.archive()));
    // localedef files the names with their code set normalised.
    run_result listed = run_fixture(tree.root.path(), {"-a"});
    EXPECT_EQ(listed.status, 0) << listed;
    EXPECT_EQ(listed.out, "C\nPOSIX\ntst_AA.test8\ntst_AB.test8\n") << listed;
    run_result verbose = run_fixture(tree.root.path(), {"-a", "-v"});
    EXPECT_EQ(verbose.out, tree.archive_header("tst_AA.test8") + tst_AA_summary + "\n"
                               + tree.archive_header("tst_AB.test8") + tst_AA_summary)
        << verbose;
}

TEST(list_locales_localedef, directory_written_by_localedef_is_read)
{
    listing_tree tree;
    ASSERT_EQ(localedef_into(tree.root.path(), "tst_AA.TEST-8", "--no-archive"), "");
    // The option has to lead to a directory, and its name already carries the normalised code set,
    // test8 for TEST-8.
    ASSERT_TRUE(std::filesystem::exists(tree.locale_dir() + "/tst_AA.test8/LC_IDENTIFICATION"));
    EXPECT_EQ(run_fixture(tree.root.path(), {"-a"}).out, "C\nPOSIX\ntst_AA.test8\n");
    run_result verbose = run_fixture(tree.root.path(), {"-a", "-v"});
    EXPECT_EQ(verbose.out, tree.directory_header("tst_AA.test8") + tst_AA_summary) << verbose;
}

TEST(list_locales_localedef, archive_and_directory_of_one_name_give_one_block)
{
    listing_tree tree;
    ASSERT_EQ(localedef_into(tree.root.path(), "tst_AA.TEST-8"), "");
    ASSERT_EQ(localedef_into(tree.root.path(), "tst_AA.TEST-8", "--no-archive"), "");
    ASSERT_EQ(localedef_into(tree.root.path(), "tst_AC.TEST-8", "--no-archive"), "");
    // The alias testish points to a name that is listed. The alias other uses the spelling TEST-8,
    // which matches no listed name exactly, and is expected to be left out.
    write_file(tree.alias_file(), "testish tst_AA.test8\nother tst_AA.TEST-8\n");
    EXPECT_EQ(run_fixture(tree.root.path(), {"-a"}).out,
              "C\nPOSIX\ntestish\ntst_AA.test8\ntst_AC.test8\n");
    run_result verbose = run_fixture(tree.root.path(), {"-a", "-v"});
    // tst_AA.test8 exists in both places and the archive wins, so its directory header must not
    // appear. tst_AC.test8 is found in the directory alone and follows as the second group.
    EXPECT_EQ(verbose.out, tree.archive_header("tst_AA.test8") + tst_AA_summary + "\n"
                               + tree.directory_header("tst_AC.test8") + tst_AA_summary)
        << verbose;
}

// The machine's own /usr/lib/locale, read by the production binary: every
// directory there that holds a regular LC_IDENTIFICATION is listed.
TEST(list_locales_real_machine, every_installed_locale_directory_is_listed)
{
    const std::string locale_dir = TEST_BUILD_CONFIG_LOCALE_DIR;
    std::vector<std::string> expected;
    std::error_code error;
    // With an error_code the iterator does not throw when the directory is missing; it compares
    // equal to the end, the loop does nothing, and the test is skipped below.
    for (const auto& entry : std::filesystem::directory_iterator(locale_dir, error)) {
        std::string name = entry.path().filename();
        struct stat status;
        // stat follows symbolic links, so a link to a locale directory is expected in the listing
        // too.
        if (stat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        if (stat((entry.path() / "LC_IDENTIFICATION").c_str(), &status) == 0
            && S_ISREG(status.st_mode))
            expected.push_back(name);
    }
    // A machine may keep its locales in the archive or have none installed, and then there is
    // nothing here to compare with.
    if (expected.empty())
        GTEST_SKIP() << "no locale directory under " << locale_dir;

    run_result result = run_locale({"-a"});
    ASSERT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "") << result;
    std::vector<std::string> lines;
    std::istringstream stream(result.out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // This checks one direction only. The output may hold further names, from the archive or the
    // alias file, that the directory scan does not know.
    for (const std::string& name : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), name), lines.end()) << name << result;
    for (const char* builtin : {"C", "POSIX"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), builtin), lines.end()) << result;
    // With no locale variables the collation is C's: byte order, no repeats.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << result;
    // A set drops duplicates, so equal sizes mean that no line was repeated.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << result;

    run_result verbose = run_locale({"-a", "-v"});
    ASSERT_EQ(verbose.status, 0) << verbose;
    for (const std::string& name : expected) {
        // The verbose header cuts and pads the name to 15 characters, so the search text has to do
        // the same.
        std::string cut = name.substr(0, 15);
        cut.resize(15, ' ');
        // A locale that is also in the machine's archive is shown from there and gets no directory
        // block, so either header will do. The archive header holds just the cut name, so it is
        // matched up to "archive: ", while the directory header can be matched with its full path
        // and the separator line.
        bool from_archive = verbose.out.find("locale: " + cut + " archive: ") != std::string::npos;
        bool from_directory = verbose.out.find("locale: " + cut + " directory: " + locale_dir + "/"
                                               + name + "\n" + separator_79 + "\n")
                              != std::string::npos;
        EXPECT_TRUE(from_archive || from_directory) << name << verbose;
    }
}

}  // namespace
