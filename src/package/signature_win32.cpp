// The system's trust functions, bound by full system path.
#include "package/signature_win32.h"

#include <windows.h>
// After windows.h, which they rely on.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <optional>
#include <vector>

#include "package/file_source_win32.h"
#include "package/pe_certificate.h"
#include "util/string_ops.h"
#include "util/system_library.h"

namespace {

constexpr char kWintrust[] = "wintrust.dll";
constexpr char kCrypt32[] = "crypt32.dll";
// Both encodings are accepted when the signer's certificate is looked up in the store taken from a
// PKCS #7 message.
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Chain states that only say revocation could not be judged from the cache,
// and one that Windows no longer sets.
constexpr DWORD kIgnoredChainErrors =
    CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION | CERT_TRUST_IS_NOT_TIME_NESTED;

// Every entry point is resolved when an instance is made; a null member means that export was not
// found. Callers must check Complete before calling any member, as both public functions here do.
struct TrustFunctions {
  decltype(&::WinVerifyTrust) verify = LoadProcAs<decltype(&::WinVerifyTrust)>(kWintrust, "WinVerifyTrust");
  decltype(&::WTHelperProvDataFromStateData) provider_data =
      LoadProcAs<decltype(&::WTHelperProvDataFromStateData)>(kWintrust, "WTHelperProvDataFromStateData");
  decltype(&::WTHelperGetProvSignerFromChain) signer =
      LoadProcAs<decltype(&::WTHelperGetProvSignerFromChain)>(kWintrust, "WTHelperGetProvSignerFromChain");
  decltype(&::WTHelperGetProvCertFromChain) certificate =
      LoadProcAs<decltype(&::WTHelperGetProvCertFromChain)>(kWintrust, "WTHelperGetProvCertFromChain");
  decltype(&::CertGetCertificateChain) get_chain =
      LoadProcAs<decltype(&::CertGetCertificateChain)>(kCrypt32, "CertGetCertificateChain");
  decltype(&::CertFreeCertificateChain) free_chain =
      LoadProcAs<decltype(&::CertFreeCertificateChain)>(kCrypt32, "CertFreeCertificateChain");
  decltype(&::CertVerifyCertificateChainPolicy) chain_policy =
      LoadProcAs<decltype(&::CertVerifyCertificateChainPolicy)>(kCrypt32, "CertVerifyCertificateChainPolicy");
  decltype(&::CertNameToStrA) name_text = LoadProcAs<decltype(&::CertNameToStrA)>(kCrypt32, "CertNameToStrA");
  decltype(&::CryptQueryObject) query =
      LoadProcAs<decltype(&::CryptQueryObject)>(kCrypt32, "CryptQueryObject");
  decltype(&::CryptMsgGetParam) message_param =
      LoadProcAs<decltype(&::CryptMsgGetParam)>(kCrypt32, "CryptMsgGetParam");
  decltype(&::CryptMsgClose) close_message =
      LoadProcAs<decltype(&::CryptMsgClose)>(kCrypt32, "CryptMsgClose");
  decltype(&::CertGetSubjectCertificateFromStore) subject_certificate =
      LoadProcAs<decltype(&::CertGetSubjectCertificateFromStore)>(kCrypt32,
                                                                  "CertGetSubjectCertificateFromStore");
  decltype(&::CertFreeCertificateContext) free_certificate =
      LoadProcAs<decltype(&::CertFreeCertificateContext)>(kCrypt32, "CertFreeCertificateContext");
  decltype(&::CertCloseStore) close_store =
      LoadProcAs<decltype(&::CertCloseStore)>(kCrypt32, "CertCloseStore");

  // True only when all fourteen functions were found; each caller requires the full set, even if
  // it uses only part of it.
  bool Complete() const {
    return verify && provider_data && signer && certificate && get_chain && free_chain && chain_policy &&
           name_text && query && message_param && close_message && subject_certificate && free_certificate &&
           close_store;
  }
};

// Releases what a scope obtained from the bound functions.
template <typename Release>
class Releaser {
 public:
  // Runs `release` when the scope ends, so every return after an acquisition frees what was
  // acquired. Copying is deleted so the release runs once.
  explicit Releaser(Release release) : release_(release) {}
  Releaser(const Releaser&) = delete;
  Releaser& operator=(const Releaser&) = delete;
  ~Releaser() { release_(); }

 private:
  Release release_;
};

// The raw bytes of a blob as a string; a null pointer or a zero size gives an empty string.
std::string Bytes(const BYTE* data, DWORD size) {
  return data && size > 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// Two calls: the first returns the size including the terminating NUL, the second fills the
// buffer. The flags ask for an X.500 string with its parts in reverse order.
std::string NameText(const TrustFunctions& trust, CERT_NAME_BLOB& name) {
  const DWORD flags = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
  const DWORD size = trust.name_text(X509_ASN_ENCODING, &name, flags, nullptr, 0);
  // A result of 0 (failure) or 1 (only the NUL) means there is no name text.
  if (size <= 1) return "";
  std::string text(size, '\0');
  trust.name_text(X509_ASN_ENCODING, &name, flags, text.data(), size);
  // Drops the NUL: a size of 12 leaves 11 characters.
  text.resize(size - 1);
  return text;
}

// Raw DER subject and issuer bytes are kept so identities can be compared exactly; the readable
// texts are taken alongside them. With no certificate or no certificate info, every field stays
// empty.
SignerIdentity IdentityOf(const TrustFunctions& trust, PCCERT_CONTEXT certificate) {
  SignerIdentity identity;
  if (!certificate || !certificate->pCertInfo) return identity;
  CERT_INFO& info = *certificate->pCertInfo;
  identity.subject = Bytes(info.Subject.pbData, info.Subject.cbData);
  identity.issuer = Bytes(info.Issuer.pbData, info.Issuer.cbData);
  const CERT_PUBLIC_KEY_INFO& key = info.SubjectPublicKeyInfo;
  // The key is written as "oid|parameters|key bits", so algorithm, parameters and key all take
  // part in a comparison. A certificate with no key bits leaves public_key empty.
  if (key.PublicKey.cbData > 0)
    identity.public_key = Concat({std::string(key.Algorithm.pszObjId ? key.Algorithm.pszObjId : ""), "|",
                                  Bytes(key.Algorithm.Parameters.pbData, key.Algorithm.Parameters.cbData),
                                  "|", Bytes(key.PublicKey.pbData, key.PublicKey.cbData)});
  identity.subject_text = NameText(trust, info.Subject);
  identity.issuer_text = NameText(trust, info.Issuer);
  return identity;
}

// Always eight upper-case digits, filled from the right until no bits remain: 0x1F puts 'F' at
// index 9 and '1' at index 8, giving "0x0000001F". A 32-bit value needs at most eight steps, so
// the index never reaches the "0x".
std::string Hex(DWORD code) {
  std::string text = "0x00000000";
  for (size_t digit = text.size() - 1; code != 0; --digit, code >>= 4)
    text[digit] = "0123456789ABCDEF"[code & 15];
  return text;
}

// Why the system refused a signature, in words.
std::string TrustErrorText(DWORD code) {
  // The HRESULT macros are signed, hence the casts to compare them with the DWORD status. Both
  // root and chaining failures share one sentence; unknown codes are shown as hex.
  switch (code) {
    case static_cast<DWORD>(TRUST_E_BAD_DIGEST):
      return "the file was changed after it was signed";
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING):
      return "its certificate does not lead to a trusted root";
    case static_cast<DWORD>(CERT_E_EXPIRED):
      return "its certificate was not valid when the file was signed";
    case static_cast<DWORD>(CRYPT_E_REVOKED):
      return "its certificate is revoked";
    case static_cast<DWORD>(CERT_E_WRONG_USAGE):
      return "its certificate is not meant for code signing";
    case static_cast<DWORD>(TRUST_E_EXPLICIT_DISTRUST):
      return "its certificate is distrusted on this system";
    case static_cast<DWORD>(TRUST_E_CERT_SIGNATURE):
      return "its certificate carries a bad signature";
    default:
      return Concat({"the system refuses it (", Hex(code), ")"});
  }
}

// The first matching bit decides, in this order: the certificate's signature, revocation,
// distrust, the root (untrusted, partial or cyclic chain), time, then usage. For example, revoked
// together with expired reads as revoked.
std::string ChainErrorText(DWORD errors) {
  if (errors & CERT_TRUST_IS_NOT_SIGNATURE_VALID)
    return TrustErrorText(static_cast<DWORD>(TRUST_E_CERT_SIGNATURE));
  if (errors & CERT_TRUST_IS_REVOKED) return TrustErrorText(static_cast<DWORD>(CRYPT_E_REVOKED));
  if (errors & CERT_TRUST_IS_EXPLICIT_DISTRUST)
    return TrustErrorText(static_cast<DWORD>(TRUST_E_EXPLICIT_DISTRUST));
  if (errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_CYCLIC))
    return TrustErrorText(static_cast<DWORD>(CERT_E_UNTRUSTEDROOT));
  if (errors & CERT_TRUST_IS_NOT_TIME_VALID) return TrustErrorText(static_cast<DWORD>(CERT_E_EXPIRED));
  if (errors & CERT_TRUST_IS_NOT_VALID_FOR_USAGE)
    return TrustErrorText(static_cast<DWORD>(CERT_E_WRONG_USAGE));
  return Concat({"its certificate chain is not sound (", Hex(errors), ")"});
}

// The signer's chain judged again, on top of WinVerifyTrust's verdict: at
// the signing time, for code signing, with revocation from the cache only,
// by the chain's own error bits and the Authenticode policy. On Windows this
// agrees with WinVerifyTrust; where a trust provider accepts a chain without
// asking its policy (Wine's, for certificates signed with SHA-256), it is
// the check that counts. Empty when the chain is sound.
std::string ChainFailure(const TrustFunctions& trust, PCCERT_CONTEXT certificate, FILETIME signing_time) {
  // The usage list takes non-const LPSTR pointers, so the OID is copied into a writable array.
  char code_signing[] = szOID_PKIX_KP_CODE_SIGNING;
  LPSTR usages[] = {code_signing};
  CERT_CHAIN_PARA parameters{};
  parameters.cbSize = sizeof parameters;
  // AND matching with one usage: the chain is accepted only for code signing.
  parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
  parameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  // Revocation is checked for every certificate except the root, from the cache and cached URLs
  // only. The unknown or offline results this causes are masked out by kIgnoredChainErrors below.
  const DWORD flags = CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT |
                      CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY | CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // The chain is built as of the signing time, with the certificate's own store offered as the
  // additional store.
  if (!trust.get_chain(nullptr, certificate, &signing_time, certificate->hCertStore, &parameters, flags,
                       nullptr, &chain) ||
      !chain)
    return Concat({"its certificate chain cannot be built (", Hex(::GetLastError()), ")"});
  // From here on, the chain is freed on every return.
  const Releaser free_chain([&] { trust.free_chain(chain); });
  // Any error bit left after the mask fails the chain with the text of its most serious bit.
  if (const DWORD errors = chain->TrustStatus.dwErrorStatus & ~kIgnoredChainErrors)
    return ChainErrorText(errors);
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  // Ignores unknown revocation, matching the bits masked above, so the policy check does not
  // reject what the chain check let through.
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!trust.chain_policy(CERT_CHAIN_POLICY_AUTHENTICODE, chain, &policy, &status))
    return Concat({"its certificate chain cannot be judged (", Hex(::GetLastError()), ")"});
  return status.dwError == 0 ? std::string() : TrustErrorText(status.dwError);
}

// Converts from the ANSI code page. The length includes the terminating NUL, so 1 or less (empty
// input or a failed conversion) gives an empty path, and resize drops the terminator.
std::wstring WidePath(const std::string& path) {
  const int length = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 1) return L"";
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

}  // namespace

FileSignature VerifyFileSignature(const std::string& path) {
  FileSignature result;
  // The result stays kInvalid on every path except a sound chain (kValid) or a file with no
  // signature (kUnsigned).
  result.state = SignatureState::kInvalid;
  const TrustFunctions trust;
  if (!trust.Complete()) {
    result.reason = "the system's trust functions are missing";
    return result;
  }
  const std::wstring wide = WidePath(path);
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = wide.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // Revocation is asked of the chain below, from the cache only; nothing
  // here may wait for a server an offline machine cannot reach.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  // Provider flags that keep revocation out of WinVerifyTrust and limit URL retrieval to the
  // cache.
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  // VERIFY keeps the state data so the signer can be read after the call. That state must be
  // closed with WTD_STATEACTION_CLOSE, which the Releaser below does on every return.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  HWND no_window = static_cast<HWND>(INVALID_HANDLE_VALUE);
  const auto status = static_cast<DWORD>(trust.verify(no_window, &action, &data));
  const Releaser close_state([&] {
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    trust.verify(no_window, &action, &data);
  });
  // No signature, or a file form no provider knows, counts as unsigned rather than invalid; the
  // signer is left empty.
  if (status == static_cast<DWORD>(TRUST_E_NOSIGNATURE) ||
      status == static_cast<DWORD>(TRUST_E_SUBJECT_FORM_UNKNOWN)) {
    result.state = SignatureState::kUnsigned;
    return result;
  }
  // The signer is read whatever the status, so a refused file still reports its signer when the
  // state data yields one.
  CRYPT_PROVIDER_DATA* provider = trust.provider_data(data.hWVTStateData);
  CRYPT_PROVIDER_SGNR* signer = provider ? trust.signer(provider, 0, FALSE, 0) : nullptr;
  CRYPT_PROVIDER_CERT* leaf = signer ? trust.certificate(signer, 0) : nullptr;
  if (leaf && leaf->pCert) result.signer = IdentityOf(trust, leaf->pCert);
  // WinVerifyTrust's refusal is reported first, then a missing signing certificate; only a file it
  // accepted gets the chain judged again at the signer's sftVerifyAsOf time.
  if (status != 0) {
    result.reason = TrustErrorText(status);
  } else if (!leaf || !leaf->pCert) {
    result.reason = "it names no signing certificate";
  } else {
    result.reason = ChainFailure(trust, leaf->pCert, signer->sftVerifyAsOf);
    if (result.reason.empty()) result.state = SignatureState::kValid;
  }
  return result;
}

// Reads the signer straight from the file's certificate table, with no trust judgement. Every
// failure along the way gives an empty identity.
SignerIdentity ReadSignerIdentity(const std::string& path) {
  Win32FileSource file(Win32FileSource::OpenShared(path));
  const std::optional<package::CertificateTable> table = package::FindCertificateTable(file);
  if (!table) return {};
  std::vector<uint8_t> signature = package::ReadSignatureData(file, *table);
  const TrustFunctions trust;
  if (signature.empty() || !trust.Complete()) return {};
  CRYPT_DATA_BLOB blob{static_cast<DWORD>(signature.size()), signature.data()};
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  // Parses the signature as a binary PKCS #7 signed message, returning both the message and a
  // store of the certificates it carries.
  if (!trust.query(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                   CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, &message, nullptr))
    return {};
  // Closes whichever of the message and store the query returned, on every later return.
  const Releaser close([&] {
    if (message) trust.close_message(message);
    if (store) trust.close_store(store, 0);
  });
  DWORD size = 0;
  // The first call asks only for the size; a size smaller than CERT_INFO cannot hold the signer's
  // info.
  if (!message || !store || !trust.message_param(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, nullptr, &size) ||
      size < sizeof(CERT_INFO))
    return {};
  // CERT_INFO holds pointers: the buffer must be aligned for them.
  std::vector<CERT_INFO> buffer((size + sizeof(CERT_INFO) - 1) / sizeof(CERT_INFO));
  // The buffer was rounded up to whole CERT_INFO elements (a size one byte over one CERT_INFO
  // gives two), so the pointer-bearing structure at its start is aligned. This call fills it.
  if (!trust.message_param(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, buffer.data(), &size)) return {};
  // Finds the signer's certificate in the message's own store by the issuer and serial number in
  // that CERT_INFO.
  PCCERT_CONTEXT certificate = trust.subject_certificate(store, kEncoding, buffer.data());
  if (!certificate) return {};
  // The certificate context is freed after IdentityOf has copied what it needs.
  const Releaser free_certificate([&] { trust.free_certificate(certificate); });
  return IdentityOf(trust, certificate);
}
