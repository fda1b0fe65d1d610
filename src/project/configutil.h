#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

/**
 * A settings object kept in an XML file: every property declared with
 * Q_PROPERTY by a subclass is written and read generically, in declaration
 * order, one element per property named like it, its value in a CDATA
 * section. Adding a property to a subclass is all it takes to store it.
 */
class ConfigUtil : public QObject
{
    Q_OBJECT
public:
    /** The file is path + ".xml"; its folder is created when missing. */
    explicit ConfigUtil(const QString &path, QObject *parent = nullptr);

    const QString &userConfigFilePath() const { return m_filePath; }

    /**
     * Replaces property values with those of the file. A missing file keeps
     * the current values. Raises QuilloraError when the file cannot be read
     * or is not well-formed XML.
     */
    void loadConfigs();

    /**
     * loadConfigs for start-up: a damaged file is moved aside under a new
     * name (so nothing the user had is lost) and the current values stay.
     * Returns the name the damaged file was moved to, or an empty text.
     */
    QString loadConfigsKeepingDamaged();

    /**
     * Writes all property values, replacing the file safely. A value that an
     * XML file cannot hold is left out (so the file stays readable) and its
     * property's name returned, for the caller to report. Raises
     * QuilloraError when the file cannot be written.
     */
    QStringList saveConfigs();

private:
    QString m_filePath;
};

/**
 * Moves the settings file an earlier version kept at from to its place
 * today, to, once: only when to does not exist yet and from is a regular
 * file. On one file system the file is linked under its new name before the
 * old name goes, elsewhere copied completely before it is removed, so the
 * file exists under one name or the other at every moment. True when to is
 * the file to use; false when from could not be moved and is to be used
 * where it is.
 */
bool moveEarlierConfigFile(const QString &from, const QString &to);
