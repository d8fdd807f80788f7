/*
 * Tests the message object that mail sending works on: its error and reply fields, the generated
 * message id, the unsubscribe header value, progress with cancellation, recipient states and the
 * log. Each test fills the public fields of a fresh EmailMessage, calls a method and reads the
 * result from the fields or the returned text.
 */
#include "framework/net/email_message.h"
#include "tests/net/mail_test_support.h"

#include <gtest/gtest.h>

namespace email_message_test {

TEST(EmailMessage, ErrorTitleIsOneLine)
{
    EmailMessage message;
    // Set first, so that the zero checked below shows that error_set clears an earlier server
    // reply.
    message.reply_set(550, "no");
    message.error_set(4590, "\r\n>first line\r\nsecond\n\rthird\r\n");
    EXPECT_EQ(message.error_code, 4590);
    EXPECT_EQ(message.reply_code, 0);
    // The title drops the leading line breaks and the ">", and joins the lines with single spaces,
    // even where the break is "\n\r". The full text keeps the detail unchanged under its heading.
    EXPECT_EQ(text_of(message.error_title), "first line second third");
    EXPECT_EQ(text_of(message.error_text), ">SMTP Error 4590:\r\n\r\n>first line\r\nsecond\n\rthird\r\n");
    message.error_set(0, "");
    EXPECT_EQ(text_of(message.error_text), "");
    message.error_set(4510, "detail", "Failed to find mail server");
    EXPECT_EQ(text_of(message.error_title), "Failed to find mail server");
}

TEST(EmailMessage, MessageIdIsMadeOnceWithTheSenderDomain)
{
    EmailMessage message;
    message.from = "Someone";
    const std::string first = text_of(message.message_id_get());
    EXPECT_EQ(first.front(), '<');
    EXPECT_NE(first.find("@message-id.invalid>"), std::string::npos);
    // "<" + 14 digits (the four-digit year first) + "." + 16 hexadecimal digits + "@"
    EXPECT_EQ(first.find('.'), 15u);
    // The "<" is at 0, the digits at 1 to 14, the dot at 15 and the hexadecimal digits at 16 to
    // 31, which puts the "@" at 32.
    EXPECT_EQ(first.find('@'), 32u);
    EXPECT_EQ(text_of(message.message_id_get()), first);

    EmailMessage with_domain;
    with_domain.from = "Jo <jo@Example.org>";
    EXPECT_NE(text_of(with_domain.message_id_get()).find("@Example.org>"), std::string::npos);
    // Switching ids off must win even though one has already been made.
    with_domain.message_id_enabled = 0;
    EXPECT_EQ(text_of(with_domain.message_id_get()), "");
}

TEST(EmailMessage, ListUnsubscribeValues)
{
    // The sender placeholder, in either case, stands for the sender field, or for the from field
    // when the sender is empty.
    const struct {
        const char* value;
        const char* from;
        const char* sender;
        const char* expected;
    } rows[] = {
        { "list@example.com", "", "", "<mailto:list@example.com>" },
        { "<SENDER>", "Jo <jo@example.org>", "", "<mailto:jo@example.org>" },
        { "<sender>", "Jo <jo@example.org>", "bounce@example.net", "<mailto:bounce@example.net>" },
        { "<https://example.com/u>", "", "", "<https://example.com/u>" },
        { "https://example.com/u", "", "", "<https://example.com/u>" },
        { "  ", "", "", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EmailMessage message;
        message.list_unsubscribe = row.value;
        message.from = row.from;
        message.sender = row.sender;
        String out;
        message.list_unsubscribe_get(out);
        EXPECT_EQ(text_of(out), row.expected);
    }
}

namespace {

    int g_calls = 0;

    bool cancel_at_once(int64_t, int64_t, const char*, void*)
    {
        ++g_calls;
        return true;
    }

} // namespace

TEST(EmailMessage, ProgressAfterCancelDoesNotCallAgain)
{
    EmailMessage message;
    EXPECT_FALSE(message.progress(1, 10000, "x"));
    message.progress_callback = cancel_at_once;
    EXPECT_TRUE(message.progress(1, 10000, "x"));
    // The answer now comes from the stored cancellation, so the call count stays at 1.
    EXPECT_TRUE(message.progress(2, 10000, nullptr));
    EXPECT_EQ(g_calls, 1);
    EXPECT_TRUE(message.cancelled);
}

TEST(EmailMessage, RecipientsStatusAndCopies)
{
    EmailMessage message;
    EXPECT_EQ(message.recipient_status_get(3), 0);
    // Setting index 2 on an empty list grows it to three entries; reading beyond the end, as
    // above, gives 0.
    message.recipient_status_set(2, 1);
    EXPECT_EQ(message.recipient_status.count(), 3);
    EXPECT_EQ(message.recipient_status_get(2), 1);
    message.cc = "a@example.com, \"B, b\" <b@example.com>";
    message.bcc = "c@example.com";
    Deque<String> list;
    message.copy_recipients_add(list);
    EXPECT_EQ(list.count(), 3);
    message.cc_not_envelope = 1;
    Deque<String> bcc_only;
    message.copy_recipients_add(bcc_only);
    ASSERT_EQ(bcc_only.count(), 1);
    EXPECT_EQ(text_of(*bcc_only.at(0)), "c@example.com");
    message.log_line("one");
    EXPECT_EQ(text_of(message.log), "");
    message.log_enabled = 1;
    message.log_line("one");
    // log_line adds the line break itself, while log_format writes just what the format gives.
    message.log_format(">%d\r\n", 7);
    EXPECT_EQ(text_of(message.log), "one\r\n>7\r\n");
}

} // namespace email_message_test
