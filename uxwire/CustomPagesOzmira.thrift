// Pages of the inspection machine: production, inspection overview and the
// station page with its CI and AR tabs.

include "BaseTypes.thrift"
include "Actions.thrift"
include "Cycle.thrift"
include "DataEntry.thrift"
include "DataWidget.thrift"
include "Trays.thrift"
include "ProductionPage.thrift"
include "Handling.thrift"

struct UxOzmiraProductionPage {
  1: optional Cycle.UxCycleControl cycleControl,
  2: optional list<Trays.UxJobtray> jobTrays,
  3: optional list<Trays.UxLenstray> lensTrays,
  4: optional Handling.UxHandlingLoadingUnloading handlingLoadingUnloading,
  5: optional ProductionPage.UxRoundtable roundtable,
}

struct UxOzmiraInspectionOverviewPage {
  1: optional DataWidget.UxImage imageCI,
  2: optional DataWidget.UxImage imageAR,
  3: optional DataEntry.UxWidgetGroup resultInfo,
  4: optional BaseTypes.UxString captionCI,
  5: optional BaseTypes.UxString captionAR,
  6: optional DataWidget.UxDataBool result,
  7: optional Cycle.UxCycleControl cycleControl,
  8: optional BaseTypes.UxString poweredBy,
  9: optional DataWidget.UxImage imageBrelwin,
}

struct UxOzmiraProductionLastJobsListHeader {
  1: optional BaseTypes.UxString jobId,
  2: optional BaseTypes.UxString val1,
  3: optional BaseTypes.UxString val2,
  4: optional BaseTypes.UxString val3,
  5: optional BaseTypes.UxString status,
}

// Rows of the last-jobs tables travel as one text each.
struct UxOzmiraProductionTableLastJobs {
  1: optional UxOzmiraProductionLastJobsListHeader header,
  2: optional BaseTypes.UxString initialCiLastJobsRows,
  3: optional BaseTypes.UxString initialArLastJobsRows,
  4: optional BaseTypes.UxString newCiLastJobsRow,
  5: optional BaseTypes.UxString newArLastJobsRow,
  6: optional Actions.UxCommand prevLens,
  7: optional Actions.UxCommand nextLens,
  8: optional BaseTypes.UxString txtSortingRatio,
  9: optional BaseTypes.UxBool showImagesSortingRatio,
  10: optional DataWidget.UxDataDouble resultSortingRatio,
  11: optional Actions.UxCommand selectLens,
}

// Content common to both station tabs.
struct UxOzmiraProductionStationCIARGeneral {
  1: optional UxOzmiraProductionTableLastJobs tableLastJobs,
  2: optional list<DataWidget.UxDataBool> connectionStatuses,
  3: optional DataWidget.UxImage imageCIAR,
  4: optional DataEntry.UxDataTreeListItem subTabs,
  5: optional BaseTypes.UxString poweredBy,
  6: optional DataWidget.UxImage imageBrelwin,
  7: optional Cycle.UxCycleControl cycleControl,
}

struct UxOzmiraProductionStationCITab {
  1: required string tabUid,
  2: optional i16 tabIndex,
  3: optional UxOzmiraProductionStationCIARGeneral ciArGeneral,
  4: optional BaseTypes.UxString tabLabel,
}

struct UxOzmiraProductionStationARTab {
  1: required string tabUid,
  2: optional i16 tabIndex,
  3: optional UxOzmiraProductionStationCIARGeneral ciArGeneral,
  4: optional BaseTypes.UxString tabLabel,
}

struct UxOzmiraProductionStationPage {
  1: optional BaseTypes.UxString selectedTab = {"value": ""},
  2: required UxOzmiraProductionStationCITab ciTab,
  3: required UxOzmiraProductionStationARTab arTab,
}
