// The fields of every struct of the schema: what a default-built message
// writes (the required fields and the optional fields whose defaults are sent,
// with their wire types), which of them a read cannot do without, and the
// content of the defaults that travel.
#include "wire_support.h"

#include "CustomPages_types.h"
#include "Pages_types.h"
#include "UxServerCommand_types.h"
#include "Ux_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

using namespace wire;

namespace
{

struct StructCase
{
    const char* name;
    std::function<Bytes()> encodeDefault;
    std::function<Bytes(const Bytes&)> roundTrip; // decode into a fresh object, encode again
    const char* layout;                           // top-level fields of the default
    std::set<int16_t> required;
};

template <class T>
StructCase entry(const char* name, const char* expectedLayout, std::set<int16_t> required = {})
{
    return {name, [] { return encode(T()); }, [](const Bytes& b) { return encode(decode<T>(b)); }, expectedLayout,
            std::move(required)};
}

const char* const kOneString = "1:string";
const char* const kNothing = "";

const StructCase kStructs[] = {
    entry<UxGetSetValue>("UxGetSetValue", "1:string", {1}),
    entry<UxHeartbeat>("UxHeartbeat", "1:string 2:i32", {1, 2}),
    entry<UxUserSession>("UxUserSession", "1:string 2:string 3:string 4:byte 5:string", {1, 2, 3, 4, 5}),

    entry<UxBool>("UxBool", "1:bool", {1}),
    entry<UxInteger>("UxInteger", "1:i32", {1}),
    entry<UxLong>("UxLong", "1:i64", {1}),
    entry<UxDouble>("UxDouble", "1:double", {1}),
    entry<UxString>("UxString", kOneString, {1}),

    entry<UxCommand>("UxCommand", "1:i32 2:struct 3:struct 4:struct 16:struct", {1}),
    entry<UxMultipleCommands>("UxMultipleCommands", "1:list 2:i16", {1, 2}),
    entry<UxCommandList>("UxCommandList", "1:list", {1}),

    entry<UxDataBool>("UxDataBool", "1:struct 2:struct 3:struct 4:struct", {1, 2, 3, 4}),
    entry<UxDataBoolControl>("UxDataBoolControl", "1:struct 2:struct 3:struct 4:struct 5:bool 6:bool",
                             {1, 2, 3, 4, 5, 6}),
    entry<UxDataString>("UxDataString", "1:struct 2:struct 3:struct 4:struct", {1, 2, 3, 4}),
    entry<UxDataInt>("UxDataInt", "1:struct 2:struct 3:struct 4:struct", {1, 2, 3, 4}),
    entry<UxDataDouble>("UxDataDouble", "1:struct 2:struct 3:struct 4:struct 5:byte 12:struct", {1, 2, 3, 4, 5}),
    entry<UxImage>("UxImage", "1:struct", {1}),
    entry<UxDataSelection>("UxDataSelection", "1:struct 2:struct 3:struct 4:struct 5:list", {1, 2, 3, 4, 5}),
    entry<UxDataSelectionItem>("UxDataSelectionItem", "1:struct 2:struct 3:struct", {1, 2, 3}),
    entry<UxComboEntryList>("UxComboEntryList", "1:struct 7:struct 8:struct", {1, 7, 8}),
    entry<tableCell>("tableCell", kNothing),
    entry<tableRow>("tableRow", "1:list", {1}),
    entry<UxDataTable>("UxDataTable", "1:list 2:struct 3:struct 4:struct", {1, 2, 3, 4}),
    entry<UxDataText>("UxDataText", "1:struct 2:struct 3:struct 4:struct", {1, 2, 3, 4}),
    entry<UxAddRemoveListItem>("UxAddRemoveListItem", "1:struct 2:struct", {1, 2}),
    entry<UxProgressBar>("UxProgressBar", "1:struct 2:struct 3:struct 4:struct", {1, 2, 3, 4}),
    entry<UxMultiStringList>("UxMultiStringList", "1:struct 2:struct 3:list 4:struct 5:struct", {1, 2, 3, 4, 5}),
    entry<UxStringList>("UxStringList", "1:struct 2:struct 3:struct 4:struct 5:struct", {1, 2, 3, 4, 5}),

    entry<UxWidget>("UxWidget", kNothing),
    entry<UxWidgetGroup>("UxWidgetGroup", "1:list 2:string", {1, 2}),
    entry<UxDataTreeTab>("UxDataTreeTab", "1:list 2:string", {1, 2}),
    entry<UxDataTreeListItem>("UxDataTreeListItem", "1:list 3:string", {1, 3}),
    entry<UxPageDataTree>("UxPageDataTree", "1:list", {1}),

    entry<UxCycleAlarm>("UxCycleAlarm", "1:i32 2:struct 3:struct", {1, 2, 3}),
    entry<UxCycleControl>("UxCycleControl", kNothing),

    entry<UxShowStatus>("UxShowStatus", "1:struct", {1}),
    entry<UxHeaderAlarm>("UxHeaderAlarm", "1:struct", {1}),

    entry<UxLens>("UxLens", "1:struct 2:struct", {1, 2}),
    entry<UxJobtray>("UxJobtray", "1:struct 2:struct", {1, 2}),
    entry<UxLenstray>("UxLenstray", "1:struct", {1}),
    entry<UxRoundtableGripper>("UxRoundtableGripper", kOneString, {1}),
    entry<UxRoundtableStation>("UxRoundtableStation", kOneString, {1}),
    entry<UxRoundtable>("UxRoundtable", "1:struct 2:struct 3:struct 4:struct 5:struct 6:struct 7:struct 8:struct",
                        {1, 2, 3, 4, 5, 6, 7, 8}),
    entry<UxHandlingLoadingUnloading>("UxHandlingLoadingUnloading", kNothing),

    entry<UxVelquoProductionPage>("UxVelquoProductionPage",
                                  "1:struct 2:struct 3:struct 4:list 5:struct 6:struct 7:struct",
                                  {1, 2, 3, 4, 5, 6, 7}),
    entry<UxTarnelEyeTab>("UxTarnelEyeTab", kOneString, {1}),
    entry<UxTarnelPauseTab>("UxTarnelPauseTab", kOneString, {1}),
    entry<UxTarnelCombinedViewTab>("UxTarnelCombinedViewTab", kOneString, {1}),
    entry<UxTarnelProductionPage>("UxTarnelProductionPage", kNothing),
    entry<UxPembloEye>("UxPembloEye", "1:struct 2:struct", {1, 2}),
    entry<UxPembloProductionPage>(
        "UxPembloProductionPage",
        "1:struct 2:struct 3:struct 4:struct 5:struct 6:struct 7:struct 8:struct 9:struct 10:struct 11:struct",
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
    entry<UxQuendarQelCycleTab>("UxQuendarQelCycleTab", "4:string", {4}),
    entry<UxQuendarQelCyclePage>("UxQuendarQelCyclePage", "3:struct"),

    entry<UxAlarmType>("UxAlarmType", kNothing),
    entry<UxStatusType>("UxStatusType", "1:struct", {1}),
    entry<UxBarChart>("UxBarChart", "1:struct 2:struct 3:struct 4:struct", {1, 2, 3, 4}),
    entry<UxAlarmChartConfigSelection>("UxAlarmChartConfigSelection", "1:struct 2:struct", {1, 2}),
    entry<UxAlarmChartConfigPage>("UxAlarmChartConfigPage", kNothing),
    entry<UxAlarmListReportPage>("UxAlarmListReportPage", "1:struct 2:struct", {1, 2}),
    entry<UxAlarmListRow>("UxAlarmListRow", "1:struct 2:struct 3:struct 4:struct 5:i16", {1, 2, 3, 4, 5}),
    entry<UxAlarmListHeader>("UxAlarmListHeader", kNothing),
    entry<UxInfiniteScroll>("UxInfiniteScroll", kNothing),
    entry<UxAlarmListTab>("UxAlarmListTab", kOneString, {1}),
    entry<UxAlarmChartTab>("UxAlarmChartTab", kOneString, {1}),
    entry<UxAlarmPageTab>("UxAlarmPageTab", kNothing),
    entry<UxAlarmPage>("UxAlarmPage", "2:struct"),

    entry<UxOzmiraProductionPage>("UxOzmiraProductionPage", kNothing),
    entry<UxOzmiraInspectionOverviewPage>("UxOzmiraInspectionOverviewPage", kNothing),
    entry<UxOzmiraProductionLastJobsListHeader>("UxOzmiraProductionLastJobsListHeader", kNothing),
    entry<UxOzmiraProductionTableLastJobs>("UxOzmiraProductionTableLastJobs", kNothing),
    entry<UxOzmiraProductionStationCIARGeneral>("UxOzmiraProductionStationCIARGeneral", kNothing),
    entry<UxOzmiraProductionStationCITab>("UxOzmiraProductionStationCITab", kOneString, {1}),
    entry<UxOzmiraProductionStationARTab>("UxOzmiraProductionStationARTab", kOneString, {1}),
    entry<UxOzmiraProductionStationPage>("UxOzmiraProductionStationPage", "1:struct 2:struct 3:struct", {2, 3}),

    entry<UxCustomPage>("UxCustomPage", kNothing),

    entry<UxUserManagement>("UxUserManagement", "2:struct 3:struct 4:struct", {2, 3, 4}),
    entry<UxPageHome>("UxPageHome", "1:struct 2:struct 3:struct 4:struct 5:struct 6:struct 7:struct 8:struct 9:struct",
                      {1, 2, 3, 4, 5, 6, 7}),
    entry<UxPageMenu>("UxPageMenu", "1:struct 2:struct", {1, 2}),
    entry<UxPageSimpleCycle>("UxPageSimpleCycle", "1:struct 2:list", {1, 2}),
    entry<UxPageMessage>("UxPageMessage", kNothing),
    entry<UxPageBirdView>("UxPageBirdView", "1:struct 2:struct 3:struct", {1, 2, 3}),
    entry<UxPage>("UxPage", "1:string", {1}),
};

Bytes defaultCommand()
{
    return encode(UxCommand());
}

} // namespace

TEST(SchemaFields, EveryStructWritesItsRequiredAndPresetFieldsAndReadsThemBack)
{
    for (const StructCase& c : kStructs)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.encodeDefault();
        EXPECT_EQ(c.layout, layout(bytes));
        EXPECT_EQ(bytes, c.roundTrip(bytes));
    }
}

TEST(SchemaFields, ReadFailsExactlyWhenARequiredFieldIsMissingOrMistyped)
{
    using apache::thrift::protocol::TProtocolException;
    for (const StructCase& c : kStructs)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.encodeDefault();
        std::set<int16_t> written;
        for (const Field& f : fields(bytes))
            written.insert(f.id);
        for (int16_t id : c.required)
            EXPECT_TRUE(written.count(id)) << "required field " << id << " not written";

        for (int16_t id : written)
        {
            SCOPED_TRACE(id);
            for (const Bytes& damaged : {withoutField(bytes, id), withWrongType(bytes, id)})
            {
                if (c.required.count(id))
                {
                    try
                    {
                        c.roundTrip(damaged);
                        ADD_FAILURE() << "read without required field " << id;
                    }
                    catch (const TProtocolException& e)
                    {
                        EXPECT_EQ(TProtocolException::INVALID_DATA, e.getType());
                    }
                }
                else
                {
                    // An optional field sent by default: a fresh object supplies it again.
                    EXPECT_EQ(bytes, c.roundTrip(damaged)) << "optional field " << id;
                }
            }
        }
    }
}

TEST(SchemaFields, ExactBytesOfSmallDefaults)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* hex;
    };
    const Case cases[] = {
        {"UxAlarmPage", encode(UxAlarmPage()), "0C 00 02 0B 00 01 00 00 00 00 00 00"},
        {"UxAlarmListTab", encode(UxAlarmListTab()), "0B 00 01 00 00 00 00 00"},
        {"UxAlarmChartTab", encode(UxAlarmChartTab()), "0B 00 01 00 00 00 00 00"},
        {"UxAlarmChartConfigSelection", encode(UxAlarmChartConfigSelection()),
         "0C 00 01 08 00 01 00 00 00 00 00 0C 00 02 02 00 01 00 00 00"},
        {"UxAlarmType", encode(UxAlarmType()), "00"},
        {"UxCycleAlarm", encode(UxCycleAlarm()),
         "08 00 01 00 00 00 00 0C 00 02 0B 00 01 00 00 00 00 00 0C 00 03 02 00 01 01 00 00"},
        {"UxQuendarQelCyclePage", encode(UxQuendarQelCyclePage()), "0C 00 03 0B 00 01 00 00 00 00 00 00"},
        {"UxOzmiraProductionStationPage", encode(UxOzmiraProductionStationPage()),
         "0C 00 01 0B 00 01 00 00 00 00 00 0C 00 02 0B 00 01 00 00 00 00 00 0C 00 03 0B 00 01 00 00 00 00 00 00"},
        {"UxPageDataTree", encode(UxPageDataTree()), "0F 00 01 0C 00 00 00 00 00"},
        {"UxHeartbeat", encode(UxHeartbeat()), "0B 00 01 00 00 00 00 08 00 02 00 00 00 00 00"},
        {"UxPage", encode(UxPage()), "0B 00 01 00 00 00 00 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hex, toHex(c.bytes)) << c.name;
}

TEST(SchemaFields, ValueWidgetsSendTheirPresetValues)
{
    Bytes dbl = encode(UxDataDouble());
    EXPECT_EQ("03", toHex(field(dbl, 5)));              // numDigits
    EXPECT_EQ("02 00 01 00 00", toHex(field(dbl, 12))); // bankerInput false, no value_URI
    EXPECT_EQ("02 00 01 00 00", toHex(field(dbl, 3)));  // readonly false

    Bytes table = encode(UxDataTable());
    EXPECT_EQ("0C 00 00 00 00", toHex(field(table, 1))); // no rows
    EXPECT_EQ("02 00 01 01 00", toHex(field(table, 4))); // visible true

    Bytes bar = encode(UxProgressBar());
    EXPECT_EQ("02 00 01 00 00", toHex(field(bar, 2))); // nobody set visible: hidden
    EXPECT_EQ("02 00 01 01 00", toHex(field(bar, 3))); // readonly true

    Bytes combo = encode(UxComboEntryList());
    EXPECT_EQ("1:struct 2:struct 3:struct 4:struct 5:list", layout(field(combo, 7)));
    EXPECT_EQ("02 00 01 00 00", toHex(field(combo, 8))); // listFirst false
}

TEST(SchemaFields, PresetButtonsCarryTheirTargetsIconsAndLabels)
{
    struct Button
    {
        int16_t id;
        const char* icon;
        const char* touched;
        const char* disabled;
        const char* label;
        const char* page;
    };
    const Button buttons[] = {
        {2, "shutDown.svg", "shutDown_touch.svg", "shutDown_dis.svg", "", "exit"},
        {3, "alarms.svg", "alarms_touch.svg", "alarms_dis.svg", "", "logs"},
        {4, "user.svg", "user_touch.svg", "user_dis.svg", "", "user"},
        {5, "helpDesk.svg", "helpDesk_touch.svg", "helpDesk_dis.svg", "", "support"},
        {6, "production.svg", "production_touch.svg", "production_dis.svg", "Production", "production"},
        {7, "manual.svg", "manual_touch.svg", "manual_dis.svg", "Manual", "manual"},
        {8, "maintenance.svg", "maintenance_touch.svg", "maintenance_dis.svg", "Maintenance", "maintenance"},
        {9, "materialEditor.svg", "materialEditor.svg", "materialEditor.svg", "Settings", "settings"},
    };
    Bytes home = encode(UxPageHome());
    EXPECT_EQ("v0.0.0.1 demo", decode<UxString>(field(home, 1)).value);
    for (const Button& b : buttons)
    {
        SCOPED_TRACE(b.page);
        Bytes bytes = field(home, b.id);
        // Read into a fresh command, so every checked value comes from the bytes.
        UxCommand cmd = decode<UxCommand>(bytes);
        EXPECT_EQ("1:i32 2:struct 3:struct 4:struct 5:string 9:struct 10:struct 11:struct 16:struct", layout(bytes));
        EXPECT_EQ(UxCommandType::CHANGE_PAGE, cmd.commandType);
        EXPECT_EQ(b.page, cmd.newPageId);
        EXPECT_EQ(std::string("file://icons/") + b.icon, cmd.iconNormal.value);
        EXPECT_EQ(std::string("file://icons/") + b.touched, cmd.iconTouched.value);
        EXPECT_EQ(std::string("file://icons/") + b.disabled, cmd.iconDisabled.value);
        EXPECT_FALSE(cmd.iconNormal.__isset.value_URI);
        EXPECT_EQ(b.label, cmd.label.value);
        EXPECT_EQ("bg-white", cmd.bgColor.value);
    }
    EXPECT_EQ(defaultCommand(), encode(UxPageHome().button5));

    Bytes alarm = field(encode(UxHeaderAlarm()), 1);
    EXPECT_EQ("1:i32 2:struct 3:struct 4:struct 5:string 9:struct 10:struct 11:struct 16:struct", layout(alarm));
    UxCommand alarmButton = decode<UxCommand>(alarm);
    EXPECT_EQ("alarm", alarmButton.newPageId);
    EXPECT_EQ("file://icons/alarms.svg", alarmButton.iconNormal.value);
    EXPECT_EQ("file://icons/alarms_touch.svg", alarmButton.iconTouched.value);
    EXPECT_EQ("file://icons/alarms_dis.svg", alarmButton.iconDisabled.value);

    Bytes jobtray = field(encode(UxJobtray()), 2);
    EXPECT_EQ("1:i32 2:struct 3:struct 4:struct 5:string 16:struct", layout(jobtray));
    EXPECT_EQ("jobDetail", decode<UxCommand>(jobtray).newPageId);
}

TEST(SchemaFields, NestedDefaultsInsideUnsetMembersStayOffTheWire)
{
    // In memory a page holds every sub-page with its own defaults ...
    UxPage page;
    EXPECT_TRUE(page.pageHome.__isset.button3);
    EXPECT_TRUE(page.pageCustom.alarmPage.__isset.selectedTab);
    EXPECT_EQ("alarm", page.pageHome.headerAlarm.buttonAlarm.newPageId);
    EXPECT_TRUE(page.pageCustom._TarnelProductionPage.rightEye.tabUid.empty());

    // ... but only flagged members travel, whatever they hold.
    page.pageCustom._VelquoProductionPage.saveBtn.__set_eventId("save");
    page.pageCustom.__set_quendarCyclePage(UxQuendarQelCyclePage());
    page.pageCustom.__isset.quendarCyclePage = false;
    EXPECT_EQ("1:string", layout(encode(page)));

    page.__set_pageHome(UxPageHome());
    Bytes home = field(encode(page), 2);
    EXPECT_EQ(9u, fields(home).size()); // button3 and button4 without any button setter
}
