/*
 * Writes a QGIS rule-based line style as text. line_style_qml goes through the classes from lowest
 * to highest and gives each a rule (filter and label) and a symbol (colour and width), the two
 * tied together only by the symbol's number. Filters take their limits from exact and labels from
 * shown, so rounding for the reader does not move a line to another class. Colour and label both
 * ask is_no_fish_class, which keeps them in agreement. Text from the caller passes through escaped
 * on its way into an attribute.
 */
#include "report/map_style.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* const kMapPalette[6] = {"#c7e9b4", "#7fcdbb", "#41b6c4",
                                    "#1d91c0", "#225ea8", "#0c2c84"};
const char kNoValueColour[] = "#9a9a9a";
const char kNoFishColour[] = "#d4b483";

namespace {

constexpr int kPaletteSize = int(sizeof kMapPalette / sizeof kMapPalette[0]);

// "%.17g": the value exactly, so that a limit holds the arcs the report puts
// in its class.
std::string exact(double value) {
  // The longest text is 24 characters (sign, 17 digits, point, exponent such as e-308), so it fits
  // with its end mark.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Six significant digits for people to read: 0.123456789 becomes 0.123457. Not for filters, where
// a rounded limit could pass over values near it.
std::string shown(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// "#c7e9b4" as QGIS writes colours: "199,233,180,255".
std::string rgba(const char* hex) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(hex, "#%2x%2x%2x", &r, &g, &b);
  return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ",255";
}

// text as the value of an XML attribute in double quotes. REQUIRES: no
// control character but tab, line feed and carriage return, which XML
// carries only as references.
std::string escaped(const std::string& text) {
  // One pass over the input, so the ampersands it adds are not escaped again. A tab or line break
  // written as itself would reach the reader as a space, since XML normalises attribute values.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The cast matters where char is signed: the bytes of UTF-8 letters would be negative there and
// count as below 0x20.
bool is_control(char c) { return (static_cast<unsigned char>(c) < 0x20) || c == 0x7f; }

// The field in a QGIS expression: "NAME" (a double quote in it doubled);
// a name with a control character, which no XML attribute may hold, as
// attribute('A' || char(1) || 'B'), built from its characters.
std::string field_reference(const std::string& field) {
  if (std::none_of(field.begin(), field.end(), is_control)) {
    std::string quoted = "\"";
    for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  }
  // literal gathers a run of plain characters and flush closes it as one quoted piece. An empty
  // run adds nothing, so a name that starts with a tab starts with char(9) and not with ''.
  std::string parts, literal;
  auto flush = [&] {
    if (literal.empty()) return;
    parts += (parts.empty() ? "'" : " || '") + literal + "'";
    literal.clear();
  };
  for (char c : field) {
    if (is_control(c)) {
      flush();
      parts += std::string(parts.empty() ? "" : " || ") + "char(" +
               std::to_string(static_cast<unsigned char>(c)) + ")";
    } else if (c == '\'' || c == '\\') {
      // Inside single quotes a bare quote would end the string, and a bare backslash would take
      // the next character with it.
      literal += std::string("\\") + c;
    } else {
      literal += c;
    }
  }
  // A run that reaches the end of the name is still waiting in literal.
  flush();
  return "attribute(" + parts + ")";
}

// name is the number a rule's symbol attribute refers to. The properties are written twice, as
// Option and as prop elements, both from one array so that they cannot differ. Their values go in
// unescaped: digits, commas and plain words.
std::string line_symbol(int name, const char* colour, double width_mm) {
  const std::string properties[][2] = {
      {"line_color", rgba(colour)}, {"line_width", shown(width_mm)}, {"line_width_unit", "MM"},
      {"line_style", "solid"},      {"capstyle", "round"},           {"joinstyle", "round"}};
  std::string xml = "      <symbol type=\"line\" name=\"" + std::to_string(name) +
                    "\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">\n"
                    "        <layer class=\"SimpleLine\" enabled=\"1\" locked=\"0\" pass=\"0\">\n"
                    "          <Option type=\"Map\">\n";
  for (const auto& p : properties) {
    xml += "            <Option type=\"QString\" name=\"" + p[0] + "\" value=\"" + p[1] + "\"/>\n";
  }
  xml += "          </Option>\n";
  for (const auto& p : properties)
    xml += "          <prop k=\"" + p[0] + "\" v=\"" + p[1] + "\"/>\n";
  xml += "        </layer>\n      </symbol>\n";
  return xml;
}

}  // namespace

const char* class_colour(int k, int count) {
  // A single class would divide by zero below.
  if (count == 1) return kMapPalette[kPaletteSize - 1];
  // Spreads the classes over the ramp, halves rounding away from zero: of three classes, k = 1
  // gives 1 * 5 / 2 = 2.5, so index 3, between 0 and 5. With more than six classes some neighbours
  // share a colour.
  return kMapPalette[std::lround(double(k) * (kPaletteSize - 1) / (count - 1))];
}

bool counts_fish_per_length(const std::string& field) {
  static const char* const kFish[] = {"REDD",       "FRY",        "JUVENILE",   "SMOLT",
                                      "SPAWNER_KL", "SUMMER0_KL", "WINTER0_KL", "SUMMER1_KL"};
  for (const char* name : kFish) {
    if (field == name) return true;
  }
  return false;
}

// Only the lowest class includes its lower limit, so only there do two limits of 0 leave the value
// 0 alone. REQUIRES: classes.upper has an entry k.
bool is_no_fish_class(const std::string& field, const QuantileClasses& classes, int k) {
  const double lower = k == 0 ? classes.min : classes.upper[size_t(k) - 1];
  return k == 0 && lower == 0 && classes.upper[0] == 0 && counts_fish_per_length(field);
}

const char* field_class_colour(const std::string& field, const QuantileClasses& classes, int k) {
  if (is_no_fish_class(field, classes, k)) return kNoFishColour;
  // The class of no fish still counts as a place on the ramp: after it, class 1 of three takes
  // class_colour(1, 3).
  return class_colour(k, int(classes.upper.size()));
}

// The field's name as a label shows it: a control character, which no XML
// attribute may hold, as \xHH.
std::string printable_name(const std::string& field) {
  std::string out;
  for (char c : field) {
    if (is_control(c)) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", unsigned(static_cast<unsigned char>(c)));
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::string class_label(const std::string& field_name, const QuantileClasses& classes, int k) {
  // For display only; the tests of the field below need the name as it is.
  const std::string field = printable_name(field_name);
  if (is_no_fish_class(field_name, classes, k)) return field + ": 0, no fish";
  const double lower = k == 0 ? classes.min : classes.upper[size_t(k) - 1];
  const double upper = classes.upper[size_t(k)];
  std::string label =
      field + (counts_fish_per_length(field_name) ? " per m: " : ": ") + shown(lower);
  // The bytes are an en dash in UTF-8.
  if (upper != lower) label += " \xe2\x80\x93 " + shown(upper);
  return label;
}

std::string line_style_qml(const std::string& field, const QuantileClasses& classes,
                           const StyleMark& mark) {
  // Symbols 0 to count - 1 are the classes, count is the grey and count + 1 the mark, so a mark
  // leaves the other numbers as they were. With two classes the grey is 2 and the mark 3.
  const int count = int(classes.upper.size());
  const std::string name = field_reference(field);
  std::string rules, symbols;
  if (!mark.field.empty()) {
    // First, so that the class's colour is drawn over it: a wide edge.
    rules += "      <rule key=\"{marked}\" symbol=\"" + std::to_string(count + 1) + "\" label=\"" +
             escaped(mark.label) + "\" filter=\"" + escaped(field_reference(mark.field) + " = 1") +
             "\"/>\n";
  }
  for (int k = 0; k < count; ++k) {
    // Neighbouring classes share a limit, which belongs to the lower one: with min 1 and upper {2,
    // 5}, the value 2 passes "<= 2" and fails "> 2".
    const double lower = k == 0 ? classes.min : classes.upper[size_t(k) - 1];
    const double upper = classes.upper[size_t(k)];
    const std::string filter = escaped(name + (k == 0 ? " >= " : " > ") + exact(lower) + " AND " +
                                       name + " <= " + exact(upper));
    rules += "      <rule key=\"{class-" + std::to_string(k) + "}\" symbol=\"" + std::to_string(k) +
             "\" label=\"" + escaped(class_label(field, classes, k)) + "\" filter=\"" + filter +
             "\"/>\n";
    symbols += line_symbol(k, field_class_colour(field, classes, k), 0.6);
  }
  // ELSE takes what no other rule matched. A comparison with null is not true, so a null passes no
  // class filter.
  rules += "      <rule key=\"{no-value}\" symbol=\"" + std::to_string(count) +
           "\" label=\"no value\" filter=\"ELSE\"/>\n";
  symbols += line_symbol(count, kNoValueColour, 0.3);
  // Needed under the same condition as the mark's rule, which refers to it. At 1.6 mm it shows 0.5
  // mm on either side of a class's 0.6 mm line.
  if (!mark.field.empty()) symbols += line_symbol(count + 1, kMarkColour, 1.6);
  return "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
         "<qgis version=\"3.22.0\" styleCategories=\"Symbology\">\n"
         "  <renderer-v2 type=\"RuleRenderer\" symbollevels=\"0\" enableorderby=\"0\" "
         "forceraster=\"0\">\n"
         "    <rules key=\"{root}\">\n" +
         rules +
         "    </rules>\n"
         "    <symbols>\n" +
         symbols +
         "    </symbols>\n"
         "  </renderer-v2>\n"
         "</qgis>\n";
}
