/*
 * Simulates a disk that fills up while the program saves a file. FailingWrites installs a wrapper
 * in AtomicFile that puts a FailingDevice over each file, and failedWrite runs a writer under it
 * and compares the target before and after.
 */
#include "FailingDevice.h"

#include "TestSupport.h"
#include "data/AtomicFile.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace kestrel::test {

FailingDevice::FailingDevice(QIODevice& target, qint64 limit, int errorNumber)
    : m_target(target), m_left(limit), m_errno(errorNumber)
{
    // Unbuffered, so a write reaches writeData at once and its failure shows at that call.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool FailingDevice::seek(qint64 pos)
{
    return QIODevice::seek(pos) && m_target.seek(pos);
}

qint64 FailingDevice::writeData(const char* data, qint64 len)
{
    // With 10 bytes left, a write of 16 passes on 10 and returns 10; the next one fails. Seeking
    // back does not restore the allowance.
    const qint64 fits = std::min(len, m_left);
    if (fits > 0) {
        const qint64 n = m_target.write(data, fits);
        if (n < 0)
            return n;
        m_left -= n;
        return n;
    }
    setErrorString(QString::fromLocal8Bit(std::strerror(m_errno)));
    errno = m_errno;
    return -1;
}

FailingWrites::FailingWrites(qint64 limit, int errorNumber)
{
    // The wrapper captures this, so the destructor must remove it.
    AtomicFile::setDeviceWrapper([this, limit, errorNumber](QIODevice& file) {
        ++m_files;
        return std::make_unique<FailingDevice>(file, limit, errorNumber);
    });
}

FailingWrites::~FailingWrites()
{
    AtomicFile::setDeviceWrapper({});
}

QString failedWrite(const QString& path, qint64 limit, const std::function<void()>& write, int errorNumber)
{
    const bool existed = QFileInfo::exists(path);
    const QByteArray before = readFile(path);
    QString message;
    {
        FailingWrites failing(limit, errorNumber);
        try {
            write();
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        EXPECT_GT(failing.files(), 0) << "the file is written through AtomicFile: " << path.toStdString();
    }
    EXPECT_EQ(QFileInfo::exists(path), existed) << path.toStdString();
    EXPECT_EQ(readFile(path), before) << "the old file stays byte for byte: " << path.toStdString();
    return message;
}

} // namespace kestrel::test
