// The loading and unloading unit of the inspection machine.

include "DataWidget.thrift"
include "Trays.thrift"

struct UxHandlingLoadingUnloading {
  1: optional Trays.UxLens lensMachine2Tray,
  2: optional Trays.UxLens lensTray2Machine,
  3: optional DataWidget.UxDataInt posHandling,
}
