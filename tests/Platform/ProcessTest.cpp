// Starting another program: arguments reach it as they are (no shell reads
// them), none of our descriptors leaks into it, failures come back as errno.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "support/TestSupport.h"

namespace {

TEST(SpawnDetached, argumentsArriveUnchangedWithoutAShell) {
    kvtest::TempDir dir;
    const std::string program = dir.file("recorder");
    const std::string record = dir.file("args");
    kvtest::writeArgRecorder(program, record);
    const std::vector<std::string> args = {"COM3", "a b; touch " + dir.file("injected"), "$HOME", "q\"uote",
                                           ""};
    ASSERT_EQ(plat::spawnDetached(program, args), 0);
    const std::string got = kvtest::waitForFile(record);
    EXPECT_EQ(got, "5\nCOM3\na b; touch " + dir.file("injected") + "\n$HOME\nq\"uote\n\n");
    EXPECT_FALSE(plat::fileExists(dir.file("injected")));
}

TEST(SpawnDetached, childInheritsNoDescriptorOfOurs) {
    kvtest::TempDir dir;
    // A descriptor opened without close-on-exec, as a driver might leave one.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string program = dir.file("probe");
    const std::string record = dir.file("args");
    kvtest::writeArgRecorder(
        program, record, "if [ -e /proc/self/fd/" + std::to_string(fds[1]) + " ]; then set -- inherited; fi");
    ASSERT_EQ(plat::spawnDetached(program, {"clean"}), 0);
    EXPECT_EQ(kvtest::waitForFile(record), "1\nclean\n");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SpawnDetached, failuresReturnTheirErrno) {
    kvtest::TempDir dir;
    kvtest::writeAll(dir.file("plain.txt"), "not a program\n");
    struct Case {
        std::string program;
        int error;
    } cases[] = {
        {dir.file("missing"), ENOENT},
        {dir.file("plain.txt"), EACCES},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::spawnDetached(c.program, {}), c.error) << c.program;
}

} // namespace
