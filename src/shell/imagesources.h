#pragma once

#include <QStringList>

class QWidget;

/** Asks the user for photos and returns their paths, in order; empty when cancelled. */
class TImageSource
{
public:
    virtual ~TImageSource() = default;
    virtual QStringList LoadImages(QWidget *parent) = 0;
    /** How many of the photo editor's backups the last LoadImages left out. */
    int backupsLeftOut() const { return m_backupsLeftOut; }

protected:
    int m_backupsLeftOut = 0;
};

/** Photos picked in a file dialog (several at once). */
class TImageFromFile : public TImageSource
{
public:
    QStringList LoadImages(QWidget *parent) override;
};

/** Every JPEG, PNG and GIF photo of a chosen folder, by name, without the editor's backups. */
class TImageFromFolder : public TImageSource
{
public:
    QStringList LoadImages(QWidget *parent) override;
};
