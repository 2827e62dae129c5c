// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Appending many records on two cores: a second thread formats blocks of
// records while the caller's thread appends the blocks already formatted.
#ifndef DBF_BLOCK_APPEND_H_
#define DBF_BLOCK_APPEND_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "dbf/typed_table.h"

// Appends make(0), make(1), ..., make(count - 1) to table, in that order, as
// append() would. make(i) returns a Record; it is called once per record, in
// order, on a thread of its own when one can be had. Raises what append() or
// make raises, the table then holding the records appended before.
template <class Record, class Make>
void append_in_blocks(TypedTable<Record>& table, std::size_t count, Make&& make) {
  constexpr std::size_t kBlock = 4096;  // records per block
  constexpr std::size_t kAhead = 4;     // blocks formatted ahead at most
  const std::size_t length = std::size_t(table.record_length());
  const std::size_t blocks = (count + kBlock - 1) / kBlock;
  std::vector<char> ring(kAhead * kBlock * length);
  auto block_bytes = [&](std::size_t b) { return ring.data() + b % kAhead * kBlock * length; };
  auto block_end = [&](std::size_t b) { return std::min(count, (b + 1) * kBlock); };

  std::mutex lock;
  std::condition_variable changed;
  std::size_t formatted = 0, appended = 0;  // blocks
  bool stop = false;                        // appending failed
  std::exception_ptr failure;               // of formatting
  auto format_all = [&] {
    try {
      for (std::size_t b = 0; b < blocks; ++b) {
        {
          std::unique_lock<std::mutex> guard(lock);
          changed.wait(guard, [&] { return stop || b < appended + kAhead; });
          if (stop) return;
        }
        char* bytes = block_bytes(b);
        for (std::size_t i = b * kBlock; i < block_end(b); ++i, bytes += length)
          table.format(make(i), bytes);
        std::lock_guard<std::mutex> guard(lock);
        formatted = b + 1;
        changed.notify_all();
      }
    } catch (...) {
      std::lock_guard<std::mutex> guard(lock);
      failure = std::current_exception();
      changed.notify_all();
    }
  };

  std::thread formatter;
  try {
    formatter = std::thread(format_all);
  } catch (const std::system_error&) {
    // No second thread: one record after the other.
    for (std::size_t i = 0; i < count; ++i) table.append(make(i));
    return;
  }
  try {
    for (std::size_t b = 0; b < blocks; ++b) {
      {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return failure || b < formatted; });
        if (b >= formatted) break;
      }
      const char* bytes = block_bytes(b);
      for (std::size_t i = b * kBlock; i < block_end(b); ++i, bytes += length)
        table.append_formatted(bytes);
      std::lock_guard<std::mutex> guard(lock);
      appended = b + 1;
      changed.notify_all();
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> guard(lock);
      stop = true;
      changed.notify_all();
    }
    formatter.join();
    throw;
  }
  formatter.join();
  if (failure) std::rethrow_exception(failure);
}

#endif  // DBF_BLOCK_APPEND_H_
