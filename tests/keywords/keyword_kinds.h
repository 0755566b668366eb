// SPDX-License-Identifier: MIT
// The keywords users may name, written down a second time, independently of
// the program's own table: the name, the item code it answers and how its
// value is printed. Tests check the program against this list, so a row
// that the program gets wrong (a wrong index, a wrong kind, a missing or
// misspelt name, a changed order) shows up as a difference.
#pragma once

#include <string>
#include <vector>

// Holds the expected categories and keywords as two tables, each built on first use and then
// shared by reference. The keyword table is filled by small helpers that add one row, a run of
// rows on consecutive indices, or ten numbered rows. The query tests turn a row's category and
// index into an item code, ask the C library for the value and format it by the row's kind. They
// compare the output row by row, so the order of the rows matters as much as their contents.
enum class printed_as {
    string,          // the value as it stands
    string_series,   // `count` consecutive items joined by ';'
    byte,            // the first byte as a signed number
    byte_string,     // every byte as a signed number, joined by ';'
    integer,         // the integer delivered in place of the pointer
    packed_strings,  // up to `count` NUL-separated strings joined by ';'
    integer_array,   // `count` 32-bit integers joined by ';'
    nothing,         // wide data: no output at all
};

// The query tests compute the item code as category * 65536 + index: height, category 7 and index
// 0, is 458752, and charmap, category 0 and index 14, is 14.
struct keyword_row {
    int category;  // the C library's category number
    int index;     // the item's index within the category
    std::string name;
    printed_as kind;
    // An exact number for string_series and integer_array, an upper limit for packed_strings; the
    // other kinds leave it at 0.
    int count = 0;
};

// The number is stored because position does not give it: LC_PAPER is the seventh entry but has
// number 7 only because 6 is left out.
struct category_row {
    int number;
    const char* name;
};

// In the order the program walks them; LC_ALL (6) has no entry.
inline const std::vector<category_row>& expected_categories()
{
    static const std::vector<category_row> categories{
        {0, "LC_CTYPE"},    {1, "LC_NUMERIC"},    {2, "LC_TIME"},         {3, "LC_COLLATE"},
        {4, "LC_MONETARY"}, {5, "LC_MESSAGES"},   {7, "LC_PAPER"},        {8, "LC_NAME"},
        {9, "LC_ADDRESS"},  {10, "LC_TELEPHONE"}, {11, "LC_MEASUREMENT"}, {12, "LC_IDENTIFICATION"},
    };
    return categories;
}

// Every keyword, category by category, in the order a whole category prints.
inline const std::vector<keyword_row>& expected_keywords()
{
    // The lambda is called at once, so the table is built a single time and the returned reference
    // stays valid for the rest of the process.
    static const std::vector<keyword_row> rows = [] {
        using k = printed_as;
        std::vector<keyword_row> r;
        auto add = [&r](int category, int index, const std::string& name, k kind, int count = 0) {
            r.push_back({category, index, name, kind, count});
        };
        // Several names of one kind on consecutive indices.
        auto run = [&add](int category, int first, std::initializer_list<const char*> names,
                          k kind) {
            // Passes no count, so kinds that need one have to go through add. A run from 43 with
            // two names fills 43 and 44.
            int index = first;
            for (const char* name : names)
                add(category, index++, name, kind);
        };
        // Puts the digit between stem and suffix: first 20 with "ctype-indigits" and "_mb" gives
        // ctype-indigits0_mb at 20 up to ctype-indigits9_mb at 29.
        auto digits = [&add](int category, int first, const char* stem, const char* suffix,
                             k kind) {
            for (int d = 0; d < 10; ++d)
                add(category, first + d, std::string(stem) + std::to_string(d) + suffix, kind);
        };

        // LC_CTYPE
        run(0, 0, {"ctype-class", "ctype-toupper"}, k::nothing);
        // Added singly because the indices have gaps: 2, 4 and 6 to 9 have no row.
        add(0, 3, "ctype-tolower", k::nothing);
        add(0, 5, "ctype-class32", k::nothing);
        // One item holds all the names, so the next index is 11 whatever the count of 32.
        add(0, 10, "ctype-class-names", k::packed_strings, 32);
        add(0, 11, "ctype-map-names", k::packed_strings, 32);
        add(0, 12, "ctype-width", k::byte_string);
        add(0, 13, "ctype-mb-cur-max", k::integer);
        add(0, 14, "charmap", k::string);
        run(0, 15, {"ctype-toupper32", "ctype-tolower32"}, k::nothing);
        run(0, 17, {"ctype-class-offset", "ctype-map-offset", "ctype-indigits_mb-len"}, k::integer);
        digits(0, 20, "ctype-indigits", "_mb", k::string);
        add(0, 30, "ctype-indigits_wc-len", k::integer);
        digits(0, 31, "ctype-indigits", "_wc", k::nothing);
        digits(0, 41, "ctype-outdigit", "_mb", k::string);
        // Unlike the wide input digits above, which print nothing, each wide output digit is a
        // single number and is printed.
        digits(0, 51, "ctype-outdigit", "_wc", k::integer);
        add(0, 61, "ctype-translit-tab-size", k::integer);
        run(0, 62,
            {"ctype-translit-from-idx", "ctype-translit-from-tbl", "ctype-translit-to-idx",
             "ctype-translit-to-tbl"},
            k::nothing);
        add(0, 66, "ctype-translit-default-missing-len", k::integer);
        add(0, 67, "ctype-translit-default-missing", k::nothing);
        add(0, 68, "ctype-translit-ignore-len", k::integer);
        add(0, 69, "ctype-translit-ignore", k::string);
        run(0, 70, {"map-to-nonascii", "nonascii-case"}, k::integer);

        // LC_NUMERIC
        run(1, 0, {"decimal_point", "thousands_sep"}, k::string);
        // The query tests expect a byte of 127 to print as -1, so the bytes 3 and 127 give 3;-1,
        // and an empty value gives -1.
        add(1, 2, "grouping", k::byte_string);
        run(1, 3, {"numeric-decimal-point-wc", "numeric-thousands-sep-wc"}, k::integer);
        add(1, 5, "numeric-codeset", k::string);

        // LC_TIME
        add(2, 0, "abday", k::string_series, 7);
        add(2, 7, "day", k::string_series, 7);
        add(2, 14, "abmon", k::string_series, 12);
        add(2, 26, "mon", k::string_series, 12);
        add(2, 38, "am_pm", k::string_series, 2);
        run(2, 40, {"d_t_fmt", "d_fmt", "t_fmt", "t_fmt_ampm"}, k::string);
        // Here the count of 100 only limits the strings read from one item, and era_year follows
        // directly at 45.
        add(2, 44, "era", k::packed_strings, 100);
        run(2, 45, {"era_year", "era_d_fmt"}, k::string);
        add(2, 47, "alt_digits", k::packed_strings, 100);
        run(2, 48, {"era_d_t_fmt", "era_t_fmt"}, k::string);
        add(2, 50, "time-era-num-entries", k::integer);
        add(2, 51, "time-era-entries", k::string);
        // A wide series has one row at its first index. The steps still match the series lengths:
        // 52, 59, 66, 78, 90 and then 92.
        add(2, 52, "wide-abday", k::nothing);
        add(2, 59, "wide-day", k::nothing);
        add(2, 66, "wide-abmon", k::nothing);
        add(2, 78, "wide-mon", k::nothing);
        add(2, 90, "wide-am_pm", k::nothing);
        run(2, 92,
            {"wide-d_t_fmt", "wide-d_fmt", "wide-t_fmt", "wide-t_fmt_ampm", "wide-era_year",
             "wide-era_d_fmt", "wide-alt_digits", "wide-era_d_t_fmt", "wide-era_t_fmt"},
            k::nothing);
        add(2, 101, "week-ndays", k::byte);
        // An integer between byte items, because it holds a whole date such as 19971130, which no
        // byte could.
        add(2, 102, "week-1stday", k::integer);
        run(2, 103, {"week-1stweek", "first_weekday", "first_workday", "cal_direction"}, k::byte);
        run(2, 107, {"timezone", "date_fmt"}, k::string);
        add(2, 109, "wide-date_fmt", k::nothing);
        add(2, 110, "time-codeset", k::string);
        // Twelve strings at 111 to 122, then their wide forms from 123; the next pair repeats this
        // from 135 and 147.
        add(2, 111, "alt_mon", k::string_series, 12);
        add(2, 123, "wide-alt_mon", k::nothing);
        add(2, 135, "ab_alt_mon", k::string_series, 12);
        add(2, 147, "wide-ab_alt_mon", k::nothing);

        // LC_COLLATE
        add(3, 0, "collate-nrules", k::integer);
        add(3, 1, "collate-rulesets", k::string);
        run(3, 2, {"collate-tablemb", "collate-weightmb", "collate-extramb", "collate-indirectmb"},
            k::nothing);
        // Starts a new run because indices 6 to 8 have no row.
        run(3, 9, {"collate-tablewc", "collate-weightwc", "collate-extrawc", "collate-indirectwc"},
            k::nothing);
        add(3, 13, "collate-symb-hash-sizemb", k::integer);
        run(3, 14,
            {"collate-symb-tablemb", "collate-symb-extramb", "collate-collseqmb",
             "collate-collseqwc"},
            k::nothing);
        add(3, 18, "collate-codeset", k::string);

        // LC_MONETARY
        run(4, 0, {"int_curr_symbol", "currency_symbol", "mon_decimal_point", "mon_thousands_sep"},
            k::string);
        add(4, 4, "mon_grouping", k::byte_string);
        run(4, 5, {"positive_sign", "negative_sign"}, k::string);
        // Single bytes, where 127 prints as 127 and not as the -1 it gives in mon_grouping.
        run(4, 7,
            {"int_frac_digits", "frac_digits", "p_cs_precedes", "p_sep_by_space", "n_cs_precedes",
             "n_sep_by_space", "p_sign_posn", "n_sign_posn"},
            k::byte);
        add(4, 15, "crncystr", k::string);
        run(4, 16,
            {"int_p_cs_precedes", "int_p_sep_by_space", "int_n_cs_precedes", "int_n_sep_by_space",
             "int_p_sign_posn", "int_n_sign_posn"},
            k::byte);
        run(4, 22, {"duo_int_curr_symbol", "duo_currency_symbol"}, k::string);
        run(4, 24,
            {"duo_int_frac_digits", "duo_frac_digits", "duo_p_cs_precedes", "duo_p_sep_by_space",
             "duo_n_cs_precedes", "duo_n_sep_by_space", "duo_int_p_cs_precedes",
             "duo_int_p_sep_by_space", "duo_int_n_cs_precedes", "duo_int_n_sep_by_space",
             "duo_p_sign_posn", "duo_n_sign_posn", "duo_int_p_sign_posn", "duo_int_n_sign_posn"},
            k::byte);
        run(4, 38, {"uno_valid_from", "uno_valid_to", "duo_valid_from", "duo_valid_to"},
            k::integer);
        // Both numbers lie behind one item, so the next row is at 43 and not 44.
        add(4, 42, "conversion_rate", k::integer_array, 2);
        run(4, 43, {"monetary-decimal-point-wc", "monetary-thousands-sep-wc"}, k::integer);
        add(4, 45, "monetary-codeset", k::string);

        // LC_MESSAGES
        run(5, 0, {"yesexpr", "noexpr", "yesstr", "nostr", "messages-codeset"}, k::string);

        // LC_PAPER
        run(7, 0, {"height", "width"}, k::integer);
        add(7, 2, "paper-codeset", k::string);

        // LC_NAME
        run(8, 0,
            {"name_fmt", "name_gen", "name_mr", "name_mrs", "name_miss", "name_ms", "name-codeset"},
            k::string);

        // LC_ADDRESS
        run(9, 0,
            {"postal_fmt", "country_name", "country_post", "country_ab2", "country_ab3",
             "country_car"},
            k::string);
        add(9, 6, "country_num", k::integer);
        run(9, 7,
            {"country_isbn", "lang_name", "lang_ab", "lang_term", "lang_lib", "address-codeset"},
            k::string);

        // LC_TELEPHONE
        run(10, 0, {"tel_int_fmt", "tel_dom_fmt", "int_select", "int_prefix", "telephone-codeset"},
            k::string);

        // LC_MEASUREMENT
        add(11, 0, "measurement", k::byte);
        add(11, 1, "measurement-codeset", k::string);

        // LC_IDENTIFICATION
        run(12, 0,
            {"title", "source", "address", "contact", "email", "tel", "fax", "language",
             "territory", "audience", "application", "abbreviation", "revision", "date"},
            k::string);
        // The 13 items run from 14 to 26 and so take in the code set at 15, which also has its own
        // row below. The query tests expect the category text, the code set and then eleven empty
        // fields.
        add(12, 14, "category", k::string_series, 13);
        add(12, 15, "identification-codeset", k::string);
        return r;
    }();
    // The query tests require exactly 230 rows, so adding or removing a keyword means changing
    // that number too.
    return rows;
}
