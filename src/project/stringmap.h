#pragma once

#include <QString>
#include <QStringList>

/**
 * Text keys to non-empty text values, in the order keys were first added.
 * Lookups compare keys exactly; Put of an existing key replaces the value
 * of the first key that matches without regard to letter case.
 */
class TStringMap
{
public:
    void Clear();
    /** An empty value is not stored and leaves an existing value as it is. */
    void Put(const QString &key, const QString &value);
    QString Get(const QString &key) const;
    bool Exists(const QString &key) const;
    /** The map's own key list, in insertion order. */
    const QStringList &Keys() const { return FkeyList; }

private:
    QStringList FkeyList;
    QStringList FvalueList;
};
