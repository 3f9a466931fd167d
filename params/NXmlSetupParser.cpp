/*
 * Moves parameter values between an in-memory tree and an XML file, for setup folders and
 * parameter groups alike. Reading opens the "root" element, walks down to the addressed folder if
 * there is an address, and then follows the declared tree, looking up each parameter and child by
 * name. Writing builds the complete document in memory before handing it to NSetupFileReplace. The
 * ParamsOf and ChildrenOf overloads hide the different member names, so one template per direction
 * serves both tree types.
 */
#include "NXmlSetupParser.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "NAngle.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NLog.h"
#include "NParam.h"
#include "NParamGroup.h"
#include "NSetupAddress.h"
#include "NSetupFile.h"
#include "NSetupFileReplace.h"
#include "XMLNode.h"

namespace
{
const std::vector<NParam*>& ParamsOf(NSetupGroup* folder)
{
    return folder->mParams;
}

const std::vector<NParam*>& ParamsOf(NUtils::NParamGroup* group)
{
    return group->mParameters;
}

const std::vector<NSetupGroup*>& ChildrenOf(NSetupGroup* folder)
{
    return folder->mGroups;
}

const std::vector<NUtils::NParamGroup*>& ChildrenOf(NUtils::NParamGroup* group)
{
    return group->mChildGroups;
}

std::string Format(const char* format, double value)
{
    char text[512];
    // The output is cut at the buffer size, but "%f" of the largest double needs 317 characters
    // with its sign, so 512 is enough.
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

bool IsYes(const char* value)
{
    // A null value, as for an attribute that is absent, counts as no.
    return value != nullptr && std::strcmp(value, "yes") == 0;
}

XMLNode OpenRoot(const std::string& path)
{
    return XMLNode::openFileHelper(path.c_str()).getChildNode("root");
}
} // namespace

void NXmlSetupParser::Read(std::string path, NSetupFile* file, NSetupAddress* address)
{
    XMLNode element = OpenRoot(path);
    NSetupGroup* folder = file->GetFolder(address);
    const uint32_t count = address->GetNumberOfFolder();
    // Descends one element per address level: an address of folders A and B leads from "root" to A
    // and then to B. A missing level leaves an empty element, which ends the loop and makes
    // ReadGroup change nothing.
    for (uint32_t i = 0; i < count && !element.isEmpty(); ++i)
        element = element.getChildNode(address->GetFolder(i).c_str());
    ReadGroup(&element, folder);
}

bool NXmlSetupParser::Write(std::string path, NSetupFile* file)
{
    return WriteDocument(path, file, nullptr);
}

void NXmlSetupParser::Read(std::string path, NUtils::NParamGroup* group)
{
    XMLNode element = OpenRoot(path);
    ReadGroup(&element, group);
}

bool NXmlSetupParser::Write(std::string path, NUtils::NParamGroup* group)
{
    // The top element takes the group's own name, while Read looks for "root", so the group has to
    // bear that name for its file to be read back.
    return WriteDocument(path, nullptr, group);
}

// Takes either a folder or a group; the other pointer is null, and the group wins if it is set.
bool NXmlSetupParser::WriteDocument(const std::string& path, NSetupGroup* folder, NUtils::NParamGroup* group)
{
    // The declaration is the top node, and the tree's own element is added beneath it.
    XMLNode document = XMLNode::createXMLTopNode("xml", true);
    document.addAttribute("version", "1.0");
    if (group != nullptr)
        WriteGroup(&document, group);
    else
        WriteGroup(&document, folder);
    if (NSetupFileReplace::Write(document, path, mLastError))
        return true;
    NLog::Log("NXmlSetupParser", NLog::LOG_SYS, NLog::LOG_ERROR, "%s; %s kept as it was.", mLastError.c_str(),
              path.c_str());
    return false;
}

void NXmlSetupParser::ReadGroup(XMLNode* element, NSetupGroup* folder)
{
    ReadContent(element, folder);
}

void NXmlSetupParser::ReadGroup(XMLNode* element, NUtils::NParamGroup* group)
{
    ReadContent(element, group);
}

template <class Group>
void NXmlSetupParser::ReadContent(XMLNode* element, Group* group)
{
    // Also ends the recursion for a child that the file does not contain; that child and all below
    // it keep their present values.
    if (element->isEmpty())
        return;
    // The loop runs over the declared parameters, so elements in the file that match none of them
    // are ignored.
    for (NParam* param : ParamsOf(group))
        ReadParam(element, param);
    for (Group* child : ChildrenOf(group))
    {
        XMLNode childElement = element->getChildNode(child->GetName().c_str());
        ReadGroup(&childElement, child);
    }
}

void NXmlSetupParser::ReadParam(XMLNode* element, NParam* param)
{
    const XMLNode node = element->getChildNode(param->GetName().c_str());
    // A parameter without an element keeps both its value and its flags.
    if (node.isEmpty())
        return;
    const char* text = node.getText();
    const bool valid = IsYes(node.getAttribute("valid"));
    const bool empty = IsYes(node.getAttribute("empty"));
    // The flags are stored even when no value follows: an element with valid="no" and the text
    // "12" marks the parameter invalid and leaves its old value.
    param->SetStoredFlags(empty, valid);
    // For these parameters empty overrides the file's valid attribute: empty="yes" with
    // valid="yes" is stored as empty and invalid. Other kinds keep both flags as read.
    if (param->IsEmptyMeansInvalid() && empty)
    {
        param->SetStoredFlags(true, false);
        return;
    }
    // Text is null for an element without any, in which case just the flags are applied.
    if (text != nullptr && valid && !empty)
        param->SetValueAsString(text, false, nullptr, true);
}

void NXmlSetupParser::WriteGroup(XMLNode* parent, NSetupGroup* folder)
{
    WriteContent(parent, folder);
}

void NXmlSetupParser::WriteGroup(XMLNode* parent, NUtils::NParamGroup* group)
{
    WriteContent(parent, group);
}

template <class Group>
void NXmlSetupParser::WriteContent(XMLNode* parent, Group* group)
{
    XMLNode element = parent->addChild(group->GetName().c_str());
    for (NParam* param : ParamsOf(group))
    {
        XMLNode node = element.addChild(param->GetName().c_str());
        // The node is a handle to the element just added, so what FormatNode puts into it ends up
        // in the document.
        FormatNode(param, node);
    }
    for (Group* child : ChildrenOf(group))
        WriteGroup(&element, child);
}

void NXmlSetupParser::FormatNode(NParam* param, XMLNode& element)
{
    // One view of text and flags, the set flag cleared with it: a change made
    // meanwhile raises the flag again and is written with the next save.
    std::string text;
    bool valid = false;
    bool empty = false;
    param->TakeSavedState(text, valid, empty);
    element.addText(text.c_str());
    element.addAttribute("valid", valid ? "yes" : "no");
    element.addAttribute("empty", empty ? "yes" : "no");
    // The type code is compared exactly, so the panel kinds PARAM_UI_INT and PARAM_UI_DOUBLE go to
    // the default branch and get no limits.
    switch (param->GetType())
    {
    case NParam::PARAM_INT:
    {
        const NIntParam* integer = dynamic_cast<const NIntParam*>(param);
        if (integer == nullptr)
            break;
        element.addAttribute("min", std::to_string(integer->GetMinValue()).c_str());
        element.addAttribute("max", std::to_string(integer->GetMaxValue()).c_str());
        break;
    }
    case NParam::PARAM_DOUBLE:
    {
        const NDoubleParam* real = dynamic_cast<const NDoubleParam*>(param);
        if (real == nullptr)
            break;
        // Written with six decimals, so a smaller limit such as 0.0000001 appears as 0.000000.
        // Reading is unaffected, as it ignores limits.
        element.addAttribute("min", Format("%f", real->GetMinValue()).c_str());
        element.addAttribute("max", Format("%f", real->GetMaxValue()).c_str());
        break;
    }
    default:
        // Reached by every remaining kind; FormatAsAngle itself turns away all but the plain
        // angle.
        FormatAsAngle(param, element);
        break;
    }
}

void NXmlSetupParser::FormatAsAngle(NParam* param, XMLNode& element)
{
    const NDoubleParam* angle = dynamic_cast<const NDoubleParam*>(param);
    if (param->GetType() != NParam::PARAM_ANGLE || angle == nullptr)
        return;
    // The limits are held as fractions of a turn measured in TWO_PI, so a limit of TWO_PI / 4 is
    // written as 90.000000.
    element.addAttribute("min", Format("%f", angle->GetMinValue() * 360.0 / NAngle::TWO_PI).c_str());
    element.addAttribute("max", Format("%f", angle->GetMaxValue() * 360.0 / NAngle::TWO_PI).c_str());
}
