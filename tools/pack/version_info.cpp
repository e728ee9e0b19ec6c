// Laying out VS_VERSIONINFO: nested blocks of length, value length, type,
// UTF-16 key and value, each aligned to 32 bits.
#include "version_info.h"

#include <vector>

#include "unicode_text.h"

namespace pack {
namespace {

// One block of the resource. value holds bytes already encoded, so text values keep their
// terminating zero.
struct Node {
  std::u16string key;
  uint16_t type = 1;  // 1 text, 0 binary
  Bytes value;
  uint16_t value_length = 0;  // in characters for text, in bytes for binary
  std::vector<Node> children;
};

// UTF-16LE code units, followed by the terminating zero unit.
void AppendText(Bytes& out, const std::u16string& text) {
  for (char16_t c : text) AppendLE16(out, static_cast<uint16_t>(c));
  AppendLE16(out, 0);
}

// False when a length does not fit its 16 bits.
bool Serialize(const Node& node, Bytes& out) {
  // Six header bytes are reserved and filled in last, once the length is known. The length covers
  // the key, the padding, the value and the children, but not padding after the last child. A
  // block over 0xFFFF bytes fails every enclosing call.
  const size_t start = out.size();
  out.resize(start + 6);
  AppendText(out, node.key);
  PadTo(out, 4);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const Node& child : node.children) {
    PadTo(out, 4);
    if (!Serialize(child, out)) return false;
  }
  const size_t length = out.size() - start;
  if (length > 0xFFFF) return false;
  PutLE16(out, start, static_cast<uint16_t>(length));
  PutLE16(out, start + 2, node.value_length);
  PutLE16(out, start + 4, node.type);
  return true;
}

Node TextNode(const std::u16string& key, const std::u16string& text) {
  // For text the length counts characters and the terminator, so "1.0" gives 4.
  Node node{key, 1, {}, static_cast<uint16_t>(text.size() + 1), {}};
  AppendText(node.value, text);
  return node;
}

}  // namespace

std::optional<Bytes> MakeVersionResource(const Branding& branding, const std::string& original_filename) {
  const auto& n = branding.version_numbers;
  Bytes fixed;
  AppendLE32(fixed, 0xFEEF04BD);             // signature
  AppendLE32(fixed, 0x00010000);             // structure version 1.0
  for (int twice = 0; twice < 2; ++twice) {  // file version, then product version
    AppendLE32(fixed, uint32_t{n[0]} << 16 | uint32_t{n[1]});
    AppendLE32(fixed, uint32_t{n[2]} << 16 | uint32_t{n[3]});
  }
  AppendLE32(fixed, 0x3F);     // flags mask
  AppendLE32(fixed, 0);        // flags
  AppendLE32(fixed, 0x40004);  // VOS_NT_WINDOWS32
  AppendLE32(fixed, 1);        // VFT_APP
  AppendLE32(fixed, 0);        // subtype
  AppendLE32(fixed, 0);        // date
  AppendLE32(fixed, 0);

  const std::pair<const char16_t*, const std::string*> texts[] = {
      {u"CompanyName", &branding.company},       {u"FileDescription", &branding.description},
      {u"FileVersion", &branding.version},       {u"LegalCopyright", &branding.copyright},
      {u"OriginalFilename", &original_filename}, {u"ProductName", &branding.product_name},
      {u"ProductVersion", &branding.version}};
  // The key is language 0409 with code page 04B0 (1200, UTF-16), matching the pair in Translation.
  Node table{u"040904B0", 1, {}, 0, {}};
  for (const auto& [key, text] : texts) {
    // Empty texts are left out, not written as empty values.
    if (text->empty()) continue;
    const auto wide = Utf8ToUtf16(*text);
    // A text that is not valid UTF-8 makes the whole resource fail.
    if (!wide) return std::nullopt;
    table.children.push_back(TextNode(key, *wide));
  }
  // A binary value: its length of 4 is in bytes, one language and code page pair.
  Node translation{u"Translation", 0, {}, 4, {}};
  AppendLE16(translation.value, 0x0409);
  AppendLE16(translation.value, 0x04B0);

  // The fixed block is thirteen dwords, so the root's value length is 52.
  Node root{u"VS_VERSION_INFO", 0, fixed, static_cast<uint16_t>(fixed.size()), {}};
  root.children.push_back(Node{u"StringFileInfo", 1, {}, 0, {table}});
  root.children.push_back(Node{u"VarFileInfo", 1, {}, 0, {translation}});
  Bytes out;
  // Fails when any block's length does not fit 16 bits.
  if (!Serialize(root, out)) return std::nullopt;
  return out;
}

}  // namespace pack
