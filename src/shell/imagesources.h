#pragma once

#include <QStringList>

class QWidget;

/** Asks the user for photos and returns their paths, in order; empty when cancelled. */
class ImageSource
{
public:
    virtual ~ImageSource() = default;
    virtual QStringList loadImages(QWidget *parent) = 0;
    /** How many of the photo editor's backups the last loadImages left out. */
    int backupsLeftOut() const { return m_backupsLeftOut; }

protected:
    int m_backupsLeftOut = 0;
};

/**
 * The file dialog's filters for photos: the first, the one it opens with,
 * lists every kind the program reads; then one a common kind.
 */
QStringList photoFileFilters();

/** Photos picked in a file dialog (several at once). */
class ImageFromFile : public ImageSource
{
public:
    QStringList loadImages(QWidget *parent) override;
};

/** Every photo of a chosen folder that the program reads, by name, without the editor's backups. */
class ImageFromFolder : public ImageSource
{
public:
    QStringList loadImages(QWidget *parent) override;
};
