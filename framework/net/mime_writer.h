#pragma once

#include "framework/core/byte_stream.h"
#include "framework/core/string.h"

#include <cstdint>

class EmailMessage;

// Writes the message as MIME text into its mime_text: headers, then text and HTML (alternatives), inline
// parts of the HTML (related) and attachments (mixed), each part made only when needed. False only when
// an inline file of the HTML cannot be read; other attachment problems go to the message's log.
bool mime_message_write(EmailMessage& message);
// "----=_NextPart_%03d_%04d" with the counter and counter + 12; the counter then grows by one.
void mime_boundary_make(String& out, int32_t& counter);
// The content type of an extension (any case, a leading '.' allowed), or null.
const char* mime_type_of_extension(const String& extension);
// The content type of a file name, "application/octet-stream" when its extension is unknown.
const char* mime_type_of_file(const String& name);
void mime_content_type_write(
    ByteWriter& stream, const String& name, const char* content_type, const char* charset);
void mime_attachment_part_write(ByteWriter& stream, const String& name, const String& data,
    const String& boundary, const String& content_id, const String& content_type, const String& charset);
void mime_attachment_part_write_wide(ByteWriter& stream, const String& name_wide, const String& data,
    const String& boundary, const String& content_id, const String& content_type, const String& charset);
