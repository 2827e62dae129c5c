// Part of report/, a library the tools share: the report page of a run (cohoreport).
// JSON texts that are safe inside an HTML <script> element: whatever a
// table holds, the result is ASCII and holds no '<', '>' or '&', so no value
// can end the script element or start markup.
#ifndef REPORT_JSON_TEXT_H_
#define REPORT_JSON_TEXT_H_

#include <string>
#include <string_view>

// Appends text as a JSON string literal. Text that is valid UTF-8 is read as
// UTF-8, any other as Latin-1 (as older tables hold it); every character
// outside printable ASCII, and '<', '>', '&', '\'', '"' and '\\', is written
// as a \uXXXX escape (two for characters beyond U+FFFF).
void append_json_string(std::string_view text, std::string& out);

// Appends value as a JSON number that reads back as the same double, or
// null for NaN and infinities: the first of printf's %.15g, %.16g and
// %.17g that reads back exactly ("0.1", "100000", "1e+20",
// "0.30000000000000004"). A third form beside those of messages
// (failure/number_in_message.h): not number_in_message, which may not read
// back, nor number_round_trip, the shortest text, which differs in form
// ("1e+05" for 100000) and would change the pages made so far.
void append_json_g_round_trip(double value, std::string& out);

#endif  // REPORT_JSON_TEXT_H_
