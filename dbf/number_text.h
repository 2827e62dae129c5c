// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Numbers as the texts of table fields: reading a numeric field, and the
// fixed-point (N) and exponent (F) texts written into one.
#ifndef DBF_NUMBER_TEXT_H_
#define DBF_NUMBER_TEXT_H_

#include <cstddef>
#include <cstdint>

// The number that the longest valid prefix of text[0, size) forms: leading
// white space, an optional sign, digits with an optional decimal point ".",
// an optional exponent (e or E, optional sign, digits). No hexadecimal, inf
// or nan; the locale plays no part. Text without digits reads as 0. The
// result is the correctly rounded double of that prefix.
double read_number(const char* text, size_t size);

// What read_number makes of a text: the number, and where the prefix that
// forms it ends, for telling a text read in full from one read in part.
struct NumberScan {
  double value;  // read_number(text, size)
  size_t end;    // bytes from text[0] to the end of the prefix; 0 without digits
};
NumberScan scan_number(const char* text, size_t size);

// scan_number by the general grammar alone, without the fast path that
// scan_number and read_number take for the usual N field text: blanks, then
// an optional sign and digits with at most one point, all within the last
// 16 bytes before the padding, and a value of at most 2^53 units of its
// last digit. For checking that path; the programs read through scan_number.
NumberScan scan_number_general(const char* text, size_t size);

// The fast path alone: whether text[0, size) is such a text, and then its
// scan in *scan, bit for bit what scan_number_general gives.
bool scan_fixed_number(const char* text, size_t size, NumberScan* scan);

// Reading the texts of one N field fast, for a reader that may read the 16
// bytes that end where a field ends: the texts that writers put in a field
// of its width and decimals (blanks, an optional '-', digits with the point
// where the field's decimals put it, none for 0 decimals, a digit last),
// the 16 bytes classified at once and the digits gathered 8 at a time.
class FieldTextReader {
 public:
  // For a field of width bytes and decimals digits after the point. A
  // field wider than 16 bytes, or with 16 decimals or more, is never read.
  // The digits are gathered with SSSE3 where the processor has it, unless
  // ssse3 is false (for checking the other way).
  FieldTextReader(int width, int decimals, bool ssse3 = true);

  // Whether text[0, width) is such a text, and then its number in *value,
  // bit for bit what read_number gives. Reads the 16 - width bytes before
  // text as well, and nothing after text[width - 1].
  bool read(const char* text, double* value) const;

  // What the reader takes a field's 16 bytes for (read_number_fields reads
  // with it too).
  struct Form {
    unsigned char keep[16];     // 0xFF for the field's bytes, 0 for those before
    unsigned char fill[16];     // ' ' for the bytes before the field, 0 for its own
    unsigned char squeeze[16];  // the shuffle that takes the point out
    int width;                  // 0 for a field never read
    int decimals;
    bool ssse3 = false;  // whether the processor gathers digits with SSSE3
  };
  const Form& form() const { return form_; }

 private:
  Form form_;
};

// One number field of a record read by its FieldTextReader: where its text
// begins in the record bytes and where its double lies in the record object.
struct FastNumberField {
  FieldTextReader reader;
  int offset;     // bytes from the record's first byte
  size_t member;  // bytes from the object's first byte
};

// fields[i].reader.read for every field of one record at once, the
// divisions of two fields done together (the same correctly rounded
// division in each lane, so the same bits): sets the double of every field
// whose text the reader takes, and returns the bit mask of the others (bit i
// for fields[i]), whose doubles are left as they were. REQUIRES: count <= 64,
// and 16 readable bytes ending where each field ends.
uint64_t read_number_fields(const FastNumberField* fields, int count, const char* record,
                            char* object);

// Fills field[0, width) with the text of value for a field of type letter
// 'N' (fixed point, decimals digits after the point, right-aligned) or 'F'
// (exponent form filling the field). A value whose text does not fit, and a
// NaN or infinite value, fills the field with '*'. Any other type letter is
// written as N.
void format_number(double value, char type, int width, int decimals, char* field);

// format_number without the fast path that it takes for the usual N field:
// up to 24 bytes wide, at most 8 decimals and an integer part below 10^8.
// For checking that path.
void format_number_general(double value, char type, int width, int decimals, char* field);

// That fast path alone: whether the N field is such a field, and then its
// text in field[0, width), byte for byte what format_number_general writes.
// Writes nothing when it returns false.
bool format_fixed_number(double value, int width, int decimals, char* field);

// The same for a writer that lays out a record in a buffer of its own, the
// field being [end - width, end): writes a few words, which may begin up to
// kFormatSpill bytes before the field (never after end), so that a record
// written from its last field to its first gets every field right.
constexpr int kFormatSpill = 32;
bool format_fixed_into(double value, int width, int decimals, char* end);

// Whether format_fixed_into may write fields of width and decimals (it
// still declines values without a fast text).
bool formats_fast(int width, int decimals);

// One N field of a record laid out as format_fixed_into lays it out: where
// it ends in the record bytes and where its double lies in the record object.
struct FastFormatField {
  int end;        // bytes from the record's first byte
  size_t member;  // bytes from the object's first byte
  int width;      // REQUIRES: formats_fast(width, decimals)
  int decimals;
};

// format_fixed_into for fields[0, count) in turn, from the doubles of
// object into the record bytes at record; returns the bit mask of the fields
// it declines (bit i for fields[i]), of which it writes nothing. REQUIRES:
// count <= 64.
uint64_t format_number_fields(const FastFormatField* fields, int count, const char* object,
                              char* record);

// The length of the text format_number writes for value into an N field
// with decimals digits after the point when the field is wide enough; 0 for
// NaN and infinity, which no width holds.
int fixed_text_length(double value, int decimals);

// What read_number gives back from the text that format_number writes for
// value in a field of type, width and decimals: the value as a table hands it
// on (0 for a field of stars). For the usual N fields it computes the result
// without building the text, the rounded value over a power of ten being
// exactly what reading its digits gives; several times faster.
double through_field(double value, char type, int width, int decimals);

#endif  // DBF_NUMBER_TEXT_H_
