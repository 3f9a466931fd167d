#pragma once

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "NDynamicSetupData.h"
#include "NDynamicSetupFile.h"
#include "NDynamicSetupGroup.h"
#include "NListItem.h"
#include "NLog.h"
#include "NObserver.h"
#include "NUIButtonParam.h"
#include "NUIListParam.h"
#include "NWException.h"

// The site rules of one kind, read from the interpreter's setup file, with their
// panel selection list and add and remove buttons.
//
// Rule is the rule class; it provides
//   static const char* const KIND_GROUP                 the file group of its kind,
//   static const std::vector<std::string>& ItemNames()  the items of one rule,
//   static std::string DisplayText(items)               the text it is shown and told apart by,
//   Rule(items, index), SetTexts(items), GetGroup().
//
// The selection list always holds ENTRY_COUNT entries and its first never holds a
// rule, so it shows the first nine rules; further rules are loaded and applied all
// the same.
template <class Rule>
class NDcsRuleList : public NObserver
{
public:
    static constexpr int ENTRY_COUNT = 10;

    NDcsRuleList(NDynamicSetupFile* file, const std::string& listName, const std::string& listLabel,
                 const std::string& addName, const std::string& removeName)
        : mKindGroup(nullptr), mFile(file)
    {
        mSelectionList.SetName(listName);
        mSelectionList.SetUILabel(listLabel);
        mAddButton.SetName(addName);
        mAddButton.SetUILabel(addName);
        mAddButton.SetActionValue(addName);
        mRemoveButton.SetName(removeName);
        mRemoveButton.SetUILabel(removeName);
        mRemoveButton.SetActionValue(removeName);
        for (int id = 1; id <= ENTRY_COUNT; ++id)
            mSelectionList.AddItem(new NListItem("", "", id, false, nullptr));
        mSelectionList.GoToIndex(0, NListParam::CHANGE_SELECTED);
        mSelectionList.AddObserver(this);
    }

    ~NDcsRuleList() override
    {
        mSelectionList.RemoveObserver(this);
        for (auto rule = mRules.rbegin(); rule != mRules.rend(); ++rule)
            delete *rule;
    }

    NDcsRuleList(const NDcsRuleList&) = delete;
    NDcsRuleList& operator=(const NDcsRuleList&) = delete;

    // Reads the rules of the kind from the setup file, once. The first rule of a
    // display text wins; a "DCSField" group without one of its items ends the
    // reading (the rules before it stay), a rule that cannot be built is skipped.
    // The file keeps every group it holds.
    void Load()
    {
        if (mKindGroup == nullptr)
            LoadRules();
        mSelectionList.SetChanged(nullptr);
        mSelectionList.NotifyObservers();
    }

    // Keeps the remove button enabled while the selection list holds an entry.
    void UpdateObserver(NObservable* subject, void*) override
    {
        if (subject != &mSelectionList)
            return;
        const bool enabled = mSelectionList.GetNumberOfItems() > 0;
        if (mRemoveButton.mEnabled != enabled)
            mRemoveButton.SetEnabled(enabled);
    }

    const std::vector<Rule*>& GetRules() const { return mRules; }

    NUIListParam mSelectionList;
    NUIButtonParam mAddButton;
    NUIButtonParam mRemoveButton;

private:
    void LoadRules()
    {
        try
        {
            mKindGroup = mFile->GetGroup(Rule::KIND_GROUP, 0, false);
        }
        catch (const NUtils::NWException&)
        {
            // A file without rules of this kind.
            return;
        }
        const unsigned count = mKindGroup->GetNbrOfGroup("DCSField");
        for (unsigned index = 0; index < count; ++index)
        {
            std::vector<std::string> items;
            try
            {
                NDynamicSetupGroup* field = mKindGroup->GetGroup("DCSField", index, false);
                for (const std::string& name : Rule::ItemNames())
                    items.push_back(field->GetData(name)->GetValue());
            }
            catch (const NUtils::NWException& e)
            {
                NLog::Log("NDcsInterpreter", NLog::LOG_DCS, NLog::LOG_ERROR,
                          "%s rule %u lacks an item; the rules after it are not read: %s", Rule::KIND_GROUP, index,
                          e.ToString().c_str());
                return;
            }
            const std::string text = Rule::DisplayText(items);
            if (std::find(mDisplayTexts.begin(), mDisplayTexts.end(), text) == mDisplayTexts.end())
                AddRule(items, index, text);
        }
    }

    // The rule keeps the index of its own group in the file, so that the store
    // pairs it with that group even when an earlier group was a duplicate.
    void AddRule(const std::vector<std::string>& items, unsigned index, const std::string& text)
    {
        Rule* rule = nullptr;
        try
        {
            rule = new Rule(items, index);
        }
        catch (const std::exception& e)
        {
            NLog::Log("NDcsInterpreter", NLog::LOG_DCS, NLog::LOG_ERROR, "%s rule %u skipped: %s", Rule::KIND_GROUP,
                      index, e.what());
            return;
        }
        // Once merged, the file's items may observe the rule's parameters: the rule
        // stays, and applies, whatever the merge gave.
        mRules.push_back(rule);
        try
        {
            mKindGroup->Merge(rule->GetGroup());
            // Merging gives the parameters the stored texts; the rule holds them in upper case.
            rule->SetTexts(items);
        }
        catch (const std::exception& e)
        {
            NLog::Log("NDcsInterpreter", NLog::LOG_DCS, NLog::LOG_ERROR, "%s rule %u is not kept in the file: %s",
                      Rule::KIND_GROUP, index, e.what());
        }
        mDisplayTexts.push_back(text);
        if (NListItem* entry = mSelectionList.GetListItem(static_cast<int>(mRules.size())))
        {
            entry->SetLabel(text);
            entry->SetData(rule);
            entry->SetEnabled(true);
            entry->SetVisible(true);
        }
    }

    std::vector<Rule*> mRules;
    std::vector<std::string> mDisplayTexts; // of the rules, in order
    NDynamicSetupGroup* mKindGroup;
    NDynamicSetupFile* mFile;
};
