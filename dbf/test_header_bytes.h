// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Test helpers that read and change the header of a table file in its bytes,
// at the offsets of the file layout in dbf_table.h: for tests that check the
// bytes of a table a program wrote, or break a good table to see it refused.
// Reads and writes past the end of bytes raise std::out_of_range.
#ifndef DBF_TEST_HEADER_BYTES_H_
#define DBF_TEST_HEADER_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "dbf/dbf_table.h"

// Little-endian integers of size bytes (1 to 4) at offset.
inline void put_le(std::string& bytes, size_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.at(offset + size_t(i)) = char((value >> (8 * i)) & 0xFF);
}
inline uint32_t get_le(const std::string& bytes, size_t offset, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes.at(offset + size_t(i)));
  return value;
}

namespace dbf_bytes {

// Offsets in the 32-byte header.
constexpr size_t kRecordCountAt = 4;    // 4 bytes
constexpr size_t kHeaderLengthAt = 8;   // 2 bytes
constexpr size_t kRecordLengthAt = 10;  // 2 bytes
// Offsets in a field descriptor, one byte each.
constexpr size_t kTypeAt = dbf_format::kNameSize;
constexpr size_t kWidthAt = 16;
constexpr size_t kDecimalsAt = 17;

// The header length of a table of fields fields as the library writes it:
// the header, the descriptors and the terminator, 32 + 32 * fields + 1.
constexpr size_t header_length_for(size_t fields) {
  return dbf_format::kHeaderSize + dbf_format::kDescriptorSize * fields + 1;
}

// The offset of the descriptor of field (from 0).
constexpr size_t descriptor_at(size_t field) {
  return dbf_format::kHeaderSize + dbf_format::kDescriptorSize * field;
}

// The header's values, as unsigned as they are stored.
inline uint32_t record_count(const std::string& bytes) { return get_le(bytes, kRecordCountAt, 4); }
inline size_t header_length(const std::string& bytes) { return get_le(bytes, kHeaderLengthAt, 2); }
inline size_t record_length(const std::string& bytes) { return get_le(bytes, kRecordLengthAt, 2); }

// Sets a header value; only its low 32 (count) or 16 (lengths) bits are kept.
inline void set_record_count(std::string& bytes, uint32_t count) {
  put_le(bytes, kRecordCountAt, count, 4);
}
inline void set_header_length(std::string& bytes, uint32_t length) {
  put_le(bytes, kHeaderLengthAt, length, 2);
}
inline void set_record_length(std::string& bytes, uint32_t length) {
  put_le(bytes, kRecordLengthAt, length, 2);
}

// The fields described before the terminator (or the end of bytes).
inline size_t field_count(const std::string& bytes) {
  size_t fields = 0;
  while (descriptor_at(fields) < bytes.size() &&
         bytes[descriptor_at(fields)] != dbf_format::kTerminator)
    ++fields;
  return fields;
}

// The width byte of the descriptor of field.
inline unsigned field_width(const std::string& bytes, size_t field) {
  return uint8_t(bytes.at(descriptor_at(field) + kWidthAt));
}

// The offset of record index, its deletion flag: header length + index *
// record length, both as the header gives them.
inline size_t record_at(const std::string& bytes, size_t index) {
  return header_length(bytes) + index * record_length(bytes);
}

}  // namespace dbf_bytes

#endif  // DBF_TEST_HEADER_BYTES_H_
