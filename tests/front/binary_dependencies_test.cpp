// SPDX-License-Identifier: MIT
// The production binary depends on the C library alone: the C++ runtime is
// linked in, so that every run starts as fast as a C program does and the
// binary runs wherever the C library does. A build that shares the
// distribution's C++ runtime instead (LOCALE_STATIC_CXX_RUNTIME off) needs
// that runtime's libraries besides, and nothing else. The binary is also
// hardened the way a distribution hardens its system tools, since it parses
// files that others may write; what the linker and compiler did is read back
// from the binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

// The test is built for the program's own target, whose instruction set
// names the entry marks of control-flow protection and the form of a stack
// probe, and whose C library names the dynamic loader. A null pattern is a
// protection that cannot be seen in the code of that target; the reason
// beside it is the skip message.
//
// The compiler chooses how a probe touches the page the stack pointer has
// just moved onto. On x86 one form ors zero into the word at the stack
// pointer; the other stores zero there straight after the move by a whole
// page, which is what tells it from an ordinary store of a zero.
#if defined(__x86_64__)
constexpr const char* loader = "ld-linux-x86-64.so.2";
constexpr const char* end_branch = "endbr64";
#if defined(__clang__)
constexpr const char* stack_probe = R"(sub\s+\$0x1000,%rsp\n\s*[0-9a-f]+:\s+movq\s+\$0x0,\(%rsp\))";
#else
constexpr const char* stack_probe = R"(or[lq]?\s+\$0x0,\(%rsp\))";
#endif
constexpr const char* unseen_end_branch = "";
constexpr const char* unseen_stack_probe = "";
#elif defined(__i386__)
constexpr const char* loader = "ld-linux.so.2";
constexpr const char* end_branch = "endbr32";
#if defined(__clang__)
constexpr const char* stack_probe = R"(sub\s+\$0x1000,%esp\n\s*[0-9a-f]+:\s+movl\s+\$0x0,\(%esp\))";
#else
constexpr const char* stack_probe = R"(orl?\s+\$0x0,\(%esp\))";
#endif
constexpr const char* unseen_end_branch = "";
constexpr const char* unseen_stack_probe = "";
#elif defined(__aarch64__)
constexpr const char* loader = "ld-linux-aarch64.so.1";
// Branch protection signs the return address at the entry of every
// function that saves it, and that instruction is a branch-target mark as
// well; a function that saves none starts with the mark itself.
constexpr const char* end_branch = R"(paciasp|bti\s+c)";
constexpr const char* unseen_end_branch = "";
constexpr const char* stack_probe = nullptr;
constexpr const char* unseen_stack_probe =
    "arm64 code shows no stack-clash probes to check: gcc probes there only frames beyond "
    "its 64 KiB guard, which the program does not have, and clang 14 has no probes for arm64";
#elif defined(__s390x__)
constexpr const char* loader = "ld64.so.1";
constexpr const char* end_branch = nullptr;
constexpr const char* unseen_end_branch =
    "s390x has no control-flow protection instructions to check";
// Each page of a large frame is touched with a compare (or a store) of a
// register against the new stack pointer.
constexpr const char* stack_probe = R"((cg|stg)\s+%r0,[0-9]+\(%r15\))";
constexpr const char* unseen_stack_probe = "";
#elif defined(__powerpc64__) && defined(_CALL_ELF) && _CALL_ELF == 2
constexpr const char* loader = "ld64.so.2";
constexpr const char* end_branch = nullptr;
constexpr const char* unseen_end_branch =
    "ppc64el has no control-flow protection instructions to check";
// Each page of a large frame is touched by a store of the back chain (kept
// in r0) that moves the stack pointer down by one page onto it; an
// ordinary frame is allocated by one store of the stack pointer itself.
constexpr const char* stack_probe = R"(stdu\s+r0,-4096\(r1\))";
constexpr const char* unseen_stack_probe = "";
#elif defined(__arm__)
#if defined(__ARM_PCS_VFP)
constexpr const char* loader = "ld-linux-armhf.so.3";
#else
constexpr const char* loader = "ld-linux.so.3";
#endif
constexpr const char* end_branch = nullptr;
constexpr const char* unseen_end_branch =
    "32-bit ARM code at the distribution's baseline has no control-flow protection "
    "instructions to check";
constexpr const char* stack_probe = nullptr;
constexpr const char* unseen_stack_probe =
    "32-bit ARM code shows no stack-clash probes to check: the compilers have none for it";
#elif defined(__mips__)
constexpr const char* loader = "ld.so.1";
constexpr const char* end_branch = nullptr;
constexpr const char* unseen_end_branch =
    "MIPS has no control-flow protection instructions to check";
constexpr const char* stack_probe = nullptr;
constexpr const char* unseen_stack_probe =
    "MIPS code shows no stack-clash probes to check: the compilers have none for it";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr const char* loader = "ld-linux-riscv64-lp64d.so.1";
constexpr const char* end_branch = nullptr;
constexpr const char* unseen_end_branch =
    "riscv64 at the distribution's baseline has no control-flow protection instructions to check";
constexpr const char* stack_probe = nullptr;
constexpr const char* unseen_stack_probe =
    "riscv64 code shows no stack-clash probes to check: the compilers have none for it";
#else
constexpr const char* loader = nullptr;
constexpr const char* end_branch = nullptr;
constexpr const char* unseen_end_branch =
    "the control-flow protection of this target is not known to the test";
constexpr const char* stack_probe = nullptr;
constexpr const char* unseen_stack_probe =
    "the stack probes of this target are not known to the test";
#endif

// The target's readelf and objdump, for a cross build.
std::string binutils_tool(const char* name) { return std::string(TEST_BINUTILS_PREFIX) + name; }

// Runs a binutils tool on the production binary; empty when the tool is
// missing, so that the caller can skip.
std::optional<std::string> inspect_binary(const std::vector<std::string>& tool_arguments)
{
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\"", "sh"};
    argv.push_back(binutils_tool(tool_arguments.front().c_str()));
    argv.insert(argv.end(), tool_arguments.begin() + 1, tool_arguments.end());
    argv.emplace_back(locale_binary());
    run_options options;
    options.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    run_result result = run_program(argv, options);
    if (result.status == 127)
        return std::nullopt;
    EXPECT_EQ(result.status, 0) << result;
    return result.out;
}

bool contains(const std::string& text, const std::string& pattern)
{
    return std::regex_search(text, std::regex(pattern));
}

// The libraries that the C library and, unless it is linked in, the C++
// runtime consist of.
bool is_allowed_dependency(const std::string& library)
{
    // The dynamic loader belongs to the C library too (a linked-in C++
    // runtime reaches it for thread-local storage).
    if (library == "libc.so.6"
        || (loader != nullptr ? library == loader : library.rfind("ld", 0) == 0))
        return true;
#if !TEST_BUILD_STATIC_CXX_RUNTIME
    // The maths library, which the compiler driver names in every C++ link
    // for the runtime's sake, is the runtime's own dependency: the program
    // is linked to record only what it uses itself.
    return library == "libstdc++.so.6" || library == "libgcc_s.so.1";
#else
    return false;
#endif
}

TEST(binary_dependencies, only_the_c_library_and_a_shared_cxx_runtime_are_needed)
{
    std::optional<std::string> dynamic = inspect_binary({"readelf", "-d"});
    if (!dynamic)
        GTEST_SKIP() << "readelf is not installed";
    std::vector<std::string> needed;
    std::istringstream lines(*dynamic);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(NEEDED)") == std::string::npos)
            continue;
        auto open = line.find('[');
        auto close = line.find(']', open);
        needed.push_back(line.substr(open + 1, close - open - 1));
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "instrumented builds bring the sanitizer runtimes";
#endif
    ASSERT_FALSE(needed.empty()) << *dynamic;
    for (const std::string& library : needed)
        EXPECT_TRUE(is_allowed_dependency(library)) << library << " is needed:\n" << *dynamic;
#if !TEST_BUILD_STATIC_CXX_RUNTIME
    // Otherwise the setting did not reach the link.
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libstdc++.so.6"), needed.end())
        << "the C++ runtime is linked in:\n"
        << *dynamic;
#endif
}

TEST(binary_hardening, position_independent_with_relocations_read_only_after_start_up)
{
    std::optional<std::string> header = inspect_binary({"readelf", "-h"});
    std::optional<std::string> segments = inspect_binary({"readelf", "-lW"});
    std::optional<std::string> dynamic = inspect_binary({"readelf", "-d"});
    if (!header || !segments || !dynamic)
        GTEST_SKIP() << "readelf is not installed";
    EXPECT_TRUE(contains(*header, R"(Type:\s+DYN)")) << *header;
    EXPECT_TRUE(contains(*dynamic, R"(\(FLAGS_1\)\s+Flags:.*\bPIE\b)")) << *dynamic;
    // Full RELRO: the relocated data becomes read-only, and BIND_NOW makes
    // the loader resolve every symbol before that happens.
    EXPECT_TRUE(contains(*segments, R"(\bGNU_RELRO\b)")) << *segments;
    EXPECT_TRUE(contains(*dynamic, R"(\(FLAGS\)\s+BIND_NOW)")
                || contains(*dynamic, R"(\(FLAGS_1\)\s+Flags:.*\bNOW\b)"))
        << *dynamic;
    // A stack that is never executable.
    EXPECT_TRUE(contains(*segments, R"(GNU_STACK(\s+0x[0-9a-f]+){5}\s+RW\s)")) << *segments;
}

TEST(binary_hardening, stack_protector_and_fortified_calls_are_compiled_in)
{
    std::optional<std::string> symbols = inspect_binary({"readelf", "-sW", "--dyn-syms"});
    if (!symbols)
        GTEST_SKIP() << "readelf is not installed";
    EXPECT_TRUE(contains(*symbols, R"(\b__stack_chk_fail\b)")) << "no stack protector";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
    GTEST_SKIP() << "fortified calls are left out of instrumented and unoptimised builds";
#endif
    // The checked variants of the C library calls that the program makes
    // with buffers of known size.
    EXPECT_TRUE(contains(*symbols, R"(\b__(memcpy|printf|fprintf|vasprintf|asprintf)_chk\b)"))
        << "no fortified C library calls:\n"
        << *symbols;
}

TEST(binary_hardening, control_flow_and_stack_clash_protection_in_the_code)
{
    std::optional<std::string> main_code =
        inspect_binary({"objdump", "-d", "--no-show-raw-insn", "--disassemble=main"});
    std::optional<std::string> all_code = inspect_binary({"objdump", "-d", "--no-show-raw-insn"});
    if (!main_code || !all_code)
        GTEST_SKIP() << "objdump is not installed";
    // Indirect-branch tracking marks every function that may be reached
    // indirectly at its entry.
    std::regex entry(R"(<main>:\n\s*[0-9a-f]+:\s*(\S+(\s+c\b)?))");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(*main_code, first, entry)) << *main_code;
    std::vector<std::string> unseen;
    if (end_branch != nullptr)
        EXPECT_TRUE(std::regex_match(first[1].str(), std::regex(end_branch))) << *main_code;
    else
        unseen.emplace_back(unseen_end_branch);
#if defined(__aarch64__)
    // A signed return address is checked before it is used.
    EXPECT_TRUE(contains(*all_code, R"(\b(autiasp|retaa)\b)")) << "no return address checks";
#endif
    // Frames larger than a page (the charmap path and line buffers) are
    // probed page by page, so that they cannot jump over the guard page.
    if (stack_probe != nullptr)
        EXPECT_TRUE(contains(*all_code, stack_probe)) << "no stack probes";
    else
        unseen.emplace_back(unseen_stack_probe);
    if (!unseen.empty()) {
        std::string reasons;
        for (const std::string& reason : unseen)
            reasons += (reasons.empty() ? "" : "; ") + reason;
        GTEST_SKIP() << reasons;
    }
}

}  // namespace
