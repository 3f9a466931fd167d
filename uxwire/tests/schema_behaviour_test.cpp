// How particular structs of the schema travel: which fields a setter puts on
// the wire, what a read keeps, replaces or skips, and how a fault deep inside a
// page fails the whole page.
#include "wire_support.h"

#include "CustomPages_types.h"
#include "Pages_types.h"
#include "UxServerCommand_types.h"
#include "Ux_types.h"

#include <gtest/gtest.h>
#include <thrift/protocol/TProtocolException.h>

#include <functional>

using apache::thrift::protocol::TProtocolException;
using namespace apache::thrift::protocol;
using namespace wire;

namespace
{

// One row of the table in the optional field test: the bytes of a message and the layout they must
// show. The layout text has one "id:type" pair for each top-level field, separated by spaces;
// fields inside nested structs do not appear in it.
struct WireCase
{
    const char* what;
    Bytes bytes;
    const char* layout;
};

// T cannot be deduced from the argument, so callers name it and leave Fill to the lambda. The
// message starts default-constructed, so a field in the layout that the lambda never touched is
// one the type writes by itself.
template <class T, class Fill>
Bytes encoded(Fill fill)
{
    T msg;
    fill(msg);
    return encode(msg);
}

} // namespace

TEST(SchemaBehaviour, ValueMessagesCarryExactlyTheFieldsThatWereSet)
{
    UxGetSetValue request;
    request.uri = "mem://currentPage";
    // uri was assigned directly, without a setter, and still travels as field 1. The optional
    // values need their __isset flag before the writer includes them.
    Bytes bytes = encode(request);
    EXPECT_EQ("1:string", layout(bytes));
    UxGetSetValue back = decode<UxGetSetValue>(bytes);
    EXPECT_EQ("mem://currentPage", back.uri);
    EXPECT_FALSE(back.__isset.valueBool || back.__isset.valueInt || back.__isset.valueDouble ||
                 back.__isset.valueString || back.__isset.useEventCall);

    // Presence depends on the flag, not on the value: false, 0 and "" are all written once their
    // setters have run. Field 4 stays out because nothing set it.
    UxGetSetValue zeros;
    zeros.uri = "amqp://x";
    zeros.__set_valueBool(false);
    zeros.__set_valueInt(0);
    zeros.__set_valueString("");
    EXPECT_EQ("1:string 2:bool 3:i32 5:string", layout(encode(zeros)));
    // An empty string is still four bytes on the wire, a length of zero with no characters after
    // it.
    EXPECT_EQ("00 00 00 00", toHex(field(encode(zeros), 5)));

    UxUserSession session;
    session.userLevel = -1;
    Bytes sessionBytes = encode(session);
    // userLevel takes a single byte, so -1 is FF and must come back as -1, not as 255.
    EXPECT_EQ("FF", toHex(field(sessionBytes, 4)));
    EXPECT_EQ(-1, decode<UxUserSession>(sessionBytes).userLevel);
}

TEST(SchemaBehaviour, OptionalFieldsTravelOnlyAfterTheirSetter)
{
    // Keep the order of the rows: the checks after the loop pick rows 0, 1, 5, 7, 9, 11 and 13 by
    // position, so a new row belongs at the end.
    const WireCase cases[] = {
        {"group col", encoded<UxWidgetGroup>([](auto& g) { g.__set_col(widgetGroupUseCol::THIRD_COL); }),
         "1:list 2:string 7:i32"},
        {"widget with two members", encoded<UxWidget>([](auto& w) {
             w.__set_intWidget(UxDataInt());
             w.__set_boolWidget(UxDataBool());
         }),
         "2:struct 4:struct"},
        {"table cell with two contents", encoded<tableCell>([](auto& c) {
             c.__set_command(UxCommand());
             c.__set_stringValue(UxDataString());
         }),
         "1:struct 4:struct"},
        {"header alarm blinking", encoded<UxHeaderAlarm>([](auto& a) { a.__set_isBlinking(UxBool()); }),
         "1:struct 3:struct"},
        {"cycle control error only", encoded<UxCycleControl>([](auto& c) { c.__set_errorAlarm(UxCycleAlarm()); }),
         "8:struct"},
        {"custom page blocker only",
         encoded<UxCustomPage>([](auto& c) { c.__set__VelquoProductionPage(UxVelquoProductionPage()); }), "9:struct"},
        {"handling tray to machine",
         encoded<UxHandlingLoadingUnloading>([](auto& h) { h.__set_lensTray2Machine(UxLens()); }), "2:struct"},
        {"edger right eye", encoded<UxTarnelProductionPage>([](auto& p) { p.__set_rightEye(UxTarnelEyeTab()); }),
         "1:struct"},
        {"edger empty data entry tabs", encoded<UxTarnelEyeTab>([](auto& t) { t.__set_dataEntryTabs({}); }),
         "1:string 14:list"},
        {"station status running",
         encoded<UxRoundtableStation>([](auto& s) { s.__set_stationStatus(machineStationStatus::STATION_RUNNING); }),
         "1:string 4:i32"},
        {"station tab index 0", encoded<UxOzmiraProductionStationCITab>([](auto& t) { t.__set_tabIndex(0); }),
         "1:string 2:i16"},
        {"lens tray with empty lens list", encoded<UxLenstray>([](auto& t) { t.__set_lenses({}); }), "1:struct 2:list"},
        {"cycle list page with empty tabs", encoded<UxQuendarQelCyclePage>([](auto& p) { p.__set_tabs({}); }),
         "2:list 3:struct"},
        {"gripper with default lens", encoded<UxRoundtableGripper>([](auto& g) { g.__set_lens(UxLens()); }),
         "1:string 3:struct"},
    };
    for (const WireCase& c : cases)
        EXPECT_EQ(c.layout, layout(c.bytes)) << c.what;

    EXPECT_EQ("00 00 00 03", toHex(field(cases[0].bytes, 7)));
    // STATION_RUNNING is number 0, so a running station differs from one with no status only by
    // the presence of field 4.
    EXPECT_EQ("00 00 00 00", toHex(field(cases[9].bytes, 4)));
    // The payload of a struct field is itself a complete struct, so layout can be applied to it
    // again. Here it shows that the nested eye tab writes just its string.
    EXPECT_EQ("1:string", layout(field(cases[7].bytes, 1)));
    EXPECT_EQ("1:struct 2:struct", layout(field(cases[13].bytes, 3)));

    // Setting one member of a widget does not clear another. Both flags survive the trip, so code
    // that picks a member must not assume that exactly one is set.
    UxWidget both = decode<UxWidget>(cases[1].bytes);
    EXPECT_TRUE(both.__isset.boolWidget && both.__isset.intWidget);
    EXPECT_FALSE(both.__isset.index);

    UxCustomPage custom = decode<UxCustomPage>(cases[5].bytes);
    EXPECT_TRUE(custom.__isset._VelquoProductionPage);
    EXPECT_FALSE(custom.__isset.quendarCyclePage || custom.__isset.alarmPage || custom.__isset._TarnelProductionPage ||
                 custom.__isset._PembloProductionPage || custom.__isset.ozmiraProductionStationPage);

    // A set empty list and an unset one both read back empty; only the first is flagged.
    EXPECT_TRUE(decode<UxLenstray>(cases[11].bytes).__isset.lenses);
    EXPECT_FALSE(decode<UxLenstray>(encode(UxLenstray())).__isset.lenses);
}

TEST(SchemaBehaviour, NumbersWithoutAnEnumNameAreKeptAndPrintedAsNumbers)
{
    UxWidgetGroup group;
    group.__set_col(static_cast<widgetGroupUseCol::type>(9));
    UxWidgetGroup groupBack = decode<UxWidgetGroup>(encode(group));
    // The reader stores the number without checking it against the enum, so 9 arrives as 9 and the
    // field counts as set.
    EXPECT_EQ(9, wire::rawNumber(groupBack.col));
    EXPECT_TRUE(groupBack.__isset.col);

    UxDataBool flag;
    flag.__set_renderType(static_cast<RENDER_TYPE_BOOL::type>(7));
    EXPECT_NE(std::string::npos, printed(decode<UxDataBool>(encode(flag))).find("renderType=7"));

    UxDataTable table;
    table.__set_renderType(static_cast<RENDER_TYPE_TABLE::type>(5));
    Bytes tableBytes = encode(table);
    // Encoding the decoded table again gives the same bytes, so a program that passes the message
    // on does not lose a number it has no name for.
    EXPECT_EQ(tableBytes, encode(decode<UxDataTable>(tableBytes)));
    EXPECT_EQ("5", to_string(decode<UxDataTable>(tableBytes).renderType));
    EXPECT_EQ("OZMIRA", to_string(RENDER_TYPE_TABLE::OZMIRA));

    UxCycleAlarm alarm;
    alarm.__set_type(static_cast<ALARM_TYPE::type>(3));
    EXPECT_EQ(3, decode<UxCycleAlarm>(encode(alarm)).type);
    // The type prints as the digit 0 because no enum name matches it. Optional members that are
    // not set print as <null>, and a default alarm counts as acknowledged.
    EXPECT_EQ("UxCycleAlarm(type=0, message=UxString(value=, value_URI=<null>), "
              "acknowledged=UxBool(value=1, value_URI=<null>))",
              printed(UxCycleAlarm()));

    // The digit in the name is not the wire value: the POS4 name belongs to number 3. Number 5 has
    // no name, so to_string falls back to the digits.
    EXPECT_EQ("POS4_UNDLOADING", to_string(static_cast<lensPositionOzmiraMachine::type>(3)));
    EXPECT_EQ("5", to_string(static_cast<lensPositionOzmiraMachine::type>(5)));
    EXPECT_EQ("STATION_ERROR", to_string(machineStationStatus::STATION_ERROR));
    EXPECT_EQ("ALARM_STATUS_WARNING", to_string(alarmStatus::ALARM_STATUS_WARNING));
}

TEST(SchemaBehaviour, ReadingKeepsDefaultsThatTheBytesLeaveOut)
{
    // Pages whose preset optional fields are missing on the wire send them again.
    UxPageHome home;
    // Clearing the flags by hand makes the writer leave both buttons out, although their values
    // are still in the object.
    home.__isset.button3 = false;
    home.__isset.button4 = false;
    Bytes withoutButtons = encode(home);
    EXPECT_EQ(7u, fields(withoutButtons).size());
    UxPageHome homeBack = decode<UxPageHome>(withoutButtons);
    // Decoding begins with a default page whose flags are already up, and reading never lowers a
    // flag. A sender therefore cannot remove these buttons by omitting them.
    EXPECT_TRUE(homeBack.__isset.button3 && homeBack.__isset.button4);
    EXPECT_EQ(encode(UxPageHome()), encode(homeBack));

    // A single 00 is the stop byte, a struct without any fields. It is accepted here because
    // neither page has a required field, and the result equals a default page.
    EXPECT_EQ(encode(UxAlarmPage()), encode(decode<UxAlarmPage>(hex("00"))));
    EXPECT_EQ(encode(UxQuendarQelCyclePage()), encode(decode<UxQuendarQelCyclePage>(hex("00"))));

    // A header alarm button that arrives without target and icons keeps the defaults.
    UxHeaderAlarm alarm;
    UxHeaderAlarm bare;
    // The preset button is swapped for a plain command, so its target and icons are not written.
    // The changed command type then proves that the button was read at all.
    bare.buttonAlarm = UxCommand();
    bare.buttonAlarm.commandType = UxCommandType::SET_VALUE;
    // A nested struct is read into the member already there, field by field, so whatever the bytes
    // omit keeps its earlier value.
    decodeInto(encode(bare), alarm);
    EXPECT_EQ(UxCommandType::SET_VALUE, alarm.buttonAlarm.commandType);
    EXPECT_EQ("alarm", alarm.buttonAlarm.newPageId);
    EXPECT_EQ("file://icons/alarms.svg", alarm.buttonAlarm.iconNormal.value);

    // A default cycle control reads back with both alarms acknowledged.
    UxCycleControl control = decode<UxCycleControl>(encode(UxCycleControl()));
    // The flags are down, yet the alarm members still hold their constructor values. Code that
    // needs to know whether an alarm was sent must look at the flag.
    EXPECT_FALSE(control.__isset.warningAlarm || control.__isset.errorAlarm);
    EXPECT_TRUE(control.warningAlarm.acknowledged.value && control.errorAlarm.acknowledged.value);
}

TEST(SchemaBehaviour, ReadingReplacesListsAndKeepsOmittedOptionals)
{
    // The target begins with more rows and cells than the message has, plus an optional header
    // flag that the message omits, so replacing and keeping can be told apart.
    UxDataTable used;
    used.rows.resize(5);
    used.rows[0].cells.resize(3);
    used.__set_hasHeaderRow(UxBool());
    used.hasHeaderRow.value = true;

    UxDataTable incoming;
    incoming.rows.resize(2);
    incoming.rows[0].cells.resize(1);
    decodeInto(encode(incoming), used);
    // This is an ASSERT because the next line indexes the first row.
    ASSERT_EQ(2u, used.rows.size());
    // One cell, not the earlier three: list elements are read afresh and not merged with the old
    // ones at the same position.
    EXPECT_EQ(1u, used.rows[0].cells.size());
    // An omitted optional keeps its old flag and value. An object reused for several messages can
    // thus show data from an earlier one; decode into a fresh object to see one message alone.
    EXPECT_TRUE(used.__isset.hasHeaderRow);
    EXPECT_TRUE(used.hasHeaderRow.value);

    UxMultiStringList lists;
    lists.items.resize(4);
    // An empty list that is written replaces the old content, so four items become none. That
    // differs from an omitted field, which would leave them in place.
    decodeInto(encode(UxMultiStringList()), lists);
    EXPECT_TRUE(lists.items.empty());

    UxAlarmPage page;
    page.tabs.resize(5);
    UxAlarmPage three;
    three.tabs.resize(3);
    for (int i = 0; i < 3; ++i)
        three.tabs[i].__set_alarmChartTab(UxAlarmChartTab());
    three.tabs[2].alarmChartTab.tabUid = "third";
    // Filling tabs directly bypasses the setter, so the flag is raised by hand to make sure the
    // list is written.
    three.__isset.tabs = true;
    decodeInto(encode(three), page);
    ASSERT_EQ(3u, page.tabs.size());
    EXPECT_EQ("third", page.tabs[2].alarmChartTab.tabUid);

    UxVelquoProductionPage production;
    production.bottomDataEntry.resize(2);
    decodeInto(encode(UxVelquoProductionPage()), production);
    EXPECT_TRUE(production.bottomDataEntry.empty());
}

TEST(SchemaBehaviour, UnknownFieldsAreSkippedAndTheFieldsAfterThemRead)
{
    // The type to decode is fixed at compile time, so each row wraps its own decode and encode in
    // a function. unknownId must be an id the type does not use; if the schema later assigns it,
    // the row needs another number.
    struct Case
    {
        const char* what;
        Bytes bytes;
        int16_t unknownId;
        std::function<Bytes(const Bytes&)> roundTrip;
    };
    UxAlarmListTab listTab;
    listTab.tabUid = "list";
    listTab.__set_infiniteScroll(UxInfiniteScroll());
    listTab.__set_btnNewAlarmAvailable(UxCommand());
    listTab.__set_updateAlarmListJson(UxString());
    listTab.__set_initialAlarmListJson(UxString());
    // The text is deliberately not valid JSON: reading and writing treat it as a plain string and
    // do not parse it.
    listTab.initialAlarmListJson.value = "not { json";
    UxAlarmChartTab chartTab;
    chartTab.tabUid = "chart";
    chartTab.__set_minFreq(UxInteger());
    chartTab.__set_maxFreq(UxInteger());
    chartTab.__set_initialAlarmChartJson(UxString());
    UxGetSetValue value;
    value.uri = "amqp://v";
    value.__set_valueString("1.5");
    value.__set_useEventCall(true);

    const Case cases[] = {
        {"alarm list tab", encode(listTab), 10, [](const Bytes& b) { return encode(decode<UxAlarmListTab>(b)); }},
        {"alarm chart tab", encode(chartTab), 8, [](const Bytes& b) { return encode(decode<UxAlarmChartTab>(b)); }},
        {"value message", encode(value), 7, [](const Bytes& b) { return encode(decode<UxGetSetValue>(b)); }},
        {"blocker page", encode(UxVelquoProductionPage()), 8,
         [](const Bytes& b) { return encode(decode<UxVelquoProductionPage>(b)); }},
    };
    for (const Case& c : cases)
    {
        // The unknown field comes first and carries a nested struct, so the reader
        // has to skip a whole subtree before it meets the known fields.
        std::vector<Field> parts = fields(c.bytes);
        parts.insert(parts.begin(), Field{c.unknownId, T_STRUCT, encode(UxCommand())});
        // Equality with the original bytes shows two things: the fields after the unknown one were
        // read in full, and the unknown field was dropped instead of being passed on.
        EXPECT_EQ(c.bytes, c.roundTrip(rebuild(parts))) << c.what;
    }
}

TEST(SchemaBehaviour, AFaultDeepInsideAPageFailsTheWholePage)
{
    UxPage dataTreePage;
    dataTreePage.id = "preferences";
    dataTreePage.__set_pageDataTree(UxPageDataTree());
    Bytes itemWithoutUid = withoutField(encode(UxDataTreeListItem()), 3);
    // The tree is assembled by hand, since the writer would always include the uid. The good item
    // comes first, so the reader has already accepted one element when it meets the broken one.
    Bytes tree = rebuild({{1, T_LIST, listOf({encode(UxDataTreeListItem()), itemWithoutUid})}});

    UxPage messagePage;
    messagePage.id = "cyclemessage";
    messagePage.__set_pageMessage(UxPageMessage());
    messagePage.pageMessage.__set_cycleControl(UxCycleControl());
    messagePage.pageMessage.cycleControl.__set_warningAlarm(UxCycleAlarm());

    UxPage productionPage;
    productionPage.id = "production";
    productionPage.__set_pageCustom(UxCustomPage());
    productionPage.pageCustom.__set__VelquoProductionPage(UxVelquoProductionPage());

    // The copy keeps the first custom page intact and adds a second, so the only fault in the
    // tracer case lies in the second one.
    UxPage tracerPage = productionPage;
    tracerPage.pageCustom.__set__PembloProductionPage(UxPembloProductionPage());

    UxLenstray tray;
    tray.__set_lenses(std::vector<UxLens>(2));

    struct Case
    {
        const char* what;
        Bytes bytes;
        std::function<void(const Bytes&)> read;
    };
    auto readPage = [](const Bytes& b) { decode<UxPage>(b); };
    // The braces give the field ids to follow down, and the last number is the field to remove.
    // For {6, 11, 7}, 3 that means the page message, its cycle control, the warning alarm, and
    // then acknowledged.
    const Case cases[] = {
        {"list item without itemUid in a data tree",
         rebuild({{1, T_STRING, field(encode(dataTreePage), 1)}, {5, T_STRUCT, tree}}), readPage},
        {"warning alarm without acknowledged", withoutNestedField(encode(messagePage), {6, 11, 7}, 3), readPage},
        {"blocker page without liveFeed", withoutNestedField(encode(productionPage), {7, 9}, 1), readPage},
        {"tracer left eye without liveFeed", withoutNestedField(encode(tracerPage), {7, 10, 6}, 2), readPage},
        {"station page whose CI tab lacks tabUid", withoutNestedField(encode(UxOzmiraProductionStationPage()), {2}, 1),
         [](const Bytes& b) { decode<UxOzmiraProductionStationPage>(b); }},
        {"second lens of a tray without isLeftSide",
         rebuild({{1, T_STRUCT, encode(UxInteger())},
                  {2, T_LIST, listOf({encode(UxLens()), withoutField(encode(UxLens()), 2)})}}),
         [](const Bytes& b) { decode<UxLenstray>(b); }},
    };
    // The same messages without the removal must read cleanly; otherwise the failures below could
    // have another cause than the missing field.
    EXPECT_NO_THROW(decode<UxPage>(encode(messagePage)));
    EXPECT_NO_THROW(decode<UxPage>(encode(tracerPage)));
    EXPECT_NO_THROW(decode<UxLenstray>(encode(tray)));
    for (const Case& c : cases)
    {
        // A try block lets the loop check the exception's type as well as its class, and
        // ADD_FAILURE reports an accepted read without stopping the remaining cases.
        try
        {
            c.read(c.bytes);
            ADD_FAILURE() << "read accepted: " << c.what;
        }
        catch (const TProtocolException& e)
        {
            EXPECT_EQ(TProtocolException::INVALID_DATA, e.getType()) << c.what;
        }
    }

    // An empty uid is a uid.
    UxDataTreeListItem item;
    // The required check asks whether the field arrived, not whether it has content, so a uid of
    // length zero passes.
    EXPECT_NO_THROW(decode<UxDataTreeListItem>(encode(item)));
}

TEST(SchemaBehaviour, NamesThatPeersKnowAreKept)
{
    UxPageMessage message;
    message.__set_intergerInput(UxDataInt());
    // The binary form carries ids, not names, so the spelling matters for printed text and for
    // code that uses the member. Correcting it would change both.
    EXPECT_NE(std::string::npos, printed(message).find("intergerInput=UxDataInt("));

    // The selection list of an add/remove item: renamed in the IDL, same bytes.
    UxAddRemoveListItem change;
    change.__set_list_(UxDataSelection());
    change.list_.label.value = "materials";
    EXPECT_EQ("1:struct 2:struct", layout(encode(change)));
    EXPECT_EQ("materials", decode<UxAddRemoveListItem>(encode(change)).list_.label.value);

    UxLens lens;
    lens.__set_showIDNext2Lens(UxBool());
    lens.__set_lensID(UxString());
    // Fields 1 and 2 are there without a setter; the two optional members add 5 and 6.
    EXPECT_EQ("1:struct 2:struct 5:struct 6:struct", layout(encode(lens)));
}
