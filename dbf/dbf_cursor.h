// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// DBFCursor: a position in one table's records and the current record's
// bytes. A cursor reads and writes through its table's descriptor with
// positioned reads and writes, so that cursors on one table, on one thread or
// several, share the one open file without moving each other's place; it
// keeps a block of the file in memory, so that reading a table front to back or
// appending records one by one costs one system call per block, not per
// record. Changed bytes reach the file when the block is flushed: when the
// cursor moves out of it, on flush(), and when the cursor is destroyed.
#ifndef DBF_DBF_CURSOR_H_
#define DBF_DBF_CURSOR_H_

#include <cstdint>
#include <vector>

#include "dbf/dbf_table.h"

class DBFCursor {
 public:
  // A cursor on record index of table (index may equal the record count).
  // The table must outlive the cursor.
  DBFCursor(DBFTable& table, int64_t index);

  // Writes back what changed, swallowing errors; call flush() first to hear
  // of them.
  ~DBFCursor();

  DBFCursor(const DBFCursor&) = delete;
  DBFCursor& operator=(const DBFCursor&) = delete;

  // Makes record index the current record. A changed current record is
  // written back first.
  void seek(int64_t index);

  // The bytes before every record that record() gives, which may be read
  // (what they hold is no concern of the reader): a reader may load a
  // field's last 16 bytes at once.
  static constexpr int kLeadIn = 16;

  // The current record's bytes, record length of them, deletion flag first,
  // after kLeadIn readable bytes. Valid until the cursor moves. Raises table_io_error when the
  // record lies beyond the end of the file or cannot be read.
  const char* record();

  // The same bytes, for change; written back when the cursor leaves the
  // record. Raises table_io_error on a table opened without the out flag.
  char* record_for_update();

  // Writes back a changed current record and moves to the following one.
  void next();

  // Writes back a changed current record, adds a blank record at the end of
  // the table followed by the end marker, and makes it the current record.
  // Raises table_io_error on a table opened without the out flag or one
  // that holds the most records a header can count.
  void append();

  // Writes every changed byte to the file. Raises table_io_error.
  void flush();

 private:
  // Makes the block cover [offset, offset + size): what the file holds there
  // plus what was written. Returns false when the file ends before.
  bool cover(int64_t offset, int64_t size);
  // Notes that [begin, end), inside the block, must reach the file.
  void mark_dirty(int64_t begin, int64_t end);
  char* at(int64_t offset) { return block_.data() + kLeadIn + (offset - block_start_); }
  // The bytes of the file the block holds at most.
  int64_t capacity() const { return int64_t(block_.size()) - kLeadIn; }
  int64_t index_of(int64_t offset) const;
  bool writable() const;

  DBFTable& table_;
  int64_t position_;  // the current record's index
  bool loaded_ = false;

  // The block: block_len_ bytes of the file from block_start_; the bytes in
  // [dirty_begin_, dirty_end_) were changed and not yet written (offsets in
  // bytes from the start of the file), after kLeadIn bytes of no part of
  // the file. Its size is fixed at construction and reused for the
  // cursor's life.
  std::vector<char> block_;
  int64_t block_start_ = 0;
  int64_t block_len_ = 0;
  int64_t dirty_begin_ = 0;
  int64_t dirty_end_ = 0;
};

#endif  // DBF_DBF_CURSOR_H_
