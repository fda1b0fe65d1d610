#pragma once

#include "editing/imageadjust.h"

class ImageView;

/**
 * ImageView as the image being edited by the engine. The engine writes and
 * reads the versions itself and hands the pixels over, so the adapter keeps
 * the shown version's path: after an edit it names the step file while the
 * view's own fileName() still names the file the view last read.
 */
class ImageViewAdapter : public EditedImage
{
public:
    explicit ImageViewAdapter(ImageView *view) : m_view(view) { }

    /** Reads path into the view; false and the reason in error when it cannot. */
    bool loadFromFile(const QString &path, QString *error);

    QImage image() const override;
    QString fileName() const override { return m_fileName; }
    void showFile(const QImage &image, const QString &path) override;
    void showPreview(const QImage &image) override;
    int jpegQuality() const override;
    QColor backgroundColor() const override;

private:
    ImageView *m_view;
    QString m_fileName;
};
