/*
 * Ties the members of a record type to the columns of a table by name, then moves records between
 * an object in memory and the raw bytes of a table record. Binding does the lookups and checks
 * once and sorts the fields into those the batch number routines can take and the rest. Reading
 * and writing then walk these lists, and a field that a batch declines falls back to the general
 * routines. Members are reached by byte offset through a void pointer, so the object must be of
 * the type the schema describes.
 */
#include "dbf/record_schema.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dbf/number_text.h"

namespace {

bool accepts(char type, char kind) {
  if (type == 'C') return kind == kTextKind;
  if (type == 'N' || type == 'F') return kind == kNumberKind;
  return false;
}

}  // namespace

// __cxa_demangle returns a malloc'ed buffer, hence the copy into name before the free. If it
// fails, the mangled name serves.
std::string RecordSchema::record_type_name(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : type.name();
  std::free(readable);
  return name;
}

RecordBinding RecordBinding::bind(const RecordSchema& schema, const DBFTable& table) {
  // An empty schema would bind no field and read every record as zeros.
  if (schema.fields().empty()) throw unregistered_record(schema.record_type());
  RecordBinding binding;
  binding.fields_.reserve(schema.fields().size());
  for (const SchemaField& s : schema.fields()) {
    // Byte 0 of a dBase record is the deletion flag, so columns start at 1: after widths 10 and 8,
    // the third lies at 19. Of two columns with the same name the first is bound.
    int64_t offset = 1;
    const DBFFieldDesc* found = nullptr;
    for (const DBFFieldDesc& field : table.fields()) {
      if (field.name == s.name) {
        found = &field;
        break;
      }
      offset += field.width;
    }
    if (found == nullptr) throw missing_field(s.name, table.shown_path());
    if (!accepts(found->type, s.kind))
      throw type_mismatch(s.name, s.kind, found->type, table.shown_path());
    // Only a field list built with negative widths, or wider than the 16-bit
    // record length, puts a field outside the record.
    if (found->width < 0 || offset < 1 || offset + int64_t{found->width} > table.record_length())
      throw DBFException();
    binding.fields_.push_back(
        BoundField{s.kind, s.member, int(offset), found->type, found->width, found->decimals});
  }
  for (size_t i = 0; i < binding.fields_.size(); ++i) {
    const BoundField& f = binding.fields_[i];
    binding.readers_.emplace_back(f.kind == kNumberKind ? f.width : 0, f.decimals);
    // A reader loads the 16 bytes that end with the field, so a field at offset 1 with width 8,
    // ending at 9, needs 7 readable bytes before the record.
    binding.lead_ins_.push_back(std::max(0, 16 - (f.offset + f.width)));
    if (f.kind == kNumberKind && f.width >= 1 && f.width <= 16 && f.decimals >= 0 &&
        f.decimals <= 15) {
      binding.fast_.push_back(FastNumberField{binding.readers_.back(), f.offset, f.member});
      binding.fast_index_.push_back(i);
      binding.fast_lead_in_ = std::max(binding.fast_lead_in_, binding.lead_ins_.back());
    } else {
      binding.others_.push_back(i);
    }
  }
  binding.record_length_ = table.record_length();
  std::vector<int>& order = binding.backwards_;
  for (int i = 0; i < int(binding.fields_.size()); ++i) order.push_back(i);
  // Highest offset first, because format_fixed_into may spill over the bytes before its field,
  // which fields written later then set right. The stable sort keeps schema order between members
  // bound to one column, so the last of them wins.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return binding.fields_[size_t(a)].offset > binding.fields_[size_t(b)].offset;
  });
  // In reverse the order gives rising offsets, so touching or overlapping fields merge: offset 1
  // width 10 and offset 11 width 8 become one span of begin 1, size 18.
  for (auto i = order.rbegin(); i != order.rend(); ++i) {
    const BoundField& f = binding.fields_[size_t(*i)];
    std::vector<Span>& spans = binding.spans_;
    if (!spans.empty() && f.offset <= spans.back().begin + spans.back().size)
      spans.back().size = std::max(spans.back().size, f.offset + f.width - spans.back().begin);
    else if (f.width > 0)
      spans.push_back({f.offset, f.width});
  }
  int widths = 0, covered = 0;
  for (const BoundField& f : binding.fields_) widths += f.width;
  for (const Span& s : binding.spans_) covered += s.size;
  // Two members bound to one 10-byte column give widths 20 but covered 10. Only without such
  // overlap may write_fields take the batch fields ahead of the others.
  binding.formats_apart_ = widths == covered;
  for (const int i : order) {
    const BoundField& f = binding.fields_[size_t(i)];
    if (f.kind == kNumberKind && f.type != 'F' && formats_fast(f.width, f.decimals)) {
      binding.fast_format_.push_back(
          FastFormatField{f.offset + f.width, f.member, f.width, f.decimals});
      binding.fast_format_index_.push_back(size_t(i));
    } else {
      binding.format_others_.push_back(size_t(i));
    }
  }
  return binding;
}

namespace {

// Sets the text member that f binds from the record bytes, trailing blanks
// left out.
void read_text(const BoundField& f, const char* bytes, char* base) {
  const char* text = bytes + f.offset;
  size_t n = size_t(f.width);
  while (n > 0 && text[n - 1] == ' ') --n;
  // assign() reuses the member's storage from record to record.
  reinterpret_cast<std::string*>(base + f.member)->assign(text, n);
}

// Sets the member that f binds, a text or a number that the fast reading
// does not take, from the record bytes.
void read_other(const BoundField& f, const char* bytes, char* base) {
  if (f.kind == kNumberKind)
    *reinterpret_cast<double*>(base + f.member) = read_number(bytes + f.offset, size_t(f.width));
  else
    read_text(f, bytes, base);
}

}  // namespace

void RecordBinding::read_record(const char* bytes, void* object) const {
  read_record_after(0, bytes, object);
}

// lead_in is how many bytes before bytes[0] may be read. If it is too small for the neediest batch
// field, the batch is skipped and each number field uses its own reader where its own need is met.
void RecordBinding::read_record_after(int lead_in, const char* bytes, void* object) const {
  char* base = static_cast<char*>(object);
  if (lead_in >= fast_lead_in_) {
    for (size_t first = 0; first < fast_.size(); first += 64) {
      const int count = int(std::min<size_t>(64, fast_.size() - first));
      // The mask holds one bit per field, hence blocks of 64. Each pass handles the lowest set bit
      // and clears it: 0b1010 gives fields 1 and 3 of the block.
      for (uint64_t declined = read_number_fields(&fast_[first], count, bytes, base); declined != 0;
           declined &= declined - 1)
        read_other(fields_[fast_index_[first + size_t(__builtin_ctzll(declined))]], bytes, base);
    }
    for (const size_t i : others_) read_other(fields_[i], bytes, base);
    return;
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    const BoundField& f = fields_[i];
    if (f.kind == kNumberKind && lead_ins_[i] <= lead_in &&
        readers_[i].read(bytes + f.offset, reinterpret_cast<double*>(base + f.member)))
      continue;
    read_other(f, bytes, base);
  }
}

// scans needs room for one entry per number field; they are filled in schema order, with text
// fields taking none.
void RecordBinding::read_record(const char* bytes, void* object, NumberScan* scans) const {
  char* base = static_cast<char*>(object);
  for (const BoundField& f : fields_) {
    const char* text = bytes + f.offset;
    if (f.kind == kNumberKind) {
      *scans = scan_number(text, size_t(f.width));
      *reinterpret_cast<double*>(base + f.member) = scans->value;
      ++scans;
    } else {
      read_text(f, bytes, base);
    }
  }
}

namespace {

// Writes the member of the record at base that f binds into its field of the
// record bytes.
inline void write_field(const BoundField& f, const char* base, char* bytes) {
  char* field = bytes + f.offset;
  if (f.kind == kNumberKind) {
    format_number(*reinterpret_cast<const double*>(base + f.member), f.type, f.width, f.decimals,
                  field);
  } else {
    const std::string& text = *reinterpret_cast<const std::string*>(base + f.member);
    // Text longer than the field is cut to its width; shorter text is padded with blanks, which
    // read_text drops again.
    const size_t n = std::min(text.size(), size_t(f.width));
    std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', size_t(f.width) - n);
  }
}

// Writes the member of the record at base that f binds into its field of a
// record laid out in a buffer of its own (format_fixed_into).
template <bool kBlankNaN>
void write_laid_out(const BoundField& f, const char* base, char* record) {
  if (f.kind == kNumberKind) {
    const double value = *reinterpret_cast<const double*>(base + f.member);
    char* const end = record + f.offset + f.width;
    // Tested first, since the general formatting would fill the field with stars for a NaN.
    if (kBlankNaN && std::isnan(value))
      std::memset(end - f.width, ' ', size_t(f.width));
    else if (f.type == 'F')
      write_field(f, base, record);
    else if (!format_fixed_into(value, f.width, f.decimals, end))
      format_number_general(value, f.type, f.width, f.decimals, end - f.width);
  } else {
    write_field(f, base, record);
  }
}

// The longest record laid out in a buffer on the stack.
constexpr int kLaidOutRecord = 1024;

}  // namespace

template <bool kBlankNaN>
void RecordBinding::write_fields(const void* object, char* bytes) const {
  const char* base = static_cast<const char*>(object);
  // Longer records are written in place in schema order, which works because write_field stays
  // within its field.
  if (record_length_ > kLaidOutRecord) {
    for (const BoundField& f : fields_) {
      if (kBlankNaN && f.kind == kNumberKind &&
          std::isnan(*reinterpret_cast<const double*>(base + f.member)))
        std::memset(bytes + f.offset, ' ', size_t(f.width));
      else
        write_field(f, base, bytes);
    }
    return;
  }
  char buffer[kFormatSpill + kLaidOutRecord];
  // The room in front takes the spill of fields near the start of the record.
  char* const record = buffer + kFormatSpill;
  if (formats_apart_) {
    for (size_t first = 0; first < fast_format_.size(); first += 64) {
      const int count = int(std::min<size_t>(64, fast_format_.size() - first));
      for (uint64_t declined = format_number_fields(&fast_format_[first], count, base, record);
           declined != 0; declined &= declined - 1)
        write_laid_out<kBlankNaN>(
            fields_[fast_format_index_[first + size_t(__builtin_ctzll(declined))]], base, record);
    }
    // These follow the batch, whose spills may have overwritten their bytes.
    for (const size_t i : format_others_) write_laid_out<kBlankNaN>(fields_[i], base, record);
  } else {
    for (const int i : backwards_) write_laid_out<kBlankNaN>(fields_[size_t(i)], base, record);
  }
  // Only bound spans are copied, so the deletion flag and unbound columns in bytes keep their
  // contents, and spill or unset buffer bytes between spans never get out.
  for (const Span& s : spans_) std::memcpy(bytes + s.begin, record + s.begin, size_t(s.size));
}

void RecordBinding::write_record(const void* object, char* bytes) const {
  write_fields<false>(object, bytes);
}

// A NaN leaves its field blank instead of starred; read_number gives 0 for either.
void RecordBinding::write_record_blank_nan(const void* object, char* bytes) const {
  write_fields<true>(object, bytes);
}
