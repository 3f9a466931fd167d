/*
 * Copies a stored setup group into text parameters so that a save keeps it. The public constructor
 * exports the group to XML, and Mirror walks that tree, building a nested mirror for each child
 * group and a string parameter for each value. Every mirror owns its parameters and child mirrors
 * and must live as long as the parent group uses them.
 */
#include "NRetainedSetupGroup.h"

#include "NDynamicSetupGroup.h"
#include "XMLNode.h"

NRetainedSetupGroup::NRetainedSetupGroup(NDynamicSetupGroup* stored, NUtils::NParamGroup* parent)
    : mGroup(stored->GetName(), nullptr, 0)
{
    // The stored tree is read through its own export, which lists values and
    // groups as the file would.
    XMLNode element = XMLNode::createXMLTopNode(stored->GetName().c_str());
    stored->ExportToXml(element);
    Mirror(element, parent);
}

NRetainedSetupGroup::NRetainedSetupGroup(const XMLNode& element, NUtils::NParamGroup* parent)
    : mGroup(element.getName(), nullptr, 0)
{
    Mirror(element, parent);
}

NRetainedSetupGroup::~NRetainedSetupGroup() = default;

void NRetainedSetupGroup::Mirror(const XMLNode& element, NUtils::NParamGroup* parent)
{
    const int count = element.nChildNode();
    for (int i = 0; i < count; ++i)
    {
        const XMLNode child = element.getChildNode(i);
        // Nested elements are what tells a group from a value.
        if (child.nChildNode() > 0)
        {
            // The child's own Mirror call adds it to mGroup, so no Add is needed here.
            mChildren.emplace_back(new NRetainedSetupGroup(child, &mGroup));
            continue;
        }
        NStringParam* value = new NStringParam();
        mValues.emplace_back(value);
        const char* text = child.getText();
        // getText returns null for an element without text.
        value->Init(text != nullptr ? text : "", child.getName());
        mGroup.Add(value);
    }
    // Attached last, when the group already holds all its values and children.
    parent->Add(&mGroup);
}

NUtils::NParamGroup* NRetainedSetupGroup::GetGroup()
{
    return &mGroup;
}
