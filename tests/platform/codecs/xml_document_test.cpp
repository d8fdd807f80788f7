/*
 * Puts XML_Reader through its three uses: parser, writer and keyed archive of Var values, followed
 * by the file functions that take a path. Many tests push a string through parsed and compare the
 * result of written byte for byte, so whitespace, quote style and line breaks are part of what is
 * fixed. The archive tests work on a current element that group_enter and group_leave move, and
 * storing_set decides whether exchange reads or writes, so the order of their calls matters.
 * Python's XML parsers serve as an independent check of both output and input. The file tests
 * compare numeric result codes and make sure a failed change leaves the folder as it was.
 */
#include "framework/core/memory_stream.h"
#include "framework/core/var.h"
#include "framework/platform/codecs/xml_document.h"
#include "framework/platform/file_operations.h"
#include "tests/platform/codecs/python_check.h"
#include "tests/platform/platform_test_folder.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace xml_document_test {

namespace {

    // Collects legal but irregular forms that a normalising writer would lose: a single-quoted
    // value with double quotes inside, spaces before the > of a start and an end tag, doubled
    // spaces, spaces around =, and bare \n line ends. The dict element has six children, numbered
    // from 0 as key, string, comment, true, empty and spaced; adding or moving one shifts the
    // indexes checked below.
    const std::string BODY = "<plist version=\"1.0\" kind='a \"b\"'>\n"
                             "\t<dict>\n"
                             "\t\t<key>Name</key><string>Caf&#233; &amp; Bar</string>\n"
                             "\t\t<!-- a comment -->\n"
                             "\t\t<true/>\n"
                             "\t\t<empty x='1' ></empty >\n"
                             "\t\t<spaced  a = \"1\" />\n"
                             "\t</dict>\n"
                             "</plist>\n";

    std::string written(const XML_Reader& document)
    {
        MemoryStream stream;
        // EXPECT is used because the ASSERT macros of gtest return without a value and do not
        // compile in a function that returns a string. After a failed write the caller still
        // compares whatever reached the stream.
        EXPECT_TRUE(document.write(stream));
        return text_of(stream.buffer());
    }

    bool parsed(XML_Reader& document, const std::string& text)
    {
        return document.read_text(make(text));
    }

} // namespace

TEST(XmlDocument, WritesBackByteForByteWithALineBreakAfterEachPrologNode)
{
    const std::string prolog_in = "<?xml version=\"1.0\" encoding='ISO-8859-1'?>\n<!-- first -->"
                                  "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" \"x.dtd\">\n";
    // Each prolog node is written with \r\n after it, followed by the whitespace that was read
    // there. The declaration had a \n behind it and so ends in \r\n\n, while the comment ran
    // straight into the DOCTYPE and gains only \r\n.
    const std::string prolog_out = "<?xml version=\"1.0\" encoding='ISO-8859-1'?>\r\n\n<!-- first -->\r\n"
                                   "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" \"x.dtd\">\r\n\n";
    XML_Reader document;
    // Text after the end tag of the root is accepted and has to come back at the end of the
    // output.
    ASSERT_TRUE(parsed(document, prolog_in + BODY + "trailing"));
    EXPECT_EQ(written(document), prolog_out + BODY + "trailing");
    EXPECT_EQ(text_of(document.version()), "1.0");
    EXPECT_EQ(text_of(document.encoding()), "ISO-8859-1");
    EXPECT_EQ(document.code_page(), 28591);
    // The declaration, the comment and the DOCTYPE make three; the line breaks between them are
    // not nodes of their own.
    EXPECT_EQ(document.prolog().size(), 3u);
    // Without a declaration a document is UTF-8 (BODY is ASCII), and it is written back as it was.
    ASSERT_TRUE(parsed(document, BODY));
    EXPECT_EQ(written(document), BODY);
    EXPECT_EQ(document.code_page(), 65001);
    // An encoding name that is not recognised falls back to code page 1252, unlike a missing
    // declaration, which gave 65001 just above.
    ASSERT_TRUE(parsed(document, "<?xml version='1.0' encoding='no-such'?><r/>"));
    EXPECT_EQ(document.code_page(), 1252);
}

TEST(XmlDocument, KeepsTheStructureItRead)
{
    XML_Reader document;
    ASSERT_TRUE(parsed(document, BODY));
    XmlElement& root = document.root_element();
    EXPECT_EQ(text_of(root.name()), "plist");
    ASSERT_EQ(root.attribute_count(), 2);
    EXPECT_EQ(text_of(root.attribute_at(1).value), "a \"b\"");
    // The delimiter is kept with the attribute because the value alone does not determine it.
    // Written in double quotes, this value would end at its first inner quote.
    EXPECT_EQ(root.attribute_at(1).quote, '\'');
    // A path begins with a backslash, and its first step names a child of the root rather than the
    // root itself, so \dict finds the dict under plist. The same name without the backslash finds
    // nothing, as checked further down.
    XmlElement* dict = document.element_find("\\dict");
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->child_count(), 6);
    EXPECT_EQ(dict->child_at(2)->kind(), XmlElement::Comment);
    EXPECT_TRUE(dict->child_at(3)->is_self_closing());
    EXPECT_EQ(text_of(dict->child_text("key")), "Name");
    EXPECT_EQ(dict->child_index("true"), 3);
    // The tail is whatever stands between the name and the > of an end tag, here the one space of
    // </empty >.
    EXPECT_EQ(text_of(dict->child_at(4)->end_tag_tail()), " ");
    // Whitespace in front of a child does not count as inner text of the parent. Of all the line
    // breaks in dict, only the \n\t between its last child and </dict> is returned.
    EXPECT_EQ(text_of(dict->inner_text()), "\n\t");
    EXPECT_EQ(document.element_find("\\dict\\string")->parent(), dict);
    EXPECT_EQ(document.element_find("dict"), nullptr);
    EXPECT_EQ(document.element_find("\\nothing"), nullptr);
}

TEST(XmlDocument, RefusesBrokenDocuments)
{
    const char* rows[] = {
        "<a><b></a></b>", // end tag of another element
        "<a>", // no end tag
        "<a><b></b>", // root not closed
        "<a/ >", // "/" without ">"
        "<!-- only a comment -->",
        "",
        "plain text",
        "<a><!-- open </a>",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        XML_Reader document;
        EXPECT_FALSE(parsed(document, row));
        EXPECT_EQ(text_of(document.root_element().name()), "root"); // back to the empty document
    }
    // 5000 nested start tags without a single end tag must be refused in an orderly way. A reader
    // that recursed once per level without a limit could run out of stack here.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<d>";
    XML_Reader document;
    EXPECT_FALSE(parsed(document, deep));
}

TEST(XmlDocument, ProgramAttributesAndChildrenAreWrittenCleanly)
{
    XML_Reader document;
    ASSERT_TRUE(parsed(document, "<r>\r\n</r>"));
    // The caller does not choose the delimiter: a value that contains double quotes comes out in
    // single quotes, a plain one in double quotes.
    document.root_element().attribute_append("say", make("He said \"hi\""));
    document.root_element().attribute_append("plain", make("x"));
    // The \r\n already inside r stays in front of its end tag, and the new child gets a line break
    // of its own before it.
    document.root_element().child_append("new")->inner_text_set(make("v"));
    EXPECT_EQ(written(document), "<r say='He said \"hi\"' plain=\"x\">\r\n<new>v</new>\r\n</r>");
}

TEST(XmlDocument, ChildrenStayLinkedThroughRemovalAndAppending)
{
    XML_Reader document;
    ASSERT_TRUE(parsed(document, "<r><a/><b/><c/></r>"));
    XmlElement& root = document.root_element();
    // Taking out the last child and then the first forces both ends of the child list to be
    // relinked. If an end still pointed at a removed element, d could not land behind b with the
    // indexes 0 and 1.
    EXPECT_TRUE(root.child_remove("c"));
    EXPECT_TRUE(root.child_remove("a"));
    root.child_append("d");
    EXPECT_EQ(root.child_count(), 2);
    EXPECT_EQ(text_of(root.child_at(0)->name()), "b");
    EXPECT_EQ(text_of(root.child_at(1)->name()), "d");
    EXPECT_EQ(root.child_at(2), nullptr);
    EXPECT_EQ(written(document), "<r><b/>\r\n<d></d></r>");
    root.children_clear();
    EXPECT_EQ(root.first_child(), nullptr);
    // An emptied element is still written as a start and end tag, not in the short form <r/>.
    EXPECT_EQ(written(document), "<r></r>");
}

TEST(XmlArchive, StoredValuesAreEscapedAndLoadBackUnescaped)
{
    XML_Reader document;
    // While storing, exchange writes the Var into the current element and group_enter creates the
    // group it is asked for. Without this call both only look for what the document already has,
    // as the loading half below shows.
    document.storing_set(true);
    Var value(make("a < b & \"c\"\x01"));
    ASSERT_TRUE(document.group_enter("settings"));
    ASSERT_TRUE(document.exchange("text", value));
    Var number(int32_t(42));
    ASSERT_TRUE(document.exchange("count", number));
    document.group_leave();
    const std::string text = written(document);
    // A fresh document holds ANSI text and says so; the control character has no XML form and is left out.
    EXPECT_EQ(text,
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<root>\r\n<settings>\r\n"
        "<text>a &lt; b &amp; &quot;c&quot;</text>\r\n<count>42</count>\r\n</settings>\r\n</root>");

    XML_Reader loaded;
    ASSERT_TRUE(parsed(loaded, text));
    Var back;
    ASSERT_TRUE(loaded.group_enter("settings"));
    ASSERT_TRUE(loaded.exchange("text", back));
    EXPECT_EQ(text_of(back.text_string()), "a < b & \"c\"");
    // Failed lookups return false for values and groups alike and leave settings as the current
    // element; otherwise the removal of count below would not find its target.
    EXPECT_FALSE(loaded.exchange("missing", back));
    EXPECT_FALSE(loaded.group_enter("missing"));
    EXPECT_TRUE(loaded.child_remove("count"));
    EXPECT_FALSE(loaded.child_remove("count"));
    loaded.children_clear();
    // The settings group was entered but never left, so root() has to bring the current element
    // back to the root.
    EXPECT_TRUE(loaded.root());
    EXPECT_EQ(loaded.current(), &loaded.root_element());
}

TEST(XmlArchive, Utf8DocumentsKeepTheirCharacters)
{
    XML_Reader document;
    ASSERT_TRUE(parsed(document, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><v>caf&#233;</v></r>"));
    Var value;
    ASSERT_TRUE(document.exchange("v", value));
    // Text is delivered in the encoding of the document, so the reference &#233; becomes the two
    // UTF-8 bytes C3 A9 here.
    EXPECT_EQ(text_of(value.text_string()), "caf\xc3\xa9");
    document.storing_set(true);
    // Stored text is taken to be in the document's encoding already: the two bytes of the accented
    // letter pass through unchanged and only the angle brackets are escaped.
    Var stored(make("na\xc3\xafve <x>"));
    ASSERT_TRUE(document.exchange("w", stored));
    EXPECT_EQ(text_of(document.root_element().child_find("w")->inner_text()), "na\xc3\xafve &lt;x&gt;");
}

TEST(XmlDocument, EveryReaderTakesWhatAFreshNarrowDocumentHolds)
{
    // ANSI text with characters beyond ASCII, a tab and a control character, stored into a fresh document
    // and set as literal text: python's parser reads it, with the same characters.
    XML_Reader document;
    document.storing_set(true);
    // The literal is split after \x07 because the e of "end" is a hex digit and would otherwise be
    // read as part of the escape.
    Var value(make("caf\xe9\t\x07"
                   "end"));
    ASSERT_TRUE(document.exchange("text", value));
    document.root_element().child_append("raw")->inner_text_set(make("na\xefve"));
    const std::string read
        = python_run("import sys, xml.etree.ElementTree as ET\n"
                     "r = ET.parse(sys.argv[1]).getroot()\n"
                     "sys.stdout.write(repr(r.find('text').text) + ' ' + repr(r.find('raw').text))\n",
            written(document));
    // repr shows the tab as a backslash and a t, and \x07 is missing because it was dropped when
    // stored. Python decodes the byte E9 through the declared windows-1252 and prints it as C3 A9;
    // without a declaration it would assume UTF-8 and reject that byte.
    EXPECT_EQ(read, "'caf\xc3\xa9\\tend' 'na\xc3\xafve'");
}

TEST(XmlDocument, UndeclaredDocumentsAreUtf8UnlessTheirBytesAreNot)
{
    // Literal UTF-8 and a character reference give the same bytes.
    XML_Reader document;
    ASSERT_TRUE(parsed(document, "<r><a>caf\xc3\xa9</a><b>caf&#233;</b></r>"));
    Var a, b;
    ASSERT_TRUE(document.exchange("a", a));
    ASSERT_TRUE(document.exchange("b", b));
    EXPECT_EQ(text_of(a.text_string()), "caf\xc3\xa9");
    EXPECT_EQ(text_of(b.text_string()), "caf\xc3\xa9");
    // Bytes that are no UTF-8 (a document written before encodings were declared) are ANSI.
    ASSERT_TRUE(parsed(document, "<r><a>caf\xe9</a><b>caf&#233;</b></r>"));
    // Reading into the same object decides the code page afresh, so the reference that gave C3 A9
    // before now gives the single byte E9.
    ASSERT_TRUE(document.exchange("b", b));
    EXPECT_EQ(text_of(b.text_string()), "caf\xe9");
}

TEST(XmlDocument, CdataIsTextAndInstructionsInsideTheContentAreSkipped)
{
    XML_Reader document;
    // <?keep?> is part of a comment and stays with it, whereas the other two are real
    // instructions: <?app do this?> adds no child, and leaving out <?pi?> joins the text on its
    // two sides to 12.
    ASSERT_TRUE(parsed(document,
        "<?xml version=\"1.0\"?><r><!-- <?keep?> --><a><![CDATA[x < y && <z>]]></a>"
        "<?app do this?><b>1<?pi?>2</b></r>"));
    Var a, b;
    ASSERT_TRUE(document.exchange("a", a));
    ASSERT_TRUE(document.exchange("b", b));
    EXPECT_EQ(text_of(a.text_string()), "x < y && <z>");
    EXPECT_EQ(text_of(b.text_string()), "12");
    EXPECT_EQ(document.root_element().child_count(), 3); // the comment, a and b
}

TEST(XmlDocument, PythonReadsWhatWeWriteAndWeReadWhatPythonWrites)
{
    XML_Reader document;
    ASSERT_TRUE(parsed(document, "<?xml version=\"1.0\"?>\n<!-- c -->\n" + BODY));
    // The script opens the written document through its first argument and prints one line per
    // element, indented by depth. Attributes are sorted, which puts kind before version although
    // BODY has them the other way round. Blank text is skipped and comments are not printed, so
    // layout does not affect the summary.
    const std::string summary
        = python_run("import sys, xml.dom.minidom\n"
                     "d = xml.dom.minidom.parse(sys.argv[1])\n"
                     "def walk(n, depth):\n"
                     "    for c in n.childNodes:\n"
                     "        if c.nodeType == c.ELEMENT_NODE:\n"
                     "            attrs = ','.join('%s=%s' % kv for kv in sorted(c.attributes.items()))\n"
                     "            print(' ' * depth + c.tagName + '[' + attrs + ']')\n"
                     "            walk(c, depth + 1)\n"
                     "        elif c.nodeType == c.TEXT_NODE and c.data.strip():\n"
                     "            print(' ' * depth + repr(c.data))\n"
                     "walk(d, 0)\n",
            written(document));
    EXPECT_EQ(summary,
        "plist[kind=a \"b\",version=1.0]\n"
        " dict[]\n"
        "  key[]\n"
        "   'Name'\n"
        "  string[]\n"
        "   'Café & Bar'\n"
        "  true[]\n"
        "  empty[x=1]\n"
        "  spaced[a=1]\n");
    const std::string theirs
        = python_run("import sys, xml.etree.ElementTree as ET\n"
                     "r = ET.Element('library', {'q': 'say \"x\"'})\n"
                     "t = ET.SubElement(r, 'track'); t.text = 'A & B <c>'\n"
                     "ET.SubElement(r, 'empty')\n"
                     "sys.stdout.buffer.write(ET.tostring(r, encoding='UTF-8', xml_declaration=True))\n",
            "");
    ASSERT_TRUE(parsed(document, theirs));
    EXPECT_EQ(document.code_page(), 65001);
    // attribute_find returns the value as it stands in the file, with &quot; still in place, while
    // exchange decodes the text of track below.
    EXPECT_EQ(text_of(document.root_element().attribute_find("q")->value), "say &quot;x&quot;");
    Var value;
    ASSERT_TRUE(document.exchange("track", value));
    EXPECT_EQ(text_of(value.text_string()), "A & B <c>");
    EXPECT_TRUE(document.element_find("\\empty")->is_self_closing());
}

TEST(XmlFile, ElementRemovalReplacesTheFileWhole)
{
    TestFolder folder;
    const std::string text = "<lib>\r\n  <a>1</a>\r\n  <b><c/></b>\r\n</lib>";
    folder.write("lib.xml", text);
    // The codes tell failures apart: 6 when the parent b exists but the last step does not, 5 when
    // an earlier step is missing or the path lacks its leading backslash. None of them may touch
    // the file.
    EXPECT_EQ(xml_file_element_remove(folder.narrow("lib.xml"), "\\b\\missing"), 6);
    EXPECT_EQ(xml_file_element_remove(folder.narrow("lib.xml"), "\\missing\\c"), 5);
    EXPECT_EQ(xml_file_element_remove(folder.narrow("lib.xml"), "b"), 5);
    EXPECT_EQ(folder.read("lib.xml"), text);
    EXPECT_EQ(xml_file_element_remove(folder.narrow("lib.xml"), "\\b"), 0);
    // The whitespace in front of b goes away with it, while the \r\n before </lib> belongs to lib
    // and stays.
    EXPECT_EQ(folder.read("lib.xml"), "<lib>\r\n  <a>1</a>\r\n</lib>");
    EXPECT_EQ(folder.count_entries(), 1u); // no temporary file left behind

    folder.write("bad.xml", "<lib><a></lib>");
    // 3 reports a file that does not parse, 2 a file that is not there.
    EXPECT_EQ(xml_file_element_remove(folder.narrow("bad.xml"), "\\a"), 3);
    EXPECT_EQ(xml_file_element_remove(folder.narrow("missing.xml"), "\\a"), 2);
}

TEST(XmlFile, AFailedSaveLeavesTheOldFileWhole)
{
    TestFolder folder;
    const std::string text = "<lib><a>1</a><b>2</b></lib>";
    folder.write("lib.xml", text);
    // Makes the MoveCommit step fail, after which the old text and a single folder entry must
    // remain. The hook is cleared before the checks so that it cannot affect later file work.
    file_failure_hook_set([](FileStep step, const String&) { return step == FileStep::MoveCommit; });
    const int result = xml_file_element_remove(folder.narrow("lib.xml"), "\\a");
    file_failure_hook_set(nullptr);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(folder.read("lib.xml"), text);
    EXPECT_EQ(folder.count_entries(), 1u);
}

TEST(XmlFile, ReadAndWriteByPath)
{
    TestFolder folder;
    XML_Reader document;
    // file_read numbers its failures differently from xml_file_element_remove: a missing file is 3
    // here and 2 there, and a file that is no XML is 14 here and 3 there.
    EXPECT_EQ(document.file_read(folder.narrow("none.xml")), 3);
    folder.write("doc.xml", BODY);
    ASSERT_EQ(document.file_read(folder.narrow("doc.xml")), 0);
    ASSERT_EQ(document.file_write(folder.narrow("copy.xml")), 0);
    EXPECT_EQ(folder.read("copy.xml"), BODY);
    folder.write("junk.xml", "no xml here");
    EXPECT_EQ(document.file_read(folder.narrow("junk.xml")), 14);
}

} // namespace xml_document_test
