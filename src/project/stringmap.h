#pragma once

#include <QString>
#include <QStringList>

/**
 * Text keys to non-empty text values, in the order keys were first added.
 * Lookups compare keys exactly; Put of an existing key replaces the value
 * of the first key that matches without regard to letter case.
 */
class StringMap
{
public:
    void clear();
    /** An empty value is not stored and leaves an existing value as it is. */
    void put(const QString &key, const QString &value);
    QString get(const QString &key) const;
    bool exists(const QString &key) const;
    /** The map's own key list, in insertion order. */
    const QStringList &keys() const { return m_keyList; }

private:
    QStringList m_keyList;
    QStringList m_valueList;
};
