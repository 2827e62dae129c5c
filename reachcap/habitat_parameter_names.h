// Part of reachcap/, the subsystem of habitat parameters and reach capacity (reachcap).
// The names of the 273 habitat parameters, each with the place its value
// takes in HabitatParameters, in the order reachcap reads them. One list for
// the model, which reads the values by it, and for anything that checks a
// parameter table against what reachcap will ask for.
#ifndef REACHCAP_HABITAT_PARAMETER_NAMES_H_
#define REACHCAP_HABITAT_PARAMETER_NAMES_H_

#include <string>
#include <vector>

#include "params/parameter_sense.h"

struct HabitatParameterName {
  enum Kind {
    kSlopeBreak,  // <slope>.slope_break
    kAreaFrac,    // <unit>.<slope>.area_frac
    kMinWidth,    // <stage>.<slope>.min_width
    kMaxWidth,
    kMinDepth,  // <stage>.<slope>.min_depth
    kMaxDepth,
    kUsableFrac,  // <stage>.<unit>.<slope>.usable_frac
    kDensity,     // <stage>.<unit>.<slope>.density
    kMinD50,      // <stage>.min_d50
    kMaxD50,
  };
  Kind kind;
  int stage;        // HabitatParameters::Stage, -1 when the name has none
  int unit;         // HabitatParameters::Unit, -1 when the name has none
  int slope_class;  // 0 to 4, -1 when the name has none
  std::string name;
};

// The 273 names in reading order: slope breaks; area fractions unit by unit,
// class by class; min/max widths stage by stage, class by class; min/max
// depths likewise; usable fraction and density stage by stage, class by
// class, unit by unit; min/max D50 stage by stage. Built once, on first use.
const std::vector<HabitatParameterName>& habitat_parameter_names();

// What a value of the kind means: area and usable fractions are fractions,
// densities 0 or more, breaks and window bounds any number. reachcap uses
// values as they are; this is for the programs that point out or refuse one
// outside its sense.
ParameterSense habitat_parameter_sense(HabitatParameterName::Kind kind);

// "coho.spawner", "coho.summer0", "coho.winter0", "coho.summer1": the word
// of a stage in the names.
const char* habitat_stage_word(int stage);

#endif  // REACHCAP_HABITAT_PARAMETER_NAMES_H_
