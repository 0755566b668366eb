// SPDX-License-Identifier: MIT
// Locales installed as directories, through the fixture-rooted
// program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "locales/locales_test_support.h"
#include "support/archive_writer.h"
#include "support/category_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Builds a fixture root and also the output expected from it. The directory paths in that output
// depend on the temporary root, so the expected text has to be computed from the same object.
struct locale_tree {
    temp_dir root;
    std::string locale_dir() const { return root / "usr/lib/locale"; }
    std::string dir(const std::string& name) const { return locale_dir() + "/" + name; }

    // A locale directory with the given compiled category files.
    void add_locale(const std::string& name, const std::string& identification,
                    const std::string& ctype) const
    {
        write_file(dir(name) + "/LC_IDENTIFICATION", identification);
        write_file(dir(name) + "/LC_CTYPE", ctype);
    }
    // Title and code set both carry the locale's name, so a block filled from another locale's
    // files would show up in the comparison.
    void add_locale(const std::string& name) const
    {
        add_locale(name, identification_data({"T " + name}), ctype_data("CS-" + name));
    }

    run_result list() const { return run_fixture(root.path(), {"-a"}); }
    run_result list_verbose() const { return run_fixture(root.path(), {"-a", "-v"}); }

    // The name column is exactly 15 characters wide: "aa_DJ" gets ten blanks after it, and longer
    // names lose their end. The directory is never shortened.
    std::string header(const std::string& name) const
    {
        std::string padded = name.substr(0, 15);
        padded.resize(15, ' ');
        return "locale: " + padded + " directory: " + dir(name) + "\n" + separator_79 + "\n";
    }
    // The block ends with a single newline. The empty line between two blocks belongs to neither,
    // so tests with several blocks add it themselves.
    std::string block(const std::string& name) const
    {
        return header(name) + "    title | T " + name + "\n  codeset | CS-" + name + "\n";
    }
};

TEST(locale_directories, directory_with_regular_identification_is_listed)
{
    locale_tree tree;
    // Added in the opposite of the expected order, so the result cannot simply follow creation.
    // The built-in names come first because upper-case letters sort before lower-case ones.
    tree.add_locale("de_DE.utf8");
    tree.add_locale("aa_DJ");
    run_result result = tree.list();
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\naa_DJ\nde_DE.utf8\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

TEST(locale_directories, verbose_blocks_in_scan_order_separated_by_empty_lines)
{
    locale_tree tree;
    tree.add_locale("bb_BB");
    tree.add_locale("aa_AA");
    run_result result = tree.list_verbose();
    // No empty line comes before the first block or after the last, and the built-in C and POSIX
    // get no block at all.
    EXPECT_EQ(result.out, tree.block("aa_AA") + "\n" + tree.block("bb_BB")) << result;
}

TEST(locale_directories, header_shows_the_whole_directory_and_cuts_the_name)
{
    locale_tree tree;
    // The name has 28 characters, of which the header keeps the first 15, "a_very_long_loc".
    const std::string name = "a_very_long_locale_name.utf8";
    tree.add_locale(name, identification_data({}), ctype_data(""));
    EXPECT_EQ(tree.list_verbose().out,
              "locale: a_very_long_loc directory: " + tree.dir(name) + "\n" + separator_79 + "\n");
}

TEST(locale_directories, directories_without_regular_identification_are_not_listed)
{
    locale_tree tree;
    make_dirs(tree.dir("empty"));
    make_dirs(tree.dir("subdir/LC_IDENTIFICATION"));
    write_file(tree.dir("only_ctype/LC_CTYPE"), ctype_data("X"));
    make_dirs(tree.dir("fifo"));
    // Opening a FIFO for reading waits for a writer, so a listing that opened the file before
    // checking its type would hang here.
    ASSERT_EQ(mkfifo((tree.dir("fifo") + "/LC_IDENTIFICATION").c_str(), 0644), 0);
    make_dirs(tree.dir("dangling"));
    make_symlink("nowhere", tree.dir("dangling") + "/LC_IDENTIFICATION");
    // The one proper locale shows that the scan carries on past the rejected entries.
    tree.add_locale("real");
    EXPECT_EQ(tree.list().out, "C\nPOSIX\nreal\n");
    EXPECT_EQ(tree.list_verbose().out, tree.block("real"));
}

TEST(locale_directories, regular_files_in_the_locale_directory_are_not_listed)
{
    locale_tree tree;
    write_file(tree.dir("plainfile"), "x");
    write_file(tree.dir("locale-archive"), "");  // too short to be an archive
    tree.add_locale("real");
    EXPECT_EQ(tree.list().out, "C\nPOSIX\nreal\n");
}

TEST(locale_directories, link_to_locale_directory_is_listed_under_its_own_name)
{
    locale_tree tree;
    tree.add_locale("target");
    // A relative target is resolved from the directory that holds the link. "linked" and "target"
    // share their files but count as two locales.
    make_symlink("target", tree.dir("linked"));
    write_file(tree.root / "elsewhere/LC_IDENTIFICATION", identification_data({"Far"}));
    make_symlink(tree.root / "elsewhere", tree.dir("far"));
    write_file(tree.dir("target_file"), "x");
    // The link is judged by what it leads to, so one that ends at a regular file is left out just
    // like the file itself.
    make_symlink("target_file", tree.dir("link_to_file"));
    make_symlink("missing", tree.dir("dangling"));
    EXPECT_EQ(tree.list().out, "C\nPOSIX\nfar\nlinked\ntarget\n");
}

TEST(locale_directories, link_named_identification_to_regular_file_counts)
{
    locale_tree tree;
    write_file(tree.root / "data/ident", identification_data({"Linked"}));
    make_dirs(tree.dir("viaLink"));
    make_symlink(tree.root / "data/ident", tree.dir("viaLink") + "/LC_IDENTIFICATION");
    EXPECT_EQ(tree.list().out, "C\nPOSIX\nviaLink\n");
    // There is no LC_CTYPE here, hence no code-set line after the title.
    EXPECT_EQ(tree.list_verbose().out, tree.header("viaLink") + "    title | Linked\n");
}

TEST(locale_directories, dotted_names_are_listed)
{
    locale_tree tree;
    tree.add_locale(".hidden");
    tree.add_locale("..double");
    // Names that merely begin with dots are ordinary names. '.' sorts before the letters, so they
    // even precede C and POSIX.
    EXPECT_EQ(tree.list().out, "..double\n.hidden\nC\nPOSIX\n");
}

TEST(locale_directories, verbose_skips_names_already_in_the_set)
{
    locale_tree tree;
    tree.add_locale("C");
    tree.add_locale("POSIX");
    // This locale exists both in the archive and as a directory, with different titles. "From
    // archive" in the output, rather than "T in_archive", shows which one was used.
    tree.add_locale("in_archive");
    tree.add_locale("only_dir");
    write_file(tree.locale_dir() + "/locale-archive",
               write_archive({simple_archive_locale("in_archive", "From archive")}).bytes);
    run_result verbose = tree.list_verbose();
    EXPECT_EQ(verbose.out, "locale: in_archive      archive: " + tree.locale_dir()
                               + "/locale-archive\n" + separator_79
                               + "\n    title | From archive\n\n" + tree.block("only_dir"))
        << verbose;
    // The skipped names are still in the set: each is listed once.
    EXPECT_EQ(tree.list().out, "C\nPOSIX\nin_archive\nonly_dir\n");
}

TEST(locale_directories, first_directory_block_has_no_empty_line_when_archive_is_rejected)
{
    locale_tree tree;
    tree.add_locale("only_dir");
    std::string archive = write_archive({simple_archive_locale("lost")}).bytes;
    // The archive is well formed until this one field is overwritten, so it is rejected for its
    // contents and not for being absent or too short.
    put_u32(archive, archive_field::area2_size, 0xffff);
    write_file(tree.locale_dir() + "/locale-archive", archive);
    // The separating empty line must depend on a block having been printed, not on an archive file
    // being present.
    EXPECT_EQ(tree.list_verbose().out, tree.block("only_dir"));
}

// Also: no code-set line although LC_CTYPE is readable. Root opens files
// whatever their mode, so as root the program is run as "nobody".
TEST(locale_directories, unreadable_identification_gives_header_only)
{
    locale_tree tree;
    // "locked" sorts before "open", so the test also covers the empty line that follows a block
    // made of a header alone.
    tree.add_locale("locked");
    tree.add_locale("open");
    // Mode 0 prevents opening the file but not stat, so the directory still counts as a locale and
    // gets its header.
    ASSERT_EQ(chmod((tree.dir("locked") + "/LC_IDENTIFICATION").c_str(), 0), 0);
    run_result result;
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "running as root without setpriv";
        // The temporary root is private to its owner; "nobody" must pass.
        ASSERT_EQ(chmod(tree.root.path().c_str(), 0755), 0);
        run_options options;
        // run_fixture is bypassed on this path, so the fixture root has to be passed by hand.
        options.env = {"LOCALE_FIXTURE_ROOT=" + tree.root.path()};
        result = run_program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                              "--clear-groups", fixture_binary(), "-a", "-v"},
                             options);
        // A failure with no output is taken to mean that the binary could not be started as that
        // user. A failure after some output still goes to the comparison below.
        if (result.status != 0 && result.out.empty())
            GTEST_SKIP() << "\"nobody\" cannot run the fixture binary here" << result;
    } else {
        result = tree.list_verbose();
    }
    EXPECT_EQ(result.out, tree.header("locked") + "\n" + tree.block("open")) << result;
}

TEST(locale_directories, zero_size_identification_still_shows_codeset)
{
    locale_tree tree;
    // An empty file is still a regular file, so the locale is listed. Unlike an unreadable
    // LC_IDENTIFICATION, it costs only the title, and LC_CTYPE is still read.
    tree.add_locale("empty_id", "", ctype_data("UTF-8"));
    EXPECT_EQ(tree.list().out, "C\nPOSIX\nempty_id\n");
    EXPECT_EQ(tree.list_verbose().out, tree.header("empty_id") + "  codeset | UTF-8\n");
}

TEST(locale_directories, missing_or_wrong_ctype_gives_no_codeset_line)
{
    locale_tree tree;
    write_file(tree.dir("no_ctype/LC_IDENTIFICATION"), identification_data({"NoCT"}));
    // LC_CTYPE holds a well-formed category file of the wrong kind, so being readable is not
    // enough: the kind is checked too.
    tree.add_locale("wrong_ctype", identification_data({"Wrong"}), identification_data({"x"}));
    tree.add_locale("empty_ctype", identification_data({"Empty"}), "");
    EXPECT_EQ(tree.list_verbose().out, tree.header("empty_ctype") + "    title | Empty\n\n"
                                           + tree.header("no_ctype") + "    title | NoCT\n\n"
                                           + tree.header("wrong_ctype") + "    title | Wrong\n");
}

TEST(locale_directories, missing_locale_directory_lists_builtins_only)
{
    temp_dir root;
    run_result result = run_fixture(root.path(), {"-a"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\n") << result;
    EXPECT_EQ(result.err, "") << result;
    // The built-in names have no verbose block, so with -v nothing is left to print.
    EXPECT_EQ(run_fixture(root.path(), {"-a", "-v"}).out, "");
}

TEST(locale_directories, malformed_category_files_print_only_what_lies_inside)
{
    locale_tree tree;
    std::string truncated = write_category(identification_magic_word, {"Kept", "Lost"}).bytes;
    // "Kept" and its zero byte lie wholly inside the file and are printed. "Lost" no longer ends
    // inside it, so it is dropped instead of being read past the end.
    truncated.resize(truncated.size() - 1);  // cuts "Lost" before its zero byte
    tree.add_locale("truncated", truncated, ctype_data("UTF-8").substr(0, 30));
    // Three and two bytes hold no usable field, so only the header is printed.
    tree.add_locale("tiny", "abc", "de");
    EXPECT_EQ(tree.list_verbose().out,
              tree.header("tiny") + "\n" + tree.header("truncated") + "    title | Kept\n");
}

}  // namespace
