// The production page of the tracer.

include "BaseTypes.thrift"
include "DataEntry.thrift"
include "DataWidget.thrift"

struct UxPembloEye {
  1: required DataEntry.UxWidgetGroup eyeSizes,
  2: required DataWidget.UxImage liveFeed,
}

struct UxPembloProductionPage {
  1: required DataWidget.UxDataString stringJobEntry,
  2: required DataWidget.UxDataInt intJobEntry,
  3: required DataWidget.UxDataDouble frameDBL,
  4: required BaseTypes.UxInteger showEyeEnum,
  5: required UxPembloEye rightEye,
  6: required UxPembloEye leftEye,
  7: required DataWidget.UxImage liveFeed,
  8: required DataEntry.UxWidgetGroup rightButtons,
  9: required BaseTypes.UxString selectedTab,
  10: required DataWidget.UxDataString rightSize,
  11: required DataWidget.UxDataString leftSize,
}
