// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Typed records: which member of a record type belongs to which table field.
// A RecordSchema lists them once per record type; a RecordBinding matches a
// schema against one table's field list and converts records to and from
// the table's record bytes.
#ifndef DBF_RECORD_SCHEMA_H_
#define DBF_RECORD_SCHEMA_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/number_text.h"

// Kinds of members: 'c' a std::string bound to a C field, 'f' a double bound
// to an N or F field.
constexpr char kTextKind = 'c';
constexpr char kNumberKind = 'f';

// A field's name and the type, width and decimals a result table lays it
// out with. A constant, so that tables of them need no start-up order.
struct FieldLayout {
  const char* name;
  char type;
  int width;     // bytes (characters)
  int decimals;  // digits after the point

  DBFFieldDesc field() const { return DBFFieldDesc{name, type, width, decimals}; }
};

// One member of a record type and the table field it is bound to.
struct SchemaField {
  char kind;
  size_t member;     // byte offset of the member inside the record
  std::string name;  // field name, case included
};

// One entry of a record type's table of fields: the member and its field's
// layout (type 0 for a record type that is only read). A constant, so that a
// program may take the layout at any time, before main included:
//   constexpr RecordField<CycleRecord> kCycleFields[] = {
//       {{"CYCLE", 'N', 9, 0}, &CycleRecord::CYCLE}, ...};
template <typename Record>
struct RecordField {
  constexpr RecordField(const char* name, double Record::*number)
      : layout{name, 0, 0, 0}, number(number) {}
  constexpr RecordField(const char* name, std::string Record::*text)
      : layout{name, 0, 0, 0}, text(text) {}
  constexpr RecordField(const FieldLayout& layout, double Record::*number)
      : layout(layout), number(number) {}
  constexpr RecordField(const FieldLayout& layout, std::string Record::*text)
      : layout(layout), text(text) {}

  FieldLayout layout;
  double Record::*number = nullptr;  // one of the two is set
  std::string Record::*text = nullptr;
};

// The fields of a table of Record, in entry order, from its table of fields.
// REQUIRES: every entry has its layout.
template <typename Record, size_t N>
std::vector<DBFFieldDesc> table_layout(const RecordField<Record> (&fields)[N]) {
  std::vector<DBFFieldDesc> layout;
  layout.reserve(N);
  for (const RecordField<Record>& f : fields) layout.push_back(f.layout.field());
  return layout;
}

// The ordered fields of one record type.
class RecordSchema {
 public:
  // The schema of Record: one per type, created empty on first use and kept
  // until the program ends. A header that declares record types the
  // programs share declares of<Record>() for each of them, and the file that
  // registers their fields defines it (RECORD_SCHEMA_OF below): a program that
  // binds one of them then cannot link without their registrations.
  template <typename Record>
  static RecordSchema& of() {
    static RecordSchema schema(record_type_name(typeid(Record)));
    return schema;
  }

  // An empty schema for the record type named record_type (a schema built by
  // hand for one binding need not name one).
  RecordSchema() = default;
  explicit RecordSchema(std::string record_type) : record_type_(std::move(record_type)) {}

  // The record type's name, for messages: "TopologyRecord".
  const std::string& record_type() const { return record_type_; }

  // Appends one member. Used by the static registrations only.
  void add(char kind, size_t member, std::string name) {
    fields_.push_back(SchemaField{kind, member, std::move(name)});
  }

  const std::vector<SchemaField>& fields() const { return fields_; }

 private:
  // The readable name of a type: "TopologyRecord", not its mangled name.
  static std::string record_type_name(const std::type_info& type);

  std::string record_type_;
  std::vector<SchemaField> fields_;
};

// Defines the schema of Record in the file that registers its fields, for a
// header's declaration `template <> RecordSchema& RecordSchema::of<Record>();`.
#define RECORD_SCHEMA_OF(Record)             \
  template <>                                \
  RecordSchema& RecordSchema::of<Record>() { \
    static RecordSchema schema(#Record);     \
    return schema;                           \
  }

// Registers the members of Record, in member order, before main runs:
//   const SchemaRegistration<TopologyRecord> kTopology{
//       {"ARC_ID", &TopologyRecord::ARC_ID}, ...};
// or, for a record type that programs write, from its table of fields, which
// then gives both the schema and the layout (table_layout):
//   const SchemaRegistration<CycleRecord> kCycle(kCycleFields);
// A static library leaves out an object file nothing refers to: define the
// record type's of<Record>() beside its registration (RECORD_SCHEMA_OF) so
// that binding the record refers to it. Binding a record type whose
// registration was left out anyway raises unregistered_record.
template <typename Record>
class SchemaRegistration {
 public:
  SchemaRegistration(std::initializer_list<RecordField<Record>> members) {
    for (const RecordField<Record>& m : members) add(m);
  }
  template <size_t N>
  explicit SchemaRegistration(const RecordField<Record> (&fields)[N]) {
    for (const RecordField<Record>& m : fields) add(m);
  }

 private:
  static void add(const RecordField<Record>& m) {
    static const Record probe{};
    RecordSchema& schema = RecordSchema::of<Record>();
    if (m.number != nullptr)
      schema.add(kNumberKind, offset_of(probe, &(probe.*m.number)), m.layout.name);
    else
      schema.add(kTextKind, offset_of(probe, &(probe.*m.text)), m.layout.name);
  }

  template <typename T>
  static size_t offset_of(const Record& record, const T* member) {
    return size_t(reinterpret_cast<const char*>(member) - reinterpret_cast<const char*>(&record));
  }
};

// One schema field matched to a table field.
struct BoundField {
  char kind;
  size_t member;
  int offset;  // bytes inside a record, counted from the deletion flag (so >= 1)
  char type;
  int width;     // bytes
  int decimals;  // digits after the point
};

// A schema matched against one table's fields. Keeps no reference to the
// table.
class RecordBinding {
 public:
  // Finds every schema field by name in table's fields (the first of equal
  // names), wherever it stands. Raises unregistered_record for a schema
  // without fields (its registration not linked in), missing_field for the
  // first schema
  // field that is absent, type_mismatch for one whose type letter does not
  // take its kind, DBFException for one that does not lie inside the record
  // (possible only for a field list built with negative or too large widths).
  static RecordBinding bind(const RecordSchema& schema, const DBFTable& table);

  // Sets every bound member of the record at object from the record bytes.
  void read_record(const char* bytes, void* object) const;

  // The same for record bytes after lead_in readable bytes (a cursor's
  // record, DBFCursor::kLeadIn), which let every number field of up to 16
  // bytes take the fast reading of its usual texts (FieldTextReader).
  void read_record_after(int lead_in, const char* bytes, void* object) const;

  // read_record that also hands on how each number text was read:
  // scans[i] for the i-th number field of fields() (dbf/number_text.h), for
  // telling texts read in full from others without reading them again.
  void read_record(const char* bytes, void* object, NumberScan* scans) const;

  // Writes every bound member of the record at object into its field of the
  // record bytes; other bytes are left as they are.
  void write_record(const void* object, char* bytes) const;

  // As write_record, but a number member that is NaN leaves its field blank,
  // the dBase form of a value that is not known, where write_record fills it
  // with '*' as for any number that has no text.
  void write_record_blank_nan(const void* object, char* bytes) const;

  const std::vector<BoundField>& fields() const { return fields_; }

 private:
  // A stretch of record bytes that bound fields cover.
  struct Span {
    int begin;
    int size;
  };
  template <bool kBlankNaN>
  void write_fields(const void* object, char* bytes) const;

  std::vector<BoundField> fields_;
  // For fields_[i], the fast reading of its texts and the bytes before the
  // record that it reads (0 when the record holds them).
  std::vector<FieldTextReader> readers_;
  std::vector<int> lead_ins_;
  // The number fields that FieldTextReader may read, all read at once
  // (read_number_fields) when lead_in is at least fast_lead_in_, in runs of
  // up to 64, and the indices into fields_ of the others.
  std::vector<FastNumberField> fast_;
  std::vector<size_t> fast_index_;  // fields_ index of fast_[j]
  std::vector<size_t> others_;
  int fast_lead_in_ = 0;
  int record_length_ = 0;
  // fields_ from the last byte of the record to the first (equal offsets in
  // schema order), and the spans they cover: a record is laid out from its
  // last field to its first in a buffer of its own, each number field's
  // fast text free to spill over the bytes before it, and only the bound
  // spans copied out.
  std::vector<int> backwards_;
  std::vector<Span> spans_;
  // When no two bound fields overlap: the N fields that format_fixed_into
  // may write, in the order of backwards_, written first by one call
  // (format_number_fields) in runs of up to 64, and the indices into fields_
  // of the others in that order, each written over its own bytes after.
  bool formats_apart_ = false;
  std::vector<FastFormatField> fast_format_;
  std::vector<size_t> fast_format_index_;  // fields_ index of fast_format_[j]
  std::vector<size_t> format_others_;
};

#endif  // DBF_RECORD_SCHEMA_H_
