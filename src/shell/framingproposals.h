#pragma once

#include "project/framingproposal.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QStringList>

class QTimer;
class ListCommands;
class PhoneView;
class ThumbnailLoader;
class Wallpaper;

/**
 * The framings the program proposes in the window. Where the open
 * wallpaper proposes framings (WallpaperIdentity::proposeFraming), the
 * subjects of each photo the user has not framed are found on the
 * thumbnail threads (ThumbnailLoader), and as they arrive the photo gets
 * the focus that keeps them on the phone screen the phone view shows. This
 * is no edit of the user's: it makes no step of the list's history and
 * leaves the saved state as it was, and a focus the user placed is never
 * replaced. With proposals off, proposed foci go back to the middle, as
 * the build puts them.
 *
 * "Frame automatically" is the user's own wish: it proposes again for the
 * photos it is given, the user's framing too, as one step of the history,
 * once their subjects are known (found on the thumbnail threads meanwhile,
 * the list's bar counting them).
 */
class FramingProposals : public QObject
{
    Q_OBJECT
public:
    FramingProposals(
        Wallpaper *wallpaper, ThumbnailLoader *loader, ListCommands *commands, PhoneView *view, QObject *parent);

    /** Whether the open wallpaper proposes framings. */
    bool isOn() const;
    /**
     * Proposes a framing for each of these photos, replacing the user's, as
     * one step of the history: now, or once their subjects are found. A
     * request made before that replaces the one waiting.
     */
    void frameAutomatically(const QStringList &paths);
    /** True while a request waits for subjects. */
    bool isWaiting() const { return !m_request.isEmpty(); }
    /** The subjects known for the photo at path as it is now, or none (false). */
    bool knownSubjects(const QString &path, PhotoSubjects *subjects) const;

Q_SIGNALS:
    /** A request waits for subjects, or no more. */
    void waitingChanged();
    void statusText(const QString &text);

private:
    /** What was found in one version of a photo. */
    struct Known
    {
        PhotoSubjects subjects;
        QSize photoSize;
        QString version;
    };
    /** The entry for path when it is of the file as it is now. */
    const Known *current(const QString &path) const;
    /** The focus proposed for a photo of known, on the chosen screen. */
    QPointF focusFor(const Known &known) const;
    /**
     * Proposals applied, or taken back, to every photo, and the subjects
     * missing asked for; after arrivals alone, to the photos whose subjects
     * arrived.
     */
    void apply();
    /** The whole list is gone through at the next apply(), soon. */
    void applyToAll();
    /** A request whose subjects are all known is carried out. */
    void finishRequest();
    void found(const QString &path, const PhotoSubjects &subjects, const QSize &photoSize);

    Wallpaper *m_wallpaper;
    ThumbnailLoader *m_loader;
    ListCommands *m_commands;
    PhoneView *m_view;
    /** Changes are applied once the event that made them is over. */
    QTimer *m_applyLater;
    // Since subjects last arrived: those that follow within kArrivals wait.
    QElapsedTimer m_sinceArrival;
    // The photos whose subjects arrived since the last apply(), and whether
    // it goes through the whole list (the list, the switch or the screen
    // changed) rather than those alone.
    QSet<QString> m_arrived;
    bool m_wholeList = true;
    // Set while apply() sets the photos: that change is its own, not one to follow.
    bool m_applying = false;
    QHash<QString, Known> m_known;
    QStringList m_request;
};
