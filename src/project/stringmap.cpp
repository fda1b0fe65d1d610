/*
 * Two parallel lists whose indexes always match; put appends or replaces, and exists treats a key
 * as present only while its stored value is non-empty.
 */
#include "project/stringmap.h"

void StringMap::clear()
{
    m_keyList.clear();
    m_valueList.clear();
}

void StringMap::put(const QString &key, const QString &value)
{
    if (value.isEmpty())
        return;
    if (exists(key)) {
        for (int i = 0; i < m_keyList.size(); ++i) {
            if (m_keyList.at(i).compare(key, Qt::CaseInsensitive) == 0) {
                m_valueList[i] = value;
                return;
            }
        }
    }
    m_keyList.append(key);
    m_valueList.append(value);
}

QString StringMap::get(const QString &key) const
{
    // indexOf compares exactly, so a key differing only in case is not found here.
    const int index = m_keyList.indexOf(key);
    return index < 0 ? QString() : m_valueList.at(index);
}

bool StringMap::exists(const QString &key) const
{
    return !get(key).isEmpty();
}
