// ravkit-release-check: judges an update host's folder (the manifest, update.zip and its release
// statement) by the rules the update check and the Updater apply to it, with their own code: the
// manifest reader and the offer, the command line built for the Updater and read back with its
// split, the statement reader and its verdict, the release version rule, the archive's entry
// rules, limits and the Updater's own folder. The signature is verified with OpenSSL against the
// public keys the exes were built with (the Updater verifies the same DER ECDSA P-256 signature
// over SHA-256 with the system's CNG).
//
//   ravkit-release-check FOLDER --accept PUBLIC.pem [--accept PUBLIC.pem] [--max-mb N]
//                        [--installed VERSION]
//
// Every refusal is one line naming the file, the entry or the value and the rule; the exit code is
// 1 when there is any, 2 for a wrong call, 0 for a release the Updater would install.
//
// Texts of the program's rules are GBK, as on Windows; what is printed is UTF-8. The conversions
// are glibc's iconv with the same strictness as the program's (no best fit, no stand-in).
#include <iconv.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unzip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Texts.h"
#include "common/CommandLineSplit.h"
#include "common/DownloadAddress.h"
#include "common/VersionNumber.h"
#include "common/WideUtf8.h"
#include "install/FileNameRules.h"
#include "install/InstallPaths.h"
#include "install/ZipEntryPath.h"
#include "update/ManifestDocument.h"
#include "update/UpdateOffer.h"
#include "update/UpdaterCommandLine.h"
#include "updater/ReleaseStatement.h"
#include "updater/ZipLimits.h"

namespace {

using namespace ravkit;

constexpr std::string_view kArchiveName = "update.zip";
constexpr std::string_view kStatementName = "update.zip.sig";
const std::string kManifestName(reinterpret_cast<const char*>(u8"红警2共和国之辉.xml"));
// The longest program folder the check allows for when it builds the Updater's command line: a
// folder path of the classic MAX_PATH. Notes that a longer folder would cut are not refused.
constexpr std::size_t kProgramFolderBytes = 259;
constexpr std::uint64_t kDefaultMaxMb = 512;
// The notes' place among the Updater's items (update/UpdaterCommandLine.h: token, address, title,
// 运行, program, file name, notes).
constexpr std::size_t kNotesItem = 6;
constexpr unsigned long kUtf8NameFlag = 0x800;
constexpr unsigned long kEncryptedFlag = 0x1;

std::optional<std::string> Iconv(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &outAt, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

// Code page 936 as the program's conversions treat it: exact in both directions.
class StrictConversions : public update::TextConversions {
 public:
  std::optional<std::string> Utf8ToGbk(std::string_view utf8) const override {
    auto gbk = Iconv(utf8, "GBK", "UTF-8");
    if (!gbk || Iconv(*gbk, "UTF-8", "GBK") != std::string(utf8)) return std::nullopt;
    return gbk;
  }
  std::optional<std::wstring> GbkToWide(std::string_view gbk) const override {
    const auto utf8 = Iconv(gbk, "UTF-8", "GBK");
    if (!utf8 || Iconv(*utf8, "GBK", "UTF-8") != std::string(gbk)) return std::nullopt;
    return WideFromUtf8(*utf8);
  }
};

// An entry name the archive does not mark as UTF-8, read as the Updater reads it: code page 936,
// strictly.
class StrictGbk final : public install::GbkDecoder {
 public:
  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override {
    const auto utf8 = Iconv(gbk, "UTF-8", "GBK");
    if (!utf8 || Iconv(*utf8, "GBK", "UTF-8") != std::string(gbk)) return std::nullopt;
    return WideFromUtf8(*utf8);
  }
};

// A GBK text as the terminal shows it; its bytes in hexadecimal when it is no GBK.
std::string Shown(std::string_view gbk) {
  if (auto utf8 = Iconv(gbk, "UTF-8", "GBK")) return *utf8;
  std::string hex = "<bytes";
  char part[4];
  for (const unsigned char c : gbk) {
    std::snprintf(part, sizeof part, " %02x", c);
    hex += part;
  }
  return hex + ">";
}

// Key material in an entry, whatever its name: a PEM block of a private key, or the start of a
// private key's DER (an EC key as OpenSSL writes it, SEC1 or PKCS#8; an RSA key in PKCS#8). Fed in
// pieces, with the last bytes of each piece kept, so a marker across two pieces is found.
class KeyMaterialScan {
 public:
  void Feed(const char* data, std::size_t size) {
    window_.append(data, size);
    for (const std::string_view marker : kMarkers)
      if (window_.find(marker) != std::string::npos) found_ = true;
    if (window_.size() > kKeep) window_.erase(0, window_.size() - kKeep);
  }
  bool Found() const { return found_; }

 private:
  static constexpr std::string_view kMarkers[] = {
      "PRIVATE KEY-----",
      std::string_view("\x30\x77\x02\x01\x01\x04\x20", 7),  // SEC1 EC P-256: version 1, 32-byte key
      // PKCS#8: version 0, then the algorithm: id-ecPublicKey, rsaEncryption
      std::string_view("\x02\x01\x00\x30\x13\x06\x07\x2a\x86\x48\xce\x3d\x02\x01", 14),
      std::string_view("\x02\x01\x00\x30\x0d\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01", 16),
  };
  static constexpr std::size_t kKeep = 32;  // longer than every marker
  std::string window_;
  bool found_ = false;
};

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsUtf8(std::string_view text) { return Iconv(text, "UTF-8", "UTF-8").has_value(); }

class Judge {
 public:
  void Refuse(std::string_view file, const std::string& subject, const std::string& rule) {
    std::printf("%.*s: %s: %s\n", static_cast<int>(file.size()), file.data(), subject.c_str(), rule.c_str());
    ++refusals_;
  }
  void Warn(std::string_view file, const std::string& subject, const std::string& note) {
    std::printf("%.*s: %s: warning: %s\n", static_cast<int>(file.size()), file.data(), subject.c_str(), note.c_str());
  }
  int refusals() const { return refusals_; }

 private:
  int refusals_ = 0;
};

// A public key read from its PEM file, freed with it.
struct PublicKey {
  explicit PublicKey(EVP_PKEY* key) : key(key) {}
  PublicKey(PublicKey&& other) noexcept : key(std::exchange(other.key, nullptr)) {}
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;
  ~PublicKey() { EVP_PKEY_free(key); }
  EVP_PKEY* key;
};

std::optional<PublicKey> ReadPublicKey(const std::string& pemFile) {
  std::FILE* in = std::fopen(pemFile.c_str(), "r");
  if (in == nullptr) return std::nullopt;
  EVP_PKEY* key = PEM_read_PUBKEY(in, nullptr, nullptr, nullptr);
  std::fclose(in);
  if (key == nullptr) return std::nullopt;
  return PublicKey(key);
}

struct Settings {
  std::string folder;
  std::vector<PublicKey> acceptedKeys;
  std::uint64_t maxDownloadBytes = kDefaultMaxMb << 20;
  double installed = 0;  // the version the release must be newer than; 0: any release version
};

// ---- the manifest -------------------------------------------------------------------------------

struct ManifestValues {
  std::string versionText;  // GBK
};

std::string AttributeName(const char8_t* name) { return reinterpret_cast<const char*>(name); }

std::optional<ManifestValues> CheckManifest(Judge& judge, const Settings& settings) {
  const std::string& file = kManifestName;
  const auto text = ReadWhole(settings.folder + "/" + file);
  if (!text) {
    judge.Refuse(file, "the file", "missing: the update check reads the manifest at the update host's root");
    return std::nullopt;
  }
  if (!IsUtf8(*text)) {
    judge.Refuse(file, "the encoding", "not UTF-8: the update check reads the manifest as UTF-8 text");
    return std::nullopt;
  }
  const std::size_t declared = text->find("encoding=");
  const std::size_t declarationEnd = text->find("?>");
  if (declared != std::string::npos && declarationEnd != std::string::npos && declared < declarationEnd) {
    std::string value = text->substr(declared + 10, 5);
    for (char& c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (value != "utf-8") {
      judge.Refuse(file, "the XML declaration", "declares an encoding other than UTF-8, which the manifest must be");
      return std::nullopt;
    }
  }
  update::ManifestDocument manifest;
  if (!manifest.Load(*text)) {
    judge.Refuse(file, "the document", "does not parse as XML");
    return std::nullopt;
  }
  const StrictConversions conversions;
  const std::string path = AttributeName(text::kManifestPath);
  // The five values, GBK; only the notes may be empty.
  enum Value { kVersion, kNotes, kUrl, kTitle, kFileName, kValues };
  const char8_t* names[kValues] = {text::kAttrVersion, text::kAttrNotes, text::kAttrUrl, text::kAttrTitle,
                                   text::kAttrFileName};
  std::string values[kValues];
  bool whole = true;
  for (int i = 0; i < kValues; ++i) {
    const std::string name = AttributeName(names[i]);
    const std::string utf8 = manifest.Attribute(text::kManifestPath, names[i]);
    const auto gbk = conversions.Utf8ToGbk(utf8);
    if (utf8.empty() && i != kNotes) {
      judge.Refuse(file, path + " " + name, "missing or empty");
      whole = false;
    } else if (!gbk) {
      judge.Refuse(file, path + " " + name + "=\"" + utf8 + "\"",
                   "holds a character without an exact GBK form: the update check offers nothing");
      whole = false;
    } else {
      values[i] = *gbk;
    }
  }
  if (!whole) return std::nullopt;
  const std::string& version = values[kVersion];
  const std::string versionName = path + " " + AttributeName(text::kAttrVersion) + "=\"" + Shown(version) + "\"";
  if (!version::ReadReleaseVersion(version)) {
    judge.Refuse(file, versionName,
                 "not in the release form (digits, at most one decimal point, no leading zero, no trailing zero "
                 "after the point, at most 15 digits: 3.3, 3.21, 4)");
    whole = false;
  }
  const std::string& url = values[kUrl];
  const std::string urlName = path + " " + AttributeName(text::kAttrUrl) + "=\"" + Shown(url) + "\"";
  if (!IsDownloadAddress(url)) {
    judge.Refuse(file, urlName, "not an http:// or https:// address, which the Updater refuses");
    whole = false;
  } else {
    const std::string_view address(url);
    const std::string_view last = address.substr(address.rfind('/') + 1);
    if (last != kArchiveName) judge.Refuse(file, urlName, "does not end in /update.zip, the archive of this folder");
  }
  if (!whole) return std::nullopt;

  // What the update check would make of it: an offer, and the Updater's command line read back with
  // the Updater's own split.
  const std::wstring folder = L"C:\\" + std::wstring(kProgramFolderBytes - 3, L'x');
  const auto offer = update::EvaluateManifest(manifest, settings.installed, folder, conversions);
  if (!offer) {
    judge.Refuse(file, path, "the update check would offer nothing: a value holds a double quote, or the "
                             "release is not newer than the installed version");
    return std::nullopt;
  }
  // The offer's line already reads back with every item in its place (the check refuses one that
  // does not), except the notes, which it cuts to fit: split as the Updater will, to see them.
  const std::vector<std::wstring> items = cmdline::SplitCommandLine(offer->commandLine);
  // Empty notes come back as no item at all; the Updater takes them back into GBK.
  const std::string carried =
      items.size() > kNotesItem ? Iconv(Utf8FromWide(items[kNotesItem]), "GBK", "UTF-8").value_or("") : std::string();
  if (carried != values[kNotes]) {
    // The update check cuts such notes to fit and the release still installs: a warning, not a
    // refusal.
    judge.Warn(file, path + " " + AttributeName(text::kAttrNotes),
               "too long for the Updater's command line, which will carry only the first " +
                   std::to_string(carried.size()) + " of its " + std::to_string(values[kNotes].size()) +
                   " GBK bytes (with a program folder of " + std::to_string(kProgramFolderBytes) + " bytes)");
  }
  return ManifestValues{version};
}

// ---- the release statement ----------------------------------------------------------------------

bool SignedBy(const PublicKey& key, const updater::ReleaseStatement& statement) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok = context != nullptr && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key.key) == 1 &&
            EVP_DigestVerify(context, statement.signatureDer.data(), statement.signatureDer.size(),
                             reinterpret_cast<const unsigned char*>(statement.signedPart.data()),
                             statement.signedPart.size()) == 1;
  EVP_MD_CTX_free(context);
  return ok;
}

std::optional<std::string> Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return std::nullopt;
  return updater::HexOf(digest, length);
}

void CheckStatement(Judge& judge, const Settings& settings, const std::optional<std::string>& archive,
                    const std::optional<ManifestValues>& manifest) {
  const std::string_view file = kStatementName;
  const auto text = ReadWhole(settings.folder + "/" + std::string(file));
  if (!text) {
    judge.Refuse(file, "the file", "missing: the Updater installs nothing without the release statement");
    return;
  }
  const auto statement = updater::ParseReleaseStatement(*text);
  if (!statement) {
    judge.Refuse(file, "the statement", "not the four lines ravkit-release, version, sha256, signature");
    return;
  }
  bool signedByAccepted = false;
  for (const PublicKey& key : settings.acceptedKeys) signedByAccepted = signedByAccepted || SignedBy(key, *statement);
  if (!signedByAccepted) {
    judge.Refuse(file, "the signature", "not made by any of the accepted publisher keys");
  }
  if (archive) {
    const auto hex = Sha256Hex(*archive);
    switch (updater::JudgeStatement(*statement, hex.value_or(""), settings.installed)) {
      case updater::StatementVerdict::Install: break;
      case updater::StatementVerdict::OtherArchive:
        judge.Refuse(file, "sha256 " + statement->sha256Hex, "not the SHA-256 of update.zip (" + hex.value_or("?") + ")");
        break;
      case updater::StatementVerdict::VersionUnreadable:
        judge.Refuse(file, "version " + statement->versionText,
                     "not in the release form (3.3, 3.21, 4): the Updater cannot tell whether it is newer");
        break;
      case updater::StatementVerdict::NotNewer:
        judge.Refuse(file, "version " + statement->versionText, "not newer than the installed version");
        break;
    }
  }
  if (manifest && statement->versionText != manifest->versionText) {
    judge.Refuse(file, "version " + statement->versionText,
                 "not the version the manifest announces (" + Shown(manifest->versionText) + ")");
  }
}

// ---- the archive --------------------------------------------------------------------------------

// minizip reads the archive from the bytes already read whole: no seek or read of the file per
// entry, which an archive of many entries would make by the hundred thousand.
struct ArchiveInMemory {
  const std::string* bytes;
  ZPOS64_T at = 0;
};
voidpf ZCALLBACK OpenInMemory(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadInMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* archive = static_cast<ArchiveInMemory*>(stream);
  const ZPOS64_T left = archive->at < archive->bytes->size() ? archive->bytes->size() - archive->at : 0;
  const uLong got = static_cast<uLong>(std::min<ZPOS64_T>(left, size));
  std::memcpy(buffer, archive->bytes->data() + archive->at, got);
  archive->at += got;
  return got;
}
uLong ZCALLBACK WriteNothing(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK TellInMemory(voidpf, voidpf stream) { return static_cast<ArchiveInMemory*>(stream)->at; }
long ZCALLBACK SeekInMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* archive = static_cast<ArchiveInMemory*>(stream);
  const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_CUR ? archive->at
                        : origin == ZLIB_FILEFUNC_SEEK_END ? archive->bytes->size()
                                                            : 0;
  if (base + offset > archive->bytes->size()) return -1;
  archive->at = base + offset;
  return 0;
}
int ZCALLBACK CloseNothing(voidpf, voidpf) { return 0; }
int ZCALLBACK NoError(voidpf, voidpf) { return 0; }

std::optional<std::string> CheckArchive(Judge& judge, const Settings& settings) {
  const std::string_view file = kArchiveName;
  const std::string path = settings.folder + "/" + std::string(file);
  auto bytes = ReadWhole(path);
  if (!bytes) {
    judge.Refuse(file, "the file", "missing");
    return std::nullopt;
  }
  if (bytes->size() > settings.maxDownloadBytes) {
    judge.Refuse(file, "its size, " + std::to_string(bytes->size()) + " bytes",
                 "larger than the download limit of " + std::to_string(settings.maxDownloadBytes >> 20) + " MiB");
  }
  ArchiveInMemory inMemory{&*bytes};
  zlib_filefunc64_def io{OpenInMemory, ReadInMemory, WriteNothing, TellInMemory, SeekInMemory, CloseNothing, NoError,
                         &inMemory};
  unzFile zip = unzOpen2_64("update.zip", &io);
  if (zip == nullptr) {
    judge.Refuse(file, "the archive", "not a ZIP archive");
    return bytes;
  }
  const StrictGbk gbkNames;
  std::vector<updater::ZipEntrySizes> declared;
  std::vector<char> buffer(1 << 20);
  bool readable = true;
  int step = unzGoToFirstFile(zip);
  while (step == UNZ_OK) {
    unz_file_info64 info{};
    char name[1024] = {};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof name) {
      judge.Refuse(file, "an entry", "its header cannot be read");
      readable = false;
      break;
    }
    const bool utf8 = (info.flag & kUtf8NameFlag) != 0;
    const std::string_view stored(name, info.size_filename);
    const std::optional<std::wstring> wide = install::ZipEntryName(stored, utf8, gbkNames);
    // Named as the terminal shows it, only when something is said of it.
    const auto shown = [&] { return "entry \"" + (wide ? Utf8FromWide(*wide) : Shown(stored)) + "\""; };
    if (!wide) {
      judge.Refuse(file, shown(),
                   utf8 ? "marked as UTF-8, but its name is no UTF-8, which the Updater refuses"
                        : "its name is neither marked as UTF-8 nor GBK, which the Updater refuses");
    } else if (const auto target = install::SafeZipEntryPath(*wide); !target) {
      judge.Refuse(file, shown(),
                   "a name the Updater refuses (absolute, a drive, a colon, a .. component, a device name, or a "
                   "component ending in a dot or a space)");
    } else if (install::SameComponent(install::FirstComponent(target->relativePath), install::kUpdaterFolderName)) {
      judge.Refuse(file, shown(), "lies under the Updater's own folder " +
                                    Utf8FromWide(install::kUpdaterFolderName) + ", which an install never writes");
    }
    if (info.flag & kEncryptedFlag) judge.Refuse(file, shown(), "encrypted, which the Updater does not unpack");
    bool whole = unzOpenCurrentFile(zip) == UNZ_OK;
    const ZPOS64_T dataAt = whole ? unzGetCurrentFileZStreamPos64(zip) : 0;
    if (whole) {
      updater::EntryBudget budget(info.uncompressed_size);
      KeyMaterialScan keys;
      for (;;) {
        const int got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0 || (got > 0 && !budget.Take(static_cast<std::uint64_t>(got)))) whole = false;
        if (got > 0) keys.Feed(buffer.data(), static_cast<std::size_t>(got));
        if (got <= 0 || !whole) break;
      }
      whole = unzCloseCurrentFile(zip) == UNZ_OK && whole && budget.Whole();
      if (keys.Found()) {
        judge.Refuse(file, shown(), "holds private key material (a PEM block or the DER of a private key), "
                                    "which a release never ships");
      }
    }
    if (!whole) judge.Refuse(file, shown(), "does not unpack whole (its data, size or CRC is wrong)");
    declared.push_back({info.compressed_size, info.uncompressed_size, dataAt});
    step = unzGoToNextFile(zip);
  }
  if (readable && step != UNZ_END_OF_LIST_OF_FILE) judge.Refuse(file, "the archive", "its list of entries is broken");
  unzClose(zip);
  switch (updater::CheckArchiveEntries(declared, bytes->size(), settings.maxDownloadBytes)) {
    case updater::ArchiveFit::Fits: break;
    case updater::ArchiveFit::TooManyEntries:
      judge.Refuse(file, std::to_string(declared.size()) + " entries",
                   "more than " + std::to_string(updater::kMaxZipEntries) + ", which the Updater refuses");
      break;
    case updater::ArchiveFit::TooLargeInAll:
      judge.Refuse(file, "the entries' sizes in all",
                   "more than " + std::to_string(updater::kUnpackedPerDownloaded) + " times the download limit");
      break;
    case updater::ArchiveFit::EntryBeyondArchive:
      judge.Refuse(file, "an entry", "its data lies beyond the archive's end");
      break;
  }
  if (declared.empty()) judge.Refuse(file, "the archive", "holds no entry: the release would change nothing");
  return bytes;
}

int Usage() {
  std::fprintf(stderr,
               "usage: ravkit-release-check FOLDER --accept PUBLIC.pem [--accept PUBLIC.pem] [--max-mb N] "
               "[--installed VERSION]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--accept" && hasValue) {
      const char* pemFile = argv[++i];
      std::optional<PublicKey> key = ReadPublicKey(pemFile);
      if (!key) {
        std::fprintf(stderr, "ravkit-release-check: %s is no PEM public key\n", pemFile);
        return 2;
      }
      settings.acceptedKeys.push_back(std::move(*key));
    } else if (arg == "--max-mb" && hasValue) {
      settings.maxDownloadBytes = std::strtoull(argv[++i], nullptr, 10) << 20;
    } else if (arg == "--installed" && hasValue) {
      const auto installed = version::ReadReleaseVersion(argv[++i]);
      if (!installed) return Usage();
      settings.installed = *installed;
    } else if (settings.folder.empty() && !arg.starts_with("--")) {
      settings.folder = arg;
    } else {
      return Usage();
    }
  }
  if (settings.folder.empty() || settings.acceptedKeys.empty() || settings.maxDownloadBytes == 0) return Usage();
  Judge judge;
  const auto manifest = CheckManifest(judge, settings);
  const auto archive = CheckArchive(judge, settings);
  CheckStatement(judge, settings, archive, manifest);
  if (judge.refusals() > 0) {
    std::printf("refused: %d finding(s); the Updater would not install this release\n", judge.refusals());
    return 1;
  }
  std::printf("ok: %s would be offered and installed\n", settings.folder.c_str());
  return 0;
}
