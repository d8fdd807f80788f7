#pragma once
// A voice of the tests' own: it "speaks" each sentence until it is cancelled (or at once while
// `holding_speech_quick` is set), so a test decides when the speech window's voice is done.

#include "framework/platform/speech.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

inline std::atomic<bool> holding_speech_quick { false };

class HoldingSpeechEngine : public SpeechEngine {
public:
    bool speak(const std::string&) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(
            lock, std::chrono::seconds(30), [&] { return m_cancel || holding_speech_quick.load(); });
        m_cancel = false;
        return true;
    }
    void cancel() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancel = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_cancel = false;
};
