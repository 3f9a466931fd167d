/*
 * Pairs a label id with a parameter it does not delete.
 */
#include "NPartSetting.h"

NPartSetting::NPartSetting(const NUtils::NWStringID& label, NParam* param) : mLabel(label), mParam(param) {}

NPartSetting::~NPartSetting() = default;
