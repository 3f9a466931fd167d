// Lens trays, job trays and single lenses of the inspection machine's pages.

include "BaseTypes.thrift"
include "Actions.thrift"
include "DataEntry.thrift"

// Positions of a lens in the inspection machine. The spelling of the fourth
// name is what peers know it by.
enum lensPositionOzmiraMachine {
  POS1_LENSTRAY = 0,
  POS2_LOADING = 1,
  POS3_ROUNDTABLE = 2,
  POS4_UNDLOADING = 3,
  POS5_JOBTRAY = 4,
}

struct UxLens {
  1: required BaseTypes.UxInteger jobtrayID,
  2: required BaseTypes.UxBool isLeftSide,
  3: optional BaseTypes.UxString side,
  4: optional BaseTypes.UxBool visible,
  5: optional BaseTypes.UxBool showIDNext2Lens,
  6: optional BaseTypes.UxString lensID,
  7: optional BaseTypes.UxInteger position,
}

struct UxJobtray {
  1: required BaseTypes.UxInteger id,
  2: required Actions.UxCommand btnJobtray = {
    "commandType": Actions.UxCommandType.CHANGE_PAGE,
    "newPageId": "jobDetail",
  },
  3: optional list<UxLens> lenses,
  4: optional DataEntry.UxWidgetGroup jobInfo,
  5: optional DataEntry.UxWidgetGroup material,
  6: optional BaseTypes.UxBool visible,
}

struct UxLenstray {
  1: required BaseTypes.UxInteger id,
  2: optional list<UxLens> lenses,
  3: optional BaseTypes.UxBool visible,
}
