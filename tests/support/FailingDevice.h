#pragma once
// A disk that fills up: the program's files, written through AtomicFile, take so many bytes and then
// every write fails with the system's error number of a full disk (or another one). Every writer of
// the program is tested with it for what a failed write must leave: the old file byte for byte, and
// a message naming the file and the cause.

#include <QIODevice>
#include <QString>
#include <cerrno>
#include <functional>

namespace kestrel::test {

// A device over `target` that passes on `limit` bytes and then fails each write with
// `errorNumber`, the part of a write that still fits going through first, as write(2) does.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QIODevice& target, qint64 limit, int errorNumber);
    bool seek(qint64 pos) override;
    qint64 size() const override { return m_target.size(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    QIODevice& m_target;
    qint64 m_left;
    int m_errno;
};

// While it lives, every file written through AtomicFile goes through a FailingDevice.
class FailingWrites
{
public:
    explicit FailingWrites(qint64 limit, int errorNumber = ENOSPC);
    ~FailingWrites();
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
    // How many files were opened while it lived.
    int files() const { return m_files; }

private:
    int m_files = 0;
};

// The text of the error `write` throws while files fail after `limit` bytes with `errorNumber`
// (empty when it throws none), checking that `path` is left byte for byte as it was.
QString failedWrite(const QString& path, qint64 limit, const std::function<void()>& write,
                    int errorNumber = ENOSPC);

} // namespace kestrel::test
