/*
 * Builds the service menu as nine buttons, two of which stay hidden, while the visible ones lead
 * to other panel pages. The constructor loads the translated texts first and then lets CreatePage
 * turn a text id, a page name and an icon into each button's command.
 */
#include "PageMaintenance.h"

#include "PageFrame.h"

PageMaintenance_Language::PageMaintenance_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageMaintenance")
{
}

void PageMaintenance_Language::DefineText()
{
    // The first argument is the id that CreatePage looks up, so a renamed id has to change in both
    // places.
    SetText("Cleaning", "Cleaning");
    SetText("Counters", "Counters");
    SetText("Backup", "Backup & Restore");
    SetText("Calibration", "Calibration");
    SetText("Diagnostic", "Diagnostic");
    SetText("Logs", "Logs");
    SetText("Support", "Support");
    SetText("SW_UPDATE", "Software Update");
}

PageMaintenance::PageMaintenance() : NWLanguage(PageFrame::LoadTexts<PageMaintenance_Language>("PageMaintenance"))
{
    CreatePage();
}

void PageMaintenance::CreatePage()
{
    __set_id("maintenance");
    auto button = [this](const char* textId, const char* page, const char* icon) {
        return PageFrame::Navigation(GetTranslatedText(textId).GetText(), page, icon);
    };
    // Works on its own copy of the command, so the caller has to use the returned one.
    auto visible = [](UxCommand command, bool shown) {
        UxBool flag;
        flag.value = shown;
        command.__set_visible(flag);
        return command;
    };
    auto update = [&]() {
        UxCommand command = button("SW_UPDATE", "update", "manual.svg");
        command.iconTouched.value = "file://icons/manual#.svg";
        return command;
    };
    UxPageMenu menu;
    // No cleaning page exists, so its button stays hidden.
    menu.__set_button1(visible(button("Cleaning", "cleaning", "manual.svg"), false));
    menu.__set_button2(button("Counters", "counters", "maintenance.svg"));
    menu.__set_button3(button("Backup", "backup", "maintenance.svg"));
    menu.__set_button4(button("Calibration", "calibration", "manual.svg"));
    menu.__set_button5(button("Diagnostic", "diagnostic", "manual.svg"));
    menu.__set_button6(visible(button("Logs", "logs", "maintenance.svg"), true));
    menu.__set_button7(button("Support", "support", "maintenance.svg"));
    // The update button is built twice: slot eight gets a hidden copy and slot nine the one the
    // operator sees.
    menu.__set_button8(visible(update(), false));
    menu.__set_button9(update());
    __set_pageMenu(menu);
}
