#pragma once

#include <string>

#include "Actions_types.h"
#include "DataEntry_types.h"
#include "NWClassID.h"

class NBoolParam;
class NParam;
class NUxBool;

// What every panel page shares: the forms of its buttons, the fixed value URIs of
// the panel-to-cycle interface, and the loading of a page's text table.
namespace PageFrame
{
// The command value of the panel-to-cycle interface and the panel's current page.
extern const char* const kSystemCommandUri;
extern const char* const kCurrentPageUri;
// Module of every page's text table.
extern const char* const kTextModule;

// "file://icons/" + file for the four icon states; an empty file gives four empty icons.
void SetIcons(UxCommand& button, const std::string& file);

// A button the panel carries out alone: it changes to the target page ("back" for the
// previous one).
UxCommand Navigation(const std::string& label, const std::string& target, const std::string& icon);

// A button that writes its command text into the page's command value; with an event
// id the text also serves as the button's event.
UxCommand PageCommand(const std::string& label, const std::string& command, const std::string& commandUri,
                      const std::string& icon, bool withEvent = true);

// A button that writes its command text into the command value of the panel-to-cycle
// interface.
UxCommand CycleCommand(const std::string& label, const std::string& command, const std::string& icon);

// Appends the generator's live widget of the parameter to the group, with its
// 1-based position as index, and returns it for the caller's touches.
UxWidget& AddWidget(UxWidgetGroup& group, NParam* param, const std::string& base);
// The same for a widget made elsewhere.
UxWidget& AddWidget(UxWidgetGroup& group, const UxWidget& widget);
// Shown read-only, not greyed: values the operator reads but never types; the panel's
// writes to the widget's value URIs are refused.
void MakeReadOnly(UxWidget& widget);

// Opens the widget group of one eye's column at the base URI: enabled, with its label
// and column, and shown while "Visible" is set, which starts set for the right eye.
// Gives the binding of "Visible", which the caller deletes when the group goes.
NUxBool* OpenEyeGroup(UxWidgetGroup& group, NBoolParam& visible, char eye, const std::string& base,
                      const std::string& label, widgetGroupUseCol::type column);

// Registers the English texts of a page's table once and gives the owner that the
// page's text access is built from.
template <class Table>
NUtils::NWClassID LoadTexts(const char* className)
{
    Table table;
    table.LoadText();
    return NUtils::NWClassID(kTextModule, className);
}
} // namespace PageFrame
