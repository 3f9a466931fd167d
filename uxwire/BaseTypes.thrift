// Value wrappers of the panel schema. Each value can be bound to a panel value
// through value_URI, so that later changes travel as single value messages.

struct UxBool {
  1: required bool value,
  2: optional string value_URI,
}

struct UxInteger {
  1: required i32 value,
  2: optional string value_URI,
}

struct UxLong {
  1: required i64 value,
  2: optional string value_URI,
}

struct UxDouble {
  1: required double value,
  2: optional string value_URI,
}

struct UxString {
  1: required string value,
  2: optional string value_URI,
}
