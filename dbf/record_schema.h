// Typed records: which member of a record type belongs to which table field.
// A RecordSchema lists them once per record type; a RecordBinding matches a
// schema against one table's field list and converts records to and from
// the table's record bytes.
#ifndef DBF_RECORD_SCHEMA_H_
#define DBF_RECORD_SCHEMA_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"

// Kinds of members: 'c' a std::string bound to a C field, 'f' a double bound
// to an N or F field.
constexpr char kTextKind = 'c';
constexpr char kNumberKind = 'f';

// One member of a record type and the table field it is bound to.
struct SchemaField {
  char kind;
  size_t member;     // byte offset of the member inside the record
  std::string name;  // field name, case included
};

// The ordered fields of one record type.
class RecordSchema {
 public:
  // The schema of Record: one per type, created empty on first use and kept
  // until the program ends.
  template <typename Record>
  static RecordSchema& of() {
    static RecordSchema schema;
    return schema;
  }

  // Appends one member. Used by the static registrations only.
  void add(char kind, size_t member, std::string name) {
    fields_.push_back(SchemaField{kind, member, std::move(name)});
  }

  const std::vector<SchemaField>& fields() const { return fields_; }

 private:
  std::vector<SchemaField> fields_;
};

// Registers the members of Record, in member order, before main runs:
//   const SchemaRegistration<TopologyRecord> kTopology{
//       {"ARC_ID", &TopologyRecord::ARC_ID}, ...};
// Make sure its object file is linked into every program that uses Record
// (define it beside functions the program calls, or link the file as an
// object): a static library leaves out an object file nothing refers to,
// and an empty schema binds no field.
template <typename Record>
class SchemaRegistration {
 public:
  struct Member {
    Member(const char* name, double Record::*number) : name(name), kind(kNumberKind) {
      static const Record probe{};
      offset = offset_of(probe, &(probe.*number));
    }
    Member(const char* name, std::string Record::*text) : name(name), kind(kTextKind) {
      static const Record probe{};
      offset = offset_of(probe, &(probe.*text));
    }
    const char* name;
    char kind;
    size_t offset;
  };

  SchemaRegistration(std::initializer_list<Member> members) {
    RecordSchema& schema = RecordSchema::of<Record>();
    for (const Member& m : members) schema.add(m.kind, m.offset, m.name);
  }

 private:
  template <typename T>
  static size_t offset_of(const Record& record, const T* member) {
    return size_t(reinterpret_cast<const char*>(member) -
                  reinterpret_cast<const char*>(&record));
  }
};

// One schema field matched to a table field.
struct BoundField {
  char kind;
  size_t member;
  int offset;  // inside a record, counted from the deletion flag (so >= 1)
  char type;
  int width;
  int decimals;
};

// A schema matched against one table's fields. Keeps no reference to the
// table.
class RecordBinding {
 public:
  // Finds every schema field by name in table's fields (the first of equal
  // names), wherever it stands. Raises missing_field for the first schema
  // field that is absent, type_mismatch for one whose type letter does not
  // take its kind, DBFException for one that does not lie inside the record
  // (possible only for a field list built with negative or too large widths).
  static RecordBinding bind(const RecordSchema& schema, const DBFTable& table);

  // Sets every bound member of the record at object from the record bytes.
  void read_record(const char* bytes, void* object) const;

  // Writes every bound member of the record at object into its field of the
  // record bytes; other bytes are left as they are.
  void write_record(const void* object, char* bytes) const;

  const std::vector<BoundField>& fields() const { return fields_; }

 private:
  std::vector<BoundField> fields_;
};

#endif  // DBF_RECORD_SCHEMA_H_
