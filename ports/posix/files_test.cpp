#include "platform/files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Each test in a fresh scratch directory of its own, made the current one.
class PosixPlatform : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keycomp-posix-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(getcwd(previous_, sizeof previous_), previous_);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(previous_), 0);
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
        ASSERT_FALSE(error) << error.message();
    }

    static void write_file(const std::string &name, const std::string &bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read_file(const std::string &name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The names in a directory, "." and ".." left out.
    static std::set<std::string> names(const std::string &directory = ".")
    {
        std::set<std::string> found;
        DIR *d = opendir(directory.c_str());
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                found.insert(e->d_name);
        closedir(d);
        return found;
    }
    static mode_t mode_of(const std::string &name)
    {
        struct stat st;
        EXPECT_EQ(stat(name.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    static bool put(const std::string &bytes)
    {
        return platform_create_output("KEYS.MAC") &&
               platform_write_output(bytes.data(), static_cast<unsigned>(bytes.size())) &&
               platform_commit_output();
    }

    std::string dir_;
    char previous_[4096];
};

TEST_F(PosixPlatform, InputIsReadAsRawBytes)
{
    write_file("KEYS.TXT", "a\r\nb\x1A");
    ASSERT_TRUE(platform_open_input("KEYS.TXT"));
    unsigned char buffer[16];
    EXPECT_EQ(platform_read_input(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 5), "a\r\nb\x1A");
    EXPECT_EQ(platform_read_input(buffer, sizeof buffer), 0);
    platform_close_input();
}

TEST_F(PosixPlatform, InputThatIsNoFileDoesNotOpen)
{
    EXPECT_FALSE(platform_open_input("KEYS.TXT"));
    ASSERT_EQ(mkdir("KEYS.TXT", 0755), 0);
    EXPECT_FALSE(platform_open_input("KEYS.TXT"));
}

TEST_F(PosixPlatform, NewFileGetsTheUsualPermissions)
{
    mode_t old = umask(027);
    EXPECT_TRUE(put("new"));
    umask(old);
    EXPECT_EQ(read_file("KEYS.MAC"), "new");
    EXPECT_EQ(mode_of("KEYS.MAC"), 0640u);
    EXPECT_EQ(names(), std::set<std::string>{"KEYS.MAC"});
}

TEST_F(PosixPlatform, ReplacedFileKeepsItsPermissions)
{
    // Under the usual umask, so that bits the umask takes from a new file
    // (0666 against 0644) show whether the old bits are given back.
    mode_t old_umask = umask(022);
    for (mode_t mode : {0604u, 0640u, 0666u, 0600u}) {
        write_file("KEYS.MAC", "a much longer old content");
        ASSERT_EQ(chmod("KEYS.MAC", mode), 0);
        EXPECT_TRUE(put("new"));
        EXPECT_EQ(read_file("KEYS.MAC"), "new");
        EXPECT_EQ(mode_of("KEYS.MAC"), mode) << std::oct << mode;
        EXPECT_EQ(names(), std::set<std::string>{"KEYS.MAC"});
    }
    umask(old_umask);
}

TEST_F(PosixPlatform, DiscardLeavesTheOldFileAndNoTemporary)
{
    write_file("KEYS.MAC", "old");
    ASSERT_TRUE(platform_create_output("KEYS.MAC"));
    ASSERT_TRUE(platform_write_output("new content", 11));
    EXPECT_EQ(names().size(), 2u) << "the new content is written beside the old file";
    platform_discard_output();
    EXPECT_EQ(read_file("KEYS.MAC"), "old");
    EXPECT_EQ(names(), std::set<std::string>{"KEYS.MAC"});
}

TEST_F(PosixPlatform, DirectoryNamedLikeTheOutputIsAFailure)
{
    ASSERT_EQ(mkdir("KEYS.MAC", 0755), 0);
    EXPECT_FALSE(platform_create_output("KEYS.MAC"));
    EXPECT_EQ(names(), std::set<std::string>{"KEYS.MAC"});
}

TEST_F(PosixPlatform, SymbolicLinksStayLinks)
{
    ASSERT_EQ(mkdir("store", 0755), 0);
    write_file("store/real.mac", "old");
    ASSERT_EQ(symlink("store/hop", "KEYS.MAC"), 0);
    ASSERT_EQ(symlink("real.mac", "store/hop"), 0); // relative to its own directory
    EXPECT_TRUE(put("new"));
    char target[64] = {};
    ASSERT_GT(readlink("KEYS.MAC", target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "store/hop");
    EXPECT_EQ(read_file("store/real.mac"), "new");
    EXPECT_EQ(names("store"), (std::set<std::string>{"hop", "real.mac"}));
}

TEST_F(PosixPlatform, DanglingLinkGetsItsTargetCreated)
{
    ASSERT_EQ(symlink("elsewhere.mac", "KEYS.MAC"), 0);
    EXPECT_TRUE(put("new"));
    EXPECT_EQ(read_file("elsewhere.mac"), "new");
    struct stat st;
    ASSERT_EQ(lstat("KEYS.MAC", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(PosixPlatform, LinkLoopIsAFailure)
{
    ASSERT_EQ(symlink("KEYS.MAC", "KEYS.MAC"), 0);
    EXPECT_FALSE(platform_create_output("KEYS.MAC"));
    EXPECT_EQ(names(), std::set<std::string>{"KEYS.MAC"});
}

TEST_F(PosixPlatform, DeviceIsWrittenInPlace)
{
    ASSERT_EQ(symlink("/dev/null", "KEYS.MAC"), 0);
    EXPECT_TRUE(put("new"));
    EXPECT_EQ(names(), std::set<std::string>{"KEYS.MAC"});
}

TEST_F(PosixPlatform, PipeWithoutReaderIsAFailureNotAWait)
{
    ASSERT_EQ(mkfifo("KEYS.MAC", 0644), 0);
    EXPECT_FALSE(platform_create_output("KEYS.MAC"));
    EXPECT_EQ(names(), std::set<std::string>{"KEYS.MAC"});
}

TEST_F(PosixPlatform, FullDeviceFailsTheWrite)
{
    ASSERT_EQ(symlink("/dev/full", "KEYS.MAC"), 0);
    ASSERT_TRUE(platform_create_output("KEYS.MAC"));
    EXPECT_FALSE(platform_write_output("x", 1));
    platform_discard_output();
}

} // namespace
