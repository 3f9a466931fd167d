/*
 * Pins down how XMLNode builds, writes, reads and searches XML documents, using files in a
 * temporary folder that the fixture provides. The writing tests build a tree from a top node and
 * compare the file byte for byte; the reading tests write XML by hand, or read back a written
 * file, and look at names, attributes and texts. Failure is expected to show as an empty node, a
 * null pointer or false, and an empty node must accept further calls, so lookups can be chained
 * without a check at each step.
 */
#include "XMLNode.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "TextsTempFolder.h"

namespace
{

// Adds nothing to the base; it gives these tests a suite name of their own while they use its
// Path, ReadFile and WriteFile.
class XMLNodeTest : public TextsTempFolder
{
};

// The UTF-8 byte order mark, which the writer is expected to put at the start of a file.
const char kBom[] = "\xEF\xBB\xBF";

TEST_F(XMLNodeTest, WritesBomDeclarationAndTabIndentedElements)
{
    // With true the node is the XML declaration itself. Its attributes go into the <?xml ...?>
    // line and its children become top-level elements, which is how root and crc can stand side by
    // side.
    XMLNode top = XMLNode::createXMLTopNode("xml", true);
    top.addAttribute("version", "1.0");
    XMLNode root = top.addChild("root");
    XMLNode hardware = root.addChild("hardware");
    XMLNode speed = hardware.addChild("Speed");
    speed.addAttribute("valid", "yes");
    speed.addAttribute("empty", "no");
    speed.addText("50");
    // An empty text still counts as content when writing, so Name gets an opening and a closing
    // tag, while Nothing, which has no text added, is written as a single closed tag.
    hardware.addChild("Name").addText("");
    hardware.addChild("Nothing");
    // In a text, < and & have to be escaped, while double quotes are written as they are.
    root.addChild("special").addText("a<b & \"c\"");
    top.addChild("crc").addText("2070");

    ASSERT_TRUE(top.writeToFile(Path("out.xml").c_str()));
    EXPECT_EQ(ReadFile("out.xml"), std::string(kBom) + "<?xml version=\"1.0\"?>\n"
                                                       "<root>\n"
                                                       "\t<hardware>\n"
                                                       "\t\t<Speed valid=\"yes\" empty=\"no\">50</Speed>\n"
                                                       "\t\t<Name></Name>\n"
                                                       "\t\t<Nothing />\n"
                                                       "\t</hardware>\n"
                                                       "\t<special>a&lt;b &amp; \"c\"</special>\n"
                                                       "</root>\n"
                                                       "<crc>2070</crc>\n");
}

TEST_F(XMLNodeTest, ReadsBackWhatItWroteWithBothTopLevelElements)
{
    XMLNode top = XMLNode::createXMLTopNode("xml", true);
    top.addAttribute("version", "1.0");
    XMLNode root = top.addChild("root");
    root.addChild("a").addText("abc");
    // Covers the way back from escaped characters and a non-ASCII letter, which has to survive as
    // UTF-8.
    root.addChild("special").addText("a<b & \"c\" é");
    root.addChild("empty").addText("");
    top.addChild("crc").addText("1820");
    ASSERT_TRUE(top.writeToFile(Path("setup.xml").c_str()));

    const XMLNode read = XMLNode::openFileHelper(Path("setup.xml").c_str());
    ASSERT_FALSE(read.isEmpty());
    EXPECT_TRUE(read.isDeclaration());
    EXPECT_STREQ(read.getName(), "xml");
    EXPECT_STREQ(read.getAttribute("version"), "1.0");
    EXPECT_EQ(read.nChildNode(), 2);
    EXPECT_STREQ(read.getChildNode(0).getName(), "root");
    EXPECT_STREQ(read.getChildNode("crc").getText(), "1820");
    const XMLNode readRoot = read.getChildNode("root");
    EXPECT_STREQ(readRoot.getChildNode("a").getText(), "abc");
    EXPECT_STREQ(readRoot.getChildNode("special").getText(), "a<b & \"c\" é");
    // The empty text that was added is not there after reading: an element with nothing between
    // its tags has no text at all, so getText gives null rather than an empty string.
    EXPECT_EQ(readRoot.getChildNode("empty").nText(), 0);
    EXPECT_EQ(readRoot.getChildNode("empty").getText(), nullptr);
}

TEST_F(XMLNodeTest, FindsNamesIgnoringCaseAndTrimsTexts)
{
    WriteFile("in.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<Root>\n"
                        "  <Hardware>\n"
                        "    <Speed VALID=\"yes\" empty=\"No\">\n\t  42 mm/s \r\n  </Speed>\n"
                        "    <speed valid=\"no\">7</speed>\n"
                        "    <Mixed>  one <b/> two  <![CDATA[  raw  ]]></Mixed>\n"
                        "  </Hardware>\n"
                        "</Root>\n");
    // The document and root nodes are temporaries that are gone after this statement, so the rest
    // of the test relies on a node keeping the tree it belongs to alive.
    const XMLNode hardware =
        XMLNode::openFileHelper(Path("in.xml").c_str()).getChildNode("root").getChildNode("HARDWARE");
    ASSERT_FALSE(hardware.isEmpty());
    EXPECT_STREQ(hardware.getName(), "Hardware");
    EXPECT_EQ(hardware.nChildNode(), 3);
    // Speed and speed count as the same name, and the index given to getChildNode below runs over
    // these matches: 0 is the first, 1 the second, and 2 is past the end and gives the empty node.
    EXPECT_EQ(hardware.nChildNode("SPEED"), 2);

    const XMLNode first = hardware.getChildNode("speed");
    EXPECT_STREQ(first.getText(), "42 mm/s");
    EXPECT_STREQ(first.getAttribute("valid"), "yes");
    EXPECT_STREQ(first.getAttribute("Empty"), "No"); // values keep their case
    EXPECT_EQ(first.getAttribute("min"), nullptr);
    EXPECT_EQ(first.nAttribute(), 2);
    EXPECT_STREQ(hardware.getChildNode("Speed", 1).getText(), "7");
    EXPECT_TRUE(hardware.getChildNode("Speed", 2).isEmpty());

    const XMLNode mixed = hardware.getChildNode("mixed");
    // The <b/> element splits the character data into "one" and "two", and the CDATA section
    // counts as a text of its own even though it follows "two" directly.
    ASSERT_EQ(mixed.nText(), 3);
    EXPECT_STREQ(mixed.getText(0), "one");
    EXPECT_STREQ(mixed.getText(1), "two");
    EXPECT_STREQ(mixed.getText(2), "raw");
    EXPECT_EQ(mixed.getText(3), nullptr);
}

TEST_F(XMLNodeTest, TextsAreTrimmedHoweverTheirBlanksAreWritten)
{
    // Each text alone in its file, as blanks, CDATA and character references change how
    // the reader gets to the trimmed text.
    const struct
    {
        const char* content;
        // The fourth case expects an empty string, not null: blanks written partly as character
        // references still leave a text behind, which trims down to nothing.
        const char* text;
    } cases[] = {
        {"\n\t  42 mm/s \r\n  ", "42 mm/s"},
        {"\r\n7\r", "7"},
        {"&#32;&#9; x &#10;", "x"},
        {" &#x20;&#13; ", ""},
        {"a&#32;b", "a b"},
        {"<![CDATA[  raw  ]]>", "raw"},
        {"  &lt;a&gt;  ", "<a>"},
    };
    for (const auto& item : cases)
    {
        WriteFile("text.xml", std::string("<?xml version=\"1.0\"?>\n<root><a>") + item.content + "</a></root>\n");
        const XMLNode a = XMLNode::openFileHelper(Path("text.xml").c_str()).getChildNode("root").getChildNode("a");
        // Checked ahead of the comparison to keep an absent text apart from an empty one.
        ASSERT_NE(a.getText(), nullptr) << item.content;
        EXPECT_STREQ(a.getText(), item.text) << item.content;
    }
}

TEST_F(XMLNodeTest, BorrowedElementsWalkElementsOnlyAndReadAsNodesDo)
{
    WriteFile("walk.xml",
              "<?xml version=\"1.0\"?>\n"
              "<root><!-- note --><a>  1 </a>\n<?pi x?><G><b><![CDATA[ 2 ]]></b><c/></G>tail<d>x<e/>y</d></root>\n");
    // Held in a variable for the whole test, as the elements below are borrowed from this
    // document.
    const XMLNode document = XMLNode::openFileHelper(Path("walk.xml").c_str());
    const XMLNode::Element root = document.getChildNode("root").asElement();
    std::string walked;
    // Three elements are visited. G has children but no text directly inside it, hence null and a
    // plus sign; d has the texts x and y around a child, and only x is reported.
    for (XMLNode::Element child = root.getFirstChild(); !child.isEmpty(); child = child.getNextSibling())
    {
        const char* text = child.getText();
        walked += std::string(child.getName()) + "=" + (text != nullptr ? text : "null") +
                  (child.hasChildNode() ? "+" : "") + " ";
        // Looking at the children once gives the same first child, and the text only without one.
        const char* onlyText = "unset";
        // This overload also sets the text it is given: to the element's text if there is no child
        // element, otherwise to null. The "unset" start value would show up if either case left it
        // alone.
        const XMLNode::Element first = child.getFirstChild(onlyText);
        EXPECT_EQ(first.isEmpty(), child.getFirstChild().isEmpty());
        if (!first.isEmpty())
        {
            EXPECT_STREQ(first.getName(), child.getFirstChild().getName());
        }
        // Compares the pointers, not the characters, so both calls must return the very same
        // stored text. For d the result is null although it has a text, because it also has a
        // child.
        EXPECT_EQ(onlyText, first.isEmpty() ? text : nullptr);
    }
    // Comments, instructions and texts between elements are skipped; a text is the first one, trimmed.
    EXPECT_EQ(walked, "a=1 G=null+ d=x+ ");
    const XMLNode::Element group = root.getFirstChild().getNextSibling();
    EXPECT_STREQ(group.getFirstChild().getText(), "2");
    // The second child of G is <c/>, which has neither children nor a text.
    EXPECT_TRUE(group.getFirstChild().getNextSibling().getFirstChild().isEmpty());
    EXPECT_EQ(group.getFirstChild().getNextSibling().getText(), nullptr);
    EXPECT_TRUE(XMLNode().asElement().isEmpty());
    EXPECT_TRUE(XMLNode().asElement().getFirstChild().isEmpty());
    EXPECT_EQ(XMLNode().asElement().getText(), nullptr);
}

TEST_F(XMLNodeTest, MissingOrMalformedFilesGiveTheEmptyNode)
{
    const struct
    {
        const char* name;
        const char* content; // nullptr: no file at all
    } cases[] = {
        {"missing", nullptr},
        {"empty file", ""},
        {"declaration only", "<?xml version=\"1.0\"?>\n"},
        {"unclosed element", "<?xml version=\"1.0\"?>\n<root><a>1</a>\n"},
        {"mismatched tags", "<?xml version=\"1.0\"?>\n<root><a>1</b></root>\n"},
        {"plain text", "this is no xml"},
        {"text beside elements", "<?xml version=\"1.0\"?>\n<root/>stray text\n"},
        {"binary", "\x01\x02\xff\xfe<"},
    };
    for (const auto& c : cases)
    {
        // The file name is shared by the cases, so the file is removed when a case wants none.
        // Removing a file that does not exist is no error, which matters as that case runs first.
        if (c.content != nullptr)
            WriteFile("case.xml", c.content);
        else
            std::filesystem::remove(Path("case.xml"));
        // Both ways of reading have to reject each case, so the missing declaration cannot be the
        // reason alone: parseFile does without one. Damage anywhere empties the whole result, even
        // where a complete element came before it.
        EXPECT_TRUE(XMLNode::openFileHelper(Path("case.xml").c_str()).isEmpty()) << c.name;
        EXPECT_TRUE(XMLNode::parseFile(Path("case.xml").c_str()).isEmpty()) << c.name;
    }
    // A path that exists but is a directory has to fail like a missing file.
    std::filesystem::create_directory(Path("folder.xml"));
    EXPECT_TRUE(XMLNode::openFileHelper(Path("folder.xml").c_str()).isEmpty());
}

TEST_F(XMLNodeTest, DeclarationIsNeededByOpenFileHelperOnly)
{
    WriteFile("plain.xml", "<root><a>1</a></root>");
    EXPECT_TRUE(XMLNode::openFileHelper(Path("plain.xml").c_str()).isEmpty());
    const XMLNode parsed = XMLNode::parseFile(Path("plain.xml").c_str());
    ASSERT_FALSE(parsed.isEmpty());
    EXPECT_FALSE(parsed.isDeclaration());
    // Without a declaration the top node is an unnamed one that holds root as its child, so
    // callers go down by name in the same way for both kinds of file.
    EXPECT_STREQ(parsed.getName(), "");
    EXPECT_STREQ(parsed.getChildNode("ROOT").getChildNode("A").getText(), "1");
}

TEST_F(XMLNodeTest, EmptyNodeReadsNothingAndIgnoresWrites)
{
    XMLNode empty = XMLNode::openFileHelper(Path("none.xml").c_str());
    EXPECT_STREQ(empty.getName(), "");
    EXPECT_EQ(empty.nChildNode(), 0);
    EXPECT_TRUE(empty.getChildNode("root").getChildNode("x").isEmpty());
    EXPECT_EQ(empty.getAttribute("valid"), nullptr);
    EXPECT_EQ(empty.getText(), nullptr);
    // Adding to an empty node creates nothing and returns another empty node, so the calls after
    // it are harmless too.
    EXPECT_TRUE(empty.addChild("x").isEmpty());
    empty.addAttribute("a", "b");
    empty.addText("t");
    EXPECT_FALSE(empty.writeToFile(Path("none.xml").c_str()));
    // The failed write must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(Path("none.xml")));
}

TEST_F(XMLNodeTest, ReportsAFileThatCannotBeWritten)
{
    XMLNode top = XMLNode::createXMLTopNode("xml", true);
    top.addChild("root");
    // The folders in the path are not created by the writer; it reports the failure by its return
    // value.
    EXPECT_FALSE(top.writeToFile(Path("no/such/folder/out.xml").c_str()));
}

TEST_F(XMLNodeTest, WritesASingleElementDocument)
{
    // Without the second argument the top node is an ordinary element. The writer then adds a
    // declaration of its own, with an encoding, which is what lets openFileHelper accept the file
    // below with root as a child of the declaration.
    XMLNode root = XMLNode::createXMLTopNode("root");
    root.addChild("a").addText("1");
    ASSERT_TRUE(root.writeToFile(Path("element.xml").c_str()));
    EXPECT_EQ(ReadFile("element.xml"), std::string(kBom) + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                           "<root>\n\t<a>1</a>\n</root>\n");
    EXPECT_STREQ(XMLNode::openFileHelper(Path("element.xml").c_str()).getChildNode("root").getChildNode("a").getText(),
                 "1");
}

} // namespace
