/*
 * Passes image, quality and background queries through to the wrapped ImageView and keeps the
 * shown version's path itself. loadFromFile and showFile set that path, while showPreview leaves
 * it alone, so a preview never changes fileName(). When loading fails, the previous path stays.
 */
#include "editing/ui/imageviewadapter.h"

#include "widgets/imageview.h"

bool ImageViewAdapter::loadFromFile(const QString &path, QString *error)
{
    if (!m_view->loadFromFile(path)) {
        if (error)
            *error = m_view->errorString();
        return false;
    }
    m_fileName = path;
    return true;
}

QImage ImageViewAdapter::image() const
{
    return m_view->image();
}

void ImageViewAdapter::showFile(const QImage &image, const QString &path)
{
    m_view->setImage(image);
    m_fileName = path;
}

void ImageViewAdapter::showPreview(const QImage &image)
{
    m_view->setImage(image);
}

int ImageViewAdapter::jpegQuality() const
{
    return m_view->jpegQuality();
}

QColor ImageViewAdapter::backgroundColor() const
{
    return m_view->backgroundColor();
}
