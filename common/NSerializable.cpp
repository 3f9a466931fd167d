/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "NSerializable.h"

NUtils::NSerializable::~NSerializable() = default;
