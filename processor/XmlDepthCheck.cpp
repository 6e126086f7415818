/*
 * Decides whether XML text parses within a nesting limit, using a counter where a recursive parser
 * would use the stack. documentParses alternates between startTag, which consumes a tag with its
 * attributes, and children, which consumes content up to the next child or close tag. Both move
 * the one cursor p and share outOfData, which stays set once it is set. A walker therefore serves
 * for a single pass over a single text.
 */
#include "processor/XmlDepthCheck.h"

namespace
{
using juce::CharPointer_ASCII;

// Follows juce::XmlDocument (JUCE 7) step by step: the same pointer moves, the same places where
// it gives up. Only the recursion is replaced by a depth count.
class XmlWalk
{
public:
    // The cursor points into the String's own storage, so the text has to outlive the walk.
    XmlWalk (const juce::String& text, int maxDepth) : p (text.getCharPointer()), limit (maxDepth) {}

    bool documentParses()
    {
        skipWhitespace();
        if (juce::CharacterFunctions::compareUpTo (p, CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            // find gives the end of the text when there is no match, hence the isEmpty test before
            // stepping over the two characters of the terminator.
            const auto headerEnd = juce::CharacterFunctions::find (p, CharPointer_ASCII ("?>"));
            if (headerEnd.isEmpty())
                return false;
            p = headerEnd + 2;
            skipWhitespace();
        }
        if (juce::CharacterFunctions::compareUpTo (p, CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return false;

        // Each round consumes one start tag, and depth counts the elements still open. In
        // <a><b/></a> it goes to 1 for a, stays there for b and returns to 0 at the close tag. An
        // empty element is not counted, so that text passes with a limit of 1, while
        // <a><b></b></a> needs 2.
        for (int depth = 0;;)
        {
            switch (startTag())
            {
                case Tag::bad: return false;
                case Tag::empty:
                    if (depth == 0)
                        return true;
                    break;
                case Tag::open:
                    if (++depth > limit)
                        return false;
                    break;
            }
            for (;;)
            {
                const auto next = children();
                if (next == Next::bad)
                    return false;
                if (next == Next::child)
                    break;
                // After a close tag the inner loop carries on with the parent's content. Once the
                // document element closes, whatever follows it is not looked at.
                if (--depth == 0)
                    return true;
            }
        }
    }

private:
    enum class Tag { bad, empty, open };
    enum class Next { bad, child, closed };

    static bool isIdentifierChar (juce::juce_wchar c)
    {
        if (c < 128)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
                   || c == '.';
        // Codes 128 to 159 are refused outright; from 160 up the letter or digit test decides.
        return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
    }

    static juce::String::CharPointerType endOfToken (juce::String::CharPointerType t)
    {
        while (isIdentifierChar (*t))
            ++t;
        return t;
    }

    // At the end of the text the cursor steps back onto the terminator, so repeated calls cannot
    // run past it.
    juce::juce_wchar readNextChar()
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --p;
        }
        return c;
    }

    // The tests run left to right and stop at the first mismatch, so a short text is not read
    // beyond its terminator.
    bool atComment() const { return *p == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-'; }

    // Past an opener of `openerLength` characters and the first `end` after it; false without one.
    bool skipPast (int openerLength, const char* end)
    {
        // The caller has already matched the opener. Skipping it first means its own characters
        // cannot serve as the terminator: <!--> does not close itself.
        p += openerLength;
        const CharPointer_ASCII terminator (end);
        const auto at = p.indexOf (terminator);
        if (at < 0)
            return false;
        p += at + static_cast<int> (terminator.length());
        return true;
    }

    // Whitespace, comments and processing instructions.
    void skipWhitespace()
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (p.isEmpty())
            {
                // Reaching the end sets the flag even after plain whitespace; the callers decide
                // whether that is an error.
                outOfData = true;
                return;
            }
            const bool comment = atComment();
            if (! comment && ! (*p == '<' && p[1] == '?'))
                return;
            if (! (comment ? skipPast (4, "-->") : skipPast (2, "?>")))
            {
                outOfData = true;
                return;
            }
        }
    }

    // From '<' through the start tag's attributes.
    Tag startTag()
    {
        skipWhitespace();
        if (outOfData || *p != '<')
            return Tag::bad;
        ++p;
        auto nameEnd = endOfToken (p);
        if (nameEnd == p)
        {
            // Whitespace or a comment may stand between the '<' and the name, so < a> is accepted.
            skipWhitespace();
            nameEnd = endOfToken (p);
            if (nameEnd == p)
                return Tag::bad;
        }
        p = nameEnd;
        for (;;)
        {
            skipWhitespace();
            const auto c = *p;
            if (c == '/' && p[1] == '>')
            {
                p += 2;
                return Tag::empty;
            }
            if (c == '>')
            {
                ++p;
                return Tag::open;
            }
            // Text that ends here counts as an empty element. For the document element that is a
            // pass; a deeper one fails in children(), which sees outOfData.
            if (! isIdentifierChar (c))
                return outOfData ? Tag::empty : Tag::bad;
            p = endOfToken (p);
            skipWhitespace();
            if (readNextChar() != '=')
                return Tag::bad;
            skipWhitespace();
            if (*p != '"' && *p != '\'')
                return Tag::empty; // the parser ends the element here, without an error
            if (! quotedString())
                return Tag::bad;
        }
    }

    bool quotedString()
    {
        // The opening quote is remembered, so the other kind may appear inside the value.
        const auto quote = readNextChar();
        while (! outOfData)
        {
            const auto c = readNextChar();
            // An empty value, or one that ends in an entity, leaves here; other values end in the
            // inner loop.
            if (c == quote)
                break;
            // Back onto the character just read, because entity() expects to start on the '&'.
            --p;
            if (c == '&')
            {
                // An external result is let through, as it matters in text but not in an attribute
                // value.
                if (entity() == Entity::overrun)
                    return false;
                continue;
            }
            for (;;)
            {
                const auto character = *p;
                if (character == quote)
                {
                    ++p;
                    return true;
                }
                if (character == '&')
                    break;
                if (character == 0)
                    return false;
                ++p;
            }
        }
        return true;
    }

    enum class Entity { plain, external, overrun };

    // From '&'. An unknown name comes back as the name itself, which in text the parser reads as
    // more elements when it starts with '<'; "&#x" at the very end makes it step past the end.
    Entity entity()
    {
        ++p;
        // The lengths include the semicolon, and case is ignored, so &AMP; matches as well.
        for (const auto& [name, length] : { std::pair { "amp;", 4 }, { "quot;", 5 }, { "apos;", 5 }, { "lt;", 3 }, { "gt;", 3 } })
            if (p.compareIgnoreCaseUpTo (CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                return Entity::plain;
            }
        if (*p == '#')
        {
            ++p;
            if (*p == 'x' || *p == 'X')
            {
                ++p;
                // Stops at the semicolon, at a character that is no hex digit or at the ninth
                // digit. The step below then passes over whichever it was, which at the terminator
                // would leave the text; that case is the overrun.
                for (int digits = 0; p[0] != ';'; ++p)
                    if (juce::CharacterFunctions::getHexDigitValue (p[0]) < 0 || ++digits > 8)
                        break;
                if (*p == 0)
                    return Entity::overrun;
                ++p;
            }
            else if (p[0] >= '0' && p[0] <= '9')
            {
                // Characters are counted here without checking that they are digits; a semicolon
                // or the thirteenth one ends the run.
                for (int digits = 0;; ++p)
                {
                    const auto c = p[0];
                    if (c == 0)
                        return Entity::plain;
                    if (c == ';' || ++digits > 12)
                        break;
                }
                ++p;
            }
            return Entity::plain;
        }
        const auto semicolon = p.indexOf (static_cast<juce::juce_wchar> (';'));
        if (semicolon < 0)
        {
            // The cursor stays just after the '&', but the flag makes children() give up at the
            // latest on its next round.
            outOfData = true;
            return Entity::plain;
        }
        // In &<b>; the semicolon is at index 3, so the name counts as an element. In &<; it is at
        // 1, with nothing after the '<', and the result is plain.
        const bool element = *p == '<' && semicolon > 1;
        p += semicolon + 1;
        return element ? Entity::external : Entity::plain;
    }

    // One step of an open element's content: up to a child's start tag or past its close tag.
    Next children()
    {
        for (;;)
        {
            const auto preWhitespace = p;
            skipWhitespace();
            if (outOfData)
                return Next::bad;
            if (*p == '<')
            {
                const auto c1 = p[1];
                if (c1 == '/')
                {
                    // The name in a close tag is not compared with the open element: for the
                    // depth, any close tag ends one level.
                    const auto closeTag = p.indexOf (static_cast<juce::juce_wchar> ('>'));
                    if (closeTag >= 0)
                        p += closeTag + 1;
                    return Next::closed;
                }
                if (c1 == '!' && juce::CharacterFunctions::compareUpTo (p + 2, CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    // The content is jumped over whole, so tags inside a CDATA section do not add
                    // to the depth. The opener is 9 characters long.
                    if (! skipPast (9, "]]>"))
                        return Next::bad;
                    continue;
                }
                return Next::child;
            }
            // Back to before the whitespace, so text() consumes it as part of the character data.
            p = preWhitespace;
            if (! text())
                return Next::bad;
            // Back at a processing instruction that the whitespace skip steps over to more text:
            // the parser goes round this loop for ever.
            if (p == preWhitespace)
                return Next::bad;
        }
    }

    // Character data up to the next '<' that is not a comment.
    bool text()
    {
        for (;;)
        {
            const auto c = *p;
            if (c == '<')
            {
                if (! atComment())
                    return true;
                if (! skipPast (4, "-->"))
                    return false;
                continue;
            }
            if (c == 0)
                return false;
            if (c == '&')
            {
                if (entity() != Entity::plain)
                    return false;
                continue;
            }
            for (;; ++p)
            {
                const auto next = *p;
                if (next == '<' || next == '&')
                    break;
                if (next == 0)
                    return false;
            }
        }
    }

    juce::String::CharPointerType p;
    const int limit;
    bool outOfData = false;
};
} // namespace

// With a maxDepth of 0 just an empty document element passes.
bool xmlParsesWithinDepth (const juce::String& text, int maxDepth)
{
    return XmlWalk (text, maxDepth).documentParses();
}
