/*
 * Turns the machine and lens counter tables into one tree entry with a single tab, one widget
 * group per table, and sets counters back to 0 on request. A reset button carries a text that
 * names its table, row and column. That text arrives in Command, whose change calls
 * UpdateObserver; it chooses the table by the word in the text and lets ResetCell find the cell.
 * Row and column are positions in the table as it stood when the page was built, so a table must
 * keep its layout while the page lives.
 */
#include "PageCounters.h"

#include <algorithm>
#include <cstdio>

#include "NCounterTable.h"
#include "NCounters.h"
#include "NMachine.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUxFields.h"
#include "NUxGenerator.h"
#include "PageFrame.h"

const char* const PageCounters::kUriPrefix = "amqp://pagecounters_";
// The reset buttons write into this command value; no other page uses it.
const char* const PageCounters::kCommandBase = "amqp://backuprestore";

namespace
{
using NUxFields::Flag;
using NUxFields::Text;
// The cell is both read-only and disabled, since it has no parameter behind it that could take an
// input.
tableCell TextCell(const std::string& value)
{
    UxDataString text;
    text.label = Text("");
    text.currentValue = Text(value);
    text.readonly = Flag(true);
    text.disable = Flag(true);
    text.__set_visible(Flag(true));
    tableCell cell;
    cell.__set_stringValue(text);
    return cell;
}

// A decimal index with nothing else in it; -1 otherwise.
int Index(const std::string& text)
{
    // Nine digits at most keep the number within an int (999999999 fits), so stoi cannot throw.
    // Signs and blanks are refused as well.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
}

// The text after the word and the one separator that follows it.
std::string AfterWord(const std::string& command, const std::string& word)
{
    // For "RESET_COUNTER_machine_3_2" and "machine" the word starts at 14, so the rest starts at
    // 14 + 7 + 1 = 22 and is "3_2". The word must occur in the command; the callers check that
    // before they come here.
    const size_t start = command.find(word) + word.size() + 1;
    return start < command.size() ? command.substr(start) : std::string();
}

// Writes 0 to the setting a reset button links; any other cell, or one outside the
// table, is left alone.
void ResetCell(NCounterTable* table, const std::string& command, const std::string& word)
{
    if (table == nullptr)
        return;
    // The rest "3_2" gives row 3 and column 2. With "3" there is no separator and nothing happens;
    // "3_2_1" leaves "2_1" for the column, which Index turns into -1.
    const std::string rest = AfterWord(command, word);
    const size_t split = rest.find('_');
    if (split == std::string::npos)
        return;
    const int row = Index(rest.substr(0, split));
    const int column = Index(rest.substr(split + 1));
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= table->mRows.size())
        return;
    // Rows may differ in length, so the column is checked against this row and not against the
    // widest one. The row check above must come first, as it guards this access.
    const auto& cells = table->mRows[row].mCells;
    if (static_cast<size_t>(column) >= cells.size() || cells[column].mType != NCounterCell::CELL_RESET)
        return;
    const NCounterCell& cell = cells[column];
    // An integer parameter takes precedence over a double one; a reset cell linked to neither does
    // nothing.
    if (cell.mIntParam != nullptr)
        cell.mIntParam->SetValue(0);
    else if (cell.mDoubleParam != nullptr)
        cell.mDoubleParam->SetValue(0.0);
}
} // namespace

PageCounters_Language::PageCounters_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageCounters") {}

void PageCounters_Language::DefineText() {}

PageCounters::PageCounters(NMachine* machine)
    : NWLanguage(PageFrame::LoadTexts<PageCounters_Language>("PageCounters")), mMachine(machine)
{
    CreatePage();
}

PageCounters::~PageCounters()
{
    Command.RemoveObserver(this);
    delete mCommandBinding;
}

void PageCounters::CreatePage()
{
    __set_id("counters");
    UxPageDataTree tree;
    tree.__set_selectedItemUid(Text(""));
    tree.selectedItemUid.value_URI = std::string(kUriPrefix) + "selectedItemUid";
    tree.selectedItemUid.__isset.value_URI = true;

    UxDataTreeListItem item;
    item.itemUid = "Counters";
    item.__set_itemLabel(Text("Counters"));
    item.__set_itemIndex(1);
    item.__set_itemVisible(Flag(true));
    item.__set_itemEnabled(Flag(true));
    item.__set_selectedTabUid(Text(""));

    UxDataTreeTab tab;
    tab.tabUid = kUriPrefix;
    tab.__set_tabLabel(Text("Counters"));
    tab.__set_tabIndex(1);
    tab.__set_tabVisible(Flag(true));
    tab.__set_tabEnabled(Flag(true));

    // The command and its binding must exist before the tables are added, because
    // AddCountersForTab takes the reset buttons' URI from the binding.
    Command.Init("", "Command");
    mCommandBinding = new NUxString(&Command, kCommandBase);
    Command.AddObserver(this);

    // Without counters the page still gets its tree and tab, only with no groups in it.
    NCounters* counters = mMachine->mCounters;
    if (counters != nullptr)
    {
        AddCountersForTab(&tab, counters->GetMachineCounterTable(), kUriPrefix, "machine", 1);
        AddCountersForTab(&tab, counters->GetLensCounterTable(), kUriPrefix, "lenses", 2);
    }
    // push_back stores a copy, so the tab must have its groups by now, and the item its tab before
    // it joins the tree.
    item.tabs.push_back(tab);
    tree.listItems.push_back(item);
    __set_pageDataTree(tree);
}

// Appends one table to the tab as a group of its own; a null table adds nothing. The name becomes
// the group's label and part of its cells' URIs and reset texts, so it must be a word that
// UpdateObserver looks for.
void PageCounters::AddCountersForTab(UxDataTreeTab* tab, NCounterTable* table, std::string uriPrefix, std::string name,
                                     int column)
{
    if (table == nullptr)
        return;
    UxWidgetGroup group;
    group.__set_groupEnabled(Flag(true));
    group.__set_groupVisible(Flag(true));
    group.__set_groupLabel(Text(name));
    group.groupUid = uriPrefix + name;

    UxDataTable data;
    data.__set_formatFirstColumn(Flag(true));
    data.__set_hasHeaderRow(Flag(true));
    data.__set_hasResultRow(Flag(false));
    data.visible = Flag(true);

    size_t columns = 0;
    for (const NCounterTableRow& row : table->mRows)
        columns = std::max(columns, row.mCells.size());
    const std::string commandUri = mCommandBinding->currentValue.value_URI;
    for (size_t r = 0; r < table->mRows.size(); ++r)
    {
        tableRow panelRow;
        const auto& cells = table->mRows[r].mCells;
        for (size_t c = 0; c < columns; ++c)
        {
            // A row shorter than the widest is padded with empty text cells, so the
            // panel's columns stay aligned.
            if (c >= cells.size())
            {
                panelRow.cells.push_back(TextCell(""));
                continue;
            }
            const NCounterCell& cell = cells[c];
            const std::string base = uriPrefix + name + "_" + std::to_string(cell.mUid);
            tableCell panelCell;
            switch (cell.mType)
            {
            case NCounterCell::CELL_INT:
            {
                // A cell of this type must have its integer parameter set, and a double cell its
                // double one; both are used without a check.
                cell.mIntParam->SetEnabled(cell.mEnabled);
                UxDataInt value = NUxGenerator::ConvertInteger(cell.mIntParam, base);
                value.label = Text("");
                panelCell.__set_intValue(value);
                break;
            }
            case NCounterCell::CELL_DOUBLE:
            {
                cell.mDoubleParam->SetEnabled(cell.mEnabled);
                UxDataDouble value = NUxGenerator::ConvertDouble(cell.mDoubleParam, base);
                value.label = Text("");
                panelCell.__set_doubleValue(value);
                break;
            }
            case NCounterCell::CELL_RESET:
            {
                UxCommand reset;
                reset.commandType = UxCommandType::SET_VALUE;
                reset.__set_label(Text("Reset"));
                // Row and column count from 0, as ResetCell indexes them: the fifth cell of the
                // first lens row sends "RESET_COUNTER_lenses_0_4".
                reset.__set_valueData(
                    Text("RESET_COUNTER_" + name + "_" + std::to_string(r) + "_" + std::to_string(c)));
                reset.__set_value_URI(commandUri);
                reset.__set_visible(Flag(true));
                panelCell.__set_command(reset);
                break;
            }
            case NCounterCell::CELL_EMPTY:
                panelCell = TextCell("");
                break;
            default:
                panelCell = TextCell(cell.mText);
                break;
            }
            panelRow.cells.push_back(panelCell);
        }
        data.rows.push_back(panelRow);
    }
    UxWidget widget;
    widget.__set_index(1);
    widget.__set_tableWidget(data);
    group.widgets.push_back(widget);
    // Counted from 1 in the order of adding: an empty tab gives 1, the next table 2.
    group.__set_groupIndex(static_cast<int16_t>(tab->groups.size() + 1));
    group.__set_col(column == 1 ? widgetGroupUseCol::FIRST_COL : widgetGroupUseCol::SECOND_COL);
    tab->groups.push_back(group);
}

void PageCounters::UpdateObserver(NObservable* source, void*)
{
    if (source != &Command)
        return;
    // The empty text is what the last line of this method writes, so that write does not start
    // another reset.
    const std::string command = Command.GetValue();
    if (command.empty())
        return;
    NCounters* counters = mMachine->mCounters;
    if (counters != nullptr)
    {
        // The first word found decides. CreatePage makes no material group, so this page's own
        // buttons do not send that word.
        if (command.find("material") != std::string::npos)
        {
            const std::string rest = AfterWord(command, "material");
            const size_t split = rest.find('_');
            // The column is printed before the row: "material_3_2" logs "2 3". The temporary
            // strings live until the whole printf call has ended, so their c_str() pointers stay
            // valid in it.
            std::printf("Looking for material cell %s %s\n",
                        split == std::string::npos ? "" : rest.substr(split + 1).c_str(),
                        rest.substr(0, split).c_str());
            std::fflush(stdout);
            ResetCell(counters->GetMaterialCounterTable(), command, "material");
        }
        else if (command.find("machine") != std::string::npos)
            ResetCell(counters->GetMachineCounterTable(), command, "machine");
        else if (command.find("lenses") != std::string::npos)
            ResetCell(counters->GetLensCounterTable(), command, "lenses");
    }
    Command.SetValue("");
}
