// A file read as an XML document, walked through every look-up the stores and the
// translation files use, copied into a new document, written and read back: the
// elements, the attributes copied and the texts must come back as they were read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "XMLNode.h"

namespace
{
const char* const kAttributes[] = {"id", "valid", "empty", "min", "max", "state"};

// Names, copied attributes and texts of the top-level elements and everything below
// them in document order, walked without recursion so that deep input does not
// overflow the target's own stack.
std::vector<std::string> Outline(const XMLNode& top)
{
    std::vector<std::string> outline;
    std::vector<XMLNode> pending;
    for (int i = top.nChildNode() - 1; i >= 0; --i)
        pending.push_back(top.getChildNode(i));
    while (!pending.empty())
    {
        const XMLNode node = pending.back();
        pending.pop_back();
        outline.push_back(std::string("<") + node.getName());
        for (const char* name : kAttributes)
            if (const char* value = node.getAttribute(name))
                outline.push_back(std::string(name) + "=" + value);
        // The copy writes an element's texts side by side, so they come back as one.
        std::string texts = "'";
        for (int i = 0; i < node.nText(); ++i)
            texts += node.getText(i);
        outline.push_back(texts);
        outline.push_back(std::to_string(node.nChildNode()));
        for (int i = node.nChildNode() - 1; i >= 0; --i)
            pending.push_back(node.getChildNode(i));
    }
    return outline;
}

// Copies the top-level elements with the attributes above, texts and children;
// every child is also found again by name and rank on the way.
void Copy(const XMLNode& from, XMLNode to)
{
    std::vector<std::pair<XMLNode, XMLNode>> pending;
    for (int i = 0; i < from.nChildNode(); ++i)
        pending.emplace_back(from.getChildNode(i), to.addChild(from.getChildNode(i).getName()));
    while (!pending.empty())
    {
        auto [source, target] = pending.back();
        pending.pop_back();
        for (const char* name : kAttributes)
            if (const char* value = source.getAttribute(name))
                target.addAttribute(name, value);
        for (int i = 0; i < source.nText(); ++i)
            target.addText(source.getText(i));
        for (int i = 0; i < source.nChildNode(); ++i)
        {
            const XMLNode child = source.getChildNode(i);
            int rank = 0;
            for (int j = 0; j < i && j < 64; ++j)
                rank += XMLNode::isSameName(source.getChildNode(j).getName(), child.getName()) ? 1 : 0;
            if (i < 64 && source.getChildNode(child.getName(), rank).isEmpty())
                std::abort();
            pending.emplace_back(child, target.addChild(child.getName()));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterScratchFolder();
    const std::string path = InputAsFile(data, size);
    const XMLNode declared = XMLNode::openFileHelper(path.c_str());
    const XMLNode document = XMLNode::parseFile(path.c_str());
    if (!declared.isEmpty() && document.isEmpty())
        std::abort();
    if (document.isEmpty())
        return 0;

    XMLNode copy = XMLNode::createXMLTopNode("xml", true);
    Copy(document, copy);
    if (!copy.writeToFile("copy.xml"))
        std::abort();
    if (Outline(XMLNode::openFileHelper("copy.xml")) != Outline(document))
        std::abort();
    return 0;
}
