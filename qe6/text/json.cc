/*
 * Reads JSON text as a flat run of events, and puts syntax errors into plain words. JsonParse
 * drives the nlohmann reader, whose callbacks EventAdapter turns into JsonEvents for the caller's
 * handler; JsonEvents gathers them in a vector, which JsonSkipValue walks value by value. Events
 * are handed on while the text is still being read, so a handler may have had some before
 * JsonParse returns an error. The remaining functions match keys, quote strings and name kinds of
 * value.
 */
#include "qe6/text/json.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

JsonEvent Ev(JsonEvent::Kind kind) {
  JsonEvent e;
  e.kind = kind;
  return e;
}

JsonEvent Ev(JsonEvent::Kind kind, std::string text) {
  JsonEvent e = Ev(kind);
  e.text = std::move(text);
  return e;
}

// The name of a token of the reader's messages, in plain words.
std::string TokenName(std::string_view token) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"end of input", "the end of the text"},
      {"'[', '{', or a literal", "a value"},
      {"string literal", "a text in quotes"},
      {"number literal", "a number"},
      {"true literal", "true"},
      {"false literal", "false"},
      {"null literal", "null"},
  };
  for (const auto& [from, to] : kNames) {
    if (token == from) return std::string(to);
  }
  return std::string(token);  // ':', '}' and the like say what they are
}

// The reader's message without its internals: "[json.exception.parse_error
// .101] parse error at line 1, column 8: syntax error while parsing value -
// unexpected end of input; expected '[', '{', or a literal" becomes "not
// valid JSON at line 1, column 8: found the end of the text; expected a
// value".
std::string PlainMessage(std::string_view what) {
  if (what.substr(0, 16) == "[json.exception.") {
    const size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  constexpr std::string_view kAt = "parse error at ";
  // Other errors lose only their bracketed prefix: a number too large for a double stays "number
  // overflow parsing '1e999'".
  if (what.substr(0, kAt.size()) != kAt) return std::string(what);
  what.remove_prefix(kAt.size());
  const size_t colon = what.find(": ");
  if (colon == std::string_view::npos) return "not valid JSON at " + std::string(what);
  std::string text = "not valid JSON at " + std::string(what.substr(0, colon)) + ": ";
  std::string_view detail = what.substr(colon + 2);
  if (const size_t dash = detail.find(" - ");
      detail.substr(0, 13) == "syntax error " && dash != std::string_view::npos)
    detail.remove_prefix(dash + 3);
  // The parts: "unexpected X", "expected Y", "last read: 'Z'", or the
  // lexer's own words ("invalid literal", "invalid string: ...").
  std::string found, expected, read, lexer;
  while (!detail.empty()) {
    const size_t end = detail.find("; ");
    const std::string_view part = detail.substr(0, end);
    // The last part has no "; " after it: end is then npos, and end + 2 would wrap round to 1.
    detail.remove_prefix(end == std::string_view::npos ? detail.size() : end + 2);
    if (part.substr(0, 11) == "unexpected ") {
      found = TokenName(part.substr(11));
    } else if (part.substr(0, 9) == "expected ") {
      expected = TokenName(part.substr(9));
    } else if (part.substr(0, 11) == "last read: ") {
      read = std::string(part.substr(11));
    } else {
      lexer = std::string(part);
    }
  }
  constexpr std::string_view kBadString = "invalid string: ";
  // The lexer's words count only when no "unexpected" part was found. "invalid literal; last read:
  // 'trx'" becomes "found 'trx', which is not a JSON value".
  if (found.empty() && lexer == "invalid literal") {
    found = read + ", which is not a JSON value";
  } else if (found.empty() && lexer.rfind(kBadString, 0) == 0) {
    found = "a bad text in quotes, " + read + ": " + lexer.substr(kBadString.size());
  } else if (found.empty()) {
    found = lexer + (read.empty() ? "" : ", " + read);
  }
  text += "found " + found;
  if (!expected.empty()) text += "; expected " + expected;
  return text;
}

// Hands the reader's events on; stops at the first syntax error.
class EventAdapter {
 public:
  using json = nlohmann::json;

  explicit EventAdapter(JsonHandler* handler) : handler_(handler) {}

  bool null() { return Add(Ev(JsonEvent::kNull)); }
  bool boolean(bool v) {
    JsonEvent e = Ev(JsonEvent::kBool);
    e.boolean = v;
    return Add(std::move(e));
  }
  bool number_integer(json::number_integer_t v) {
    JsonEvent e = Ev(JsonEvent::kInteger);
    e.integer = v;
    return Add(std::move(e));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    // The reader reports integers without a minus sign here, so 5 must be passed on to become a
    // kInteger like -5. From 9223372036854775808 up they do not fit int64 and are kept as text in
    // a kNumber.
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return number_integer(static_cast<int64_t>(v));
    return Add(Ev(JsonEvent::kNumber, std::to_string(v)));
  }
  bool number_float(json::number_float_t, const json::string_t& raw) {
    // The number's text is handed on rather than the double, which could not hold every digit.
    return Add(Ev(JsonEvent::kNumber, raw));
  }
  bool string(json::string_t& v) {
    return Add(Ev(JsonEvent::kString, std::move(v)));
  }
  bool binary(json::binary_t&) { return false; }  // not produced by JSON text
  bool start_object(std::size_t) { return Add(Ev(JsonEvent::kStartObject)); }
  bool key(json::string_t& v) {
    return Add(Ev(JsonEvent::kKey, std::move(v)));
  }
  bool end_object() { return Add(Ev(JsonEvent::kEndObject)); }
  bool start_array(std::size_t) { return Add(Ev(JsonEvent::kStartArray)); }
  bool end_array() { return Add(Ev(JsonEvent::kEndArray)); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) {
    // The text is copied out because the exception does not outlive the call; returning false
    // makes sax_parse stop and return false.
    message_ = PlainMessage(ex.what());
    return false;
  }

  const std::string& message() const { return message_; }

 private:
  bool Add(JsonEvent e) {
    // The handler gets a reference it may move from, as Collector does. It has no way to stop the
    // reading, since Add returns true whatever it does.
    handler_->Event(e);
    return true;
  }

  JsonHandler* handler_;
  std::string message_;
};

class Collector : public JsonHandler {
 public:
  void Event(JsonEvent& e) override { events.push_back(std::move(e)); }
  std::vector<JsonEvent> events;
};

}  // namespace

MaybeError JsonParse(std::string_view text, JsonHandler* handler) {
  // The reader takes a NUL byte for the end of the text, which would let
  // anything after it pass; JSON has no place for one.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    return Error{"invalid JSON: a NUL byte at offset " + std::to_string(nul)};
  EventAdapter adapter(handler);
  bool ok;
  try {
    // sax_parse is strict by default: anything but white space after the first value is an error.
    ok = nlohmann::json::sax_parse(text, &adapter);
  } catch (const std::exception& e) {  // the reader's own limits
    // A std::exception thrown by the handler itself also ends up here and is returned as an Error.
    return Error{PlainMessage(e.what())};
  }
  if (!ok) return Error{adapter.message().empty() ? "invalid JSON" : adapter.message()};
  return std::nullopt;
}

Result<std::vector<JsonEvent>> JsonEvents(std::string_view text) {
  Collector collector;
  // On an error the events gathered so far are dropped, so the caller gets the whole run or none.
  if (MaybeError err = JsonParse(text, &collector)) return {.error = err};
  return {.value = std::move(collector.events)};
}

// Gives the index just past the value that starts at `i`, which must be within `events` and not at
// an end event, where depth would wrap below 0. For [1,[2]] the events are start, 1, start, 2,
// end, end: from 1 it gives 2, and from the inner start at 2 it gives 5. A key counts as one
// event, so from a key it gives the key's value.
size_t JsonSkipValue(const std::vector<JsonEvent>& events, size_t i) {
  size_t depth = 0;
  do {
    switch (events[i].kind) {
      case JsonEvent::kStartObject:
      case JsonEvent::kStartArray:
        ++depth;
        break;
      case JsonEvent::kEndObject:
      case JsonEvent::kEndArray:
        --depth;
        break;
      default:
        break;
    }
    ++i;
  } while (depth > 0 && i < events.size());
  return i;
}

bool JsonKeyMatches(std::string_view key, std::string_view field) {
  // Letter case is ignored for ASCII alone. `k` moves on its own because one letter of the field
  // may match two or three bytes of the key, so the lengths cannot be compared beforehand.
  size_t k = 0;
  for (char f : field) {
    if (k >= key.size()) return false;
    const char lower = (f >= 'A' && f <= 'Z') ? static_cast<char>(f + 32) : f;
    char c = key[k];
    if (key.substr(k, 2) == "\xC5\xBF") {  // long s
      c = 's';
      k += 2;
    } else if (key.substr(k, 3) == "\xE2\x84\xAA") {  // Kelvin sign
      c = 'k';
      k += 3;
    } else {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      ++k;
    }
    if (c != lower) return false;
  }
  // The key must be used up as well: "names" does not match the field "name".
  return k == key.size();
}

std::string JsonQuote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          if (b < 0x20 || b == '<' || b == '>' || b == '&') {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
          } else {
            out += static_cast<char>(b);
          }
      }
      ++i;
      continue;
    }
    uint32_t rune;
    const size_t n = DecodeRune(s, i, &rune);
    // The length tells a byte that is not UTF-8 from a U+FFFD really present in the text, which
    // takes three bytes and is copied as it is.
    if (rune == kRuneError && n == 1) {
      out += "\\ufffd";
    } else if (rune == 0x2028 || rune == 0x2029) {
      // JSON allows these two separators in a string, but older JavaScript takes them for line
      // ends.
      out += rune == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

const char* JsonKindName(JsonEvent::Kind kind) {
  switch (kind) {
    case JsonEvent::kNull: return "null";
    case JsonEvent::kBool: return "boolean";
    case JsonEvent::kInteger:
    case JsonEvent::kNumber: return "number";
    case JsonEvent::kString: return "string";
    case JsonEvent::kStartObject: return "object";
    case JsonEvent::kStartArray: return "array";
    // Keys and the ends of objects and arrays come here, as they begin no value of their own.
    default: return "value";
  }
}

}  // namespace qe6
