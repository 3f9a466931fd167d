// The production page of this blocker: live picture, button column, bottom
// data entry and the chuck, save and clear buttons.

include "Actions.thrift"
include "BaseTypes.thrift"
include "DataEntry.thrift"
include "DataWidget.thrift"

struct UxVelquoProductionPage {
  1: required DataWidget.UxImage liveFeed,
  2: required DataEntry.UxWidgetGroup rightButtons,
  3: required BaseTypes.UxBool bottomBarVisible,
  4: required list<DataEntry.UxWidgetGroup> bottomDataEntry,
  5: required Actions.UxCommand chuckBtn,
  6: required Actions.UxCommand saveBtn,
  7: required Actions.UxCommand clearBtn,
}
