#pragma once

#include <cstdint>
#include <string>

#include "BaseTypes_types.h"

class NObserver;
class NParam;
class NUIParam;

// What every panel binding does with the value wrappers of its widget: place a
// value under its URI, send a field only when its value differs from what the
// binding last placed or sent, and decide the disable flag.
namespace NUxFields
{
// The URI prefix of a parameter's fields: base, "_", parameter name, "_".
std::string Prefix(const std::string& base, const NParam& param);

// A text or a flag with no URI of its own: labels, fixed texts and flags of a page.
UxString Text(const std::string& value);
UxBool Flag(bool value);

template <class Wrapper, class Value>
void Place(Wrapper& field, const Value& value, const std::string& uri)
{
    field.value = value;
    field.__set_value_URI(uri);
}

// A field's value as the panel is sent it: "true"/"false", decimal, "%f", the text itself.
std::string TextOf(bool value);
std::string TextOf(int32_t value);
std::string TextOf(double value);
std::string TextOf(const std::string& value);

// Stores the value and, when it changed and the field has a URI, queues its text
// with the parameter-to-panel broker.
void CreateUpdateIfNeeded(UxBool& field, bool value);
void CreateUpdateIfNeeded(UxInteger& field, int32_t value);
void CreateUpdateIfNeeded(UxDouble& field, double value);
void CreateUpdateIfNeeded(UxString& field, const std::string& value);

// Disabled while not enabled, or while the logged-in user is below the required level.
bool Disabled(const NUIParam& ui);
// The numeric widgets' default-position entry: on unless the format options are 1.
bool DefaultPosEntry(const NParam& param);

// Registered with the panel-attribute type, which also receives every plain change,
// so the observer keeps following its parameter's label and visibility.
void WatchUserLevel(NObserver* observer);
void UnwatchUserLevel(NObserver* observer);

double ToDegrees(double radians);
} // namespace NUxFields
