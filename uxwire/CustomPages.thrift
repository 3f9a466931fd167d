// Container of the machine-specific pages; a page sets the one member it shows.

include "ProjectQuendar.thrift"
include "CustomPagesOzmira.thrift"
include "CustomPageAlarm.thrift"
include "ProjectTarnel.thrift"
include "ProjectVelquo.thrift"
include "ProjectPemblo.thrift"

struct UxCustomPage {
  1: optional ProjectQuendar.UxQuendarQelCyclePage quendarCyclePage,
  2: optional CustomPagesOzmira.UxOzmiraProductionPage ozmiraProductionPage,
  3: optional CustomPagesOzmira.UxOzmiraInspectionOverviewPage ozmiraInspectionOverviewPage,
  4: optional CustomPagesOzmira.UxOzmiraProductionStationPage ozmiraProductionStationPage,
  5: optional CustomPageAlarm.UxAlarmPage alarmPage,
  6: optional CustomPageAlarm.UxAlarmChartConfigPage alarmChartConfigPage,
  7: optional CustomPageAlarm.UxAlarmListReportPage alarmListReportPage,
  8: optional ProjectTarnel.UxTarnelProductionPage _TarnelProductionPage,
  9: optional ProjectVelquo.UxVelquoProductionPage _VelquoProductionPage,
  10: optional ProjectPemblo.UxPembloProductionPage _PembloProductionPage,
}
