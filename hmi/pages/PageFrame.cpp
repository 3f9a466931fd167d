/*
 * Small builders from which the panel pages put together their buttons, widgets and groups. The
 * button forms rest on one another: CycleCommand is PageCommand aimed at the system command URI,
 * and the icons of all of them come from SetIcons. MakeReadOnly and OpenEyeGroup also tell the
 * broker which values the panel may not write.
 */
#include "PageFrame.h"

#include "HmiToParamBroker.h"
#include "NBoolParam.h"
#include "NUxBool.h"
#include "NUxFields.h"
#include "NUxGenerator.h"

namespace PageFrame
{
const char* const kSystemCommandUri = "amqp://system_Command_Value";
const char* const kCurrentPageUri = "amqp://system_CurrentPage_Value";
const char* const kTextModule = "VQX";

using NUxFields::Flag;
using NUxFields::Text;

void SetIcons(UxCommand& button, const std::string& file)
{
    const std::string icon = file.empty() ? std::string() : "file://icons/" + file;
    button.__set_iconNormal(Text(icon));
    button.__set_iconTouched(Text(icon));
    button.__set_iconDisabled(Text(icon));
    button.__set_iconRunning(Text(icon));
}

UxCommand Navigation(const std::string& label, const std::string& target, const std::string& icon)
{
    UxCommand button;
    button.commandType = UxCommandType::CHANGE_PAGE;
    button.__set_label(Text(label));
    button.__set_newPageId(target);
    SetIcons(button, icon);
    return button;
}

UxCommand PageCommand(const std::string& label, const std::string& command, const std::string& commandUri,
                      const std::string& icon, bool withEvent)
{
    UxCommand button;
    button.commandType = UxCommandType::SET_VALUE;
    button.__set_label(Text(label));
    button.__set_valueData(Text(command));
    button.__set_value_URI(commandUri);
    // Without the event the id stays unset rather than empty.
    if (withEvent)
        button.__set_eventId(command);
    SetIcons(button, icon);
    return button;
}

UxCommand CycleCommand(const std::string& label, const std::string& command, const std::string& icon)
{
    return PageCommand(label, command, kSystemCommandUri, icon, false);
}

UxWidget& AddWidget(UxWidgetGroup& group, NParam* param, const std::string& base)
{
    return AddWidget(group, NUxGenerator::ConvertParamToWidget(param, base));
}

UxWidget& AddWidget(UxWidgetGroup& group, const UxWidget& widget)
{
    group.widgets.push_back(widget);
    // The reference points into the group's vector, so it holds only until the next widget is
    // added. The size is read after the push, which gives the first widget index 1.
    UxWidget& added = group.widgets.back();
    added.__set_index(static_cast<int16_t>(group.widgets.size()));
    return added;
}

// Changes the double widget alone, so a widget of another kind would not become read-only. Its
// value URIs have to be filled in before the call, as they are what the broker gets.
void MakeReadOnly(UxWidget& widget)
{
    widget.doubleWidget.readonly.value = true;
    widget.doubleWidget.disable.value = false;
    // The same value may be offered for input elsewhere: only these URIs are refused.
    HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
    broker->KeepFromPanel(widget.doubleWidget.currentValue.value_URI);
    broker->KeepFromPanel(widget.doubleWidget.defaultValue.value_URI);
}

NUxBool* OpenEyeGroup(UxWidgetGroup& group, NBoolParam& visible, char eye, const std::string& base,
                      const std::string& label, widgetGroupUseCol::type column)
{
    group.groupUid = base;
    group.__set_groupEnabled(Flag(true));
    // For any other letter the parameter keeps the value the caller gave it.
    if (eye == 'R')
        visible.SetValue(true);
    // The base serves both as group uid and as URI prefix, so each group needs a base of its own.
    auto* binding = new NUxBool(&visible, base);
    // The page decides which eye is shown; the panel only reads it.
    HmiToParamBroker::GetInstance()->KeepFromPanel(&visible);
    group.__set_groupVisible(binding->currentValue);
    group.__set_groupLabel(Text(label));
    group.__set_col(column);
    return binding;
}
} // namespace PageFrame
