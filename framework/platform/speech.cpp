#include "framework/platform/speech.h"

#include "framework/core/code_page.h"
#include "framework/os/audio/pcm_output.h"
#include "framework/os/audio/speech_synth.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/sound.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

using namespace path_detail;

namespace {

// The running states of the voice: nothing queued yet, everything spoken, speaking.
constexpr int RUNNING_NONE = 0;
constexpr int RUNNING_DONE = 1;
constexpr int RUNNING_SPEAKING = 2;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// ---- The espeak-ng voice ----

class EspeakEngine : public SpeechEngine {
public:
    EspeakEngine(std::string device, std::string wave_path)
        : m_device(std::move(device))
        , m_wave_path(std::move(wave_path))
    {
    }

    bool speak(const std::string& sentence) override
    {
        m_cancel.store(false);
        const int rate = speech_synth_sample_rate();
        PcmOutput output;
        if (m_wave_path.empty() && !output.open(m_device.c_str(), PcmFormat { uint32_t(rate), 1, 16 }))
            return false;
        const bool spoken = speech_synth_speak(sentence, [&](const int16_t* samples, size_t count) {
            if (m_cancel.load())
                return false;
            if (!m_wave_path.empty()) {
                m_samples.insert(m_samples.end(), samples, samples + count);
                return true;
            }
            return output.write(samples, count);
        });
        if (!m_wave_path.empty())
            return spoken && wave_write(rate);
        if (m_cancel.load())
            output.drop();
        else
            output.drain();
        return spoken;
    }

    void cancel() override { m_cancel.store(true); }

private:
    bool wave_write(int rate)
    {
        std::vector<uint8_t> image;
        wave_image_build(uint32_t(rate), 1, 16, m_samples.data(), uint32_t(m_samples.size() * 2), image);
        std::ofstream file(m_wave_path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        return bool(file);
    }

    std::string m_device;
    std::string m_wave_path;
    std::atomic<bool> m_cancel { false };
    std::vector<int16_t> m_samples;
};

std::unique_ptr<SpeechEngine> default_factory()
{
    return speech_engine_espeak_make("default", std::string());
}

// ---- The voice and its sentence queue ----

class Speech {
public:
    ~Speech() { shutdown(); }

    int state()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_state;
    }

    void factory_set(SpeechEngineFactory factory)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_factory = factory ? factory : default_factory;
    }

    bool speak(const std::string& text)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_state == SPEECH_FAILED)
            return false;
        if (m_state == SPEECH_UNTRIED) {
            const SpeechEngineFactory factory = m_factory;
            guard.unlock();
            std::unique_ptr<SpeechEngine> engine = factory();
            guard.lock();
            if (!engine) {
                m_state = SPEECH_FAILED;
                return false;
            }
            m_engine = std::move(engine);
            m_state = SPEECH_READY;
            m_quit = false;
            m_worker = std::thread(&Speech::run, this);
        }
        for (std::string& sentence : speech_sentences_split(text))
            m_queue.push_back(std::move(sentence));
        if (m_index < m_queue.size())
            m_running = RUNNING_SPEAKING;
        m_changed.notify_all();
        return true;
    }

    void pause_set(bool pause)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_engine || m_paused == pause)
            return;
        m_paused = pause;
        if (pause && m_speaking) {
            m_restart = true; // the interrupted sentence is spoken again from its start
            m_engine->cancel();
        }
        m_changed.notify_all();
    }

    void stop()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_engine)
            return;
        m_queue.clear();
        m_index = 0;
        m_running = RUNNING_DONE;
        if (m_speaking) {
            m_restart = true;
            m_engine->cancel();
        }
        m_changed.notify_all();
    }

    bool skip(int sentences)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_engine || m_index >= m_queue.size())
            return false;
        const int64_t target = std::clamp<int64_t>(int64_t(m_index) + sentences, 0, int64_t(m_queue.size()));
        m_index = size_t(target);
        if (m_speaking) {
            m_restart = true; // the index is already where the next sentence starts
            m_engine->cancel();
        }
        finished_check();
        m_changed.notify_all();
        return true;
    }

    bool is_busy()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_engine && m_running != RUNNING_DONE;
    }

    bool is_idle()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_engine && m_running == RUNNING_NONE;
    }

    void shutdown()
    {
        std::thread worker;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
            if (m_engine && m_speaking)
                m_engine->cancel();
            m_changed.notify_all();
            worker = std::move(m_worker);
        }
        if (worker.joinable())
            worker.join();
        std::lock_guard<std::mutex> guard(m_lock);
        m_engine.reset();
        m_state = SPEECH_UNTRIED;
        m_queue.clear();
        m_index = 0;
        m_paused = false;
        m_running = RUNNING_NONE;
    }

private:
    void finished_check()
    {
        if (m_index >= m_queue.size() && m_running == RUNNING_SPEAKING) {
            m_running = RUNNING_DONE;
            m_queue.clear();
            m_index = 0;
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_changed.wait(guard, [&] { return m_quit || (!m_paused && m_index < m_queue.size()); });
            if (m_quit)
                return;
            const std::string sentence = m_queue[m_index];
            m_speaking = true;
            m_restart = false;
            SpeechEngine* engine = m_engine.get();
            guard.unlock();
            engine->speak(sentence);
            guard.lock();
            m_speaking = false;
            if (!m_restart)
                ++m_index;
            finished_check();
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    SpeechEngineFactory m_factory = default_factory;
    std::unique_ptr<SpeechEngine> m_engine;
    std::thread m_worker;
    std::vector<std::string> m_queue;
    size_t m_index = 0;
    int m_state = SPEECH_UNTRIED;
    int m_running = RUNNING_NONE;
    bool m_paused = false;
    bool m_speaking = false;
    bool m_restart = false;
    bool m_quit = false;
};

Speech& speech()
{
    static Speech instance;
    return instance;
}

} // namespace

std::unique_ptr<SpeechEngine> speech_engine_espeak_make(
    const std::string& device, const std::string& wave_path)
{
    if (!speech_synth_open())
        return nullptr;
    return std::make_unique<EspeakEngine>(device, wave_path);
}

void speech_engine_factory_set(SpeechEngineFactory factory)
{
    speech().factory_set(factory);
}

int speech_state_get()
{
    return speech().state();
}

bool speech_speak(const String& text)
{
    std::string native;
    native_of(text, native);
    return speech().speak(native);
}

bool speech_speak_narrow(const String& text)
{
    String wide;
    string_multibyte_to_wide(text, wide, CP_ACP);
    return speech_speak(wide);
}

void speech_pause_set(bool pause)
{
    speech().pause_set(pause);
}

void speech_stop()
{
    speech().stop();
}

bool speech_skip(int sentences)
{
    return speech().skip(sentences);
}

bool speech_is_busy()
{
    return speech().is_busy();
}

bool speech_is_idle()
{
    return speech().is_idle();
}

void speech_shutdown()
{
    speech().shutdown();
}

std::vector<std::string> speech_sentences_split(const std::string& text)
{
    std::vector<std::string> sentences;
    std::string current;
    const auto flush = [&] {
        size_t start = 0;
        size_t end = current.size();
        while (start < end && is_blank(current[start]))
            ++start;
        while (end > start && is_blank(current[end - 1]))
            --end;
        if (end > start)
            sentences.push_back(current.substr(start, end - start));
        current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            flush();
            continue;
        }
        current.push_back(c);
        if ((c == '.' || c == '!' || c == '?') && (i + 1 == text.size() || is_blank(text[i + 1])))
            flush();
    }
    flush();
    return sentences;
}
