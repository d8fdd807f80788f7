// The remote-control bytes: frames, the message cut out of a connection's bytes, tag matching, arguments
// and the three replies.

#include "app/remote/remote_protocol.h"

#include <gtest/gtest.h>

namespace remote_protocol_test {

namespace {

    // Checks the wire format purely in memory, with no socket: what the builders produce, how the
    // reader cuts a message out of a stream, and how tags, arguments and replies are parsed. The
    // free space and volume replies travel between prefix and suffix, and this helper wraps
    // expected text that way without using the builders under test. The hello reply has no such
    // frame and starts with its tag.
    std::string framed(std::string_view text)
    {
        return std::string(REMOTE_PREFIX) + std::string(text) + std::string(REMOTE_SUFFIX);
    }

} // namespace

TEST(RemoteProtocol, FrameIsPrefixTagArgumentSuffixWithNothingBetween)
{
    // Spelled out in full and not built from the constants, so a change to the prefix, suffix or
    // tag text, which would break older peers, fails here.
    EXPECT_EQ(remote_frame_build(TAG_VOLUME, "1234"),
        "<TEMBROLA REMOTE COMMAND PREFIX><VOLUME>1234<TEMBROLA REMOTE COMMAND SUFFIX>");
    EXPECT_EQ(remote_frame_build(TAG_VOLUME_FETCH, ""),
        "<TEMBROLA REMOTE COMMAND PREFIX><VOLUME FETCH><TEMBROLA REMOTE COMMAND SUFFIX>");
}

TEST(RemoteProtocol, ReaderCutsTheMessageOutOfTheConnectionsBytes)
{
    struct Row {
        const char* name;
        // Fed one after another, as separate reads from a connection would deliver them.
        std::vector<std::string> segments;
        bool complete;
        std::string message;
    };
    const std::string frame = remote_frame_build(TAG_PLAY_SINGLE_W, "/music/a.mp3");
    // The prefix and suffix are 32 bytes each, so cutting 10 bytes off either end splits both, and
    // the reader has to find them across segments. Without a prefix the message starts at the
    // first byte. An empty message and an unfinished one both read as "", so only is_complete
    // tells them apart.
    const std::vector<Row> rows = {
        { "whole frame", { frame }, true, "<PLAY SINGLE W>/music/a.mp3" },
        { "split inside the prefix and the suffix",
            { frame.substr(0, 10), frame.substr(10, frame.size() - 20), frame.substr(frame.size() - 10) },
            true, "<PLAY SINGLE W>/music/a.mp3" },
        { "suffix split byte by byte at its end",
            { frame.substr(0, frame.size() - 1), frame.substr(frame.size() - 1) }, true,
            "<PLAY SINGLE W>/music/a.mp3" },
        { "junk before the prefix", { "GET / HTTP/1.0\r\n" + frame }, true, "<PLAY SINGLE W>/music/a.mp3" },
        { "no prefix, still a tag", { "<VOLUME>7" + std::string(REMOTE_SUFFIX) }, true, "<VOLUME>7" },
        { "bytes after the suffix are dropped", { frame + "<VOLUME>1" }, true,
            "<PLAY SINGLE W>/music/a.mp3" },
        { "no suffix", { std::string(REMOTE_PREFIX) + "<VOLUME>5" }, false, "" },
        { "empty message", { std::string(REMOTE_PREFIX) + std::string(REMOTE_SUFFIX) }, true, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A reader gathers bytes over its whole life, so each row needs a new one.
        RemoteFrameReader reader;
        for (const std::string& segment : row.segments)
            ASSERT_TRUE(reader.feed(segment));
        EXPECT_EQ(reader.is_complete(), row.complete);
        EXPECT_EQ(reader.message_get(), row.message);
    }
}

TEST(RemoteProtocol, ReaderRefusesBytesPastItsLimit)
{
    RemoteFrameReader reader;
    ASSERT_TRUE(reader.feed(std::string(REMOTE_MESSAGE_MAX - 1, 'x')));
    // One of the two bytes would still fit, but the segment is refused whole: the size stays at
    // REMOTE_MESSAGE_MAX - 1.
    EXPECT_FALSE(reader.feed("yy"));
    EXPECT_EQ(reader.size(), REMOTE_MESSAGE_MAX - 1);
}

TEST(RemoteProtocol, EachMessageMatchesExactlyOneTag)
{
    struct Row {
        const char* message;
        RemoteCommand command;
        const char* argument;
    };
    // The closing '>' is part of the match, which keeps "<PLAY SINGLE>" apart from "<PLAY SINGLE
    // W>". Case counts, and blanks are trimmed at the ends only, so the line break inside the
    // keystroke argument stays. "<VOLUME FETCH>" gives None because it is a query.
    const Row rows[] = {
        { "<PLAY SINGLE>/a.mp3", RemoteCommand::PlaySingle, "/a.mp3" },
        { "<PLAY SINGLE W>/a.mp3", RemoteCommand::PlaySingleWide, "/a.mp3" },
        { "<PLAY LIST>x", RemoteCommand::PlayList, "x" },
        { "<PLAY LIST W>x", RemoteCommand::PlayListWide, "x" },
        { " \r\n<VOLUME>12\t", RemoteCommand::Volume, "12" },
        { "<SHUTDOWN>", RemoteCommand::Shutdown, "" },
        { "<REBOOT>", RemoteCommand::Reboot, "" },
        { "<SUSPEND>", RemoteCommand::Suspend, "" },
        { "<HIBERNATE>", RemoteCommand::Hibernate, "" },
        { "<UNPLUG>", RemoteCommand::Unplug, "" },
        { "<KEYSTROKE>a\nmpv\n", RemoteCommand::Keystroke, "a\nmpv" },
        { "<VOLUME FETCH>", RemoteCommand::None, "" },
        { "<volume>5", RemoteCommand::None, "" },
        { "<ERASE ALL>", RemoteCommand::None, "" },
        { "   ", RemoteCommand::None, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        RemoteRequest request = remote_request_parse(row.message);
        EXPECT_EQ(request.command, row.command);
        EXPECT_EQ(request.argument, row.argument);
    }
    EXPECT_EQ(remote_query_get("<HELLO>host"), RemoteQuery::Hello);
    EXPECT_EQ(remote_query_get("<FREESPACE>host"), RemoteQuery::FreeSpace);
    EXPECT_EQ(remote_query_get("<VOLUME FETCH>"), RemoteQuery::VolumeFetch);
    EXPECT_EQ(remote_query_get("<VOLUME>5"), RemoteQuery::None);
    // Unlike remote_request_parse, the query check does not skip leading blanks.
    EXPECT_EQ(remote_query_get(" <HELLO>"), RemoteQuery::None);
}

TEST(RemoteProtocol, VolumeArgumentReadsAsACIntegerLimitedToTheRange)
{
    // Reading stops at the first character that is not a digit, so "  +42x" gives 42, and text
    // without a number gives 0. Values are limited and do not wrap: 70000 and the twenty-digit
    // number both give 65535, and -5 gives 0.
    const std::pair<const char*, int32_t> rows[] = {
        { "1234", 1234 },
        { "70000", 65535 },
        { "letters", 0 },
        { "  +42x", 42 },
        { "-5", 0 },
        { "99999999999999999999", 65535 },
        { "", 0 },
    };
    for (const auto& [text, volume] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(remote_volume_parse(text), volume);
    }
}

TEST(RemoteProtocol, KeystrokeArgumentCarriesKeysWindowAndTheClassMarker)
{
    RemoteKeystrokes keys { "Ctrl+P", "mpv", true };
    std::string argument = remote_keystroke_argument_build(keys);
    EXPECT_EQ(argument, "<BY CLASS>Ctrl+P\nmpv\n");
    // Blanks at the end of each line are dropped, so the keys and the window name come back as
    // they were built.
    RemoteKeystrokes back = remote_keystroke_argument_parse("<BY CLASS>Ctrl+P  \nmpv \t\n");
    EXPECT_TRUE(back.by_class);
    EXPECT_EQ(back.keys, "Ctrl+P");
    EXPECT_EQ(back.window, "mpv");
    // Without the marker the second line is a caption. The split is at line ends, so the blanks
    // inside the caption stay.
    RemoteKeystrokes caption = remote_keystroke_argument_parse("Space\nVLC media player\n");
    EXPECT_FALSE(caption.by_class);
    EXPECT_EQ(caption.window, "VLC media player");
}

TEST(RemoteProtocol, HelloReplyListsAdaptersWithoutLoopback)
{
    // The entry without an address and the loopback one are left out of the reply. The last
    // adapter has no description but is still listed, with an empty line in its place.
    std::vector<RemoteInterface> table = {
        { "", "lo" },
        { "0011223344AA", "eth0" },
        { "000000000000", "Software Loopback Interface 1" },
        { "0011223344BB", "" },
    };
    EXPECT_EQ(remote_hello_reply_build(table),
        "<HELLO>The following MAC addresses were detected on the remote computer:\r\n\r\n"
        "0011223344AA\r\neth0\r\n0011223344BB\r\n\r\n");
    // An unknown adapter table gives the bare tag, which remote_hello_reply_parse reads as an
    // empty list and not as a failure.
    EXPECT_EQ(remote_hello_reply_build(std::nullopt), "<HELLO>");
}

TEST(RemoteProtocol, HelloReplyParsesAddressesAndTheirDescriptions)
{
    // Mixes the line endings \r\n, \n\r, \n and \r. An address is a line of exactly 12 hexadecimal
    // digits, and the next line is its description: "0011223344A" has 11 digits and "00112233445G"
    // ends in a letter outside the range, so both are passed over.
    auto list
        = remote_hello_reply_parse("<HELLO>The following MAC addresses were detected:\r\n\r\n"
                                   "0011223344aa\r\n  eth0  \n\rignored line\n0011223344A\r\n0011223344BB\r"
                                   "wlan0\r\n00112233445G\n");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].physical_address, "0011223344aa");
    EXPECT_EQ((*list)[0].description, "eth0");
    EXPECT_EQ((*list)[1].physical_address, "0011223344BB");
    EXPECT_EQ((*list)[1].description, "wlan0");
    EXPECT_TRUE(remote_hello_reply_parse("<HELLO>")->empty());
    // Without the tag this is no hello reply at all, so there is no list, not even an empty one.
    EXPECT_FALSE(remote_hello_reply_parse("HELLO").has_value());
}

TEST(RemoteProtocol, SameAddressTwiceKeepsTheShorterDescription)
{
    // The duplicates need not come with the short name first: "eth0" replaces the longer text, and
    // the entry keeps its place before the other address.
    auto unique = remote_interfaces_unique({ { "001122334455", "Intel Ethernet Connection" },
        { "001122334455", "eth0" }, { "AABBCCDDEEFF", "wlan0" } });
    ASSERT_EQ(unique.size(), 2u);
    EXPECT_EQ(unique[0].description, "eth0");
}

TEST(RemoteProtocol, FreeSpaceReplyNamesHostAndMountPoints)
{
    // 1073741824 of 4294967296 bytes is 1.00 GB of 4.00 GB, or 25%. The second drive has capacity
    // 0, which must give 0% and not divide by zero.
    std::vector<RemoteDrive> drives = { { "/", 1073741824, 4294967296 }, { "/srv/music", 512, 0 } };
    EXPECT_EQ(remote_free_space_reply_build("studio", drives),
        framed("Free space on \\\\studio\n\nDrive\tFree\tCapacity\n/\t1.00 GB (25%)\t4.00 GB\n"
               "/srv/music\t512 bytes (0%)\t0 bytes\n"));
    // A blank host name drops the heading and the empty line after it, while the column titles
    // stay even with no drives.
    EXPECT_EQ(remote_free_space_reply_build(" ", {}), framed("Drive\tFree\tCapacity\n"));
}

TEST(RemoteProtocol, FramedRepliesNeedPrefixAndSuffix)
{
    // Here -1 passes through unchanged in both directions, whereas remote_volume_parse would turn
    // it into 0.
    EXPECT_EQ(remote_volume_reply_build(-1), framed("-1"));
    EXPECT_EQ(remote_volume_reply_parse(framed("4096")), 4096);
    EXPECT_EQ(remote_volume_reply_parse(framed("-1")), -1);
    EXPECT_FALSE(remote_volume_reply_parse("4096").has_value());
    // A reply cut off before its suffix gives no value, so a partial text is not taken for the
    // whole.
    EXPECT_FALSE(remote_framed_reply_parse(std::string(REMOTE_PREFIX) + "text").has_value());
    EXPECT_EQ(remote_framed_reply_parse(framed("report")), "report");
}

} // namespace remote_protocol_test
