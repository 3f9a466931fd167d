#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DcsTestSupport.h"
#include "NDcsInterpreter.h"
#include "NDynamicSetupGroup.h"
#include "XMLNode.h"

// The lab's site-rule file "setup/DCSInterpreter.xml" as the checksummed store
// writes it, and a working folder with "setup" and "logs" for the interpreter,
// which reads the file below the working folder as on the machine.
namespace DcsTest
{

// One "DCSField" group of the rule file: its kind group and its items.
struct FileRule
{
    std::string kind;
    std::vector<std::pair<std::string, std::string>> items;
};

inline FileRule Suppress(const std::string& label)
{
    return {"Suppress", {{"Label", label}}};
}

inline FileRule Override(const std::string& label, const std::string& value)
{
    return {"Override", {{"Label", label}, {"Value", value}}};
}

inline FileRule Equate(const std::string& source, const std::string& destination)
{
    return {"Equate", {{"Source", source}, {"Destination", destination}}};
}

// The rule file in the checksummed store's form: "root" with the groups, then "crc".
inline void WriteRules(const std::vector<FileRule>& rules)
{
    XMLNode document = XMLNode::createXMLTopNode("xml", true);
    document.addAttribute("version", "1.0");
    XMLNode root = document.addChild("root");
    for (const FileRule& rule : rules)
    {
        XMLNode kind = root.getChildNode(rule.kind.c_str());
        if (kind.isEmpty())
            kind = root.addChild(rule.kind.c_str());
        XMLNode field = kind.addChild("DCSField");
        for (const auto& item : rule.items)
            field.addChild(item.first.c_str()).addText(item.second.c_str());
    }
    document.addChild("crc").addText(std::to_string(NDynamicSetupGroup::GetCRC(root)).c_str());
    ASSERT_TRUE(document.writeToFile(NDcsInterpreter::FILE_PATH));
}

// A fresh working folder with "setup" and "logs" for the test's duration.
class SiteRulesFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(mFolder.Folder());
        std::filesystem::create_directory("setup");
        std::filesystem::create_directory("logs");
    }

    void TearDown() override { std::filesystem::current_path(mPrevious); }

private:
    TempFolder mFolder;
    std::filesystem::path mPrevious;
};

} // namespace DcsTest
