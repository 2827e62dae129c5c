// Part of dbf/, the subsystem of dBase tables: every table is read and written through it.
// Whole reads and writes at an offset of an open file, retried through
// interruptions and partial transfers. Positioned, so that threads sharing
// one descriptor never move each other's place in the file.
#ifndef DBF_DESCRIPTOR_IO_H_
#define DBF_DESCRIPTOR_IO_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Reads up to size bytes at offset into bytes; returns how many were read
// (fewer only at the end of the file), or -1 when a read fails.
int64_t read_at(int descriptor, void* bytes, size_t size, int64_t offset);

// Writes size bytes at offset; false when any of them could not be written,
// errno then telling why.
bool write_at(int descriptor, const void* bytes, size_t size, int64_t offset);

// Why a write or flush failed, from its errno, as a phrase whose subject is
// the file: "cannot be written: the disk is full".
std::string write_failure_reason(int cause);

#endif  // DBF_DESCRIPTOR_IO_H_
