// A reader of DER, the encoding of certificates and signatures, for bytes
// that come from an untrusted file: every element's length is checked
// against the element around it, and lengths that DER does not allow
// (indefinite, longer than four bytes) end the reading.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pack {

struct DerElement {
  uint8_t tag = 0;
  std::span<const uint8_t> content;  // the value
  std::span<const uint8_t> whole;    // tag, length and value
};

namespace der_tag {
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kBitString = 0x03;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kObjectId = 0x06;
constexpr uint8_t kUtf8String = 0x0C;
constexpr uint8_t kPrintableString = 0x13;
constexpr uint8_t kTeletexString = 0x14;
constexpr uint8_t kIa5String = 0x16;
constexpr uint8_t kUniversalString = 0x1C;
constexpr uint8_t kBmpString = 0x1E;
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kSet = 0x31;
// [n] constructed, context-specific.
constexpr uint8_t Context(uint8_t n) { return static_cast<uint8_t>(0xA0 | n); }
}  // namespace der_tag

// The elements of a constructed element's content, one after the other.
class DerReader {
 public:
  explicit DerReader(std::span<const uint8_t> bytes) : rest_(bytes) {}

  bool AtEnd() const { return rest_.empty(); }
  // The next element; nullopt (and the reader stops) when it is damaged.
  std::optional<DerElement> Next();
  // The next element when it has `tag`; nullopt, reading nothing, otherwise.
  std::optional<DerElement> Next(uint8_t tag);

 private:
  std::span<const uint8_t> rest_;
};

// An object identifier in dotted form ("2.5.4.3"); empty when it is damaged
// or longer than any in use.
std::string ObjectIdText(std::span<const uint8_t> content);

}  // namespace pack
