#pragma once
// QR codes made by an independent generator, qrencode (installed by scripts/install-deps), for the
// tests that read codes back.

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrel::test {

// The code of `bytes` as they are, `moduleSize` pixels a module, error correction M.
inline QImage qrEncoded(const QByteArray& bytes, int moduleSize = 4)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("code.png"));
    QProcess p;
    p.start(QStringLiteral("qrencode"),
            {QStringLiteral("-8"), QStringLiteral("-l"), QStringLiteral("M"), QStringLiteral("-s"),
             QString::number(moduleSize), QStringLiteral("-o"), png});
    EXPECT_TRUE(p.waitForStarted()) << "qrencode is installed by scripts/install-deps";
    p.write(bytes);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QImage(png);
}

} // namespace kestrel::test
