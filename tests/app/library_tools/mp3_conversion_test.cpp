// Convert To MP3 on generated files: a FLAC and a WAV become MP3s that mpg123 decodes, the FLAC's tags
// go along, an MP3 that is there already is neither converted nor touched, a file of the intermediate
// name is left alone, a stopped run leaves nothing behind, and several files at a time give what one at a
// time gives.

#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/tags/song_tag_file.h"
#include "app/library/song_table.h"
#include "app/library_tools/mp3_conversion.h"
#include "framework/core/memory_stream.h"
#include "framework/platform/operation_log.h"
#include "tests/app/app_test_support.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace mp3_conversion_test {

namespace fs = std::filesystem;

namespace {

    constexpr int32_t RATE = 44100;

    std::string pcm_tone(int32_t frames)
    {
        std::string pcm;
        for (int32_t i = 0; i < frames; ++i) {
            const int16_t sample = int16_t(8000 * std::sin(double(i) * 440.0 * 2 * M_PI / RATE));
            for (int c = 0; c < 2; ++c) {
                pcm += char(sample & 0xFF);
                pcm += char((sample >> 8) & 0xFF);
            }
        }
        return pcm;
    }

    class Mp3ConversionTest : public AppTest {
    protected:
        std::string at(const std::string& name) const { return home.at("c/" + name); }
        String wide(const std::string& name) const { return wide_from_utf8(at(name)); }
        void wav_write(const std::string& name, int32_t frames)
        {
            fs::create_directories(home.at("c"));
            uint8_t header[44];
            FlacFileCodec::wav_header_make(header, frames, 2, RATE);
            std::ofstream out(at(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(header), 44);
            out << pcm_tone(frames);
        }
        void flac_write(const std::string& name, int32_t frames, const char16_t* title)
        {
            fs::create_directories(home.at("c"));
            MemoryStream pcm;
            const std::string bytes = pcm_tone(frames);
            ASSERT_TRUE(pcm.write(bytes.data(), int32_t(bytes.size())));
            pcm.seek(0);
            FlacFileCodec codec;
            ASSERT_TRUE(codec.flac_encode(pcm, wide(name), WaveFormat {}, frames));
            SongTagFile tags;
            ASSERT_TRUE(tags.open_wide(wide(name)));
            tags.title_set_wide(W(title));
            ASSERT_TRUE(tags.save());
        }
        std::set<std::string> names() const
        {
            std::set<std::string> out;
            for (const auto& entry : fs::directory_iterator(home.at("c")))
                out.insert(entry.path().filename().string());
            return out;
        }
    };

    TEST_F(Mp3ConversionTest, FlacAndWavBecomeMp3sWithTheTagsAndTheTableFollows)
    {
        flac_write("a.flac", RATE, u"Title \u00e9");
        wav_write("b.wav", RATE / 2);
        std::ofstream(at("c.mp3")) << "not ours to touch";
        SongTable table;
        table.add(wide("b.wav"));
        Mp3ConversionRequest request;
        request.sources = { wide("a.flac"), wide("b.wav"), wide("c.mp3") };
        request.replace_in_table = true;
        String log;
        std::vector<std::string> shown;
        const Mp3ConversionCounts counts = mp3_conversion_run(
            request, &table, nullptr, [&](const String& path) { shown.push_back(utf8_from_wide(path)); },
            log);
        EXPECT_EQ(counts.converted, 2);
        EXPECT_EQ(counts.failed, 0);
        EXPECT_EQ(names(), (std::set<std::string> { "a.flac", "a.mp3", "b.wav", "b.mp3", "c.mp3" }));
        for (const char* mp3 : { "a.mp3", "b.mp3" }) {
            const std::string command = "mpg123 -q -t '" + at(mp3) + "' 2>/dev/null";
            EXPECT_EQ(std::system(command.c_str()), 0) << mp3;
        }
        SongTagFile tags;
        ASSERT_TRUE(tags.open_wide(wide("a.mp3")));
        EXPECT_EQ(std::string(tags.title_get().data()), "Title \xE9"); // Latin-1 through the narrow getter
        // b.wav's row now names its MP3; a.flac was not in the table, so its MP3 was added.
        ASSERT_EQ(table.count(), 2);
        EXPECT_EQ(U(table.row(0).file), U(wide("b.mp3")));
        EXPECT_EQ(U(table.row(1).file), U(wide("a.mp3")));
        EXPECT_EQ(counts.first_changed_row, 0);
        const std::u16string text = U(log);
        EXPECT_EQ(text.find(u"LAME encoder version 3."), 0u);
        EXPECT_NE(text.find(u"\r\n" + U(wide("a.flac"))
                      + u"\r\n    Sample rate: 44100 Hz\r\n       Channels: 2\r\n"
                        u"Bits per sample: 16\r\n       Duration: 0:01\r\nFLAC decode successful.  "),
            std::u16string::npos);
        EXPECT_EQ(text.find(u"Sample rate", text.find(U(wide("b.wav")))), std::u16string::npos);
        EXPECT_NE(text.find(u"\r\n\r\nSuccessfully converted 2 songs.\r\n"), std::u16string::npos);
        // c.mp3 is no source type: without "specific files" it is passed over silently.
        EXPECT_EQ(text.find(u"Unsupported"), std::u16string::npos);
    }

    TEST_F(Mp3ConversionTest, AnExistingMp3AndAFileOfTheIntermediateNameAreLeftAlone)
    {
        wav_write("b.wav", RATE / 4);
        std::ofstream(at("b.mp3")) << "mine";
        flac_write("a.flac", RATE / 4, u"x");
        std::ofstream(at("a.wav")) << "my own recording";
        Mp3ConversionRequest request;
        request.sources = { wide("b.wav"), wide("a.flac"), wide("notes.txt") };
        request.specific_files = true;
        String log;
        const Mp3ConversionCounts counts = mp3_conversion_run(request, nullptr, nullptr, nullptr, log);
        EXPECT_EQ(counts.converted, 1);
        EXPECT_EQ(counts.failed, 1);
        std::ifstream mine(at("b.mp3"));
        EXPECT_EQ(
            std::string(std::istreambuf_iterator<char>(mine), std::istreambuf_iterator<char>()), "mine");
        std::ifstream own(at("a.wav"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(own), std::istreambuf_iterator<char>()),
            "my own recording");
        EXPECT_EQ(names(), (std::set<std::string> { "a.flac", "a.mp3", "a.wav", "b.wav", "b.mp3" }));
        EXPECT_NE(U(log).find(u"Unsupported file type: txt\r\n"), std::u16string::npos);
        EXPECT_NE(U(log).find(u"\r\nFailed to convert 1 songs.\r\n"), std::u16string::npos);
    }

    // A stop cuts short the files in hand, whose partial MP3 and intermediate WAV go, and starts no other.
    // The files run several at a time, so which file meets the stop depends on the order they report in:
    // the stop comes on the first report, which each file's first report of a stage waits to be heard,
    // and one source at a time shows what each kind of file logs.
    TEST_F(Mp3ConversionTest, AStoppedRunLeavesNothingBehind)
    {
        struct Case {
            std::vector<std::string> sources;
            int32_t failed;
            const char16_t* logged; // nullptr: either file may be the one cut
        };
        const Case cases[] = {
            { { "b.wav" }, 1, u"Failed, code 1: " },
            { { "a.flac" }, 0, u"Failed to decode FLAC.\r\nAborted by the user.\r\n" },
            { { "b.wav", "a.flac" }, -1, nullptr },
        };
        for (const Case& test : cases) {
            fs::remove_all(home.at("c"));
            wav_write("b.wav", RATE * 2);
            flac_write("a.flac", RATE, u"x");
            Mp3ConversionRequest request;
            for (const std::string& source : test.sources)
                request.sources.push_back(wide(source));
            String log;
            int reports = 0;
            const Mp3ConversionCounts counts = mp3_conversion_run(
                request, nullptr, [&](double) { return ++reports >= 1; }, nullptr, log);
            SCOPED_TRACE(test.sources.size());
            EXPECT_EQ(reports, 1);
            EXPECT_TRUE(counts.aborted);
            EXPECT_EQ(counts.converted, 0);
            if (test.failed >= 0) {
                EXPECT_EQ(counts.failed, test.failed);
            }
            EXPECT_EQ(names(), (std::set<std::string> { "a.flac", "b.wav" }));
            if (test.logged) {
                EXPECT_NE(U(log).find(test.logged), std::u16string::npos) << utf8_from_wide(log);
            }
        }
    }

    // Files convert several at a time into the same bytes as one at a time; the log and the file-shown
    // calls keep the order of the sources, the progress rises to the end on the caller's thread, and of
    // two sources of one MP3 name the first takes it and the second finds it taken.
    TEST_F(Mp3ConversionTest, APoolConvertsLikeOneAtATimeInTheSourcesOrder)
    {
        std::vector<std::string> sources;
        for (int i = 0; i < 6; ++i) {
            sources.push_back("s" + std::to_string(i) + ".wav");
            wav_write(sources.back(), RATE / 4 + i * 1000);
        }
        flac_write("s6.flac", RATE / 4, u"x");
        sources.push_back("s6.flac");
        wav_write("s6.wav", RATE / 4);
        sources.push_back("s6.wav");
        std::map<int32_t, std::map<std::string, std::string>> bytes;
        for (const int32_t workers : { 1, 4 }) {
            Mp3ConversionRequest request;
            for (const std::string& source : sources)
                request.sources.push_back(wide(source));
            request.workers = workers;
            String log;
            std::vector<std::string> shown;
            std::vector<double> fractions;
            const std::thread::id caller = std::this_thread::get_id();
            bool elsewhere = false;
            const Mp3ConversionCounts counts = mp3_conversion_run(
                request, nullptr,
                [&](double fraction) {
                    elsewhere = elsewhere || std::this_thread::get_id() != caller;
                    fractions.push_back(fraction);
                    return false;
                },
                [&](const String& path) {
                    elsewhere = elsewhere || std::this_thread::get_id() != caller;
                    shown.push_back(fs::path(utf8_from_wide(path)).filename().string());
                },
                log);
            SCOPED_TRACE(workers);
            EXPECT_FALSE(elsewhere);
            EXPECT_EQ(counts.converted, 7);
            EXPECT_EQ(counts.failed, 1);
            EXPECT_FALSE(counts.aborted);
            EXPECT_EQ(shown, sources);
            EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
            EXPECT_FALSE(fractions.empty());
            EXPECT_LE(fractions.back(), 1.0);
            const std::u16string text = U(log);
            size_t at = 0;
            for (const std::string& source : sources) {
                at = text.find(u"\r\n" + U(wide(source)) + u"\r\n", at);
                ASSERT_NE(at, std::u16string::npos) << source;
            }
            EXPECT_NE(
                text.find(U(wide("s6.wav")) + u"\r\nFailed: " + U(wide("s6.mp3")) + u" already exists."),
                std::u16string::npos);
            for (const auto& entry : fs::directory_iterator(home.at("c")))
                if (entry.path().extension() == ".mp3") {
                    std::ifstream in(entry.path(), std::ios::binary);
                    bytes[workers][entry.path().filename().string()]
                        = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                    fs::remove(entry.path());
                }
        }
        EXPECT_EQ(bytes[1].size(), 7u);
        EXPECT_TRUE(bytes[1] == bytes[4]);
    }

    // The log as the window shows it, from the operation header to the footer, against the kept copy with
    // the folder, the dates and times and the durations masked (TEMBROLA_GOLDEN_WRITE=1 writes the copy
    // anew).
    TEST_F(Mp3ConversionTest, TheLogOfARunMatchesItsGoldenCopy)
    {
        flac_write("a.flac", RATE, u"Title \u00e9");
        wav_write("b.wav", RATE / 2);
        std::ofstream(at("c.mp3")) << "not ours to touch";
        Mp3ConversionRequest request;
        request.sources = { wide("a.flac"), wide("b.wav"), wide("c.mp3") };
        request.specific_files = true;
        String log;
        operation_log_product_getter_set([](String& name, String& version) {
            name = String("Tembrola");
            version = String("24.0");
        });
        const Mp3ConversionCounts counts = mp3_conversion_run_logged(request, nullptr, nullptr, nullptr, log);
        EXPECT_EQ(counts.converted, 2);
        std::string text = utf8_from_wide(log);
        EXPECT_EQ(std::regex_search(text, std::regex("[^\r]\n")), false) << "every line ends in CR LF";
        text = std::regex_replace(text, std::regex("\r\n"), "\n");
        for (size_t at = text.find(home.at("c")); at != std::string::npos; at = text.find(home.at("c")))
            text.replace(at, home.at("c").size(), "<folder>");
        text = std::regex_replace(text,
            std::regex(
                "[0-9]{1,4}[-/.][0-9]{1,2}[-/.][0-9]{1,4},? [0-9]{1,2}:[0-9]{2}(:[0-9]{2})?( ?[AaPp][Mm])?"),
            "<date and time>");
        text = std::regex_replace(text, std::regex("(successful\\.  |Elapsed time: ).*"), "$1<elapsed>");
        const std::string golden
            = std::string(TEMBROLA_SOURCE_DIR) + "/tests/app/data/convert_to_mp3_log.txt";
        if (getenv("TEMBROLA_GOLDEN_WRITE"))
            std::ofstream(golden, std::ios::binary) << text;
        std::ifstream in(golden, std::ios::binary);
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(text, expected.str());
        operation_log_product_getter_set(nullptr);
    }

    TEST_F(Mp3ConversionTest, StreamTextShowsTheDurationWithTwoDigitSeconds)
    {
        EXPECT_EQ(U(flac_stream_text(44100, 2, 16, 441000)),
            u"    Sample rate: 44100 Hz\r\n       Channels: 2\r\nBits per sample: 16\r\n       Duration: "
            u"0:10\r\n");
        EXPECT_EQ(U(flac_stream_text(0, 1, 8, 5)),
            u"    Sample rate: 0 Hz\r\n       Channels: 1\r\nBits per sample: 8\r\n");
    }

} // namespace

} // namespace mp3_conversion_test
