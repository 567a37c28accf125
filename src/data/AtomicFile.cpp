#include "data/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

AtomicFile::DeviceWrapper& deviceWrapper()
{
    static AtomicFile::DeviceWrapper wrapper;
    return wrapper;
}

// The rename is only on the disk once the folder is.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileWriteError::FileWriteError(QString path, QString cause)
    : FileError(u"Не удается сохранить файл \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), cause)),
      m_path(std::move(path)), m_cause(std::move(cause))
{
}

// Gathers small writes (the PDF writer makes thousands of a few bytes) into chunks, passes each on
// whole and remembers the first failure with its error number; after it every write fails.
class AtomicFile::Guard : public QIODevice
{
public:
    explicit Guard(QIODevice& target) : m_target(target)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool failed() const { return m_failed; }
    int errorNumber() const { return m_errno; }
    QString failure() const { return m_text; }

    // Passes on what is gathered; false after a failure.
    bool flushChunk()
    {
        for (qsizetype done = 0; !m_failed && done < m_chunk.size();) {
            errno = 0;
            const qint64 n = m_target.write(m_chunk.constData() + done, m_chunk.size() - done);
            if (n <= 0) {
                m_errno = errno; // at once: later calls change it
                m_text = m_target.errorString();
                m_failed = true;
                setErrorString(m_text);
            }
            done += qsizetype(std::max<qint64>(n, 0));
        }
        m_chunk.clear();
        return !m_failed;
    }
    bool seek(qint64 pos) override { return flushChunk() && QIODevice::seek(pos) && m_target.seek(pos); }
    qint64 size() const override { return m_target.size() + m_chunk.size(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (m_failed)
            return -1;
        m_chunk.append(data, qsizetype(len));
        if (m_chunk.size() >= ChunkSize && !flushChunk())
            return -1;
        return len;
    }

private:
    static constexpr qsizetype ChunkSize = 64 * 1024;
    QIODevice& m_target;
    QByteArray m_chunk;
    bool m_failed = false;
    int m_errno = 0;
    QString m_text;
};

AtomicFile::AtomicFile(QString path) : m_path(std::move(path))
{
    m_file = std::make_unique<QSaveFile>(m_path);
    errno = 0;
    // Unbuffered: a write that fails must fail where it is made, not in a flush nobody checks.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int cause = errno;
        throw FileWriteError(m_path, writeErrorCause(cause, m_path, m_file->errorString()));
    }
    QIODevice* target = m_file.get();
    if (const DeviceWrapper& wrap = deviceWrapper()) {
        m_wrapper = wrap(*m_file);
        target = m_wrapper.get();
    }
    m_guard = std::make_unique<Guard>(*target);
}

AtomicFile::~AtomicFile()
{
    if (m_file && !m_committed)
        m_file->cancelWriting();
}

QIODevice& AtomicFile::device()
{
    return *m_guard;
}

void AtomicFile::write(const QByteArray& bytes)
{
    if (m_guard->write(bytes) != bytes.size())
        raise(m_guard->errorNumber(), m_guard->failure());
}

void AtomicFile::fail(const QString& cause)
{
    if (m_failure.isEmpty())
        m_failure = cause;
}

void AtomicFile::commit()
{
    if (!m_guard->flushChunk())
        raise(m_guard->errorNumber(), m_guard->failure());
    if (!m_failure.isEmpty()) {
        m_file->cancelWriting();
        throw FileWriteError(m_path, m_failure);
    }
    // QSaveFile syncs too but ignores the result; a file system that reports a full disk only
    // here (network ones do) must not get its cut file renamed into place.
    errno = 0;
    if (::fsync(m_file->handle()) != 0 && errno != EINVAL && errno != ENOTSUP)
        raise(errno, QString());
    errno = 0;
    if (!m_file->commit())
        raise(errno, m_file->errorString());
    m_committed = true;
    syncFolder(QFileInfo(m_path).absolutePath());
}

void AtomicFile::raise(int errorNumber, const QString& fallback)
{
    m_file->cancelWriting();
    throw FileWriteError(m_path, writeErrorCause(errorNumber, m_path, fallback));
}

void AtomicFile::setDeviceWrapper(DeviceWrapper wrapper)
{
    deviceWrapper() = std::move(wrapper);
}

void AtomicFile::replace(const QString& path, const QByteArray& bytes)
{
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int cause = errno;
        // `path` rather than the folder: a file in the way of a folder of the path is told so.
        throw FileError(u"Не удается создать папку \"%1\": %2"_s.arg(
            QDir::toNativeSeparators(folder), writeErrorCause(cause, path, QString())));
    }
    AtomicFile::replace(path, bytes);
}

void writeTextFile(const QString& path, const QString& text)
{
    // A text that begins with U+FEFF is marked, or reading would take that character for the mark.
    const bool mark = text.startsWith(QChar(0xFEFF));
    writeFileBytes(path, mark ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : text.toUtf8());
}

} // namespace kestrel
