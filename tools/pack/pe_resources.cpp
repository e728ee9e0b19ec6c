// The resource section of a PE image: a three-level tree (type, name,
// language) of directories, data entries, UTF-16 names and the data.
// The image is a file the builder is given, so every offset, length and
// count in it is checked before use, and the walk is bounded.
#include "pe_resources.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace pack {
namespace {

// Indexes into the data directory table; Directory reads each one as an (RVA, size) pair, and
// ParseLayout cuts a stated directory count above kMaxDirectories down to it.
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kSecurityDirectory = 4;
constexpr uint32_t kRelocationDirectory = 5;
constexpr uint32_t kMaxDirectories = 16;
constexpr uint16_t kMaxSections = 96;
constexpr size_t kSectionHeaderSize = 40;
// Bounds the entries TreeReader visits over the whole tree, counted across every level by
// entries_seen_ rather than per directory.
constexpr uint32_t kMaxTreeEntries = 65536;
// In a directory entry's name field the high bit marks a string name and the rest gives its
// offset; in the target field it marks a subdirectory. SerializeTree sets it with the same two
// meanings.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;

// One section header's fields; header keeps the file offset of the 40-byte header so
// WriteResources can patch the address, size and pointer fields in place.
struct Section {
  size_t header = 0;  // offset of its header in the image
  uint32_t virtual_size = 0;
  uint32_t virtual_address = 0;
  uint32_t raw_size = 0;
  uint32_t raw_pointer = 0;

  // The range is the larger of the virtual and raw sizes, counted from virtual_address; the
  // subtraction runs only after the >= test, so it cannot wrap. E.g. address 0x3000 with virtual
  // 0x800 and raw 0x1000 holds 0x3C00 but not 0x4000.
  bool ContainsRva(uint32_t rva) const {
    return rva >= virtual_address && rva - virtual_address < std::max(virtual_size, raw_size);
  }
};

struct PeLayout {
  size_t optional_header = 0;
  size_t directories = 0;  // offset of the data directory table
  uint32_t directory_count = 0;
  uint32_t section_alignment = 0;
  uint32_t file_alignment = 0;
  uint32_t symbol_table = 0;
  std::vector<Section> sections;

  // Each entry is 8 bytes, RVA then size, so index 2 lies at directories + 16.
  size_t DirectoryOffset(uint32_t index) const { return directories + 8 * size_t{index}; }
};

// Zero is excluded; for 0x200, 0x200 & 0x1FF is 0, while for 0x300, 0x300 & 0x2FF is 0x200.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool ParseLayout(const ByteView& view, PeLayout& pe, std::string& error) {
  uint32_t pe_offset = 0;
  uint8_t signature[4] = {};
  // Has(pe_offset, 24) covers the 4-byte signature and the 20 bytes after it, which is why the
  // reads at +6, +12 and +20 below need no check of their own.
  if (!view.U32(0x3C, pe_offset) || !view.Has(pe_offset, 24) || !view.U8(pe_offset, signature[0]) ||
      !view.U8(pe_offset + 1, signature[1]) || !view.U8(pe_offset + 2, signature[2]) ||
      !view.U8(pe_offset + 3, signature[3]) || std::memcmp(signature, "PE\0\0", 4) != 0) {
    error = "it is no PE image";
    return false;
  }
  uint16_t section_count = 0;
  uint16_t optional_size = 0;
  uint16_t magic = 0;
  view.U16(pe_offset + 6, section_count);
  view.U32(pe_offset + 12, pe.symbol_table);
  view.U16(pe_offset + 20, optional_size);
  pe.optional_header = size_t{pe_offset} + 24;
  if (!view.U16(pe.optional_header, magic) || (magic != 0x10B && magic != 0x20B)) {
    error = "its optional header is neither PE32 nor PE32+";
    return false;
  }
  const bool plus = magic == 0x20B;
  // The directory table starts 96 or 112 bytes into the optional header, and its stated count is
  // in the 4 bytes just before it.
  pe.directories = pe.optional_header + (plus ? 112 : 96);
  uint32_t stated_count = 0;
  view.U32(pe.optional_header + (plus ? 108 : 92), stated_count);
  pe.directory_count = std::min(stated_count, kMaxDirectories);
  const size_t directories_end = pe.DirectoryOffset(pe.directory_count);
  // The capped table must end within the optional header's stated size, and that whole size must
  // lie in the file; later directory reads rely on this and go unchecked.
  if (directories_end > pe.optional_header + optional_size || !view.Has(pe.optional_header, optional_size) ||
      !view.U32(pe.optional_header + 32, pe.section_alignment) ||
      !view.U32(pe.optional_header + 36, pe.file_alignment)) {
    error = "its optional header is cut short";
    return false;
  }
  // WriteResources aligns with AlignUp and PadTo on these values, so both must be nonzero powers
  // of two, with the section alignment the larger.
  if (!IsPowerOfTwo(pe.file_alignment) || !IsPowerOfTwo(pe.section_alignment) ||
      pe.section_alignment < pe.file_alignment) {
    error = "its section and file alignments are not sound";
    return false;
  }
  // The section table follows the optional header at its stated size, not at a size implied by the
  // magic.
  const size_t table = pe.optional_header + optional_size;
  // The whole table must lie in the file, so the header reads in the loop need no checks.
  if (section_count > kMaxSections || !view.Has(table, size_t{section_count} * kSectionHeaderSize)) {
    error = "its section table is damaged";
    return false;
  }
  for (uint16_t i = 0; i < section_count; ++i) {
    Section s;
    s.header = table + size_t{i} * kSectionHeaderSize;
    view.U32(s.header + 8, s.virtual_size);
    view.U32(s.header + 12, s.virtual_address);
    view.U32(s.header + 16, s.raw_size);
    view.U32(s.header + 20, s.raw_pointer);
    // Sections with no raw bytes are not checked against the file; every other section must lie in
    // it, which ReadResources and WriteResources rely on when they slice and copy section bytes.
    if (s.raw_size > 0 && !view.Has(s.raw_pointer, s.raw_size)) {
      error = "section " + std::to_string(i + 1) + " lies outside the file";
      return false;
    }
    // Addresses must rise strictly, so index order is address order; WriteResources takes the
    // sections after the resource section's index to be the ones placed after it.
    if (!pe.sections.empty() && s.virtual_address <= pe.sections.back().virtual_address) {
      error = "its sections are not in address order";
      return false;
    }
    pe.sections.push_back(s);
  }
  return true;
}

// An index at or past the capped count reads as RVA 0 and size 0, the same as an empty entry, so
// callers only need to test the size.
void Directory(const ByteView& view, const PeLayout& pe, uint32_t index, uint32_t& rva, uint32_t& size) {
  rva = 0;
  size = 0;
  if (index >= pe.directory_count) return;
  view.U32(pe.DirectoryOffset(index), rva);
  view.U32(pe.DirectoryOffset(index) + 4, size);
}

// Returns the first section in address order whose range holds the RVA, and null when none does.
const Section* SectionOf(const PeLayout& pe, uint32_t rva) {
  for (const Section& s : pe.sections)
    if (s.ContainsRva(rva)) return &s;
  return nullptr;
}

// Reads the tree below the resource directory; offsets are relative to it.
class TreeReader {
 public:
  // The references must outlive the reader. tree holds the resource directory's bytes, so every
  // check made through tree_ is relative to its start, while data bytes are read through image.
  TreeReader(const ByteView& image, const PeLayout& pe, std::span<const uint8_t> tree,
             std::vector<Resource>& resources, std::string& error)
      : image_(image), pe_(pe), tree_(tree), resources_(resources), error_(error) {}

  // The root is level 0 and has no type or name yet; each level passes its own ID down.
  bool Read() { return ReadDirectory(0, 0, {}, {}); }

 private:
  bool Fail(const std::string& why) {
    error_ = "its resources are damaged: " + why;
    return false;
  }
  bool ReadName(uint32_t field, ResourceId& id);
  bool ReadDirectory(uint32_t offset, int level, const ResourceId& type, const ResourceId& name);
  bool ReadData(uint32_t offset, const ResourceId& type, const ResourceId& name, uint16_t language);

  const ByteView& image_;
  const PeLayout& pe_;
  ByteView tree_;
  std::vector<Resource>& resources_;
  std::string& error_;
  // One count for the whole walk, raised before each entry is read.
  uint32_t entries_seen_ = 0;
};

// A clear high bit means a number, which must fit in 16 bits. A set bit gives the offset of a
// 16-bit length followed by that many UTF-16 code units; e.g. 0x80000120 reads the length at 0x120
// and the text from 0x122.
bool TreeReader::ReadName(uint32_t field, ResourceId& id) {
  if ((field & kSubdirectoryBit) == 0) {
    if (field > 0xFFFF) return Fail("a numeric name above 65535");
    id.id = static_cast<uint16_t>(field);
    return true;
  }
  const uint32_t at = field & ~kSubdirectoryBit;
  uint16_t length = 0;
  // A zero length is refused because an empty name would make IsName report a number; the bound is
  // checked in 64 bits so at + 2 + 2 * length cannot wrap.
  if (!tree_.U16(at, length) || length == 0 || !tree_.Has(uint64_t{at} + 2, uint64_t{length} * 2))
    return Fail("a name outside the resource directory");
  for (uint16_t i = 0; i < length; ++i) {
    uint16_t c = 0;
    tree_.U16(uint64_t{at} + 2 + 2 * uint64_t{i}, c);
    id.name += static_cast<char16_t>(c);
  }
  return true;
}

// A directory is a 16-byte header, with the named and numbered entry counts at 12 and 14, followed
// by their 8-byte entries; the level decides what the targets must be.
bool TreeReader::ReadDirectory(uint32_t offset, int level, const ResourceId& type, const ResourceId& name) {
  uint16_t named = 0;
  uint16_t numbered = 0;
  if (!tree_.U16(uint64_t{offset} + 12, named) || !tree_.U16(uint64_t{offset} + 14, numbered))
    return Fail("a directory outside the resource directory");
  const uint32_t count = uint32_t{named} + numbered;
  if (!tree_.Has(uint64_t{offset} + 16, uint64_t{count} * 8))
    return Fail("a directory runs past the resource directory");
  for (uint32_t i = 0; i < count; ++i) {
    // Shared subdirectories could multiply the walk: it stops at a bound.
    if (++entries_seen_ > kMaxTreeEntries) return Fail("too many entries");
    uint32_t name_field = 0;
    uint32_t target = 0;
    tree_.U32(uint64_t{offset} + 16 + 8 * uint64_t{i}, name_field);
    tree_.U32(uint64_t{offset} + 20 + 8 * uint64_t{i}, target);
    ResourceId id;
    if (!ReadName(name_field, id)) return false;
    // Levels 0 and 1 must point to subdirectories and level 2 to data entries. Because a level-2
    // directory cannot lead further, recursion stops three deep even when offsets loop back.
    const bool subdirectory = (target & kSubdirectoryBit) != 0;
    if (subdirectory != (level < 2)) return Fail("a tree deeper or shallower than type, name, language");
    bool ok = true;
    // The type found at level 0 and the name found at level 1 are carried down the recursion, so
    // each data entry is recorded with all three keys.
    if (level == 0)
      ok = ReadDirectory(target & ~kSubdirectoryBit, 1, id, {});
    else if (level == 1)
      ok = ReadDirectory(target & ~kSubdirectoryBit, 2, type, id);
    else if (id.IsName())
      ok = Fail("a language given by name");
    else
      ok = ReadData(target, type, name, id.id);
    if (!ok) return false;
  }
  return true;
}

// A data entry holds the data's RVA, its size and a code page. The RVA is an image address, which
// is mapped to file bytes through the section that holds it.
bool TreeReader::ReadData(uint32_t offset, const ResourceId& type, const ResourceId& name,
                          uint16_t language) {
  uint32_t rva = 0;
  uint32_t size = 0;
  uint32_t code_page = 0;
  if (!tree_.U32(offset, rva) || !tree_.U32(uint64_t{offset} + 4, size) ||
      !tree_.U32(uint64_t{offset} + 8, code_page))
    return Fail("a data entry outside the resource directory");
  const Section* section = SectionOf(pe_, rva);
  // E.g. for a section at address 0x5000 with raw bytes at 0x1400, RVA 0x5230 lies 0x230 in, so
  // the data starts at file offset 0x1630 and its size must fit within raw_size from there.
  const uint64_t within = section ? uint64_t{rva} - section->virtual_address : 0;
  if (!section || within + size > section->raw_size ||
      !image_.Has(uint64_t{section->raw_pointer} + within, size))
    return Fail("data outside the file");
  const auto data = image_.Slice(section->raw_pointer + within, size);
  // The bytes are copied out, so no resource points into the image.
  resources_.push_back(Resource{type, name, language, code_page, Bytes(data.begin(), data.end())});
  return true;
}

// Named entries first, by their UTF-16 text; then numbers, ascending: the
// order the loader's search expects.
bool IdLess(const ResourceId& a, const ResourceId& b) {
  // A name sorts before any number; names compare by their UTF-16 code units and numbers by value.
  if (a.IsName() != b.IsName()) return a.IsName();
  return a.IsName() ? a.name < b.name : a.id < b.id;
}

// The offset fields are positions within the serialized tree, filled in by SerializeTree's layout
// pass.
struct NameNode {
  ResourceId name;
  std::vector<const Resource*> languages;
  size_t offset = 0;  // of its language directory
};
struct TypeNode {
  ResourceId type;
  std::vector<NameNode> names;
  size_t offset = 0;  // of its name directory
};

// A 16-byte header plus 8 bytes per entry, so 3 entries need 40 bytes.
size_t DirectorySize(size_t entries) { return 16 + 8 * entries; }

// The section's bytes for the resources, placed at `section_rva`.
bool SerializeTree(const std::vector<Resource>& resources, uint32_t section_rva, Bytes& out,
                   std::string& error) {
  // Pointers into resources, which must not change while the tree is built.
  std::vector<const Resource*> sorted;
  for (const Resource& r : resources) sorted.push_back(&r);
  // The sort is stable, so resources with equal keys keep their input order and end up next to
  // each other, which the duplicate test below relies on.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) {
    if (!(a->type == b->type)) return IdLess(a->type, b->type);
    if (!(a->name == b->name)) return IdLess(a->name, b->name);
    return a->language < b->language;
  });
  std::vector<TypeNode> types;
  for (const Resource* r : sorted) {
    // After sorting, each type, and each name within it, is contiguous, so a new node starts only
    // when the key differs from the last one.
    if (types.empty() || !(types.back().type == r->type)) types.push_back({r->type, {}, 0});
    auto& names = types.back().names;
    if (names.empty() || !(names.back().name == r->name)) names.push_back({r->name, {}, 0});
    // Only the previous language needs comparing, because duplicates are adjacent after the sort.
    if (!names.back().languages.empty() && names.back().languages.back()->language == r->language) {
      error = "two resources share type, name and language";
      return false;
    }
    names.back().languages.push_back(r);
  }

  // Layout: directories level by level, data entries, names, then the data.
  size_t offset = DirectorySize(types.size());
  // The types' name directories follow the root. E.g. with two types of 3 and 1 names, the root
  // takes 32 bytes, their directories sit at 32 (40 bytes) and 72 (24 bytes), and the language
  // directories start at 96.
  for (TypeNode& t : types) {
    t.offset = offset;
    offset += DirectorySize(t.names.size());
  }
  for (TypeNode& t : types)
    for (NameNode& n : t.names) {
      n.offset = offset;
      offset += DirectorySize(n.languages.size());
    }
  // Each data entry takes 16 bytes: RVA, size, code page and a fourth field that stays zero.
  std::map<const Resource*, size_t> entry_offsets;
  for (const Resource* r : sorted) {
    entry_offsets[r] = offset;
    offset += 16;
  }
  // Keyed by the text, so a name used by several types or names is stored once and every entry
  // refers to that one copy.
  std::map<std::u16string, size_t> name_offsets;
  auto place_name = [&](const ResourceId& id) {
    // emplace fails for a text that is already placed, and then no room is added; a name takes a
    // 2-byte length plus 2 bytes per code unit.
    if (id.IsName() && name_offsets.emplace(id.name, offset).second) offset += 2 + 2 * id.name.size();
  };
  for (const TypeNode& t : types) {
    place_name(t.type);
    for (const NameNode& n : t.names) place_name(n.name);
  }
  std::map<const Resource*, size_t> data_offsets;
  for (const Resource* r : sorted) {
    // Each resource's data starts on an 8-byte boundary.
    offset = Narrow<size_t>(AlignUp(offset, 8));
    data_offsets[r] = offset;
    offset += r->data.size();
  }
  // Keeps section_rva plus any offset within 31 bits, so the 32-bit RVAs written below cannot
  // overflow.
  if (offset + section_rva > 0x7FFFFFFF) {
    error = "the resources are too large";
    return false;
  }

  // Starting from zeros leaves padding, the directory headers' other fields and each data entry's
  // fourth field at zero.
  out.assign(offset, 0);
  auto name_field = [&](const ResourceId& id) {
    // A name is referenced by its string's offset with the high bit set, which is how ReadName
    // reads it back; a number is written as it is.
    return id.IsName() ? kSubdirectoryBit | Narrow<uint32_t>(name_offsets.at(id.name)) : uint32_t{id.id};
  };
  // Writes one directory at `at`. The first `named` entries must be the named ones, which holds
  // because IdLess sorts names first.
  auto directory = [&](size_t at, size_t count, const auto& name_of, const auto& target_of, size_t named) {
    PutLE16(out, at + 12, static_cast<uint16_t>(named));
    PutLE16(out, at + 14, static_cast<uint16_t>(count - named));
    for (size_t i = 0; i < count; ++i) {
      PutLE32(out, at + 16 + 8 * i, name_of(i));
      PutLE32(out, at + 20 + 8 * i, target_of(i));
    }
  };
  auto named_count = [](const auto& nodes, const auto& id_of) {
    return static_cast<size_t>(
        std::count_if(nodes.begin(), nodes.end(), [&](const auto& n) { return id_of(n).IsName(); }));
  };
  // The root lists the types, each pointing to its name directory.
  directory(
      0, types.size(), [&](size_t i) { return name_field(types[i].type); },
      [&](size_t i) { return kSubdirectoryBit | Narrow<uint32_t>(types[i].offset); },
      named_count(types, [](const TypeNode& t) -> const ResourceId& { return t.type; }));
  for (const TypeNode& t : types) {
    directory(
        t.offset, t.names.size(), [&](size_t i) { return name_field(t.names[i].name); },
        [&](size_t i) { return kSubdirectoryBit | Narrow<uint32_t>(t.names[i].offset); },
        named_count(t.names, [](const NameNode& n) -> const ResourceId& { return n.name; }));
    // Language directories hold only numbers, and their targets are data entry offsets without the
    // subdirectory bit, which is how ReadDirectory recognises data entries at level 2.
    for (const NameNode& n : t.names)
      directory(
          n.offset, n.languages.size(), [&](size_t i) { return uint32_t{n.languages[i]->language}; },
          [&](size_t i) { return Narrow<uint32_t>(entry_offsets.at(n.languages[i])); }, 0);
  }
  // The entry records the data's RVA, section_rva plus its offset, rather than a tree offset;
  // ReadData maps it back through the section.
  for (const Resource* r : sorted) {
    const size_t at = entry_offsets.at(r);
    PutLE32(out, at, section_rva + Narrow<uint32_t>(data_offsets.at(r)));
    PutLE32(out, at + 4, Narrow<uint32_t>(r->data.size()));
    PutLE32(out, at + 8, r->code_page);
    std::copy(r->data.begin(), r->data.end(), out.begin() + static_cast<std::ptrdiff_t>(data_offsets.at(r)));
  }
  // Each string is written once, length first, with no terminator.
  for (const auto& [name, at] : name_offsets) {
    PutLE16(out, at, static_cast<uint16_t>(name.size()));
    for (size_t i = 0; i < name.size(); ++i) PutLE16(out, at + 2 + 2 * i, static_cast<uint16_t>(name[i]));
  }
  return true;
}

// The PE checksum: 16-bit words summed with end-around carry, the checksum
// field itself left out, plus the file's length.
uint32_t PeChecksum(const Bytes& image, size_t checksum_offset) {
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    // The checksum field's 4 bytes, two 16-bit words, are left out of the sum.
    if (i == checksum_offset || i == checksum_offset + 2) continue;
    // An odd final byte counts as a word's low byte with a zero high byte.
    const uint32_t high = i + 1 < image.size() ? uint32_t{image[i + 1]} << 8 : 0;
    sum += uint32_t{image[i]} | high;
    // Folding the carry into the low 16 bits after each word keeps the sum small and makes the
    // carry end-around.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The file length is added last: a folded sum of 0x1234 for a 0x600-byte file gives 0x1834.
  return static_cast<uint32_t>(sum + image.size());
}

}  // namespace

// The list is cleared first; on failure it may still hold the resources read before the damage was
// found.
bool ReadResources(std::span<const uint8_t> image, std::vector<Resource>& resources, std::string& error) {
  resources.clear();
  const ByteView view(image);
  PeLayout pe;
  if (!ParseLayout(view, pe, error)) return false;
  uint32_t rva = 0;
  uint32_t size = 0;
  Directory(view, pe, kResourceDirectory, rva, size);
  // An image with no resource directory gives an empty list, not an error.
  if (size == 0) return true;
  const Section* section = SectionOf(pe, rva);
  const uint64_t within = section ? uint64_t{rva} - section->virtual_address : 0;
  // The whole directory must lie within the section's raw bytes, which ParseLayout already placed
  // inside the file, so the slice stays in bounds.
  if (!section || within + size > section->raw_size) {
    error = "its resource directory lies outside its sections";
    return false;
  }
  const auto tree = view.Slice(section->raw_pointer + within, size);
  return TreeReader(view, pe, tree, resources, error).Read();
}

// The image is replaced only at the very end, so on any failure it is left as it was.
bool WriteResources(Bytes& image, const std::vector<Resource>& resources, std::string& error) {
  const ByteView view(image);
  PeLayout pe;
  if (!ParseLayout(view, pe, error)) return false;
  uint32_t resource_rva = 0;
  uint32_t resource_size = 0;
  uint32_t rva = 0;
  uint32_t size = 0;
  Directory(view, pe, kResourceDirectory, resource_rva, resource_size);
  Directory(view, pe, kSecurityDirectory, rva, size);
  if (size != 0) {
    error =
        "it is signed (branding would break the signature): brand an unsigned stub and sign the setup file";
    return false;
  }
  if (pe.symbol_table != 0) {
    error = "it carries a symbol table: use the stripped stub";
    return false;
  }
  // The resource section is the one that starts exactly at the resource directory's RVA; a
  // directory in the middle of a section does not count.
  const auto found = std::find_if(pe.sections.begin(), pe.sections.end(),
                                  [&](const Section& s) { return s.virtual_address == resource_rva; });
  if (resource_size == 0 || found == pe.sections.end()) {
    error = "it has no resource section of its own";
    return false;
  }
  const size_t index = static_cast<size_t>(found - pe.sections.begin());
  // A copy that keeps the old raw size and pointer after the headers in out have been rewritten.
  const Section resources_section = *found;
  // What follows the resources must be movable: only the base relocations,
  // which nothing but their directory entry addresses.
  uint32_t relocation_rva = 0;
  Directory(view, pe, kRelocationDirectory, relocation_rva, size);
  // Since addresses rise strictly, at most one following section can start at the relocation RVA,
  // so at most one section is moved.
  for (size_t i = index + 1; i < pe.sections.size(); ++i) {
    if (pe.sections[i].virtual_address != relocation_rva) {
      error = "section " + std::to_string(i + 1) + " follows the resources and holds more than relocations";
      return false;
    }
  }
  // Every other data directory must point before the resource section, or outside every section
  // (holder is null), because the resource section is rewritten and what follows it moves.
  for (uint32_t d = 0; d < pe.directory_count; ++d) {
    Directory(view, pe, d, rva, size);
    if (size == 0 || d == kResourceDirectory || d == kRelocationDirectory) continue;
    const Section* holder = SectionOf(pe, rva);
    if (holder && holder->virtual_address >= resource_rva) {
      error = "data directory " + std::to_string(d) + " lies in or after the resources";
      return false;
    }
  }
  // The end of the last section's raw bytes must be the end of the file, because any bytes after
  // it would be lost when the file is rebuilt from its sections.
  uint64_t file_end = 0;
  for (const Section& s : pe.sections)
    if (s.raw_size > 0) file_end = std::max(file_end, uint64_t{s.raw_pointer} + s.raw_size);
  // A nonzero, file-aligned pointer lets the new section start exactly where the old one did.
  if (file_end != image.size() || resources_section.raw_pointer == 0 ||
      resources_section.raw_pointer % pe.file_alignment != 0) {
    error = "it has " + std::to_string(image.size() - std::min<uint64_t>(file_end, image.size())) +
            " bytes after its last section, or its resources are not aligned";
    return false;
  }

  // The tree is built for the same RVA, so the resource section keeps its address.
  Bytes tree;
  if (!SerializeTree(resources, resource_rva, tree, error)) return false;
  auto at = [&image](uint64_t offset) { return image.begin() + static_cast<std::ptrdiff_t>(offset); };
  // Everything before the resource section's raw bytes, headers included, is copied and then
  // patched in place.
  Bytes out(image.begin(), at(resources_section.raw_pointer));
  out.insert(out.end(), tree.begin(), tree.end());
  PadTo(out, pe.file_alignment);
  const auto tree_size = Narrow<uint32_t>(tree.size());
  // E.g. a tree of 0x1234 bytes with a file alignment of 0x200 is padded to a raw size of 0x1400.
  const auto raw_size = Narrow<uint32_t>(out.size() - resources_section.raw_pointer);
  // The header fields at 8 and 16 are the virtual and raw sizes, as ParseLayout read them; the
  // virtual size and the directory keep the unpadded tree size.
  PutLE32(out, resources_section.header + 8, tree_size);
  PutLE32(out, resources_section.header + 16, raw_size);
  PutLE32(out, pe.DirectoryOffset(kResourceDirectory) + 4, tree_size);

  // The next section starts at the first section-aligned address after the new tree: RVA 0x6000
  // with 0x1234 bytes and an alignment of 0x1000 gives 0x8000.
  uint64_t next_rva = AlignUp(uint64_t{resource_rva} + tree_size, pe.section_alignment);
  // With no section after the resources, the image ends right after them.
  uint64_t image_end = next_rva;
  for (size_t i = index + 1; i < pe.sections.size(); ++i) {
    const Section& s = pe.sections[i];
    const auto moved_rva = static_cast<uint32_t>(next_rva);
    const auto moved_raw = Narrow<uint32_t>(out.size());
    // The relocations are copied from the old image, and their header and directory entry are
    // pointed at the new place; their contents stay as they were.
    out.insert(out.end(), at(s.raw_pointer), at(uint64_t{s.raw_pointer} + s.raw_size));
    PadTo(out, pe.file_alignment);
    PutLE32(out, s.header + 12, moved_rva);
    PutLE32(out, s.header + 20, moved_raw);
    PutLE32(out, pe.DirectoryOffset(kRelocationDirectory), moved_rva);
    next_rva = AlignUp(uint64_t{moved_rva} + std::max(s.virtual_size, s.raw_size), pe.section_alignment);
    image_end = next_rva;
  }
  if (image_end > 0xFFFFFFFF) {
    error = "the image would be too large";
    return false;
  }
  PutLE32(out, pe.optional_header + 56, static_cast<uint32_t>(image_end));  // SizeOfImage
  uint32_t initialized = 0;
  ByteView(out).U32(pe.optional_header + 8, initialized);
  // Initialized data changes by the difference in raw size, and unsigned arithmetic also gives the
  // right result when the section shrinks: 0x5000 - 0x2000 + 0x1400 = 0x4400.
  PutLE32(out, pe.optional_header + 8, initialized - resources_section.raw_size + raw_size);
  uint32_t checksum = 0;
  ByteView(out).U32(pe.optional_header + 64, checksum);
  // A zero checksum stays zero; any other value is recomputed over the finished image.
  if (checksum != 0) PutLE32(out, pe.optional_header + 64, PeChecksum(out, pe.optional_header + 64));
  image = std::move(out);
  return true;
}

}  // namespace pack
