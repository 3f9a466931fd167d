/*
 * Keeps a label id and an unowned pointer to the parameter.
 */
#include "NPartStatus.h"

NPartStatus::NPartStatus(const NUtils::NWStringID& label, NParam* param) : mLabel(label), mParam(param) {}

NPartStatus::~NPartStatus() = default;
