/*
 * Passes help text to the system's voice, with topics first reduced to plain text, and holds back
 * text that has nothing to say.
 */
#include "framework/help/yrf_speech.h"

#include "framework/core/string.h"
#include "framework/help/yrf_document.h"
#include "framework/platform/speech.h"

YRFSpeakResult yrf_text_speak(const String& text)
{
    // Stays true for an empty text, which the loop never enters.
    bool blank = true;
    for (int32_t i = 0; i < text.length() && blank; ++i) {
        const char c = text.data()[i];
        blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
    }
    if (blank)
        return YRFSpeakResult::Nothing;
    return speech_speak_narrow(text) ? YRFSpeakResult::Speaking : YRFSpeakResult::Unavailable;
}

YRFSpeakResult yrf_topic_speak(YRFDocument& document, int32_t n)
{
    if (!document.topic_get(n))
        return YRFSpeakResult::Nothing;
    String text;
    document.topic_text(n, text);
    return yrf_text_speak(text);
}
