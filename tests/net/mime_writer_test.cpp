/*
 * Builds mail messages from plain field values and checks the MIME text that mime_ensure leaves in
 * mime_text. Structure is judged by an outside reader: the text is piped to a Python script, which
 * prints the tree of parts for comparison with an expected string. Header spelling, boundaries and
 * folding are checked by searching the raw text, since a parser would hide them. Tests that need
 * files on disk share a fixture with a folder of its own for each test; the others work from
 * memory.
 */
#include "framework/net/email_message.h"
#include "framework/net/mime_writer.h"
#include "tests/net/mail_test_support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace mime_writer_test {

namespace {

    // Python's e-mail package prints the tree of parts: one line a part, indented by depth, with its type,
    // file name and decoded size; a zip part also lists its entries (read with the password on the first line
    // of the input, each checked against its CRC).
    constexpr char MIME_TREE_READER[] = R"PY(
import email, email.policy, io, zipfile, zlib
raw = sys.stdin.buffer.read()
password, raw = raw.split(b'\n', 1)
message = email.message_from_bytes(raw, policy=email.policy.default)
def walk(part, depth):
    line = '  ' * depth + part.get_content_type()
    if part.is_multipart():
        print(line)
        for child in part.iter_parts():
            walk(child, depth + 1)
        return
    data = part.get_payload(decode=True)
    name = part.get_filename()
    cid = part.get('Content-ID')
    print(line + (' ' + name if name else '') + (' ' + cid if cid else '') + ' %d' % len(data))
    if part.get_content_type() == 'application/zip':
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            for info in z.infolist():
                content = z.read(info, pwd=password or None)
                assert zlib.crc32(content) == info.CRC
                print('  ' * (depth + 1) + 'entry %s %d %s' % (info.filename, len(content), 'enc' if info.flag_bits & 1 else 'plain'))
print('subject', message['Subject'])
walk(message, 0)
)PY";

    // The reader splits its input at the first newline, so the password line goes in front even
    // when it is empty; an empty one becomes None in Python and the zip entries are read without a
    // password.
    std::string tree_of(const EmailMessage& message, const char* password = "")
    {
        return python_run(MIME_TREE_READER, std::string(password) + "\n" + text_of(message.mime_text));
    }

    // The decoded size of the zip part (its bytes vary with the encryption header).
    size_t zip_size_of(const EmailMessage& message)
    {
        const std::string output = python_run("import email\n"
                                              "m = email.message_from_bytes(sys.stdin.buffer.read())\n"
                                              "print(sum(len(p.get_payload(decode=True)) for p in m.walk() "
                                              "if p.get_content_type() == 'application/zip'))\n",
            text_of(message.mime_text));
        // atol stops at the newline that print adds, and gives 0 when the output holds no number.
        return size_t(std::atol(output.c_str()));
    }

    // Gives each test a new folder with three files whose sizes return in the expected trees: 3000
    // bytes for the logo, 13 for the report and 20 for the notes (two lines of 8 characters, each
    // with CR LF).
    class MimeFolder : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // mkdtemp writes the chosen name over the X characters, so this has to be a writable
            // array and not a pointer to a literal.
            char pattern[] = "/tmp/tembrola_mime_XXXXXX";
            // A fatal failure here skips the test body but not TearDown; m_folder is still empty
            // then, and rm gets no path to delete.
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_folder = pattern;
            // Each stream is a temporary that closes at the end of its statement, so the files are
            // complete before a test reads them.
            std::ofstream(m_folder + "/logo.png") << std::string(3000, '\x89');
            std::ofstream(m_folder + "/report.PDF") << "%PDF-1.4 body";
            std::ofstream(m_folder + "/notes.txt") << "line one\r\nline two\r\n";
        }
        // The negation uses the result of system, because GCC keeps warning about an ignored
        // result when there is only a cast to void.
        void TearDown() override { (void)!system(("rm -rf " + m_folder).c_str()); }

        String path(const std::string& name) const { return String((m_folder + "/" + name).c_str()); }

        std::string m_folder;
    };

} // namespace

TEST_F(MimeFolder, AlternativeRelatedAndZipParseWithPython)
{
    EmailMessage message;
    message.log_enabled = 1;
    message.from = "Sender <sender@example.com>";
    message.to = "Rita <rita@example.org>";
    message.subject = "Monthly \xfcpdate"; // windows-1252
    // The text is 10 + 2 + 1 + 2 + 3 = 18 bytes. A line with a lone dot would end the data in
    // SMTP; the tree below expects 18 decoded bytes, so the dot comes back single.
    message.text = "Plain body\r\n.\r\nend";
    message.html = "<html><body><img src=\"cid:logo.png\">Hi</body></html>";
    message.embedded_files = path("logo.png");
    // The list holds one path a line, separated by CR LF. The last one does not exist: mime_ensure
    // still succeeds, the log names the file and the other two are packed.
    message.attachments = path("report.PDF");
    message.attachments.append(String("\r\n"));
    message.attachments.append(path("notes.txt"));
    message.attachments.append(String("\r\n"));
    message.attachments.append(path("missing.txt"));
    ConstructedAttachment made;
    // The blanks around the name are gone in the zip entry, which is expected as made.txt.
    made.name = "  made.txt ";
    // These are 9 bytes, yet the entry is expected to hold 12: with the UTF-8 charset three more
    // bytes are there, the length of a UTF-8 byte order mark.
    made.data = "made data";
    made.charset = "UTF-8";
    message.constructed_attachments.add(made);
    message.zip_name = "attachments.zip";
    message.zip_password = "pw";
    // The word in brackets is replaced by the address taken from the From field, as the
    // List-Unsubscribe check below shows.
    message.list_unsubscribe = "<sender>";
    ASSERT_TRUE(message.mime_ensure());
    // 47 is the length of the expected start: 23 characters and CR LF for the title, 9 up to the
    // quote and 13 for the quoted name. What follows the name is not compared.
    EXPECT_EQ(text_of(message.log).substr(0, 47), ">Attached files errors:\r\nThe file \"missing.txt\"");
    // Nesting follows use: the two bodies are alternatives, the inline image is related to them,
    // and the zip stands beside both. The zip's size is read from the same message, so the entry
    // lines are what check its contents.
    EXPECT_EQ(tree_of(message, "pw"),
        "subject Monthly \xc3\xbcpdate\n"
        "multipart/mixed\n"
        "  multipart/related\n"
        "    multipart/alternative\n"
        "      text/plain 18\n"
        "      text/html 52\n"
        "    image/png logo.png <logo.png> 3000\n"
        "  application/zip attachments.zip "
            + std::to_string(zip_size_of(message))
            + "\n"
              "    entry report.PDF 13 enc\n"
              "    entry notes.txt 20 enc\n"
              "    entry made.txt 12 enc\n");
    const std::string text = text_of(message.mime_text);
    EXPECT_NE(text.find("\r\nList-Unsubscribe: <mailto:sender@example.com>\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nMessage-ID: <"), std::string::npos);
    // Without a zip name the same files travel one by one.
    EmailMessage loose;
    // With HTML alone there is neither an alternative nor a related level; the body sits directly
    // in the mixed part.
    loose.attachments = path("report.PDF");
    loose.html = "<p>x</p>";
    loose.html_charset = "(Auto)";
    ASSERT_TRUE(loose.mime_ensure());
    EXPECT_EQ(
        tree_of(loose), "subject None\nmultipart/mixed\n  text/html 8\n  application/pdf report.PDF 13\n");
}

TEST_F(MimeFolder, NonAsciiFileNamesTravelEncoded)
{
    // An ANSI attachment name and a UTF-8 ('|') inline name: readers get the names back, and no line
    // that names a file carries a raw 8-bit byte.
    std::ofstream(m_folder
        + "/\xc3\x9c"
          "bersicht.txt")
        << "rows";
    std::ofstream(m_folder + "/caf\xc3\xa9 (1).png") << std::string(100, '\x89');
    EmailMessage message;
    message.from = "sender@example.com";
    message.to = "rita@example.org";
    message.text = "see attached";
    message.html = "<html><body><img src=\"cid:x\">Hi</body></html>";
    // The literal is split because b is a hexadecimal digit and would otherwise become part of the
    // escape.
    message.attachments = path("\xdc"
                               "bersicht.txt"); // windows-1252
    // path() cannot be used here, since the UTF-8 mark has to stand before the folder.
    message.embedded_files = String(("|" + m_folder + "/caf\xc3\xa9 (1).png").c_str());
    ASSERT_TRUE(message.mime_ensure());
    const std::string text = text_of(message.mime_text);
    for (const char* field : { "Content-Type:", "Content-Disposition:" }) {
        // The search restarts one character behind the last hit; from the hit itself it would find
        // the same field forever.
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1)) {
            const std::string line = text.substr(at, text.find("\r\n", at) - at);
            // The bytes are read as unsigned char, because a signed char would make 8-bit values
            // negative and let them pass the comparison.
            for (unsigned char c : line)
                EXPECT_LT(c, 128) << line;
        }
    }
    // Besides the two UTF-8 bytes of the accented letter, the blank and the brackets are
    // percent-encoded too: %20, %28 and %29.
    EXPECT_NE(text.find("filename*=utf-8''caf%C3%A9%20%281%29.png\r\n"), std::string::npos);
    const std::string names
        = python_run("import email, email.policy\n"
                     "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
                     "print('|'.join(p.get_filename() for p in m.walk() if p.get_filename()))\n",
            text);
    // walk() goes depth first, so the inline image, nested deeper, is listed before the attachment
    // although it was set after it.
    EXPECT_EQ(names,
        "caf\xc3\xa9 (1).png|\xc3\x9c"
        "bersicht.txt\n");
}

TEST(MimeWriter, StructureFollowsTheContent)
{
    EmailMessage text_only;
    text_only.from = "a@example.com";
    text_only.text = "caf\xe9";
    text_only.text_encoding = MAIL_ENCODING_7BIT;
    text_only.text_charset = "ISO-8859-1";
    ASSERT_TRUE(text_only.mime_ensure());
    const std::string text = text_of(text_only.mime_text);
    EXPECT_EQ(text.find("boundary"), std::string::npos);
    // The byte E9 does not fit 7bit and is expected as 7F; merely dropping its high bit would give
    // 69, the letter i. The charset name comes out in lower case.
    EXPECT_NE(text.find("Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: "
                        "7bit\r\n\r\ncaf\x7f"),
        std::string::npos);
    // A second send reuses the text: same boundaries and Message-ID.
    const std::string again = text_of(text_only.mime_text);
    ASSERT_TRUE(text_only.mime_ensure());
    EXPECT_EQ(text_of(text_only.mime_text), again);

    EmailMessage forced;
    // One body would normally need no multipart; the flag adds the alternative level around a
    // single part.
    forced.text = "only text";
    forced.force_alternative = 1;
    ASSERT_TRUE(forced.mime_ensure());
    EXPECT_EQ(tree_of(forced), "subject None\nmultipart/alternative\n  text/plain 9\n");

    EmailMessage attachments_only;
    ConstructedAttachment wide_text;
    wide_text.name = "u.txt";
    // The length is passed because the text contains zero bytes. It opens with FF FE, the
    // little-endian UTF-16 byte order mark, and the part is expected to be labelled utf-16 though
    // no charset was set.
    wide_text.data.assign_bytes("\xff\xfeh\0i\0", 6);
    attachments_only.constructed_attachments.add(wide_text);
    ConstructedAttachment unknown;
    unknown.name = "data.qqq";
    unknown.data = "x";
    attachments_only.constructed_attachments.add(unknown);
    ASSERT_TRUE(attachments_only.mime_ensure());
    const std::string mixed = text_of(attachments_only.mime_text);
    EXPECT_NE(mixed.find("Content-Type: text/plain; name=\"u.txt\"; charset=\"utf-16\""), std::string::npos);
    EXPECT_NE(mixed.find("Content-Type: application/octet-stream; name=\"data.qqq\""), std::string::npos);
    const size_t open = mixed.find("MIME format.\r\n\r\n--");
    ASSERT_NE(open, std::string::npos);
    // The searched text is 18 characters long, so the search starts just behind the dashes of the
    // first boundary line and finds that line's end. A blank line and the next dashes must follow
    // directly; Python reports this part, which has no headers, as text/plain of 0 bytes.
    const size_t line_end = mixed.find("\r\n", open + 18);
    EXPECT_EQ(mixed.compare(line_end, 6, "\r\n\r\n--"), 0); // an empty first part
    EXPECT_EQ(tree_of(attachments_only),
        "subject None\nmultipart/mixed\n  text/plain 0\n  text/plain u.txt 6\n"
        "  application/octet-stream data.qqq 1\n");
}

TEST(MimeWriter, TypesBoundariesAndInjection)
{
    EXPECT_STREQ(mime_type_of_file(String("/x/Report.PDF")), "application/pdf");
    // Only the last extension counts, and an unknown one falls back to octet-stream; the lookup by
    // extension returns null instead, so its callers must test for that.
    EXPECT_STREQ(mime_type_of_file(String("archive.tar.unknown")), "application/octet-stream");
    EXPECT_STREQ(mime_type_of_extension(String(".JPE")), "image/jpeg");
    EXPECT_EQ(mime_type_of_extension(String("nothing")), nullptr);
    int32_t counter = 0;
    String boundary;
    mime_boundary_make(boundary, counter);
    EXPECT_EQ(text_of(boundary), "----=_NextPart_000_0012");
    // The same counter is passed again without a reset, so the second boundary has to differ from
    // the first.
    mime_boundary_make(boundary, counter);
    EXPECT_EQ(text_of(boundary), "----=_NextPart_001_0013");

    EmailMessage message;
    message.subject = "hi\r\nBcc: victim@example.com";
    // The middle line has no colon and is left out; the tab behind the last colon becomes a blank.
    message.extra_headers = "X-Tag: one\r\nnot a header\r\nX-Other:\ttwo";
    ConstructedAttachment evil;
    evil.name = "a\r\nContent-Type: text/html\".txt";
    evil.data = "x";
    message.constructed_attachments.add(evil);
    ASSERT_TRUE(message.mime_ensure());
    const std::string text = text_of(message.mime_text);
    // CR and LF each turn into a blank, hence the two blanks, and the rest stays inside the
    // subject line.
    EXPECT_NE(text.find("Subject: hi  Bcc: victim@example.com\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(text.find("\r\nX-Tag: one\r\nX-Other: two\r\n"), std::string::npos);
    // The message has no HTML body, so a line starting this way could only come from the line
    // break in the attachment name.
    EXPECT_EQ(text.find("\r\nContent-Type: text/html"), std::string::npos);
}

} // namespace mime_writer_test
