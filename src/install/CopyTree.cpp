#include "install/CopyTree.h"

#include "common/WideUtf8.h"
#include "install/FileNameRules.h"
#include "install/InstallPaths.h"
#include "install/ZipEntryPath.h"

#include <algorithm>

namespace ravkit::install {
namespace {

void EnsureTrailingBackslash(std::wstring& path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
}

// What a journal's line says a step did.
constexpr char kNewFolder[] = "folder";
constexpr char kNewFile[] = "new";
constexpr char kMovedFile[] = "moved";  // written before the move: the file may still be in its place
// Written once a moved file lies in the backup (after its "moved" line): from then on a missing
// backup copy of it is a loss, never a file not yet moved. The version before this one wrote none.
constexpr char kKeptFile[] = "kept";
// Written by an undo before it moves a kept file back: its backup copy is then missing because it
// is back in its place.
constexpr char kPutBackFile[] = "back";

// The mark a journal written in UTF-8 starts with: the UTF-8 byte order mark. No journal of the
// version before this one starts with it (its lines start with one of the words above).
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct Step {
  bool folder;
  std::wstring relative;
};

// What the copy will do, in order: every folder before anything it holds, parents before their
// sub-folders, whether or not a folder holds a file of its own (a folder that holds only folders
// must exist before they can be made in it).
void Plan(TreeFileSystem& fs, const std::wstring& source, const std::wstring& relative, std::vector<Step>& steps) {
  const std::wstring from = source + relative;
  if (!relative.empty()) steps.push_back({true, relative.substr(0, relative.size() - 1)});
  for (const std::wstring& name : fs.ListFiles(from + L"*.*")) steps.push_back({false, relative + name});
  for (const std::wstring& name : fs.ListFolders(from + L"*.*")) {
    if (name == L"." || name == L"..") continue;
    if (name[0] == L'.') {
      steps.push_back({true, relative + name});  // other dot folders are made but not copied
      continue;
    }
    Plan(fs, source, relative + name + L"\\", steps);
  }
}

bool InOwnFolder(std::wstring_view relative, std::wstring_view ownFolder) {
  return !ownFolder.empty() && SameComponent(FirstComponent(relative), ownFolder);
}

// A step may be taken when it stays out of the own folder and its place, where something is
// there already, is that thing's own name: where the file system makes short 8.3 names, a name
// such as "LONGNA~1.DAT" reaches an existing "longname.dat", which the copy would then replace
// without the archive ever naming it.
// A link is never written through: what lies behind it may be outside the target.
bool PlaceIsItsOwn(TreeFileSystem& fs, const std::wstring& target, std::wstring_view relative) {
  const std::wstring place = target + std::wstring(relative);
  if (fs.IsLink(place)) return false;
  const std::optional<std::wstring> onDisk = fs.NameOnDisk(place);
  return !onDisk || SameComponent(*onDisk, LastComponent(relative));
}

bool StepAllowed(TreeFileSystem& fs, const std::wstring& target, const Step& step, std::wstring_view ownFolder) {
  return !InOwnFolder(step.relative, ownFolder) && PlaceIsItsOwn(fs, target, step.relative);
}

// Every component of a relative path, from the first, is its own (PlaceIsItsOwn). The copy's own
// steps are checked one folder at a time, parents first; a journal's line stands alone.
bool EveryComponentIsItsOwn(TreeFileSystem& fs, const std::wstring& target, std::wstring_view relative) {
  for (std::size_t i = relative.find(L'\\'); i != std::wstring_view::npos; i = relative.find(L'\\', i + 1)) {
    if (!PlaceIsItsOwn(fs, target, relative.substr(0, i))) return false;
  }
  return relative.empty() || PlaceIsItsOwn(fs, target, relative);
}

class Journal {
 public:
  Journal(TreeFileSystem& fs, std::wstring target, const std::wstring& backup, std::wstring_view ownFolder)
      : fs_(fs),
        target_(std::move(target)),
        backup_(backup),
        files_(backup + L"\\files\\"),
        path_(JournalFile(backup)),
        ownFolder_(ownFolder) {}

  const std::wstring& Path() const { return path_; }

  bool Record(const char* kind, const std::wstring& relative) {
    JournalStep step{kind, relative};
    if (!fs_.AppendLine(path_, JournalLine(step, steps_.empty()))) return false;
    steps_.push_back(std::move(step));
    return true;
  }

  // Creates the folders of a moved file's place under the backup.
  bool PrepareBackupFolders(const std::wstring& relative) {
    for (std::size_t i = relative.find(L'\\'); i != std::wstring::npos; i = relative.find(L'\\', i + 1)) {
      const std::wstring folder = files_ + relative.substr(0, i);
      if (!fs_.FolderExists(folder) && !fs_.CreateFolder(folder)) return false;
    }
    return true;
  }

  std::wstring Backup(const std::wstring& relative) const { return files_ + relative; }

  // Undoes every recorded step, the last first. True when all of it was undone. A line whose path
  // the copy could not have written (a journal changed by someone else), or that could not be read
  // at all, is not acted on, and the undo then does not count as whole.
  bool Undo(const std::vector<std::optional<JournalStep>>& steps) {
    bool whole = true;
    std::vector<std::wstring> kept;
    std::vector<std::wstring> putBack;
    for (const std::optional<JournalStep>& step : steps) {
      if (step && step->kind == kKeptFile) kept.push_back(step->relative);
      if (step && step->kind == kPutBackFile) putBack.push_back(step->relative);
    }
    const auto among = [](const std::vector<std::wstring>& list, const std::wstring& relative) {
      return std::find(list.begin(), list.end(), relative) != list.end();
    };
    // Looked at again at every undo: the backup may have been made a link since it was made.
    const bool backupIsOwn = !fs_.IsLink(backup_) && !fs_.IsLink(files_.substr(0, files_.size() - 1));
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      if (!*it) {
        whole = false;
        continue;
      }
      const std::string& kind = (*it)->kind;
      const std::wstring& relative = (*it)->relative;
      if (!IsJournalPath(relative, ownFolder_) || (relative.empty() && kind != kNewFolder) ||
          !EveryComponentIsItsOwn(fs_, target_, relative)) {
        whole = false;
        continue;
      }
      const std::wstring place = target_ + relative;
      if (kind == kNewFile) {
        if (fs_.FileExists(place) && !fs_.RemoveFile(place)) whole = false;
      } else if (kind == kMovedFile) {
        // Taken back only from the backup's own folders: one made a link would bring in a file of
        // another folder (and take it from there).
        if (!backupIsOwn || !EveryComponentIsItsOwn(fs_, files_, relative)) {
          whole = false;
          continue;
        }
        const bool wasKept = among(kept, relative);
        if (!fs_.FileExists(Backup(relative))) {
          // Not yet moved, and still in its place; or kept and since put back. A file kept in the
          // backup and gone from it, never put back, is lost: the undo is not whole.
          if (wasKept && !among(putBack, relative)) whole = false;
          continue;
        }
        // A kept file is moved back only once the journal says so, or a later undo would count
        // it lost.
        if (wasKept && !among(putBack, relative) &&
            !fs_.AppendLine(path_, JournalLine(JournalStep{kPutBackFile, relative}, false))) {
          whole = false;
          continue;
        }
        if (!fs_.MoveFileOver(Backup(relative), place)) whole = false;
      } else if (kind == kKeptFile || kind == kPutBackFile) {
        // what became of a moved file: read above
      } else if (kind == kNewFolder) {
        const std::wstring folder = relative.empty() ? target_.substr(0, target_.size() - 1) : place;
        if (fs_.FolderExists(folder)) (void)fs_.RemoveFolder(folder);  // kept when something else is in it
      } else {
        whole = false;
      }
    }
    return whole;
  }

  bool UndoAll() {
    std::vector<std::optional<JournalStep>> recorded(steps_.begin(), steps_.end());
    return Undo(recorded);
  }

 private:
  TreeFileSystem& fs_;
  std::wstring target_;
  std::wstring backup_;
  std::wstring files_;
  std::wstring path_;
  std::wstring ownFolder_;
  std::vector<JournalStep> steps_;
};

// Removes a backup in the one order that never leaves a journal without the final mark beside it:
// the journal first (while it cannot go, nothing else does), then the backup's files, the final
// mark last. The removal of a tree goes on past what it cannot delete, so any other order could
// leave a journal alone, which the next start would read as an install to undo. True when all of
// it went.
bool RemoveBackup(TreeFileSystem& fs, const std::wstring& backup) {
  const std::wstring journal = JournalFile(backup);
  if (fs.FileExists(journal) && !fs.RemoveFile(journal)) return false;
  const std::wstring files = backup + L"\\files";
  const bool filesGone = !fs.FolderExists(files) || fs.RemoveTree(files);
  const std::wstring mark = FinalMark(backup);
  if (fs.FileExists(mark) && !fs.RemoveFile(mark)) return false;
  return fs.RemoveTree(backup) && filesGone;
}

}  // namespace

std::string JournalLine(const JournalStep& step, bool first) {
  std::string line = first ? std::string(kUtf8Mark) : std::string();
  return line + step.kind + "\t" + Utf8FromWide(step.relative);
}

std::vector<std::optional<JournalStep>> ReadJournal(const std::vector<std::string>& lines, const GbkDecoder& gbk) {
  std::vector<std::optional<JournalStep>> steps;
  const bool utf8 = !lines.empty() && std::string_view(lines.front()).substr(0, kUtf8Mark.size()) == kUtf8Mark;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (utf8 && i == 0) line.remove_prefix(kUtf8Mark.size());
    // The tab and the words before it are ASCII, which neither encoding uses in a character of
    // more than one byte: the line is cut at its first tab before its path is read.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      steps.emplace_back();
      continue;
    }
    const std::string_view path = line.substr(tab + 1);
    std::optional<std::wstring> relative = utf8 ? WideFromUtf8(path) : gbk.WideFromGbk(path);
    if (!relative) {
      steps.emplace_back();
      continue;
    }
    steps.push_back(JournalStep{std::string(line.substr(0, tab)), std::move(*relative)});
  }
  return steps;
}

bool JournalNames(const std::vector<std::optional<JournalStep>>& steps, std::wstring_view file) {
  for (const std::optional<JournalStep>& step : steps) {
    if (step && SameComponent(step->relative, file)) return true;
  }
  return false;
}

bool IsJournalPath(std::wstring_view relative, std::wstring_view ownFolder) {
  if (relative.empty()) return true;
  const std::optional<ZipEntryTarget> entry = SafeZipEntryPath(relative);
  // The rule rewrites "/" and drops empty and "." components: a line that needs rewriting is not
  // one the copy wrote.
  return entry && entry->relativePath == relative && !InOwnFolder(relative, ownFolder);
}

CopyOutcome CopyTree(TreeFileSystem& fs, std::wstring source, std::wstring target, const std::wstring& backup,
                     const CopyRules& rules) {
  EnsureTrailingBackslash(source);
  EnsureTrailingBackslash(target);
  // The source is the unpacked folder, its files moved: one that is a link is no folder of ours.
  if (fs.IsLink(source.substr(0, source.size() - 1))) return CopyOutcome::Refused;
  std::vector<Step> steps;
  Plan(fs, source, L"", steps);
  if (steps.empty()) return CopyOutcome::Copied;

  // A backup with a journal is an earlier copy that ended part-way: it is put back first, and while
  // it cannot be, nothing is copied over it (its journal is all that knows the old files). First,
  // so that the names below are checked against the folder as it is once put back.
  if (fs.FolderExists(backup)) {
    if (!RestoreLeftBackup(fs, target, backup, rules.ownFolder)) return CopyOutcome::NotPutBack;
    if (fs.FolderExists(backup) && !RemoveBackup(fs, backup)) return CopyOutcome::PutBack;
  }
  for (const Step& step : steps) {
    if (!StepAllowed(fs, target, step, rules.ownFolder)) return CopyOutcome::Refused;
  }
  if (!fs.CreateFolder(backup) || !fs.CreateFolder(backup + L"\\files")) return CopyOutcome::PutBack;
  Journal journal(fs, target, backup, rules.ownFolder);

  const auto place = [&](const std::wstring& from, const std::wstring& to) {
    if (rules.sourceFiles == SourceFiles::Moved && fs.MoveFileOver(from, to)) return true;
    return fs.CopyFileOver(from, to);
  };

  bool ok = true;
  // The target itself is made when something goes into it.
  if (!fs.FolderExists(target.substr(0, target.size() - 1))) {
    ok = journal.Record(kNewFolder, L"") && fs.CreateFolder(target.substr(0, target.size() - 1));
  }
  for (const Step& step : steps) {
    if (!ok) break;
    const std::wstring destination = target + step.relative;
    if (step.folder) {
      if (!fs.FolderExists(destination)) ok = journal.Record(kNewFolder, step.relative) && fs.CreateFolder(destination);
      continue;
    }
    if (fs.FolderExists(destination)) {
      ok = false;  // a folder where a file goes: the file cannot be written
    } else if (fs.FileExists(destination)) {
      ok = journal.Record(kMovedFile, step.relative) && journal.PrepareBackupFolders(step.relative) &&
           fs.MoveFileOver(destination, journal.Backup(step.relative)) &&
           journal.Record(kKeptFile, step.relative) && place(source + step.relative, destination);
    } else {
      ok = journal.Record(kNewFile, step.relative) && place(source + step.relative, destination);
    }
  }
  // The journal's removal is the moment the new files count as installed: a backup without a
  // journal is only removed by the next run, never put back.
  if (ok && rules.keepBackup) return CopyOutcome::Copied;
  if (ok && FinishCopy(fs, backup)) return CopyOutcome::Copied;
  // Put everything back; a backup that could not be put back whole stays, with its journal, for
  // the next run.
  if (!journal.UndoAll()) return CopyOutcome::NotPutBack;
  if (fs.RemoveFile(journal.Path())) (void)fs.RemoveTree(backup);
  return CopyOutcome::PutBack;
}

std::wstring FinalMark(const std::wstring& backup) { return backup + L"\\final.txt"; }

bool FinishCopy(TreeFileSystem& fs, const std::wstring& backup, const FinishRetry& retry) {
  const std::wstring journal = JournalFile(backup);
  bool final = false;
  for (int attempt = 0; !final && attempt < std::max(retry.tries, 1); ++attempt) {
    if (attempt > 0 && retry.pause != nullptr) retry.pause(retry.context);
    final = fs.MoveFileOver(journal, FinalMark(backup)) || !fs.FileExists(journal);
  }
  // Held open all along: the mark is written beside it, through to the disk.
  if (!final) final = fs.AppendLine(FinalMark(backup), "final");
  if (!final) return false;
  (void)RemoveBackup(fs, backup);  // what cannot go now goes at the next start
  return true;
}

bool RestoreLeftBackup(TreeFileSystem& fs, std::wstring target, const std::wstring& backup,
                       std::wstring_view ownFolder) {
  if (!fs.FolderExists(backup)) return true;
  // A backup, or its files, that is a link is not one a copy left: nothing behind it is put back or
  // removed, and it stays for whoever made it.
  if (fs.IsLink(backup) || fs.IsLink(backup + L"\\files")) return false;
  EnsureTrailingBackslash(target);
  Journal journal(fs, target, backup, ownFolder);
  // A copy made final is never undone, whatever of its backup is left.
  if (fs.FileExists(FinalMark(backup))) {
    (void)RemoveBackup(fs, backup);  // what is held open now goes at a later start
    return true;
  }
  if (fs.FileExists(journal.Path())) {
    if (!journal.Undo(ReadJournal(fs.ReadLines(journal.Path()), fs))) return false;
    // Gone first, so that what is left can never be taken for an unfinished copy again.
    if (!fs.RemoveFile(journal.Path())) return false;
  }
  (void)fs.RemoveTree(backup);  // without its journal, a backup is only files to throw away
  return true;
}

}  // namespace ravkit::install
