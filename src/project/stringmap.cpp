#include "project/stringmap.h"

void TStringMap::Clear()
{
    FkeyList.clear();
    FvalueList.clear();
}

void TStringMap::Put(const QString &key, const QString &value)
{
    if (value.isEmpty())
        return;
    if (Exists(key)) {
        for (int i = 0; i < FkeyList.size(); ++i) {
            if (FkeyList.at(i).compare(key, Qt::CaseInsensitive) == 0) {
                FvalueList[i] = value;
                return;
            }
        }
    }
    FkeyList.append(key);
    FvalueList.append(value);
}

QString TStringMap::Get(const QString &key) const
{
    const int index = FkeyList.indexOf(key);
    return index < 0 ? QString() : FvalueList.at(index);
}

bool TStringMap::Exists(const QString &key) const
{
    return !Get(key).isEmpty();
}
