#pragma once
// Inside the words library: the buffer in which the spelling functions assemble a text, so that an
// amount in words costs one allocation (the returned QString) however many words it has.

#include "words/NumbSpell.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <memory>

namespace kestrel {

class SpellText
{
public:
    SpellText() = default;
    SpellText(const SpellText&) = delete;
    SpellText& operator=(const SpellText&) = delete;

    void append(QStringView s)
    {
        const qsizetype n = s.size();
        if (n == 0)
            return; // an empty word may have no data at all
        if (m_size + n > m_capacity)
            grow(m_size + n);
        std::memcpy(m_data + m_size, s.utf16(), std::size_t(n) * sizeof(char16_t));
        m_size += n;
    }
    void append(char16_t c)
    {
        if (m_size == m_capacity)
            grow(m_size + 1);
        m_data[m_size++] = c;
    }
    qsizetype size() const { return m_size; }
    bool endsWith(char16_t c) const { return m_size > 0 && m_data[m_size - 1] == c; }
    char16_t& operator[](qsizetype i) { return m_data[i]; }
    QString toString() const { return QString(reinterpret_cast<const QChar*>(m_data), m_size); }

private:
    void grow(qsizetype needed)
    {
        const qsizetype capacity = std::max(needed, 2 * m_capacity);
        auto bigger = std::make_unique<char16_t[]>(std::size_t(capacity));
        std::copy(m_data, m_data + m_size, bigger.get());
        m_heap = std::move(bigger);
        m_data = m_heap.get();
        m_capacity = capacity;
    }

    static constexpr qsizetype LocalCapacity = 320; // the longest built-in amount has about 240
    char16_t m_local[LocalCapacity];
    char16_t* m_data = m_local;
    qsizetype m_size = 0;
    qsizetype m_capacity = LocalCapacity;
    std::unique_ptr<char16_t[]> m_heap;
};

// NumberToWords() written into `out`.
void appendNumberWords(SpellText& out, Gender gender, const NounForms& forms, qint64 number);

} // namespace kestrel
