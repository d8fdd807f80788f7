#pragma once

#include <cstdint>

class String;
class YRFDocument;

// Reading help aloud through the system's voice. The viewer shows its speech window while the voice is
// speaking, or tells the user that the system cannot speak.
enum class YRFSpeakResult {
    Nothing, // the text holds nothing but blanks, line breaks and tabs: nothing was spoken
    Speaking, // the voice has started
    Unavailable, // the system has no voice
};

// Speaks a narrow text (the ANSI code page), such as the text selected in a topic.
YRFSpeakResult yrf_text_speak(const String& text);
// Speaks the plain text of topic n: its text with a line break for each line, paragraph, tab and list
// item; the text inside commands is never spoken.
YRFSpeakResult yrf_topic_speak(YRFDocument& document, int32_t n);
