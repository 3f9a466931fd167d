// The cycle page of the cycle-list machine: a cycle control and a list of tabs
// with a picture, job information and result information.

include "BaseTypes.thrift"
include "Cycle.thrift"
include "DataEntry.thrift"
include "DataWidget.thrift"

struct UxQuendarQelCycleTab {
  1: optional DataWidget.UxImage image,
  2: optional DataEntry.UxWidgetGroup jobInfo,
  3: optional DataEntry.UxWidgetGroup resultInfo,
  4: required string tabUid,
  5: optional i16 tabIndex,
  6: optional BaseTypes.UxString tabLabel,
  7: optional BaseTypes.UxBool tabVisible,
  8: optional BaseTypes.UxBool tabEnabled,
}

struct UxQuendarQelCyclePage {
  1: optional Cycle.UxCycleControl cycleControl,
  2: optional list<UxQuendarQelCycleTab> tabs,
  3: optional BaseTypes.UxString selectedTab = {"value": ""},
}
