#pragma once

#include <string>

#include "NSetupParser.h"

class NParam;
class NSetupGroup;
class XMLNode;

namespace NUtils
{
class NParamGroup;
}

// The XML form of the periodic setup store's files, also used for the job tree's
// own file. A file holds the declaration "xml" (version 1.0) and one element "root";
// each folder or group is an element named after it holding one element per
// parameter (text = the parameter's text form; attributes "valid" and "empty",
// and "min" and "max" for the plain integer, double and angle kinds), then one
// element per child folder or group. Names are matched ignoring letter case when
// reading; the limits in a file are never read.
class NXmlSetupParser : public NSetupParser
{
public:
    void Read(std::string path, NSetupFile* file, NSetupAddress* address) override;
    bool Write(std::string path, NSetupFile* file) override;
    // A whole-group file: its "root" element holds the group's content.
    void Read(std::string path, NUtils::NParamGroup* group);
    bool Write(std::string path, NUtils::NParamGroup* group);

    // Applies an element's content to a folder or group and, recursively, to their
    // children; nothing happens for an empty element.
    void ReadGroup(XMLNode* element, NSetupGroup* folder);
    void ReadGroup(XMLNode* element, NUtils::NParamGroup* group);
    // Appends one element for the folder or group, with its parameters and children.
    void WriteGroup(XMLNode* parent, NSetupGroup* folder);
    void WriteGroup(XMLNode* parent, NUtils::NParamGroup* group);
    // Gives a parameter element its text and its "valid" and "empty" attributes
    // (and limits where the kind has them), and clears the parameter's set flag.
    void FormatNode(NParam* param, XMLNode& element);
    // "min" and "max" in degrees for a plain angle parameter; nothing for others.
    void FormatAsAngle(NParam* param, XMLNode& element);

    // What the last failed Write of this parser could not do ("Unable to write
    // <path>.tmp: No space left on device"); empty before any failed.
    const std::string& GetLastError() const { return mLastError; }

private:
    template <class Group>
    void ReadContent(XMLNode* element, Group* group);
    template <class Group>
    void WriteContent(XMLNode* parent, Group* group);
    void ReadParam(XMLNode* element, NParam* param);
    bool WriteDocument(const std::string& path, NSetupGroup* folder, NUtils::NParamGroup* group);

    std::string mLastError;
};
