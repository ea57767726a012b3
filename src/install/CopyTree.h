// CopyTree: copies a folder's files and sub-folders over a target folder, recursively,
// overwriting, as one step that either happens whole or not at all. A sub-folder whose name
// starts with "." is created in the target but not copied.
//
// Before a file of the target is overwritten it is moved into the backup folder (same relative
// path, under "files"), and every step is written to the backup's journal before it is taken. If
// any step fails, every new file is removed, every moved file put back and every new folder
// removed; the target is as it was. A backup left behind by an Updater that ended part-way (a
// crash, a power cut) is put back the same way by RestoreLeftBackup before anything else. The
// journal is deleted the moment the copy is complete: a backup without one is only removed, and a
// backup that still holds one is never removed.
//
// Nothing is written into the target's own folder (the Updater's work folder inside the program
// folder), nothing through a link, and no name is written that the target would read as another
// file or folder than the one named (a short 8.3 alias of an existing long name). A backup left
// behind is put back before these names are checked, so that what it brings back is seen. A
// journal line is acted on only when its path is one the copy could have written: relative,
// without "..", ":" or a drive, outside the own folder, and every component of it, where something
// is there, reached by its own name and no link.
//
// Paths are wide (UTF-16 on Windows), so a name in any script is copied and put back as it is.
// The journal (<backup>\journal.txt) holds one line per step, "<what>\t<path relative to the
// target>", each ended by "\r\n" and written through before its step is taken; a replaced file
// gets a second line, "kept", once it lies in the backup, and an undo writes "back" before it moves
// a kept file back. So a kept file missing from the backup, never put back, reads as lost (the undo
// is not whole), never as a file not yet moved. It is written in
// UTF-8, the file starting with the UTF-8 byte order mark EF BB BF, so that every name survives
// whatever the system's code page. A journal that does not start with the mark was left by the
// version before this one, which wrote its lines in GBK (code page 936): it is read as GBK, so
// that an install of that version which ended part-way is still put back. A line that is not
// valid in its journal's encoding is not acted on, like any line the copy could not have written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/GbkDecoder.h"

namespace ravkit::install {

// The file operations CopyTree needs; paths use "\" and patterns end in "*.*". The journal's
// lines are bytes as they lie in the file; what a line of an older, GBK journal says is read with
// the file system's WideFromGbk.
class TreeFileSystem : public GbkDecoder {
 public:
  virtual ~TreeFileSystem() = default;
  virtual std::vector<std::wstring> ListFiles(const std::wstring& pattern) = 0;    // plain files only
  virtual std::vector<std::wstring> ListFolders(const std::wstring& pattern) = 0;  // with "." and ".."
  virtual bool FileExists(const std::wstring& path) = 0;                          // a plain file
  virtual bool FolderExists(const std::wstring& path) = 0;
  // The name the file system keeps for the last component of path (its long name, whatever name
  // reached it); none when nothing is there.
  virtual std::optional<std::wstring> NameOnDisk(const std::wstring& path) = 0;
  // Whether path names a link (a junction, a symbolic link): what lies behind it may be anywhere.
  virtual bool IsLink(const std::wstring& path) = 0;
  virtual bool CreateFolder(const std::wstring& path) = 0;
  virtual bool CopyFileOver(const std::wstring& from, const std::wstring& to) = 0;
  virtual bool MoveFileOver(const std::wstring& from, const std::wstring& to) = 0;
  virtual bool RemoveFile(const std::wstring& path) = 0;
  virtual bool RemoveFolder(const std::wstring& path) = 0;  // an empty folder
  virtual bool RemoveTree(const std::wstring& path) = 0;    // a folder and all it holds
  // The line's bytes and "\r\n" appended, written through.
  virtual bool AppendLine(const std::wstring& path, const std::string& line) = 0;
  // The file's lines as bytes, without their ends; empty lines left out.
  virtual std::vector<std::string> ReadLines(const std::wstring& path) = 0;
};

// What becomes of the source's files. Moved: each is moved to its place (a rename, when source and
// target share a volume; copied where a move is not possible), so a freshly unpacked folder that
// is not needed afterwards is not written a second time. Its files are then gone from the source,
// also when the copy fails and the target is put back.
enum class SourceFiles { Kept, Moved };

struct CopyRules {
  SourceFiles sourceFiles = SourceFiles::Kept;
  // The name of a folder directly in the target that the copy never writes into, nor undoes
  // anything in (the Updater's own folder, which holds the backup and its journal). Empty: none.
  std::wstring ownFolder;
  // Keep the backup and its journal after a complete copy, so that the copy can still be undone
  // (RestoreLeftBackup) until FinishCopy makes it final.
  bool keepBackup = false;
};

enum class CopyOutcome {
  Copied,      // everything is in place
  Refused,     // nothing was touched: a name would land in the own folder or reads as another one
  PutBack,     // a step failed; every change was undone and the target is as it was
  NotPutBack,  // a step failed and not all of it could be undone, or a backup left by an earlier
               // copy could not be put back: the backup keeps its journal for the next try
};

CopyOutcome CopyTree(TreeFileSystem& fs, std::wstring source, std::wstring target, const std::wstring& backup,
                     const CopyRules& rules = {});

// Makes a copy kept undoable (CopyRules::keepBackup) final, in one step: its journal is renamed to
// the backup's final mark (a rename takes effect at once, also while a virus checker or an indexer
// reads the journal), then the backup goes. A journal held open without sharing cannot be renamed:
// the rename is tried `tries` times with `pause` between, and then the final mark is written beside
// the journal instead. A backup with its final mark is never put back (RestoreLeftBackup only
// removes it). A backup is removed journal first, final mark last, and nothing of it while its
// journal cannot go: a journal is never left without the mark beside it. False when the copy could
// be made final neither way.
struct FinishRetry {
  int tries = 1;
  void (*pause)(void* context) = nullptr;
  void* context = nullptr;
};
bool FinishCopy(TreeFileSystem& fs, const std::wstring& backup, const FinishRetry& retry = {});

// The backup's final mark: <backup>\final.txt.
std::wstring FinalMark(const std::wstring& backup);

// Puts back what the journal of a backup left behind records, then removes the backup. True when
// there was none, or it was put back whole; false leaves the backup and its journal as they are.
bool RestoreLeftBackup(TreeFileSystem& fs, std::wstring target, const std::wstring& backup,
                       std::wstring_view ownFolder = {});

// Whether a journal line's path is one CopyTree could have written under the target: empty (the
// target itself, for a folder), or relative components joined by "\" that pass the archive entry
// rule, outside ownFolder.
bool IsJournalPath(std::wstring_view relative, std::wstring_view ownFolder);

// One line of a journal: what the step did ("folder", "new" or "moved") and its path relative to
// the target.
struct JournalStep {
  std::string kind;
  std::wstring relative;
};

// The bytes of a journal's line (without its end): UTF-8, the first line of a journal after the
// byte order mark.
std::string JournalLine(const JournalStep& step, bool first);

// The steps of a journal's lines as TreeFileSystem::ReadLines gives them, in order: UTF-8 after the
// byte order mark, GBK (read by `gbk`) without it. A line that is not valid in its journal's
// encoding, or holds no tab, is none.
std::vector<std::optional<JournalStep>> ReadJournal(const std::vector<std::string>& lines, const GbkDecoder& gbk);

// Whether a step of a journal read by ReadJournal names `file` of the target (the whole path, as
// SameComponent compares names): the start-up's scan for its own program among the files an
// install put back.
bool JournalNames(const std::vector<std::optional<JournalStep>>& steps, std::wstring_view file);

}  // namespace ravkit::install
