#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/containers/flat_vector.h"
#include "framework/core/byte_stream.h"
#include "framework/core/date_time.h"
#include "framework/core/string.h"
#include "framework/net/dns_resolver.h"

#include <cstdarg>
#include <cstdint>
#include <memory>

class FileObject;

// An attachment given as data.
struct ConstructedAttachment {
    String name; // the file name shown
    String data; // the bytes
    String content_id; // may be empty
    String content_type; // empty: from the name's extension
    String charset; // may be empty
};

// An inline part of the HTML given as data or as a shared file (the file is preferred).
struct EmbeddedData {
    String name;
    String data;
    std::shared_ptr<FileObject> file; // size and content read on demand; may be null
    String content_id; // may be empty
};
CONTAINER_ELEMENT_NAME(ConstructedAttachment, "ConstructedAttachment");
CONTAINER_ELEMENT_NAME(EmbeddedData, "EmbeddedData");

// Delivery-status requests of dsn_notify.
inline constexpr uint32_t DSN_NOTIFY_NONE = 1;
inline constexpr uint32_t DSN_NOTIFY_SUCCESS_FAILURE = 2;
inline constexpr uint32_t DSN_NOTIFY_NEVER = 3;

// Transfer encodings of text_encoding and html_encoding (any other value: quoted-printable).
inline constexpr uint32_t MAIL_ENCODING_7BIT = 1;
inline constexpr uint32_t MAIL_ENCODING_8BIT = 2;
inline constexpr uint32_t MAIL_ENCODING_BASE64 = 3;
inline constexpr uint32_t MAIL_ENCODING_QUOTED_PRINTABLE = 4;

// The domain of a Message-ID when the message names none; the SMTP client puts the server's name in
// its place.
inline constexpr char MESSAGE_ID_PLACEHOLDER_DOMAIN[] = "message-id.invalid";

// One e-mail as a caller fills it before sending, with the fields in which the sending code reports
// back. The MIME text is written once and reused by every retry. The caller owns the object for the
// whole send; one thread at a time.
class EmailMessage {
public:
    EmailMessage();
    EmailMessage(const EmailMessage&) = delete;
    EmailMessage& operator=(const EmailMessage&) = delete;

    // True when cancelled (the callback answered true now or earlier).
    bool progress(int64_t done, int64_t total, const char* text);
    void error_set(int32_t code, const char* text, const char* title = nullptr);
    void reply_set(int32_t code, const char* text);
    void log_line(const char* text);
    void log_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void log_append(const char* text);
    void log_append_bytes(const char* text, int32_t length);
    // True when mime_text holds the message (written now if it was empty).
    bool mime_ensure();
    const String& envelope_sender_get() const;
    void sender_domain_get(String& out) const;
    const String& message_id_get();
    void list_unsubscribe_get(String& out) const;
    // Appends the CC (unless cc_not_envelope) and BCC addresses.
    void copy_recipients_add(Deque<String>& recipient_list) const;
    uint8_t recipient_status_get(int32_t index) const;
    void recipient_status_set(int32_t index, uint8_t value);
    void refused_recipient_add(const char* text);
    // One inline part of the HTML (mime_writer.cpp); false when the name is blank or the data empty.
    bool inline_part_write(
        ByteWriter& stream, const String& name, const String& data, const String& boundary, const String& id);

    String attachment_folder;
    String attachment_folder_wide;
    String attachments; // one file specification a line; ';' starts a comment
    String attachments_wide; // UTF-16
    String bcc;
    String cc;
    String content_location_base;
    uint8_t log_enabled = 0;
    uint8_t direct_delivery_allowed = 0;
    uint32_t dsn_notify = DSN_NOTIFY_NONE;
    Deque<EmbeddedData> embedded_data;
    String error_title;
    String error_text;
    int32_t error_code = 0;
    Deque<ConstructedAttachment> constructed_attachments;
    String mime_prebuilt;
    DateTime expires; // no date by default
    uint8_t headers_8bit = 0;
    String from;
    String list_unsubscribe;
    String header_charset;
    String extra_headers;
    String embedded_files;
    String embedded_folder;
    String html;
    String html_charset { "(Auto)" };
    uint8_t embedded_names_wide = 0;
    uint32_t html_encoding = MAIL_ENCODING_QUOTED_PRINTABLE;
    uint8_t cc_not_envelope = 0;
    String message_id;
    uint8_t message_id_enabled = 1;
    String mime_text;
    uint8_t to_hidden = 0;
    int32_t bytes_sent = 0;
    String refused_recipients;
    NetProgressCallback progress_callback = nullptr;
    void* progress_context = nullptr;
    String disposition_notification_to;
    Deque<String> recipients;
    FlatVector<uint8_t> recipient_status; // 1 accepted, 0 otherwise
    String reply_to;
    String sender;
    String subject;
    uint32_t text_encoding = MAIL_ENCODING_QUOTED_PRINTABLE;
    String to;
    Deque<String> recipients_alternate;
    String text;
    String text_charset;
    uint32_t text_enriched = 0;
    uint32_t retried_sends = 0;
    String zip_name;
    String zip_password; // traditional zip encryption, which is weak: it keeps out only casual readers
    uint8_t force_alternative = 0;
    uint8_t force_related = 0;
    uint8_t direct_attempt = 0;
    uint8_t cancelled = 0;
    uint32_t transfer_ms = 0;
    String log;
    String server_name;
    uint32_t server_address = 0; // first byte most significant
    int32_t reply_code = 0;
    String reply_text;
    uint8_t local_address[4] = { 0, 0, 0, 0 };
};

// "<yymmddHHiiss.XXXXXXXXXXXXXXXX@domain>" with two random numbers.
void message_id_make(String& out, const char* domain);
