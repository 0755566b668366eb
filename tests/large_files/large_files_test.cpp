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
// beyond a signed 32-bit offset.
TEST(large_files, archive_beyond_2_gib_is_listed)
{
    temp_dir root;
    archive_image image =
        write_archive({simple_archive_locale("aa_AA.UTF-8"), simple_archive_locale("zz_ZZ.UTF-8")});
    const std::uint64_t size = 2 * gibibyte + 200 * mebibyte;
    std::string reason =
        write_sparse(root.path() + TEST_BUILD_CONFIG_ARCHIVE_PATH, image.bytes, size);
    if (!reason.empty())
        GTEST_SKIP() << reason;

    run_result result = run_fixture(root.path(), {"-a"}, {machine_path});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\naa_AA.UTF-8\nzz_ZZ.UTF-8\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

// An archive of more than 4 GiB, larger than a 32-bit address space: it is
// read in pieces, so that every target lists it. Its size must never be
// taken modulo 4 GiB, which would make its first bytes pass for the whole
// file and fail the size check of a table that lies past them.
TEST(large_files, archive_beyond_4_gib_is_listed_on_every_target)
{
    temp_dir root;
    archive_image image = write_archive({simple_archive_locale("aa_AA.UTF-8")});
    const std::uint64_t size = 4 * gibibyte + image.bytes.size();
    std::string reason =
        write_sparse(root.path() + TEST_BUILD_CONFIG_ARCHIVE_PATH, image.bytes, size);
    if (!reason.empty())
        GTEST_SKIP() << reason;

    run_result result = run_fixture(root.path(), {"-a"}, {machine_path});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "C\nPOSIX\naa_AA.UTF-8\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

}  // namespace
