#include "charmaps/charmap_window.h"

std::optional<opened_charmap> charmap_window::next()
{
    // Each charmap is opened in directory order, exactly as it would be
    // alone; only the moment at which its decompressor starts moves earlier.
    while (opened_.size() <= ahead_) {
        const char* name = charmap_walk_next(walker_);
        if (name == nullptr)
            break;
        std::string copy(name);
        charmap_stream stream = charmap_file_open(directory_, name);
        opened_.push_back(opened_charmap{std::move(copy), std::move(stream)});
    }
    if (opened_.empty())
        return std::nullopt;
    std::optional<opened_charmap> front(std::move(opened_.front()));
    opened_.pop_front();
    return front;
}

void charmap_window::close(opened_charmap& charmap)
{
    child_process decompressor = charmap.stream.close_stream();
    if (decompressor)
        closing_.push_back(std::move(decompressor));
    while (!closing_.empty() && closing_.front().try_wait())
        closing_.pop_front();
    // Children rarely end out of order; the bound holds all the same.
    while (closing_.size() > ahead_)
        closing_.pop_front();  // waits for the oldest
}
