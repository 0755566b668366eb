// SPDX-License-Identifier: MIT
// The alias files, parsed from streams in process and read from
// files through the fixture-rooted program.
#include "locales/locale_aliases.h"

#include <gtest/gtest.h>

#include "locales/locales_test_support.h"
#include "support/category_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The set after reading `text` as an alias file into a set that holds
// `listed`, one name per line.
std::string names_after(const std::vector<std::string>& listed, const std::string& text,
                        bool verbose = false)
{
    // Restores the old verbose flag when this function returns, so a verbose case can't leak into
    // later tests. It is declared first and so also covers the printing in the return statement.
    verbose_scope scope(verbose);
    name_set set;
    for (const std::string& name : listed)
        set.add_copy(name.c_str());
    // The size is passed explicitly, so a zero byte inside the text doesn't shorten the stream.
    // The const_cast is only there for fmemopen's void* parameter, since mode "r" never writes
    // through it.
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // fmemopen may refuse a buffer of size zero, so an empty text is read through /dev/null
    // instead.
    if (text.empty())
        stream = fopen("/dev/null", "r");
    add_aliases_from_stream(stream, set);
    // The stream is closed here, after parsing, so add_aliases_from_stream must leave it open.
    fclose(stream);
    // The names print one per line in byte order, whatever order they were added in. Expected
    // strings must be written that way: '#' sorts before '_', and '_' before lowercase letters,
    // hence "de#ch", "de_DE.utf8", "deutsch".
    return captured_stdout([&] { set.print(); });
}

struct alias_case {
    const char* what;
    // A std::string rather than a char pointer, so that a case can contain a zero byte.
    std::string text;
    std::string expected;  // the set afterwards; "de_DE.utf8" and "fr_FR" are listed
};

// Shared by the cases but never changed: each call of names_after copies it into a fresh set, so
// no alias carries over from one case to the next.
const std::vector<std::string> listed = {"de_DE.utf8", "fr_FR"};

TEST(locale_aliases, parsing_rules)
{
    const std::string cut_word(8191 - 6, 'A');  // what fits of a value after "alias "
    // A value is looked up in the set as it stands at that line, so "c b" counts only once "b" has
    // been added. For the 9000 'x' line, 8191 bytes are taken and 809 'x' remain before " fr_FR";
    // parsed as a line of their own, they would wrongly add an alias. The zero-byte case needs its
    // explicit length, 19 + 13 = 32 bytes for its two lines, which must change with the text.
    const std::vector<alias_case> cases = {
        {"alias of a listed locale is added", "deutsch de_DE.utf8\n",
         "de_DE.utf8\ndeutsch\nfr_FR\n"},
        {"alias of an unlisted locale adds nothing", "dansk da_DK.utf8\n", "de_DE.utf8\nfr_FR\n"},
        {"code set written differently does not match", "deutsch de_DE.UTF-8\n",
         "de_DE.utf8\nfr_FR\n"},
        {"leading blanks and a trailing comment are ignored",
         "  \t deutsch   de_DE.utf8   # the German one\n", "de_DE.utf8\ndeutsch\nfr_FR\n"},
        {"tabs, carriage return and form feed are white space",
         "deutsch\tde_DE.utf8\r\n"
         "\f french\vfr_FR\n",
         "de_DE.utf8\ndeutsch\nfr_FR\nfrench\n"},
        {"comment line, blank line and blank-only line add nothing",
         "# deutsch de_DE.utf8\n\n   \t  \n  # french fr_FR\n", "de_DE.utf8\nfr_FR\n"},
        {"comment line whose words would alias a listed locale adds nothing",
         "#deutsch de_DE.utf8\n \t#french fr_FR\n", "de_DE.utf8\nfr_FR\n"},
        {"'#' inside or after a word is ordinary", "de#ch de_DE.utf8\nfrench fr_FR#\nfr# fr_FR\n",
         "de#ch\nde_DE.utf8\nfr#\nfr_FR\n"},
        {"alias without value adds nothing, next line parsed normally",
         "lonely\ndeutsch de_DE.utf8\n", "de_DE.utf8\ndeutsch\nfr_FR\n"},
        {"alias with trailing blanks but no value, next line parsed normally",
         "lonely  \t \nfrench fr_FR\n", "de_DE.utf8\nfr_FR\nfrench\n"},
        {"alias already in the set leaves it unchanged", "fr_FR de_DE.utf8\n",
         "de_DE.utf8\nfr_FR\n"},
        {"alias equal to its value is a no-op", "fr_FR fr_FR\n", "de_DE.utf8\nfr_FR\n"},
        {"chained aliases in order: both added", "b fr_FR\nc b\n", "b\nc\nde_DE.utf8\nfr_FR\n"},
        {"chained aliases in the other order: only the first link", "c b\nb fr_FR\n",
         "b\nde_DE.utf8\nfr_FR\n"},
        {"last line without newline is parsed", "french fr_FR", "de_DE.utf8\nfr_FR\nfrench\n"},
        {"first word of a long line is cut at the buffer, rest of the line skipped",
         std::string(9000, 'x') + " fr_FR\nfrench fr_FR\n", "de_DE.utf8\nfr_FR\nfrench\n"},
        {"long line: words in the first 8191 bytes count, its rest is skipped",
         "french fr_FR" + std::string(9000, ' ') + "junk fr_FR\ngerman de_DE.utf8\n",
         "de_DE.utf8\nfr_FR\nfrench\ngerman\n"},
        {"long line: the rest is skipped, however many pieces it takes",
         "french fr_FR " + std::string(30000, 'z') + "\njunk\ngerman de_DE.utf8\n",
         "de_DE.utf8\nfr_FR\nfrench\ngerman\n"},
        {"line of exactly 8191 bytes before its newline: next line still parsed",
         [] {
             std::string line = "french fr_FR";
             // Pads the 12 bytes of "french fr_FR" with 8179 blanks, so the newline is byte 8192,
             // just past what one read takes. Skipping the rest must consume that newline alone
             // and not the german line after it.
             line.resize(8191, ' ');
             return line + "\ngerman de_DE.utf8\n";
         }(),
         "de_DE.utf8\nfr_FR\nfrench\ngerman\n"},
        {"long line ending the file without a newline", "french fr_FR" + std::string(9000, ' '),
         "de_DE.utf8\nfr_FR\nfrench\n"},
        {"a zero byte inside a line ends its text; the next line is still parsed",
         std::string("ger\0man de_DE.utf8\nfrench fr_FR\n", 32), "de_DE.utf8\nfr_FR\nfrench\n"},
        {"empty file", "", "de_DE.utf8\nfr_FR\n"},
    };
    for (const alias_case& c : cases)
        EXPECT_EQ(names_after(listed, c.text), c.expected) << c.what;
}

TEST(locale_aliases, value_cut_by_the_buffer_is_taken_as_far_as_read)
{
    // "alias " takes 6 of the 8191 bytes, which leaves 8185 for the value.
    const std::string cut(8191 - 6, 'A');
    // The first line loses its "BBBB" at the buffer's end. The second is 5 + 8185 = 8190 bytes and
    // fits, so both values come out as the same word.
    const std::string text = "alias " + cut + "BBBB\nnext " + cut + "\n";
    EXPECT_EQ(names_after({cut}, text), cut + "\nalias\nnext\n");
    // With only the longer name listed, neither value matches: the cut one is not completed from
    // the skipped rest, nor accepted as a prefix.
    EXPECT_EQ(names_after({cut + "BBBB"}, text), cut + "BBBB\n");
}

TEST(locale_aliases, verbose_adds_nothing)
{
    // The value is a listed locale, so only the verbose flag keeps the alias out.
    EXPECT_EQ(names_after(listed, "deutsch de_DE.utf8\n", true), "de_DE.utf8\nfr_FR\n");
}

TEST(locale_aliases, every_directory_of_the_list_is_read_in_order)
{
    temp_dir first, second;
    write_file(first / "locale.alias", "b fr_FR\n");
    // "c b" resolves only if the first directory's "b" is already in the same set, which proves
    // the order. "d e" is dropped because no "e" is listed.
    write_file(second / "locale.alias", "c b\nd e\n");
    temp_dir missing_file;  // a directory of the list without an alias file
    // The directory without an alias file sits in the middle, so stopping there would lose "c".
    std::string list = first.path() + ":" + missing_file.path() + ":" + second.path();
    name_set set;
    set.add_copy("fr_FR");
    listing_refusals refusals;
    add_locale_aliases(list.c_str(), set, refusals);
    // A missing alias file doesn't count as a refusal.
    EXPECT_FALSE(refusals.report());
    EXPECT_EQ(captured_stdout([&] { set.print(); }), "b\nc\nfr_FR\n");
}

TEST(locale_aliases, empty_list_reads_nothing)
{
    name_set set;
    set.add_copy("fr_FR");
    listing_refusals refusals;
    add_locale_aliases("", set, refusals);
    EXPECT_EQ(captured_stdout([&] { set.print(); }), "fr_FR\n");
}

// Through the program.
struct alias_tree {
    temp_dir root;
    std::string alias_file() const { return root / "usr/share/locale/locale.alias"; }
    // An LC_IDENTIFICATION file in the locale's directory is enough for -a to list its name.
    void add_locale(const std::string& name) const
    {
        write_file(root / ("usr/lib/locale/" + name + "/LC_IDENTIFICATION"),
                   identification_data({"T"}));
    }
};

TEST(locale_aliases_file, aliases_of_listed_locales_are_listed)
{
    alias_tree tree;
    tree.add_locale("de_DE.utf8");
    // POSIX has no directory in this tree, so its alias is added only if the built-in names are in
    // the set before the alias file is read. The xx_XX line must leave no trace, not even a
    // message.
    write_file(tree.alias_file(), "# aliases\ndeutsch de_DE.utf8\nposix POSIX\nnone xx_XX\n");
    run_result result = run_fixture(tree.root.path(), {"-a"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\nde_DE.utf8\ndeutsch\nposix\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

TEST(locale_aliases_file, verbose_output_is_unchanged_by_an_alias_file)
{
    alias_tree tree;
    tree.add_locale("de_DE.utf8");
    // Must run before the alias file is written, because both runs use the same tree.
    run_result without = run_fixture(tree.root.path(), {"-a", "-v"});
    write_file(tree.alias_file(), "deutsch de_DE.utf8\n");
    run_result with = run_fixture(tree.root.path(), {"-a", "-v"});
    // Without this check, two empty outputs would pass as equal.
    EXPECT_NE(without.out, "");
    EXPECT_EQ(with.out, without.out) << with;
}

TEST(locale_aliases_file, unreadable_alias_file_is_skipped)
{
    alias_tree tree;
    tree.add_locale("de_DE.utf8");
    // Reading a directory as a file fails for every user, whereas permission bits would not stop
    // root.
    make_dirs(tree.alias_file());  // a directory of that name
    run_result result = run_fixture(tree.root.path(), {"-a"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\nde_DE.utf8\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

}  // namespace
