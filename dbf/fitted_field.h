// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Numeric result fields as wide as the values of a run need. A key such as a
// 14-digit reach identifier written into a field of the usual width would
// become asterisks, which read back as 0; a FittedField starts from the usual
// field and widens it to the text of the widest value it is shown.
#ifndef DBF_FITTED_FIELD_H_
#define DBF_FITTED_FIELD_H_

#include <limits>

#include "dbf/dbf_table.h"

// The widest a fitted field grows, in characters: wider than any integer a
// double holds exactly, so that no identifier loses digits.
constexpr int kMaxFittedWidth = 20;

class FittedField {
 public:
  // usual: an N field, the width that holds the values of nearly every run.
  explicit FittedField(const DBFFieldDesc& usual) : usual_(usual) {}

  // Takes value into account. NaN and infinity (asterisks in any width) are
  // ignored.
  void fit(double value) {
    if (value > largest_ && value <= kMaxFinite) largest_ = value;
    if (value < smallest_ && value >= -kMaxFinite) smallest_ = value;
  }

  // The usual field, widened when the N text of a value fitted (with the
  // usual decimals) is longer. Raises value_too_wide when a text is longer
  // than kMaxFittedWidth (and the usual width).
  DBFFieldDesc field() const;

 private:
  static constexpr double kMaxFinite = std::numeric_limits<double>::max();
  DBFFieldDesc usual_;
  double largest_ = 0;
  double smallest_ = 0;
};

#endif  // DBF_FITTED_FIELD_H_
