// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Reading a table on two cores: its records split in two halves, each read
// through a TypedTable (and so a cursor) of its own, both through the table's
// one descriptor, the second half on
// a thread of its own when one can be had.
#ifndef DBF_TABLE_HALVES_H_
#define DBF_TABLE_HALVES_H_

#include <cstdint>
#include <exception>
#include <future>

#include "dbf/dbf_table.h"
#include "dbf/typed_table.h"

// Calls first() while later runs, then waits for later; raises first's
// exception when first fails, else later's: the error of the earlier
// records when both halves of a table fail.
template <class First>
void run_then_join(First&& first, std::future<void>& later) {
  std::exception_ptr failure;
  try {
    first();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    later.get();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

template <class Record>
class TableHalves {
 public:
  // Binds Record's schema to table, opened for reading only, once per half.
  // Raises missing_field or type_mismatch before any record is read. The
  // table must outlive this object.
  explicit TableHalves(DBFTable& table) : first_(table), second_(table) {}

  // The table's record count, as TypedTable::size() gives it (raising
  // table_io_error for a file cut short of it).
  int32_t size() const { return first_.size(); }

  // Calls work(rows, begin, end, second) for records [0, size() / 2) with
  // second false and [size() / 2, size()) with second true, at the same
  // time, each with a TypedTable of its own, and returns when both calls
  // are done. Errors come as reading the records in order would give them:
  // when both halves fail, the first half's exception is raised.
  template <class Work>
  void read(Work&& work) {
    const int32_t count = size();
    const int32_t middle = count / 2;
    std::future<void> later = std::async(std::launch::async | std::launch::deferred,
                                         [&] { work(second_, middle, count, true); });
    run_then_join([&] { work(first_, 0, middle, false); }, later);
  }

 private:
  TypedTable<Record> first_;
  TypedTable<Record> second_;
};

#endif  // DBF_TABLE_HALVES_H_
