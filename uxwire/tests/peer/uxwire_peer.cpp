// Our side of the peer test with Python's Thrift library.
//
//   uxwire_peer write DIR   writes one or more representative messages of every
//                           IDL file to DIR/<File>.<Struct>.<tag>.bin
//   uxwire_peer read DIR    decodes every DIR/<File>.<Struct>.<tag>.bin that the
//                           peer wrote, and writes it again to <name>.again and
//                           its text form to <name>.txt
#include "CustomPages_types.h"
#include "Pages_types.h"
#include "ThriftBody.h"
#include "UxServerCommand_types.h"
#include "Ux_types.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Bytes = std::string;

Bytes encode(const apache::thrift::TBase& msg)
{
    auto buf = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocol proto(buf);
    msg.write(&proto);
    return buf->getBufferAsString();
}

// Decodes bytes into a fresh T; returns its encoding again and its text form.
template <class T>
std::pair<Bytes, std::string> reencode(const Bytes& bytes)
{
    auto buf = std::make_shared<apache::thrift::transport::TMemoryBuffer>(
        reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), static_cast<uint32_t>(bytes.size()));
    apache::thrift::protocol::TBinaryProtocol proto(buf);
    proto.setStringSizeLimit(1 << 24);
    proto.setContainerSizeLimit(1 << 20);
    T msg;
    msg.read(&proto);
    if (buf->available_read() != 0)
        throw std::runtime_error("bytes left after the message");
    std::ostringstream text;
    msg.printTo(text);
    return {encode(msg), text.str()};
}

UxString text(const std::string& value, const std::string& uri = "")
{
    UxString s;
    s.value = value;
    if (!uri.empty())
        s.__set_value_URI(uri);
    return s;
}

UxBool flag(bool value, const std::string& uri = "")
{
    UxBool b;
    b.value = value;
    if (!uri.empty())
        b.__set_value_URI(uri);
    return b;
}

UxInteger integer(int32_t value, const std::string& uri = "")
{
    UxInteger i;
    i.value = value;
    if (!uri.empty())
        i.__set_value_URI(uri);
    return i;
}

UxDouble number(double value, const std::string& uri = "")
{
    UxDouble d;
    d.value = value;
    if (!uri.empty())
        d.__set_value_URI(uri);
    return d;
}

UxCommand setValueButton(const std::string& label, const std::string& word)
{
    UxCommand cmd;
    cmd.__set_commandType(UxCommandType::SET_VALUE);
    cmd.__set_label(text(label));
    cmd.__set_value_URI("amqp://production_Command_Value");
    cmd.__set_valueData(text(word));
    cmd.__set_eventId("evt_" + word);
    cmd.__set_iconNormal(text("file://icons/start.svg"));
    cmd.__set_iconDisabled(text("file://icons/start_dis.svg"));
    cmd.__set_bgColor(text("bg-green-500"));
    return cmd;
}

UxCommand pageButton(const std::string& page)
{
    UxCommand cmd;
    cmd.__set_newPageId(page);
    cmd.__set_visible(flag(true, "amqp://" + page + "_Visible"));
    return cmd;
}

UxDataBool boolWidget(const std::string& name, bool value)
{
    UxDataBool w;
    w.label = text(name, "amqp://" + name + "_UILabel");
    w.currentValue = flag(value, "amqp://" + name + "_Value");
    w.disable = flag(false, "amqp://" + name + "_Disable");
    w.__set_defaultValue(flag(!value));
    w.__set_visible(flag(true, "amqp://" + name + "_Visible"));
    return w;
}

UxDataInt intWidget(const std::string& name, int32_t value)
{
    UxDataInt w;
    w.label = text(name);
    w.currentValue = integer(value, "amqp://" + name + "_Value");
    w.__set_defaultValue(integer(0));
    w.__set_minValue(integer(-100));
    w.__set_maxValue(integer(std::numeric_limits<int32_t>::max()));
    w.__set_unit(text("ms"));
    w.__set_visible(flag(true));
    w.__set_defaultPosEntry(flag(false));
    return w;
}

UxDataDouble doubleWidget(const std::string& name, double value)
{
    UxDataDouble w;
    w.label = text(name);
    w.currentValue = number(value, "amqp://" + name + "_Value");
    w.numDigits = 2;
    w.__set_minValue(number(-1e300));
    w.__set_maxValue(number(0.1));
    w.__set_unit(text("mm"));
    return w;
}

UxDataString stringWidget(const std::string& name, const std::string& value)
{
    UxDataString w;
    w.label = text(name);
    w.currentValue = text(value, "amqp://" + name + "_Value");
    w.readonly = flag(true);
    w.__set_defaultValue(text(""));
    w.__set_visible(flag(true));
    w.__set_keyPadEntry(flag(true));
    return w;
}

UxDataSelection selectionWidget(const std::string& name, int items)
{
    UxDataSelection w;
    w.label = text(name);
    w.currentUID = integer(items - 1, "amqp://" + name + "_Value");
    for (int i = 0; i < items; ++i)
    {
        UxDataSelectionItem item;
        item.index = integer(i);
        item.label = text("choice " + std::to_string(i));
        item.uID = integer(i);
        item.__set_visible(flag(i % 2 == 0));
        if (i == 0)
            item.__set_image_data(text("flag_en.svg"));
        w.items.push_back(item);
    }
    w.__set_defaultUID(integer(0));
    w.__set_visible(flag(true));
    return w;
}

UxImage image(const std::string& data)
{
    UxImage img;
    img.image_data = text(data);
    img.__set_altText("camera");
    img.__set_visible(flag(true));
    img.__set_pointerEnable(flag(false));
    img.__set_lastClickedXPos(number(12.25));
    img.__set_enableDoubleTap(flag(true));
    img.__set_enableZoom(flag(true));
    return img;
}

UxDataTable counterTable()
{
    UxDataTable table;
    tableRow header;
    for (const char* caption : {"Name", "Count", "Reset"})
    {
        tableCell cell;
        cell.__set_stringValue(stringWidget("caption", caption));
        header.cells.push_back(cell);
    }
    table.rows.push_back(header);
    for (int i = 0; i < 3; ++i)
    {
        tableRow row;
        tableCell name, count, reset;
        name.__set_stringValue(stringWidget("counter", "lenses " + std::to_string(i)));
        count.__set_intValue(intWidget("count", 1000 * i));
        count.__set_doubleValue(doubleWidget("ratio", 0.5 * i));
        reset.__set_command(setValueButton("Reset", "resetCounter" + std::to_string(i)));
        row.cells = {name, count, reset};
        table.rows.push_back(row);
    }
    table.__set_visible(flag(true));
    table.__set_renderType(RENDER_TYPE_TABLE::OZMIRA);
    table.__set_hasHeaderRow(flag(true));
    table.__set_formatFirstColumn(flag(true));
    table.__set_hasResultRow(flag(false));
    return table;
}

UxWidgetGroup widgetGroup(const std::string& uid, int widgets)
{
    UxWidgetGroup group;
    group.groupUid = uid;
    for (int i = 0; i < widgets; ++i)
    {
        UxWidget w;
        w.__set_index(static_cast<int16_t>(i));
        const std::string name = uid + "_" + std::to_string(i);
        switch (i % 6)
        {
        case 0:
            w.__set_boolWidget(boolWidget(name, i % 4 == 0));
            break;
        case 1:
            w.__set_intWidget(intWidget(name, i));
            break;
        case 2:
            w.__set_doubleWidget(doubleWidget(name, i / 3.0));
            break;
        case 3:
            w.__set_stringWidget(stringWidget(name, "Wert " + std::to_string(i) + " \xC3\xA4\xE2\x9C\x93"));
            break;
        case 4:
            w.__set_selectionWidget(selectionWidget(name, 3));
            break;
        case 5:
            w.__set_actionWidget(setValueButton(name, "run"));
            break;
        }
        group.widgets.push_back(w);
    }
    group.__set_groupIndex(1);
    group.__set_groupLabel(text("Group " + uid));
    group.__set_groupVisible(flag(true));
    group.__set_groupEnabled(flag(false));
    group.__set_col(widgetGroupUseCol::SECOND_COL);
    return group;
}

UxPageDataTree dataTree()
{
    UxPageDataTree tree;
    for (int item = 0; item < 2; ++item)
    {
        UxDataTreeListItem entry;
        entry.itemUid = std::to_string(item);
        for (int tab = 0; tab < 2; ++tab)
        {
            UxDataTreeTab t;
            t.tabUid = entry.itemUid + "." + std::to_string(tab);
            t.groups = {widgetGroup(t.tabUid + "a", 7), widgetGroup(t.tabUid + "b", 2)};
            t.__set_tabIndex(static_cast<int16_t>(tab));
            t.__set_tabLabel(text("Tab"));
            entry.tabs.push_back(t);
        }
        entry.__set_selectedTabUid(text(entry.itemUid + ".1", "amqp://prefs_SelectedTab"));
        entry.__set_itemIndex(static_cast<int16_t>(item));
        entry.__set_itemLabel(text("Item"));
        entry.__set_itemVisible(flag(true));
        entry.__set_itemEnabled(flag(item == 0));
        tree.listItems.push_back(entry);
    }
    tree.__set_selectedItemUid(text("1", "amqp://prefs_SelectedItem"));
    return tree;
}

UxCycleControl cycleControl()
{
    UxCycleControl control;
    control.__set_processName(text("Blocking"));
    control.__set_processStatus(text("waiting", "amqp://cycle_Status_Value"));
    control.commands = {setValueButton("Start", "start"), setValueButton("Pause", "pause"),
                        setValueButton("Stop", "stop")};
    control.__isset.commands = true;
    control.__set_estimatedTotalTimeSec(integer(90));
    control.__set_elapsedTimeSec(integer(12));
    control.__set_progressPercent(number(13.3));
    UxCycleAlarm warning;
    warning.__set_type(ALARM_TYPE::ALARM_WARNING);
    warning.__set_message(text("Chuck not retracted"));
    warning.__set_acknowledged(flag(false, "amqp://machine_WarningHidden_Value"));
    UxCycleAlarm error;
    error.__set_type(ALARM_TYPE::ALARM_ERROR);
    error.__set_message(text("No response from host"));
    control.__set_warningAlarm(warning);
    control.__set_errorAlarm(error);
    return control;
}

UxVelquoProductionPage blockerPage()
{
    UxVelquoProductionPage page;
    page.__set_liveFeed(image("http://127.0.0.1:8080/bgr"));
    page.__set_rightButtons(widgetGroup("right", 6));
    page.__set_bottomBarVisible(flag(true, "amqp://production_BottomBar_Visible"));
    page.__set_bottomDataEntry({widgetGroup("rightEye", 5), widgetGroup("leftEye", 5)});
    page.__set_chuckBtn(setValueButton("Chuck", "chuck"));
    page.__set_saveBtn(setValueButton("Save", "save"));
    page.__set_clearBtn(setValueButton("Clear", "clear"));
    return page;
}

UxLens lens(int32_t tray, bool left)
{
    UxLens l;
    l.jobtrayID = integer(tray);
    l.isLeftSide = flag(left);
    l.__set_side(text(left ? "L" : "R"));
    l.__set_showIDNext2Lens(flag(true));
    l.__set_lensID(text("J" + std::to_string(tray)));
    l.__set_position(integer(lensPositionOzmiraMachine::POS4_UNDLOADING));
    return l;
}

UxJobtray jobtray()
{
    UxJobtray tray;
    tray.id = integer(17);
    tray.__set_lenses({lens(17, false), lens(17, true)});
    tray.__set_jobInfo(widgetGroup("job", 2));
    tray.__set_visible(flag(true));
    return tray;
}

UxRoundtable roundtable()
{
    UxRoundtable table;
    table.station5.stationUid = "s5";
    table.station5.__set_stationStatus(machineStationStatus::STATION_WARNING);
    table.station5.__set_btnStation(pageButton("station5"));
    table.station5.__set_warningExists(flag(true));
    table.station5.__set_iconSelected(text("file://icons/station_sel.svg"));
    table.station6.stationUid = "s6";
    table.station6.__set_stationIndex(6);
    UxRoundtableGripper* grippers[] = {&table.gripper1, &table.gripper2, &table.gripper3,
                                       &table.gripper4, &table.gripper5, &table.gripper6};
    for (int i = 0; i < 6; ++i)
    {
        grippers[i]->gripperUid = "g" + std::to_string(i + 1);
        grippers[i]->__set_gripperIndex(static_cast<int16_t>(i + 1));
        if (i % 2 == 0)
            grippers[i]->__set_lens(lens(i, i == 2));
    }
    table.__set_rotationGripper1ToStation(integer(-3));
    return table;
}

UxHandlingLoadingUnloading handling()
{
    UxHandlingLoadingUnloading h;
    h.__set_lensTray2Machine(lens(4, true));
    h.__set_posHandling(intWidget("posHandling", 2));
    return h;
}

UxTarnelProductionPage edgerPage()
{
    UxTarnelProductionPage page;
    UxTarnelEyeTab eye;
    eye.tabUid = "right";
    eye.__set_tabIndex(0);
    eye.__set_jobNumberEntry(stringWidget("job", "4711"));
    eye.__set_jobNumberIntEntry(intWidget("jobInt", 4711));
    eye.__set_jobSourceList(selectionWidget("source", 2));
    eye.__set_downloadBtn(setValueButton("Download", "download"));
    eye.__set_linkEyes(boolWidget("link", true));
    eye.__set_image(image("right.png"));
    UxDataTreeTab tab;
    tab.tabUid = "bevel";
    tab.groups = {widgetGroup("bevel", 3)};
    eye.__set_dataEntryTabs({tab, tab});
    eye.__set_selectedTab(text("bevel"));
    page.__set_rightEye(eye);
    eye.tabUid = "left";
    page.__set_leftEye(eye);
    UxTarnelPauseTab pause;
    pause.tabUid = "pause";
    pause.__set_positionModifierGroup(widgetGroup("position", 2));
    page.__set_pause(pause);
    UxTarnelCombinedViewTab combined;
    combined.tabUid = "combined";
    combined.__set_combinedImage(image("both.png"));
    page.__set_combined(combined);
    page.__set_selectedTab(text("right"));
    page.__set_cycleControl(cycleControl());
    return page;
}

UxPembloProductionPage tracerPage()
{
    UxPembloProductionPage page;
    page.stringJobEntry = stringWidget("job", "A-17");
    page.intJobEntry = intWidget("job", 17);
    page.frameDBL = doubleWidget("dbl", 18.5);
    page.showEyeEnum = integer(2);
    page.rightEye.eyeSizes = widgetGroup("rightSizes", 3);
    page.rightEye.liveFeed = image("right");
    page.leftEye.eyeSizes = widgetGroup("leftSizes", 1);
    page.liveFeed = image("page");
    page.rightButtons = widgetGroup("buttons", 2);
    page.selectedTab = text("trace");
    page.rightSize = stringWidget("rightSize", "52x38");
    page.leftSize = stringWidget("leftSize", "");
    return page;
}

UxQuendarQelCyclePage cycleListPage()
{
    UxQuendarQelCyclePage page;
    page.__set_cycleControl(cycleControl());
    for (int i = 0; i < 3; ++i)
    {
        UxQuendarQelCycleTab tab;
        tab.tabUid = "cycle" + std::to_string(i);
        tab.__set_image(image("cycle.png"));
        tab.__set_jobInfo(widgetGroup("jobInfo", 2));
        tab.__set_resultInfo(widgetGroup("result", 1));
        tab.__set_tabIndex(static_cast<int16_t>(i));
        page.tabs.push_back(tab);
    }
    page.__isset.tabs = true;
    page.selectedTab.value = "cycle1";
    return page;
}

UxAlarmType alarmKind()
{
    UxAlarmType kind;
    kind.__set_errorType(flag(true));
    kind.__set_traceType(flag(false));
    return kind;
}

UxAlarmPage alarmPage()
{
    UxAlarmPage page;
    UxAlarmPageTab listTab;
    UxAlarmListTab list;
    list.tabUid = "list";
    list.__set_tabIndex(0);
    list.__set_btnDismiss(setValueButton("Dismiss", "dismiss"));
    UxAlarmListHeader header;
    header.__set_alarmType(text("Class"));
    header.__set_batch(text("Batch"));
    list.__set_header(header);
    UxInfiniteScroll scroll;
    scroll.__set_lastItemId(UxLong());
    scroll.lastItemId.value = std::numeric_limits<int64_t>::max();
    scroll.__set_isLoading(flag(false));
    list.__set_infiniteScroll(scroll);
    list.__set_initialAlarmListJson(text("[{\"id\": 1, \"text\": \"\xC3\xBC\"}]"));
    list.__set_updateAlarmListJson(text(""));
    listTab.__set_alarmListTab(list);
    UxAlarmPageTab chartTab;
    UxAlarmChartTab chart;
    chart.tabUid = "chart";
    chart.__set_minFreq(integer(0));
    chart.__set_maxFreq(integer(50));
    chart.__set_initialAlarmChartJson(text("not json at all"));
    chartTab.__set_alarmChartTab(chart);
    page.__set_tabs({listTab, chartTab});
    page.__set_selectedTab(text("list", "amqp://alarms_SelectedTab"));
    page.__set_filter({widgetGroup("filter", 3)});
    page.__set_btnApply(setValueButton("Apply", "apply"));
    return page;
}

UxAlarmListRow alarmRow()
{
    UxAlarmListRow row;
    row.statusType.isSolved = flag(true);
    row.statusType.__set_solvedName(text("solved"));
    row.alarmType = alarmKind();
    row.msgID = integer(4001);
    row.isDismissed = flag(false);
    row.rowID = -2;
    row.__set_number(UxLong());
    row.number.value = std::numeric_limits<int64_t>::min();
    row.__set_batch(integer(7));
    return row;
}

UxOzmiraProductionStationPage stationPage()
{
    UxOzmiraProductionStationPage page;
    UxOzmiraProductionStationCIARGeneral general;
    UxOzmiraProductionTableLastJobs lastJobs;
    UxOzmiraProductionLastJobsListHeader header;
    header.__set_jobId(text("Job"));
    header.__set_status(text("Status"));
    lastJobs.__set_header(header);
    lastJobs.__set_initialCiLastJobsRows(text("1;ok\n2;bad"));
    lastJobs.__set_prevLens(pageButton("prev"));
    lastJobs.__set_resultSortingRatio(doubleWidget("ratio", 0.97));
    general.__set_tableLastJobs(lastJobs);
    general.__set_connectionStatuses({boolWidget("ci", true), boolWidget("ar", false)});
    general.__set_imageCIAR(image("ci.png"));
    UxDataTreeListItem sub;
    sub.itemUid = "sub";
    sub.tabs.resize(1);
    sub.tabs[0].tabUid = "subtab";
    general.__set_subTabs(sub);
    general.__set_cycleControl(cycleControl());
    page.ciTab.tabUid = "ci";
    page.ciTab.__set_ciArGeneral(general);
    page.arTab.tabUid = "ar";
    page.arTab.__set_tabLabel(text("AR"));
    page.selectedTab.value = "ci";
    return page;
}

UxOzmiraProductionPage inspectionProductionPage()
{
    UxOzmiraProductionPage page;
    page.__set_cycleControl(cycleControl());
    page.__set_jobTrays({jobtray(), UxJobtray()});
    UxLenstray lensTray;
    lensTray.id = integer(3);
    lensTray.__set_lenses({lens(3, false)});
    page.__set_lensTrays({lensTray});
    page.__set_handlingLoadingUnloading(handling());
    page.__set_roundtable(roundtable());
    return page;
}

UxPage homePage()
{
    UxPage page;
    page.id = "home";
    UxPageHome home;
    home.version.value = "v2.4.1";
    home.button2.newPageId = "jobs";
    home.button4.newPageId = "preferences";
    home.__set_button5(pageButton("counters"));
    home.__set_button9(pageButton("backup"));
    home.__set_languageList(selectionWidget("language", 10));
    home.__set_inactivityStatus(flag(false, "amqp://home_Inactivity_Value"));
    home.__set_inactivityTimeout(integer(300));
    home.__set_birdviewTimeout(integer(60));
    UxUserManagement user;
    user.__set_header(text("Login"));
    user.__set_userSelection(selectionWidget("user", 3));
    user.__set_input(stringWidget("code", ""));
    user.__set_buttonOk(setValueButton("OK", "login"));
    user.__set_buttonCancel(pageButton("home"));
    user.__set_checkResult(flag(false));
    user.__set_errorMessage(text("Wrong code"));
    user.__set_showErrorMessage(flag(false));
    user.__set_currentUserLevel(integer(1));
    home.__set_userMgmt(user);
    page.__set_pageHome(home);
    return page;
}

UxPage messagePage()
{
    UxPage page;
    page.id = "cyclemessage";
    UxPageMessage message;
    message.__set_image(image("http://127.0.0.1:8081/bgr"));
    message.__set_text(text("Place the lens", "amqp://cyclemessage_Text_Value"));
    message.__set_intergerInput(intWidget("answerInt", 3));
    message.__set_doubleInput(doubleWidget("answerDouble", -0.0));
    message.__set_stringInput(stringWidget("answerText", "x"));
    message.__set_selectionInput(selectionWidget("answerChoice", 2));
    message.__set_buttonYes(setValueButton("Yes", "yes"));
    message.__set_buttonNo(setValueButton("No", "no"));
    message.__set_buttonOk(setValueButton("OK", "ok"));
    message.__set_buttonCancel(setValueButton("Cancel", "cancel"));
    message.__set_cycleControl(cycleControl());
    page.__set_pageMessage(message);
    page.__set_header(text("Cycle"));
    page.__set_disableBackBtn(flag(true));
    return page;
}

UxPage productionPage()
{
    UxPage page;
    page.id = "production";
    UxCustomPage custom;
    custom.__set__VelquoProductionPage(blockerPage());
    page.__set_pageCustom(custom);
    return page;
}

UxPage dataTreePage()
{
    UxPage page;
    page.id = "preferences";
    page.__set_pageDataTree(dataTree());
    return page;
}

UxPage menuPage()
{
    UxPage page;
    page.id = "maintenance";
    page.pageMenu.button1 = pageButton("calibration");
    page.pageMenu.button2 = pageButton("diagnostics");
    page.pageMenu.__set_button9(pageButton("exit"));
    page.__isset.pageMenu = true;
    UxPageSimpleCycle simple;
    simple.cycleControl = cycleControl();
    simple.cycleInfo = {widgetGroup("info", 2)};
    page.__set_pageSimpleCycle(simple);
    UxPageBirdView bird;
    bird.appName = text("Velquo");
    bird.appStatus = text("ready");
    bird.appImage = image("logo.png");
    page.__set_pageBirdView(bird);
    return page;
}

struct Sample
{
    std::string name; // <File>.<Struct>.<tag>
    Bytes bytes;
};

std::vector<Sample> samples()
{
    UxString global = text("cyclemessage", "amqp://system_CurrentPage_Value");
    UxDouble negativeZero = number(-0.0, "amqp://x");
    UxLong largest;
    largest.value = std::numeric_limits<int64_t>::max();
    largest.__set_value_URI("");

    UxMultipleCommands row;
    row.commands = {setValueButton("Start", "start"), pageButton("home"), UxCommand()};
    row.commands[1].__set_commandType(UxCommandType::INC_VALUE);
    row.commands[1].__set_hasStatusLight(true);
    row.commands[1].__set_statusLightValue(flag(true));
    row.commands[1].__set_allowRepetition(flag(false));
    row.commands[1].__set_iconRunning(text("file://icons/run.svg"));
    row.maxButtonsPerRow = 4;
    row.__set_aligned(UxCommandAlignment::RIGHT);

    UxGetSetValue setValue;
    setValue.uri = "amqp://production_Command_Value";
    setValue.__set_valueString("chuck");
    UxGetSetValue allValues = setValue;
    allValues.__set_valueBool(true);
    allValues.__set_valueInt(-7);
    allValues.__set_valueDouble(1e-300);
    allValues.__set_useEventCall(false);
    UxHeartbeat heartbeat;
    heartbeat.appId = "Velquo";
    heartbeat.value = 123456;
    UxUserSession session;
    session.uid = "s-1";
    session.language = "de";
    session.userName = "service";
    session.userLevel = -1;
    session.clientIp = "127.0.0.1";

    UxComboEntryList combo;
    combo.label = text("Material");
    combo.__set_visible(flag(true));
    combo.__set_stringValue(stringWidget("name", "CR39"));
    combo.__set_intValue(intWidget("id", 5));
    combo.__set_doubleValue(doubleWidget("index", 1.5));
    combo.__set_boolValue(boolWidget("tinted", false));
    combo.selection = selectionWidget("material", 4);
    UxAddRemoveListItem change;
    change.list_ = selectionWidget("list", 2);
    change.itemToAddRemove = change.list_.items[1];
    UxDataBoolControl boolControl;
    boolControl.label = text("switch");
    boolControl.currentSwitchState = integer(2);
    boolControl.hasLeftControlLight = true;
    boolControl.__set_switchStateNames({text("off"), text("auto", "amqp://sw_Auto"), text("on")});
    boolControl.__set_rightControlLightStatus(flag(true));
    UxProgressBar progress;
    progress.label = text("Backup");
    progress.visible = flag(true);
    progress.currentValue = number(42.5, "amqp://backup_Progress_Value");
    UxMultiStringList multi;
    multi.label = text("Lists");
    multi.items.resize(2);
    multi.items[0].items = text("a;b;c");
    multi.items[1].selection = text("b");
    UxDataText dataText;
    dataText.label = text("Note");
    dataText.currentValue = text("line 1\nline 2");
    dataText.__set_visible(flag(true));

    UxHeaderAlarm headerAlarm;
    headerAlarm.__set_status(integer(alarmStatus::ALARM_STATUS_ERROR));
    headerAlarm.__set_isBlinking(flag(true));
    UxShowStatus status;
    status.currentValue = flag(true);
    status.__set_label(text("Ready"));

    UxBarChart bar;
    bar.label = text("E4001");
    bar.statusType.isSolved = flag(false);
    bar.alarmType = alarmKind();
    bar.msgID = integer(4001);
    bar.__set_number(integer(12));
    UxAlarmChartConfigPage chartConfig;
    UxAlarmChartConfigSelection selection;
    selection.msgID = integer(4001);
    selection.__set_information(text("Chuck"));
    chartConfig.__set_items({selection, selection});
    chartConfig.__set_btnOkay(pageButton("alarm"));
    chartConfig.__set_selectedItemStateJson(text("{}"));
    UxAlarmListReportPage report;
    report.alarmType = alarmKind();
    report.type = stringWidget("type", "error");
    report.__set_time(stringWidget("time", "12:00"));
    report.__set_details(text("details"));

    UxCustomPage allCustom;
    allCustom.__set_quendarCyclePage(cycleListPage());
    allCustom.__set_ozmiraProductionPage(inspectionProductionPage());
    allCustom.__set_ozmiraInspectionOverviewPage(UxOzmiraInspectionOverviewPage());
    allCustom.ozmiraInspectionOverviewPage.__set_result(boolWidget("result", true));
    allCustom.ozmiraInspectionOverviewPage.__set_resultInfo(widgetGroup("result", 2));
    allCustom.__set_ozmiraProductionStationPage(stationPage());
    allCustom.__set_alarmPage(alarmPage());
    allCustom.__set_alarmChartConfigPage(chartConfig);
    allCustom.__set_alarmListReportPage(report);
    allCustom.__set__TarnelProductionPage(edgerPage());
    allCustom.__set__VelquoProductionPage(blockerPage());
    allCustom.__set__PembloProductionPage(tracerPage());
    UxPage customPage;
    customPage.id = "custom";
    customPage.__set_pageCustom(allCustom);
    using Kestova::Services::Connector::EncodeBody;

    return {
        {"BaseTypes.UxString.global", encode(global)},
        {"BaseTypes.UxDouble.negativeZero", encode(negativeZero)},
        {"BaseTypes.UxLong.largest", encode(largest)},
        {"Actions.UxMultipleCommands.row", encode(row)},
        {"Actions.UxCommand.default", encode(UxCommand())},
        {"UxServerCommand.UxGetSetValue.setValue", encode(setValue)},
        {"UxServerCommand.UxGetSetValue.allValues", encode(allValues)},
        {"UxServerCommand.UxHeartbeat.pulse", encode(heartbeat)},
        {"Ux.UxUserSession.session", encode(session)},
        {"DataWidget.UxDataTable.counters", encode(counterTable())},
        {"DataWidget.UxComboEntryList.material", encode(combo)},
        {"DataWidget.UxAddRemoveListItem.change", encode(change)},
        {"DataWidget.UxDataBoolControl.switch", encode(boolControl)},
        {"DataWidget.UxProgressBar.backup", encode(progress)},
        {"DataWidget.UxMultiStringList.lists", encode(multi)},
        {"DataWidget.UxDataText.note", encode(dataText)},
        {"DataEntry.UxPageDataTree.preferences", encode(dataTree())},
        {"Cycle.UxCycleControl.blocking", encode(cycleControl())},
        {"GeneralHMIParts.UxHeaderAlarm.blinking", encode(headerAlarm)},
        {"GeneralHMIParts.UxShowStatus.ready", encode(status)},
        {"ProjectVelquo.UxVelquoProductionPage.production", encode(blockerPage())},
        {"Trays.UxJobtray.tray", encode(jobtray())},
        {"ProductionPage.UxRoundtable.table", encode(roundtable())},
        {"Handling.UxHandlingLoadingUnloading.handling", encode(handling())},
        {"ProjectTarnel.UxTarnelProductionPage.edger", encode(edgerPage())},
        {"ProjectPemblo.UxPembloProductionPage.tracer", encode(tracerPage())},
        {"ProjectQuendar.UxQuendarQelCyclePage.cycles", encode(cycleListPage())},
        {"CustomPageAlarm.UxAlarmPage.alarms", encode(alarmPage())},
        {"CustomPageAlarm.UxAlarmListRow.row", encode(alarmRow())},
        {"CustomPageAlarm.UxBarChart.bar", encode(bar)},
        {"CustomPagesOzmira.UxOzmiraProductionStationPage.station", encode(stationPage())},
        {"CustomPagesOzmira.UxOzmiraProductionPage.production", encode(inspectionProductionPage())},
        {"CustomPages.UxCustomPage.all", encode(allCustom)},
        {"Pages.UxPage.home", encode(homePage())},
        {"Pages.UxPage.message", encode(messagePage())},
        {"Pages.UxPage.production", encode(productionPage())},
        {"Pages.UxPage.dataTree", encode(dataTreePage())},
        {"Pages.UxPage.menu", encode(menuPage())},
        {"Pages.UxPage.default", encode(UxPage())},
        {"Pages.UxPage.custom", encode(customPage)},
        // The same pages as the connector encodes their bodies.
        {"Pages.UxPage.homeBody", EncodeBody(homePage())},
        {"Pages.UxPage.messageBody", EncodeBody(messagePage())},
        {"Pages.UxPage.productionBody", EncodeBody(productionPage())},
        {"Pages.UxPage.dataTreeBody", EncodeBody(dataTreePage())},
        {"Pages.UxPage.menuBody", EncodeBody(menuPage())},
        {"Pages.UxPage.defaultBody", EncodeBody(UxPage())},
        {"Pages.UxPage.customBody", EncodeBody(customPage)},
        {"UxServerCommand.UxGetSetValue.allValuesBody", EncodeBody(allValues)},
    };
}

// The messages that the peer sends us, by "<File>.<Struct>".
const std::map<std::string, std::function<std::pair<Bytes, std::string>(const Bytes&)>>& readers()
{
    static const std::map<std::string, std::function<std::pair<Bytes, std::string>(const Bytes&)>> table = {
        {"BaseTypes.UxString", reencode<UxString>},
        {"UxServerCommand.UxGetSetValue", reencode<UxGetSetValue>},
        {"UxServerCommand.UxHeartbeat", reencode<UxHeartbeat>},
        {"Pages.UxPage", reencode<UxPage>},
    };
    return table;
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int writeSamples(const std::string& dir)
{
    for (const Sample& s : samples())
    {
        if (!writeFile(dir + "/" + s.name + ".bin", s.bytes))
        {
            std::cerr << "cannot write " << dir << "/" << s.name << ".bin\n";
            return 1;
        }
    }
    return 0;
}

int readPeerMessages(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
    {
        std::cerr << "cannot open " << dir << "\n";
        return 1;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
    {
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0)
            names.push_back(name);
    }
    closedir(d);

    int failures = 0;
    for (const std::string& name : names)
    {
        const std::string stem = name.substr(0, name.size() - 4);
        const std::string type = stem.substr(0, stem.rfind('.'));
        auto reader = readers().find(type);
        if (reader == readers().end())
        {
            std::cerr << name << ": no reader for " << type << "\n";
            ++failures;
            continue;
        }
        std::ifstream in(dir + "/" + name, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try
        {
            auto [again, printedText] = reader->second(bytes);
            if (!writeFile(dir + "/" + stem + ".again", again) || !writeFile(dir + "/" + stem + ".txt", printedText))
            {
                std::cerr << name << ": cannot write results\n";
                ++failures;
            }
        }
        catch (const std::exception& e)
        {
            std::cerr << name << ": " << e.what() << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "write")
        return writeSamples(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "read")
        return readPeerMessages(argv[2]);
    std::cerr << "usage: " << argv[0] << " write|read DIR\n";
    return 2;
}
