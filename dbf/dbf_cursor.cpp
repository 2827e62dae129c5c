/*
 * Moves through a table's records by way of one in-memory block of the file. Moving only changes a
 * byte offset; the next access to the record checks whether the block covers it and, if not,
 * writes out the changed range and refills the block from that offset. Appending builds records in
 * the block without reading and raises the table's record count.
 */
#include "dbf/dbf_cursor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "dbf/descriptor_io.h"

namespace {

// Bytes of the file a cursor keeps in memory; at least two records.
constexpr int64_t kBlockSize = 1 << 16;

}  // namespace

DBFCursor::DBFCursor(DBFTable& table, int64_t index)
    : table_(table), position_(table.record_offset(index)) {
  // Room for two records with end markers means append() always fits after moving the block:
  // records of 40,000 bytes give 80,002 bytes, not 65,536.
  block_.resize(size_t(kLeadIn + std::max<int64_t>(kBlockSize, 2 * (table_.record_length() + 1))));
}

DBFCursor::~DBFCursor() {
  try {
    flush();
  } catch (...) {
    // Destruction may happen while another failure unwinds.
  }
}

bool DBFCursor::writable() const { return (table_.mode() & std::ios_base::out) != 0; }

int64_t DBFCursor::index_of(int64_t offset) const {
  int64_t length = table_.record_length();
  return length > 0 ? (offset - table_.header_length()) / length : 0;
}

void DBFCursor::seek(int64_t index) {
  // A byte offset in the file, not a record number. Changed bytes stay in the block until it
  // moves.
  position_ = table_.record_offset(index);
  loaded_ = false;
}

const char* DBFCursor::record() {
  if (!loaded_) {
    // Keeps an error left by an earlier call from being reported as the cause.
    errno = 0;
    if (!cover(position_, table_.record_length())) {
      const int cause = errno;
      const int64_t missing = table_.first_missing_record();
      const std::string reason = missing >= 0 ? cut_short_reason(missing, table_.record_count())
                                 : cause != 0
                                     ? "cannot be read: " + std::string(std::strerror(cause))
                                     : "";
      throw table_io_error("read record " + std::to_string(index_of(position_)) + " of",
                           table_.shown_path(), reason);
    }
    loaded_ = true;
  }
  return at(position_);
}

char* DBFCursor::record_for_update() {
  // A change that can never reach the file must not be accepted silently.
  if (!writable())
    throw table_io_error("change record " + std::to_string(index_of(position_)) + " of",
                         table_.shown_path());
  // Load before marking: cover() may flush and move the block, and the marked range must lie
  // inside the new one.
  char* bytes = const_cast<char*>(record());
  // The caller changes the bytes in the block; mark them for writing now.
  mark_dirty(position_, position_ + table_.record_length());
  return bytes;
}

void DBFCursor::next() {
  position_ += table_.record_length();
  loaded_ = false;
}

void DBFCursor::append() {
  // The record count is a signed 32-bit number in the header.
  if (!writable() || table_.record_count() == INT32_MAX)
    throw table_io_error("append a record to", table_.shown_path());
  const int64_t length = table_.record_length();
  // With header length 65, record length 10 and 3 records this is 95; the marker lands at 105,
  // where the next append overwrites it.
  const int64_t offset = table_.record_offset(table_.record_count());
  // The blank record and the end marker behind it, in one write.
  if (offset < block_start_ || offset > block_start_ + block_len_ ||
      offset + length + 1 > block_start_ + capacity()) {
    flush();
    block_start_ = offset;
    block_len_ = 0;
  }
  char* bytes = at(offset);
  std::memset(bytes, dbf_format::kBlank, size_t(length));
  bytes[length] = dbf_format::kEndMarker;
  block_len_ = std::max(block_len_, offset + length + 1 - block_start_);
  mark_dirty(offset, offset + length + 1);
  table_.count_append();
  position_ = offset;
  loaded_ = false;
}

void DBFCursor::mark_dirty(int64_t begin, int64_t end) {
  if (dirty_begin_ == dirty_end_) {
    dirty_begin_ = begin;
    dirty_end_ = end;
  } else {
    // One range spans all changes, so unchanged bytes between two changed records are rewritten as
    // the block holds them.
    dirty_begin_ = std::min(dirty_begin_, begin);
    dirty_end_ = std::max(dirty_end_, end);
  }
}

bool DBFCursor::cover(int64_t offset, int64_t size) {
  if (offset >= block_start_ && offset + size <= block_start_ + block_len_) return true;
  flush();
  block_start_ = offset;
  // Stays 0 if the read fails, so old bytes never pass for the new range.
  block_len_ = 0;
  const int64_t got = read_at(table_.descriptor(), at(offset), size_t(capacity()), offset);
  if (got < 0) return false;
  block_len_ = got;
  return block_len_ >= size;
}

void DBFCursor::flush() {
  if (dirty_begin_ == dirty_end_) return;
  const int64_t begin = dirty_begin_;
  const int64_t size = dirty_end_ - dirty_begin_;
  // Cleared before writing, so the destructor does not repeat a write that failed.
  dirty_begin_ = dirty_end_ = 0;
  if (!write_at(table_.descriptor(), at(begin), size_t(size), begin))
    throw table_io_error("write record " + std::to_string(index_of(begin)) + " of",
                         table_.shown_path(), write_failure_reason(errno));
}
