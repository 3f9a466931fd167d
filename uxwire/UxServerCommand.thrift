// Single-value exchange with the panel service and the liveness record of an
// application.

// Sets, requests or reports the panel value named by uri. Every value of this
// system travels as text in valueString.
struct UxGetSetValue {
  1: required string uri,
  2: optional bool valueBool,
  3: optional i32 valueInt,
  4: optional double valueDouble,
  5: optional string valueString,
  6: optional bool useEventCall,
}

// value rises by one with every pulse of the application appId.
struct UxHeartbeat {
  1: required string appId,
  2: required i32 value,
}
