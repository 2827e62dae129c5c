// Part of network/, a library the tools share: stream networks in the plane, without GDAL.
// Exchanging the numbers of two fields of a record in place, such as a
// reach's FNODE_ and TNODE_ when it is turned round. Every other byte of the
// record stays as it was.
#ifndef NETWORK_FIELD_EXCHANGE_H_
#define NETWORK_FIELD_EXCHANGE_H_

#include <optional>
#include <string>

// A numeric field (type letter N or F) of a table's records.
struct NumberField {
  std::string name;
  int offset;  // bytes inside a record, counted from the deletion flag
  char type;
  int width;     // bytes
  int decimals;  // digits after the point
};

// A number that the other field of an exchange cannot hold.
struct Misfit {
  const NumberField* field;  // the field that cannot hold it; lives as long as the exchange
  double value;
};

class FieldExchange {
 public:
  // REQUIRES: a and b lie inside the records they will be used on.
  FieldExchange(NumberField a, NumberField b) : a_(std::move(a)), b_(std::move(b)) {}

  // Exchanges the numbers of the two fields in record. Fields of the same
  // type letter, width and decimal count exchange their bytes unchanged.
  // Otherwise each number is written in the other field's format; when that
  // text would not read back as exactly the same number (too wide, or
  // decimals the field does not keep), record is left unchanged and the
  // number and the field that cannot hold it are returned.
  std::optional<Misfit> exchange(char* record) const;

  const NumberField& first() const { return a_; }
  const NumberField& second() const { return b_; }

 private:
  NumberField a_, b_;
};

#endif  // NETWORK_FIELD_EXCHANGE_H_
