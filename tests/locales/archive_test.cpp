// SPDX-License-Identifier: MIT
// The locale archive reader, on archives written from the layout
// (in process, on blocks of exactly the file's size) and through the
// fixture-rooted program.
#include "locales/archive.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>

#include "locales/locales_test_support.h"
#include "support/archive_writer.h"
#include "support/category_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const char* const test_archive_path = "/fixture/locale-archive";

struct collected {
    int count = 0;
    std::string out;    // what the step printed
    std::string names;  // the set afterwards, one name per line
};

collected collect(const std::string& bytes, bool verbose)
{
    exact_buffer buffer(bytes);
    verbose_scope scope(verbose);
    name_set set;
    collected result;
    result.out = captured_stdout([&] {
        result.count =
            collect_archive_locales(buffer.view(), test_archive_path, set, separator_79.c_str());
    });
    result.names = captured_stdout([&] { set.print(); });
    return result;
}

std::string header(const std::string& name)
{
    std::string padded = name.substr(0, 15);
    padded.resize(15, ' ');
    return "locale: " + padded + " archive: " + test_archive_path + "\n" + separator_79 + "\n";
}

TEST(archive, occupied_slots_are_listed)
{
    auto image = write_archive({simple_archive_locale("de_DE.utf8"), simple_archive_locale("aa_DJ"),
                                simple_archive_locale("C.utf8")});
    collected result = collect(image.bytes, false);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.names, "C.utf8\naa_DJ\nde_DE.utf8\n");
}

TEST(archive, verbose_blocks_come_in_name_order_whatever_the_slot_order)
{
    auto image = write_archive(
        {archive_locale{"zz_ZZ", identification_data({"Zed", "", "", "", "", "", "", "Zedish"}),
                        ctype_data("ZED-1")},
         archive_locale{"aa_AA", identification_data({"Aye"}), ctype_data("AYE-1")}},
        archive_options{.slots = 5, .slot_of = {1, 3}, .used = {}, .empty_slot_name = {}});
    collected result = collect(image.bytes, true);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(result.out, header("aa_AA") + "    title | Aye\n  codeset | AYE-1\n\n"
                              + header("zz_ZZ")
                              + "    title | Zed\n language | Zedish\n  codeset | ZED-1\n");
    EXPECT_EQ(result.names, "aa_AA\nzz_ZZ\n");
}

TEST(archive, verbose_header_cuts_long_names_to_fifteen_columns)
{
    auto image = write_archive({simple_archive_locale("abcdefghijklmnopqrstuvwxyz")});
    collected result = collect(image.bytes, true);
    EXPECT_EQ(result.out,
              "locale: abcdefghijklmno archive: /fixture/locale-archive\n" + separator_79 + "\n");
    EXPECT_EQ(result.names, "abcdefghijklmnopqrstuvwxyz\n");
}

TEST(archive, empty_slot_with_valid_name_contributes_nothing)
{
    archive_options options;
    options.slots = 4;
    options.empty_slot_name = "ghost";
    auto image = write_archive({simple_archive_locale("real")}, options);
    EXPECT_EQ(collect(image.bytes, false).names, "real\n");
    collected verbose = collect(image.bytes, true);
    EXPECT_EQ(verbose.count, 1);
    EXPECT_EQ(verbose.out, header("real"));
}

TEST(archive, name_in_two_slots_gives_two_blocks_and_one_name)
{
    auto image = write_archive(
        {simple_archive_locale("twice", "First"), simple_archive_locale("twice", "First")});
    EXPECT_EQ(collect(image.bytes, false).names, "twice\n");
    collected verbose = collect(image.bytes, true);
    EXPECT_EQ(verbose.count, 2);
    EXPECT_EQ(verbose.out,
              header("twice") + "    title | First\n\n" + header("twice") + "    title | First\n");
    EXPECT_EQ(verbose.names, "twice\n");
}

TEST(archive, zero_size_identification_prints_no_identification_lines)
{
    auto image = write_archive({archive_locale{"nothing", "", ctype_data("UTF-8")}});
    EXPECT_EQ(collect(image.bytes, true).out, header("nothing") + "  codeset | UTF-8\n");
}

// A table of malformed archives. Each case says what must be listed (the
// set afterwards, without -v) and printed (with -v); whatever is not named
// must not appear. The sanitizer build reads each from a heap block of
// exactly the file's size, so a read outside the file fails the run.
struct malformed_archive {
    const char* what;
    std::string bytes;
    std::string names;    // the set without -v
    std::string verbose;  // the output with -v
};

std::string patched(std::string bytes, std::uint64_t offset, std::uint32_t value)
{
    put_u32(bytes, offset, value);
    return bytes;
}

std::vector<malformed_archive> malformed_archives()
{
    std::vector<malformed_archive> cases;
    const archive_image two = write_archive({simple_archive_locale("aa_AA", "Aye", "AYE-1"),
                                             simple_archive_locale("bb_BB", "Bee", "BEE-1")});
    const std::string both_names = "aa_AA\nbb_BB\n";
    const std::string both_blocks = header("aa_AA") + "    title | Aye\n  codeset | AYE-1\n\n"
                                    + header("bb_BB") + "    title | Bee\n  codeset | BEE-1\n";
    const std::string only_b_block = header("bb_BB") + "    title | Bee\n  codeset | BEE-1\n";
    const auto size = static_cast<std::uint32_t>(two.bytes.size());

    cases.push_back({"the unchanged archive", two.bytes, both_names, both_blocks});
    cases.push_back({"55 bytes", two.bytes.substr(0, 55), "", ""});
    cases.push_back({"all-zero 56-byte header", std::string(56, '\0'), "", ""});

    // Each size check failing by one byte, and the same sums wrapping round
    // 32 bits, which a 32-bit sum would let pass.
    const std::pair<std::uint64_t, std::uint64_t> checks[] = {
        {archive_field::name_table_offset, archive_field::name_table_slots},
        {archive_field::area2_offset, archive_field::area2_size},
        {archive_field::area3_offset, archive_field::area3_size},
        {archive_field::area4_offset, archive_field::area4_size},
    };
    for (auto [offset_field, size_field] : checks) {
        std::uint32_t offset = get_u32(two.bytes, offset_field);
        cases.push_back({"a size check failing by one byte",
                         patched(two.bytes, size_field, size - offset + 1), "", ""});
        cases.push_back({"a size check whose sum wraps round 32 bits",
                         patched(patched(two.bytes, offset_field, 0xffffff00), size_field, 0x200),
                         "", ""});
    }
    cases.push_back({"all size checks met exactly (sums equal to the file size)",
                     [&] {
                         std::string b = two.bytes;
                         for (auto [offset_field, size_field] : checks)
                             if (size_field != archive_field::name_table_slots)
                                 put_u32(b, size_field, size - get_u32(b, offset_field));
                         return b;
                     }(),
                     both_names, both_blocks});

    // Slot contents.
    cases.push_back({"a name offset past the end: that slot is skipped",
                     patched(two.bytes, two.slot_at(0) + 4, size), "bb_BB\n", only_b_block});
    cases.push_back({"a name offset far past the end",
                     patched(two.bytes, two.slot_at(0) + 4, 0xfffffffc), "bb_BB\n", only_b_block});
    cases.push_back({"an unterminated name at the end of the file: that slot is skipped",
                     [&] {
                         std::string b = two.bytes + "unterminated";
                         put_u32(b, two.slot_at(0) + 4, size);
                         return b;
                     }(),
                     "bb_BB\n", only_b_block});
    // Records and category data: without -v no record is read, so the name
    // is still listed; with -v a slot whose record or either region breaks
    // the end of the file gets no block, and the next block printed is the
    // first, with no empty line before it.
    const std::string only_a_block = header("aa_AA") + "    title | Aye\n  codeset | AYE-1\n";
    auto at_record = [&](int locale, std::uint64_t location) {
        return two.record_offsets[locale] + location;
    };
    cases.push_back({"a record past the end: named without -v, no block with it",
                     patched(two.bytes, two.slot_at(0) + 8, size), both_names, only_b_block});
    cases.push_back({"a record whose offset plus its size wraps round 32 bits",
                     patched(two.bytes, two.slot_at(0) + 8, 0xffffffa0), both_names, only_b_block});
    cases.push_back({"a record whose last byte (107) lies past the end",
                     patched(two.bytes, two.slot_at(1) + 8, size - 107), both_names, only_a_block});
    // A copy of bb_BB's record at the end of the file, a few bytes short:
    // the locations it still holds point at bb_BB's sound data, so only a
    // check of all 108 bytes tells that the record is cut.
    for (std::uint32_t shortfall : {1, 4, 8}) {
        std::string b = two.bytes + two.bytes.substr(two.record_offsets[1], 108 - shortfall);
        put_u32(b, two.slot_at(1) + 8, size);
        cases.push_back({"a record a few bytes short whose locations point at readable data", b,
                         both_names, only_a_block});
    }
    cases.push_back({"identification data past the end",
                     patched(two.bytes, at_record(0, record_identification_location), size + 1),
                     both_names, only_b_block});
    cases.push_back({"identification length reaching one byte past the end",
                     patched(two.bytes, at_record(1, record_identification_location + 4),
                             size - two.identification_offsets[1] + 1),
                     both_names, only_a_block});
    cases.push_back(
        {"identification region whose offset plus length wraps round 32 bits",
         patched(patched(two.bytes, at_record(1, record_identification_location), 0xffffff00),
                 at_record(1, record_identification_location + 4), 0x200),
         both_names, only_a_block});
    cases.push_back({"code-set data past the end",
                     patched(two.bytes, at_record(1, record_ctype_location), size + 1), both_names,
                     only_a_block});
    cases.push_back({"code-set length reaching one byte past the end",
                     patched(two.bytes, at_record(0, record_ctype_location + 4),
                             size - two.ctype_offsets[0] + 1),
                     both_names, only_b_block});
    cases.push_back({"code-set region whose offset plus length wraps round 32 bits",
                     patched(patched(two.bytes, at_record(0, record_ctype_location), 0xfffffff0),
                             at_record(0, record_ctype_location + 4), 0x100),
                     both_names, only_b_block});
    cases.push_back({"both slots' records past the end: no block at all",
                     [&] {
                         std::string b = patched(two.bytes, two.slot_at(0) + 8, size);
                         return patched(b, two.slot_at(1) + 8, size - 4);
                     }(),
                     both_names, ""});
    // Regions that end exactly at the end of the file, or are empty there,
    // lie inside it.
    cases.push_back(
        {"code-set data ending exactly at the end of the file",
         patched(two.bytes, at_record(1, record_ctype_location + 4), size - two.ctype_offsets[1]),
         both_names, both_blocks});
    cases.push_back({"an empty identification region at the very end of the file",
                     patched(patched(two.bytes, at_record(0, record_identification_location), size),
                             at_record(0, record_identification_location + 4), 0),
                     both_names, header("aa_AA") + "  codeset | AYE-1\n\n" + only_b_block});
    cases.push_back(
        {"zero-size identification: no identification lines",
         patched(two.bytes, two.record_offsets[0] + record_identification_location + 4, 0),
         both_names, header("aa_AA") + "  codeset | AYE-1\n\n" + only_b_block});

    // The name table and its counts.
    // The count sizes only the verbose list: without -v every occupied
    // slot is listed; with it the blocks stop when the list is full.
    cases.push_back({"more occupied slots than name_table_used: the list keeps the first",
                     patched(two.bytes, archive_field::name_table_used, 1), both_names,
                     header("aa_AA") + "    title | Aye\n  codeset | AYE-1\n"});
    // A slot passed over takes no room in the list: the sound slots after
    // it still fill the count the header declares.
    {
        archive_image three = write_archive({simple_archive_locale("aa_AA", "Aye", "AYE-1"),
                                             simple_archive_locale("bb_BB", "Bee", "BEE-1"),
                                             simple_archive_locale("cc_CC", "Cee", "CEE-1")});
        const auto three_size = static_cast<std::uint32_t>(three.bytes.size());
        std::string b = patched(three.bytes, three.slot_at(0) + 8, three_size);
        put_u32(b, archive_field::name_table_used, 2);
        cases.push_back({"fewer used than occupied, a damaged slot ahead of sound ones", b,
                         "aa_AA\nbb_BB\ncc_CC\n",
                         header("bb_BB") + "    title | Bee\n  codeset | BEE-1\n\n"
                             + header("cc_CC") + "    title | Cee\n  codeset | CEE-1\n"});
    }
    cases.push_back({"name_table_used of 0", patched(two.bytes, archive_field::name_table_used, 0),
                     both_names, ""});
    cases.push_back({"name_table_used far above the slots",
                     patched(two.bytes, archive_field::name_table_used, 0xffffffff), both_names,
                     both_blocks});
    cases.push_back({"a name table running past the end: only the slots inside are walked",
                     [&] {
                         // Slots whose 12 bytes pass the (slot-count) size
                         // check but not the end of the file.
                         std::string b = two.bytes + std::string(20, '\0');
                         std::uint32_t table = size;
                         put_u32(b, archive_field::name_table_offset, table);
                         put_u32(b, archive_field::name_table_slots, 20);
                         // One whole slot inside, for bb_BB.
                         put_u32(b, table + 4, two.name_offsets[1]);
                         put_u32(b, table + 8, two.record_offsets[1]);
                         return b;
                     }(),
                     "bb_BB\n", only_b_block});
    cases.push_back({"a name table offset past the end with no slots",
                     patched(patched(two.bytes, archive_field::name_table_offset, size),
                             archive_field::name_table_slots, 0),
                     "", ""});
    return cases;
}

TEST(archive, malformed_archives_list_only_what_lies_inside)
{
    for (const malformed_archive& c : malformed_archives()) {
        EXPECT_EQ(collect(c.bytes, false).names, c.names) << c.what;
        EXPECT_EQ(collect(c.bytes, true).out, c.verbose) << c.what;
    }
}

TEST(archive, many_slots_into_one_unterminated_run_cost_no_scan_each)
{
    // 50,000 occupied slots whose names all start in a 4 MiB run without a
    // zero byte: scanning the run once per slot would read 200 GB.
    const std::uint32_t slots = 50000;
    std::string bytes(archive_header_size + archive_slot_size * slots, '\0');
    const auto run_start = static_cast<std::uint32_t>(bytes.size());
    bytes.append(4 << 20, 'x');
    put_u32(bytes, archive_field::name_table_offset, archive_header_size);
    put_u32(bytes, archive_field::name_table_used, slots);
    put_u32(bytes, archive_field::name_table_slots, slots);
    for (std::uint32_t s = 0; s < slots; ++s) {
        put_u32(bytes, archive_header_size + archive_slot_size * s + 4, run_start + s);
        put_u32(bytes, archive_header_size + archive_slot_size * s + 8, 56);
    }
    // The run is far larger than what the reader caches, so that every
    // scan of it would be a read of it.
    file_reader reader(byte_view(bytes.data(), bytes.size()));
    name_set set;
    int count = 0;
    std::string out = captured_stdout([&] {
        count = collect_archive_locales(reader, test_archive_path, set, separator_79.c_str());
    });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out, "");
    EXPECT_LT(reader.bytes_read(), 2 * bytes.size());
}

// Random corruptions of a valid archive, for the sanitizer build: whatever
// the words say, nothing outside the file is read. What is printed is not
// checked here; the table above states that case by case.
TEST(archive, random_corruptions_stay_inside_the_file)
{
    const archive_image image = write_archive(
        {simple_archive_locale("aa_AA", "Aye", "AYE-1"), simple_archive_locale("bb_BB", "Bee")});
    std::mt19937 random(20261223);
    const std::uint32_t size = static_cast<std::uint32_t>(image.bytes.size());
    const std::uint32_t interesting[] = {0,    1,        55,         56,         size - 1,
                                         size, size + 1, 0x7fffffff, 0xfffffff0, 0xffffffff};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = image.bytes;
        for (int changes = 1 + static_cast<int>(random() % 4); changes > 0; --changes) {
            std::uint64_t at = (random() % (bytes.size() / 4)) * 4;
            std::uint32_t value = random() % 2 ? interesting[random() % std::size(interesting)]
                                               : static_cast<std::uint32_t>(random());
            put_u32(bytes, at, value);
        }
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        collect(bytes, false);
        collect(bytes, true);
    }
}

// Through the program: the file is found at the fixture's archive path.
struct fixture_tree {
    temp_dir root;
    std::string locale_dir() const { return root / "usr/lib/locale"; }
    std::string archive() const { return root / "usr/lib/locale/locale-archive"; }
};

TEST(archive_file, fixture_program_lists_archive_names)
{
    fixture_tree tree;
    write_file(tree.archive(), write_archive({simple_archive_locale("xx_XX")}).bytes);
    run_result result = run_fixture(tree.root.path(), {"-a"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\nxx_XX\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

TEST(archive_file, verbose_header_shows_the_archive_path)
{
    fixture_tree tree;
    write_file(tree.archive(), write_archive({simple_archive_locale("xx_XX", "Ex", "EX-1")}).bytes);
    run_result result = run_fixture(tree.root.path(), {"-a", "-v"});
    EXPECT_EQ(result.out, "locale: xx_XX           archive: " + tree.archive() + "\n" + separator_79
                              + "\n    title | Ex\n  codeset | EX-1\n")
        << result;
}

TEST(archive_file, file_of_55_bytes_is_ignored)
{
    fixture_tree tree;
    write_file(tree.archive(), write_archive({simple_archive_locale("xx_XX")}).bytes.substr(0, 55));
    run_result result = run_fixture(tree.root.path(), {"-a"});
    EXPECT_EQ(result.out, "C\nPOSIX\n") << result;
    EXPECT_EQ(run_fixture(tree.root.path(), {"-a", "-v"}).out, "");
}

TEST(archive_file, missing_or_unreadable_archive_contributes_nothing)
{
    fixture_tree tree;
    make_dirs(tree.archive());  // a directory where the archive should be
    run_result result = run_fixture(tree.root.path(), {"-a"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

TEST(archive_file, malformed_archives_through_the_program)
{
    for (const malformed_archive& c : malformed_archives()) {
        fixture_tree tree;
        write_file(tree.archive(), c.bytes);
        run_result listed = run_fixture(tree.root.path(), {"-a"});
        EXPECT_EQ(listed.status, 0) << c.what << listed;
        // "C" and "POSIX" sort around the test names in the C collation.
        std::string expected = "C\nPOSIX\n" + c.names;
        EXPECT_EQ(listed.out, expected) << c.what << listed;
        run_result verbose = run_fixture(tree.root.path(), {"-a", "-v"});
        std::string blocks = c.verbose;
        for (std::size_t at; (at = blocks.find(test_archive_path)) != std::string::npos;)
            blocks.replace(at, std::strlen(test_archive_path), tree.archive());
        EXPECT_EQ(verbose.out, blocks) << c.what << verbose;
        EXPECT_EQ(verbose.err, "") << c.what << verbose;
    }
}

}  // namespace
