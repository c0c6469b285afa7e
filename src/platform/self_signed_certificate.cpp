/*
 * Keeps a self-signed TLS server certificate and its key on disk, and computes SHA-256
 * fingerprints of certificates. EnsureSelfSignedCertificate first asks Usable whether the existing
 * pair can stay: both files must open as this user's own, and the certificate must parse, last
 * beyond the next 30 days and name every requested host. Otherwise it generates a P-256 key and a
 * version 3 certificate signed by that key. WritePem then writes the key first and the certificate
 * second. unique_ptrs with Deleter free the OpenSSL objects on every return path.
 */
#include "platform/self_signed_certificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/private_file.h"

namespace orvane {

namespace {

// Calls a free function as a unique_ptr deleter without storing a function pointer in each
// pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using BigNumPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

constexpr long kValidDays = 3650;

std::string OpenSslError(const std::string& what) {
  // Takes the earliest queued OpenSSL error, then empties the queue so a later report does not
  // pick up stale entries.
  unsigned long code = ERR_get_error();
  char text[256] = "unknown error";
  if (code) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return what + ": " + text;
}

void CloseFile(FILE* file) {
  std::fclose(file);
}

bool IsAddress(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

bool Names(X509* cert, const std::string& host) {
  return IsAddress(host) ? X509_check_ip_asc(cert, host.c_str(), 0) == 1
                         : X509_check_host(cert, host.c_str(), host.size(), 0, nullptr) == 1;
}

X509Ptr ReadCertificate(int fd) {
  // The FILE takes over the descriptor, so closing it closes fd; only when fdopen fails is fd
  // closed by hand.
  std::unique_ptr<FILE, Deleter<FILE, CloseFile>> file(fdopen(fd, "r"));
  if (!file) {
    close(fd);
    return nullptr;
  }
  return X509Ptr(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
}

// Whether the pair at the paths can be kept; when not, `why` says why. Both must be files this user
// made, not reached through a link: they may lie in a folder others can write to, and a key put
// there by someone else would let them read what the service's clients send.
bool Usable(const std::string& certPath, const std::string& keyPath,
            const std::vector<std::string>& hosts, std::string& why) {
  std::string keyRefusal, certRefusal;
  const int keyFd = OpenExisting(keyPath, O_RDONLY, FileOwner::kThisUser, keyRefusal);
  const bool keyMissing = keyFd < 0 && errno == ENOENT;
  const int certFd = OpenExisting(certPath, O_RDONLY, FileOwner::kThisUser, certRefusal);
  const bool certMissing = certFd < 0 && errno == ENOENT;
  // The key is only checked to exist and be acceptable; its content is not read.
  if (keyFd >= 0) close(keyFd);
  // What was found at a name says more than that the other one is missing.
  if (keyFd < 0 || certFd < 0) {
    // Example: a missing key and a certificate refused as a link give the certificate's refusal;
    // both missing give "there was none".
    why = keyFd < 0 && !keyMissing     ? keyRefusal
          : certFd < 0 && !certMissing ? certRefusal
                                       : "there was none";
    if (certFd >= 0) close(certFd);
    return false;
  }
  X509Ptr cert = ReadCertificate(certFd);
  if (!cert) {
    why = certPath + ": not a certificate";
    return false;
  }
  // Renewed a month before it ends.
  std::time_t soon = std::time(nullptr) + 30L * 24 * 3600;
  // A notAfter at or before now plus 30 days counts as ending.
  if (X509_cmp_time(X509_get0_notAfter(cert.get()), &soon) <= 0) {
    why = "the old one was ending";
    return false;
  }
  for (const std::string& host : hosts) {
    if (!Names(cert.get(), host)) {
      why = "the old one did not name " + host;
      return false;
    }
  }
  return true;
}

bool AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is both issuer and subject because it is self-signed. The "hash" subject key
  // identifier reads the public key from here, so that key must be set first.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) return false;
  bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// Writes the PEM text through a new temporary file and a rename, so a reader never sees half a
// file and nothing put at either name beforehand receives it.
bool WritePem(const std::string& path, mode_t mode, const std::function<bool(BIO*)>& write,
              std::string& error) {
  std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>> memory(BIO_new(BIO_s_mem()));
  if (!memory || !write(memory.get())) {
    error = OpenSslError("cannot write " + path);
    return false;
  }
  char* data = nullptr;
  // The BIO keeps ownership of `data`. It is wiped below before the BIO frees it, because it may
  // hold the private key.
  const long size = BIO_get_mem_data(memory.get(), &data);
  FileAccess access;
  access.mode = mode;
  const bool written =
      ReplaceFileContent(path, std::string_view(data, static_cast<size_t>(size)), access, error);
  OPENSSL_cleanse(data, static_cast<size_t>(size));
  return written;
}

}  // namespace

std::vector<std::string> DefaultCertificateHosts() {
  std::vector<std::string> hosts = {"localhost", "127.0.0.1", "::1"};
  char name[256] = {};
  // Writing at most 255 bytes leaves the zeroed last byte as the terminator even when the name is
  // cut.
  if (gethostname(name, sizeof name - 1) == 0 && name[0] && std::string(name) != "localhost") {
    hosts.push_back(name);
  }
  return hosts;
}

bool EnsureSelfSignedCertificate(const std::string& certPath, const std::string& keyPath,
                                 const std::vector<std::string>& hosts, bool& made,
                                 std::string& error, std::string* reason) {
  made = false;
  std::string why;
  if (Usable(certPath, keyPath, hosts, why)) return true;
  if (reason) *reason = why;

  KeyPtr key(EVP_EC_gen("P-256"));
  X509Ptr cert(X509_new());
  if (!key || !cert) {
    error = OpenSslError("cannot make a key");
    return false;
  }
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  serial[0] &= 0x7F;  // a positive number
  BigNumPtr number(BN_bin2bn(serial, sizeof serial, nullptr));
  std::string subjectAltName;
  for (const std::string& host : hosts) {
    subjectAltName +=
        (subjectAltName.empty() ? "" : ",") + std::string(IsAddress(host) ? "IP:" : "DNS:") + host;
  }
  // With the default hosts, the common name is the machine's name when DefaultCertificateHosts
  // added it, else "::1".
  std::string commonName = hosts.empty() ? "orvane_accountd" : hosts.back();
  X509_NAME* name = X509_get_subject_name(cert.get());
  // The chain stops at the first failing step. The public key is set before the extensions that
  // read it, and signing comes last, after every field is in place.
  bool ok =
      X509_set_version(cert.get(), X509_VERSION_3) == 1 && number &&
      BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get())) &&
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) &&
      X509_time_adj_ex(X509_getm_notAfter(cert.get()), kValidDays, 0, nullptr) &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                                 0) == 1 &&
      X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key.get()) == 1 &&
      AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
      AddExtension(cert.get(), NID_subject_key_identifier, "hash") &&
      AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
      (subjectAltName.empty() || AddExtension(cert.get(), NID_subject_alt_name, subjectAltName)) &&
      X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  if (!ok) {
    error = OpenSslError("cannot make a certificate");
    return false;
  }
  // The key is written first with mode 0600 and the certificate second with 0644; `error` holds
  // the failing write's message.
  if (!WritePem(
          keyPath, 0600,
          [&](BIO* b) {
            return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr) ==
                   1;
          },
          error) ||
      !WritePem(
          certPath, 0644, [&](BIO* b) { return PEM_write_bio_X509(b, cert.get()) == 1; }, error)) {
    return false;
  }
  made = true;
  return true;
}

namespace {

// SHA-256 of a certificate as colon-separated upper-case hex pairs; empty when it cannot be made.
std::string Sha256Fingerprint(const X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A null certificate, as when reading failed, yields an empty text.
  if (cert == nullptr || X509_digest(cert, EVP_sha256(), digest, &length) != 1) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // Example: 32 digest bytes give 64 hex digits and 31 colons, 95 characters in all; a byte 0x3A
    // becomes "3A".
    if (i) text += ':';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace

std::string CertificateFingerprint(const std::string& certPath, std::string& error) {
  // The service of another member of the folder's group may have made it; never through a link.
  const int fd = OpenExisting(certPath, O_RDONLY, FileOwner::kFolderGroup, error);
  if (fd < 0) return {};
  X509Ptr cert = ReadCertificate(fd);
  std::string text = Sha256Fingerprint(cert.get());
  // Only a parse or digest failure sets this message; a failed open returns empty earlier, without
  // it.
  if (text.empty()) error = "cannot read the certificate " + certPath;
  return text;
}

std::string PemCertificateFingerprint(std::string_view pem) {
  std::unique_ptr<BIO, decltype(&BIO_free_all)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free_all);
  if (!bio) return {};
  // Only the first certificate in the text is read; text without one gives an empty fingerprint.
  X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  return Sha256Fingerprint(cert.get());
}

}  // namespace orvane
