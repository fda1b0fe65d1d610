#pragma once

#include <QString>

class QObject;

/**
 * Where a long operation tells how far it has come: open, any number of
 * show, close. The desktop shows a small window (widgets/progressdialog.h);
 * where there is none (the command line, a test that does not look) it
 * goes nowhere.
 */
class ProgressReporter
{
public:
    virtual ~ProgressReporter() = default;
    /** Starts showing progress, over owner (a window, or null) where that means anything. Open already: nothing. */
    virtual void open(QObject *owner) = 0;
    /** Both positions 0: no bar. Otherwise total must not be 0. */
    virtual void show(const QString &operation, const QString &object, int position, int total) = 0;
    /** Ends showing progress; nothing open: nothing happens. */
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

/** Progress that goes nowhere. */
class SilentProgress : public ProgressReporter
{
public:
    void open(QObject *) override { m_open = true; }
    void show(const QString &, const QString &, int, int) override { }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }

private:
    bool m_open = false;
};
