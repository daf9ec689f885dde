// JSON as the set files and the settings file need it: the document read
// as a stream of events (or into a flat list of them), which the decoders
// take without recursion, so no nesting depth can exhaust the stack; and
// strings written with the escapes the settings file uses.

#ifndef QE6_TEXT_JSON_H_
#define QE6_TEXT_JSON_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/text/result.h"

namespace qe6 {

struct JsonEvent {
  enum Kind {
    kNull,
    kBool,
    kInteger,  // a whole number in the int64 range: `integer`
    kNumber,   // any other number: its text in `text`
    kString,
    kKey,
    kStartObject,
    kEndObject,
    kStartArray,
    kEndArray,
  };
  Kind kind = kNull;
  bool boolean = false;
  int64_t integer = 0;
  std::string text;  // string value, key, or number text
};

// Takes the events of a JSON text one at a time, in document order.
class JsonHandler {
 public:
  virtual ~JsonHandler() = default;
  // `e` may be moved from.
  virtual void Event(JsonEvent& e) = 0;
};

// Reads one whole JSON text, handing every event to `handler` as it is
// read, so that only what the handler keeps is held in memory. Fails, with
// the reader's message, when the text is not exactly one JSON value; the
// handler may have seen events by then.
MaybeError JsonParse(std::string_view text, JsonHandler* handler);

// The events of one whole JSON text, in document order. Fails, with the
// reader's message, when the text is not exactly one JSON value.
Result<std::vector<JsonEvent>> JsonEvents(std::string_view text);

// The index just past the value that starts at events[i].
size_t JsonSkipValue(const std::vector<JsonEvent>& events, size_t i);

// Whether a key names a field: equal without regard to case, with the
// Unicode simple foldings that reach ASCII letters (U+017F to s, U+212A to k).
bool JsonKeyMatches(std::string_view key, std::string_view field);

// A JSON string literal: quotes, backslash and the control characters
// escaped, <, > and & as \u003c \u003e \u0026, U+2028 and U+2029 escaped,
// and every byte that is not valid UTF-8 written as \ufffd.
std::string JsonQuote(std::string_view s);

// The name of an event's kind, for messages: "string", "number", ...
const char* JsonKindName(JsonEvent::Kind kind);

}  // namespace qe6

#endif  // QE6_TEXT_JSON_H_
