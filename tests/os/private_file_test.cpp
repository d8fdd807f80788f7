// Private files handed between our processes: made only in the private runtime folder, taken only after
// the path, name, owner and kind were checked; anything else is refused and left alone.

#include "framework/os/window/message_registry.h"
#include "framework/os/window/private_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace private_file_test {

using namespace os;

namespace {

    // One mebibyte, far above the 1000 bytes written at most, so the size limit plays no part
    // where this is passed.
    constexpr std::size_t SIZE_MAX_TEST = 1 << 20;

    // Uses lstat so that a symbolic link counts as itself: a link still exists here even if its
    // target is gone.
    bool exists(const std::string& path)
    {
        struct stat info { };
        return lstat(path.c_str(), &info) == 0;
    }

    // A failed assertion leaves this helper, not the test that called it. Truncating lets a file
    // left by an earlier run be used again.
    void file_write(const std::string& path, const std::string& bytes)
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    }

} // namespace

TEST(PrivateFile, MadeInThePrivateFolderReadOnceAndDeleted)
{
    std::string path = private_file_create("corvane-test-", std::string(1000, 'x'));
    ASSERT_FALSE(path.empty());
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(path.rfind(private_runtime_folder() + "/corvane-test-", 0), 0u);
    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::optional<std::string> bytes = private_file_take(path, "corvane-test-", SIZE_MAX_TEST);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, std::string(1000, 'x'));
    EXPECT_FALSE(exists(path));
    // The first take deleted the file, so the same path cannot be taken twice.
    EXPECT_FALSE(private_file_take(path, "corvane-test-", SIZE_MAX_TEST).has_value());
}

TEST(PrivateFile, PathsNotMadeByUsAreRefusedAndLeftAlone)
{
    std::string folder = private_runtime_folder();
    ASSERT_FALSE(folder.empty());
    // A writable array, because mkstemp replaces the six X characters in place. The name carries
    // the accepted prefix, so it is the folder that gets it refused.
    char outside_template[] = "/tmp/corvane-test-outsideXXXXXX";
    int fd = mkstemp(outside_template);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::string outside = outside_template;
    std::string other_prefix = folder + "/someone-else-file";
    file_write(other_prefix, "data");
    std::string link = folder + "/corvane-test-link";
    ::unlink(link.c_str());
    // Fails if the name is already taken, which is why a link left by an earlier run is unlinked
    // first.
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    std::string nested_dir = folder + "/corvane-test-dir";
    mkdir(nested_dir.c_str(), 0700);

    // Each row breaks a different rule. The climbing path begins with the right folder and prefix
    // as text, and substr(5) drops "/tmp/" from the outside file's name before it is added after
    // the dots.
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        { "outside the folder", outside },
        { "another prefix", other_prefix },
        { "a link to another file", link },
        { "a folder", nested_dir },
        { "climbing out", folder + "/corvane-test-/../../" + outside.substr(5) },
        { "relative", "corvane-test-abc" },
        { "empty", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(private_file_take(c.path, "corvane-test-", SIZE_MAX_TEST).has_value());
        EXPECT_FALSE(private_file_remove(c.path, "corvane-test-"));
    }
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(exists(other_prefix));
    EXPECT_TRUE(exists(link));
    ::unlink(outside.c_str());
    ::unlink(other_prefix.c_str());
    ::unlink(link.c_str());
    rmdir(nested_dir.c_str());
}

TEST(PrivateFile, AFileWithASecondLinkOrTooLargeIsRefused)
{
    std::string path = private_file_create("corvane-test-", "abc");
    ASSERT_FALSE(path.empty());
    // Three bytes against a limit of two. The refusal must leave the file in place, as the link
    // made below needs it.
    EXPECT_FALSE(private_file_take(path, "corvane-test-", 2).has_value());
    std::string second = path + "b";
    // A hard link gives the file a second name, so taking it by one name would leave its bytes
    // reachable by the other.
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    EXPECT_FALSE(private_file_take(path, "corvane-test-", SIZE_MAX_TEST).has_value());
    EXPECT_TRUE(exists(path));
    ::unlink(second.c_str());
    // With the second name gone the link count is one again, and the same path is accepted.
    EXPECT_TRUE(private_file_remove(path, "corvane-test-"));
    EXPECT_FALSE(exists(path));
}

TEST(PrivateFile, APrefixWithPathCharactersIsRefused)
{
    EXPECT_TRUE(private_file_create("../x", "abc").empty());
    EXPECT_TRUE(private_file_create("", "abc").empty());
}

} // namespace private_file_test
