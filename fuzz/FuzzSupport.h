#pragma once
// Shared by the fuzz targets: a scratch file for loaders that read a path, and reading typed
// values off the front of the input.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrel::fuzz {

// A file of this process that each input is written to.
inline QString scratchFile(const char* name)
{
    const QString folder = QDir::tempPath();
    return folder + QStringLiteral("/kestrel-fuzz-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(QLatin1String(name));
}

inline void writeScratch(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort(); // the harness itself failed
}

// Takes bytes off the front of the input.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <typename T> T take()
    {
        T value{};
        const size_t n = m_size < sizeof(T) ? m_size : sizeof(T);
        std::memcpy(&value, m_data, n);
        m_data += n;
        m_size -= n;
        return value;
    }
    QByteArray rest() const { return QByteArray(reinterpret_cast<const char*>(m_data), qsizetype(m_size)); }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// A check of the target's own property; a failure is a crash the fuzzer keeps.
#define KESTREL_FUZZ_CHECK(condition)                                                                        \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                   \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

} // namespace kestrel::fuzz
