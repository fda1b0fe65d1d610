#pragma once

#include "editing/imageadjust.h"

class TImageView;

/**
 * TImageView as the image being edited by the engine. The engine writes and
 * reads the versions itself and hands the pixels over, so the adapter keeps
 * the shown version's path: after an edit it names the step file while the
 * view's own fileName() still names the file the view last read.
 */
class TImageViewAdapter : public TEditedImage
{
public:
    explicit TImageViewAdapter(TImageView *view) : m_view(view) { }

    /** Reads path into the view; false and the reason in error when it cannot. */
    bool loadFromFile(const QString &path, QString *error);

    QImage image() const override;
    QString fileName() const override { return m_fileName; }
    void showFile(const QImage &image, const QString &path) override;
    void showPreview(const QImage &image) override;
    int jpegQuality() const override;
    QColor backgroundColor() const override;

private:
    TImageView *m_view;
    QString m_fileName;
};
