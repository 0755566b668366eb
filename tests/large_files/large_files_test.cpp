// SPDX-License-Identifier: MIT
// Files larger than a 32-bit offset can express: on a 32-bit target they are
// read as on a 64-bit one, through the program. The files are sparse, so
// that gigabytes cost the disk nothing; on a file system that cannot hold
// them sparse, the cases skip and say why.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/archive_writer.h"
#include "support/charmap_tree.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/unique_fd.h"

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30;

// Writes contents at the start of path and extends the file to size bytes
// with a hole. Gives the reason when the file system refuses the size or
// would store the hole, so that the caller can skip. The 64-bit calls are
// named, so that the fixture is made whatever offsets the build uses.
std::string write_sparse(const std::string& path, const std::string& contents, std::uint64_t size)
{
    write_file(path, contents);
    unique_fd fd(open64(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd)
        return "cannot open " + path + ": " + std::strerror(errno);
    if (ftruncate64(fd.get(), static_cast<off64_t>(size)) != 0)
        return "the file system holds no file of " + std::to_string(size) + " bytes in " + path
               + ": " + std::strerror(errno);
    struct stat64 status;
    if (fstat64(fd.get(), &status) != 0)
        return "cannot examine " + path + ": " + std::strerror(errno);
    if (static_cast<std::uint64_t>(status.st_size) != size)
        return "the file system did not extend " + path;
    if (static_cast<std::uint64_t>(status.st_blocks) * 512 > 64 * mebibyte)
        return "the file system holds no sparse files (" + path + ")";
    return "";
}

const std::string machine_path = "PATH=/usr/bin:/bin";

#if defined(__SANITIZE_THREAD__)
constexpr bool thread_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool thread_sanitizer = true;
#else
constexpr bool thread_sanitizer = false;
#endif
#else
constexpr bool thread_sanitizer = false;
#endif

// Why an archive of `size` bytes is not listed in this build, or "" when it
// is. The listing searches the mapped archive backwards for its last zero
// byte, which in these files is the last byte of all, one page from the end.
// ThreadSanitizer takes every byte of the range given to memrchr as read and
// records each in its shadow memory, up to four times the archive's size:
// the file costs nothing, but its shadow about 9 GiB at 2.2 GiB and 16 GiB
// at 4 GiB, on disk as on a tmpfs, enough to get the suite killed on a
// machine of ordinary size. The other builds run these cases, the one
// sanitized for addresses included, whose shadow is only read.
std::string archive_skip_reason(std::uint64_t size)
{
    if (!thread_sanitizer)
        return "";
    return "ThreadSanitizer's shadow of an archive of " + std::to_string(size / mebibyte)
           + " MiB searched whole would take up to " + std::to_string(4 * size / mebibyte)
           + " MiB of memory";
}

// Whether a process of the target, as it runs here, can map `size` bytes in
// one piece. How much address space a process gets is the target's and
// the emulator's affair (a 32-bit process has 4 GiB on a 64-bit x86
// kernel, 2 GiB on MIPS hardware and about 1 GiB under qemu-mipsel), so
// this process, which runs on the same machine or emulator as the program
// it starts, asks for it: the program, started afresh with less of its
// address space taken, fits whatever fits here.
bool address_space_holds(std::uint64_t size)
{
    if (size > SIZE_MAX)
        return false;
    void* area = mmap(nullptr, static_cast<std::size_t>(size), PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        return false;
    munmap(area, static_cast<std::size_t>(size));
    return true;
}

// The listing of an archive that the program maps whole: its locales where
// the address space holds the file, and memory exhaustion elsewhere, which
// is not an archive that holds nothing.
void expect_archive_listing(const run_result& result, std::uint64_t size,
                            const std::string& listing)
{
    if (address_space_holds(size)) {
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, listing) << result;
        EXPECT_EQ(result.err, "") << result;
    } else {
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, "") << result;
        EXPECT_EQ(result.err, std::string(fixture_binary()) + ": memory exhausted\n") << result;
    }
}

TEST(large_files, charmap_beyond_2_gib_is_listed_with_its_header_name)
{
    temp_dir root;
    std::string charmaps = fixture_charmap_dir(root.path());
    write_file(charmaps + "/small", charmap_text({"<code_set_name> SMALL"}));
    std::string reason = write_sparse(charmaps + "/big", charmap_text({"<code_set_name> BIGONE"}),
                                      2 * gibibyte + mebibyte);
    if (!reason.empty())
        GTEST_SKIP() << reason;

    run_result result = run_fixture(root.path(), {"-m"}, {machine_path});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "BIGONE\nSMALL\nbig\nsmall\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

// About 2.2 GiB, with everything the listing reads at the start: a size
// beyond a signed 32-bit offset that a 32-bit process can map whole where
// its address space is larger than 2 GiB.
TEST(large_files, archive_beyond_2_gib_is_listed_where_it_can_be_mapped)
{
    temp_dir root;
    archive_image image =
        write_archive({simple_archive_locale("aa_AA.UTF-8"), simple_archive_locale("zz_ZZ.UTF-8")});
    const std::uint64_t size = 2 * gibibyte + 200 * mebibyte;
    std::string reason = archive_skip_reason(size);
    if (reason.empty())
        reason = write_sparse(root.path() + TEST_BUILD_CONFIG_ARCHIVE_PATH, image.bytes, size);
    if (!reason.empty())
        GTEST_SKIP() << reason;

    run_result result = run_fixture(root.path(), {"-a"}, {machine_path});
    expect_archive_listing(result, size, "C\nPOSIX\naa_AA.UTF-8\nzz_ZZ.UTF-8\n");
}

// Word-size dependent: an archive of more than 4 GiB is mapped whole and
// listed by a 64-bit program; a 32-bit one has not the address space to map
// it, which is memory exhaustion, not an archive that holds nothing. Its
// size must never be taken modulo 4 GiB, which would make its first bytes
// pass for the whole file.
TEST(large_files, archive_beyond_4_gib_is_listed_where_it_can_be_mapped_and_exhausts_elsewhere)
{
    temp_dir root;
    archive_image image = write_archive({simple_archive_locale("aa_AA.UTF-8")});
    const std::uint64_t size = 4 * gibibyte + image.bytes.size();
    std::string reason = archive_skip_reason(size);
    if (reason.empty())
        reason = write_sparse(root.path() + TEST_BUILD_CONFIG_ARCHIVE_PATH, image.bytes, size);
    if (!reason.empty())
        GTEST_SKIP() << reason;

    run_result result = run_fixture(root.path(), {"-a"}, {machine_path});
    // A 32-bit process cannot even name the size it would map.
    if (sizeof(void*) < 8) {
        EXPECT_FALSE(address_space_holds(size));
    }
    expect_archive_listing(result, size, "C\nPOSIX\naa_AA.UTF-8\n");
}

}  // namespace
