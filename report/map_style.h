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

// The colour of class k of a legend of count classes: the ramp's ends for
// the lowest and highest, evenly between them otherwise (one class: the
// darkest). REQUIRES: 0 <= k < count.
const char* class_colour(int k, int count);

// The style (QGIS's QML text) colouring lines by field in classes: class k
// holds the values above classes.upper[k - 1] up to classes.upper[k], the
// lowest from classes.min; values in no class (null) drawn grey. The field
// may have any name: a double quote or an XML character in it is escaped,
// and a name with a control character, which XML cannot hold, is built in
// the filter's expression from char() of its codes, so that the style is
// well-formed and finds the field.
std::string line_style_qml(const std::string& field, const QuantileClasses& classes);

#endif  // REPORT_MAP_STYLE_H_
