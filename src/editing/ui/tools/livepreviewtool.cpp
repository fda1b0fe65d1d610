#include "editing/ui/tools/livepreviewtool.h"

#include "editing/editcatalogue.h"
#include "editing/imageadjust.h"

#include <QTimer>

namespace {

// The value has to stay put this long before it is previewed.
constexpr qint64 kPreviewDelayMs = 500;
constexpr int kPreviewTickMs = 100;

} // namespace

LivePreviewTool::LivePreviewTool(const ParamEdit &edit, QObject *parent)
    : EditTool(parent), m_edit(edit), m_timer(new QTimer(this)), m_value(edit.initial)
{
    m_timer->setObjectName(QStringLiteral("tmr") + QLatin1String(edit.shortName));
    m_timer->setInterval(kPreviewTickMs);
    connect(m_timer, &QTimer::timeout, this, &LivePreviewTool::tick);
    m_clock.start();
}

LivePreviewTool::~LivePreviewTool() = default;

void LivePreviewTool::stamp()
{
    // + 1: a change in the clock's first millisecond is still a change.
    m_changed = m_clock.elapsed() + 1;
}

void LivePreviewTool::setValue(int value)
{
    m_value = value;
    stamp();
}

void LivePreviewTool::previewLater()
{
    stamp();
}

void LivePreviewTool::begin(ImageAdjust &engine, EditedImage &image)
{
    engine.beginProcess(image);
    m_previewed.reset();
    stamp();
    m_timer->start();
}

void LivePreviewTool::tick()
{
    if (m_changed == 0 || m_clock.elapsed() + 1 - m_changed < kPreviewDelayMs)
        return;
    // At most one preview per burst of changes: a change made while it runs
    // stamps anew and is picked up at a later tick.
    m_changed = 0;
    Q_EMIT previewDue(m_value);
}

void LivePreviewTool::preview(ImageAdjust &engine, EditedImage &image)
{
    const int value = m_value;
    engine.previewEdit(image, m_edit, value);
    m_previewed = value;
}

void LivePreviewTool::apply(ImageAdjust &engine, EditedImage &image)
{
    m_timer->stop();
    // What is applied is the value now, also when it came after the last
    // preview (or before the first).
    if (m_previewed != m_value)
        preview(engine, image);
    engine.submitProcess(image);
}

void LivePreviewTool::discard(ImageAdjust &engine, EditedImage &image)
{
    m_timer->stop();
    engine.cancelProcess(image);
}

void LivePreviewTool::clearDrawing()
{
    m_timer->stop();
    m_changed = 0;
    m_previewed.reset();
}
