#pragma once
// Every file the program writes in place of another (exports, printouts, templates, prepared
// reports, settings, exchange files, spreadsheets) is written through AtomicFile: the new content
// goes to a temporary file beside the target, is flushed to the disk and only then takes the
// target's place. Until then, and for good when any write, the flush or the rename fails, the old
// file stays byte for byte, and the failure names the file and its cause in Russian.
//
// Qt's QSaveFile alone is not enough: buffered, its commit() in Qt 6.4 misses a failure of the
// final flush and puts a cut or empty file in place of the old one; and writers that hand it to
// QPdfWriter or QImageWriter never learn that a write failed. The device here passes its writes on
// in chunks, checks each, remembers the first failure, and commit() reports it.

#include "data/TextFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;
class QSaveFile;

namespace kestrel {

// A file not written; the message is "Не удается сохранить файл "…": <cause>". Writers that word
// their own message ("Шаблон … не записан") take path() and cause().
class FileWriteError : public FileError
{
public:
    FileWriteError(QString path, QString cause);
    const QString& path() const { return m_path; }
    const QString& cause() const { return m_cause; }

private:
    QString m_path;
    QString m_cause;
};

class AtomicFile
{
public:
    // Opens the temporary file beside `path`, whose folder must exist. FileWriteError.
    explicit AtomicFile(QString path);
    // Replaces the file `path` by `bytes`. FileWriteError.
    static void replace(const QString& path, const QByteArray& bytes);
    // Without commit() what was written is thrown away; the old file is untouched.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const QString& path() const { return m_path; }
    // The device to write to, for writers that take one. A write that fails fails every later
    // one too; commit() reports it, so a writer that ignores results cannot cut the file silently.
    QIODevice& device();
    // Writes all of `bytes` (gathered with what follows into chunks); FileWriteError as soon as a
    // chunk cannot be written. A file written in pieces need not be held whole.
    void write(const QByteArray& bytes);
    // The writer itself failed (an image that could not be encoded): commit() refuses with `cause`.
    void fail(const QString& cause);
    // Flushes the new content to the disk and puts it in the file's place (an existing file's
    // permissions stay). FileWriteError naming the file and the cause; the old file then stays.
    void commit();

    // For tests: every AtomicFile opened while a wrapper is set writes through the device the
    // wrapper makes over the temporary file (a device that fails after some bytes, say). An empty
    // function removes it.
    using DeviceWrapper = std::function<std::unique_ptr<QIODevice>(QIODevice& file)>;
    static void setDeviceWrapper(DeviceWrapper wrapper);

private:
    class Guard;
    [[noreturn]] void raise(int errorNumber, const QString& fallback);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QIODevice> m_wrapper;
    std::unique_ptr<Guard> m_guard;
    QString m_failure;
    bool m_committed = false;
};

} // namespace kestrel
