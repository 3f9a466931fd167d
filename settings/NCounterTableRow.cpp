/*
 * Starts a row with no cells and the default colour.
 */
#include "NCounterTableRow.h"

NCounterTableRow::NCounterTableRow() = default;

NCounterTableRow::~NCounterTableRow() = default;
