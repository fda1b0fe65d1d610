#include "shell/framingproposals.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpaper.h"
#include "shell/listcommands.h"
#include "shell/thumbnailloader.h"
#include "util/paths.h"
#include "widgets/phoneview.h"

#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

// How long proposals wait while the user frames a photo, in milliseconds.
constexpr int kWhileFraming = 250;
// The most photos whose subjects are kept in memory; the conversion cache
// keeps them all.
constexpr int kMostKnown = 20000;
// Subjects arriving one after the other (a list of a thousand photos read
// from the cache in a few seconds) are applied at most this often, those
// that arrive meanwhile together: each application sets the wallpaper's
// photos, and the list's view follows it. Subjects arriving alone are
// applied at once.
constexpr qint64 kArrivals = 100;

QString versionOf(const QString &path)
{
    const QFileInfo file(path);
    return file.exists() ? fileVersionKey(file) : QString();
}

} // namespace

FramingProposals::FramingProposals(
    Wallpaper *wallpaper, ThumbnailLoader *loader, ListCommands *commands, PhoneView *view, QObject *parent)
    : QObject(parent)
    , m_wallpaper(wallpaper)
    , m_loader(loader)
    , m_commands(commands)
    , m_view(view)
    , m_applyLater(new QTimer(this))
{
    m_applyLater->setSingleShot(true);
    m_applyLater->setInterval(0);
    connect(m_applyLater, &QTimer::timeout, this, &FramingProposals::apply);
    // Whatever changes the photos (an undo too), the switch or the screen
    // is followed once it is done.
    for (auto signal : { &Wallpaper::photosChanged, &Wallpaper::identityChanged })
        connect(m_wallpaper, signal, this, &FramingProposals::applyToAll);
    connect(m_view, &PhoneView::screenChanged, this, &FramingProposals::applyToAll);
    connect(m_wallpaper, &Wallpaper::replaced, this, [this] {
        if (!m_request.isEmpty()) {
            m_request.clear();
            Q_EMIT waitingChanged();
        }
    });
    connect(m_loader, &ThumbnailLoader::subjectsFound, this,
        [this](const QString &path, const PhotoSubjects &subjects, const QSize &photoSize) {
            found(path, subjects, photoSize);
        });
    // Stopped by the user: a request waiting is dropped, and says so.
    connect(m_loader, &ThumbnailLoader::finished, this, [this](bool cancelled) {
        if (!cancelled || m_request.isEmpty())
            return;
        m_request.clear();
        Q_EMIT waitingChanged();
        Q_EMIT statusText(msg(MessageId::FramingAutomaticallyStopped));
    });
}

bool FramingProposals::isOn() const
{
    return m_wallpaper->isOpen() && m_wallpaper->identity().proposeFraming != 0;
}

const FramingProposals::Known *FramingProposals::current(const QString &path) const
{
    const auto found = m_known.constFind(path);
    if (found == m_known.constEnd() || found->version != versionOf(path))
        return nullptr;
    return &*found;
}

bool FramingProposals::knownSubjects(const QString &path, PhotoSubjects *subjects) const
{
    const Known *known = current(path);
    if (known && subjects)
        *subjects = known->subjects;
    return known != nullptr;
}

QPointF FramingProposals::focusFor(const Known &known) const
{
    return proposedFocus(known.photoSize, known.subjects, m_view->screenSize());
}

void FramingProposals::found(const QString &path, const PhotoSubjects &subjects, const QSize &photoSize)
{
    // The version is the file's as the subjects arrive: a photo changed
    // while it was looked at is looked at again when next it is wanted.
    // A few numbers a photo: thousands of photos' worth are kept.
    if (m_known.size() > kMostKnown)
        m_known.clear();
    m_known.insert(path, { subjects, photoSize, versionOf(path) });
    m_arrived.insert(path);
    if (!m_applyLater->isActive()) {
        const qint64 since = m_sinceArrival.isValid() ? m_sinceArrival.elapsed() : kArrivals;
        m_applyLater->start(int(qMax<qint64>(0, kArrivals - since)));
    }
    m_sinceArrival.start();
}

void FramingProposals::applyToAll()
{
    if (m_applying)
        return;
    m_wholeList = true;
    m_applyLater->start();
}

void FramingProposals::apply()
{
    // Not while the user frames the photo shown: their drag would end
    // under them. Looked at again a moment later.
    m_applyLater->setInterval(0);
    if (m_view->isChanging()) {
        m_applyLater->start(kWhileFraming);
        return;
    }
    // Subjects arriving while a list of a thousand photos is read change
    // those photos alone: each of the others is not looked at (its file's
    // version read) again.
    const bool whole = std::exchange(m_wholeList, false);
    const QSet<QString> arrived = std::exchange(m_arrived, {});
    const bool on = isOn();
    ImageInfoList photos = m_wallpaper->photos();
    bool changed = false;
    QStringList wanted;
    for (int i = 0; i < photos.imageCount(); ++i) {
        ImageInfo &entry = photos.getImage(i);
        const PhotoFraming framing = entry.framing();
        if (entry.resourceImage().isEmpty() || (!whole && !arrived.contains(entry.resourceImage())))
            continue;
        PhotoFraming proposed = framing;
        if (!on) {
            proposed = framing.withoutProposal();
        } else if (framing.acceptsProposal()) {
            const Known *known = current(entry.resourceImage());
            if (!known)
                wanted << entry.resourceImage();
            // Nothing found leaves a photo nobody framed as it was, in the
            // middle, as the build leaves it.
            else if (!known->subjects.isEmpty() || framing.focusSource == FocusSource::Proposed)
                proposed = framing.withProposedFocus(focusFor(*known));
        }
        if (proposed != framing) {
            entry.setFraming(proposed);
            changed = true;
        }
    }
    if (changed) {
        // The program's proposal, not the user's edit: nothing new to save.
        const bool modified = m_wallpaper->isModified();
        m_applying = true;
        m_wallpaper->setPhotos(photos);
        m_wallpaper->setModified(modified);
        m_applying = false;
    }
    if (!on && !m_request.isEmpty()) {
        m_request.clear();
        Q_EMIT waitingChanged();
    }
    // A photo asked for that has not arrived yet is still on its way.
    for (const QString &path : qAsConst(m_request)) {
        if ((whole || arrived.contains(path)) && !current(path))
            wanted << path;
    }
    if (whole) {
        // Without proposals nothing is looked for.
        m_loader->setSubjectQueue(on ? wanted : QStringList());
    } else if (!wanted.isEmpty()) {
        // A photo changed while it was looked at: asked for again with the
        // rest of the list.
        applyToAll();
    }
    finishRequest();
}

void FramingProposals::frameAutomatically(const QStringList &paths)
{
    if (!isOn())
        return;
    const bool waiting = !m_request.isEmpty();
    m_request.clear();
    QSet<QString> seen;
    for (const QString &path : paths) {
        if (!path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            m_request << path;
        }
    }
    if (waiting != !m_request.isEmpty())
        Q_EMIT waitingChanged();
    m_wholeList = true;
    apply();
}

void FramingProposals::finishRequest()
{
    if (m_request.isEmpty())
        return;
    QHash<QString, QPointF> foci;
    for (const QString &path : qAsConst(m_request)) {
        const Known *known = current(path);
        if (!known)
            return;
        foci.insert(path, focusFor(*known));
    }
    m_request.clear();
    Q_EMIT waitingChanged();
    m_commands->frameAutomatically(foci);
}
