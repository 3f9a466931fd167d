#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

// A handle on one node of an XML document held in memory. Copies refer to the same node;
// the document lives as long as any handle on it. Failed look-ups give the empty node, on
// which every read gives nothing and every write does nothing, so callers can chain calls.
//
// Reading rules the setup files and translation files rely on:
// - element and attribute names are matched ignoring ASCII letter case;
// - texts lose white space (blank, tab, CR, LF) at both ends when a file is read;
// - a file may hold several top-level elements (the checksummed setup files do).
// Writing puts the UTF-8 byte-order mark and an XML declaration first and indents elements
// with tabs.
class XMLNode
{
public:
    // A borrowed handle on one element, for walking large documents: copying it costs
    // nothing, and it does not keep the document alive, so it is valid only while an
    // XMLNode of the same document is. It reads as XMLNode reads: the empty element
    // after the last child, nullptr for a missing text.
    class Element
    {
    public:
        Element() = default;
        bool isEmpty() const { return !mNode; }
        const char* getName() const { return mNode.name(); }
        // The element's first text, as XMLNode::getText() gives it.
        const char* getText() const;
        // The first child element, or the empty element.
        Element getFirstChild() const;
        // The same, looking at each child once: when there is no child element, text is the
        // element's first text as getText() gives it; otherwise it is nullptr.
        Element getFirstChild(const char*& text) const;
        Element getNextSibling() const;
        bool hasChildNode() const { return !getFirstChild().isEmpty(); }

    private:
        friend class XMLNode;
        explicit Element(const pugi::xml_node& node) : mNode(node) {}
        static Element firstElementFrom(pugi::xml_node node);

        pugi::xml_node mNode;
    };

    XMLNode();

    // The document of a file that starts with an XML declaration; the node is named after the
    // declaration ("xml"), carries its attributes and has the top-level elements as children.
    // A missing, unreadable or malformed file, or one without a declaration, gives the empty node.
    static XMLNode openFileHelper(const char* fileName);
    // Like openFileHelper, but a well-formed file without a declaration is accepted too;
    // its document node then has an empty name.
    static XMLNode parseFile(const char* fileName);
    // Like openFileHelper, on the bytes of a file that were read and mended first.
    static XMLNode openText(const std::string& text);
    // A new document: with isDeclaration, a declaration node of that name ("xml") whose
    // children are the top-level elements; otherwise a single top-level element.
    static XMLNode createXMLTopNode(const char* name, bool isDeclaration = false);

    bool isEmpty() const;
    bool isDeclaration() const;
    // Empty text for the empty node.
    const char* getName() const;

    int nChildNode() const;
    int nChildNode(const char* name) const;
    XMLNode getChildNode(int i = 0) const;
    XMLNode getChildNode(const char* name, int i = 0) const;
    // The next element among this node's siblings; the empty node after the last. With
    // getChildNode() it walks an element's children in order, each step at constant cost.
    XMLNode getNextSibling() const;
    // True when the node has at least one child element, without counting them.
    bool hasChildNode() const;
    // This node as a borrowed handle (for a document node: one whose children are the
    // top-level elements).
    Element asElement() const;

    // Names are equal ignoring ASCII case, as every look-up here compares them.
    static bool isSameName(const char* a, const char* b);

    int nAttribute() const;
    // nullptr when the attribute is missing.
    const char* getAttribute(const char* name) const;

    int nText() const;
    // The i-th text of the element (CDATA sections count as texts); nullptr when there is none.
    const char* getText(int i = 0) const;

    XMLNode addChild(const char* name);
    void addAttribute(const char* name, const char* value);
    // Texts are stored as given; an empty text still makes the element be written with
    // start and end tag.
    void addText(const char* text);

    // Writes this node and everything below it (the whole document for a declaration node),
    // after the byte-order mark and, for any other node, an XML declaration of its own.
    // Returns false when the file could not be written completely.
    bool writeToFile(const char* fileName) const;
    // The bytes writeToFile writes; empty for the empty node.
    std::string toFileText() const;
    // True when every element and attribute name below (and of) this node is an XML
    // name as a reader accepts it, so that the written text reads back.
    bool hasValidNames() const;

private:
    XMLNode(std::shared_ptr<pugi::xml_document> document, const pugi::xml_node& node);
    static XMLNode load(const char* fileName, bool needDeclaration);
    // Parses a buffer from pugixml's allocator in place and takes it over.
    static XMLNode parse(char* bytes, size_t size, bool needDeclaration);
    pugi::xml_node declarationNode() const;
    pugi::xml_node attributeHolder() const;

    std::shared_ptr<pugi::xml_document> mDocument;
    pugi::xml_node mNode;
};
