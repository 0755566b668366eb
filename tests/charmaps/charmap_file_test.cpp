// SPDX-License-Identifier: MIT
#include "charmaps/charmap_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "charmaps/descriptor_room.h"
#include "support/charmap_tree.h"
#include "support/temp_dir.h"

namespace {

std::string read_all(FILE* stream)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        text.append(buffer, got);
        if (got > 0)
            continue;
        // A read interrupted by a signal is not the end of the stream.
        if (!std::ferror(stream) || errno != EINTR)
            return text;
        std::clearerr(stream);
    }
}

// Sets PATH for one test and puts the old value back afterwards.
class scoped_path {
public:
    explicit scoped_path(const std::string& value)
    {
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~scoped_path()
    {
        if (old_)
            setenv("PATH", old_->c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    std::optional<std::string> old_;
};

enum class form { plain, gzip, bzip2, none };

// What a charmap directory holds under one name, and which form the opener
// must read: each form holds a text of its own, so the text read says which
// candidate was opened.
struct forms_case {
    const char* what;
    bool plain;
    bool gz;
    bool bz2;
    // The plain candidate is something other than a readable regular file.
    enum { regular, self_loop, directory, fifo } plain_kind;
    enum { gz_regular, gz_directory, gz_fifo } gz_kind;
    form expected;
};

const forms_case forms_cases[] = {
    {"plain alone", true, false, false, forms_case::regular, forms_case::gz_regular, form::plain},
    {"gz alone", false, true, false, forms_case::regular, forms_case::gz_regular, form::gzip},
    {"bz2 alone", false, false, true, forms_case::regular, forms_case::gz_regular, form::bzip2},
    {"plain beside gz", true, true, false, forms_case::regular, forms_case::gz_regular,
     form::plain},
    {"plain beside both", true, true, true, forms_case::regular, forms_case::gz_regular,
     form::plain},
    {"gz beside bz2", false, true, true, forms_case::regular, forms_case::gz_regular, form::gzip},
    {"unopenable plain beside gz", true, true, false, forms_case::self_loop, forms_case::gz_regular,
     form::gzip},
    {"directory as plain beside gz", true, true, false, forms_case::directory,
     forms_case::gz_regular, form::gzip},
    {"FIFO as plain beside gz", true, true, false, forms_case::fifo, forms_case::gz_regular,
     form::gzip},
    {"directory as gz beside bz2", false, true, true, forms_case::regular, forms_case::gz_directory,
     form::bzip2},
    {"FIFO as gz beside bz2", false, true, true, forms_case::regular, forms_case::gz_fifo,
     form::bzip2},
    {"nothing", false, false, false, forms_case::regular, forms_case::gz_regular, form::none},
    {"only a directory as gz", false, true, false, forms_case::regular, forms_case::gz_directory,
     form::none},
};

const char* const plain_text = "<code_set_name> PLAIN\nCHARMAP\n";
const char* const gzip_text = "<code_set_name> FROM_GZIP\nCHARMAP\n";
const char* const bzip2_text = "<code_set_name> FROM_BZIP2\nCHARMAP\n";

void build_forms(const temp_dir& dir, const forms_case& c)
{
    std::string base = dir / "CM";
    if (c.plain) {
        switch (c.plain_kind) {
        case forms_case::regular: write_file(base, plain_text); break;
        case forms_case::self_loop: make_symlink("CM", base); break;
        case forms_case::directory: make_dirs(base); break;
        case forms_case::fifo: ASSERT_EQ(mkfifo(base.c_str(), 0600), 0); break;
        }
    }
    if (c.gz) {
        switch (c.gz_kind) {
        case forms_case::gz_regular:
            write_compressed(dir / "gz/CM", gzip_text, "gzip");
            ASSERT_EQ(rename((dir / "gz/CM.gz").c_str(), (base + ".gz").c_str()), 0);
            break;
        case forms_case::gz_directory: make_dirs(base + ".gz"); break;
        case forms_case::gz_fifo: ASSERT_EQ(mkfifo((base + ".gz").c_str(), 0600), 0); break;
        }
    }
    if (c.bz2) {
        write_compressed(dir / "bz2/CM", bzip2_text, "bzip2");
        ASSERT_EQ(rename((dir / "bz2/CM.bz2").c_str(), (base + ".bz2").c_str()), 0);
    }
}

TEST(charmap_file, opens_plain_then_gz_then_bz2)
{
    // An opener that waited for a FIFO's writer would hang here for good.
    alarm(60);
    for (const auto& c : forms_cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        build_forms(dir, c);
        std::vector<int> fds_before = open_descriptors();
        {
            charmap_stream stream = charmap_file_open(dir.path().c_str(), "CM");
            switch (c.expected) {
            case form::plain:
                ASSERT_TRUE(stream);
                EXPECT_EQ(read_all(stream.get()), plain_text);
                EXPECT_EQ(stream.decompressor_id(), 0) << "no child for a plain file";
                break;
            case form::gzip:
                ASSERT_TRUE(stream);
                EXPECT_EQ(read_all(stream.get()), gzip_text);
                EXPECT_NE(stream.decompressor_id(), 0);
                break;
            case form::bzip2:
                ASSERT_TRUE(stream);
                EXPECT_EQ(read_all(stream.get()), bzip2_text);
                EXPECT_NE(stream.decompressor_id(), 0);
                break;
            case form::none: EXPECT_FALSE(stream); break;
            }
            if (stream.decompressor_id() != 0) {
                // Read to its end, the decompressor ends by itself.
                int status = stream.close_stream().wait();
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            }
        }
        EXPECT_EQ(open_descriptors(), fds_before);
        EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
    }
    alarm(0);
}

TEST(charmap_file, directory_may_end_in_slash_or_be_empty)
{
    temp_dir dir;
    write_file(dir / "CM", plain_text);
    charmap_stream with_slash = charmap_file_open((dir.path() + "/").c_str(), "CM");
    ASSERT_TRUE(with_slash);
    EXPECT_EQ(read_all(with_slash.get()), plain_text);
    // An empty directory means the root: the name is then a path from it.
    std::string from_root = (dir / "CM").substr(1);
    charmap_stream from_empty = charmap_file_open("", from_root.c_str());
    ASSERT_TRUE(from_empty);
    EXPECT_EQ(read_all(from_empty.get()), plain_text);
}

TEST(charmap_file, missing_gzip_on_path_falls_back_to_bz2_and_leaks_nothing)
{
    temp_dir dir;
    write_compressed(dir / "ONLY_GZ", gzip_text, "gzip");
    write_compressed(dir / "BOTH", gzip_text, "gzip");
    write_compressed(dir / "BOTH", bzip2_text, "bzip2");
    make_program_dir(dir / "bin", {"bzip2"});
    scoped_path path(dir / "bin");

    std::vector<int> fds_before = open_descriptors();
    EXPECT_FALSE(charmap_file_open(dir.path().c_str(), "ONLY_GZ"));
    EXPECT_EQ(open_descriptors(), fds_before);
    {
        charmap_stream stream = charmap_file_open(dir.path().c_str(), "BOTH");
        ASSERT_TRUE(stream);
        EXPECT_EQ(read_all(stream.get()), bzip2_text);
    }
    EXPECT_EQ(open_descriptors(), fds_before);
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
}

TEST(charmap_file, path_too_long_for_the_system_is_unreachable_not_absent)
{
    // What the directory names but no path can reach is a loss the
    // listing reports; a charmap with no form at all is not.
    temp_dir dir;
    const std::string too_long = dir.path() + "/" + std::string(5000, 'x');
    const std::string long_name(300, 'n');  // longer than any name a directory holds
    const struct {
        const char* what;
        std::string directory;
        std::string name;
        charmap_failure failure;
        int unread_error;
    } cases[] = {
        {"directory too long", too_long, "CM", charmap_failure::unreachable, ENAMETOOLONG},
        {"name too long", dir.path(), long_name, charmap_failure::absent, 0},
        {"no form at all", dir.path(), "CM", charmap_failure::absent, 0},
    };
    std::vector<int> fds_before = open_descriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        charmap_stream stream = charmap_file_open(c.directory.c_str(), c.name.c_str());
        EXPECT_FALSE(stream);
        EXPECT_EQ(stream.failure(), c.failure);
        EXPECT_EQ(stream.unread_error(), c.unread_error);
    }
    EXPECT_EQ(open_descriptors(), fds_before);
}

TEST(charmap_file, damaged_gz_gives_what_gzip_wrote_and_its_failure)
{
    temp_dir dir;
    write_file(dir / "CM.gz", "this is not a gzip archive\n");
    charmap_stream stream = charmap_file_open(dir.path().c_str(), "CM");
    ASSERT_TRUE(stream);
    EXPECT_EQ(read_all(stream.get()), "");
    int status = stream.close_stream().wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
}

TEST(charmap_file, truncated_gz_gives_text_up_to_the_damage)
{
    temp_dir dir;
    std::string text = charmap_text({"<code_set_name> TRUNCATED"}, 200000);
    write_compressed(dir / "CM", text, "gzip");
    std::string archive = read_file(dir / "CM.gz");
    write_file(dir / "CM.gz", archive.substr(0, archive.size() / 2));
    charmap_stream stream = charmap_file_open(dir.path().c_str(), "CM");
    ASSERT_TRUE(stream);
    std::string got = read_all(stream.get());
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), text.size());
    EXPECT_EQ(got, text.substr(0, got.size()));
}

// A charmap large enough that its decompressor is still writing when the
// stream is closed after the first line.
std::string large_compressed(const temp_dir& dir, const std::string& name,
                             const std::string& program)
{
    write_compressed(dir / name, charmap_text({"<code_set_name> " + name}, 100000), program);
    return name;
}

int close_after_first_line(const temp_dir& dir, const std::string& name)
{
    charmap_stream stream = charmap_file_open(dir.path().c_str(), name.c_str());
    if (!stream)
        return -1;
    char line[256];
    if (std::fgets(line, sizeof line, stream.get()) == nullptr)
        return -1;
    // Left to itself rather than ended, so that what ends it is its next
    // write into the closed pipe.
    return stream.close_stream().wait();
}

TEST(charmap_file, decompressor_closed_early_ends_by_sigpipe_even_if_we_ignore_or_block_it)
{
    temp_dir dir;
    large_compressed(dir, "BIG", "gzip");
    large_compressed(dir, "BIG2", "bzip2");

    struct sigaction ignore {
    }, old_action{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_action);
    for (const char* name : {"BIG", "BIG2"}) {
        int status = close_after_first_line(dir, name);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << name << " " << status;
    }

    sigset_t pipe_signal, old_mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_signal, &old_mask);
    for (const char* name : {"BIG", "BIG2"}) {
        int status = close_after_first_line(dir, name);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << name << " " << status;
    }
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGPIPE, &old_action, nullptr);
}

TEST(charmap_file, closing_ends_a_decompressor_that_stopped_writing_after_the_header)
{
    // A gzip that sends the header and then blocks, as one reading a hung
    // network file would: closing must not wait for it. It blocks for far
    // longer than the test may run, so that only a signal ends it before
    // the close could return: a close that waited for it would hang, which
    // the suite's timeout ends.
    temp_dir dir;
    make_dirs(dir / "bin");
    write_file(dir / "bin/gzip", "#!/bin/sh\nprintf '<code_set_name> STALLED\\nCHARMAP\\n'\n"
                                 "exec /bin/sleep 3600\n");
    std::filesystem::permissions(dir / "bin/gzip", std::filesystem::perms::owner_all);
    write_file(dir / "CM.gz", "read by no real gzip\n");
    scoped_path path(dir / "bin");

    charmap_stream stream = charmap_file_open(dir.path().c_str(), "CM");
    ASSERT_TRUE(stream);
    char line[256];
    ASSERT_NE(std::fgets(line, sizeof line, stream.get()), nullptr);
    EXPECT_STREQ(line, "<code_set_name> STALLED\n");
    int status = stream.close();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
}

TEST(charmap_file, refused_descriptor_stops_the_search_and_says_why)
{
    temp_dir dir;
    write_file(dir / "PLAIN", plain_text);
    write_compressed(dir / "gz/PLAIN", gzip_text, "gzip");
    ASSERT_EQ(rename((dir / "gz/PLAIN.gz").c_str(), (dir / "PLAIN.gz").c_str()), 0);
    write_compressed(dir / "COMPRESSED", gzip_text, "gzip");
    write_compressed(dir / "COMPRESSED", bzip2_text, "bzip2");
    const struct {
        const char* what;
        const char* name;
        std::size_t free;  // descriptors left to open
        charmap_failure failure;
        const char* text;  // what the stream reads, when there is one
    } cases[] = {
        // Without the plain form's descriptor, a compressed form must not
        // be read in its place.
        {"plain form refused", "PLAIN", 0, charmap_failure::short_of_resources, nullptr},
        {"plain form fits", "PLAIN", 1, charmap_failure::none, plain_text},
        // The archive is there, its pipe cannot be made: bzip2 must not be
        // tried in gzip's place.
        {"pipe refused", "COMPRESSED", 1, charmap_failure::short_of_resources, nullptr},
        // The child opens the archive itself: the pipe is all it costs.
        {"decompressor fits", "COMPRESSED", 2, charmap_failure::none, gzip_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> fds_before = open_descriptors();
        charmap_stream stream;
        {
            scoped_descriptor_room room(c.free);
            stream = charmap_file_open(dir.path().c_str(), c.name);
        }
        EXPECT_EQ(stream.failure(), c.failure);
        // A refusal carries its reason, for the listing to report.
        EXPECT_EQ(stream.error_number(),
                  c.failure == charmap_failure::short_of_resources ? EMFILE : 0);
        if (c.text != nullptr) {
            ASSERT_TRUE(stream);
            EXPECT_EQ(read_all(stream.get()), c.text);
        } else {
            EXPECT_FALSE(stream);
            EXPECT_EQ(stream.decompressor_id(), 0);
        }
        stream.close();
        EXPECT_EQ(open_descriptors(), fds_before);
        EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
    }
}

std::string descriptor_target(const std::string& pid, int fd)
{
    char target[256];
    std::string link = "/proc/" + pid + "/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length < 0 ? "" : std::string(target, static_cast<std::size_t>(length));
}

TEST(charmap_file, decompressor_holds_no_other_charmaps_descriptors)
{
    temp_dir dir;
    large_compressed(dir, "FIRST", "gzip");
    large_compressed(dir, "SECOND", "gzip");
    write_file(dir / "PLAIN", plain_text);

    charmap_stream first = charmap_file_open(dir.path().c_str(), "FIRST");
    charmap_stream plain = charmap_file_open(dir.path().c_str(), "PLAIN");
    charmap_stream second = charmap_file_open(dir.path().c_str(), "SECOND");
    ASSERT_TRUE(first && plain && second);
    std::string ours[] = {descriptor_target("self", fileno(first.get())),
                          descriptor_target("self", fileno(plain.get()))};
    std::string child = std::to_string(second.decompressor_id());
    // Standard input is the archive and standard output the child's own
    // pipe; nothing else of ours may have been handed down.
    for (int fd : open_descriptors(child)) {
        std::string target = descriptor_target(child, fd);
        for (const auto& mine : ours)
            EXPECT_NE(target, mine) << "descriptor " << fd;
    }
    EXPECT_EQ(descriptor_target(child, 0), dir / "SECOND.gz");
    if (HasFailure()) {
        // The second child would keep the first one's pipe open: end it
        // first, or closing the first would wait for ever.
        second.close();
        return;
    }
    // With no other holder of its pipe, the first child ends once the pipe
    // is closed, although the second one is still running.
    int status = first.close_stream().wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

}  // namespace
