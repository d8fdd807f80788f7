// Compiled documents: the file layout, its limits, keyword and section lists, and what a failed load
// leaves behind.
#include "tests/help/yrf_test_support.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace yrf_compiled_test {

namespace {

    // Writes the compiled format: little-endian numbers, length-prefixed texts.
    class CompiledBuilder {
    public:
        // Shifting by 0, 8, 16 and 24 puts the lowest byte first whatever the host's byte order:
        // 1000001 is 0x000F4241 and goes out as 41 42 0F 00.
        CompiledBuilder& u32(uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
                m_bytes += char(value >> (8 * i));
            return *this;
        }
        // Lowest byte first, as in u32; the conversion to char drops the upper half in the first
        // step.
        CompiledBuilder& u16(uint16_t value)
        {
            m_bytes += char(value);
            m_bytes += char(value >> 8);
            return *this;
        }
        // Field order is fixed: a one-byte title length and the title, a two-byte length and the
        // properties, a four-byte length and the body. An empty topic therefore takes 1 + 2 + 4 =
        // 7 bytes. The lengths are cut to the width of their field while the text is written
        // whole, so a title must stay within 255 bytes and properties within 65535.
        CompiledBuilder& topic(
            const std::string& title, const std::string& properties, const std::string& body)
        {
            m_bytes += char(title.size());
            m_bytes += title;
            u16(uint16_t(properties.size()));
            m_bytes += properties;
            u32(uint32_t(body.size()));
            m_bytes += body;
            return *this;
        }
        // One entry of a keyword or section list: a zero-based topic index, then the text behind a
        // two-byte length. The caller writes the list's count with u32 first, which lets a test
        // state a count that does not match the records.
        CompiledBuilder& record(uint32_t topic, const std::string& text)
        {
            u32(topic);
            u16(uint16_t(text.size()));
            m_bytes += text;
            return *this;
        }
        // Adds no length prefix, so a test can stop in the middle of a topic or state a length
        // that its data does not honour.
        CompiledBuilder& raw(const std::string& bytes)
        {
            m_bytes += bytes;
            return *this;
        }
        // The reference is good as long as the builder. Where the builder is a temporary, the
        // string has to be copied or used within the same full expression, as the tests here do.
        const std::string& bytes() const { return m_bytes; }

    private:
        std::string m_bytes;
    };

    // Goes through compiled_load, which empties the document when it fails. Use read() further
    // down to see what a failed read leaves.
    bool load(YRFDocument& document, const std::string& bytes)
    {
        MemoryStream stream;
        stream.buffer().assign_bytes(bytes.data(), int32_t(bytes.size()));
        return document.compiled_load(stream);
    }

    TEST(YRFCompiled, LoadsTopicsKeywordsAndSections)
    {
        CompiledBuilder file;
        // The version, which must be 0, comes before the topic count. After the topics follow
        // three lists, each led by its count: table of contents, index, sections.
        file.u32(0).u32(2);
        file.topic("First", "jy=1;noprint=+", std::string("\x2B\x01\x01\x02Hi", 6));
        file.topic("", "", "");
        // Keywords are matched without regard to case, so the second record falls on the entry of
        // the first. It replaces both topic and spelling: one entry remains, with topic 1 and the
        // text SETUP.
        file.u32(2).record(0, "Setup").record(1, "SETUP");
        file.u32(1).record(1, "Key");
        file.u32(1).record(1, "Part");
        YRFDocument document;
        ASSERT_TRUE(load(document, file.bytes()));
        EXPECT_FALSE(document.is_empty());
        ASSERT_EQ(document.topic_count(), 2);
        YRFTopic& first = *document.topic_get(0);
        EXPECT_EQ(std_string(first.title), "First");
        EXPECT_EQ(first.jy, 1);
        EXPECT_TRUE(first.noprint);
        // The properties have been read to set jy and noprint, yet their stream stands at its
        // start again for the next reader.
        EXPECT_EQ(first.properties.position(), 0);
        EXPECT_EQ(stream_describe(*document.topic_body_get(0)), "get('Hi')");
        EXPECT_EQ(document.topic_body_get(1)->size(), 0);
        // The second topic has no properties, so this is the default background.
        EXPECT_EQ(document.topic_get(1)->background, 0xFFFFFF);

        ASSERT_EQ(document.toc_keywords().count(), 1);
        EXPECT_EQ(document.toc_keyword_find("setup")->topic, 1);
        EXPECT_EQ(std_string(document.toc_keyword_find("setup")->keyword), "SETUP");
        EXPECT_EQ(document.index_keyword_find("key")->topic, 1);
        YRFSection* section = document.section_find("PART");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(std_string(section->name), "Part");
        // A section record carries a single topic index, so a loaded section begins and ends on
        // the same topic.
        EXPECT_EQ(section->first_topic, 1);
        EXPECT_EQ(section->last_topic, 1);
    }

    TEST(YRFCompiled, EmptyDocument)
    {
        YRFDocument document;
        // The shortest valid file: version, topic count and three list counts, all zero, 20 bytes
        // in all.
        ASSERT_TRUE(load(document, CompiledBuilder().u32(0).u32(0).u32(0).u32(0).u32(0).bytes()));
        EXPECT_EQ(document.topic_count(), 0);
        // A document loaded from a file without topics is not an empty document: is_empty tells
        // whether something was loaded, and topic_count has to be asked separately.
        EXPECT_FALSE(document.is_empty());
    }

    TEST(YRFCompiled, RefusedFiles)
    {
        struct Row {
            const char* what;
            std::string bytes;
        };
        // Each row breaks one rule. 1000001 topics is one above the limit, while 1000000 is
        // allowed but cannot fit in the four bytes that follow. The three raw zero bytes are an
        // empty title and empty properties, so the next number is the body length; 0xFFFFFFFF is
        // -1 when read as signed. With one topic the sole valid index is 0, so a record for topic
        // 1 is out of range. The short section list promises two records and holds one.
        const Row rows[] = {
            { "version 1", CompiledBuilder().u32(1).u32(0).u32(0).u32(0).u32(0).bytes() },
            { "too many topics", CompiledBuilder().u32(0).u32(1000001).bytes() },
            { "more topics than bytes", CompiledBuilder().u32(0).u32(1000000).u32(0).bytes() },
            { "keyword without topics",
                CompiledBuilder().u32(0).u32(0).u32(1).record(0, "x").u32(0).u32(0).bytes() },
            { "negative body",
                CompiledBuilder().u32(0).u32(1).raw(std::string("\0\0\0", 3)).u32(0xFFFFFFFF).bytes() },
            { "body beyond the end",
                CompiledBuilder().u32(0).u32(1).raw(std::string("\0\0\0", 3)).u32(100).bytes() },
            { "too many keywords", CompiledBuilder().u32(0).u32(1).topic("", "", "").u32(100001).bytes() },
            { "topic out of range",
                CompiledBuilder()
                    .u32(0)
                    .u32(1)
                    .topic("", "", "")
                    .u32(0)
                    .u32(1)
                    .record(1, "k")
                    .u32(0)
                    .bytes() },
            { "short section list",
                CompiledBuilder()
                    .u32(0)
                    .u32(1)
                    .topic("", "", "")
                    .u32(0)
                    .u32(0)
                    .u32(2)
                    .record(0, "s")
                    .bytes() },
            { "missing lists", CompiledBuilder().u32(0).u32(1).topic("t", "", "").bytes() },
            { "empty", "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            // The document is new for each row, so these checks show that nothing of the refused
            // file stays. That older content goes too is tested in FailedLoadEmptiesTheDocument.
            YRFDocument document;
            EXPECT_FALSE(load(document, row.bytes));
            EXPECT_TRUE(document.is_empty());
            EXPECT_EQ(document.topic_count(), 0);
        }
    }

    TEST(YRFCompiled, TopicLimitIsInclusive)
    {
        CompiledBuilder file;
        // Exactly the limit, one less than the count refused in RefusedFiles.
        file.u32(0).u32(1000000);
        std::string records;
        // One million empty topics of 7 zero bytes each: 1 for the title length, 2 for the
        // properties length, 4 for the body length.
        records.reserve(7000000);
        for (int i = 0; i < 1000000; ++i)
            records.append(7, '\0');
        file.raw(records).u32(0).u32(0).u32(0);
        YRFDocument document;
        ASSERT_TRUE(load(document, file.bytes()));
        EXPECT_EQ(document.topic_count(), 1000000);
    }

    TEST(YRFCompiled, FailedLoadEmptiesTheDocument)
    {
        // The document is filled first, with a constant, a variable, a keyword and a section, so
        // that the zero counts at the end are the work of the failed load.
        MarkupFixture fixture;
        ASSERT_TRUE(fixture.run("\\const@c,1\\var@v,2\\toc\"T\"\\section\"S\" text"));
        // Without a variable present beforehand, the later check for zero variables would prove
        // nothing.
        ASSERT_GT(fixture.document.variables().count(), 0);
        // The topic is complete, but the first list promises five records and the file ends there.
        // The load thus fails after it has already taken in a topic.
        EXPECT_FALSE(
            load(fixture.document, CompiledBuilder().u32(0).u32(1).topic("t", "", "").u32(5).bytes()));
        EXPECT_TRUE(fixture.document.is_empty());
        EXPECT_EQ(fixture.document.topic_count(), 0);
        EXPECT_EQ(fixture.document.toc_keywords().count(), 0);
        EXPECT_EQ(fixture.document.sections().count(), 0);
        EXPECT_EQ(fixture.document.variables().count(), 0);
        EXPECT_EQ(fixture.document.constants().count(), 0);
    }

    TEST(YRFCompiled, MalformedPropertiesKeepTheirFirstPair)
    {
        CompiledBuilder file;
        // Parsing stops at the pair without a name: jy=4 before it counts, noprint=+ after it is
        // not reached and keeps its default. The load itself still succeeds.
        file.u32(0).u32(1).topic("", "jy=4;=broken;noprint=+", "").u32(0).u32(0).u32(0);
        YRFDocument document;
        ASSERT_TRUE(load(document, file.bytes()));
        EXPECT_EQ(document.topic_get(0)->jy, 4);
        EXPECT_FALSE(document.topic_get(0)->noprint);
    }

    TEST(YRFCompiled, CompiledBodiesRunAsCompiledSource)
    {
        // A body taken from the compiler, stored in a file, loads and runs to the same page.
        MarkupFixture source;
        ASSERT_TRUE(source.run("\\b+ bold\\b- plain\n\\var@n,2\\mul@n,21\\get@n"));
        MemoryStream& body = *source.document.topic_body_get(0);
        // The size is passed because a body can hold zero bytes, at which a plain C string would
        // end.
        const std::string bytes(reinterpret_cast<const char*>(body.data()), size_t(body.size()));

        MarkupFixture loaded;
        ASSERT_TRUE(load(loaded.document,
            CompiledBuilder().u32(0).u32(1).topic("", "", bytes).u32(0).u32(0).u32(0).bytes()));
        // Laying out a loaded topic by hand takes these steps in order: format_begin for the
        // topic, the body rewound to its start, commands_run, and flush before the page is read.
        loaded.document.format_begin(0, false);
        MemoryStream& loaded_body = *loaded.document.topic_body_get(0);
        loaded_body.seek(0);
        ASSERT_TRUE(loaded.document.commands_run(loaded_body));
        loaded.document.flush();
        EXPECT_EQ(loaded.page.joined(), source.page.joined());
        // Comparing the two pages alone would also pass if both were empty, so the text is pinned
        // as well. The 42 is worked out while the commands run: n starts at 2 and is multiplied by
        // 21.
        EXPECT_EQ(loaded.page.joined(), "text:bold\ntext:plain\npara\ntext:42\n");
    }

    TEST(YRFCompiled, BrokenBodyEndsTheTopicWhereItBreaks)
    {
        MarkupFixture fixture;
        // The literal is split before the a because a hex escape takes every hex digit that
        // follows; joined, \x01a would be one escape. The first five bytes are a whole command
        // that prints a, the three after them are not.
        const std::string body = std::string("\x2B\x01\x01\x01"
                                             "a",
                                     5)
            + std::string("\x2B\x01\x04", 3);
        // The load succeeds although the body is broken: commands are not checked until they run.
        ASSERT_TRUE(load(fixture.document,
            CompiledBuilder().u32(0).u32(1).topic("", "", body).u32(0).u32(0).u32(0).bytes()));
        fixture.document.format_begin(0, false);
        MemoryStream& stream = *fixture.document.topic_body_get(0);
        stream.seek(0);
        // The run reports the failure, but the text before the break still reaches the page, so a
        // caller has to flush in this case too.
        EXPECT_FALSE(fixture.document.commands_run(stream));
        fixture.document.flush();
        EXPECT_EQ(fixture.page.joined(), "text:a\n");
    }

    TEST(YRFCompiled, LoadsFromAFile)
    {
        // mkstemp writes the final name over the X characters, so this has to be a writable array;
        // afterwards it holds the path.
        char pattern[] = "/tmp/yrf-compiled-XXXXXX";
        const int handle = mkstemp(pattern);
        ASSERT_GE(handle, 0);
        // The body's length is given as 2 because its second byte is zero and would otherwise be
        // lost.
        const std::string bytes = CompiledBuilder()
                                      .u32(0)
                                      .u32(1)
                                      .topic("T", "jy=3", std::string("\x1E\x00", 2))
                                      .u32(0)
                                      .u32(0)
                                      .u32(0)
                                      .bytes();
        ASSERT_EQ(write(handle, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(handle);
        YRFDocument document;
        ASSERT_TRUE(document.compiled_load_file(String(pattern)));
        EXPECT_EQ(document.topic_get(0)->jy, 3);
        EXPECT_EQ(stream_describe(*document.topic_body_get(0)), "para");
        // With the file gone, the second load must fail, and it must also clear the topic that the
        // first load left in the same document.
        unlink(pattern);
        EXPECT_FALSE(document.compiled_load_file(String(pattern)));
        EXPECT_TRUE(document.is_empty());
        EXPECT_EQ(document.topic_count(), 0);
    }

    TEST(YRFCompiled, WrittenDocumentsLoadBack)
    {
        MarkupFixture source;
        // A \topic command carries the properties of the topic it ends, so jy=2 belongs to topic 0
        // and suppress to topic 1; the text c forms topic 2.
        ASSERT_TRUE(source.compile("\\section\"Guide\"\\toc\"Intro\" a\\index\"Key\"\\topic\"jy=2\"\n"
                                   "b\\toc\"Setup\"\\topic\"suppress=+\" c"));
        MemoryStream file;
        ASSERT_TRUE(source.document.compiled_write(file));

        YRFDocument loaded;
        ASSERT_TRUE(loaded.compiled_load(file));
        ASSERT_EQ(loaded.topic_count(), source.document.topic_count());
        for (int32_t i = 0; i < loaded.topic_count(); ++i) {
            SCOPED_TRACE(i);
            // Bodies are compared as described commands, so a difference shows up as readable
            // text.
            EXPECT_EQ(stream_describe(*loaded.topic_body_get(i)),
                stream_describe(*source.document.topic_body_get(i)));
            EXPECT_EQ(
                std_string(loaded.topic_get(i)->title), std_string(source.document.topic_get(i)->title));
        }
        EXPECT_EQ(loaded.topic_get(0)->jy, 2);

        // A loaded document writes its bodies too, also those not yet asked for.
        YRFDocument untouched;
        // The same stream is loaded a second time with no rewind in between, so a load must not
        // rely on its caller for the position.
        ASSERT_TRUE(untouched.compiled_load(file));
        MemoryStream again;
        ASSERT_TRUE(untouched.compiled_write(again));
        YRFDocument reloaded;
        ASSERT_TRUE(reloaded.compiled_load(again));
        ASSERT_EQ(reloaded.topic_count(), source.document.topic_count());
        for (int32_t i = 0; i < reloaded.topic_count(); ++i)
            EXPECT_EQ(stream_describe(*reloaded.topic_body_get(i)),
                stream_describe(*source.document.topic_body_get(i)));
        EXPECT_EQ(loaded.toc_keyword_find("setup")->topic, 1);
        EXPECT_EQ(loaded.index_keyword_find("key")->topic, 0);
        EXPECT_EQ(loaded.section_find("guide")->first_topic, 0);
    }

    // The keys of a keyword table in its order.
    template <typename Table> std::string keys_of(Table& table)
    {
        std::string out;
        IterationState state;
        // Goes through the table by its own iteration, so the result shows order as well as
        // content. The keys come out in lower case; the spelling of the source is kept in the
        // entry's keyword field.
        for (auto* bucket = table.bucket_first(state); bucket; bucket = table.bucket_next(state))
            out += std_string(bucket->key) + ";";
        return out;
    }

    // compiled_read alone: a failed read leaves what it read.
    bool read(YRFDocument& document, const std::string& bytes)
    {
        // Filled through write, unlike the stream in load(), which has its buffer assigned. A
        // failed write also gives false, so a test that expects false should check the document as
        // well.
        MemoryStream stream;
        return stream.write(bytes.data(), int32_t(bytes.size())) && document.compiled_read(stream);
    }

    TEST(YRFCompiled, ListsAreTheSameWhicheverUseComesFirst)
    {
        CompiledBuilder file;
        file.u32(0).u32(2).topic("", "", "").topic("", "", "");
        // Three records but two distinct keywords. The later SETUP changes the topic and spelling
        // of the first entry without moving it, so the order stays setup, other.
        file.u32(3).record(0, "Setup").record(1, "Other").record(1, "SETUP");
        file.u32(1).record(0, "Key");
        file.u32(1).record(1, "Part");
        struct Row {
            const char* what;
            // A plain function pointer is enough, as the lambdas below capture nothing.
            void (*first_use)(YRFDocument&);
        };
        // Five ways to touch the lists first after a load: reading the table, a search that finds
        // nothing, two ways of adding, and writing the file. None may change what the loaded
        // records amount to. In the record row, 3 is the length of the text New.
        const Row rows[] = {
            { "table", [](YRFDocument& d) { (void)d.toc_keywords(); } },
            { "find", [](YRFDocument& d) { (void)d.toc_keyword_find("nothing"); } },
            { "add", [](YRFDocument& d) { (void)d.toc_keyword_add("New", 0); } },
            { "record",
                [](YRFDocument& d) { (void)d.record_add(YRFDocument::RecordList::Toc, "New", 3, 0); } },
            { "write",
                [](YRFDocument& d) {
                    MemoryStream out;
                    (void)d.compiled_write(out);
                } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            YRFDocument document;
            ASSERT_TRUE(load(document, file.bytes()));
            row.first_use(document);
            // The two adding rows must place their keyword behind the loaded ones, which shows
            // that the file's records were entered before the new one.
            const bool added = std::string(row.what) == "add" || std::string(row.what) == "record";
            EXPECT_EQ(keys_of(document.toc_keywords()), added ? "setup;other;new;" : "setup;other;");
            // The 3 counts the records in the file, not the two distinct keywords, and the added
            // keyword does not make the table grow.
            EXPECT_EQ(document.toc_keywords().bucket_count(), 5); // (3 + 1) x 1.25
            EXPECT_EQ(document.toc_keyword_find("setup")->topic, 1);
            EXPECT_EQ(std_string(document.toc_keyword_find("setup")->keyword), "SETUP");
            EXPECT_EQ(keys_of(document.index_keywords()), "key;");
            EXPECT_EQ(std_string(document.sections().first()->name), "Part");
            EXPECT_EQ(document.sections().first()->last_topic, 1);
        }
    }

    TEST(YRFCompiled, FailedReadKeepsTheRecordsBeforeTheBadOne)
    {
        MarkupFixture fixture;
        // Gives the document a section of its own, so that it can be told whether the read touched
        // the section table.
        ASSERT_TRUE(fixture.compile("\\section\"Old\" text"));
        CompiledBuilder file;
        file.u32(0).u32(1).topic("", "", "");
        file.u32(2).record(0, "A").record(0, "B");
        // Topic 1 does not exist in a file with one topic, so the second record is refused. Key
        // before it stays and the third record is not reached.
        file.u32(3).record(0, "Key").record(1, "Beyond").record(0, "Never");
        EXPECT_FALSE(read(fixture.document, file.bytes()));
        EXPECT_EQ(keys_of(fixture.document.toc_keywords()), "a;b;");
        EXPECT_EQ(keys_of(fixture.document.index_keywords()), "key;");
        // The size follows the three records announced, although one was accepted.
        EXPECT_EQ(fixture.document.index_keywords().bucket_count(), 5); // (3 + 1) x 1.25
        // The section list was never reached: the table is as the compile left it.
        EXPECT_EQ(keys_of(fixture.document.sections()), "old;");
    }

    TEST(YRFCompiled, ReadOverALoadedDocument)
    {
        const std::string alpha = CompiledBuilder()
                                      .u32(0)
                                      .u32(1)
                                      .topic("A", "", std::string("\x1E\x00", 2))
                                      .u32(1)
                                      .record(0, "Alpha")
                                      .u32(0)
                                      .u32(0)
                                      .bytes();
        const std::string beta = CompiledBuilder()
                                     .u32(0)
                                     .u32(1)
                                     .topic("B", "", "")
                                     .u32(1)
                                     .record(0, "Beta")
                                     .u32(0)
                                     .u32(0)
                                     .bytes();
        YRFDocument document;
        ASSERT_TRUE(load(document, alpha));
        // A refused file drops the topics, whose bodies lay in the bytes of the file before; the lists of
        // that file stay, as the read never reached them.
        EXPECT_FALSE(read(document, CompiledBuilder().u32(1).u32(0).bytes()));
        EXPECT_EQ(document.topic_count(), 0);
        // A topic index without a topic gives null, so callers must test the pointer before using
        // the body.
        EXPECT_EQ(document.topic_body_get(0), nullptr);
        EXPECT_EQ(keys_of(document.toc_keywords()), "alpha;");

        // Loaded afresh, so that the next read starts from a document with both topics and lists.
        ASSERT_TRUE(load(document, alpha));
        ASSERT_TRUE(read(document, beta));
        // A read that succeeds replaces the lists and does not merge them: alpha is gone.
        EXPECT_EQ(keys_of(document.toc_keywords()), "beta;");
        EXPECT_EQ(std_string(document.topic_get(0)->title), "B");

        // Compiling replaces what the file held.
        MarkupFixture fixture;
        ASSERT_TRUE(load(fixture.document, alpha));
        // The source defines one keyword and two topics, so anything beyond these would be left
        // over from the loaded file.
        ASSERT_TRUE(fixture.compile("\\toc\"Gamma\" a\\topic\"\" b"));
        EXPECT_EQ(keys_of(fixture.document.toc_keywords()), "gamma;");
        EXPECT_EQ(fixture.document.topic_count(), 2);
        // After reset the compiled keywords must be gone too, not just those that came from a
        // file.
        fixture.document.reset();
        EXPECT_EQ(fixture.document.toc_keywords().count(), 0);
    }

} // namespace

} // namespace yrf_compiled_test
