/*
 * Builds the whole diagnostic page in the constructor: the shown machine parts become list items,
 * and CreateTabsForPart fills each one with three tabs. AddValues turns settings and statuses into
 * bound widgets, while commands become buttons that write a text into the system command value.
 * The page observes no parameter, so a part shown or hidden later, or a change of language, does
 * not rebuild the tree.
 */
#include "PageDiagnostics.h"

#include <algorithm>

#include "NMachine.h"
#include "NMachineParts.h"
#include "NPart.h"
#include "NPartCommand.h"
#include "NPartSetting.h"
#include "NPartStatus.h"
#include "NUIParam.h"
#include "NUxFields.h"
#include "NUxGenerator.h"
#include "NWTranslator.h"
#include "PageFrame.h"

PageDiagnostics_Language::PageDiagnostics_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageDiagnostics")
{
}

void PageDiagnostics_Language::DefineText() {}

namespace
{
using NUxFields::Flag;
using NUxFields::Text;
std::string Translated(const NUtils::NWStringID& id)
{
    NUtils::NWTranslator* translator = NUtils::NWTranslator::GetTranslator();
    return translator->GetText(id, NUtils::NWTranslator::mCurrentLanguage).GetText();
}

UxDataTreeTab Tab(const std::string& uid, const std::string& label, int16_t index)
{
    UxDataTreeTab tab;
    tab.tabUid = uid;
    tab.__set_tabLabel(Text(label));
    tab.__set_tabIndex(index);
    tab.__set_tabVisible(Flag(true));
    tab.__set_tabEnabled(Flag(true));
    return tab;
}

UxWidgetGroup Group(const std::string& label, widgetGroupUseCol::type column)
{
    UxWidgetGroup group;
    group.groupUid = label;
    group.__set_groupLabel(Text(label));
    group.__set_groupVisible(Flag(true));
    group.__set_groupEnabled(Flag(true));
    group.__set_col(column);
    return group;
}

// Settings and status values: labelled widgets bound under the page's URIs.
template <class Entries>
void AddValues(UxWidgetGroup& group, const Entries& entries, const std::string& base)
{
    int16_t index = 0;
    for (const auto& entry : entries)
    {
        // The label goes onto the parameter before the conversion, so the generator gets a
        // parameter that already carries it.
        PageDiagnostics::SetUILabelIfNeeded(entry->GetParam(), Translated(entry->GetLabel()));
        UxWidget widget = NUxGenerator::ConvertParamToWidget(entry->GetParam(), base + entry->GetLabel().ToString());
        widget.__set_index(index++);
        group.widgets.push_back(widget);
    }
}
} // namespace

PageDiagnostics::PageDiagnostics(NMachine* machine, NBlockerCycle* cycle)
    : NWLanguage(PageFrame::LoadTexts<PageDiagnostics_Language>("PageDiagnostics")), mMachine(machine), mCycle(cycle)
{
    __set_id("diagnostic");
    UxPageDataTree tree;
    // The empty tree is set first and then filled in place through the member; without a machine
    // or its parts it has no items.
    __set_pageDataTree(tree);
    if (mMachine != nullptr && mMachine->mMachineParts != nullptr)
    {
        const std::vector<NPart*> parts = mMachine->mMachineParts->mParts;
        for (NPart* part : parts)
        {
            if (!part->mShown.GetValue())
                continue;
            pageDataTree.listItems.emplace_back();
            UxDataTreeListItem& item = pageDataTree.listItems.back();
            item.__set_selectedTabUid(Text(""));
            // Counted after the new item is in, so the numbers start at 1 and have no gaps: with
            // the second of three parts hidden, the other two get 1 and 2.
            const auto number = static_cast<int16_t>(pageDataTree.listItems.size());
            item.itemUid = std::to_string(number);
            item.__set_itemIndex(number);
            CreateTabsForPart(part, &item);
        }
    }
    pageDataTree.__set_selectedItemUid(Text(""));
}

// The title id is the key for the item, its tabs, the value URIs and the command texts, so shown
// parts need different title ids. It replaces the number the constructor put into itemUid; the
// item index keeps that number.
void PageDiagnostics::CreateTabsForPart(NPart* part, UxDataTreeListItem* item)
{
    const std::string key = part->GetTitleId().ToString();
    item->__set_itemEnabled(Flag(true));
    item->__set_itemVisible(Flag(true));
    item->__set_itemLabel(Text(Translated(part->GetTitleId()) + " (" + part->mRevision.GetValue() + ")"));
    item->itemUid = key;

    UxDataTreeTab settings = Tab(key + "_Settings", "Settings", 1);
    UxWidgetGroup settingsGroup = Group("Settings", widgetGroupUseCol::FIRST_COL);
    AddValues(settingsGroup, part->GetSettings(), "amqp://page_diagnostic_setting_" + key + "_");
    settings.groups.push_back(settingsGroup);

    UxDataTreeTab status = Tab(key + "_Status", "Status", 2);
    UxWidgetGroup statusGroup = Group("Status", widgetGroupUseCol::FIRST_COL);
    AddValues(statusGroup, part->GetStatuses(), "amqp://page_diagnostic_status_" + key + "_");
    status.groups.push_back(statusGroup);

    UxDataTreeTab commands = Tab(key + "_Commands", "Commands", 3);
    UxWidgetGroup first = Group("Command", widgetGroupUseCol::FIRST_COL);
    UxWidgetGroup second = Group("Command", widgetGroupUseCol::SECOND_COL);
    const std::vector<NPartCommand*>& listed = part->GetListedCommands();
    for (size_t k = 0; k < listed.size(); ++k)
    {
        UxWidget widget = ConvertCommandToWidget(listed[k], key + "_");
        // The first five commands fill the first column and the rest the second, where the index
        // starts again at 0: of seven commands, k = 5 and 6 become 0 and 1 there.
        UxWidgetGroup& group = k < 5 ? first : second;
        widget.__set_index(static_cast<int16_t>(k < 5 ? k : k - 5));
        group.widgets.push_back(widget);
    }
    commands.groups.push_back(first);
    if (listed.size() > 4)
        commands.groups.push_back(second);

    item->tabs = {settings, status, commands};
}

UxWidget PageDiagnostics::ConvertCommandToWidget(NPartCommand* command, std::string prefix)
{
    UxWidget widget;
    UxCommand button;
    std::string key = command->GetCommandId().GetId();
    // Spaces and colons in the id become underscores: with the prefix "P_" the id "Move: Up" is
    // written as "P_Move__Up". The prefix is left as it is.
    std::replace(key.begin(), key.end(), ' ', '_');
    std::replace(key.begin(), key.end(), ':', '_');
    button.label.value = Translated(command->GetCommandId());
    button.commandType = UxCommandType::SET_VALUE;
    UxString value;
    value.value = prefix + key;
    button.__set_valueData(value);
    button.__set_value_URI(PageFrame::kSystemCommandUri);
    widget.__set_actionWidget(button);
    return widget;
}

NParam* PageDiagnostics::SetUILabelIfNeeded(NParam* param, std::string label)
{
    if (param == nullptr)
        return nullptr;
    const int type = param->GetType();
    // Covers the kinds from PARAM_UI_BOOL to PARAM_UI_ANGLE, both included, and so relies on the
    // panel kinds being numbered in one run; a kind added outside it would get no label.
    if (type >= NParam::PARAM_UI_BOOL && type <= NParam::PARAM_UI_ANGLE)
    {
        if (auto* ui = dynamic_cast<NUIParam*>(param))
            ui->SetUILabel(label);
    }
    return param;
}
