// SPDX-License-Identifier: MIT
#include "locales/category_summaries.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// Items 0 to 13 of LC_IDENTIFICATION, in item order.
const char* const identification_labels[] = {
    "title",    "source",    "address",  "contact",     "email",        "telephone", "fax",
    "language", "territory", "audience", "application", "abbreviation", "revision",  "date",
};

constexpr std::uint32_t ctype_charmap_item = 14;

// The lines of a summary as they are gathered: each line's place in the
// text and how far into the data its value reaches.
class summary {
public:
    explicit summary(file_region data) : data_(data) {}

    // Adds the line of the non-empty value at the data offset that item k's
    // entry of the offset table gives, when the data holds it safely: an
    // item beyond the declared count (its "offset" would be text bytes), an
    // offset past the end, or a text whose zero byte is past the end gives
    // no line. The label is right-aligned in nine columns, as "%9s" would
    // have it.
    void add(std::uint32_t k, std::uint32_t item_count, const char* label)
    {
        if (k >= item_count)
            return;
        std::optional<std::uint32_t> offset = data_.u32_at(8 + 4 * std::uint64_t{k});
        if (!offset)
            return;
        std::optional<std::string_view> text = data_.text_at(*offset);
        if (!text || text->empty())
            return;
        const std::size_t begin = out_.size();
        const std::size_t width = std::strlen(label);
        if (width < 9)
            out_.append(9 - width, ' ');
        out_ += label;
        out_ += " | ";
        out_ += *text;
        out_ += '\n';
        lines_[count_++] = line{begin, out_.size(), *offset + text->size() + 1};
    }

    // The lines as the data holds them once read. Data found cut short
    // while its lines were read gives what data cut at that point would:
    // nothing when the cut took part of the offset table, else the lines
    // whose values lie wholly before it.
    std::string take(std::uint64_t table_end)
    {
        const std::uint64_t held = data_.held();
        if (held == data_.size())
            return std::move(out_);
        std::string kept;
        if (held < table_end)
            return kept;
        for (std::size_t i = 0; i < count_; ++i) {
            if (lines_[i].data_end <= held)
                kept.append(out_, lines_[i].begin, lines_[i].end - lines_[i].begin);
        }
        return kept;
    }

private:
    struct line {
        std::size_t begin;
        std::size_t end;
        std::uint64_t data_end;
    };
    file_region data_;
    std::string out_;
    std::array<line, 15> lines_{};
    std::size_t count_ = 0;
};

// The item count of compiled data of the kind that magic names, provided
// its offset table lies inside the data.
std::optional<std::uint32_t> open_category(file_region data, std::uint32_t magic)
{
    std::optional<std::uint32_t> found_magic = data.u32_at(0);
    std::optional<std::uint32_t> item_count = data.u32_at(4);
    if (!found_magic || *found_magic != magic || !item_count)
        return std::nullopt;
    if (!data.contains(8, 4 * std::uint64_t{*item_count}))
        return std::nullopt;
    return item_count;
}

std::uint64_t table_end(std::uint32_t item_count) { return 8 + 4 * std::uint64_t{item_count}; }

void print(const std::string& lines) { fputs(lines.c_str(), stdout); }

}  // namespace

std::string identification_summary(file_region data)
{
    std::optional<std::uint32_t> item_count = open_category(data, identification_magic);
    if (!item_count)
        return {};
    summary lines(data);
    std::uint32_t k = 0;
    for (const char* label : identification_labels)
        lines.add(k++, *item_count, label);
    return lines.take(table_end(*item_count));
}

std::string codeset_summary(file_region data)
{
    std::optional<std::uint32_t> item_count = open_category(data, ctype_magic);
    if (!item_count)
        return {};
    summary lines(data);
    lines.add(ctype_charmap_item, *item_count, "  codeset");
    return lines.take(table_end(*item_count));
}

void print_identification_summary(file_region data) { print(identification_summary(data)); }

void print_codeset_summary(file_region data) { print(codeset_summary(data)); }

void print_identification_summary(byte_view data)
{
    file_reader reader(data);
    print_identification_summary(file_region(reader, 0, data.size()));
}

void print_codeset_summary(byte_view data)
{
    file_reader reader(data);
    print_codeset_summary(file_region(reader, 0, data.size()));
}
