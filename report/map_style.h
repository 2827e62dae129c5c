// Part of report/, a library the tools share: the report page of a run (cohoreport).
// The report's map as a QGIS layer style: stream lines coloured by one
// per-arc field in the report's quantile classes and colours, lines without
// a value in grey, so that a GIS shows the map the report shows.
#ifndef REPORT_MAP_STYLE_H_
#define REPORT_MAP_STYLE_H_

#include <string>
#include <vector>

#include "report/statistics.h"

// The colours of the map's classes, low to high ("#rrggbb"): a sequential
// ramp, light to dark. The page's script draws with the same.
extern const char* const kMapPalette[6];
// The colour of lines without a value.
extern const char kNoValueColour[];
// The colour of a class that holds only 0 of a field counting fish (no
// fish, no habitat): a sand that stands out on white and on the page's map,
// apart from the ramp and from the grey of no value.
extern const char kNoFishColour[];

// Whether field counts fish per unit of LENGTH: the densities of spawnrun's
// per-arc table (REDD, FRY, JUVENILE, SMOLT) and the capacities of
// reachcap's habitat table (SPAWNER_KL, SUMMER0_KL, WINTER0_KL, SUMMER1_KL).
// LENGTH is in the topology's unit: metres in the tables netbuild makes.
bool counts_fish_per_length(const std::string& field);

// Whether class k of classes is the class of no fish: it holds only the
// value 0 of a field that counts fish.
bool is_no_fish_class(const std::string& field, const QuantileClasses& classes, int k);

// The colour the map draws class k of field in: class_colour, but
// kNoFishColour for the class of no fish.
const char* field_class_colour(const std::string& field, const QuantileClasses& classes, int k);

// The legend label of class k: the field, its unit and the class's limits
// ("SMOLT per m: 0.12 \u2013 0.45"; one value when both limits are the
// same; "SMOLT: 0, no fish" for the class of no fish).
std::string class_label(const std::string& field, const QuantileClasses& classes, int k);

// The colour of class k of a legend of count classes: the ramp's ends for
// the lowest and highest, evenly between them otherwise (one class: the
// darkest). REQUIRES: 0 <= k < count.
const char* class_colour(int k, int count);

// The style (QGIS's QML text) colouring lines by field in classes: class k
// holds the values above classes.upper[k - 1] up to classes.upper[k], the
// lowest from classes.min, its rule's filter comparing with those limits
// exactly (every digit of the double); labelled by class_label, coloured by
// field_class_colour; values in no class (null) drawn grey. The field
// may have any name: a double quote or an XML character in it is escaped,
// and a name with a control character, which XML cannot hold, is built in
// the filter's expression from char() of its codes, so that the style is
// well-formed and finds the field.
//
// With mark.field: the features whose mark.field is 1 also within a wide
// edge of kMarkColour, labelled mark.label (a plan's actions), under the
// colour of their class.
struct StyleMark {
  std::string field;  // a field of 1 for the marked, else 0; empty: none marked
  std::string label;
};
constexpr char kMarkColour[] = "#9e1b1b";
std::string line_style_qml(const std::string& field, const QuantileClasses& classes,
                           const StyleMark& mark = {});

#endif  // REPORT_MAP_STYLE_H_
