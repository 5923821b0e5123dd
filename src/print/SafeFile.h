#pragma once
#include <QString>
#include <functional>

class QFile;

namespace ly {

// Why a file the program meant to write is not there, as the operator is told.
enum class WriteFailure {
    NoName,      // "未指定文件名"
    NoFolder,    // "文件夹不存在"
    NotWritable, // "文件无法写入": no right to write there, a read-only disk, a name that is no file
    DiskFull,    // "磁盘空间不足,文件无法写入"
};

// The reason alone, for a message that names the file itself.
QString writeFailureReason(WriteFailure failure);
// The reason with what it concerns: "文件夹不存在: <folder>", the others
// "<reason>: <file>" (native separators).
QString writeFailureMessage(WriteFailure failure, const QString &path);
// What stopped a write of `path`: the folder and the file as they stand now,
// and `systemError`, the system's error number of the call that failed (0
// when not known): a full disk or quota, a read-only disk, no right.
WriteFailure diagnoseWriteFailure(const QString &path, int systemError = 0);

// Writes a file through a temporary file in the same folder that replaces the
// target only when the write succeeded: a failure leaves no half-written or
// empty file behind, and the file that was there before stays as it was.
// The write keeps what the target was: the new file takes the old one's
// mode, a symbolic link stays and the file it names is written, and a file
// the operator may not write is refused as opening it would be. A new file
// is private to its owner (0600): what the program writes is business data.
// Returns false with writeFailureMessage() in `error` (and the kind in
// `failure`) on failure; the detail goes to the log, never to the operator.
//
// For a writer that writes into a file opened for it: `write` gets the
// temporary file open for writing (through its handle: nobody can swap its
// name under it) and returns false, setting a detail for the log, right
// after the call that failed, so that the system's error number still tells
// why. The file is flushed, put on the disk and checked here: a disk that
// refuses bytes often says so only then.
bool writeOpenFileReplacing(const QString &path, const std::function<bool(QFile &file, QString &error)> &write,
                            QString *error = nullptr, WriteFailure *failure = nullptr);
// The same for a writer that can only be given a name (a library that opens
// its file itself): it builds the file in a private folder of the user's,
// which is then copied in through the open temporary file.
bool writeFileReplacing(const QString &path, const std::function<bool(const QString &builtPath, QString &error)> &write,
                        QString *error = nullptr, WriteFailure *failure = nullptr);

} // namespace ly
