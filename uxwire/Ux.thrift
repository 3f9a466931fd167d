// A user's session on the panel.

struct UxUserSession {
  1: required string uid,
  2: required string language,
  3: required string userName,
  // i8 is the current name of Thrift's byte type: signed 8 bits on the wire.
  4: required i8 userLevel,
  5: required string clientIp,
}
