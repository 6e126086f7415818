#include <gtest/gtest.h>

#include "processor/StateChunk.h"
#include "processor/XmlDepthCheck.h"

namespace
{
juce::String repeated (const char* piece, int times)
{
    return juce::String::repeatedString (piece, times);
}

// Shallow documents, where JUCE's own parser is safe to run: the walk must accept exactly what it
// parses.
const char* const shallowDocuments[] {
    "<PARAMS/>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMS><PARAM id=\"a\" value=\"0.5\"/></PARAMS>",
    "  <!-- note --> <PARAMS a='x&amp;y&quot;&#65;&#x42;'>text &lt; more<b/></PARAMS>",
    "<PARAMS><![CDATA[</a></a><b>]]><c/></PARAMS>",
    "<PARAMS><!-- > </a></a> --><c/></PARAMS>",
    "<PARAMS><c x=\"></c>\"/></PARAMS>",
    "<PARAMS><q x\"><a/></PARAMS>",
    "<PARAMS a=b><c/></PARAMS>",
    "<PARAMS a=\"&#1\"",
    "<PARAMS a=\"&#x\"/>",
    "<PARAMS a=\"&unknown;\"/>",
    "<PARAMS>&unknown; &amp</PARAMS>",
    "<PARAMS><a></a",
    "<PARAMS",
    "<PARAMS><a>",
    "< PARAMS/>",
    "<PARAMS></>",
    "<PARAMS><a b=\"1\" / ></PARAMS>",
    "<PARAMS><!x/></PARAMS>",
    "<PARAMS><?x?><a/></PARAMS>",
    "<PARAMS><![CDATA[ never closed",
    "<PARAMS>a\r\nb</PARAMS>",
    "",
    "just text",
    "<\xc3\xa9t\xc3\xa9 a=\"1\"/>",
};
} // namespace

TEST (XmlDepthCheck, AcceptsExactlyWhatTheParserParses)
{
    for (const auto* text : shallowDocuments)
    {
        const auto s = juce::String::fromUTF8 (text);
        EXPECT_EQ (xmlParsesWithinDepth (s, 16), juce::parseXML (s) != nullptr) << text;
    }
}

TEST (XmlDepthCheck, CountsTheParsersDepth)
{
    // Ways to hide nesting from a plain tag count: close tags inside CDATA, a comment or a quoted
    // value, and a quote where no value is due (an error the parser only notes, then reads on).
    struct Case { const char* before; const char* hidden; const char* after; };
    const Case cases[] {
        { "<PARAMS>", "", "" },
        { "<PARAMS><![CDATA[", "</a>", "]]>" },
        { "<PARAMS><!-- > ", "</a>", " -->" },
        { "<PARAMS><c x=\"", "</a>", "\"/>" },
        { "<PARAMS><q x\"", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto document = [&] (int hidden, int depth)
        { return c.before + repeated (c.hidden, hidden) + c.after + repeated ("<a>", depth) + repeated ("</a>", depth) + "</PARAMS>"; };
        // At the limit the parser's own answer, one deeper refused; deep enough to overflow the
        // stack, refused before the parser runs.
        EXPECT_EQ (xmlParsesWithinDepth (document (3, 15), 16), juce::parseXML (document (3, 15)) != nullptr) << c.before;
        EXPECT_FALSE (xmlParsesWithinDepth (document (3, 16), 16)) << c.before;
        EXPECT_EQ (parseStateXml (document (100000, 100000)), nullptr) << c.before;
    }
    EXPECT_TRUE (xmlParsesWithinDepth ("<PARAMS><![CDATA[</a></a>]]>" + repeated ("<a>", 15) + repeated ("</a>", 15) + "</PARAMS>", 16));

    // An unknown entity comes back as its name, and in text the parser reads a name that starts
    // with '<' as more elements: refused outright.
    EXPECT_FALSE (xmlParsesWithinDepth ("<PARAMS>&<a></a>;</PARAMS>", 16));
    EXPECT_EQ (parseStateXml ("<PARAMS>&" + repeated ("<a>", 100000) + repeated ("</a>", 100000) + ";</PARAMS>"), nullptr);

    // A processing instruction the whitespace skip steps over to text, which then stops at it
    // again: the parser never finishes.
    for (const auto* text : { "<PARAMS><?x?>text</PARAMS>", "<PARAMS> <a/>  <?x?> text</PARAMS>", "<PARAMS>a<!-- c --><?x?>b</PARAMS>" })
        EXPECT_FALSE (xmlParsesWithinDepth (text, 16)) << text;
}
