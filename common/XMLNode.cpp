/*
 * Wraps pugixml documents in shared handles. Bytes from a file or a string go into a buffer from
 * pugixml's allocator, are parsed in place, checked for their shape and, where the parser's own
 * trimming may fall short, walked once more to trim the texts. Look-ups step through sibling lists
 * and skip what is not an element, so a text between two elements never shifts an index. A
 * document node stands in for its declaration: name and attributes come from the declaration,
 * children from the document. Writing builds the whole text in memory before the file is opened
 * for it or the string returned.
 */
#include "XMLNode.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names ignore ASCII case only, so the result never depends on the process locale.
bool SameIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
    }
    // At least one name has ended here; they are equal only if both have, so "ab" and "abc"
    // differ.
    return *a == *b;
}

// CDATA sections count as texts in every test built on this.
bool IsText(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Trims one node per call; returning true keeps the walk going to the next node.
class TextTrimmer : public pugi::xml_tree_walker
{
public:
    bool for_each(pugi::xml_node& node) override
    {
        if (!IsText(node))
            return true;
        // Most texts have nothing to trim: they are left as parsed, without a copy.
        const char* const value = node.value();
        const char* first = value;
        while (IsBlank(*first))
            ++first;
        // For a text of blanks only, first already stands on the terminator, so end equals first
        // and the loop below does not run.
        const char* end = first + std::strlen(first);
        while (end > first && IsBlank(end[-1]))
            --end;
        // Something was cut if the start moved or end stopped before the terminator. A text of
        // blanks only becomes empty but stays in the tree, so nText() still counts it.
        if (first != value || *end != '\0')
            node.set_value(std::string(first, end).c_str());
        return true;
    }
};

// The parser trims the texts itself, with two gaps the trimmer above fills: CDATA sections,
// and blanks written as character references at a text's start. Neither can occur when the
// bytes hold neither "<![CDATA[" nor "&#". Bytes with a zero in them may be UTF-16 or
// UTF-32, where that search proves nothing.
bool ParserTrimsEveryText(const char* bytes, size_t size)
{
    if (std::memchr(bytes, '\0', size) != nullptr)
        return false;
    // Searched by their rarest byte, so that the many '<' cost nothing.
    const std::string_view text(bytes, size);
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1))
    {
        // An '&' as the very last byte is fine: compare() clamps the length and finds the shorter
        // piece unequal.
        if (text.compare(at, 2, "&#") == 0)
            return false;
    }
    for (size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1))
    {
        // The first '[' of the mark is its third character, so a match starts at at - 2. Below 2
        // that subtraction would wrap around and compare() would throw.
        if (at >= 2 && text.compare(at - 2, 9, "<![CDATA[") == 0)
            return false;
    }
    return true;
}

// The whole file in a buffer from pugixml's allocator, for an in-place parse that takes it over.
// nullptr (size untouched) when it cannot be read or is no plain file (a folder, a device).
// Opened without waiting, so that a FIFO in a file's place is refused rather than waited on.
char* ReadForParser(const char* fileName, size_t& size)
{
    const int file = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return nullptr;
    struct stat status
    {
    };
    char* buffer = nullptr;
    // The open descriptor is examined, not the path, so the file checked is the one read.
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode))
    {
        const size_t length = static_cast<size_t>(status.st_size);
        // One byte more than needed, so that an empty file still gets a buffer of its own.
        buffer = static_cast<char*>(pugi::get_memory_allocation_function()(length + 1));
        size_t done = 0;
        while (buffer != nullptr && done < length)
        {
            // A read may deliver less than asked for, so the loop goes on at buffer + done until
            // length bytes are there.
            const ssize_t got = ::read(file, buffer + done, length - done);
            if (got > 0)
            {
                done += static_cast<size_t>(got);
            }
            else if (got == 0 || errno != EINTR)
            {
                // Reached at an end of file before length bytes, when the file shrank after fstat,
                // or on an error other than an interrupting signal. The nullptr set next ends the
                // loop and becomes the result.
                pugi::get_memory_deallocation_function()(buffer);
                buffer = nullptr;
            }
        }
        if (buffer != nullptr)
            size = length;
    }
    ::close(file);
    return buffer;
}

// A fragment parse also accepts files that are no XML document at all (plain text, nothing);
// those count as malformed: at least one element and no text outside the elements.
bool HasElementsOnly(const pugi::xml_document& document)
{
    bool element = false;
    for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling())
    {
        if (IsText(child))
            return false;
        // A declaration alone is not enough: "<a/><b/>" passes, while a file with only "<?xml
        // ...?>" or with "<a/>x" fails.
        element = element || child.type() == pugi::node_element;
    }
    return element;
}

// Appends each piece pugixml prints to the caller's string, which must outlive the writer.
class StringWriter : public pugi::xml_writer
{
public:
    explicit StringWriter(std::string& text) : mText(text) {}
    void write(const void* data, size_t size) override { mText.append(static_cast<const char*>(data), size); }

private:
    std::string& mText;
};

// Bytes from 0x80 up are parts of UTF-8 sequences and pass without being decoded. The unsigned
// parameter makes that comparison work where plain char is signed.
bool IsNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsXmlName(const char* name)
{
    const unsigned char* c = reinterpret_cast<const unsigned char*>(name);
    // This also rejects the empty name, whose first byte is the terminator.
    if (!IsNameStart(*c))
        return false;
    for (++c; *c != '\0'; ++c)
    {
        // Digits, '-' and '.' may follow but not lead: "a-1" passes, "1a" and "a b" fail.
        if (!IsNameStart(*c) && !(*c >= '0' && *c <= '9') && *c != '-' && *c != '.')
            return false;
    }
    return true;
}

// Checks the node's own name and its attributes, not its children. Nodes such as texts and the
// document itself carry no name to check and pass.
bool HasValidNames(const pugi::xml_node& node)
{
    if (node.type() != pugi::node_element && node.type() != pugi::node_declaration)
        return true;
    if (!IsXmlName(node.name()))
        return false;
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
    {
        if (!IsXmlName(attribute.name()))
            return false;
    }
    return true;
}

// Ends the walk at the first bad name by returning false, so mValid holds the verdict of the last
// node visited. It starts as true because a node with nothing below it gets no call.
class NameChecker : public pugi::xml_tree_walker
{
public:
    bool for_each(pugi::xml_node& node) override
    {
        mValid = HasValidNames(node);
        return mValid;
    }
    bool mValid = true;
};

} // namespace

XMLNode::XMLNode() = default;

// The node is only a pointer into the document's memory; the shared pointer beside it is what
// keeps that memory alive.
XMLNode::XMLNode(std::shared_ptr<pugi::xml_document> document, const pugi::xml_node& node)
    : mDocument(std::move(document)), mNode(node)
{
}

XMLNode XMLNode::load(const char* fileName, bool needDeclaration)
{
    if (fileName == nullptr)
        return XMLNode();
    size_t size = 0;
    char* bytes = ReadForParser(fileName, size);
    if (bytes == nullptr)
        return XMLNode();
    // The buffer belongs to parse() from here on and must not be freed here.
    return parse(bytes, size, needDeclaration);
}

XMLNode XMLNode::parse(char* bytes, size_t size, bool needDeclaration)
{
    // This has to come before the parse, which rewrites the buffer in place.
    const bool trimmed = ParserTrimsEveryText(bytes, size);
    auto document = std::make_shared<pugi::xml_document>();
    // pugixml frees the buffer even when parsing fails, so no return below has to. The fragment
    // flag admits several top-level elements, and the declaration flag keeps the node that
    // isDeclaration() looks for.
    const pugi::xml_parse_result result = document->load_buffer_inplace_own(
        bytes, size, pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment | pugi::parse_trim_pcdata);
    if (!result || !HasElementsOnly(*document))
        return XMLNode();
    // The handle is on the document node, not on the first element, so that all top-level elements
    // are its children.
    XMLNode node(document, *document);
    if (needDeclaration && !node.isDeclaration())
        return XMLNode();
    // The extra walk over the whole tree is skipped when the parser is known to have trimmed
    // everything.
    if (!trimmed)
    {
        TextTrimmer trimmer;
        document->traverse(trimmer);
    }
    return node;
}

XMLNode XMLNode::openFileHelper(const char* fileName)
{
    return load(fileName, true);
}

XMLNode XMLNode::parseFile(const char* fileName)
{
    return load(fileName, false);
}

XMLNode XMLNode::openText(const std::string& text)
{
    // One byte more than needed, as for a file, so that an empty text still gets a buffer.
    char* bytes = static_cast<char*>(pugi::get_memory_allocation_function()(text.size() + 1));
    if (bytes == nullptr)
        return XMLNode();
    // The parser changes and later frees its buffer, so it gets a copy of the caller's text.
    std::memcpy(bytes, text.data(), text.size());
    return parse(bytes, text.size(), true);
}

XMLNode XMLNode::createXMLTopNode(const char* name, bool isDeclaration)
{
    if (name == nullptr)
        return XMLNode();
    auto document = std::make_shared<pugi::xml_document>();
    if (isDeclaration)
    {
        // The declaration is a child of the document, and the handle returned is on the document,
        // so addChild() puts elements after the declaration instead of inside it.
        document->append_child(pugi::node_declaration).set_name(name);
        return XMLNode(document, *document);
    }
    pugi::xml_node element = document->append_child(name);
    return XMLNode(document, element);
}

// Gives the first declaration at top level, or the empty node. A handle on an element has none,
// even when its document does.
pugi::xml_node XMLNode::declarationNode() const
{
    if (mNode.type() != pugi::node_document)
        return pugi::xml_node();
    for (pugi::xml_node child = mNode.first_child(); child; child = child.next_sibling())
    {
        if (child.type() == pugi::node_declaration)
            return child;
    }
    return pugi::xml_node();
}

// For a document without a declaration this is the empty node: attribute reads then find nothing
// and addAttribute() does nothing.
pugi::xml_node XMLNode::attributeHolder() const
{
    return mNode.type() == pugi::node_document ? declarationNode() : mNode;
}

bool XMLNode::isEmpty() const
{
    return !mNode;
}

bool XMLNode::isDeclaration() const
{
    return static_cast<bool>(declarationNode());
}

const char* XMLNode::getName() const
{
    if (mNode.type() == pugi::node_document)
        return declarationNode().name();
    return mNode.name();
}

int XMLNode::nChildNode() const
{
    int count = 0;
    for (pugi::xml_node child = mNode.first_child(); child; child = child.next_sibling())
        count += child.type() == pugi::node_element ? 1 : 0;
    return count;
}

int XMLNode::nChildNode(const char* name) const
{
    if (name == nullptr)
        return 0;
    int count = 0;
    for (pugi::xml_node child = mNode.first_child(); child; child = child.next_sibling())
        count += child.type() == pugi::node_element && SameIgnoringCase(child.name(), name) ? 1 : 0;
    return count;
}

XMLNode XMLNode::getChildNode(int i) const
{
    for (pugi::xml_node child = mNode.first_child(); child; child = child.next_sibling())
    {
        // The order of the tests matters: i drops only at an element, so i = 1 passes the first
        // and returns the second. A negative i gives the empty node.
        if (child.type() == pugi::node_element && i-- == 0)
            return XMLNode(mDocument, child);
    }
    return XMLNode();
}

XMLNode XMLNode::getChildNode(const char* name, int i) const
{
    if (name == nullptr)
        return XMLNode();
    for (pugi::xml_node child = mNode.first_child(); child; child = child.next_sibling())
    {
        // Here i counts only matching names: among the children a, b, A, the name "a" with i = 1
        // gives the third.
        if (child.type() == pugi::node_element && SameIgnoringCase(child.name(), name) && i-- == 0)
            return XMLNode(mDocument, child);
    }
    return XMLNode();
}

XMLNode XMLNode::getNextSibling() const
{
    for (pugi::xml_node sibling = mNode.next_sibling(); sibling; sibling = sibling.next_sibling())
    {
        if (sibling.type() == pugi::node_element)
            return XMLNode(mDocument, sibling);
    }
    return XMLNode();
}

bool XMLNode::hasChildNode() const
{
    return !getChildNode(0).isEmpty();
}

XMLNode::Element XMLNode::asElement() const
{
    return Element(mNode);
}

// Walks tell the end by the type alone (an empty node is of no type): one call into the
// parser's library per step instead of two.
XMLNode::Element XMLNode::Element::firstElementFrom(pugi::xml_node node)
{
    // The end of the siblings shows up as a null node, so the loop needs no condition of its own;
    // an empty start node ends it at once.
    for (;; node = node.next_sibling())
    {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_element)
            return Element(node);
        if (type == pugi::node_null)
            return Element();
    }
}

const char* XMLNode::Element::getText() const
{
    for (pugi::xml_node child = mNode.first_child(); child; child = child.next_sibling())
    {
        if (IsText(child))
            return child.value();
    }
    return nullptr;
}

XMLNode::Element XMLNode::Element::getFirstChild() const
{
    return firstElementFrom(mNode.first_child());
}

XMLNode::Element XMLNode::Element::getFirstChild(const char*& text) const
{
    text = nullptr;
    for (pugi::xml_node child = mNode.first_child();; child = child.next_sibling())
    {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_null)
            return Element();
        if (type == pugi::node_element)
        {
            // A text seen before the element is dropped: "<a>x<b/></a>" gives b and nullptr,
            // "<a>x</a>" the empty element and "x".
            text = nullptr;
            return Element(child);
        }
        if (text == nullptr && (type == pugi::node_pcdata || type == pugi::node_cdata))
            text = child.value();
    }
}

XMLNode::Element XMLNode::Element::getNextSibling() const
{
    return firstElementFrom(mNode.next_sibling());
}

// A null name equals nothing, not even another null.
bool XMLNode::isSameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && SameIgnoringCase(a, b);
}

int XMLNode::nAttribute() const
{
    int count = 0;
    for (pugi::xml_attribute attribute = attributeHolder().first_attribute(); attribute;
         attribute = attribute.next_attribute())
        ++count;
    return count;
}

const char* XMLNode::getAttribute(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // With duplicate names the first attribute wins.
    for (pugi::xml_attribute attribute = attributeHolder().first_attribute(); attribute;
         attribute = attribute.next_attribute())
    {
        if (SameIgnoringCase(attribute.name(), name))
            return attribute.value();
    }
    return nullptr;
}

int XMLNode::nText() const
{
    // A document node gives 0 here, as it has children but no texts of its own.
    if (mNode.type() != pugi::node_element)
        return 0;
    int count = 0;
    for (pugi::xml_node child = mNode.first_child(); child; child = child.next_sibling())
        count += IsText(child) ? 1 : 0;
    return count;
}

const char* XMLNode::getText(int i) const
{
    if (mNode.type() != pugi::node_element)
        return nullptr;
    for (pugi::xml_node child = mNode.first_child(); child; child = child.next_sibling())
    {
        if (IsText(child) && i-- == 0)
            return child.value();
    }
    return nullptr;
}

XMLNode XMLNode::addChild(const char* name)
{
    // On a document node the child becomes a further top-level element. Other node kinds, and the
    // empty node, take no children.
    if (name == nullptr || (mNode.type() != pugi::node_element && mNode.type() != pugi::node_document))
        return XMLNode();
    pugi::xml_node child = mNode.append_child(name);
    return XMLNode(mDocument, child);
}

void XMLNode::addAttribute(const char* name, const char* value)
{
    pugi::xml_node holder = attributeHolder();
    if (!holder || name == nullptr)
        return;
    // Appends without looking for the name: after two calls with the same name both attributes are
    // written, but getAttribute() finds the first. A null value is stored as empty text.
    holder.append_attribute(name).set_value(value != nullptr ? value : "");
}

void XMLNode::addText(const char* text)
{
    if (mNode.type() != pugi::node_element)
        return;
    // Each call adds a text node of its own, so a second text is read with getText(1).
    mNode.append_child(pugi::node_pcdata).set_value(text != nullptr ? text : "");
}

bool XMLNode::writeToFile(const char* fileName) const
{
    if (isEmpty() || fileName == nullptr)
        return false;
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << toFileText();
    // Closing flushes what is still buffered, so a full disk may show only here; the state is
    // therefore read afterwards.
    out.close();
    return !out.fail();
}

std::string XMLNode::toFileText() const
{
    std::string text;
    if (isEmpty())
        return text;
    text = "\xEF\xBB\xBF";
    // Every file carries a declaration: a document brings its own, a lone element gets one.
    if (!isDeclaration())
        text += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    StringWriter writer(text);
    // Printing a node adds neither byte-order mark nor declaration by itself, which is why both
    // are put into text first.
    mNode.print(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return text;
}

bool XMLNode::hasValidNames() const
{
    if (isEmpty())
        return true;
    pugi::xml_node node = mNode;
    // traverse() visits only what lies below the node, so the node itself is checked separately.
    if (!HasValidNames(node))
        return false;
    NameChecker checker;
    node.traverse(checker);
    return checker.mValid;
}
