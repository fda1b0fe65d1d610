#include "editing/ui/imageviewadapter.h"

#include "widgets/imageview.h"

bool TImageViewAdapter::loadFromFile(const QString &path, QString *error)
{
    if (!m_view->loadFromFile(path)) {
        if (error)
            *error = m_view->errorString();
        return false;
    }
    m_fileName = path;
    return true;
}

QImage TImageViewAdapter::image() const
{
    return m_view->image();
}

void TImageViewAdapter::showFile(const QImage &image, const QString &path)
{
    m_view->setImage(image);
    m_fileName = path;
}

void TImageViewAdapter::showPreview(const QImage &image)
{
    m_view->setImage(image);
}

int TImageViewAdapter::jpegQuality() const
{
    return m_view->jpegQuality();
}

QColor TImageViewAdapter::backgroundColor() const
{
    return m_view->backgroundColor();
}
