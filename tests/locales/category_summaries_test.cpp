// SPDX-License-Identifier: MIT
// The identification and code-set lines read from compiled data.
#include "locales/category_summaries.h"

#include <gtest/gtest.h>
#include <random>

#include "locales/locales_test_support.h"
#include "support/category_writer.h"

namespace {

// The printer writes to standard output, so its text is captured there, and the input is first
// copied into an exact_buffer so that a read one byte past the data leaves the block.
std::string identification_lines(const std::string& data)
{
    exact_buffer buffer(data);
    return captured_stdout([&] { print_identification_summary(buffer.view()); });
}

std::string codeset_lines(const std::string& data)
{
    exact_buffer buffer(data);
    return captured_stdout([&] { print_codeset_summary(buffer.view()); });
}

// Listed in item order: the position in this vector is the item number, so Title is item 0, Tel
// item 5 and Date item 13. The values all differ, so a label paired with the wrong item shows in
// the output.
const std::vector<std::string> all_fields = {
    "Title", "Source", "Address", "Contact", "E-mail", "Tel", "Fax",
    "Lang",  "Terr",   "Aud",     "App",     "Abbr",   "Rev", "Date",
};

TEST(identification_summary, prints_every_field_with_nine_column_labels)
{
    // Nine is a minimum width. Shorter labels are padded on the left, while "application" and
    // "abbreviation", with 11 and 12 letters, are printed whole and push their bar to the right.
    EXPECT_EQ(identification_lines(identification_data(all_fields)), "    title | Title\n"
                                                                     "   source | Source\n"
                                                                     "  address | Address\n"
                                                                     "  contact | Contact\n"
                                                                     "    email | E-mail\n"
                                                                     "telephone | Tel\n"
                                                                     "      fax | Fax\n"
                                                                     " language | Lang\n"
                                                                     "territory | Terr\n"
                                                                     " audience | Aud\n"
                                                                     "application | App\n"
                                                                     "abbreviation | Abbr\n"
                                                                     " revision | Rev\n"
                                                                     "     date | Date\n");
}

TEST(identification_summary, leaves_out_empty_fields)
{
    // S is item 1 and T is item 5, so the labels must follow the item number and not the count of
    // lines printed so far.
    EXPECT_EQ(identification_lines(identification_data({"", "S", "", "", "", "T"})),
              "   source | S\n"
              "telephone | T\n");
}

TEST(identification_summary, all_fields_empty_prints_nothing)
{
    EXPECT_EQ(identification_lines(identification_data({})), "");
}

TEST(identification_summary, value_with_newline_is_printed_whole)
{
    EXPECT_EQ(identification_lines(identification_data({"two\nlines"})),
              "    title | two\nlines\n");
}

TEST(identification_summary, long_value_is_printed_whole)
{
    std::string value(10000, 'x');
    EXPECT_EQ(identification_lines(identification_data({value})), "    title | " + value + "\n");
}

TEST(identification_summary, items_after_the_fourteenth_are_not_printed)
{
    // Sixteen items give the data valid texts at items 14 and 15, so the printer has to stop by
    // its own list of labels and not by the count in the header.
    std::vector<std::string> items(all_fields);
    items.push_back("category item");
    items.push_back("another");
    std::string out = identification_lines(write_category(identification_magic_word, items).bytes);
    EXPECT_EQ(out.find("category item"), std::string::npos) << out;
}

TEST(codeset_summary, prints_item_fourteen)
{
    // Items are counted from zero, so the code set is the fifteenth entry of the offset table.
    EXPECT_EQ(codeset_lines(ctype_data("UTF-8")), "  codeset | UTF-8\n");
}

TEST(codeset_summary, empty_codeset_prints_nothing)
{
    EXPECT_EQ(codeset_lines(ctype_data("")), "");
}

TEST(category_summaries, data_of_another_category_prints_nothing)
{
    // Both inputs are well formed; it is the category that is wrong. Without a check of the
    // leading magic word, items of one category would be printed under the labels of the other.
    EXPECT_EQ(identification_lines(ctype_data("UTF-8")), "");
    EXPECT_EQ(codeset_lines(identification_data(all_fields)), "");
}

// A table of malformed data: what each case prints, and, since the
// sanitizer build reads from a block of exactly the data's size, that
// nothing outside it is read.
struct malformed_case {
    const char* what;
    std::string data;
    std::string expected;
};

// The data comes in by value, so the caller's good image can serve for several cases. The item's
// text stays where it was and its offset word alone changes.
std::string with_offset(std::string data, std::size_t item, std::uint32_t offset)
{
    put_u32(data, category_image::offset_word(item), offset);
    return data;
}

// The count is the second word, straight after the magic. The offsets and texts are left as they
// were, so the header now disagrees with the table that follows it.
std::string with_count(std::string data, std::uint32_t count)
{
    put_u32(data, 4, count);
    return data;
}

std::vector<malformed_case> malformed_identification_cases()
{
    const std::string good = identification_data({"T", "S"});
    // The offset word of the item after the last one, 8 + 4 * count, is also the first byte past
    // the table.
    const std::uint64_t table_end = category_image::offset_word(identification_item_count);
    // Two counts are worked out to slip past a careless size test. 0x40000001 * 4 is 0x100000004,
    // which is 4 in 32 bits, so the table would seem to end at byte 12. (size - 8) / 4 + 1 is the
    // smallest count that does not fit: for 80 bytes it is 19, and the table would end at 84. The
    // offsets are still good in both, so the refusal has to come from the size test.
    return {
        {"empty", "", ""},
        {"magic only", good.substr(0, 4), ""},
        {"seven bytes", good.substr(0, 7), ""},
        {"header without offset table", good.substr(0, 8), ""},
        {"one byte short of its offset table", good.substr(0, table_end - 1), ""},
        {"offset table only: every offset past the end", good.substr(0, table_end), ""},
        {"item count that wraps 32 bits when multiplied", with_count(good, 0x40000001), ""},
        {"offset table one word longer than the data, every offset read inside",
         with_count(good, static_cast<std::uint32_t>((good.size() - 8) / 4 + 1)), ""},
        {"item count of 0xffffffff", with_count(good, 0xffffffff), ""},
        {"title offset past the end: only the title is lost",
         with_offset(good, 0, static_cast<std::uint32_t>(good.size())), "   source | S\n"},
        {"title offset far past the end", with_offset(good, 0, 0xfffffff0), "   source | S\n"},
        {"text without its zero byte (the data cut inside the last text)",
         [&] {
             std::string d = identification_data(
                 {"T", "S", "", "", "", "", "", "", "", "", "", "", "", "", "", "last"});
             // The byte dropped is the zero that ends the last text. T and S keep theirs and are
             // still printed.
             return d.substr(0, d.size() - 1);
         }(),
         "    title | T\n   source | S\n"},
        {"fewer items than the printer reads: items past the count are not read",
         write_category(identification_magic_word, {"T", "S", "A"}).bytes,
         "    title | T\n   source | S\n  address | A\n"},
        {"fewer items than the printer reads, followed by a word that reads as an offset",
         [] {
             // Two items; the word after their offsets points at the
             // first text, as item 2's offset would.
             std::string d;
             // The table ends at 8 + 2 * 4 = 16, the extra word fills bytes 16 to 19, and the
             // texts start at 20 with T and at 22 with S. A printer that ignored the count would
             // take the extra word for item 2 and add an address line with T.
             put_u32(d, 0, identification_magic_word);
             put_u32(d, 4, 2);
             put_u32(d, 8, 20);
             put_u32(d, 12, 22);
             put_u32(d, 16, 20);
             // The length is given because a string built from the bare literal would end at its
             // first zero byte.
             return d + std::string("T\0S\0", 4);
         }(),
         "    title | T\n   source | S\n"},
        {"zero items", write_category(identification_magic_word, {}).bytes, ""},
    };
}

TEST(identification_summary, malformed_data_prints_only_what_lies_inside)
{
    for (const malformed_case& c : malformed_identification_cases())
        EXPECT_EQ(identification_lines(c.data), c.expected) << c.what;
}

TEST(codeset_summary, malformed_data_prints_only_what_lies_inside)
{
    const std::string good = ctype_data("UTF-8");
    const std::uint64_t table_end = category_image::offset_word(ctype_item_count);
    std::vector<malformed_case> cases = {
        {"empty", "", ""},
        {"one byte short of its offset table", good.substr(0, table_end - 1), ""},
        {"codeset offset past the end",
         with_offset(good, ctype_charmap_index, static_cast<std::uint32_t>(good.size())), ""},
        {"codeset without its zero byte (the data cut after its last letter)",
         [] {
             // With fifteen items the code set is the last one, so a cut at its end harms no other
             // text.
             std::vector<std::string> items(15);
             items[14] = "UTF-8";
             category_image image = write_category(ctype_magic_word, items);
             // The 5 keeps the letters of UTF-8 and drops the zero byte after them. The whole name
             // is there, yet nothing may be printed, since the end of the text lies outside the
             // data.
             return image.bytes.substr(0, image.text_offsets[14] + 5);
         }(),
         ""},
        {"only fourteen items",
         write_category(ctype_magic_word, std::vector<std::string>(14, "x")).bytes, ""},
        {"fifteen items",
         [] {
             // Fifteen is the smallest count that includes item 14; the row before, with fourteen
             // items, ends at item 13.
             std::vector<std::string> items(15);
             items[14] = "ISO-8859-1";
             return write_category(ctype_magic_word, items).bytes;
         }(),
         "  codeset | ISO-8859-1\n"},
        {"item count that wraps 32 bits", with_count(good, 0x40000001), ""},
        {"offset table one word longer than the data, every offset read inside",
         with_count(good, static_cast<std::uint32_t>((good.size() - 8) / 4 + 1)), ""},
    };
    for (const malformed_case& c : cases)
        EXPECT_EQ(codeset_lines(c.data), c.expected) << c.what;
}

TEST(identification_summary, exact_size_of_offset_table_passes_the_size_test)
{
    // Size 8 + 4 * count exactly: the table test passes; the texts that lie
    // inside (offsets pointing back into the header) are still readable.
    std::string data;
    put_u32(data, 0, identification_magic_word);
    put_u32(data, 4, 1);
    put_u32(data, 8, 6);  // bytes 6..7 of the count word: "\0\0" -> empty text
    EXPECT_EQ(identification_lines(data), "");
    // Eleven bytes are one short of the 8 + 4 * 1 = 12 that the header asks for, so this time the
    // table itself does not fit.
    data.resize(data.size() - 1);
    EXPECT_EQ(identification_lines(data), "");
}

// Random corruptions, for the sanitizer build: nothing outside the data is
// read, whatever its words say.
TEST(category_summaries, random_corruptions_stay_inside_the_data)
{
    const std::string identification = identification_data(all_fields);
    const std::string ctype = ctype_data("UTF-8");
    // The constant seed gives the same sequence in every run, so a failure can be repeated.
    std::mt19937 random(1119);
    for (int round = 0; round < 3000; ++round) {
        for (const std::string* good : {&identification, &ctype}) {
            std::string data = *good;
            for (int changes = 1 + static_cast<int>(random() % 3); changes > 0; --changes) {
                // The offsets are multiples of four from 0 to 92, so the magic and the count can
                // be hit as well as the item offsets.
                std::uint64_t at = (random() % 24) * 4;  // the header and offset table
                // About half the values are the size or one or two less, where an off-by-one in a
                // bounds check would show. The others are arbitrary 32-bit words.
                std::uint32_t value = random() % 2 ? static_cast<std::uint32_t>(data.size())
                                                         - static_cast<std::uint32_t>(random() % 3)
                                                   : static_cast<std::uint32_t>(random());
                put_u32(data, at, value);
            }
            // About a third of the images are also cut, to a length from 0 to one byte less than
            // before.
            if (random() % 3 == 0)
                data.resize(random() % data.size());
            // The returned text is ignored because there is no expected output here: the run
            // passes if no read is reported. Both printers get each image, so they also meet data
            // of the other category.
            identification_lines(data);
            codeset_lines(data);
        }
    }
}

}  // namespace
